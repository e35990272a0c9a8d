/*
 * Wraps QSystemTrayIcon: its activated signal is narrowed to primary clicks for the stored
 * handler, and the menu is shared between the icon and popUpContextMenu().
 */
#include "platform/desktop/tray_icon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace talvora {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), _icon(new QSystemTrayIcon(this)) {
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a double or middle click, are ignored, and so is a click before
        // onClick() was called.
        if (reason == QSystemTrayIcon::Trigger && _onClick) _onClick();
    });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::show(const QIcon& icon) {
    _icon->setIcon(icon);
    _icon->show();
}

void TrayIcon::setContextMenu(QMenu* menu) {
    _menu = menu;
    _icon->setContextMenu(menu);
}

QMenu* TrayIcon::contextMenu() const { return _menu; }

void TrayIcon::onClick(std::function<void()> handler) { _onClick = std::move(handler); }

void TrayIcon::popUpContextMenu() {
    // _menu is null before setContextMenu() and after the menu was destroyed.
    if (_menu) _menu->popup(QCursor::pos());
}

}  // namespace talvora
