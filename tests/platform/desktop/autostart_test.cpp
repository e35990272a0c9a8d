/*
 * Writes autostart entries below a temporary home and checks the text a desktop would read at
 * login. The menu entry compiled in as a Qt resource is the source, XdgAutostart rewrites it into
 * the start entry, and setEnabled puts that file in place or removes it. The checks read the file
 * back from entryPath, or call startEntry directly where only the text matters.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/failure.h"
#include "platform/desktop/xdg_autostart.h"

namespace talvora {
namespace {

QString menuEntry() {
    QFile file(QStringLiteral(":/talvora/linux/com.talvora.Assistant.desktop"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the menu entry is not compiled in";
    return QString::fromUtf8(file.readAll());
}

// A file that cannot be opened gives an empty string, so a missing entry fails the content checks.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class XdgAutostartTest : public testing::Test {
protected:
    // Must stay before folder, whose path is derived from it. Only the home itself exists at
    // first, so setEnabled has to create both config and autostart. The directory is deleted with
    // the fixture.
    QTemporaryDir home;
    QString folder = home.path() + "/config/autostart";
    XdgAutostart autostart{folder, menuEntry(), "/usr/bin/talvora-assistant"};
};

TEST_F(XdgAutostartTest, WritesTheMenuEntryStartingIntoTheTrayAndRemovesIt) {
    EXPECT_FALSE(autostart.isEnabled());
    autostart.setEnabled(true);
    ASSERT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.entryPath(), folder + "/com.talvora.Assistant.desktop");

    const QString entry = read(autostart.entryPath());
    // Split into lines so that contains compares whole lines: anything after --hide would make the
    // Exec check fail.
    const QStringList lines = entry.split('\n');
    EXPECT_TRUE(lines.contains("Exec=/usr/bin/talvora-assistant --hide")) << entry.toStdString();
    // Counted over the whole text, so a command left in any other section is found, and a TryExec=
    // line would count as well.
    EXPECT_EQ(entry.count("Exec="), 1) << "the actions' commands stayed";
    EXPECT_FALSE(entry.contains("Actions=")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("[Desktop Action")) << entry.toStdString();
    EXPECT_TRUE(lines.contains("X-GNOME-Autostart-enabled=true"));
    // The rest is the menu entry's own.
    for (const char* kept : {"[Desktop Entry]", "Type=Application", "Name=Talvora Assistant",
                             "Icon=com.talvora.Assistant", "Name[ru]=Ассистент Talvora"}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(kept))) << kept;
    }

    autostart.setEnabled(true);  // again: the same entry
    EXPECT_EQ(read(autostart.entryPath()), entry);
    autostart.setEnabled(false);
    EXPECT_FALSE(autostart.isEnabled());
    autostart.setEnabled(false);  // nothing to remove is no failure
    EXPECT_FALSE(autostart.isEnabled());
}

TEST_F(XdgAutostartTest, TheEntryPassesTheValidator) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    // The space in the path makes the Exec value a quoted one, so the validator judges the quoting
    // too.
    XdgAutostart spaced(folder, menuEntry(), home.path() + "/my apps/talvora-assistant");
    spaced.setEnabled(true);
    QProcess process;
    process.start(validator, {spaced.entryPath()});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeIsAFailure) {
    // A plain file stands where a parent folder is needed. Creating a folder below it fails even
    // for root, which a mere lack of permissions would not ensure.
    QFile blocker(home.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart blocked(home.path() + "/file/autostart", menuEntry(),
                         "/usr/bin/talvora-assistant");
    EXPECT_THROW(blocked.setEnabled(true), PlainFailure);
    EXPECT_FALSE(blocked.isEnabled());
}

TEST(XdgAutostartExec, TheProgramIsQuotedAndEscapedAsTheDesktopEntryFormatAsks) {
    // The raw strings show the file's exact characters. Two layers of escaping add up: inside
    // quotes $ becomes \$, and the entry's string format doubles that backslash, giving \\$. A
    // single backslash therefore ends as four. A percent sign is doubled because a lone one starts
    // a field code, and a space needs the quotes only.
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/talvora-assistant", "Exec=/usr/bin/talvora-assistant --hide"},
        {"/home/ana/my apps/talvora", R"(Exec="/home/ana/my apps/talvora" --hide)"},
        {"/opt/a$b/talvora", R"(Exec="/opt/a\\$b/talvora" --hide)"},
        {"/opt/say\"hi\"/talvora", R"(Exec="/opt/say\\"hi\\"/talvora" --hide)"},
        {"/opt/back\\slash/talvora", R"(Exec="/opt/back\\\\slash/talvora" --hide)"},
        {"/opt/100%/talvora", R"(Exec="/opt/100%%/talvora" --hide)"},
    };
    for (const auto& c : cases) {
        const QString entry =
            XdgAutostart::startEntry("[Desktop Entry]\nExec=talvora-assistant\n", c.program);
        EXPECT_TRUE(entry.split('\n').contains(QString::fromUtf8(c.exec)))
            << c.program << " gave " << entry.toStdString();
    }
}

}  // namespace
}  // namespace talvora
