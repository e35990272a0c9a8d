/*
 * Keeps what a tray icon was given, namely icon, menu and click handler, so a test can read it
 * back. click() runs the handler, if one is set, and popUpContextMenu() only counts, so no menu
 * opens.
 */
#pragma once

#include <QMenu>
#include <QPointer>

#include "platform/desktop/i_tray_icon.h"

namespace talvora {

// A tray that exists (or not) without a desktop; the menu is there to inspect and trigger.
class FakeTrayIcon final : public ITrayIcon {
public:
    explicit FakeTrayIcon(bool available = true) : _available(available) {}

    bool isAvailable() const override { return _available; }
    void show(const QIcon& icon) override {
        _icon = icon;
        _shown = true;
    }
    void setContextMenu(QMenu* menu) override { _menu = menu; }
    QMenu* contextMenu() const override { return _menu; }
    void onClick(std::function<void()> handler) override { _onClick = std::move(handler); }
    void popUpContextMenu() override { ++_popUps; }

    void click() {
        if (_onClick) _onClick();
    }
    bool shown() const { return _shown; }
    const QIcon& icon() const { return _icon; }
    int popUps() const { return _popUps; }

private:
    bool _available;
    bool _shown = false;
    QIcon _icon;
    // Not owned; the pointer turns null when the menu is deleted, so contextMenu() cannot return a
    // dangling one.
    QPointer<QMenu> _menu;
    std::function<void()> _onClick;
    int _popUps = 0;
};

}  // namespace talvora
