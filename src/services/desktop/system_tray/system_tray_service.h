/*
 * Declares the tray service, which takes its icon factory and window lookup from outside so that
 * both can be replaced. The icon and the menu are held separately, and the service deletes both.
 */
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "platform/desktop/i_tray_icon.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/system_tray/i_system_tray.h"
#include "services/desktop/window_manager/i_window_manager.h"

class QMenu;

namespace talvora {

class SystemTrayService final : public ISystemTray {
public:
    using TrayFactory = std::function<std::unique_ptr<ITrayIcon>()>;

    // The system tray and the registry's window manager.
    SystemTrayService();
    SystemTrayService(TrayFactory makeTray, ServiceLookup<IWindowManager> windows);
    ~SystemTrayService() override;

    QCoro::Task<void> init(const std::string& languageCode) override;
    QCoro::Task<void> updateMenu(const std::string& languageCode) override;

    // The icon resource every system shows.
    static const char* iconPath();

private:
    QMenu* _buildMenu(const std::string& languageCode);
    void _installMenu(QMenu* menu);

    TrayFactory _makeTray;
    ServiceLookup<IWindowManager> _windows;
    // Empty until init(); a second init() is recognised by it.
    std::unique_ptr<ITrayIcon> _systemTray;
    // The menu has no parent, so the service must delete it; the pointer turns null if the menu is
    // destroyed first.
    QPointer<QMenu> _menu;
};

}  // namespace talvora
