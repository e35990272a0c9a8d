#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/auth/time_stamp_to_date_time.h"

namespace talvora {

// A token as kept in the token box: enciphered bytes, or (from files written before the tokens
// were protected) plain text.
using ProtectedToken = std::variant<std::string, std::vector<std::uint8_t>>;

// The token record in the form the token box holds it: the same fields as AuthResponseData with
// both tokens protected.
struct StoredAuthData {
    std::int64_t cabinetUserId = 0;
    ProtectedToken accessToken{};
    std::optional<DateTime> accessTokenEndTime{};
    ProtectedToken refreshToken{};
    std::optional<DateTime> refreshTokenEndTime{};
    bool cabinetUserIsAdmin = false;
};

}  // namespace talvora
