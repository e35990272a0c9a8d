/*
 * Checks what a screen reader learns from the rows of the response tree and of the search results,
 * from the pane that shows a response, and from the identifier links inside the rows. The three
 * views share one library and one item bloc and stand in a single active window, so keyboard focus
 * and language changes behave as in use. Rows are looked up by name through the accessible
 * interface rather than the model, so a row missing there counts as missing for the user. Language
 * tests switch the locale on live views and ask again.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "core/build_settings.h"
#include "fixed_library.h"
#include "test_support.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/show_item_view.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui/shell/app.h"

namespace talvora {
namespace {

using test::Item;
using test::List;

// What a screen reader knows of one row.
struct Heard {
    QAccessible::Role role;
    QString name;
    QString description;
    bool expandable;
    bool expanded;
};

// Copies the answers out, so they can be compared one by one without asking the row again. The
// state flags are bit-fields, and the explicit bool() avoids a narrowing conversion in the braces.
Heard hear(QAccessibleInterface* row) {
    const QAccessible::State state = row->state();
    return {row->role(), row->text(QAccessible::Name), row->text(QAccessible::Description),
            bool(state.expandable), bool(state.expanded)};
}

// The rows of a view as its accessible interface lists them, by name.
QAccessibleInterface* rowNamed(QWidget* view, const QString& name) {
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(view);
    // A view without an accessible interface skips the loop and gives null, the same as a name
    // that isn't found.
    for (int i = 0; rows && i < rows->childCount(); ++i) {
        QAccessibleInterface* row = rows->child(i);
        // The first match wins, so the names in a test's data must differ from each other.
        if (row && row->text(QAccessible::Name) == name) return row;
    }
    return nullptr;
}

// Collects the opened addresses in order. Qt calls `open` by its name, which needs Q_OBJECT and
// Q_INVOKABLE.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QString> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url.toString()); }
};

// The tree, the results and the pane side by side in a frame whose language the test sets.
class RowsAccessibilityTest : public ::testing::Test {
protected:
    // The library and the bloc are declared before the app, so the app goes first on destruction
    // and the views shown in it don't outlive the bloc they were given by reference.
    std::shared_ptr<test::FixedLibrary> library = std::make_shared<test::FixedLibrary>();
    ShowItemBloc showItem;
    // Gives an empty widget for whichever screen is asked for; SetUp then fills the current one
    // with the views.
    App app{[](Screen) -> QWidget* { return new QWidget; }};
    TreeBody* tree = nullptr;
    QuickResponsesSearchView* results = nullptr;
    ShowItemView* pane = nullptr;

    void SetUp() override {
        // Sales holds the folder Pricing and the response Greeting; Price list lies inside Pricing
        // through its parentId of 50. Row paths follow from this: {0} is Sales, {0, 0} Pricing,
        // {0, 0, 0} Price list and {0, 1} Greeting.
        library->setLists({List(
            {.id = 12,
             .name = "Sales",
             .children = Item::List({
                 Item({.id = 50, .name = "Pricing", .parentCategoryId = 12}),
                 Item({.id = 55,
                       .name = "Price list",
                       .parentId = 50,
                       .text = "Basic: $10",
                       .parentCategoryId = 12}),
                 Item({.id = 56, .name = "Greeting", .text = "Hello!", .parentCategoryId = 12}),
             })})});
        auto* layout = new QHBoxLayout(app.navigator().currentScreen());
        tree = new TreeBody(library, showItem);
        results = new QuickResponsesSearchView(library, showItem);
        pane = new ShowItemView(showItem);
        layout->addWidget(tree);
        layout->addWidget(results);
        layout->addWidget(pane);
        app.resize(1200, 600);
        app.show();
        app.activateWindow();
        // Focus works only in an active window. A failed ASSERT in SetUp also keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    }

    // Puts English back after the tests that switch to Russian or Portuguese, so the next test
    // starts from the language its texts expect.
    void TearDown() override { app.setLocale("en"); }

    // Walks down from the invisible root, one row number per level: {0, 0} is the first child of
    // the first top row. An empty path gives the invalid index, which stands for the root.
    QModelIndex treeRow(std::initializer_list<int> path) const {
        QModelIndex at;
        for (int row : path) at = tree->treeModel()->index(row, 0, at);
        return at;
    }
};

TEST_F(RowsAccessibilityTest, TreeRowsTellTheirNamePathIdentifierLevelAndWhetherTheyAreOpen) {
    // Outer folder first: Pricing is reached as a row of an open Sales. Activating a folder again
    // closes it, as the end of this test uses.
    tree->activateRow(treeRow({0}));
    tree->activateRow(treeRow({0, 0}));
    struct Case {
        const char* name;
        const char* description;
        bool expandable;
        bool expanded;
    };
    // The path names the folders above a row, or "root" at the top, and levels count from 1. Price
    // list lies two folders deep, so it has "Sales > Pricing" and level 3. Rows that hold no
    // others are neither expandable nor expanded.
    const Case open[] = {
        {"Sales", "Path: root. Identifier 12. Level 1", true, true},
        {"Pricing", "Path: Sales. Identifier 50. Level 2", true, true},
        {"Price list", "Path: Sales > Pricing. Identifier 55. Level 3", false, false},
        {"Greeting", "Path: Sales. Identifier 56. Level 2", false, false},
    };
    for (const auto& c : open) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* row = rowNamed(tree, c.name);
        ASSERT_NE(row, nullptr);
        const Heard heard = hear(row);
        EXPECT_EQ(heard.role, QAccessible::TreeItem);
        EXPECT_EQ(heard.description, c.description);
        EXPECT_EQ(heard.expandable, c.expandable);
        EXPECT_EQ(heard.expanded, c.expanded);
    }

    // Closing the folder closes it for the screen reader too, and hides its response.
    tree->activateRow(treeRow({0, 0}));
    ASSERT_NE(rowNamed(tree, "Pricing"), nullptr);
    EXPECT_TRUE(hear(rowNamed(tree, "Pricing")).expandable);
    EXPECT_FALSE(hear(rowNamed(tree, "Pricing")).expanded);
    // Rows in a closed folder must vanish from the accessible list and not just from sight, or a
    // screen reader would still walk through them.
    EXPECT_EQ(rowNamed(tree, "Price list"), nullptr);

    app.setLocale("ru");
    // The labels are translated, while names such as Sales are the user's data and stay as they
    // are.
    EXPECT_EQ(hear(rowNamed(tree, "Pricing")).description,
              QString::fromUtf8("Путь: Sales. Идентификатор 50. Уровень 2"));
}

TEST_F(RowsAccessibilityTest, ResultRowsTellTheirNamePathAndIdentifier) {
    // The path comes with the item here. The second item has none, and its description must start
    // at the identifier, without an empty "Path:" in front.
    results->setResults(std::vector<Item>{
        Item({.id = 55, .name = "Price list", .text = "Basic: $10", .path = "Sales > Pricing"}),
        Item({.id = 7, .name = "No path", .text = "-"}),
    });
    struct Case {
        const char* name;
        const char16_t* en;
        const char16_t* pt;
    };
    const Case cases[] = {
        {"Price list", u"Path: Sales > Pricing. Identifier 55",
         u"Caminho: Sales > Pricing. Identificador 55"},
        {"No path", u"Identifier 7", u"Identificador 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows belong to the inner list, not to the results view around it.
        QAccessibleInterface* row = rowNamed(results->list(), c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Description), QString::fromUtf16(c.en));
        EXPECT_FALSE(row->state().expandable);
    }
    // No new results are set after the switch, so the existing rows have to give the translated
    // description.
    app.setLocale("pt");
    for (const auto& c : cases) {
        EXPECT_EQ(rowNamed(results->list(), c.name)->text(QAccessible::Description),
                  QString::fromUtf16(c.pt));
    }
}

TEST_F(RowsAccessibilityTest, ThePaneReadsOutTheResponseUnderItsName) {
    struct Case {
        Item item;
        QString text;
    };
    // The line break in the first text must survive into the accessible text. An item without text
    // must read out the placeholder the view shows.
    const Case cases[] = {
        {Item({.id = 55, .name = "Price list", .text = "Basic: $10\nPro: $20"}),
         "Basic: $10\nPro: $20"},
        {Item({.id = 56, .name = "No text"}), QString::fromUtf8(QuickResponseView::kMissingText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name());
        showItem.add(ShowItemEvent{c.item});
        // The pane may still hold the previous item for some loop turns, so content alone is not
        // enough: the wait ends when the name matches. The names of the cases must therefore
        // differ.
        ASSERT_TRUE(test::spinUntil([&] {
            return pane->content() &&
                   pane->content()->name()->text() == QString::fromStdString(c.item.name());
        }));
        QAccessibleInterface* content = QAccessible::queryAccessibleInterface(pane->content());
        EXPECT_EQ(content->text(QAccessible::Name), QString::fromStdString(c.item.name()));
        // Read-only text under the response's name, readable and selectable as a whole.
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(pane->content()->text());
        EXPECT_EQ(text->role(), QAccessible::EditableText);
        EXPECT_TRUE(text->state().readOnly);
        EXPECT_EQ(text->text(QAccessible::Name), QString::fromStdString(c.item.name()));
        ASSERT_NE(text->textInterface(), nullptr);
        // Reads from 0 to the full character count, which proves that the response can be reached
        // as one piece.
        EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), c.text);
    }
}

TEST_F(RowsAccessibilityTest,
       TheIdentifierLinkWithTheFocusIsALinkInsideItsRowThatOpensFromItsAction) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The last part is the number of the list, 12, for both cases; a search result then adds its
    // own number as noteId.
    const QString editor = QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) +
                           "/businesses/v2/quick-response/redactor/12";
    results->setResults(
        std::vector<Item>{Item({.id = 55, .name = "Price list", .parentCategoryId = 12})});
    // Set before the cases below are built, because they store model indexes, and an index doesn't
    // survive a reload of its model.
    library->setLists({List({.id = 12,
                             .name = "Sales",
                             .children = Item::List({
                                 Item({.id = 55, .name = "Price list", .parentCategoryId = 12}),
                             })})});

    struct Case {
        const char* name;
        QAbstractItemView* view;
        QModelIndex row;
        QString linkName;
        QString url;
    };
    // The tree row is the list itself, so its link opens the list's page with no query. The result
    // is response 55 in list 12, which gives .../12?noteId=55.
    const Case cases[] = {
        {"tree list", tree, treeRow({0}), "Identifier 12", editor},
        {"result", results->list(), results->resultsModel()->index(0), "Identifier 55",
         editor + "?noteId=55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* focus = c.view->findChild<LinkFocus*>();
        ASSERT_NE(focus, nullptr);
        c.view->setFocus();
        c.view->setCurrentIndex(c.row);
        // Making a row current must not focus its link. That takes a Tab from the row, as the next
        // step shows.
        EXPECT_EQ(focus->link(), nullptr);
        QTest::keyClick(c.view, Qt::Key_Tab);
        QAccessibleInterface* link = focus->link();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->text(QAccessible::Name), c.linkName);
        EXPECT_TRUE(link->state().focused);
        ASSERT_NE(link->parent(), nullptr);
        EXPECT_EQ(link->parent()->text(QAccessible::Name), c.row.data().toString())
            << "inside its row";
        // An accessible rectangle is in screen coordinates, so its centre is mapped back before it
        // is compared with the viewport. A link scrolled out of view would fail here.
        EXPECT_TRUE(c.view->viewport()->rect().contains(
            c.view->viewport()->mapFromGlobal(link->rect().center())));

        // Drops the addresses of the case before, so the comparison below proves one opening for
        // this link.
        catcher.urls.clear();
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(catcher.urls, std::vector<QString>{c.url});

        // Back on the row, the link is gone for screen readers too.
        const QAccessible::Id id = QAccessible::uniqueId(link);
        // Shift+Tab arrives as Key_Backtab. The id was taken beforehand because the link's
        // interface may be gone after this key, and then the pointer must not be touched; the id
        // can still be looked up and has to give null.
        QTest::keyClick(c.view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus->link(), nullptr);
        EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    }
    // Removed while the catcher is still in scope, as Qt holds a pointer to it. The steps below
    // don't open any link.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");

    app.setLocale("ru");
    // The tree still has the Sales row current from the first case, so one Tab creates its link
    // again, now with a Russian name.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Tab);
    ASSERT_NE(tree->findChild<LinkFocus*>()->link(), nullptr);
    EXPECT_EQ(tree->findChild<LinkFocus*>()->link()->text(QAccessible::Name),
              QString::fromUtf8("Идентификатор 12"));
}

}  // namespace
}  // namespace talvora

#include "accessibility_test.moc"
