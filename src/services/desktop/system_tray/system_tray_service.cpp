/*
 * Sets up the tray icon and keeps its menu in the interface language. init() creates the icon
 * once; it and updateMenu() build a fresh menu and hand it to _installMenu(), which swaps it for
 * the old one. The menu actions look the window manager up only when they are triggered.
 */
#include "services/desktop/system_tray/system_tray_service.h"

#include <QAction>
#include <QMenu>

#include "core/failure.h"
#include "core/logger.h"
#include "platform/desktop/tray_icon.h"
#include "services/navigation/navigation_service.h"

namespace talvora {

SystemTrayService::SystemTrayService()
    : SystemTrayService([] { return std::make_unique<TrayIcon>(); },
                        lookupInLocator<IWindowManager>()) {}

SystemTrayService::SystemTrayService(TrayFactory makeTray, ServiceLookup<IWindowManager> windows)
    : _makeTray(std::move(makeTray)), _windows(std::move(windows)) {}

SystemTrayService::~SystemTrayService() {
    // The icon goes first because it still refers to the menu deleted next.
    _systemTray.reset();
    delete _menu;
}

const char* SystemTrayService::iconPath() { return ":/assets/icons/icon.ico"; }

QCoro::Task<void> SystemTrayService::init(const std::string& languageCode) {
    if (_systemTray) throw PlainFailure("system tray is already set up");
    _systemTray = _makeTray();
    if (_systemTray->isAvailable()) {
        _systemTray->show(QIcon(QString::fromLatin1(iconPath())));
    } else {
        printToLog("System tray is not available; the assistant opens with Left Shift then Space");
    }
    // The click and the menu are set up even when the tray reports itself unavailable.
    _systemTray->onClick([this] { _systemTray->popUpContextMenu(); });
    _installMenu(_buildMenu(languageCode));
    co_return;
}

QCoro::Task<void> SystemTrayService::updateMenu(const std::string& languageCode) {
    // Before init() there is no icon to carry a menu, so the call does nothing.
    if (_systemTray) _installMenu(_buildMenu(languageCode));
    co_return;
}

QMenu* SystemTrayService::_buildMenu(const std::string& languageCode) {
    // The interface's own texts, read through the root navigator.
    const ShellTexts texts = shellTexts(languageCode);
    auto* menu = new QMenu();
    // Copies of the lookup: the menu may outlive a dropped service until it is deleted.
    QObject::connect(menu->addAction(texts.openApp), &QAction::triggered, menu,
                     [windows = _windows] { windows()->window().show(); });
    QObject::connect(menu->addAction(texts.closeApp), &QAction::triggered, menu,
                     [windows = _windows] { windows()->window().destroy(); });
    return menu;
}

void SystemTrayService::_installMenu(QMenu* menu) {
    // The icon gets the new menu before the old one is scheduled for deletion, so it is not left
    // pointing at a deleted menu.
    _systemTray->setContextMenu(menu);
    // The old menu may be the one that is open right now.
    if (_menu) _menu->deleteLater();
    _menu = menu;
}

}  // namespace talvora
