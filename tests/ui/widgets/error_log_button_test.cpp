/*
 * Checks the error log button in the window strip and the panel it opens. The strip and the App
 * share one ErrorLogsCubit; tests save texts to it and drain the event queue before looking at the
 * widgets. Clearing the log from the panel must empty the cubit, delete the panel and hide the
 * button.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/error_logs_cubit.h"
#include "test_support.h"
#include "ui/shell/app.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/error_log_panel.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// Finds the entry labels by object name and returns their texts in child order. It also checks
// that each is plain text, so markup in an error is shown as written.
QStringList shownEntries(const ErrorLogPanel* panel) {
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("errorLogEntry"))) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    return texts;
}

class ErrorLogButtonTest : public ::testing::Test {
protected:
    // Declared before the App: members are destroyed in reverse order, so the log outlives the
    // widgets that use it.
    ErrorLogsCubit errorLogs;
    App app{[this](Screen) -> QWidget* { return new WindowFrameControl(true, false, {.errorLogs = &errorLogs}); },
            [this] { return &errorLogs; }};

    WindowFrameControl* frame() { return qobject_cast<WindowFrameControl*>(app.navigator().currentScreen()); }

    void SetUp() override {
        app.resize(600, 400);
        app.show();
    }
};

TEST_F(ErrorLogButtonTest, AnEmptyLogShowsNoButtonAndTakesNoSpace) {
    ASSERT_NE(frame()->errorLogButton(), nullptr);
    EXPECT_FALSE(frame()->errorLogButton()->isVisible());
    // Position without the error button, to compare once it appears.
    const int right = frame()->minimizeButton()->x();

    errorLogs.save("first");
    test::drainEvents();
    EXPECT_TRUE(frame()->errorLogButton()->isVisible());
    EXPECT_LT(frame()->errorLogButton()->x(), frame()->minimizeButton()->x());
    EXPECT_EQ(frame()->minimizeButton()->x(), right);  // it grows leftwards
}

TEST_F(ErrorLogButtonTest, ThePopupListsTheSavedTextsInOrderAndClearEmptiesAndHidesAll) {
    errorLogs.save("Details of 7 failed");
    errorLogs.save("<b>not bold</b>");
    errorLogs.save("Details of 7 failed");
    test::drainEvents();
    ErrorLogButton* button = frame()->errorLogButton();
    QTest::mouseClick(button, Qt::LeftButton);
    // A QPointer turns null when its object is deleted, which makes the check after Clear
    // possible.
    QPointer<ErrorLogPanel> panel = button->panel();
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GT(panel->height(), panel->width());
    // Repeated texts stay separate entries; the list is neither sorted nor merged.
    EXPECT_EQ(shownEntries(panel),
              (QStringList{"Details of 7 failed", "<b>not bold</b>", "Details of 7 failed"}));

    // The open panel follows the log.
    errorLogs.save("late");
    test::drainEvents();
    EXPECT_EQ(shownEntries(panel).size(), 4);

    auto* clear = panel->findChild<QPushButton*>(QStringLiteral("clearErrorLogs"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear"));
    QTest::mouseClick(clear, Qt::LeftButton);
    test::drainEvents();
    // Objects released with deleteLater() may survive ordinary event processing outside a running
    // event loop, so their deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(errorLogs.state().empty());
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(button->isVisible());
}

}  // namespace
}  // namespace talvora
