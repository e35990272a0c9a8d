#pragma once

#include <QFuture>
#include <memory>
#include <optional>

#include "core/build_settings.h"
#include "core/lifetime.h"
#include "core/locator.h"
#include "services/api/api_service.h"
#include "services/session/i_authorization_repository.h"
#include "store/auth_store/i_authorization_fields_store.h"
#include "store/auth_store/i_authorization_store.h"

namespace talvora {

class AuthorizationRepository final : public IAuthorizationRepository {
public:
    // The library and the push channel are looked up in `registry` when the session is dropped.
    AuthorizationRepository(std::shared_ptr<IAuthorizationStore> tokenStore,
                            std::shared_ptr<IAuthorizationFieldsStore> fieldsStore,
                            BuildSettings settings, ServiceLocator& registry = locator());

    Observable<TokenRecord>& currentToken() override { return _currentToken; }

    QCoro::Task<void> init() override;
    QCoro::Task<TokenRecord> login(std::string email, std::string password,
                                   bool isDataSave) override;
    QCoro::Task<void> saveToken(AuthResponseData token) override;
    QCoro::Task<void> saveAuthFieldsData(AuthRequest request) override;
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override;
    QCoro::Task<TokenRecord> readToken() override;
    QCoro::Task<void> refresh() override;
    QCoro::Task<void> removeToken() override;

    // The sign-in request last read from the fields store.
    const std::optional<AuthRequest>& rememberedRequest() const { return _authRequest; }

private:
    QCoro::Task<void> _saveFieldsThenToken(AuthRequest request, AuthResponseData token);
    // `signOuts` as counted when the save began: a sign-out since then takes the record off again.
    QCoro::Task<void> _saveToken(AuthResponseData token, unsigned signOuts);
    QCoro::Task<void> _refreshOnce();

    std::shared_ptr<IAuthorizationStore> _tokenStore;
    std::shared_ptr<IAuthorizationFieldsStore> _fieldsStore;
    BuildSettings _settings;
    ServiceLocator& _registry;
    std::unique_ptr<ApiService> _api;
    Observable<TokenRecord> _currentToken{std::nullopt};
    std::optional<AuthRequest> _authRequest;
    // Counts sign-outs, so that a token write still in flight cannot bring a session back.
    unsigned _signOuts = 0;
    // The refresh under way, which every other caller of refresh waits for.
    std::optional<QFuture<void>> _refreshing;
    // Saves started without waiting check it after each wait.
    Lifetime _lifetime;  // last: ends before the members a resumed coroutine would use
};

}  // namespace talvora
