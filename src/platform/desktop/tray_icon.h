/*
 * Puts ITrayIcon on top of Qt's tray icon, keeping the click handler and a non-owning menu
 * pointer.
 */
#pragma once

#include <QObject>
#include <QPointer>

#include "platform/desktop/i_tray_icon.h"

class QSystemTrayIcon;

namespace talvora {

class TrayIcon final : public QObject, public ITrayIcon {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    bool isAvailable() const override;
    void show(const QIcon& icon) override;
    void setContextMenu(QMenu* menu) override;
    QMenu* contextMenu() const override;
    void onClick(std::function<void()> handler) override;
    void popUpContextMenu() override;

private:
    // A child of this object, so Qt deletes it.
    QSystemTrayIcon* _icon;
    // Turns null by itself when the owner deletes the menu.
    QPointer<QMenu> _menu;
    std::function<void()> _onClick;
};

}  // namespace talvora
