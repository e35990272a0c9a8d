#pragma once

#include <memory>
#include <string>

#include "services/desktop/system_tray/i_system_tray.h"

namespace talvora {

// Sets the tray up once the window's first frame is out (FirstFrame): asking the desktop for
// its tray goes over the session bus, which the first frame does not need. A language chosen
// meanwhile is the one the menu is built in. Without an awaited frame it passes straight on.
class DeferredSystemTray final : public ISystemTray,
                                 public std::enable_shared_from_this<DeferredSystemTray> {
public:
    explicit DeferredSystemTray(std::shared_ptr<ISystemTray> tray);

    QCoro::Task<void> init(const std::string& languageCode) override;
    QCoro::Task<void> updateMenu(const std::string& languageCode) override;

private:
    std::shared_ptr<ISystemTray> _tray;
    std::string _languageCode;
};

}  // namespace talvora
