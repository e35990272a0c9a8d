/*
 * Builds the settings column and ties its controls to the services in Dependencies. Check boxes
 * write to the settings and are updated by the settings' notifications, so a change made elsewhere
 * shows here too. The texts are set in one place that follows the language, and the version takes
 * the place of a progress indicator once it has been read. Buttons start asynchronous work without
 * waiting for it; reloading the library is written so that it can outlive the screen.
 */
#include "ui/screens/settings/settings_screen.h"

#include <functional>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/settings/settings_cubit.h"
#include "core/async.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/update/i_update_service.h"
#include "services/library/i_quick_response_repository.h"
#include "services/navigation/navigation_service.h"
#include "services/session/i_authorization_repository.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/settings/pick_language.h"
#include "ui/widgets/circular_progress_indicator.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// Read once per process, off the building of the first settings screen.
std::optional<QString>& knownVersion() {
    // Empty until the timer of a settings screen fills it; screens made after that find it set and
    // show the version without the indicator.
    static std::optional<QString> version;
    return version;
}

}  // namespace

SettingsScreen::SettingsScreen(Dependencies dependencies, QWidget* parent)
    : SidePanelScreen(parent), _deps(std::move(dependencies)) {
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // A copy, so that `back` can be given its meaning for this screen while _deps keeps the
    // original. The lambda holds the navigation itself and does not depend on the screen.
    FrameActions frame = _deps.frame;
    frame.back = [navigation = _deps.navigation] {
        if (navigation) navigation->go(Screen::QuickResponses);
    };
    column->addWidget(new WindowFrameControl(true, true, std::move(frame)));

    _versionSlot = new QStackedLayout;
    // The first widget added to a QStackedLayout becomes the current one, so the indicator shows
    // until _showVersion switches to the label.
    _versionSlot->addWidget(new CircularProgressIndicator(16));
    _version = new QLabel;
    _version->setTextFormat(Qt::PlainText);
    _version->setAlignment(Qt::AlignCenter);
    _versionSlot->addWidget(_version);
    column->addLayout(_versionSlot);

    _picker = new PickLanguage(_deps.settings);
    column->addWidget(_picker, 0, Qt::AlignHCenter);

    const auto raised = [column] {
        auto* button = new QPushButton;
        // In a dialog a push button would otherwise become an auto-default one and react to Enter.
        button->setAutoDefault(false);
        button->setMinimumWidth(200);
        column->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    _updateCategories = raised();
    _checkUpdate = raised();
    _logOut = raised();
    SettingsCubit& settings = _deps.settings;
    // A check box for one switch of the settings, kept in step with them.
    const auto settingBox = [this, column, &settings](bool (Settings::*field)() const,
                                                      std::function<void(bool)> set) {
        auto* box = new CustomCheckBox((settings.state().*field)(), {}, std::move(set));
        column->addWidget(box, 0, Qt::AlignHCenter);
        // The second function limits the updates to changes of this one field, so switching
        // another setting does not touch the box.
        settings.listen(
            this, [box, field](const Settings& state) { box->setValue((state.*field)()); },
            [field](const Settings& previous, const Settings& next) {
                return (previous.*field)() != (next.*field)();
            });
        return box;
    };
    // Where starting at login is not possible the box is not made and _startAtLogin stays null,
    // which the text update below has to check. The same goes for _keyBinding.
    if (settings.canStartAtLogin()) {
        _startAtLogin = settingBox(&Settings::startAtLogin,
                                   [&settings](bool on) { settings.setStartAtLogin(on); });
    }
    _pasteAfterCopy = settingBox(&Settings::pasteAfterCopy,
                                 [&settings](bool on) { settings.setPasteAfterCopy(on); });
    if (_deps.keys && _deps.keys->needsKeyBinding()) {
        _keyBinding = new QLabel;
        _keyBinding->setTextFormat(Qt::PlainText);
        _keyBinding->setWordWrap(true);
        _keyBinding->setAlignment(Qt::AlignCenter);
        // The command can be copied from here.
        _keyBinding->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _keyBinding->setContentsMargins(24, 0, 24, 0);
        column->addWidget(_keyBinding);
    }
    column->addStretch(1);

    connect(_updateCategories, &QPushButton::clicked, this, [this] { detach(_reloadLibrary()); });
    // Captures the service rather than the screen, as the update check may go on after the screen
    // is closed.
    connect(_checkUpdate, &QPushButton::clicked, this, [updates = _deps.updates] {
        if (updates) detach(updates->getUpdate(false));
    });
    connect(_logOut, &QPushButton::clicked, this,
            [session = _deps.session] { detach(session->removeToken()); });

    followLanguage(this, [this] {
        const auto& texts = AppLocalizations::of(this);
        _updateCategories->setText(texts.updateCategories());
        _checkUpdate->setText(texts.checkUpdate());
        _logOut->setText(texts.logOut());
        if (_startAtLogin) _startAtLogin->setText(texts.startAtLogin());
        _pasteAfterCopy->setText(texts.pasteAfterCopy());
        if (_keyBinding) _keyBinding->setText(texts.globalKeysUnavailable());
        _showVersion();
    });
    if (!knownVersion()) {
        // A zero timer runs once control is back in the event loop, after the screen has been
        // built. With the screen as its context, the call is dropped if the screen is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            knownVersion() = QCoreApplication::applicationVersion();
            _showVersion();
        });
    }
}

// The slot's current widget is the only record of this; the label becomes current in _showVersion
// and nothing here switches back.
bool SettingsScreen::versionKnown() const { return _versionSlot->currentWidget() == _version; }

// Called both when the language changes and when the version has been read, in either order.
// Before the version is known it does nothing, and the timer's call then fills in the label.
void SettingsScreen::_showVersion() {
    if (!knownVersion()) return;
    _version->setText(AppLocalizations::of(this).currentVersion() + QLatin1Char(' ') + *knownVersion());
    _versionSlot->setCurrentWidget(_version);
}

// Everything after co_await may run when the screen no longer exists, so from there on the code
// uses its local `self` and `deps` and no members without checking `self` first.
QCoro::Task<void> SettingsScreen::_reloadLibrary() {
    QPointer<SettingsScreen> self(this);
    // Copies: the screen may be gone when the clearing is done.
    const Dependencies deps = _deps;
    // Started alongside and not awaited, so the clearing does not wait for it.
    detach(deps.gpt.start());
    deps.progress.clearProgress();
    co_await deps.repository->clear(true);
    // The update is requested only if the screen still exists and is not hidden; the move to the
    // library follows in either case.
    if (self && !self->isHidden()) deps.quickResponses.add(QuickResponseUpdateEvent{});
    deps.navigation->go(Screen::QuickResponses);
}

}  // namespace talvora
