/*
 * Turns the repository's current token record into screens and states. After a start check that
 * reads and possibly renews the stored token, a listener on that record calls
 * _authorizationListener(), which shows either the sign-in form or the library. A login publishes
 * only its progress and its errors; success comes back through the same listener. Coroutines may
 * outlive the bloc, so after a wait they test a QPointer, and mostly isClosed(), before using
 * members.
 */
#include "app/auth/auth_bloc.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <exception>

#include "app/auth/auth_read.h"
#include "app/auth/auth_success.h"
#include "app/auth/empty.h"
#include "app/auth/init.h"
#include "core/async.h"
#include "core/failure.h"
#include "core/failure_handler.h"
#include "services/push/i_pusher_service.h"

namespace talvora {
namespace {

constexpr const char* kIncorrectEmail = "Incorrect email";
constexpr const char* kEmptyPassword = "Password cannot be empty";
// The service refused without saying why.
constexpr const char* kSignInRefused =
    "Sign-in was not accepted. Check the e-mail and the password and try again.";

// The domain needs no dot, but its labels must start and end with a letter or digit: "a@b" passes,
// "a@-b" does not. A label has at most 1 + 253 + 1 = 255 characters.
const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,253}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,253}[a-zA-Z0-9])?)*$)"));
    return pattern;
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

}  // namespace

// _renewal is built from the members _repository and _clock, because the parameters have been
// moved from by then. Both must therefore stay declared before _renewal in the class.
AuthBloc::AuthBloc(std::shared_ptr<IAuthorizationRepository> repository,
                   std::shared_ptr<const IClock> clock, ServiceLocator& registry,
                   SessionRenewal::Timing renewal)
    : Bloc(std::make_shared<const Init>()),
      _repository(std::move(repository)),
      _clock(std::move(clock)),
      _registry(registry),
      _renewal(_repository, _clock, renewal) {
    on<AuthLoginEvent>([this](const AuthLoginEvent& event) { return _onLogin(event); });
    // From the loop, not from here: whoever made the bloc attaches its listeners first, even
    // when the stores answer without suspending.
    QMetaObject::invokeMethod(
        this, [this] { detach(_init()); }, Qt::QueuedConnection);
}

AuthBloc::~AuthBloc() { _stopListening(); }

void AuthBloc::login(std::string email, std::string password, bool isDataSave) {
    add(AuthLoginEvent{std::move(email), std::move(password), isDataSave});
}

void AuthBloc::close() {
    _renewal.stop();
    _stopListening();
    Bloc::close();
}

// Runs from close() and again from the destructor; the reset id makes the second call do nothing.
// The listener captures this, so it must not outlast the bloc.
void AuthBloc::_stopListening() {
    if (!_listenerId) return;
    _repository->currentToken().removeListener(*_listenerId);
    _listenerId.reset();
}

QCoro::Task<void> AuthBloc::_init() {
    QPointer<AuthBloc> self(this);
    if (isClosed()) co_return;
    try {
        co_await _refreshToken();
    } catch (...) {
        // A store failure while saving or dropping the session: log it, and still show the form
        // or the library for whatever record is current, instead of staying on the splash.
        reportFailure(std::current_exception());
    }
    if (!self || isClosed()) co_return;
    // Attached only after the start check, so token changes made by that check do not switch
    // screens one by one. The direct call below then shows the record as it stands.
    _listenerId = _repository->currentToken().addListener(
        [this](const IAuthorizationRepository::TokenRecord& token) {
            // A renewed token of the session on show changes nothing the operator sees.
            if (token && token->cabinetUserId() == _shownUser) return;
            detach(_authorizationListener());
        });
    _renewal.start();
    co_await _authorizationListener();
}

QCoro::Task<void> AuthBloc::_refreshToken() {
    QPointer<AuthBloc> self(this);
    // Keeps the repository alive through the wait, even if the bloc is destroyed meanwhile.
    const auto repository = _repository;
    co_await repository->readToken();
    // readToken made the stored record the current one, which is what the check looks at.
    if (self) co_await _renewal.check();
}

QCoro::Task<void> AuthBloc::_authorizationListener() {
    QPointer<AuthBloc> self(this);
    const auto repository = _repository;
    const auto& token = repository->currentToken().value();
    // Set before any wait, so the listener compares the next token with what is shown now. With no
    // user stored no token matches, and a sign-in always gets through.
    _shownUser = token ? std::optional(token->cabinetUserId()) : std::nullopt;
    if (!token) {
        _go(Screen::SignIn);
        auto request = co_await repository->readAuthFieldsData();
        // Reading the remembered request may take a while; a bloc closed by then publishes
        // nothing.
        if (!self || isClosed()) co_return;
        // A remembered request means the box was ticked last time; without one the flag stays as
        // it is.
        if (request) _isDataSave.set(true);
        publish(std::make_shared<const Empty>(std::nullopt, std::nullopt, std::nullopt,
                                              std::move(request)));
        co_return;
    }
    _go(Screen::QuickResponses);
    // Detached, so AuthSuccess is published without waiting for the push channel to finish
    // starting.
    if (_registry.isRegistered<IPusherService>()) detach(_registry.get<IPusherService>()->start());
    publish(std::make_shared<const AuthSuccess>());
}

QCoro::Task<void> AuthBloc::_onLogin(const AuthLoginEvent& event) {
    QPointer<AuthBloc> self(this);
    const auto repository = _repository;
    publish(std::make_shared<const AuthRead>());
    const std::string email = trimmed(event.email);
    const std::string password = trimmed(event.password);
    // The event is a reference, so what is needed from it is copied before the first wait.
    const bool isDataSave = event.isDataSave;

    const Verification verification = _verify(email, password);
    if (verification.emailError || verification.passwordError) {
        publish(std::make_shared<const Empty>(verification.emailError, verification.passwordError,
                                              std::nullopt, std::nullopt));
        co_return;
    }

    std::optional<std::string> networkError;
    std::optional<NetworkErrorKind> networkErrorKind;
    try {
        // On success the new token record brings AuthSuccess through the listener.
        const auto token = co_await repository->login(email, password, isDataSave);
        // A refusal without an exception arrives as a missing token and still needs a text, or the
        // form would stay in AuthRead.
        if (!token) networkError = kSignInRefused;
    } catch (const HttpFailure& failure) {
        // Only a timeout also gets a kind, which lets the form word it in the operator's language;
        // other failures show their own text.
        if (failure.timedOut()) {
            networkError = kServiceDidNotAnswer;
            networkErrorKind = NetworkErrorKind::serviceDidNotAnswer;
        } else {
            networkError = failure.what();
        }
    } catch (const std::exception& failure) {
        networkError = failure.what();
    }
    if (!self || isClosed() || !networkError) co_return;
    publish(std::make_shared<const Empty>(std::nullopt, std::nullopt, networkError, std::nullopt,
                                          networkErrorKind));
}

// Both fields are checked, so an empty form gets both errors at once.
AuthBloc::Verification AuthBloc::_verify(const std::string& email, const std::string& password) {
    Verification result;
    if (!emailPattern().match(QString::fromStdString(email)).hasMatch()) {
        result.emailError = kIncorrectEmail;
    }
    if (trimmed(password).empty()) result.passwordError = kEmptyPassword;
    return result;
}

// Without a registered navigation service the screen change is skipped, and states are still
// published.
void AuthBloc::_go(Screen screen) {
    if (_registry.isRegistered<NavigationService>()) _registry.get<NavigationService>()->go(screen);
}

}  // namespace talvora
