#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// A node of the tree view. Mutable and compared by identity: the view fills and updates its
// fields in place and shares nodes through shared_ptr.
struct TreeNode {
    // The focus handle of the node's row; opaque here, the view stores its own handle type.
    std::any focusNode;
    std::optional<QuickResponseCategoryData> category;
    std::optional<QuickResponseDetailedData> quickResponse;
    std::optional<std::int64_t> parentCategoryId;
    std::string leading;
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<std::shared_ptr<TreeNode>> children;

    std::string toString() const;
};

}  // namespace talvora
