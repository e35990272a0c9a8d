/*
 * Builds the row of window buttons once, in the constructor. Each click looks up its action in the
 * strip's own copy, while the error-log pointer decides during construction whether that button
 * exists. The settings title lies outside the layout and is placed by hand at each resize. Spoken
 * names and the title text are set through followLanguage callbacks.
 */
#include "ui/widgets/window_frame_control.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/icon_button.h"

namespace talvora {
namespace {

constexpr int kMargin = 6;

}  // namespace

WindowFrameControl::WindowFrameControl(bool withLeftInset, bool isSettings, FrameActions actions,
                                       QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(withLeftInset ? kMargin : 0, kMargin, kMargin, kMargin);
    row->setSpacing(2);

    if (isSettings) {
        _back = new IconButton(IconKind::back, this);
        _back->setObjectName(QStringLiteral("backButton"));
        // With no action given, a click on the arrow does nothing; there is no fallback as for
        // minimise and close.
        connect(_back, &QToolButton::clicked, this, [this] {
            if (_actions.back) _actions.back();
        });
        row->addWidget(_back);
    }
    row->addStretch(1);

    if (_actions.errorLogs) {
        _errorLogButton = new ErrorLogButton(*_actions.errorLogs, this);
        row->addWidget(_errorLogButton);
    }
    _minimize = new IconButton(IconKind::minimize, this);
    _minimize->setObjectName(QStringLiteral("minimizeButton"));
    connect(_minimize, &QToolButton::clicked, this, [this] {
        if (_actions.minimize) _actions.minimize();
        else window()->showMinimized();
    });
    row->addWidget(_minimize);
    _close = new IconButton(IconKind::close, this);
    _close->setObjectName(QStringLiteral("closeButton"));
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_actions.close) _actions.close();
        else window()->close();
    });
    row->addWidget(_close);

    followLanguage(this, [this] {
        const auto& texts = AppLocalizations::of(this);
        // The arrow exists only on the settings strip; the other two buttons are made above in
        // either case.
        if (_back) _back->setAccessibleName(texts.goBack());
        _minimize->setAccessibleName(texts.minimizeWindow());
        _close->setAccessibleName(texts.closeWindow());
    });

    if (isSettings) {
        // Laid over the row, centred on the whole strip, not between the buttons.
        _title = new QLabel(this);
        _title->setTextFormat(Qt::PlainText);
        _title->setAlignment(Qt::AlignCenter);
        // The label covers the strip, so without this it would take the mouse presses meant for
        // the strip beneath.
        _title->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont face = _title->font();
        face.setBold(true);
        // A font sized in pixels reports -1 here and keeps its size; 10 points become 11.5.
        if (face.pointSizeF() > 0) face.setPointSizeF(face.pointSizeF() * 1.15);
        _title->setFont(face);
        followLanguage(_title, [this] { _title->setText(AppLocalizations::of(this).settingsTitle()); });
    }
    setSizePolicy(isSettings ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WindowFrameControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_title) {
        _title->setGeometry(rect());
        // Made last, the label would sit above the buttons; this puts it below them.
        _title->lower();
    }
}

}  // namespace talvora
