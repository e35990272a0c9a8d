/*
 * Turns flat lists of items, linked by parent ids, into nested trees and works out path texts such
 * as "Sales > Greetings". buildTree treats each list by itself: items with a parentId wait in a
 * Pool, the others become top items, and each placed folder pulls its kids out of the pool from
 * the top down. fillPaths builds no tree; it indexes the lists by id and climbs from each item to
 * its top folder. A path names the list and the folders above an item, not the item itself.
 */
#include "services/library/library_paths.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace talvora::library_paths {
namespace {

using Detailed = QuickResponseDetailedData;

const char* kSeparator = " > ";

std::string listName(const QuickResponseCategoryData& list) {
    return list.name() ? *list.name() : "Unknown";
}

// Items with a parentId that are not placed yet, by the folder they name, in flat order.
class Pool {
public:
    explicit Pool(const std::vector<Detailed>& items) {
        for (const auto& item : items) {
            if (!item.parentId()) continue;
            _byParent[*item.parentId()].push_back(item);
            // Counts items, not folders, so takeKidsOf has to subtract the size of the whole group
            // it removes.
            ++_size;
        }
    }
    bool empty() const { return _size == 0; }
    bool holdsKidsOf(std::int64_t id) const { return _byParent.contains(id); }
    std::vector<Detailed> takeKidsOf(std::int64_t id) {
        const auto found = _byParent.find(id);
        if (found == _byParent.end()) return {};
        // A group leaves the pool before its kids are visited. Each one is therefore handed out
        // once, which ends the recursion of initTreeSection even when ids repeat.
        std::vector<Detailed> kids = std::move(found->second);
        _byParent.erase(found);
        _size -= kids.size();
        return kids;
    }

private:
    std::unordered_map<std::int64_t, std::vector<Detailed>> _byParent;
    std::size_t _size = 0;
};

void sortById(std::vector<Detailed>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Detailed& a, const Detailed& b) { return a.id() < b.id(); });
}

Detailed initTreeSection(const Detailed& folder, Pool& pool) {
    std::vector<Detailed> kids = pool.takeKidsOf(folder.id());
    if (kids.empty()) return folder;
    const std::string kidsPath = folder.path().value_or("") + kSeparator + folder.name();
    std::vector<Detailed> placed;
    placed.reserve(kids.size());
    for (const auto& kid : kids) {
        // The path is set before descending, because the next level builds its own from it: a
        // folder "Formal" with path "Sales > Greetings" gives its kids "Sales > Greetings >
        // Formal".
        const Detailed withPath = kid.copyWith({.path = kidsPath});
        placed.push_back(pool.holdsKidsOf(kid.id()) ? initTreeSection(withPath, pool) : withPath);
    }
    sortById(placed);
    return folder.copyWith({.children = Detailed::List(std::move(placed))});
}

QuickResponseCategoryData initializeTreeCategory(const QuickResponseCategoryData& list) {
    if (!list.children() || list.children()->empty()) return list.copyWith({.children = absent});
    const auto& flat = list.children()->items();
    Pool pool(flat);
    const std::string path = listName(list);
    std::vector<Detailed> placed;
    for (const auto& item : flat) {
        if (item.parentId()) continue;
        const Detailed top = item.copyWith({.path = path});
        // Once the pool is empty no folder can have kids left, so the remaining top items skip the
        // lookup.
        placed.push_back(pool.empty() ? top : initTreeSection(top, pool));
    }
    sortById(placed);
    return list.copyWith({.children = Detailed::List(std::move(placed))});
}

// The embedded parent wins over parentId when both are set.
std::optional<std::int64_t> nextParent(const Detailed& item) {
    if (item.parent()) return item.parent()->id();
    return item.parentId();
}

}  // namespace

QuickResponseTreeData buildTree(const std::vector<QuickResponseCategoryData>& lists) {
    std::vector<QuickResponseCategoryData> categories;
    categories.reserve(lists.size());
    for (const auto& list : lists) categories.push_back(initializeTreeCategory(list));
    return QuickResponseTreeData(QuickResponseTreeData::List(std::move(categories)));
}

void fillPaths(const std::vector<QuickResponseCategoryData>& lists, std::vector<Detailed>& items) {
    // The first item with each id within each list, and the first list that holds each id.
    std::vector<std::unordered_map<std::int64_t, const Detailed*>> firstInList(lists.size());
    std::unordered_map<std::int64_t, std::size_t> firstList;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        for (const auto& item : *lists[l].children()) {
            // emplace keeps the entry already there, so for a repeated id the first item and the
            // first list win.
            firstInList[l].emplace(item.id(), &item);
            firstList.emplace(item.id(), l);
        }
    }
    for (auto& item : items) {
        const auto list = firstList.find(item.id());
        if (list == firstList.end()) {
            // An id that no list holds gets an empty path, without even a list name.
            item = item.copyWith({.path = std::string()});
            continue;
        }
        const auto& byId = firstInList[list->second];
        std::vector<const std::string*> names;
        // The climb starts from the lists' own copy of the item, not from the one passed in. Both
        // maps were filled together, so at() finds it.
        auto parent = nextParent(*byId.at(item.id()));
        // A cyclic parent chain would never end; no chain is longer than its list.
        while (parent && names.size() < byId.size()) {
            const auto found = byId.find(*parent);
            if (found == byId.end()) break;
            names.push_back(&found->second->name());
            parent = nextParent(*found->second);
        }
        std::string path = listName(lists[list->second]);
        // Names were gathered from the nearest folder upwards, so they are joined in reverse:
        // {"Formal", "Greetings"} in list "Sales" gives "Sales > Greetings > Formal".
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            path += kSeparator;
            path += **name;
        }
        item = item.copyWith({.path = std::move(path)});
    }
}

}  // namespace talvora::library_paths
