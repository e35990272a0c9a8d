#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

// The kind named in an event's meta record.
enum class PusherEventTypes { quickResponseList, quickResponse, unsupported };

// "PusherEventTypes.quickResponse"
std::string toString(PusherEventTypes value);
// "quickResponse"
const char* toJsonText(PusherEventTypes value);
// Null or absent raises JsonFieldError(key, "A value must be provided. Supported values: ...");
// any value that is not one of the texts reads as unsupported.
PusherEventTypes pusherEventTypesFromJson(const nlohmann::json* value, const char* key);

}  // namespace talvora
