#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/app_type.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// One app of an account.
class LicenseApp {
public:
    using IsDomainRecord = void;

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

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const LicenseApp&) const = default;

private:
    std::optional<std::string> _name;
    AppType _type;
};

}  // namespace talvora
