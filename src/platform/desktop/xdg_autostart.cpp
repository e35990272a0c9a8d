/*
 * Turns login start on and off through one desktop entry file: enabling writes it, disabling
 * deletes it, and the query only looks whether it exists. The text written is derived line by line
 * from the menu entry, with the Exec line rebuilt around the program's path. Failures reach the
 * caller as PlainFailure.
 */
#include "platform/desktop/xdg_autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/failure.h"

namespace talvora {
namespace {

QString readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw PlainFailure("the menu entry is not in the program");
    return QString::fromUtf8(file.readAll());
}

// The program as one argument of an Exec key: quoted when it needs to be, then escaped as a
// string value, with % doubled (the freedesktop desktop entry format, "The Exec key").
QString execArgument(const QString& program) {
    // An empty path does not match either, so it becomes a pair of quotes, not a missing argument.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    QString argument = program;
    if (!plain.match(program).hasMatch()) {
        QString quoted;
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
            quoted += c;
        }
        argument = u'"' + quoted + u'"';
    }
    // Comes after the quoting so that the backslashes added there are doubled as well: a $ in the
    // path becomes \$ above and \\$ here.
    argument.replace(u'\\', QStringLiteral("\\\\"));
    argument.replace(u'%', QStringLiteral("%%"));
    return argument;
}

}  // namespace

XdgAutostart::XdgAutostart()
    : XdgAutostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/autostart"),
                   readResource(QStringLiteral(":/talvora/linux/com.talvora.Assistant.desktop")),
                   QCoreApplication::applicationFilePath()) {}

XdgAutostart::XdgAutostart(QString folder, QString menuEntry, QString program)
    : _folder(std::move(folder)), _menuEntry(std::move(menuEntry)), _program(std::move(program)) {}

QString XdgAutostart::entryPath() const {
    return _folder + QLatin1Char('/') + QLatin1String(kEntryName);
}

bool XdgAutostart::isEnabled() const { return QFile::exists(entryPath()); }

void XdgAutostart::setEnabled(bool enabled) {
    if (!enabled) {
        if (QFile::exists(entryPath()) && !QFile::remove(entryPath())) {
            throw PlainFailure("Cannot remove the login start entry " + entryPath().toStdString());
        }
        return;
    }
    if (!QDir().mkpath(_folder)) {
        throw PlainFailure("Cannot make the folder " + _folder.toStdString());
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves an earlier entry whole.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(startEntry(_menuEntry, _program).toUtf8()) < 0 || !file.commit()) {
        throw PlainFailure("Cannot write the login start entry " + entryPath().toStdString() +
                           ": " + file.errorString().toStdString());
    }
}

QString XdgAutostart::startEntry(const QString& menuEntry, const QString& program) {
    QStringList lines;
    bool inMainGroup = false;
    for (const QString& line : menuEntry.split(u'\n')) {
        if (line.startsWith(u'[')) {
            // Lines ahead of the first group header are copied unchanged, and reading stops at the
            // first header that is not the main group.
            inMainGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
            // The actions of the menu entry have no use at login.
            if (!inMainGroup) break;
        }
        if (inMainGroup && line.startsWith(QLatin1String("Exec="))) {
            // The whole line is replaced, arguments included: "Exec=app %U" becomes
            // "Exec=/usr/bin/app --hide" for the program /usr/bin/app.
            lines << QStringLiteral("Exec=") + execArgument(program) + QStringLiteral(" --hide");
            continue;
        }
        // The action groups are cut off above, so a list naming them would point at nothing.
        if (inMainGroup && line.startsWith(QLatin1String("Actions="))) continue;
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    // Trailing blank lines are gone by now, so the key follows directly on the main group's last
    // line.
    lines << QStringLiteral("X-GNOME-Autostart-enabled=true");
    return lines.join(u'\n') + u'\n';
}

}  // namespace talvora
