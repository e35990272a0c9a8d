#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

enum class QuickResponseEventType { create, edit, destroy, unsupported };

// "QuickResponseEventType.create"
std::string toString(QuickResponseEventType value);
const char* toJsonText(QuickResponseEventType value);
// Absent (nullptr), null or anything but one of the texts reads as unsupported.
QuickResponseEventType quickResponseEventTypeFromJson(const nlohmann::json* value);

}  // namespace talvora
