#pragma once

#include <stdexcept>

#include "services/session/i_authorization_repository.h"

namespace talvora::test {

// A session that only holds a token in memory: what the interceptor reads, and a refresh that
// makes `renewal` current (or, without one, keeps the token as it is, like a failed refresh).
class TokenHolder final : public IAuthorizationRepository {
public:
    std::optional<AuthResponseData> renewal;
    int refreshes = 0;

    Observable<TokenRecord>& currentToken() override { return _token; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override {
        _unused();
        co_return std::nullopt;
    }
    QCoro::Task<void> saveToken(AuthResponseData) override {
        _unused();
        co_return;
    }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override {
        _unused();
        co_return;
    }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override {
        _unused();
        co_return std::nullopt;
    }
    QCoro::Task<TokenRecord> readToken() override { co_return _token.value(); }
    QCoro::Task<void> refresh() override {
        ++refreshes;
        if (renewal) _token.set(*renewal);
        co_return;
    }
    QCoro::Task<void> removeToken() override {
        _token.set(std::nullopt);
        co_return;
    }

private:
    static void _unused() { throw std::logic_error("not part of this fake"); }
    Observable<TokenRecord> _token{std::nullopt};
};

}  // namespace talvora::test
