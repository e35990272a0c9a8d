#pragma once

#include <optional>
#include <string>

namespace talvora {

// What the response pane's keys need to know of the shown item.
struct ShownResponse {
    bool hasParentId = false;          // the item sits in a folder (its parentId is set)
    std::optional<std::string> text;  // absent is not the same as empty
};

}  // namespace talvora
