/*
 * Implements the sign-in request. User input enters through forSignIn, which trims it before
 * calling the constructor; the constructor, copyWith and fromJson themselves do no trimming.
 */
#include "domain/auth/auth_request.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {
namespace {

// Cuts blanks from both ends and keeps inner ones. For "  a b " first is 2 and last is 4, so
// substr(2, 3) gives "a b".
std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    // Empty or all-blank text ends here; substr with npos as its start would throw. Past this
    // check, last is always a valid position.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

AuthRequest::AuthRequest(std::string email, std::string password, std::string appId)
    : _email(std::move(email)), _password(std::move(password)), _appId(std::move(appId)) {}

AuthRequest AuthRequest::forSignIn(const std::string& email, const std::string& password) {
    // The password is trimmed too, so one made up of blanks becomes empty.
    return AuthRequest(trimmed(email), trimmed(password), signInAppId);
}

AuthRequest AuthRequest::copyWith(const Changes& changes) const {
    return AuthRequest(changes.email.value_or(_email), changes.password.value_or(_password),
                       changes.appId.value_or(_appId));
}

AuthRequest AuthRequest::fromJson(const nlohmann::json& json) {
    return fields::fromJson<AuthRequest>(json);
}

nlohmann::ordered_json AuthRequest::toJson() const { return fields::toJson(*this); }

std::size_t AuthRequest::hash() const { return fields::hash(*this); }

std::string AuthRequest::toString() const { return fields::toString(*this); }

}  // namespace talvora
