#pragma once

#include <optional>
#include <string>

#include "app/auth/auth_state.h"
#include "domain/auth/auth_request.h"

namespace talvora {

// A network error that the form words in the operator's language instead of showing its text.
enum class NetworkErrorKind { serviceDidNotAnswer };

// The sign-in form, with the error texts under their fields and the remembered request.
class Empty final : public AuthState {
public:
    std::optional<std::string> emailError;
    std::optional<std::string> passwordError;
    std::optional<std::string> networkError;
    std::optional<AuthRequest> authRequest;
    // Set when networkError is one of the texts the views translate.
    std::optional<NetworkErrorKind> networkErrorKind;

    Empty() = default;
    Empty(std::optional<std::string> emailError, std::optional<std::string> passwordError,
          std::optional<std::string> networkError, std::optional<AuthRequest> authRequest,
          std::optional<NetworkErrorKind> networkErrorKind = std::nullopt)
        : emailError(std::move(emailError)),
          passwordError(std::move(passwordError)),
          networkError(std::move(networkError)),
          authRequest(std::move(authRequest)),
          networkErrorKind(networkErrorKind) {}

    // The remembered request stays out of the text: it holds the password.
    std::string toString() const override {
        const auto text = [](const std::optional<std::string>& value) {
            return value ? *value : std::string("null");
        };
        return "Empty(emailError: " + text(emailError) + ", passwordError: " + text(passwordError) +
               ", networkError: " + text(networkError) + ")";
    }
};

}  // namespace talvora
