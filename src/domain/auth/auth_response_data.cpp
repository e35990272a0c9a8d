/*
 * Implements the record of a sign-in answer: a user id with an admin flag, and two tokens with
 * their end times. Construction and copyWith share the Fields constructor, and the remaining forms
 * come from the fields templates.
 */
#include "domain/auth/auth_response_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

AuthResponseData::AuthResponseData(Fields fields)
    : _cabinetUserId(fields.cabinetUserId),
      _accessToken(std::move(fields.accessToken)),
      _accessTokenEndTime(fields.accessTokenEndTime),
      _refreshToken(std::move(fields.refreshToken)),
      _refreshTokenEndTime(fields.refreshTokenEndTime),
      _cabinetUserIsAdmin(fields.cabinetUserIsAdmin) {}

AuthResponseData AuthResponseData::copyWith(const Changes& changes) const {
    // Tokens are kept or replaced, while their end times can also be cleared through applyTo. A
    // token and its end time change independently: a new accessToken alone keeps the old
    // accessTokenEndTime, so pass both when both are renewed.
    return AuthResponseData({
        .cabinetUserId = changes.cabinetUserId.value_or(_cabinetUserId),
        .accessToken = changes.accessToken.value_or(_accessToken),
        .accessTokenEndTime = changes.accessTokenEndTime.applyTo(_accessTokenEndTime),
        .refreshToken = changes.refreshToken.value_or(_refreshToken),
        .refreshTokenEndTime = changes.refreshTokenEndTime.applyTo(_refreshTokenEndTime),
        .cabinetUserIsAdmin = changes.cabinetUserIsAdmin.value_or(_cabinetUserIsAdmin),
    });
}

AuthResponseData AuthResponseData::fromJson(const nlohmann::json& json) {
    return fields::fromJson<AuthResponseData>(json);
}

nlohmann::ordered_json AuthResponseData::toJson() const { return fields::toJson(*this); }

std::size_t AuthResponseData::hash() const { return fields::hash(*this); }

std::string AuthResponseData::toString() const { return fields::toString(*this); }

}  // namespace talvora
