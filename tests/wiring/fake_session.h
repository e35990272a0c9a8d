/*
 * Imitates sign-in storage with two separate states: the stored record, which survives as saved
 * data would, and the observable current token, which listeners follow. Saving and removing change
 * both, while login changes only the current one.
 */
#pragma once

#include "services/session/i_authorization_repository.h"

namespace talvora::test {

// A session held in memory: a stored record that the start check reads, sign-in and sign-out.
class FakeSession final : public IAuthorizationRepository {
public:
    // Fill this before the start check to imitate a returning user; left empty, readToken reports
    // nobody signed in.
    TokenRecord stored;

    static AuthResponseData token() {
        return AuthResponseData({.cabinetUserId = 7,
                                 .accessToken = "access",
                                 .accessTokenEndTime = std::nullopt,
                                 .refreshToken = "refresh",
                                 .refreshTokenEndTime = std::nullopt,
                                 .cabinetUserIsAdmin = false});
    }

    Observable<TokenRecord>& currentToken() override { return _current; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override {
        // Leaves stored untouched, so without a following saveToken, a later readToken publishes
        // the old record again.
        _current.set(token());
        co_return token();
    }
    QCoro::Task<void> saveToken(AuthResponseData record) override {
        stored = record;
        _current.set(record);
        co_return;
    }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override { co_return std::nullopt; }
    QCoro::Task<TokenRecord> readToken() override {
        // Publishes even an empty record, replacing whatever was current.
        _current.set(stored);
        co_return stored;
    }
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override {
        stored.reset();
        _current.set(std::nullopt);
        co_return;
    }

private:
    Observable<TokenRecord> _current{std::nullopt};
};

}  // namespace talvora::test
