/*
 * Keeps one line of text and a retry button in step with the library notice held by the bloc. A
 * new notice and a change of language both end in _relabel, which reads the current state again
 * rather than the value a listener is handed. A click on the button clears the shared progress and
 * then asks the bloc for an update.
 */
#include "ui/screens/quick_responses/library_notice_bar.h"

#include <QLabel>
#include <QPushButton>

#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/splash/download_failure_text.h"
#include "ui/widgets/notice_row.h"

namespace talvora {

LibraryNoticeBar::LibraryNoticeBar(QuickResponsesBloc& quickResponses, ProgressCubit& progress,
                                   QWidget* parent)
    : QWidget(parent), _quickResponses(quickResponses) {
    setObjectName(QStringLiteral("libraryNotice"));
    NoticeRow row(this);
    _text = row.text();
    _retry = row.addButton();
    connect(_retry, &QPushButton::clicked, this, [this, &progress] {
        progress.clearProgress();
        _quickResponses.add(QuickResponseUpdateEvent{});
    });
    quickResponses.notice().listen(this, [this](const LibraryNotice&) { _relabel(); });
    followLanguage(this, [this] { _relabel(); });
}

void LibraryNoticeBar::_relabel() {
    const auto& texts = AppLocalizations::of(this);
    const LibraryNotice& notice = _quickResponses.notice().state();
    _text->setText(libraryNoticeText(notice, texts));
    _retry->setText(texts.retry());
    // A hidden widget takes no room in its layout, so the content below moves up when the notice
    // goes.
    setVisible(notice.kind != LibraryNotice::Kind::None);
}

}  // namespace talvora
