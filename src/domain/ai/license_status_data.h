/*
 * Pairs an optional id with a status code that always has a value. A code that is absent or
 * unknown becomes failed during reading, while a missing id stays null. It is immutable and is
 * held as the optional status of an account.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/license_status.h"
#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// The status of an account as the service lists it; carried, not used.
class LicenseStatusData {
public:
    using IsDomainRecord = void;

    // Update allows the id to be set to null; the code has no null state, so unset simply means
    // keep.
    struct Changes {
        Update<std::int64_t> id{};
        std::optional<LicenseStatus> code{};
    };

    LicenseStatusData(std::optional<std::int64_t> id, LicenseStatus code);

    const std::optional<std::int64_t>& id() const { return _id; }
    LicenseStatus code() const { return _code; }

    LicenseStatusData copyWith(const Changes& changes) const;

    static LicenseStatusData fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::string toString() const;
    bool operator==(const LicenseStatusData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        // The reading function supplies its own fallback, so a missing code does not make reading
        // the whole account fail.
        return table("LicenseStatusData", field<&LicenseStatusData::_id>("id", optional),
                     field<&LicenseStatusData::_code>("code", readPresent(&licenseStatusFromJson)));
    }

private:
    friend struct fields::Access;
    LicenseStatusData() = default;

    // An id of 0 is a value of its own and differs from null.
    std::optional<std::int64_t> _id;
    LicenseStatus _code;
};

}  // namespace talvora
