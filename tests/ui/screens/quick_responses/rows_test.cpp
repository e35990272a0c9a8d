/*
 * Checks how rows are painted and how their identifier link is used, in the tree and in the search
 * results alike. The fixture lays the tree, the results and a button side by side in one window,
 * so that both views have real widths for wrapping titles and Tab has somewhere to go after them.
 * Title lines are read from the row delegate, marks are counted as pixels of a grabbed image, and
 * links end in a handler that records URLs and opens no browser.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "core/build_settings.h"
#include "test_support.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui/theme/app_theme.h"
#include "views_fixture.h"

namespace talvora {
namespace {

using test::Item;
using test::List;

// Records the URLs passed to QDesktopServices. The handler is called by its method name through
// the meta-object system, so open() has to be invokable and the class needs Q_OBJECT and the moc
// include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QString> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url.toString()); }
};

// Three lengths for the wrapping rule: one line, two full lines, and more than two. Which one a
// title falls into depends on the width of the view, so changing the window size or the layout can
// upset them.
const std::string kShort = "Greeting";
const std::string kTwoLines = "Delivery terms for orders placed on weekends and on public holidays";
const std::string kLong =
    "Delivery terms for orders placed on weekends and on public holidays, with the surcharges for "
    "remote regions, the couriers' hours and what happens when nobody is at home to take the parcel";

class RowsTest : public test::DesktopFixture {
protected:
    std::shared_ptr<test::FixedLibrary> library = std::make_shared<test::FixedLibrary>();
    ShowItemBloc showItem;
    QuickResponsesSearchView* results = nullptr;
    TreeBody* tree = nullptr;
    // Comes last in the row and gives Tab a place to land beyond the views.
    QPushButton* after = new QPushButton("after");

    void SetUp() override {
        library->setLists({List({.id = 12, .name = "Sales", .children = Item::List({
            Item({.id = 55, .name = kShort, .text = "Hi", .path = "Sales", .parentCategoryId = 12}),
        })})});
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        results = new QuickResponsesSearchView(library, showItem, desktop);
        tree = new TreeBody(library, showItem, desktop);
        layout->addWidget(tree);
        layout->addWidget(results);
        layout->addWidget(after);
        showWith(row, {900, 480});
    }

    // Asks the delegate for the title lines with an option made from the view's own font and the
    // row's real rectangle, as the width decides where the text wraps. The view must use a
    // RowDelegate, because the cast is not checked, and the row must be laid out.
    QStringList linesOf(QAbstractItemView* view, const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.rect = view->visualRect(index);
        return static_cast<RowDelegate*>(view->itemDelegate())->titleLines(option, index);
    }
};

TEST_F(RowsTest, TitlesTakeUpToTwoLinesAndAreCutAfterTheSecond) {
    std::vector<Item> found;
    for (const auto& name : {kShort, kTwoLines, kLong}) {
        // The ids run 1, 2, 3 in the order of the names. The view sorts by id, so row 0 is the
        // short title, row 1 the two-line one and row 2 the long one.
        found.push_back(Item({.id = std::int64_t(found.size() + 1), .name = name, .path = "Sales"}));
    }
    results->setResults(found);
    QListView* list = results->list();
    const auto lines = [&](int row) { return linesOf(list, results->resultsModel()->index(row)); };

    EXPECT_EQ(lines(0), QStringList{QString::fromStdString(kShort)});
    ASSERT_EQ(lines(1).size(), 2);
    EXPECT_EQ(lines(1).join(' '), QString::fromStdString(kTwoLines));
    // U+2026 is the ellipsis; a title that just fits in two lines must not end in one.
    EXPECT_FALSE(lines(1)[1].endsWith(QChar(0x2026)));
    ASSERT_EQ(lines(2).size(), 2);
    EXPECT_TRUE(lines(2)[1].endsWith(QChar(0x2026))) << lines(2)[1].toStdString();
    EXPECT_TRUE(QString::fromStdString(kLong).startsWith(lines(2)[0]));

    // Every row has room for two lines of title above its second line.
    const QFontMetrics metrics(list->font());
    // Three line heights: two for the title and one for the line below it. The height is checked
    // on the longest title.
    EXPECT_GE(list->visualRect(results->resultsModel()->index(2)).height(), metrics.height() * 3);
    // The tree draws its rows the same way.
    const QModelIndex sales = tree->treeModel()->index(0, 0);
    EXPECT_EQ(linesOf(tree, sales), QStringList{"Sales"});
}

// A match is marked where the title is painted: in either line, never in the part an ellipsis
// hides, never without a query.
TEST_F(RowsTest, ResultTitlesMarkWhereTheQueryMatches) {
    results->setResults({Item({.id = 1, .name = kShort, .path = "Sales"}),
                         Item({.id = 2, .name = kLong, .path = "Sales"})});
    QListView* list = results->list();
    const QColor mark = currentTheme(list).matchColor();
    // Counts the pixels of a row that have exactly the match colour. The cases only ask whether
    // there are any, so the result does not hang on the font or the size of the mark.
    const auto markedPixels = [&](int row) {
        // Grabbing paints the viewport anew, so a highlight set just before is already in the
        // image.
        const QImage image = list->viewport()->grab().toImage();
        const QRect rect = list->visualRect(results->resultsModel()->index(row));
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += image.pixelColor(x, y) == mark ? 1 : 0;
        return count;
    };
    const struct {
        const char* query;
        bool first;
        bool second;
    } cases[] = {
        {"GREET", true, false},         // any case
        {"delivery terms", false, true},  // the first line of a long title
        {"parcel", false, false},       // only after the ellipsis
        {"", false, false},
    };
    for (const auto& c : cases) {
        results->setHighlight(QString::fromUtf8(c.query));
        EXPECT_EQ(markedPixels(0) > 0, c.first) << c.query;
        EXPECT_EQ(markedPixels(1) > 0, c.second) << c.query;
    }
}

TEST_F(RowsTest, TheIdentifierLinkIsReachedAndOpenedFromTheKeyboard) {
    UrlCatcher catcher;
    // The cabinet's address comes from the build settings and may use either scheme, so both are
    // caught.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The link ends in the id of the list, 12. A response adds its own id as noteId, so response
    // 55 gives ".../redactor/12?noteId=55".
    const QString editor =
        QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) + "/businesses/v2/quick-response/redactor/12";

    results->setResults(std::vector<Item>{Item({.id = 55, .name = kShort, .parentCategoryId = 12})});
    struct Case {
        const char* name;
        QAbstractItemView* view;
        QModelIndex row;
        QString url;
    };
    // The list has to be open before the response under it can be made current as a visible row.
    tree->activateRow(tree->treeModel()->index(0, 0));
    const Case cases[] = {
        {"tree list", tree, tree->treeModel()->index(0, 0), editor},
        {"tree response", tree, tree->treeModel()->index(0, 0, tree->treeModel()->index(0, 0)), editor + "?noteId=55"},
        {"result", results->list(), results->resultsModel()->index(0), editor + "?noteId=55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the comparison below also proves that Return opened the link
        // just once.
        catcher.urls.clear();
        c.view->setFocus();
        c.view->setCurrentIndex(c.row);
        QTest::keyClick(c.view, Qt::Key_Tab);
        // The link is a part of the row and not a widget: the view keeps the focus, and
        // linkHasFocus tells which part of the row has it.
        EXPECT_TRUE(c.view->hasFocus());
        EXPECT_TRUE(linkHasFocus(c.view, c.row));
        QTest::keyClick(c.view, Qt::Key_Return);
        EXPECT_EQ(catcher.urls, std::vector<QString>{c.url});
        // Return on the link opens it and does not copy the response, which would minimize the
        // window.
        EXPECT_FALSE(minimized());

        // Shift+Tab goes back to the row; Tab twice goes on past the link.
        QTest::keyClick(c.view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(c.view->hasFocus());
        EXPECT_FALSE(linkHasFocus(c.view, c.row));
        QTest::keyClick(c.view, Qt::Key_Tab);
        QTest::keyClick(c.view, Qt::Key_Tab);
        EXPECT_FALSE(c.view->hasFocus());
    }
    // The handlers are global to the process and point to the local catcher, so they are removed
    // before it goes out of scope.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

}  // namespace
}  // namespace talvora

#include "rows_test.moc"
