#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"

namespace talvora {

/// Builds what a library shows from its lists alone: the tree and the search sequences.
/// Remembers its last build, so that building again after a change to a few lists redoes only
/// those: a list whose fields are equal and whose children are the very same stored sequence
/// keeps what was built for it.
class LibrarySnapshotBuilder {
public:
    using Lists = std::vector<QuickResponseCategoryData>;
    using Items = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    /// The lists in tree shape (see rebuildQuickResponseTree).
    QuickResponseTreeData tree(const Lists& lists);

    /// Every item of every list, folders too, each with its path: the search sequence after a
    /// live change.
    Items everyItemWithPath(const Lists& lists);

    /// The responses a download publishes: the items no item of their own list names as its
    /// parent, each with its path.
    static Items responsesOf(const Lists& lists);

    /// Drops the last build; the next one starts from nothing.
    void forget();

private:
    struct BuiltTree {
        QuickResponseCategoryData flat;
        QuickResponseCategoryData tree;
    };
    struct PathedRun {
        QuickResponseCategoryData flat;
        // The list's items with their paths: _pathedFrom[offset, offset + count).
        std::size_t offset = 0;
        std::size_t count = 0;
        // No earlier list held one of its ids, so every path came from this list alone.
        bool selfContained = false;
    };

    std::vector<BuiltTree> _builtTrees;
    std::vector<PathedRun> _pathedRuns;
    Items _pathedFrom;
};

}  // namespace talvora
