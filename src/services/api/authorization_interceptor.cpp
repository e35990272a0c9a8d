#include "services/api/authorization_interceptor.h"

#include <exception>
#include <memory>

#include "core/failure_handler.h"
#include "core/locator.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {
namespace {

bool isTokenRequest(std::string_view path) { return path.find("tokens") != std::string_view::npos; }

}  // namespace

AuthorizationInterceptor::AuthorizationInterceptor(ServiceLocator& registry)
    : _registry(registry) {}

void AuthorizationInterceptor::onRequest(std::string_view path, QNetworkRequest& request) const {
    // Sign-in and refresh must not carry a token that may be the very one being replaced.
    if (isTokenRequest(path)) return;
    // Clients made before the session is registered (or in tests without one) act signed out.
    if (!_registry.isRegistered<IAuthorizationRepository>()) return;
    const auto& token = _registry.get<IAuthorizationRepository>()->currentToken().value();
    if (!token) return;
    request.setRawHeader("Authorization", QByteArray::fromStdString(token->accessToken()));
}

QCoro::Task<bool> AuthorizationInterceptor::renewAfterRefusal(std::string path,
                                                              QByteArray sentToken) const {
    // Signed out, or a refusal of the token requests themselves: nothing a refresh could mend.
    if (isTokenRequest(path) || sentToken.isEmpty()) co_return false;
    if (!_registry.isRegistered<IAuthorizationRepository>()) co_return false;
    const std::shared_ptr<IAuthorizationRepository> session =
        _registry.get<IAuthorizationRepository>();
    const std::string sent = sentToken.toStdString();
    const auto renewed = [&session, &sent] {
        const auto& token = session->currentToken().value();
        return token && token->accessToken() != sent;
    };
    // Another refused request may have renewed the token while this one was on its way.
    if (renewed()) co_return true;
    if (!session->currentToken().value()) co_return false;

    bool refreshed = true;
    try {
        co_await session->refresh();
    } catch (...) {
        // A store failure while keeping the new token: logged; the request fails with its 401.
        reportFailure(std::current_exception());
        refreshed = false;
    }
    co_return refreshed ? renewed() : false;
}

}  // namespace talvora
