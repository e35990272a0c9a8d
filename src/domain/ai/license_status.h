#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvora {

enum class LicenseStatus { paid, failed, success, refusal, run };

// "LicenseStatus.paid"
std::string toString(LicenseStatus value);
const char* toJsonText(LicenseStatus value);
// Absent (nullptr), null or an unknown value reads as failed.
LicenseStatus licenseStatusFromJson(const nlohmann::json* value);

}  // namespace talvora
