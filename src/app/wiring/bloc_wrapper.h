#pragma once

#include <memory>
#include <type_traits>

#include "app/ai/gpt_cubit.h"
#include "app/auth/auth_bloc.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "app/settings/settings_cubit.h"
#include "core/error_logs_cubit.h"
#include "core/locator.h"
#include "core/observable.h"

namespace talvora {

class IPusherService;

// The seven state holders of the views, each made at its first lookup and closed when the
// wrapper goes away, and the two listeners that tie them together: a sign-in starts the library
// and the AI tab; the library's download progress feeds ProgressCubit. The error log is the
// registry's when it holds one (the stores report to it), and that one stays open.
// Not a widget: the root view owns one and the views reach the holders through it.
class BlocWrapper {
public:
    // Mounts both listeners, which makes AuthBloc (its start check begins) and
    // QuickResponsesBloc. Services and the two factory-made holders come from `registry`.
    explicit BlocWrapper(ServiceLocator& registry = locator());
    ~BlocWrapper();
    BlocWrapper(const BlocWrapper&) = delete;
    BlocWrapper& operator=(const BlocWrapper&) = delete;

    ProgressCubit& progressCubit();
    AuthBloc& authBloc();
    QuickResponsesBloc& quickResponsesBloc();
    ShowItemBloc& showItemBloc();
    SettingsCubit& settingsCubit();
    GPTCubit& gptCubit();
    ErrorLogsCubit& errorLogsCubit();
    // Live updates paused, as the push channel says; never without one.
    Observable<bool>& livePaused();

    // The holder of that type: get<GPTCubit>(), get<SettingsCubit>(), ...
    template <class T>
    T& get() {
        if constexpr (std::is_same_v<T, ProgressCubit>) return progressCubit();
        else if constexpr (std::is_same_v<T, AuthBloc>) return authBloc();
        else if constexpr (std::is_same_v<T, QuickResponsesBloc>) return quickResponsesBloc();
        else if constexpr (std::is_same_v<T, ShowItemBloc>) return showItemBloc();
        else if constexpr (std::is_same_v<T, SettingsCubit>) return settingsCubit();
        else if constexpr (std::is_same_v<T, GPTCubit>) return gptCubit();
        else if constexpr (std::is_same_v<T, ErrorLogsCubit>) return errorLogsCubit();
        else static_assert(!sizeof(T), "BlocWrapper provides no holder of this type");
    }

private:
    void _mountSignInListener();
    void _mountLibraryListener();
    void _onAuthSuccess();
    void _onLibraryState(const QuickResponsesStatePtr& state);

    ServiceLocator& _registry;
    // In the order in which they are provided, outermost first.
    std::shared_ptr<ProgressCubit> _progress;
    std::shared_ptr<AuthBloc> _auth;
    std::shared_ptr<QuickResponsesBloc> _quickResponses;
    std::shared_ptr<ShowItemBloc> _showItem;
    std::shared_ptr<SettingsCubit> _settings;
    std::shared_ptr<GPTCubit> _gpt;
    std::shared_ptr<ErrorLogsCubit> _errorLogs;
    std::shared_ptr<IPusherService> _push;
    Observable<bool> _neverPaused{false};
    bool _errorLogsShared = false;
};

}  // namespace talvora
