#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

// The type of an app of an account; zelko apps are AI bots.
enum class AppType { bitrix, webchat, mobileapp, amo, zelko, yclients, none };

// "AppType.zelko"
std::string toString(AppType value);
const char* toJsonText(AppType value);
// Absent (nullptr), null or an unknown value reads as none.
AppType appTypeFromJson(const nlohmann::json* value);

}  // namespace talvora
