/*
 * Keeps lists per user in memory and hands out pointers and references straight into its vectors.
 * Those stay good only until the vector they point into next grows or shrinks, so callers should
 * copy what they need before another add or remove. Ids come from two counters shared by all users
 * and are not reused after a removal. The tree of folders is not stored as such: items lie flat in
 * their list and name their parent by id.
 */
#include "library_store.h"

#include <algorithm>
#include <set>

namespace talvora::devserver {

using json = nlohmann::ordered_json;

// Uses find rather than operator[], so asking about an unknown user gives null and leaves no empty
// library behind.
const LibraryList* LibraryStore::findList(qint64 userId, qint64 listId) const {
    auto library = _libraries.find(userId);
    if (library == _libraries.end()) return nullptr;
    for (const auto& list : library->second) {
        if (list.id == listId) return &list;
    }
    return nullptr;
}

// Casting const away is sound because this overload runs on a non-const store.
LibraryList* LibraryStore::findList(qint64 userId, qint64 listId) {
    return const_cast<LibraryList*>(std::as_const(*this).findList(userId, listId));
}

const LibraryItem* LibraryStore::findItem(qint64 userId, qint64 listId, qint64 itemId) const {
    const LibraryList* list = findList(userId, listId);
    if (!list) return nullptr;
    for (const auto& item : list->items) {
        if (item.id == itemId) return &item;
    }
    return nullptr;
}

LibraryList& LibraryStore::addList(qint64 userId, std::string name, std::optional<int> sort, std::string permission) {
    auto& library = _libraries[userId];
    LibraryList list;
    list.id = _nextListId++;
    list.name = std::move(name);
    // Steps of 10 leave room to place a list between two others: the first gets 10, the third 30.
    list.sort = sort.value_or(static_cast<int>(library.size() + 1) * 10);
    list.permission = std::move(permission);
    library.push_back(std::move(list));
    return library.back();
}

LibraryItem& LibraryStore::addItem(LibraryList& list, LibraryItem item) {
    item.id = _nextItemId++;
    // Zero means "not set", so an item can't be stored with a sort of 0. Any id the caller filled
    // in has been overwritten above.
    if (item.sort == 0) item.sort = static_cast<int>(list.items.size() + 1) * 10;
    list.items.push_back(std::move(item));
    return list.items.back();
}

bool LibraryStore::removeList(qint64 userId, qint64 listId) {
    auto& library = _libraries[userId];
    const auto before = library.size();
    std::erase_if(library, [listId](const LibraryList& list) { return list.id == listId; });
    return library.size() != before;
}

std::vector<LibraryItem> LibraryStore::removeItem(qint64 userId, qint64 listId, qint64 itemId) {
    LibraryList* list = findList(userId, listId);
    std::vector<LibraryItem> removed;
    if (!list) return removed;
    std::set<qint64> doomed{itemId};
    // Folders nest, so sweep until no further descendant turns up.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& item : list->items) {
            // A child may be stored before its parent, hence the repeated passes. With C (in B)
            // stored before B (in A), removing A finds B in the first pass, C in the second and
            // nothing in the third. Skipping ids already in the set makes the loop end even if
            // parents form a circle.
            if (item.parentId && doomed.count(*item.parentId) && !doomed.count(item.id)) {
                doomed.insert(item.id);
                grew = true;
            }
        }
    }
    // Copy the items out before the erase below destroys them; descendants keep their stored
    // order.
    for (const auto& item : list->items) {
        if (item.id == itemId) removed.insert(removed.begin(), item);
        else if (doomed.count(item.id)) removed.push_back(item);
    }
    std::erase_if(list->items, [&doomed](const LibraryItem& item) { return doomed.count(item.id) > 0; });
    return removed;
}

json LibraryStore::listJson(const LibraryList& list) {
    return json{{"id", list.id}, {"name", list.name}, {"sort", list.sort}, {"permission", list.permission}};
}

json LibraryStore::itemSummaryJson(const LibraryItem& item) {
    return json{{"id", item.id},
                {"name", item.name},
                {"sort", item.sort},
                {"parentId", item.parentId ? json(*item.parentId) : json(nullptr)},
                {"keywords", item.keywords ? json(*item.keywords) : json(nullptr)},
                {"enableAI", item.enableAI}};
}

json LibraryStore::itemDetailJson(const LibraryList& list, const LibraryItem& item) {
    // Stays null for a top-level item, and also when no item in the list has the parent's id,
    // though parentId is still given then.
    json parent = nullptr;
    if (item.parentId) {
        for (const auto& other : list.items) {
            if (other.id == *item.parentId) parent = json{{"id", other.id}, {"name", other.name}};
        }
    }
    return json{{"id", item.id},
                {"name", item.name},
                {"sort", item.sort},
                {"parentId", item.parentId ? json(*item.parentId) : json(nullptr)},
                {"parent", parent},
                {"text", item.text ? json(*item.text) : json(nullptr)},
                {"keywords", item.keywords ? json(*item.keywords) : json(nullptr)},
                {"enableAI", item.enableAI}};
}

qint64 LibraryStore::totalItems() const {
    qint64 total = 0;
    for (const auto& [user, library] : _libraries) {
        // Folders are items too and are counted.
        for (const auto& list : library) total += static_cast<qint64>(list.items.size());
    }
    return total;
}

}  // namespace talvora::devserver
