#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"

namespace talvora {

// Turns lists in flat shape into the tree shape: each list keeps its place, its top items and
// every folder's items are ordered by id (equal ids keep their flat order), and every placed
// item gets its path ("List > Folder > Subfolder"; a list without a name is "Unknown").
// Items whose parent chain does not reach the top of their list (a parentId naming nothing, or a
// cycle) are not placed. When ids repeat, the first folder with an id that is visited takes all
// items naming that id. A list with no or empty children comes out with children absent.
// O(n log n) for n items.
QuickResponseTreeData rebuildQuickResponseTree(std::span<const QuickResponseCategoryData> lists);

// The path of the first item with this id in the first list holding one (lists without children
// are skipped), or "" when no list holds it. The walk follows each item's parent's id, else its
// parentId, to the first item of the same list with that id, and stops when there is none or
// when it would come back to an item already on the walk (a cyclic chain). For many ids over the
// same lists use QuickResponsePaths, which gives the same texts.
std::string getPathToQuickResp(std::span<const QuickResponseCategoryData> lists, std::int64_t id);

}  // namespace talvora
