#pragma once

#include "domain/quick_responses/quick_response_category_data.h"
#include "store/adapters/described_adapter.h"

namespace talvora {

// A list of the library, type id 4.
using QuickResponsesTreeDataAdapter = DescribedAdapter<QuickResponseCategoryData, 4>;

}  // namespace talvora
