#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/auth/auth_login_event.h"
#include "app/auth/auth_state.h"
#include "core/clock.h"
#include "core/locator.h"
#include "core/observable.h"
#include "core/state_holder.h"
#include "services/navigation/navigation_service.h"
#include "services/session/i_authorization_repository.h"
#include "services/session/session_renewal.h"

namespace talvora {

// The session as the views see it. At start it reads the stored token (refreshing it when fewer
// than 10 hours remain, and again by the same rule while it runs), then follows the repository's
// current token record: without one it shows the sign-in form, with one the library screen.
class AuthBloc : public QObject, public Bloc<AuthStatePtr> {
public:
    static constexpr int kRefreshThresholdHours = SessionRenewal::kRefreshThresholdHours;
    // What the form shows when the service took the sign-in and never answered.
    static constexpr const char* kServiceDidNotAnswer = "the service did not answer";

    // Starts in Init; the start check begins on the loop's next turn. The navigation service and
    // the push channel are looked up in `registry` when the session changes.
    explicit AuthBloc(std::shared_ptr<IAuthorizationRepository> repository,
                      std::shared_ptr<const IClock> clock = std::make_shared<SystemClock>(),
                      ServiceLocator& registry = locator(), SessionRenewal::Timing renewal = {});
    ~AuthBloc() override;

    // The form's submission; its outcome arrives as states.
    void login(std::string email, std::string password, bool isDataSave);

    // "Remain in the system".
    Observable<bool>& isDataSave() { return _isDataSave; }

    // Stops following the token record, then closes the state holder.
    void close() override;

private:
    struct Verification {
        std::optional<std::string> emailError;
        std::optional<std::string> passwordError;
    };

    QCoro::Task<void> _init();
    QCoro::Task<void> _refreshToken();
    QCoro::Task<void> _authorizationListener();
    QCoro::Task<void> _onLogin(const AuthLoginEvent& event);
    static Verification _verify(const std::string& email, const std::string& password);
    void _go(Screen screen);
    void _stopListening();

    std::shared_ptr<IAuthorizationRepository> _repository;
    std::shared_ptr<const IClock> _clock;
    ServiceLocator& _registry;
    SessionRenewal _renewal;
    Observable<bool> _isDataSave{false};
    std::optional<int> _listenerId;
    // The operator whose session the views show; nothing while the form is shown.
    std::optional<std::int64_t> _shownUser;
};

}  // namespace talvora
