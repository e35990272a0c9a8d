/*
 * Makes the views' state holders on demand and links them. After a sign-in, _onAuthSuccess clears
 * the progress, starts the AI holder and queues the initial library load; the states of that load
 * come back through _onLibraryState and update the progress. The listeners capture this wrapper,
 * so the destructor closes the holders before the members go.
 */
#include "app/wiring/bloc_wrapper.h"

#include "app/auth/auth_success.h"
#include "core/async.h"
#include "services/library/i_quick_response_repository.h"
#include "services/push/i_pusher_service.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {

BlocWrapper::BlocWrapper(ServiceLocator& registry) : _registry(registry) {
    _mountSignInListener();
    _mountLibraryListener();
}

BlocWrapper::~BlocWrapper() {
    // Innermost first; close() also drops every pending delivery to the listeners below.
    const auto closeIfMade = [](auto& holder) {
        if (holder) holder->close();
    };
    // A holder that was never looked up is null and is not made just to be closed. ProgressCubit
    // goes last because the listeners on the auth and library holders write to it.
    if (!_errorLogsShared) closeIfMade(_errorLogs);
    closeIfMade(_gpt);
    closeIfMade(_settings);
    closeIfMade(_showItem);
    closeIfMade(_quickResponses);
    closeIfMade(_auth);
    closeIfMade(_progress);
}

// As with the other lookups, the first call makes the holder and later calls return the same
// object, which stays valid as long as the wrapper.
ProgressCubit& BlocWrapper::progressCubit() {
    if (!_progress) _progress = std::make_shared<ProgressCubit>();
    return *_progress;
}

AuthBloc& BlocWrapper::authBloc() {
    if (!_auth) {
        _auth = std::make_shared<AuthBloc>(_registry.get<IAuthorizationRepository>(),
                                           std::make_shared<SystemClock>(), _registry);
    }
    return *_auth;
}

QuickResponsesBloc& BlocWrapper::quickResponsesBloc() {
    if (!_quickResponses) {
        _quickResponses =
            std::make_shared<QuickResponsesBloc>(_registry.get<IQuickResponseRepository>());
    }
    return *_quickResponses;
}

ShowItemBloc& BlocWrapper::showItemBloc() {
    if (!_showItem) _showItem = std::make_shared<ShowItemBloc>();
    return *_showItem;
}

SettingsCubit& BlocWrapper::settingsCubit() {
    // Kept in the member so that all views share one instance, even if the registry makes a new
    // one for each request.
    if (!_settings) _settings = _registry.get<SettingsCubit>();
    return *_settings;
}

GPTCubit& BlocWrapper::gptCubit() {
    if (!_gpt) _gpt = _registry.get<GPTCubit>();
    return *_gpt;
}

ErrorLogsCubit& BlocWrapper::errorLogsCubit() {
    if (!_errorLogs) {
        // The process's own error log when the start-up made one (the stores report to it);
        // it outlives this wrapper and is not closed with it.
        _errorLogsShared = _registry.isRegistered<ErrorLogsCubit>();
        _errorLogs =
            _errorLogsShared ? _registry.get<ErrorLogsCubit>() : std::make_shared<ErrorLogsCubit>();
    }
    return *_errorLogs;
}

Observable<bool>& BlocWrapper::livePaused() {
    // Looked up again on each call until a push service is registered, then kept. Until that
    // happens callers get the local observable, which starts as false.
    if (!_push && _registry.isRegistered<IPusherService>()) _push = _registry.get<IPusherService>();
    return _push ? _push->livePaused() : _neverPaused;
}

// The second function is the filter: it lets through only changes whose next state is AuthSuccess.
// The previous state plays no part.
void BlocWrapper::_mountSignInListener() {
    authBloc().listen([this](const AuthStatePtr&) { _onAuthSuccess(); },
                      [](const AuthStatePtr&, const AuthStatePtr& next) {
                          return next && next->is<AuthSuccess>();
                      });
}

void BlocWrapper::_mountLibraryListener() {
    quickResponsesBloc().listen(
        [this](const QuickResponsesStatePtr& state) { _onLibraryState(state); });
}

// Progress is cleared first so that nothing from an earlier load remains on show. The AI start is
// detached, so the library load does not wait for it and its failure goes to the global handler.
void BlocWrapper::_onAuthSuccess() {
    progressCubit().clearProgress();
    detach(gptCubit().start());
    quickResponsesBloc().add(QuickResponsesInitialLoadingEvent{});
}

// States other than the initial loading and the download progress leave the shown progress as it
// is.
void BlocWrapper::_onLibraryState(const QuickResponsesStatePtr& state) {
    if (!state) return;
    if (state->is<QuickResponsesInitialLoadingState>()) {
        progressCubit().clearProgress();
    } else if (const auto* download = state->as<QuickResponsesDownloadProgressState>()) {
        progressCubit().setProgress(download->progress());
    }
}

}  // namespace talvora
