/*
 * Checks the quick-responses screen as a whole: its labels in three languages, the tab it
 * remembers and the notice about paused live updates. The tests fill the screen with an empty
 * library and no bots, so the texts for empty states are the ones on show. The search text and the
 * selected tab are shared by the whole process, so tests set them before use, and those that
 * change them put them back at the end. The initial loading event builds the view's body later, so
 * the tests that show a screen spin until it exists.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "test_support.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/screens/quick_responses/live_updates_indicator.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/shell/app.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/text_button.h"
#include "views_fixture.h"

namespace talvora {
namespace {

TEST(QuickResponsesLanguageTest, AChangeOfLanguageRelabelsTheScreenAtOnce) {
    searchController().text().set("");
    auto library = std::make_shared<test::FixedLibrary>();
    library->setLists({});
    QuickResponsesBloc quickResponses(library);
    ShowItemBloc showItem;
    ProgressCubit progress;
    // With no bots the AI tab shows its "no bots" text and the link to the instructions, both of
    // which are checked below.
    GPTCubit gpt(std::make_shared<test::FixedBots>(std::vector<Bot>{}));
    test::await(gpt.start());
    QuickResponsesScreen* screen = nullptr;
    App app{[&](Screen) -> QWidget* {
        // The App calls this builder itself; the pointer is kept so that the test can reach the
        // view inside.
        screen = new QuickResponsesScreen({quickResponses, showItem, gpt, progress, library});
        return screen;
    }};
    app.resize(960, 700);
    app.show();
    quickResponses.add(QuickResponsesInitialLoadingEvent{});
    ASSERT_TRUE(test::spinUntil([&] { return screen->view() && screen->view()->body(); }));

    QuickResponsesView* view = screen->view();
    auto hint = [&] { return view->searchField()->editor()->property("placeholderText").toString(); };
    auto tabs = [&] { return QStringList({view->tabs()->tabText(0), view->tabs()->tabText(1)}); };
    // Looks for a label first and then for a button of that object name. A missing widget gives a
    // text such as "(missing editLink)", so the comparison fails with a readable message and no
    // null pointer is used.
    auto textOf = [&](const char* name) {
        if (auto* label = view->findChild<QLabel*>(name)) return label->text();
        if (auto* button = view->findChild<QAbstractButton*>(name)) return button->text();
        return QStringLiteral("(missing %1)").arg(name);
    };
    auto* ai = view->findChild<GPTScreen*>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(hint(), "Search");
    EXPECT_EQ(textOf("noQuickAnswersYet"), "No quick answers yet");

    app.setLocale("ru");
    EXPECT_EQ(hint(), QString::fromUtf8("Поиск"));
    EXPECT_EQ(tabs(), QStringList({QString::fromUtf8("Быстрые ответы"), QString::fromUtf8("Нейросеть")}));
    EXPECT_EQ(textOf("noQuickAnswersYet"), QString::fromUtf8("Eще нет быстрых ответов"));
    EXPECT_EQ(textOf("editLink"), QString::fromUtf8("Редактировать"));
    EXPECT_EQ(ai->noBots()->text(), QString::fromUtf8("Нет ботов с моделями нейросети"));
    EXPECT_EQ(ai->findChild<TextButton*>()->text(), QString::fromUtf8("Инструкция по настройке"));

    // The library is empty, so no query can match. The cast gives null until the search view has
    // replaced the former body, and the wait covers both that and the label becoming visible.
    QTest::keyClicks(view->searchField()->editor(), "zzz");
    QuickResponsesSearchView* results = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        results = qobject_cast<QuickResponsesSearchView*>(view->body());
        return results && results->nothingFound()->isVisible();
    }));
    EXPECT_EQ(results->nothingFound()->text(), QString::fromUtf8("В древе БО ничего не найдено по запросу"));

    // Changes the language a second time with the results open, so a body created after the first
    // change must follow as well.
    app.setLocale("pt");
    EXPECT_EQ(results->nothingFound()->text(), QString::fromUtf8("Nada foi encontrado na árvore para a solicitação"));
    EXPECT_EQ(tabs(), QStringList({QString::fromUtf8("Respostas rápidas"), QString::fromUtf8("Rede neural")}));
    searchController().text().set("");
}

TEST(SharedViewControllersTest, TheSelectedTabOutlivesTheViewUnlessAQueryWaits) {
    searchController().text().set("");
    sharedViewControllers().selectedTab.set(0);
    auto library = std::make_shared<test::FixedLibrary>();
    library->setLists({});
    QuickResponsesBloc quickResponses(library);
    ShowItemBloc showItem;
    ProgressCubit progress;
    GPTCubit gpt(std::make_shared<test::FixedBots>(std::vector<Bot>{}));
    // Each call builds a new view over the same holders, so what one view leaves for the next must
    // be kept outside the view.
    const auto view = [&] {
        return std::make_unique<QuickResponsesView>(
            QuickResponsesHolders{quickResponses, showItem, gpt, progress, library});
    };

    // This view is a temporary and is gone at the end of the statement, so the index 1 found below
    // comes from the shared state.
    view()->tabs()->setCurrentIndex(1);
    auto next = view();
    EXPECT_EQ(next->tabs()->currentIndex(), 1);
    next->tabs()->setCurrentIndex(0);
    next.reset();
    EXPECT_EQ(view()->tabs()->currentIndex(), 0);

    // The remembered tab is 0 at this point, so opening on 1 shows that a waiting query outweighs
    // it.
    searchController().text().set("price");  // a waiting query opens the AI tab
    EXPECT_EQ(view()->tabs()->currentIndex(), 1);
    searchController().text().set("");
    sharedViewControllers().selectedTab.set(0);
}

TEST(QuickResponsesLanguageTest, TheTopBarSaysWhenLiveUpdatesArePaused) {
    searchController().text().set("");
    auto library = std::make_shared<test::FixedLibrary>();
    library->setLists({});
    QuickResponsesBloc quickResponses(library);
    ShowItemBloc showItem;
    ProgressCubit progress;
    GPTCubit gpt(std::make_shared<test::FixedBots>(std::vector<Bot>{}));
    test::await(gpt.start());
    // Starts as true, so the indicator must read the present value when it is made and not just
    // listen for changes. Declared before the App, it also outlives the screen that gets its
    // address.
    Observable<bool> paused(true);
    QuickResponsesScreen* screen = nullptr;
    App app{[&](Screen) -> QWidget* {
        screen =
            new QuickResponsesScreen({quickResponses, showItem, gpt, progress, library, &paused});
        return screen;
    }};
    app.resize(960, 700);
    app.show();
    quickResponses.add(QuickResponsesInitialLoadingEvent{});
    ASSERT_TRUE(test::spinUntil([&] { return screen->view() && screen->view()->body(); }));
    auto* indicator = screen->view()->findChild<LiveUpdatesIndicator*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible()) << "paused before the view was made";
    EXPECT_EQ(indicator->text(), "Live updates paused");
    EXPECT_TRUE(indicator->toolTip().startsWith("Live updates are paused: the connection"));
    EXPECT_LE(indicator->height(), screen->view()->searchField()->height()) << "small";

    // No events are run between the change and the check, so the indicator must follow within
    // set() itself.
    paused.set(false);
    EXPECT_FALSE(indicator->isVisible());
    // The language changes while the indicator is hidden; it must carry the new text when it comes
    // back.
    app.setLocale("ru");
    paused.set(true);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->text(), QString::fromUtf8("Обновления приостановлены"));
    EXPECT_TRUE(indicator->toolTip().startsWith(QString::fromUtf8("Обновления в реальном времени")));

    // The observable outlives the screen here. A subscription left behind would call into the
    // deleted widget on the next set().
    delete screen;
    paused.set(false);  // the gone view no longer listens
}

}  // namespace
}  // namespace talvora
