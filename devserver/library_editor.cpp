/*
 * Applies changes to a user's lists and items and announces each one on that user's realtime
 * channel. The operations look up what they need and check the fields before they touch the store,
 * so a failed Result means that nothing was changed or sent. After the change, the JSON record
 * returned to the caller is also the one put in the event. The create and edit calls share
 * readField, while all events go through _emit and eventData.
 */
#include "library_editor.h"

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

const char* kindText(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::create: return "create";
        case ChangeKind::edit: return "edit";
        case ChangeKind::destroy: return "destroy";
    }
    return "edit";
}

// Reads an optional field of a given JSON kind; a present value of another kind is an error.
template <typename T>
bool readField(const json& fields, const char* key, std::optional<T>& out, bool& clear, std::string& error) {
    // Three outcomes are kept apart: a missing key leaves out empty and clear false, null sets
    // clear, and a value fills out. Edits need this to tell "leave it" from "remove it". The flag
    // is reset on every call, so one variable shared by several calls describes only the last.
    clear = false;
    if (!fields.contains(key)) return true;
    const json& value = fields[key];
    if (value.is_null()) {
        clear = true;
        return true;
    }
    bool fits = false;
    // The kind is tested first because the library converts between number types: 2.5 read as an
    // int would quietly become 2. Even 2.0 is refused, as it is stored as a floating-point number.
    if constexpr (std::is_same_v<T, std::string>) fits = value.is_string();
    else if constexpr (std::is_same_v<T, bool>) fits = value.is_boolean();
    else fits = value.is_number_integer();
    if (!fits) {
        error = std::string("The ") + key + " field has the wrong type.";
        return false;
    }
    out = value.get<T>();
    return true;
}

}  // namespace

LibraryEditor::LibraryEditor(LibraryStore& store, const AccountRegistry& accounts, RealtimeServer& realtime)
    : _store(store), _accounts(accounts), _realtime(realtime) {}

// User 1542 gets "private-v1.users.1542". Subscribers must use exactly this name to receive the
// events.
std::string LibraryEditor::channelOf(qint64 userId) { return "private-v1.users." + std::to_string(userId); }

// Sets only status and message; ok, record and delivered keep their initial values.
LibraryEditor::Result LibraryEditor::_fail(int status, std::string message) {
    Result result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

// The company and licence stay null when the account is unknown. For the demo user 1542 the meta
// holds company 77, licence 301 and the user id as the text "1542", not as a number.
json LibraryEditor::eventData(qint64 userId, const std::string& metaType, json element) const {
    json meta{{"type", metaType}, {"licenseId", nullptr}, {"messengerType", "webchat"}, {"companyId", nullptr},
              {"userId", std::to_string(userId)}};
    if (const Account* account = _accounts.findById(userId)) {
        meta["companyId"] = account->companyId;
        // Indexing an empty constant array is undefined, hence the two checks. value() then gives
        // null if the first licence has no licenseId.
        if (account->licenses.is_array() && !account->licenses.empty())
            meta["licenseId"] = account->licenses[0].value("licenseId", json(nullptr));
    }
    // data is an array even though each event carries exactly one element.
    return json{{"payload", {{"data", json::array({std::move(element)})}, {"meta", meta}}},
                {"queue", "quick-responses"}};
}

// The event name is also used as the type in the meta. The payload is passed on as JSON text, and
// the result is whatever publish returns.
int LibraryEditor::_emit(qint64 userId, const std::string& event, json element) {
    return _realtime.publish(channelOf(userId), event, eventData(userId, event, std::move(element)).dump());
}

// One clear flag is enough for the reads, because null and a missing key mean the same when
// creating: a null name is refused as missing, and a null permission becomes "edit". An absent
// sort is passed on as absent for the store to deal with.
LibraryEditor::Result LibraryEditor::createList(qint64 userId, const json& fields) {
    if (!fields.is_object()) return _fail(400, "The body must be a JSON object.");
    std::optional<std::string> name, permission;
    std::optional<int> sort;
    bool clear = false;
    std::string error;
    if (!readField(fields, "name", name, clear, error) || !readField(fields, "sort", sort, clear, error) ||
        !readField(fields, "permission", permission, clear, error))
        return _fail(422, error);
    if (!name || name->empty()) return _fail(422, "The name field is required.");
    LibraryList& list = _store.addList(userId, *name, sort, permission.value_or("edit"));
    Result result;
    result.ok = true;
    result.record = LibraryStore::listJson(list);
    result.delivered = _emit(userId, "quickResponseList", json{{"type", kindText(ChangeKind::create)},
                                                               {"quickResponseList", result.record}});
    return result;
}

// A partial update: keys left out keep their old values, and so does a null sort. permission is
// not read, so sending it changes nothing.
LibraryEditor::Result LibraryEditor::editList(qint64 userId, qint64 listId, const json& fields) {
    if (!fields.is_object()) return _fail(400, "The body must be a JSON object.");
    LibraryList* list = _store.findList(userId, listId);
    if (!list) return _fail(404, "Quick response list not found.");
    std::optional<std::string> name;
    std::optional<int> sort;
    bool clearName = false, clearSort = false;
    std::string error;
    if (!readField(fields, "name", name, clearName, error) || !readField(fields, "sort", sort, clearSort, error))
        return _fail(422, error);
    // Stands before the first assignment, so that a bad name cannot leave a new sort behind on a
    // refused edit.
    if (clearName || (name && name->empty())) return _fail(422, "The name field must not be empty.");
    if (name) list->name = *name;
    if (sort) list->sort = *sort;
    Result result;
    result.ok = true;
    result.record = LibraryStore::listJson(*list);
    result.delivered = _emit(userId, "quickResponseList", json{{"type", kindText(ChangeKind::edit)},
                                                               {"quickResponseList", result.record}});
    return result;
}

LibraryEditor::Result LibraryEditor::destroyList(qint64 userId, qint64 listId) {
    const LibraryList* list = _store.findList(userId, listId);
    if (!list) return _fail(404, "Quick response list not found.");
    Result result;
    result.ok = true;
    // The record must be made before removeList, since list must not be used once the store has
    // dropped it.
    result.record = LibraryStore::listJson(*list);
    _store.removeList(userId, listId);
    // Only the list itself is announced. Its items get no events of their own, unlike the contents
    // of a folder in destroyItem.
    result.delivered = _emit(userId, "quickResponseList", json{{"type", kindText(ChangeKind::destroy)},
                                                               {"quickResponseList", result.record}});
    return result;
}

// Fields are read with the types the item needs, and a null counts as missing throughout. A null
// parentId therefore puts the item at the top level.
LibraryEditor::Result LibraryEditor::createItem(qint64 userId, qint64 listId, const json& fields) {
    if (!fields.is_object()) return _fail(400, "The body must be a JSON object.");
    LibraryList* list = _store.findList(userId, listId);
    if (!list) return _fail(404, "Quick response list not found.");
    std::optional<std::string> name, text, keywords;
    std::optional<qint64> parentId;
    std::optional<int> sort;
    std::optional<bool> enableAI;
    bool clear = false;
    std::string error;
    if (!readField(fields, "name", name, clear, error) || !readField(fields, "text", text, clear, error) ||
        !readField(fields, "keywords", keywords, clear, error) ||
        !readField(fields, "parentId", parentId, clear, error) || !readField(fields, "sort", sort, clear, error) ||
        !readField(fields, "enableAI", enableAI, clear, error))
        return _fail(422, error);
    if (!name || name->empty()) return _fail(422, "The name field is required.");
    // The parent is looked up in this list only, so an item id from another list is refused.
    // Checking before addItem keeps items from pointing at a folder that is not there.
    if (parentId && !_store.findItem(userId, listId, *parentId)) return _fail(422, "The parent folder does not exist.");
    LibraryItem item;
    item.name = *name;
    // text and keywords stay optional: an item sent without text has none, while one sent with ""
    // has an empty text. sort and enableAI fall back to 0 and false.
    item.text = text;
    item.keywords = keywords;
    item.parentId = parentId;
    item.sort = sort.value_or(0);
    item.enableAI = enableAI.value_or(false);
    // The record is built from the returned item, not from the local one, whose id is never set
    // here.
    const LibraryItem& added = _store.addItem(*list, item);
    Result result;
    result.ok = true;
    result.record = LibraryStore::itemDetailJson(*list, added);
    result.delivered = _emit(userId, "quickResponse", json{{"type", kindText(ChangeKind::create)},
                                                           {"quickResponseList", LibraryStore::listJson(*list)},
                                                           {"quickResponse", result.record}});
    return result;
}

// Follows the rules of editList, with null allowed to empty text and keywords. parentId is not
// read, so an edit cannot move an item to another folder.
LibraryEditor::Result LibraryEditor::editItem(qint64 userId, qint64 listId, qint64 itemId, const json& fields) {
    if (!fields.is_object()) return _fail(400, "The body must be a JSON object.");
    LibraryList* list = _store.findList(userId, listId);
    if (!list) return _fail(404, "Quick response list not found.");
    // Searched by hand to get a pointer that can be written through. It stays valid only while the
    // items vector is not resized, so nothing may be added or removed before the record is made.
    LibraryItem* item = nullptr;
    for (auto& candidate : list->items) {
        if (candidate.id == itemId) item = &candidate;
    }
    if (!item) return _fail(404, "Quick response not found.");
    std::optional<std::string> name, text, keywords;
    std::optional<int> sort;
    std::optional<bool> enableAI;
    // Each field has its own flag because null differs by field: it is an error for name, removes
    // text or keywords, and leaves sort and enableAI as they were.
    bool clearName = false, clearText = false, clearKeywords = false, clearSort = false, clearAI = false;
    std::string error;
    if (!readField(fields, "name", name, clearName, error) || !readField(fields, "text", text, clearText, error) ||
        !readField(fields, "keywords", keywords, clearKeywords, error) ||
        !readField(fields, "sort", sort, clearSort, error) || !readField(fields, "enableAI", enableAI, clearAI, error))
        return _fail(422, error);
    if (clearName || (name && name->empty())) return _fail(422, "The name field must not be empty.");
    // From here on nothing can fail. With {"text": null, "sort": 5} the text is removed, sort
    // becomes 5 and the rest stays. For one field, a value and a clear flag are never both set.
    if (name) item->name = *name;
    if (text) item->text = *text;
    if (clearText) item->text.reset();
    if (keywords) item->keywords = *keywords;
    if (clearKeywords) item->keywords.reset();
    if (sort) item->sort = *sort;
    if (enableAI) item->enableAI = *enableAI;
    Result result;
    result.ok = true;
    result.record = LibraryStore::itemDetailJson(*list, *item);
    result.delivered = _emit(userId, "quickResponse", json{{"type", kindText(ChangeKind::edit)},
                                                           {"quickResponseList", LibraryStore::listJson(*list)},
                                                           {"quickResponse", result.record}});
    return result;
}

// Both lookups come first so that a wrong list and a wrong item give their own 404 messages.
LibraryEditor::Result LibraryEditor::destroyItem(qint64 userId, qint64 listId, qint64 itemId) {
    const LibraryList* list = _store.findList(userId, listId);
    if (!list) return _fail(404, "Quick response list not found.");
    if (!_store.findItem(userId, listId, itemId)) return _fail(404, "Quick response not found.");
    // Details are taken before removal so that each still names its parent folder.
    const LibraryList before = *list;
    const auto removed = _store.removeItem(userId, listId, itemId);
    Result result;
    result.ok = true;
    // Made once from the copy, so every event shows the list as it stood before the removal.
    const json listRecord = LibraryStore::listJson(before);
    // The folder's contents go with it; every removed item is told on its own, the named one first.
    for (const auto& item : removed) {
        const json detail = LibraryStore::itemDetailJson(before, item);
        // The caller gets back only the item it named; the other removed items appear in events
        // alone.
        if (item.id == itemId) result.record = detail;
        // Keeps the largest publish result instead of a sum, because all the events go to the same
        // channel: results of 2, 2 and 2 give 2, not 6.
        result.delivered = std::max(result.delivered,
                                    _emit(userId, "quickResponse", json{{"type", kindText(ChangeKind::destroy)},
                                                                        {"quickResponseList", listRecord},
                                                                        {"quickResponse", detail}}));
    }
    return result;
}

}  // namespace talvora::devserver
