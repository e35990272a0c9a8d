#pragma once

#include <QWidget>

// moc cannot read the record headers; it needs nothing from them.
#ifndef Q_MOC_RUN
#include "domain/quick_responses/download_progress.h"
#endif

class QLabel;

namespace talvora {

class IconButton;
class WindowFrameControl;

// The content of the splash panel: the refresh button at the top left, the frame controls at
// the top right, and in the centre the progress line, the detail lines (once anything is
// known) and a waiting indicator.
class LoadingInfo : public QWidget {
    Q_OBJECT
public:
    explicit LoadingInfo(QWidget* parent = nullptr);

    void setProgress(const DownloadProgress& progress);
    const DownloadProgress& progress() const { return _progress; }

    QLabel* progressLine() const { return _progressLine; }
    QLabel* detailLines() const { return _details; }
    IconButton* refreshButton() const { return _refresh; }

signals:
    void refreshRequested();

private:
    void _relabel();

    DownloadProgress _progress;
    QLabel* _progressLine;
    QLabel* _details;
    IconButton* _refresh;
    WindowFrameControl* _frame;
};

}  // namespace talvora
