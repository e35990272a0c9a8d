#include "ui/widgets/window_frame_control.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/locator.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "services/navigation/navigation_service.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/shell/app.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/icon_button.h"

namespace talvora {
namespace {

constexpr int kMargin = 6;

// Through the window manager once the start-up has registered it; a strip shown without one
// (a test) acts on its own window.
WindowFrameControl::WindowActions& windowActions() {
    static WindowFrameControl::WindowActions actions{
        [](QWidget* window) {
            if (locator().isRegistered<IWindowManager>()) locator().get<IWindowManager>()->window().minimize();
            else window->showMinimized();
        },
        [](QWidget* window) {
            if (locator().isRegistered<IWindowManager>()) locator().get<IWindowManager>()->window().close();
            else window->close();
        },
    };
    return actions;
}

void goToQuickResponses() {
    if (locator().isRegistered<NavigationService>()) {
        locator().get<NavigationService>()->go(Screen::QuickResponses);
    } else {
        NavigationService().go(Screen::QuickResponses);
    }
}

}  // namespace

void WindowFrameControl::setWindowActions(WindowActions actions) {
    windowActions() = std::move(actions);
}

WindowFrameControl::WindowFrameControl(bool withLeftInset, bool isSettings, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(withLeftInset ? kMargin : 0, kMargin, kMargin, kMargin);
    row->setSpacing(2);

    if (isSettings) {
        _back = new IconButton(IconKind::back, this);
        _back->setObjectName(QStringLiteral("backButton"));
        connect(_back, &QToolButton::clicked, this, [] { goToQuickResponses(); });
        row->addWidget(_back);
    }
    row->addStretch(1);

    App* app = App::of(this);
    if (ErrorLogsCubit* errorLogs = app ? app->errorLogs() : nullptr) {
        _errorLogButton = new ErrorLogButton(*errorLogs, this);
        row->addWidget(_errorLogButton);
    }
    _minimize = new IconButton(IconKind::minimize, this);
    _minimize->setObjectName(QStringLiteral("minimizeButton"));
    connect(_minimize, &QToolButton::clicked, this, [this] {
        if (windowActions().minimize) windowActions().minimize(window());
    });
    row->addWidget(_minimize);
    _close = new IconButton(IconKind::close, this);
    _close->setObjectName(QStringLiteral("closeButton"));
    connect(_close, &QToolButton::clicked, this, [this] {
        if (windowActions().close) windowActions().close(window());
    });
    row->addWidget(_close);

    if (isSettings) {
        // Laid over the row, centred on the whole strip, not between the buttons.
        _title = new QLabel(this);
        _title->setTextFormat(Qt::PlainText);
        _title->setAlignment(Qt::AlignCenter);
        _title->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont face = _title->font();
        face.setBold(true);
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
        _title->lower();
    }
}

}  // namespace talvora
