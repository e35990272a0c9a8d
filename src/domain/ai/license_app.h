/*
 * Pairs an optional app name with an app type that always has a value. Reading is lenient about
 * the type, which falls back to none, and keeps a missing name as null. Instances are immutable
 * and changed through copyWith.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/app_type.h"
#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// One app of an account.
class LicenseApp {
public:
    using IsDomainRecord = void;

    // The name can be cleared to null and needs Update; the type has none as its own empty value,
    // so an optional is enough.
    struct Changes {
        Update<std::string> name{};
        std::optional<AppType> type{};
    };

    LicenseApp(std::optional<std::string> name, AppType type);

    const std::optional<std::string>& name() const { return _name; }
    AppType type() const { return _type; }

    LicenseApp copyWith(const Changes& changes) const;

    static LicenseApp fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::string toString() const;
    bool operator==(const LicenseApp&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        // appTypeFromJson takes a pointer so that an absent key can be handled there too, which
        // keeps the fallback to none in one place.
        return table("LicenseApp", field<&LicenseApp::_name>("name", optional),
                     field<&LicenseApp::_type>("type", readPresent(&appTypeFromJson)));
    }

private:
    friend struct fields::Access;
    LicenseApp() = default;

    std::optional<std::string> _name;
    AppType _type;
};

}  // namespace talvora
