#pragma once

#include <QIcon>

#include <functional>

class QMenu;

namespace talvora {

// An icon in the desktop's system tray with a context menu.
class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;

    // False where the desktop has no tray; the other operations then do nothing visible.
    virtual bool isAvailable() const = 0;
    // Shows the icon without title or tooltip.
    virtual void show(const QIcon& icon) = 0;
    // The menu stays owned by the caller and must outlive its use here.
    virtual void setContextMenu(QMenu* menu) = 0;
    virtual QMenu* contextMenu() const = 0;
    // A primary click (not the context click, which opens the menu by itself).
    virtual void onClick(std::function<void()> handler) = 0;
    virtual void popUpContextMenu() = 0;
};

}  // namespace talvora
