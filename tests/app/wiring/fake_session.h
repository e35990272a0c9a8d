#pragma once

#include <chrono>

#include "core/async.h"
#include "core/failure.h"
#include "gate.h"
#include "services/session/i_authorization_repository.h"

namespace talvora::test {

// A session held in memory: a stored record that the start check reads, sign-in and sign-out.
class FakeSession final : public IAuthorizationRepository {
public:
    TokenRecord stored;
    std::optional<AuthRequest> remembered;
    std::optional<std::string> refusal;  // a sign-in fails with this message
    bool silent = false;                 // a sign-in that the service never answers times out
    int logins = 0;
    Gate answer{true};  // a sign-in answers once this is open; close it to hold the answer
    int signOuts = 0;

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
        ++logins;
        // Like a request: the caller goes on first.
        co_await delay(std::chrono::milliseconds(0));
        co_await answer.passed();
        if (refusal) throw PlainFailure(*refusal);
        if (silent) {
            HttpFailure::Details details;
            details.method = "POST";
            details.requestUrl = details.finalUrl = "http://127.0.0.1/v1/tokens";
            details.timedOut = true;
            throw HttpFailure(std::move(details));
        }
        _current.set(token());
        co_return token();
    }
    QCoro::Task<void> saveToken(AuthResponseData record) override {
        stored = record;
        _current.set(record);
        co_return;
    }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override {
        auto copy = remembered;
        co_return copy;
    }
    QCoro::Task<TokenRecord> readToken() override {
        _current.set(stored);
        co_return stored;
    }
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override {
        ++signOuts;
        stored.reset();
        _current.set(std::nullopt);
        co_return;
    }

private:
    Observable<TokenRecord> _current{std::nullopt};
};

}  // namespace talvora::test
