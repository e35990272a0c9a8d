#pragma once

#include <memory>

// moc cannot read these headers; it needs nothing from them.
#ifndef Q_MOC_RUN
#include <QCoroTask>

#include "domain/quick_responses/download_progress.h"
#endif
#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {

class IQuickResponseRepository;
class LoadingInfo;
class ProgressCubit;
class QuickResponsesBloc;

// What the quick-responses screen shows while the library is not ready: the download's
// progress in a panel at the left, and a button that starts the download again.
class InitialSplashScreen : public SidePanelScreen {
    Q_OBJECT
public:
    explicit InitialSplashScreen(FrameActions frame = {}, QWidget* parent = nullptr);

    // Shows the progress of `progress` as it changes; the refresh button then resets it, drops
    // the library and, if this screen is still shown by then, asks for a new download.
    void bind(ProgressCubit& progress, QuickResponsesBloc& quickResponses,
              std::shared_ptr<IQuickResponseRepository> repository);

    void setProgress(const DownloadProgress& progress);
    LoadingInfo* loadingInfo() const { return _info; }

signals:
    void refreshRequested();

private:
    QCoro::Task<void> _refresh();

    LoadingInfo* _info;
    ProgressCubit* _progress = nullptr;
    QuickResponsesBloc* _quickResponses = nullptr;
    std::shared_ptr<IQuickResponseRepository> _repository;
};

}  // namespace talvora
