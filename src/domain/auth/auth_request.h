/*
 * Holds the e-mail, password and application id sent to sign in. Use forSignIn for typed input,
 * since it trims and fills in the application id; the public constructor stores its arguments as
 * they are. The describe() table drives JSON, hash and text form, and also sets how the password
 * is shown.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"

namespace talvora {

// The sign-in request. Its text form never shows the password.
class AuthRequest {
public:
    using IsDomainRecord = void;

    // Sent as the appId of requests built by forSignIn; other values can be passed to the
    // constructor.
    static constexpr const char* signInAppId = "webchat";

    struct Changes {
        std::optional<std::string> email{};
        std::optional<std::string> password{};
        std::optional<std::string> appId{};
    };

    AuthRequest(std::string email, std::string password, std::string appId);

    // E-mail and password trimmed of surrounding blanks, the application id "webchat".
    static AuthRequest forSignIn(const std::string& email, const std::string& password);

    const std::string& email() const { return _email; }
    const std::string& password() const { return _password; }
    const std::string& appId() const { return _appId; }

    AuthRequest copyWith(const Changes& changes) const;

    // {"email", "password", "appId"}, all required texts.
    static AuthRequest fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const AuthRequest&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        // shownAs belongs to the password entry alone and keeps the password out of the text form;
        // dropping it would expose the password wherever a request is printed. The JSON body still
        // carries the real one.
        return table("AuthRequest", field<&AuthRequest::_email>("email", required, 1),
                     field<&AuthRequest::_password>("password", required, 2)
                         .shownAs(&hiddenUnlessEmpty),
                     field<&AuthRequest::_appId>("appId", required, 3));
    }

private:
    friend struct fields::Access;
    AuthRequest() = default;

    std::string _email;
    std::string _password;
    std::string _appId;
};

}  // namespace talvora
