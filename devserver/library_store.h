#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvora::devserver {

struct LibraryItem {
    qint64 id = 0;
    std::string name;
    int sort = 0;
    std::optional<qint64> parentId;
    std::optional<std::string> text;
    std::optional<std::string> keywords;
    bool enableAI = false;
};

struct LibraryList {
    qint64 id = 0;
    std::string name;
    int sort = 0;
    std::string permission = "edit";
    std::vector<LibraryItem> items;
};

// What a change did, so the caller can tell the user's channel.
enum class ChangeKind { create, edit, destroy };

// The quick-response libraries of every user, with the JSON shapes the REST API answers in.
class LibraryStore {
public:
    std::vector<LibraryList>& lists(qint64 userId) { return _libraries[userId]; }
    const LibraryList* findList(qint64 userId, qint64 listId) const;
    LibraryList* findList(qint64 userId, qint64 listId);
    const LibraryItem* findItem(qint64 userId, qint64 listId, qint64 itemId) const;

    LibraryList& addList(qint64 userId, std::string name, std::optional<int> sort = std::nullopt,
                         std::string permission = "edit");
    LibraryItem& addItem(LibraryList& list, LibraryItem item);  // assigns the id (and sort when 0)
    bool removeList(qint64 userId, qint64 listId);
    // Removes the item and everything below it; returns the removed items, the named one first.
    std::vector<LibraryItem> removeItem(qint64 userId, qint64 listId, qint64 itemId);

    static nlohmann::ordered_json listJson(const LibraryList& list);
    static nlohmann::ordered_json itemSummaryJson(const LibraryItem& item);  // as the items listing gives it
    static nlohmann::ordered_json itemDetailJson(const LibraryList& list, const LibraryItem& item);

    qint64 totalItems() const;

private:
    std::map<qint64, std::vector<LibraryList>> _libraries;
    qint64 _nextListId = 101;
    qint64 _nextItemId = 5001;
};

}  // namespace talvora::devserver
