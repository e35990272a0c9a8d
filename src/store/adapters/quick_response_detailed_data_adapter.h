#pragma once

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "store/adapters/described_adapter.h"

namespace talvora {

// A folder or response, type id 2.
using QuickResponseDetailedDataAdapter = DescribedAdapter<QuickResponseDetailedData, 2>;

}  // namespace talvora
