#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/quick_responses/quick_response_category_data.h"

namespace talvora {

// getPathToQuickResp for many ids over the same lists: indexes the lists once, then each path
// costs the depth of the item. The lists must outlive the index.
class QuickResponsePaths {
public:
    explicit QuickResponsePaths(std::span<const QuickResponseCategoryData> lists);

    // The same text as getPathToQuickResp(lists, id).
    std::string pathTo(std::int64_t id) const;
    // The same path as one object for every item asking for it: siblings share theirs.
    QuickResponseDetailedData::SharedText sharedPathTo(std::int64_t id);

private:
    struct Location {
        std::size_t list;
        std::size_t item;
    };

    std::span<const QuickResponseCategoryData> _lists;
    // Per list: id -> index of the first item with that id.
    std::vector<std::unordered_map<std::int64_t, std::size_t>> _firstById;
    // id -> the first list holding it, and the item there.
    std::unordered_map<std::int64_t, Location> _firstLocation;
    std::unordered_map<std::string, QuickResponseDetailedData::SharedText> _shared;
};

}  // namespace talvora
