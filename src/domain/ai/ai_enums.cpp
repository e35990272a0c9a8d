/*
 * Converts two enumerations to and from text through one constexpr table per type, so the text
 * form, the JSON text and the reading direction share the same rows. The lookups are left to the
 * enum_texts helpers; the functions here pick the table and the fallback. Reading falls back to
 * none for an app type and to failed for a license status.
 */
#include "domain/ai/app_type.h"
#include "domain/ai/license_status.h"
#include "domain/common/enum_texts.h"

namespace talvora {
namespace {

using enum_texts::Entry;

// One row per enumerator. The array size is part of the type, so a new enumerator needs both a new
// row and a size of 8.
constexpr std::array<Entry<AppType>, 7> appTypes{{
    {AppType::bitrix, "bitrix", "bitrix"},
    {AppType::webchat, "webchat", "webchat"},
    {AppType::mobileapp, "mobileapp", "mobileapp"},
    {AppType::amo, "amo", "amo"},
    {AppType::zelko, "zelko", "zelko"},
    {AppType::yclients, "yclients", "yclients"},
    {AppType::none, "none", "none"},
}};

constexpr std::array<Entry<LicenseStatus>, 5> licenseStatuses{{
    {LicenseStatus::paid, "paid", "paid"},
    {LicenseStatus::failed, "failed", "failed"},
    {LicenseStatus::success, "success", "success"},
    {LicenseStatus::refusal, "refusal", "refusal"},
    {LicenseStatus::run, "run", "run"},
}};

}  // namespace

std::string toString(AppType value) { return enum_texts::textForm("AppType", appTypes, value); }

const char* toJsonText(AppType value) { return enum_texts::entryOf(appTypes, value).jsonText; }

AppType appTypeFromJson(const nlohmann::json* value) {
    // The null check must precede the dereference below. A text without a row, say "other", also
    // ends as none and is then written back as "none", so the original text does not survive a
    // round trip.
    if (!value) return AppType::none;
    return enum_texts::fromJson(appTypes, *value).value_or(AppType::none);
}

std::string toString(LicenseStatus value) {
    return enum_texts::textForm("LicenseStatus", licenseStatuses, value);
}

const char* toJsonText(LicenseStatus value) {
    return enum_texts::entryOf(licenseStatuses, value).jsonText;
}

LicenseStatus licenseStatusFromJson(const nlohmann::json* value) {
    // The fallback is failed, so an account whose status cannot be read does not pass for a paid
    // one.
    if (!value) return LicenseStatus::failed;
    return enum_texts::fromJson(licenseStatuses, *value).value_or(LicenseStatus::failed);
}

}  // namespace talvora
