#pragma once

#include <nlohmann/json.hpp>
#include <utility>

#include "domain/common/immutable_list.h"
#include "domain/common/json_reader.h"
#include "domain/push/pusher_event_meta_data.h"

namespace talvora {

// The payload of a push event: its elements of one kind (QuickResponseListEvent or
// QuickResponseEvent) and the meta record. Read only.
template <typename Event>
class PusherPayloadData {
public:
    PusherPayloadData(ImmutableList<Event> data, PusherEventMetaData meta)
        : _data(std::move(data)), _meta(std::move(meta)) {}

    const ImmutableList<Event>& data() const { return _data; }
    const PusherEventMetaData& meta() const { return _meta; }

    // "data" must be an array of event objects and "meta" an object. An empty "data" reads;
    // the caller decides what an event without elements means.
    static PusherPayloadData fromJson(const nlohmann::json& json) {
        using namespace json_reader;
        requireObject(json, "PusherPayloadData");
        auto data = list<Event>(requiredMember(json, "data"), "data", &Event::fromJson);
        auto meta = nested(requiredMember(json, "meta"), "meta", &PusherEventMetaData::fromJson);
        return PusherPayloadData(std::move(data), std::move(meta));
    }

    bool operator==(const PusherPayloadData&) const = default;

private:
    ImmutableList<Event> _data;
    PusherEventMetaData _meta;
};

}  // namespace talvora
