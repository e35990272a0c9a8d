#include "services/session/authorization_repository.h"

#include <QCoroFuture>
#include <QPromise>
#include <exception>
#include <stdexcept>

#include "core/async.h"
#include "core/failure.h"
#include "core/logger.h"
#include "services/library/i_quick_response_repository.h"
#include "services/push/i_pusher_service.h"

namespace talvora {
namespace {

// Shown on the sign-in form; the service's own message is preferred whenever it sends one.
constexpr const char* kNoConnectionText =
    "Could not reach the service. Check the connection and try again.";

// Only these answers of the refresh endpoint say that the session is over.
bool isDefiniteRefusal(const HttpFailure& failure) {
    const auto status = failure.status();
    return status == 400 || status == 401 || status == 403;
}

std::string signInFailureText(const HttpFailure& failure) {
    if (!failure.hasResponse()) return kNoConnectionText;
    if (auto message = failure.serviceMessage()) return *message;
    return "The service could not sign you in (status " + std::to_string(*failure.status()) +
           "). Try again later.";
}

}  // namespace

AuthorizationRepository::AuthorizationRepository(
    std::shared_ptr<IAuthorizationStore> tokenStore,
    std::shared_ptr<IAuthorizationFieldsStore> fieldsStore, BuildSettings settings,
    ServiceLocator& registry)
    : _tokenStore(std::move(tokenStore)),
      _fieldsStore(std::move(fieldsStore)),
      _settings(std::move(settings)),
      _registry(registry) {}

QCoro::Task<void> AuthorizationRepository::init() {
    _api = std::make_unique<ApiService>(_settings, _registry);
    co_return;
}

QCoro::Task<IAuthorizationRepository::TokenRecord> AuthorizationRepository::login(
    std::string email, std::string password, bool isDataSave) {
    if (!_api) throw std::logic_error("AuthorizationRepository::login before init");
    const AuthRequest request = AuthRequest::forSignIn(email, password);

    std::optional<ResponseData<AuthResponseData>> answer;
    std::optional<std::string> failureText;
    try {
        answer = co_await _api->login(request);
    } catch (const HttpFailure& failure) {
        // A time-out passes on as it is, so the form can say so in the operator's language.
        if (failure.timedOut()) throw;
        failureText = signInFailureText(failure);
    }
    if (failureText) throw PlainFailure(*failureText);
    if (!answer->success) co_return std::nullopt;

    const AuthResponseData token = answer->data;
    // Listeners first: the library screen must not wait for the disk.
    _currentToken.set(token);
    if (isDataSave) detach(_saveFieldsThenToken(request, token));
    co_return token;
}

// One after the other: a token write that needs no wait (its key already at hand) must not
// overtake the fields. Each failure is reported on its own; a failed fields write still lets the
// token through.
QCoro::Task<void> AuthorizationRepository::_saveFieldsThenToken(AuthRequest request,
                                                                AuthResponseData token) {
    const unsigned signOuts = _signOuts;
    const auto alive = _lifetime.watch();
    const auto fieldsStore = _fieldsStore;
    try {
        co_await fieldsStore->write(std::move(request));
    } catch (...) {
        reportFailure(std::current_exception());
    }
    if (alive.ended()) co_return;
    co_await _saveToken(std::move(token), signOuts);
}

QCoro::Task<void> AuthorizationRepository::saveToken(AuthResponseData token) {
    return _saveToken(std::move(token), _signOuts);
}

QCoro::Task<void> AuthorizationRepository::_saveToken(AuthResponseData token, unsigned signOuts) {
    // A save nobody waits for may outlive the repository (tests make several in turn).
    const auto alive = _lifetime.watch();
    const auto tokenStore = _tokenStore;
    co_await tokenStore->write(token);
    if (alive.ended()) co_return;
    if (signOuts != _signOuts) {
        // Signed out while the record was on its way to the disk: take it off again.
        co_await _tokenStore->clear();
        co_return;
    }
    _currentToken.set(std::move(token));
}

QCoro::Task<void> AuthorizationRepository::saveAuthFieldsData(AuthRequest request) {
    co_await _fieldsStore->write(std::move(request));
}

QCoro::Task<std::optional<AuthRequest>> AuthorizationRepository::readAuthFieldsData() {
    auto request = co_await _fieldsStore->read();
    _authRequest = request;
    // Not the member itself: co_return of a non-const lvalue moves from it.
    co_return request;
}

QCoro::Task<IAuthorizationRepository::TokenRecord> AuthorizationRepository::readToken() {
    printToLog("Read authorization data");
    TokenRecord token = co_await _tokenStore->read();
    printToLog(token ? "Authorization data found, updating it"
                     : "Authorization data doesn't found, updating it");
    _currentToken.set(token);
    co_return token;
}

QCoro::Task<void> AuthorizationRepository::refresh() {
    if (_refreshing) {
        // A refresh token is good for one use: whoever asks meanwhile waits for the same renewal.
        QFuture<void> running = *_refreshing;
        co_await running;
        co_return;
    }
    QPromise<void> done;
    _refreshing = done.future();
    done.start();
    std::exception_ptr failure;
    try {
        co_await _refreshOnce();
    } catch (...) {
        failure = std::current_exception();
    }
    done.finish();
    _refreshing.reset();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> AuthorizationRepository::_refreshOnce() {
    const unsigned signOuts = _signOuts;
    TokenRecord stored;
    std::optional<ResponseData<AuthResponseData>> answer;
    std::optional<std::string> failureText;
    bool refused = false;
    // A session kept in memory only is renewed as well, and stays in memory only.
    TokenRecord renewing = _currentToken.value();
    try {
        stored = co_await _tokenStore->read();
        if (!renewing) renewing = stored;
        if (renewing) {
            if (!_api) throw std::logic_error("AuthorizationRepository::refresh before init");
            answer = co_await _api->refresh(renewing->refreshToken());
        }
    } catch (const HttpFailure& failure) {
        failureText = failure.what();
        refused = isDefiniteRefusal(failure);
    } catch (const std::exception& failure) {
        failureText = failure.what();
    } catch (...) {
        failureText = "unknown failure";
    }

    if (failureText) printToLog("ERROR " + *failureText);
    // Signed out while the service was asked: there is no session left to renew or to end.
    if (signOuts != _signOuts) co_return;
    if (!renewing || refused || (answer && !answer->success)) {
        co_await removeToken();
    } else if (!answer) {
        // No answer, a failing service or an unreadable one: the token may well still work,
        // and the next check tries again.
        printToLog("Token not refreshed, the session goes on");
    } else if (stored) {
        co_await saveToken(answer->data);
    } else {
        _currentToken.set(answer->data);
    }
}

QCoro::Task<void> AuthorizationRepository::removeToken() {
    ++_signOuts;
    co_await _tokenStore->clear();
    // The library boxes keep their copy; the next sign-in of the same operator reads it back.
    if (_registry.isRegistered<IQuickResponseRepository>()) {
        co_await _registry.get<IQuickResponseRepository>()->clear(false);
    }
    if (_registry.isRegistered<IPusherService>()) {
        co_await _registry.get<IPusherService>()->clear();
    }
    _currentToken.set(std::nullopt);
}

}  // namespace talvora
