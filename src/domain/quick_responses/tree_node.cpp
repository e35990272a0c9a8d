/*
 * Renders a node and everything below it as text for reading, depth first, by calling toString on
 * each child.
 */
#include "domain/quick_responses/tree_node.h"

#include "domain/common/text_form.h"

namespace talvora {

std::string TreeNode::toString() const {
    std::string kids = "[";
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0) kids += ", ";
        // Child pointers may be null and keep their place in the output: a null second child gives
        // "[TreeNode..., null]".
        kids += children[i] ? children[i]->toString() : "null";
    }
    kids += ']';
    return text_form::Builder("TreeNode")
        .field("focusNode", focusNode.has_value() ? "FocusNode" : "null")
        .field("category", category)
        .field("quickResponse", quickResponse)
        .field("parentCategoryId", parentCategoryId)
        .field("leading", leading)
        .field("title", title)
        .field("subtitle", subtitle)
        .field("children", kids)
        .str();
}

}  // namespace talvora
