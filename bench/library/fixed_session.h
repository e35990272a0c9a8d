/*
 * Keeps a session in memory: the constructor sets the observable once, currentToken and readToken
 * both answer from it, and the login, init, save, refresh and remove calls complete at once
 * without changing it.
 */
#pragma once

#include <optional>
#include <string>

#include "services/session/i_authorization_repository.h"

namespace talvora::bench {

// A session fixed from the start: none (the library runs under the signed-out key), or the
// token given.
class FixedSession : public IAuthorizationRepository {
public:
    explicit FixedSession(TokenRecord token = std::nullopt) { _token.set(std::move(token)); }

    // Handed out by mutable reference, so a caller that sets it also changes what readToken
    // returns.
    Observable<TokenRecord>& currentToken() override { return _token; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> saveToken(AuthResponseData) override { co_return; }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override {
        co_return std::nullopt;
    }
    QCoro::Task<TokenRecord> readToken() override { co_return _token.value(); }
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override { co_return; }

private:
    Observable<TokenRecord> _token;
};

}  // namespace talvora::bench
