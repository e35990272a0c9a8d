#include "domain/auth/auth_response_data.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/text_form.h"

namespace talvora {
namespace {

std::optional<std::int64_t> millisecondsOf(const std::optional<DateTime>& dateTime) {
    if (!dateTime) return std::nullopt;
    return dateTime->time_since_epoch().count();
}

std::optional<DateTime> endTime(const nlohmann::json& json, const char* key) {
    const auto* value = json_reader::present(json, key);
    if (!value) return std::nullopt;
    return TimeStampToDateTime::fromJson(*value, key);
}

}  // namespace

AuthResponseData::AuthResponseData(Fields fields)
    : _cabinetUserId(fields.cabinetUserId),
      _accessToken(std::move(fields.accessToken)),
      _accessTokenEndTime(fields.accessTokenEndTime),
      _refreshToken(std::move(fields.refreshToken)),
      _refreshTokenEndTime(fields.refreshTokenEndTime),
      _cabinetUserIsAdmin(fields.cabinetUserIsAdmin) {}

AuthResponseData AuthResponseData::copyWith(const Changes& changes) const {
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
    using namespace json_reader;
    requireObject(json, "AuthResponseData");
    return AuthResponseData({
        .cabinetUserId = requiredInt(json, "cabinetUserId"),
        .accessToken = requiredText(json, "accessToken"),
        .accessTokenEndTime = endTime(json, "accessTokenEndTime"),
        .refreshToken = requiredText(json, "refreshToken"),
        .refreshTokenEndTime = endTime(json, "refreshTokenEndTime"),
        .cabinetUserIsAdmin = requiredBool(json, "cabinetUserIsAdmin"),
    });
}

nlohmann::ordered_json AuthResponseData::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["cabinetUserId"] = _cabinetUserId;
    json["accessToken"] = _accessToken;
    json["accessTokenEndTime"] = TimeStampToDateTime::toJson(_accessTokenEndTime);
    json["refreshToken"] = _refreshToken;
    json["refreshTokenEndTime"] = TimeStampToDateTime::toJson(_refreshTokenEndTime);
    json["cabinetUserIsAdmin"] = _cabinetUserIsAdmin;
    return json;
}

std::size_t AuthResponseData::hash() const {
    return HashBuilder("AuthResponseData")
        .add(_cabinetUserId)
        .add(_accessToken)
        .add(millisecondsOf(_accessTokenEndTime))
        .add(_refreshToken)
        .add(millisecondsOf(_refreshTokenEndTime))
        .add(_cabinetUserIsAdmin)
        .value();
}

std::string AuthResponseData::toString() const {
    return text_form::Builder("AuthResponseData")
        .field("cabinetUserId", _cabinetUserId)
        .field("accessToken", "<hidden>")
        .field("accessTokenEndTime", millisecondsOf(_accessTokenEndTime))
        .field("refreshToken", "<hidden>")
        .field("refreshTokenEndTime", millisecondsOf(_refreshTokenEndTime))
        .field("cabinetUserIsAdmin", _cabinetUserIsAdmin)
        .str();
}

}  // namespace talvora
