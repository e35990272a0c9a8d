#include "domain/tree/library_snapshot_builder.h"

#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "domain/tree/quick_response_paths.h"
#include "domain/tree/quick_response_tree.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;

// Equal fields and the very same children: whatever was built from one is right for the other.
bool sameList(const QuickResponseCategoryData& a, const QuickResponseCategoryData& b) {
    if (a.id() != b.id() || a.name() != b.name() || a.sort() != b.sort() ||
        a.permission() != b.permission())
        return false;
    if (!a.children() || !b.children()) return !a.children() && !b.children();
    return a.children()->sharesStorageWith(*b.children());
}

// Finds what an earlier build made of a list: at the same position, else by its children.
template <typename Entry>
class EarlierBuild {
public:
    explicit EarlierBuild(const std::vector<Entry>& entries) : _entries(entries) {}

    const Entry* find(std::size_t position, const QuickResponseCategoryData& list) {
        if (position < _entries.size() && sameList(_entries[position].flat, list))
            return &_entries[position];
        if (!list.children()) return nullptr;
        if (!_indexed) {
            _indexed = true;
            for (std::size_t i = 0; i < _entries.size(); ++i)
                if (const auto& children = _entries[i].flat.children())
                    _byChildren.emplace(&children->items(), i);
        }
        const auto found = _byChildren.find(&list.children()->items());
        if (found == _byChildren.end() || !sameList(_entries[found->second].flat, list))
            return nullptr;
        return &_entries[found->second];
    }

private:
    const std::vector<Entry>& _entries;
    std::unordered_map<const void*, std::size_t> _byChildren;
    bool _indexed = false;
};

// A set of ids with open addressing: filled on every live change, where a node per id would
// cost an allocation each.
class IdSet {
public:
    explicit IdSet(std::size_t count) {
        while ((std::size_t{1} << _bits) < 2 * count + 1) ++_bits;
        _slots.resize(std::size_t{1} << _bits);
    }

    void insert(std::int64_t id) {
        const std::size_t mask = _slots.size() - 1;
        std::size_t i = _slotOf(id);
        while (_slots[i] && *_slots[i] != id) i = (i + 1) & mask;
        _slots[i] = id;
    }

    bool contains(std::int64_t id) const {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t i = _slotOf(id); _slots[i]; i = (i + 1) & mask)
            if (*_slots[i] == id) return true;
        return false;
    }

private:
    std::size_t _slotOf(std::int64_t id) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9e3779b97f4a7c15ULL) >>
                                        (64 - _bits));
    }

    int _bits = 4;
    std::vector<std::optional<std::int64_t>> _slots;
};

}  // namespace

QuickResponseTreeData LibrarySnapshotBuilder::tree(const Lists& lists) {
    // Each list's tree depends on that list alone, so an unchanged list keeps its tree.
    EarlierBuild earlier(_builtTrees);
    std::vector<BuiltTree> built;
    std::vector<QuickResponseCategoryData> categories;
    built.reserve(lists.size());
    categories.reserve(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto& list = lists[i];
        if (const BuiltTree* before = earlier.find(i, list)) {
            categories.push_back(before->tree);
        } else {
            const auto one = rebuildQuickResponseTree(std::span(&list, 1));
            categories.push_back(one.categories().front());
        }
        built.push_back({list, categories.back()});
    }
    _builtTrees = std::move(built);
    return QuickResponseTreeData(QuickResponseTreeData::List(std::move(categories)));
}

LibrarySnapshotBuilder::Items LibrarySnapshotBuilder::everyItemWithPath(const Lists& lists) {
    std::size_t total = 0;
    for (const auto& list : lists)
        if (list.children()) total += list.children()->size();

    // A path comes from the first list holding the item's id. A list none of whose ids an
    // earlier list holds has paths that depend on that list alone.
    std::vector<char> selfContained(lists.size(), 1);
    IdSet earlierIds(total);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        const auto& items = *lists[l].children();
        for (const auto& item : items) {
            if (earlierIds.contains(item.id())) {
                selfContained[l] = 0;
                break;
            }
        }
        for (const auto& item : items) earlierIds.insert(item.id());
    }

    EarlierBuild earlier(_pathedRuns);
    std::optional<QuickResponsePaths> allPaths;
    auto collected = std::make_shared<std::vector<Detailed>>();
    collected->reserve(total);
    std::vector<PathedRun> runs;
    runs.reserve(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const auto& list = lists[l];
        const std::size_t offset = collected->size();
        if (list.children()) {
            const PathedRun* before = earlier.find(l, list);
            if (before && before->selfContained && selfContained[l]) {
                const auto from =
                    _pathedFrom->begin() + static_cast<std::ptrdiff_t>(before->offset);
                collected->insert(collected->end(), from,
                                  from + static_cast<std::ptrdiff_t>(before->count));
            } else if (selfContained[l]) {
                // Every id of the list is first found in it, so the list alone gives its paths.
                QuickResponsePaths paths(std::span(&list, 1));
                for (const auto& item : *list.children())
                    collected->push_back(item.placedAt(paths.sharedPathTo(item.id())));
            } else {
                if (!allPaths) allPaths.emplace(lists);
                for (const auto& item : *list.children())
                    collected->push_back(item.placedAt(allPaths->sharedPathTo(item.id())));
            }
        }
        runs.push_back({list, offset, collected->size() - offset, selfContained[l] != 0});
    }
    _pathedRuns = std::move(runs);
    _pathedFrom = collected;
    return collected;
}

LibrarySnapshotBuilder::Items LibrarySnapshotBuilder::responsesOf(const Lists& lists) {
    // Which items are folders first, so that the sequence is allocated once at its size: it
    // is the largest allocation of a library, and growing it left a third of it unused.
    std::vector<std::unordered_set<std::int64_t>> parents(lists.size());
    std::size_t count = 0;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        for (const auto& item : *lists[l].children())
            if (item.parentId()) parents[l].insert(*item.parentId());
        for (const auto& item : *lists[l].children())
            if (!parents[l].contains(item.id())) ++count;
    }
    QuickResponsePaths paths(lists);
    auto responses = std::make_shared<std::vector<Detailed>>();
    responses->reserve(count);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        for (const auto& item : *lists[l].children())
            if (!parents[l].contains(item.id()))
                responses->push_back(item.placedAt(paths.sharedPathTo(item.id())));
    }
    return responses;
}

void LibrarySnapshotBuilder::forget() {
    _builtTrees.clear();
    _pathedRuns.clear();
    _pathedFrom.reset();
}

}  // namespace talvora
