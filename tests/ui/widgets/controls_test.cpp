/*
 * Drives list rows, the check box, the text field and the window strip with synthetic mouse, key
 * and enter events, then checks callbacks, focus and geometry. The fixture builds an App whose
 * screen is an empty page with a vertical layout; tests add their widgets there and call
 * showAndActivate() before relying on keyboard focus. Widgets given to the page are owned by it
 * and go away with the frame. The strip test builds a second App of its own, because it needs
 * screens that differ.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include "services/desktop/focus_service/focus_node.h"
#include "test_support.h"
#include "ui/shell/app.h"
#include "ui/theme/custom_colors.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_list_tile.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/link_button.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// A frame whose first screen is an empty page the test fills.
class ControlsTest : public ::testing::Test {
protected:
    // Before the frame: rows still report focus changes while the frame closes.
    std::vector<std::pair<int, bool>> focusChanges;
    App app{[](Screen) -> QWidget* { return new QWidget; }};
    // Both pointers are borrowed: the frame owns the page, and the page owns its layout.
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;

    void SetUp() override {
        // The navigator already has its first screen before the frame is shown, so the page can be
        // filled while still hidden.
        page = app.navigator().currentScreen();
        column = new QVBoxLayout(page);
        app.resize(500, 400);
    }

    // Qt gives keyboard focus only to widgets in the active window, so hasFocus() checks depend on
    // this wait.
    void showAndActivate() {
        app.show();
        app.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    }

    // Delivers the enter event straight to the widget without moving the real pointer. sendEvent
    // returns after the event is handled, so callers can check the effect on the next line.
    static void pointAt(QWidget* widget) {
        QEnterEvent enter(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    }
};

TEST_F(ControlsTest, PointingAtARowFocusesItAndLightsItsIdentifier) {
    // The callback captures index by value because it runs long after this lambda has returned. A
    // row without a leading text gets no link at all.
    auto row = [&](int index, std::optional<QString> leading) {
        CustomListTile::Params params;
        params.title = QStringLiteral("Row %1").arg(index);
        params.leading = leading;
        params.subtitle = QStringLiteral("root");
        params.onFocusChange = [this, index](bool focused) { focusChanges.emplace_back(index, focused); };
        auto* tile = new CustomListTile(params, page);
        column->addWidget(tile);
        return tile;
    };
    CustomListTile* first = row(1, QStringLiteral("12"));
    CustomListTile* second = row(2, QStringLiteral("13"));
    CustomListTile* bare = row(3, std::nullopt);
    showAndActivate();

    pointAt(first);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(first->highlighted());
    EXPECT_TRUE(first->leadingLink()->highlighted());
    EXPECT_EQ(bare->leadingLink(), nullptr);

    pointAt(second);
    EXPECT_FALSE(first->highlighted());
    EXPECT_FALSE(first->leadingLink()->highlighted());
    EXPECT_TRUE(second->highlighted());
    // The order matters: the first row reports its loss before the second reports its gain, and
    // each change is reported once.
    EXPECT_EQ(focusChanges, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}}));

    // Arrow Down moves to the row below, past the end nothing moves.
    QTest::keyClick(second, Qt::Key_Down);
    EXPECT_TRUE(bare->hasFocus());
    QTest::keyClick(bare, Qt::Key_Down);
    EXPECT_TRUE(bare->hasFocus());
    QTest::keyClick(bare, Qt::Key_Up);
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(ControlsTest, ARowRunsItsTapOnClickEnterAndSpaceAndItsNodeSeesKeysFirst) {
    int taps = 0;
    int leadingTaps = 0;
    bool swallowSpace = false;
    CustomListTile::Params params;
    params.title = QStringLiteral("Price list");
    params.leading = QStringLiteral("42");
    params.onTap = [&] { ++taps; };
    params.onLeadingTap = [&] { ++leadingTaps; };
    // The node is asked before the row acts. Handled keeps Space from reaching the tap, while
    // Ignored lets the row treat the key as usual.
    FocusNode node([&](const QKeyEvent& event) {
        return swallowSpace && event.key() == Qt::Key_Space ? KeyEventResult::Handled : KeyEventResult::Ignored;
    });
    params.focusNode = &node;
    auto* tile = new CustomListTile(params, page);
    column->addWidget(tile);
    showAndActivate();

    // Clicks near the right edge, so that the row itself is hit and not its leading link, which
    // has a tap of its own.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() - 20, tile->height() / 2));
    EXPECT_EQ(taps, 1);
    QTest::keyClick(tile, Qt::Key_Return);
    QTest::keyClick(tile, Qt::Key_Space);
    // One tap from the click, one from Enter and one from Space.
    EXPECT_EQ(taps, 3);
    swallowSpace = true;
    QTest::keyClick(tile, Qt::Key_Space);
    EXPECT_EQ(taps, 3);

    QTest::mouseClick(tile->leadingLink(), Qt::LeftButton);
    EXPECT_EQ(leadingTaps, 1);
    // A click on the link must not count as a tap on the row as well.
    EXPECT_EQ(taps, 3);
}

TEST_F(ControlsTest, ALongTitleStopsAtTwoLines) {
    // Height is asked for a fixed width of 240, so the tile needs neither a parent nor a shown
    // window.
    auto height = [&](const QString& title, bool subtitle) {
        CustomListTile::Params params;
        params.title = title;
        if (subtitle) params.subtitle = QStringLiteral("root");
        CustomListTile tile(params);
        return tile.heightForWidth(240);
    };
    const QString words = QStringLiteral("a long answer about prices and delivery ");
    const int one = height(QStringLiteral("Short"), false);
    const int capped = height(words.repeated(4), false);
    EXPECT_GT(capped, one);
    // The phrase is 40 characters long, so this compares 160 characters with 1600. Equal heights
    // mean the extra text adds no lines; the check above rules out that both stayed on one line.
    EXPECT_EQ(height(words.repeated(40), false), capped);
    EXPECT_GT(height(QStringLiteral("Short"), true), one);
}

TEST_F(ControlsTest, TheCheckBoxLabelEndsAtTheBoxRightEdge) {
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit;
    auto* box = new CustomCheckBox(false, QStringLiteral("Remain in the system"), {});
    column->addWidget(field);
    // The stretch takes the spare width and pushes the check box against the right edge, where the
    // field above it ends too.
    row->addStretch(1);
    row->addWidget(box);
    column->addLayout(row);
    showAndActivate();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The style decides where the label starts, so the end of the text is worked out as that start
    // plus the text's width.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // Mapped to the page, because the field's geometry below is in page coordinates as well.
    const int textEnd = box->mapTo(page, QPoint(contents.left() + box->fontMetrics().horizontalAdvance(box->text()), 0)).x();
    EXPECT_LE(std::abs(textEnd - field->geometry().right()), 3);
}

TEST_F(ControlsTest, TheCheckBoxShowsOnlyTheValueItIsGiven) {
    std::vector<bool> asked;
    auto* box = new CustomCheckBox(false, QStringLiteral("Remain in the system"),
                                   [&](bool value) { asked.push_back(value); }, page);
    column->addWidget(box, 0, Qt::AlignLeft);
    showAndActivate();

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));  // on the label
    EXPECT_EQ(asked, std::vector<bool>{true});
    // A click only asks for the new value. The box keeps the old one until setValue() is called,
    // so the owner of the value decides.
    EXPECT_FALSE(box->value());
    box->setValue(true);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    // The second click asks for false because the box now holds true. There are just two entries,
    // so setValue() did not call back.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(box->value());
}

TEST_F(ControlsTest, EnterEndsEditingAndSubmitsWithoutALineBreak) {
    // Both kinds of editor must behave alike, although in a multiline editor Enter would normally
    // insert a line break.
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "multiline" : "single line");
        QStringList changes;
        QStringList submitted;
        CustomTextField::Params params;
        params.hint = QStringLiteral("Search");
        params.multiline = multiline;
        params.onChanged = [&](const QString& text) { changes.append(text); };
        params.onSubmitted = [&](const QString& text) { submitted.append(text); };
        auto* field = new CustomTextField(params, page);
        column->addWidget(field);
        showAndActivate();

        // Text set by code is not reported as a change; only typing is. The field is then emptied
        // so that the typed text stands alone.
        field->setText(QStringLiteral("set by code"));
        EXPECT_TRUE(changes.isEmpty());
        field->setText(QString());
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), QStringLiteral("pri"));
        EXPECT_EQ(changes.back(), QStringLiteral("pri"));
        QTest::keyClick(field->editor(), Qt::Key_Return);
        EXPECT_EQ(submitted, QStringList{QStringLiteral("pri")});
        // The text is still "pri" without a newline, so Enter was consumed as a submit.
        EXPECT_EQ(field->text(), QStringLiteral("pri"));
        EXPECT_FALSE(field->editor()->hasFocus());

        field->setErrorText(QStringLiteral("<i>Incorrect email</i>"));
        ASSERT_TRUE(field->errorText().has_value());
        auto* error = field->findChild<QLabel*>();
        // Plain text format shows the tags as characters; with automatic detection the label would
        // render them as italics.
        EXPECT_EQ(error->textFormat(), Qt::PlainText);
        field->setErrorText(std::nullopt);
        EXPECT_FALSE(field->errorText().has_value());
        // Removes the field from the page, so the next round starts with an empty column.
        delete field;
    }
}

TEST_F(ControlsTest, OneLineOfAMultilineFieldSitsInItsMiddleAndTwoFillIt) {
    CustomTextField::Params params;
    params.multiline = true;
    params.verticalPadding = 8;
    auto* field = new CustomTextField(params, page);
    column->addWidget(field);
    page->resize(300, 200);
    showAndActivate();
    QWidget* editor = field->editor();
    const int line = QFontMetrics(editor->font()).lineSpacing();
    // Distance in pixels between the editor's centre and that of the box around it. An editor's
    // geometry is relative to its parent, so both values share one coordinate system.
    const auto centreOffset = [&] {
        const QWidget* box = editor->parentWidget();
        return editor->geometry().center().y() - box->rect().center().y();
    };

    field->setText(QStringLiteral("pri"));
    // The new height may take a few events to settle, so the condition is waited for. One pixel of
    // slack covers the rounding of integer centres.
    EXPECT_TRUE(test::spinUntil([&] { return editor->height() < 2 * line && std::abs(centreOffset()) <= 1; }))
        << editor->height() << " " << centreOffset();
    const int boxHeight = editor->parentWidget()->height();

    // Two runs of 60 letters with one space between them give the text a place to wrap, which
    // takes the editor to at least two lines.
    field->setText(QString(60, QLatin1Char('w')) + " " + QString(60, QLatin1Char('w')));
    EXPECT_TRUE(test::spinUntil([&] { return editor->height() >= 2 * line && std::abs(centreOffset()) <= 1; }))
        << editor->height() << " " << centreOffset();
    EXPECT_EQ(editor->parentWidget()->height(), boxHeight);  // the bar does not jump
}

TEST_F(ControlsTest, AnObscuredFieldHidesItsCharactersBehindBullets) {
    CustomTextField::Params params;
    params.obscure = true;
    auto* field = new CustomTextField(params, page);
    column->addWidget(field);
    auto* line = qobject_cast<QLineEdit*>(field->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // 0x2022 is the Unicode bullet. The password character comes from the style and can depend on
    // the widget, so the hint is asked for this very editor.
    EXPECT_EQ(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line), 0x2022);
    field->setObscure(false);
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
}

TEST_F(ControlsTest, TheFrameStripActsThroughTheWindowActionsAndTheBackArrowNavigates) {
    std::vector<Screen> built;
    int minimized = 0;
    int closed = 0;
    // The factory runs for each screen the frame opens and records it. Only the sign-in strip is
    // built with the second argument true, and it is the one expected to have a back arrow and a
    // title.
    App frame([&](Screen screen) -> QWidget* {
        built.push_back(screen);
        return new WindowFrameControl(true, screen == Screen::SignIn,
                                      {.minimize = [&] { ++minimized; },
                                       .close = [&] { ++closed; },
                                       .back = [] { NavigationService().go(Screen::QuickResponses); }});
    });
    frame.resize(500, 200);
    frame.show();

    auto* settingsStrip = qobject_cast<WindowFrameControl*>(frame.navigator().currentScreen());
    ASSERT_NE(settingsStrip->backButton(), nullptr);
    ASSERT_NE(settingsStrip->title(), nullptr);
    // Masked, because the alignment may also carry vertical flags.
    EXPECT_EQ(settingsStrip->title()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QTest::mouseClick(settingsStrip->minimizeButton(), Qt::LeftButton);
    QTest::mouseClick(settingsStrip->closeButton(), Qt::LeftButton);
    EXPECT_EQ(minimized, 1);
    EXPECT_EQ(closed, 1);

    QTest::mouseClick(settingsStrip->backButton(), Qt::LeftButton);
    // The back action goes through NavigationService without naming a frame. The new entry shows
    // that this frame moved, not the fixture's, and that each screen was built once.
    EXPECT_EQ(built, (std::vector<Screen>{Screen::SignIn, Screen::QuickResponses}));
    // Fetched again, since navigation has replaced the strip that settingsStrip points to.
    auto* plainStrip = qobject_cast<WindowFrameControl*>(frame.navigator().currentScreen());
    EXPECT_EQ(plainStrip->backButton(), nullptr);
    EXPECT_EQ(plainStrip->title(), nullptr);
}

}  // namespace
}  // namespace talvora
