#include "services/api/authorization_interceptor.h"

#include "core/locator.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {

AuthorizationInterceptor::AuthorizationInterceptor(ServiceLocator& registry)
    : _registry(registry) {}

void AuthorizationInterceptor::onRequest(std::string_view path, QNetworkRequest& request) const {
    // Sign-in and refresh must not carry a token that may be the very one being replaced.
    if (path.find("tokens") != std::string_view::npos) return;
    // Clients made before the session is registered (or in tests without one) act signed out.
    if (!_registry.isRegistered<IAuthorizationRepository>()) return;
    const auto& token = _registry.get<IAuthorizationRepository>()->currentToken().value();
    if (!token) return;
    request.setRawHeader("Authorization", QByteArray::fromStdString(token->accessToken()));
}

}  // namespace talvora
