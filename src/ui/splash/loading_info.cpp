/*
 * Lays out the splash panel and switches it between two looks, progress with a spinner or a
 * failure reason with a retry button. setProgress() and setFailure() store what they are given and
 * then call _relabel(), which rebuilds the texts from the stored values. A language change takes
 * the same route, so it needs no new data from outside.
 */
#include "ui/splash/loading_info.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/shell/app.h"
#include "ui/splash/download_failure_text.h"
#include "ui/splash/download_progress_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/circular_progress_indicator.h"
#include "ui/widgets/icon_button.h"

namespace talvora {

LoadingInfo::LoadingInfo(FrameActions frame, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    _refresh = new IconButton(IconKind::refresh, this);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(_refresh, &QToolButton::clicked, this, &LoadingInfo::refreshRequested);
    auto* corner = new QWidget(this);
    auto* cornerLayout = new QVBoxLayout(corner);
    cornerLayout->setContentsMargins(8, 8, 0, 0);
    cornerLayout->addWidget(_refresh);

    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setSpacing(10);
    _progressLine = new QLabel(centre);
    _progressLine->setTextFormat(Qt::PlainText);
    _progressLine->setAlignment(Qt::AlignCenter);
    QFont large = _progressLine->font();
    // A font sized in pixels reports a point size of -1, which must not be scaled; it keeps its
    // size. A 10 pt font becomes 12.5 pt here and 8.8 pt for the details.
    if (large.pointSizeF() > 0) large.setPointSizeF(large.pointSizeF() * 1.25);
    _progressLine->setFont(large);
    _details = new QLabel(centre);
    _details->setTextFormat(Qt::PlainText);
    _details->setAlignment(Qt::AlignCenter);
    QFont small = _details->font();
    if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.88);
    _details->setFont(small);
    _spinner = new CircularProgressIndicator(36, centre);
    _failure = new QLabel(centre);
    _failure->setObjectName(QStringLiteral("downloadFailure"));
    _failure->setTextFormat(Qt::PlainText);
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setWordWrap(true);
    _failure->setMaximumWidth(360);
    // Failure text and retry button start hidden, matching the empty _failureReason; setFailure()
    // swaps them with the spinner and the progress line.
    _failure->hide();
    _retry = new QPushButton(centre);
    _retry->setObjectName(QStringLiteral("retryButton"));
    _retry->hide();
    connect(_retry, &QPushButton::clicked, this, &LoadingInfo::refreshRequested);
    column->addWidget(_progressLine, 0, Qt::AlignHCenter);
    column->addWidget(_details, 0, Qt::AlignHCenter);
    column->addWidget(_failure, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    column->addWidget(_retry, 0, Qt::AlignHCenter);

    _frame = new WindowFrameControl(true, false, std::move(frame), this);

    // All three share one cell and are kept apart by their alignment, so the column is centred on
    // the whole panel and not on the space the corners leave.
    grid->addWidget(centre, 0, 0, Qt::AlignCenter);
    grid->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(_frame, 0, 0, Qt::AlignTop | Qt::AlignRight);

    // Comes last because _relabel() writes to the labels and the retry button, which must exist by
    // then.
    followLanguage(this, [this] { _relabel(); });
}

void LoadingInfo::setProgress(const DownloadProgress& progress) {
    _progress = progress;
    _relabel();
}

void LoadingInfo::setFailure(std::optional<DownloadFailureReason> reason) {
    // Stored before _relabel() runs, since that method reads it to choose the text and to hide the
    // details.
    _failureReason = reason;
    const bool failed = reason.has_value();
    _failure->setVisible(failed);
    _retry->setVisible(failed);
    _spinner->setVisible(!failed);
    _progressLine->setVisible(!failed);
    _relabel();
}

void LoadingInfo::_relabel() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    _retry->setText(texts.retry());
    _progressLine->setText(loadingProgress(_progress, texts));
    // Visibility of the details depends on both inputs, a nonzero counter and no failure, so it is
    // settled here and not in either setter.
    _details->setVisible(!isEmpty(_progress) && !_failureReason);
    if (_failureReason) _failure->setText(downloadFailedText(*_failureReason, texts));
    _details->setText(loadingDetails(_progress, texts));
    QPalette grey = _details->palette();
    // A widget outside an App has no theme of its own and takes the light one's grey.
    const App* app = App::of(this);
    grey.setColor(QPalette::WindowText,
                  (app ? app->theme().theme() : lightTheme()).secondaryTextColor());
    _details->setPalette(grey);
}

}  // namespace talvora
