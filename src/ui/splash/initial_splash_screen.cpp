/*
 * Connects the loading panel to the two objects that drive it, the download counters and the
 * quick-responses state, and turns a click on refresh or retry into a new download. The panel's
 * signal is passed on as this screen's own, and bind() ties that signal to _refresh(), so a click
 * restarts nothing until bind() has run.
 */
#include "ui/splash/initial_splash_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "core/async.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/splash/loading_info.h"
#include "ui/widgets/panel.h"

namespace talvora {

InitialSplashScreen::InitialSplashScreen(FrameActions frame, QWidget* parent) : SidePanelScreen(parent) {
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    _info = new LoadingInfo(std::move(frame), panel());
    layout->addWidget(_info);
    connect(_info, &LoadingInfo::refreshRequested, this, &InitialSplashScreen::refreshRequested);
}

void InitialSplashScreen::bind(ProgressCubit& progress, QuickResponsesBloc& quickResponses,
                               std::shared_ptr<IQuickResponseRepository> repository) {
    // Both are kept as plain pointers and must outlive their use here; the repository is shared
    // instead.
    _progress = &progress;
    _quickResponses = &quickResponses;
    _repository = std::move(repository);
    // Shown directly, so the panel has the current counters without waiting for a change.
    setProgress(progress.state());
    progress.listen(this, [this](const DownloadProgress& next) { setProgress(next); });
    const auto showFailure = [this](const QuickResponsesStatePtr& state) {
        // A null state or one of another kind gives nullopt, which takes an earlier failure off
        // the panel.
        const auto* failed = state ? state->as<QuickResponsesDownloadFailedState>() : nullptr;
        _info->setFailure(failed ? std::optional(failed->reason()) : std::nullopt);
    };
    showFailure(quickResponses.state());
    quickResponses.listen(this, showFailure);
    connect(this, &InitialSplashScreen::refreshRequested, this, [this] { detach(_refresh()); });
}

void InitialSplashScreen::setProgress(const DownloadProgress& progress) {
    _info->setProgress(progress);
}

QCoro::Task<void> InitialSplashScreen::_refresh() {
    // The coroutine can resume after the screen is gone. The bloc and the repository are therefore
    // copied into locals, and members are left alone after the wait.
    QPointer<InitialSplashScreen> self(this);
    QuickResponsesBloc* quickResponses = _quickResponses;
    const auto repository = _repository;
    _progress->clearProgress();
    co_await repository->clear();
    // The screen may have been replaced while the library was being dropped.
    if (!self || !self->isVisibleTo(self->window())) co_return;
    quickResponses->add(QuickResponseUpdateEvent{});
}

}  // namespace talvora
