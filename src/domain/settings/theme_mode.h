#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

enum class ThemeMode { system, light, dark };

// "ThemeMode.light"
std::string toString(ThemeMode value);
// "system", "light" or "dark"
const char* toJsonText(ThemeMode value);
// Absent (nullptr) or null reads as light; any other value but the three texts raises
// JsonFieldError naming the key and the supported values.
ThemeMode themeModeFromJson(const nlohmann::json* value, const char* key);

}  // namespace talvora
