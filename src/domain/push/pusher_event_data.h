#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "domain/common/json_reader.h"
#include "domain/push/pusher_payload_data.h"
#include "domain/push/quick_response_event.h"
#include "domain/push/quick_response_list_event.h"

namespace talvora {

// The data text of one push event, read as list events or item events by the event's name.
// Read only.
template <typename Event>
class PusherEventData {
public:
    PusherEventData(PusherPayloadData<Event> payload, std::optional<std::string> queue)
        : _payload(std::move(payload)), _queue(std::move(queue)) {}

    const PusherPayloadData<Event>& payload() const { return _payload; }
    const std::optional<std::string>& queue() const { return _queue; }

    // Raises JsonFieldError when the value is not an object, "payload" is missing or not an
    // object, or anything inside it does not fit.
    static PusherEventData fromJson(const nlohmann::json& json) {
        using namespace json_reader;
        requireObject(json, "PusherEventData");
        auto payload =
            nested(requiredMember(json, "payload"), "payload", &PusherPayloadData<Event>::fromJson);
        return PusherEventData(std::move(payload), optText(json, "queue"));
    }

    bool operator==(const PusherEventData&) const = default;

private:
    PusherPayloadData<Event> _payload;
    std::optional<std::string> _queue;
};

using QuickResponseListPusherEventData = PusherEventData<QuickResponseListEvent>;
using QuickResponsePusherEventData = PusherEventData<QuickResponseEvent>;

}  // namespace talvora
