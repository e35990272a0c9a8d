#include "domain/auth/auth_request.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/text_form.h"

namespace talvora {
namespace {

std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

AuthRequest::AuthRequest(std::string email, std::string password, std::string appId)
    : _email(std::move(email)), _password(std::move(password)), _appId(std::move(appId)) {}

AuthRequest AuthRequest::forSignIn(const std::string& email, const std::string& password) {
    return AuthRequest(trimmed(email), trimmed(password), signInAppId);
}

AuthRequest AuthRequest::copyWith(const Changes& changes) const {
    return AuthRequest(changes.email.value_or(_email), changes.password.value_or(_password),
                       changes.appId.value_or(_appId));
}

AuthRequest AuthRequest::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "AuthRequest");
    return AuthRequest(requiredText(json, "email"), requiredText(json, "password"),
                       requiredText(json, "appId"));
}

nlohmann::ordered_json AuthRequest::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["email"] = _email;
    json["password"] = _password;
    json["appId"] = _appId;
    return json;
}

std::size_t AuthRequest::hash() const {
    return HashBuilder("AuthRequest").add(_email).add(_password).add(_appId).value();
}

std::string AuthRequest::toString() const {
    return text_form::Builder("AuthRequest")
        .field("email", _email)
        .field("password", _password.empty() ? "" : "<hidden>")
        .field("appId", _appId)
        .str();
}

}  // namespace talvora
