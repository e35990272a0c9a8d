/*
 * Carries the outcome of a sign-in or refresh as a value without setters: code builds it from
 * Fields or reads it from JSON, and a change yields another record through copyWith. The table in
 * describe() ties each member to its JSON key, its reading rule and, where needed, its own writer
 * and text projection. The walkers in described.h take that table and fill, write, print or hash a
 * record in its order.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/auth/time_stamp_to_date_time.h"
#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// The token record of sign-in and refresh. Its text form never shows the tokens.
class AuthResponseData {
public:
    using IsDomainRecord = void;

    struct Fields {
        std::int64_t cabinetUserId = 0;
        std::string accessToken{};
        std::optional<DateTime> accessTokenEndTime{};
        std::string refreshToken{};
        std::optional<DateTime> refreshTokenEndTime{};
        bool cabinetUserIsAdmin = false;
    };

    struct Changes {
        std::optional<std::int64_t> cabinetUserId{};
        std::optional<std::string> accessToken{};
        // The end time may itself be empty, so a plain optional, with its single empty state,
        // could not tell "leave it" from "clear it".
        Update<DateTime> accessTokenEndTime{};
        std::optional<std::string> refreshToken{};
        Update<DateTime> refreshTokenEndTime{};
        std::optional<bool> cabinetUserIsAdmin{};
    };

    explicit AuthResponseData(Fields fields);

    std::int64_t cabinetUserId() const { return _cabinetUserId; }
    const std::string& accessToken() const { return _accessToken; }
    const std::optional<DateTime>& accessTokenEndTime() const { return _accessTokenEndTime; }
    const std::string& refreshToken() const { return _refreshToken; }
    const std::optional<DateTime>& refreshTokenEndTime() const { return _refreshTokenEndTime; }
    bool cabinetUserIsAdmin() const { return _cabinetUserIsAdmin; }

    AuthResponseData copyWith(const Changes& changes) const;

    // "cabinetUserId", "accessToken", "refreshToken" and "cabinetUserIsAdmin" are required; the
    // two end times are seconds since the epoch or null. Raises JsonFieldError.
    static AuthResponseData fromJson(const nlohmann::json& json);
    // The service's form of the record, for the stand-in service and tests.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const AuthResponseData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = AuthResponseData;
        using Stamp = TimeStampToDateTime;
        // Table order is the order of reading, so for an empty object the failure names
        // "cabinetUserId". No field passes a box number, so each keeps 0. The end times read
        // through fromMember, which does its own lookup, and leave as seconds in JSON but as
        // milliseconds in the text form.
        return table(
            "AuthResponseData", field<&T::_cabinetUserId>("cabinetUserId", required),
            field<&T::_accessToken>("accessToken", required).shownAs(&hidden),
            field<&T::_accessTokenEndTime>("accessTokenEndTime", readWith(&Stamp::fromMember))
                .writtenAs(&Stamp::toJson)
                .shownAs(&Stamp::milliseconds),
            field<&T::_refreshToken>("refreshToken", required).shownAs(&hidden),
            field<&T::_refreshTokenEndTime>("refreshTokenEndTime", readWith(&Stamp::fromMember))
                .writtenAs(&Stamp::toJson)
                .shownAs(&Stamp::milliseconds),
            field<&T::_cabinetUserIsAdmin>("cabinetUserIsAdmin", required));
    }

private:
    // Access::blank needs this for the private constructor. Its T() also zeroes the number and the
    // flag, which have no initializers here.
    friend struct fields::Access;
    AuthResponseData() = default;

    std::int64_t _cabinetUserId;
    std::string _accessToken;
    std::optional<DateTime> _accessTokenEndTime;
    std::string _refreshToken;
    std::optional<DateTime> _refreshTokenEndTime;
    bool _cabinetUserIsAdmin;
};

}  // namespace talvora
