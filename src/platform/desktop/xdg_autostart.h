#pragma once

#include <QString>

#include "platform/desktop/i_autostart.h"

namespace talvora {

// The XDG autostart entry ($XDG_CONFIG_HOME/autostart/<id>.desktop): the program's own menu
// entry, started with --hide so that it comes up in the tray.
class XdgAutostart final : public IAutostart {
public:
    static constexpr const char* kEntryName = "com.talvora.Assistant.desktop";

    // The user's autostart folder, the menu entry compiled into the program and this program.
    XdgAutostart();
    XdgAutostart(QString folder, QString menuEntry, QString program);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    QString entryPath() const;
    // The menu entry made into the start entry of `program`.
    static QString startEntry(const QString& menuEntry, const QString& program);

private:
    QString _folder;
    QString _menuEntry;
    QString _program;
};

}  // namespace talvora
