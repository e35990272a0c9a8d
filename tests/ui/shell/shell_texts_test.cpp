/*
 * Checks the texts that the shell shows outside its screens: the update dialogs, the tray's entry
 * and the toolkit's own context menu, in English, Portuguese and Russian. One App is alive
 * throughout each test, and its setLocale switches the language for all of them. The dialogs are
 * not handed back to the caller, so the tests look them up among the application's top-level
 * widgets by a version number in their text.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "services/desktop/update/update_dialogs.h"
#include "services/navigation/navigation_service.h"
#include "test_support.h"
#include "ui/shell/app.h"

namespace talvora {
namespace {

struct DialogTexts {
    const char* locale;
    const char16_t* title;
    const char16_t* upToDate;
    const char16_t* ok;
    const char16_t* openApp;
    const char16_t* copy;  // the toolkit's own, from its translations; null: English
};

// Returns the first visible message box whose text contains the given part, or null. Closed boxes
// are passed over even if they have not been deleted yet.
QMessageBox* shownBox(const QString& containing) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text().contains(containing)) return box;
    }
    return nullptr;
}

QStringList buttonsOf(const QMessageBox* box) {
    QStringList texts;
    for (const QAbstractButton* button : box->buttons()) texts << button->text();
    return texts;
}

// The text of the text field's Copy entry (Undo, Redo, Cut, Copy, ...), without its accelerator
// mark and shortcut.
QString copyEntry() {
    QLineEdit field("x");
    // Qt leaves this menu to the caller to delete, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        // Separators are left out so that the position counts entries only. An action text such as
        // "&Copy\tCtrl+C" becomes "Copy".
        if (!action->isSeparator()) entries << action->text().section('\t', 0, 0).remove('&');
    }
    // Counted from zero: Undo 0, Redo 1, Cut 2, Copy 3. With fewer entries value() gives an empty
    // string instead of failing.
    return entries.value(3);
}

TEST(ShellTexts, DialogsTrayAndToolkitSpeakTheInterfaceLanguage) {
    const DialogTexts cases[] = {
        {"en", u"Talvora Assistant update", u"Talvora Assistant is up to date (version 1.2.0).", u"OK", u"Open App", u"Copy"},
        {"pt", u"Atualização do Talvora Assistant", u"O Talvora Assistant está atualizado (versão 1.2.0).", u"OK",
         u"Abrir aplicativo", u"Copiar"},
        {"ru", u"Обновление Talvora Assistant", u"Установлена последняя версия Talvora Assistant (1.2.0).", u"ОК",
         u"Открыть приложение", u"Копировать"},
    };
    // The screens play no part here, so an empty widget stands for each.
    App app([](Screen) -> QWidget* { return new QWidget; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        app.setLocale(c.locale);

        UpdateDialogs().showUpToDate("1.2.0");
        QMessageBox* box = shownBox("1.2.0");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf16(c.title));
        EXPECT_EQ(box->text(), QString::fromUtf16(c.upToDate));
        EXPECT_EQ(buttonsOf(box), QStringList{QString::fromUtf16(c.ok)});
        // Each language's text contains 1.2.0, so a box left open could be found again in the next
        // round.
        box->close();

        // The tray asks the root navigator in the language it is given, the frame's by default.
        EXPECT_EQ(shellTexts().openApp, QString::fromUtf16(c.openApp));
        EXPECT_EQ(shellTexts(c.locale).openApp, QString::fromUtf16(c.openApp));
        EXPECT_EQ(copyEntry(), QString::fromUtf16(c.copy));
    }
    // A language without translations falls back to English.
    EXPECT_EQ(shellTexts("de").closeApp, "Close App");
}

TEST(ShellTexts, TheNewVersionOfferHasItsTextAndBothButtonsTranslated) {
    App app([](Screen) -> QWidget* { return new QWidget; });
    app.setLocale("pt");
    auto offer = UpdateDialogs().offerUpdate(AppcastItem{.title = {}, .version = "1.3.0", .displayVersion = "1.3.0", .downloadPage = {}, .os = {}}, "1.2.0");
    QMessageBox* box = shownBox("1.3.0");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf16(u"A versão 1.3.0 do Talvora Assistant está disponível (esta é a 1.2.0).\n"
                                              u"Abrir a página de download?"));
    EXPECT_EQ(buttonsOf(box).size(), 2);
    // The buttons are looked up by text, not by position, because a button box orders them by the
    // platform's habits.
    EXPECT_TRUE(buttonsOf(box).contains("Abrir"));
    EXPECT_TRUE(buttonsOf(box).contains(QString::fromUtf16(u"Agora não")));
    box->close();
}

}  // namespace
}  // namespace talvora
