#pragma once

#include "domain/quick_responses/parent.h"
#include "store/adapters/described_adapter.h"

namespace talvora {

// The folder reference of an item, type id 3.
using ParentDataAdapter = DescribedAdapter<Parent, 3>;

}  // namespace talvora
