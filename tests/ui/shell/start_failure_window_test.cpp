// The window of a start that failed: one sentence naming the folder and the reason, and a
// closing that ends the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "test_support.h"
#include "ui/localization/app_localizations.h"
#include "ui/shell/start_failure_window.h"

namespace talvora {
namespace {

TEST(StartFailureWindow, TheMessageNamesTheFolderAndTheReason) {
    const std::string folder = "/home/operator/Documents";
    // The kind decides the sentence: storeInUse brings its own reason and needs none passed, while
    // other names no folder and shows the reason as it came.
    const struct {
        StartFailure failure;
        const char* locale;
        const char16_t* text;
    } cases[] = {
        {{StartFailure::Kind::storeUnavailable, folder, "Permission denied"},
         "en",
         u"Talvora Assistant cannot open its data in the folder \"/home/operator/Documents\": "
         u"Permission denied. Make the folder available, then start the assistant again."},
        {{StartFailure::Kind::storeInUse, folder, ""},
         "en",
         u"Talvora Assistant cannot open its data in the folder \"/home/operator/Documents\": "
         u"another running copy of the assistant is using the folder. Make the folder available, "
         u"then start the assistant again."},
        {{StartFailure::Kind::storeInUse, folder, ""},
         "ru",
         u"Talvora Assistant не может открыть свои данные в папке «/home/operator/Documents»: её "
         u"использует другая запущенная копия ассистента. Сделайте папку доступной и запустите "
         u"ассистент снова."},
        {{StartFailure::Kind::other, "", "window service refused"},
         "pt",
         u"O Talvora Assistant não conseguiu iniciar: window service refused"},
    };
    for (const auto& c : cases) {
        // The message is built from the failure and the texts alone, so every language can be
        // checked without opening a window.
        EXPECT_EQ(startFailureMessage(c.failure, lookupAppLocalizations(c.locale)),
                  QString::fromUtf16(c.text));
    }
}

TEST(StartFailureWindow, ClosingTheWindowEndsTheStartOnce) {
    int closings = 0;
    // The call returns with the window already open; the callback runs when it is closed.
    showStartFailure(
        {StartFailure::Kind::storeUnavailable, "/tmp/documents", "No space left on device"},
        [&closings] { ++closings; });
    // The window is not returned, so it is found by its object name, which has to stay
    // "startFailure".
    QMessageBox* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "startFailure") window = qobject_cast<QMessageBox*>(top);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->text().indexOf("No space left on device"), -1);
    // Plain text keeps Qt from reading a folder name or a system message with angle brackets as
    // markup.
    EXPECT_EQ(window->textFormat(), Qt::PlainText);

    // Escape stands for any dismissal without a button: it has to end the start too, or the
    // program would stay running with no window.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::spinUntil([&] { return closings > 0; }));
    // The wait ends at the first call; draining the remaining events gives a second one the chance
    // to show up before the count is checked.
    test::drainEvents();
    EXPECT_EQ(closings, 1);
}

}  // namespace
}  // namespace talvora
