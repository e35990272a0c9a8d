/*
 * Describes an account as a set of nullable members, two of which hold further records: a status
 * and a list of apps. The nested records bring their own describe() tables, so one read or write
 * of an account covers the whole tree. Because any member may be null, users have to test an
 * accessor's result before using its value.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/license_app.h"
#include "domain/ai/license_status_data.h"
#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// One of the company's accounts, as the service lists it. Every member may be null.
class LicenseData {
public:
    using IsDomainRecord = void;

    // A default-constructed bundle describes an account about which nothing is known. For meOwner
    // this gives three states: true, false and unknown.
    struct Fields {
        std::optional<std::int64_t> licenseId{};
        std::optional<std::int64_t> licenseTo{};
        std::optional<std::string> licenseName{};
        std::optional<bool> meOwner{};
        std::optional<LicenseStatusData> status{};
        // Null and an empty list are different values: they compare unequal, so "no list given" is
        // not mixed up with "no apps".
        std::optional<ImmutableList<LicenseApp>> app{};
    };

    // Every member can be null, so each one uses Update and can be kept, replaced or cleared.
    struct Changes {
        Update<std::int64_t> licenseId{};
        Update<std::int64_t> licenseTo{};
        Update<std::string> licenseName{};
        Update<bool> meOwner{};
        Update<LicenseStatusData> status{};
        Update<ImmutableList<LicenseApp>> app{};
    };

    explicit LicenseData(Fields fields);

    const std::optional<std::int64_t>& licenseId() const { return _licenseId; }
    const std::optional<std::int64_t>& licenseTo() const { return _licenseTo; }
    const std::optional<std::string>& licenseName() const { return _licenseName; }
    const std::optional<bool>& meOwner() const { return _meOwner; }
    // Two levels of absence meet here: without a status object this is null, but a status object
    // without a code is present and carries failed.
    const std::optional<LicenseStatusData>& status() const { return _status; }
    const std::optional<ImmutableList<LicenseApp>>& app() const { return _app; }

    LicenseData copyWith(const Changes& changes) const;

    static LicenseData fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const LicenseData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = LicenseData;
        // All entries are optional, so an account with missing keys is still read and the gaps
        // stay null. The nested fallbacks apply one level deeper, inside the status and the apps.
        return table("LicenseData", field<&T::_licenseId>("licenseId", optional),
                     field<&T::_licenseTo>("licenseTo", optional),
                     field<&T::_licenseName>("licenseName", optional),
                     field<&T::_meOwner>("meOwner", optional),
                     field<&T::_status>("status", optional), field<&T::_app>("app", optional));
    }

private:
    // Reading creates an account with all members null and then fills in what the JSON holds.
    friend struct fields::Access;
    LicenseData() = default;

    std::optional<std::int64_t> _licenseId;
    std::optional<std::int64_t> _licenseTo;
    std::optional<std::string> _licenseName;
    std::optional<bool> _meOwner;
    std::optional<LicenseStatusData> _status;
    std::optional<ImmutableList<LicenseApp>> _app;
};

}  // namespace talvora
