#pragma once

#include <vector>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"

namespace talvora::library_paths {

// The lists in tree shape: top items and folders nested, ordered by id, each with its path.
QuickResponseTreeData buildTree(const std::vector<QuickResponseCategoryData>& lists);

// Gives every item the path that getPathToQuickResp computes for its id over `lists`, in one
// pass over the lists instead of one search per item.
void fillPaths(const std::vector<QuickResponseCategoryData>& lists,
               std::vector<QuickResponseDetailedData>& items);

}  // namespace talvora::library_paths
