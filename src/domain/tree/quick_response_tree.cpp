#include "domain/tree/quick_response_tree.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/tree/quick_response_paths.h"

namespace talvora {
namespace {

constexpr const char* unknownListName = "Unknown";
constexpr const char* pathSeparator = " > ";

// Orders by id; equal ids keep their order. Sorts small keys and moves each record once.
std::vector<QuickResponseDetailedData> sortedById(std::vector<QuickResponseDetailedData> items) {
    std::vector<std::pair<std::int64_t, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(items[i].id(), i);
    if (std::is_sorted(keys.begin(), keys.end())) return items;
    std::sort(keys.begin(), keys.end());
    std::vector<QuickResponseDetailedData> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    return sorted;
}

// The items of one list that name a parent and are not placed yet. Items naming the same parent
// form one bucket, in flat order; placing a folder takes its whole bucket at once, which is what
// "remove every item whose parentId equals the folder's id" does to the pool.
class Pool {
public:
    explicit Pool(const std::vector<QuickResponseDetailedData>& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const auto& parentId = items[i].parentId()) _entries.push_back({*parentId, i});
        // Items are unique, so this keeps flat order within each parent.
        std::sort(_entries.begin(), _entries.end(), [](const Entry& a, const Entry& b) {
            return a.parentId < b.parentId || (a.parentId == b.parentId && a.item < b.item);
        });
    }

    // Indexes of the unplaced items naming this parent, in flat order; empty when there are none
    // or they were taken already. Each bucket is handed out once.
    std::span<const std::size_t> take(std::int64_t parentId) {
        const auto first =
            std::lower_bound(_entries.begin(), _entries.end(), parentId,
                             [](const Entry& e, std::int64_t id) { return e.parentId < id; });
        if (first == _entries.end() || first->parentId != parentId || first->taken) return {};
        auto last = first;
        _scratch.clear();
        while (last != _entries.end() && last->parentId == parentId) {
            last->taken = true;
            _scratch.push_back(last->item);
            ++last;
        }
        return _scratch;
    }

private:
    struct Entry {
        std::int64_t parentId;
        std::size_t item;
        bool taken = false;
    };
    std::vector<Entry> _entries;
    std::vector<std::size_t> _scratch;
};

class ListBuilder {
public:
    explicit ListBuilder(const std::vector<QuickResponseDetailedData>& items)
        : _items(items), _pool(items) {}

    // The item with its path set and its kids, if the pool holds any, nested under it.
    QuickResponseDetailedData place(const QuickResponseDetailedData& item,
                                    const QuickResponseDetailedData::SharedText& path) {
        const auto kidsIndexes = _pool.take(item.id());
        if (kidsIndexes.empty()) return item.placedAt(path);
        // The span points into the pool's scratch space, which the recursion below reuses.
        const std::vector<std::size_t> kids(kidsIndexes.begin(), kidsIndexes.end());
        const QuickResponseDetailedData::SharedText kidsPath(*path.get() + pathSeparator +
                                                             item.name());
        std::vector<QuickResponseDetailedData> placed;
        placed.reserve(kids.size());
        for (const std::size_t kid : kids) placed.push_back(place(_items[kid], kidsPath));
        return item.placedAt(path, QuickResponseDetailedData::List(sortedById(std::move(placed))));
    }

private:
    const std::vector<QuickResponseDetailedData>& _items;
    Pool _pool;
};

QuickResponseCategoryData initializeTreeCategory(const QuickResponseCategoryData& list) {
    if (!list.children() || list.children()->empty()) return list.copyWith({.children = absent});
    const auto& items = list.children()->items();
    const QuickResponseDetailedData::SharedText path(list.name().value_or(unknownListName));
    ListBuilder builder(items);
    std::vector<QuickResponseDetailedData> placed;
    for (const auto& item : items)
        if (!item.parentId()) placed.push_back(builder.place(item, path));
    return list.copyWith(
        {.children = QuickResponseCategoryData::List(sortedById(std::move(placed)))});
}

std::optional<std::int64_t> nextParentOf(const QuickResponseDetailedData& item) {
    if (item.parent()) return item.parent()->id();
    return item.parentId();
}

// Walks up from one item; `find` gives the index of the first item of the list with an id.
template <typename Find>
std::string walkPath(const QuickResponseCategoryData& list, std::size_t start, Find find) {
    const auto& items = list.children()->items();
    std::vector<const std::string*> names;
    std::unordered_set<std::size_t> visited{start};
    for (auto next = nextParentOf(items[start]); next;) {
        const std::optional<std::size_t> found = find(*next);
        if (!found || !visited.insert(*found).second) break;
        names.push_back(&items[*found].name());
        next = nextParentOf(items[*found]);
    }
    std::string path = list.name().value_or(unknownListName);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += pathSeparator;
        path += **it;
    }
    return path;
}

}  // namespace

QuickResponseTreeData rebuildQuickResponseTree(std::span<const QuickResponseCategoryData> lists) {
    std::vector<QuickResponseCategoryData> categories;
    categories.reserve(lists.size());
    for (const auto& list : lists) categories.push_back(initializeTreeCategory(list));
    return QuickResponseTreeData(QuickResponseTreeData::List(std::move(categories)));
}

std::string getPathToQuickResp(std::span<const QuickResponseCategoryData> lists, std::int64_t id) {
    for (const auto& list : lists) {
        if (!list.children()) continue;
        const auto& items = list.children()->items();
        const auto firstIndexOf = [&items](std::int64_t wanted) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].id() == wanted) return i;
            return std::nullopt;
        };
        if (const auto start = firstIndexOf(id)) return walkPath(list, *start, firstIndexOf);
    }
    return {};
}

QuickResponsePaths::QuickResponsePaths(std::span<const QuickResponseCategoryData> lists)
    : _lists(lists) {
    _firstById.resize(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        const auto& items = lists[l].children()->items();
        auto& firstById = _firstById[l];
        firstById.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            firstById.try_emplace(items[i].id(), i);
            _firstLocation.try_emplace(items[i].id(), Location{l, i});
        }
    }
}

std::string QuickResponsePaths::pathTo(std::int64_t id) const {
    const auto location = _firstLocation.find(id);
    if (location == _firstLocation.end()) return {};
    const auto& firstById = _firstById[location->second.list];
    return walkPath(_lists[location->second.list], location->second.item,
                    [&firstById](std::int64_t wanted) -> std::optional<std::size_t> {
                        const auto found = firstById.find(wanted);
                        if (found == firstById.end()) return std::nullopt;
                        return found->second;
                    });
}

QuickResponseDetailedData::SharedText QuickResponsePaths::sharedPathTo(std::int64_t id) {
    std::string path = pathTo(id);
    if (const auto found = _shared.find(path); found != _shared.end()) return found->second;
    const QuickResponseDetailedData::SharedText shared{std::optional<std::string>(path)};
    _shared.emplace(std::move(path), shared);
    return shared;
}

}  // namespace talvora
