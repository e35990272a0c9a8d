/*
 * Checks the pane that shows one quick response: its text or the missing-text message, the marks
 * of a search query, and its keys. Items go in as ShowItemEvent through a ShowItemBloc, and the
 * pane builds its content once the event loop has run, so the tests spin until the content is
 * there before reading it. The first two tests host the pane in a whole App, while the key tests
 * use the desktop fixture with its clipboard, focus and window.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>

#include <optional>
#include <string>

#include "app/quick_responses/show_item_bloc.h"
#include "test_support.h"
#include "ui/screens/quick_responses/show_item_view.h"
#include "ui/shell/app.h"
#include "views_fixture.h"

namespace talvora {
namespace {

using test::Item;

// One message for the three locales tested: it is expected in Russian even when the app runs in
// English or Portuguese.
const QString kMissing = QString::fromUtf8("Текст быстрого ответа отсутствует.");

// One text and how it must appear. A text of nullopt is missing and gives the red message; an
// empty string is a text of its own and is shown empty, not in red.
struct TextCase {
    const char* name;
    const char* locale;
    std::optional<std::string> text;
    QString shown;
    bool red;
};

class PaneTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PaneTextTest, TheTextOrTheRussianMissingTextMessageInRed) {
    const TextCase& c = GetParam();
    ShowItemBloc showItem;
    // The factory ignores which screen is asked for, so the navigator's current screen is a
    // ShowItemView and the cast below holds.
    App app{[&](Screen) -> QWidget* { return new ShowItemView(showItem); }};
    app.setLocale(c.locale);
    app.resize(600, 400);
    app.show();
    auto* pane = qobject_cast<ShowItemView*>(app.navigator().currentScreen());
    ASSERT_NE(pane, nullptr);

    showItem.add(ShowItemEvent{Item({.id = 7, .name = "Callback <b>request</b>", .text = c.text})});
    ASSERT_TRUE(test::spinUntil([&] { return pane->content() != nullptr; }));

    PlainTextView* text = pane->content()->text();
    EXPECT_EQ(text->text(), c.shown);
    EXPECT_EQ(text->palette().color(QPalette::Text) == QColor(Qt::red), c.red);
    // Names and texts from the library are never read as markup.
    EXPECT_EQ(pane->content()->name()->text(), "Callback <b>request</b>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaneTextTest,
    ::testing::Values(TextCase{"MissingInEnglish", "en", std::nullopt, kMissing, true},
                      TextCase{"MissingInPortuguese", "pt", std::nullopt, kMissing, true},
                      TextCase{"MissingInRussian", "ru", std::nullopt, kMissing, true},
                      TextCase{"EmptyIsShownEmpty", "en", "", "", false},
                      TextCase{"MarkupIsShownAsTyped", "pt", "<i>Olá</i> & bem-vindo", "<i>Olá</i> & bem-vindo", false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The query's matches are marked in the name and the text of every item the pane shows, through
// text formats of plain text; the missing-text message is not searched, so it is never marked.
TEST(PaneHighlightTest, MarksTheQueryInNameAndTextOfEachItemShown) {
    ShowItemBloc showItem;
    App app{[&](Screen) -> QWidget* { return new ShowItemView(showItem); }};
    app.resize(600, 400);
    app.show();
    auto* pane = qobject_cast<ShowItemView*>(app.navigator().currentScreen());
    ASSERT_NE(pane, nullptr);
    pane->setHighlight(QString::fromUtf8("цена"));

    // Waits for the item's name and not just for content, since after the first item the content
    // of the previous one may still be there.
    const auto show = [&](const Item& item) {
        showItem.add(ShowItemEvent{item});
        ASSERT_TRUE(test::spinUntil([&] {
            return pane->content() != nullptr &&
                   pane->content()->name()->text() == QString::fromStdString(item.name());
        }));
    };
    show(Item({.id = 1, .name = "Цена", .text = "ЦЕНА 🚀 и цена"}));
    EXPECT_EQ(pane->content()->name()->marked(), (std::vector<Span>{{0, 4}}));
    // Spans are start and length in UTF-16 units. The rocket takes two, at 5 and 6, so the second
    // match starts at 10; counted in characters it would be 9.
    EXPECT_EQ(pane->content()->text()->marked(), (std::vector<Span>{{0, 4}, {10, 4}}));
    // The formats are the document's own, where the text is painted.
    const auto formats = pane->content()->text()->document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[1].start, 10);
    EXPECT_EQ(formats[1].length, 4);

    show(Item({.id = 2, .name = "Без текста цена"}));
    EXPECT_EQ(pane->content()->name()->marked(), (std::vector<Span>{{11, 4}}));
    EXPECT_TRUE(pane->content()->text()->marked().empty());

    // An empty query takes the marks off the item already shown, with no new item and no wait.
    pane->setHighlight({});
    EXPECT_TRUE(pane->content()->name()->marked().empty());
    EXPECT_TRUE(pane->content()->name()->document()->firstBlock().layout()->formats().isEmpty());
}

// Puts a stand-alone section with one focusable row beside the pane, so a test can tell whether
// focus has left the pane for the section.
class PaneKeysTest : public test::DesktopFixture {
protected:
    ShowItemBloc showItem;
    ShowItemView* pane = nullptr;
    QWidget* section = new QWidget;
    QLineEdit* sectionRow = new QLineEdit(section);

    void SetUp() override {
        // The section is attached to the focus scope before any key is sent, as the way back from
        // the pane leads through that scope.
        focus->sectionScope().attach(section);
        window.layout()->addWidget(section);
        pane = new ShowItemView(showItem, desktop);
        showWith(pane);
    }

    // Shows the item in the pane and clicks into its text, as an operator selecting a part would.
    void showAndClickInto(const Item& item) {
        showItem.add(ShowItemEvent{item});
        // The click needs content that is both built and visible, since it is aimed at a place on
        // the text widget.
        ASSERT_TRUE(test::spinUntil([&] { return pane->content() != nullptr && pane->content()->isVisible(); }));
        QTest::mouseClick(pane->content()->text(), Qt::LeftButton);
        // The tests send keys to the focus widget, so it must be inside the pane for them to
        // exercise the pane's keys.
        ASSERT_TRUE(pane->isAncestorOf(QApplication::focusWidget()));
    }
};

TEST_F(PaneKeysTest, EnterCopiesTheTextAndMinimizes) {
    showAndClickInto(Item({.id = 3, .name = "Greeting", .parentId = 2, .text = "Hello!"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(clipboard->text(), "Hello!");
    EXPECT_TRUE(minimized());
}

// Where the response sits and where Backspace leads: a parentId means it is inside a folder,
// nullopt that it is directly under its list.
struct BackCase {
    const char* name;
    std::optional<std::int64_t> parentId;
    bool toSection;
};

class PaneBackTest : public PaneKeysTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(PaneBackTest, BackspaceGoesToTheSectionOnlyFromInsideAFolder) {
    showAndClickInto(Item({.id = 3, .name = "Greeting", .parentId = GetParam().parentId, .text = "Hello!"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(sectionRow->hasFocus(), GetParam().toSection);
    // Whether or not the focus moves, Backspace must neither copy the text nor minimize the
    // window.
    EXPECT_EQ(clipboard->copies(), 0);
    EXPECT_FALSE(minimized());
}

INSTANTIATE_TEST_SUITE_P(Cases, PaneBackTest,
                         ::testing::Values(BackCase{"InAFolder", 2, true}, BackCase{"AtTheTopOfAList", std::nullopt, false}),
                         [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvora
