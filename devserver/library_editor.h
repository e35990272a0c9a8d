#pragma once

#include "account_registry.h"
#include "library_store.h"
#include "realtime_server.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace talvora::devserver {

// Every change to a library goes through here, so that each one is told on the owner's
// channel as a "quickResponseList" or "quickResponse" event.
class LibraryEditor {
public:
    struct Result {
        bool ok = false;
        int status = 200;       // HTTP status to answer with when not ok
        std::string message;    // why not ok
        nlohmann::ordered_json record;  // the list or item as it is now (or was, when destroyed)
        int delivered = 0;      // connections that got the event
    };

    LibraryEditor(LibraryStore& store, const AccountRegistry& accounts, RealtimeServer& realtime);

    static std::string channelOf(qint64 userId);

    Result createList(qint64 userId, const nlohmann::ordered_json& fields);
    Result editList(qint64 userId, qint64 listId, const nlohmann::ordered_json& fields);
    Result destroyList(qint64 userId, qint64 listId);
    Result createItem(qint64 userId, qint64 listId, const nlohmann::ordered_json& fields);
    Result editItem(qint64 userId, qint64 listId, qint64 itemId, const nlohmann::ordered_json& fields);
    Result destroyItem(qint64 userId, qint64 listId, qint64 itemId);

    // The JSON text of an event, as the channel carries it.
    nlohmann::ordered_json eventData(qint64 userId, const std::string& metaType, nlohmann::ordered_json element) const;

private:
    int _emit(qint64 userId, const std::string& event, nlohmann::ordered_json element);
    static Result _fail(int status, std::string message);

    LibraryStore& _store;
    const AccountRegistry& _accounts;
    RealtimeServer& _realtime;
};

}  // namespace talvora::devserver
