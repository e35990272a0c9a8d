#pragma once

#include <QWidget>

#include "ui/widgets/window_frame_control.h"

// moc cannot read the record headers; it needs nothing from them.
#ifndef Q_MOC_RUN
#include <optional>

#include "domain/quick_responses/download_progress.h"
#include "services/library/download_failure.h"
#endif

class QLabel;
class QPushButton;

namespace talvora {

class IconButton;

// The content of the splash panel: the refresh button at the top left, the frame controls at
// the top right, and in the centre the progress line, the detail lines (once anything is
// known) and a waiting indicator; after a failed download, the reason and a retry button.
class LoadingInfo : public QWidget {
    Q_OBJECT
public:
    explicit LoadingInfo(FrameActions frame = {}, QWidget* parent = nullptr);

    void setProgress(const DownloadProgress& progress);
    // Shows why the download failed and a button to try again, in place of the progress;
    // nothing shows the progress again.
    void setFailure(std::optional<DownloadFailureReason> reason);
    const DownloadProgress& progress() const { return _progress; }

    QLabel* progressLine() const { return _progressLine; }
    QLabel* detailLines() const { return _details; }
    IconButton* refreshButton() const { return _refresh; }
    QLabel* failureLine() const { return _failure; }
    QPushButton* retryButton() const { return _retry; }

signals:
    void refreshRequested();

private:
    void _relabel();

    DownloadProgress _progress;
    std::optional<DownloadFailureReason> _failureReason;
    QLabel* _progressLine;
    QLabel* _details;
    QWidget* _spinner;
    QLabel* _failure;
    QPushButton* _retry;
    IconButton* _refresh;
    WindowFrameControl* _frame;
};

}  // namespace talvora
