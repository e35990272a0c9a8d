#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

enum class QuickResponseListEventType { create, edit, destroy, unsupported };

// "QuickResponseListEventType.create"
std::string toString(QuickResponseListEventType value);
const char* toJsonText(QuickResponseListEventType value);
// Absent (nullptr), null or anything but one of the texts reads as unsupported.
QuickResponseListEventType quickResponseListEventTypeFromJson(const nlohmann::json* value);

}  // namespace talvora
