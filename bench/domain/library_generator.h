#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora::bench {

// Responses of about `textBytes` bytes each, words drawn from English, Portuguese and Russian
// vocabularies; the same seed gives the same library.
std::shared_ptr<const std::vector<QuickResponseDetailedData>> makeResponses(std::size_t count,
                                                                            std::size_t textBytes,
                                                                            unsigned seed = 7);

// `lists` lists of `itemsPerList` items in flat shape, folders nested four deep, ids shuffled;
// responses with texts of about `textBytes` bytes.
std::vector<QuickResponseCategoryData> makeLists(std::size_t lists, std::size_t itemsPerList,
                                                 unsigned seed = 7, std::size_t textBytes = 200);

}  // namespace talvora::bench
