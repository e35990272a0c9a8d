/*
 * Drives the bot and answer tab through a real App, window and cubit, with a scripted repository
 * in place of the service. A test scripts the repository, shows the tab, starts the cubit to load
 * bots, asks for an answer, and then reads the widgets. Held calls let a test look at the loading
 * states, and the holder finishes them before it takes the window down. Changes of state reach the
 * widgets on a later turn of the event loop, so the tests drain events or spin before they check.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "core/failure.h"
#include "domain/settings/theme_mode.h"

#include "app/ai/gpt_cubit.h"
#include "gate.h"
#include "test_support.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/shell/app.h"
#include "views_fixture.h"

namespace talvora {
namespace {

// Gives the texts in display order, so comparing the result checks order, count and exact spacing
// together.
QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST(GptTabTest, FirstBotAndItsDefaultModelArePreselectedAndMarkedAfterTwoSpaces) {
    // The repository lists a bot's default model first.
    const std::vector<Bot> bots{
        Bot(1, "Sales bot",
            {BotModel({.id = "b", .defaultModel = true, .modelName = "Smart"}), BotModel({.id = "a", .modelName = "Fast"})}),
        Bot(2, "Solo", {BotModel({.id = "s", .modelName = "Only"})}),
    };
    SearchController search;
    GPTCubit gpt(std::make_shared<test::FixedBots>(bots), search);
    test::await(gpt.start());
    App app{[&](Screen) -> QWidget* { return new GPTScreen(gpt); }};
    app.resize(700, 500);
    app.show();
    auto* screen = qobject_cast<GPTScreen*>(app.navigator().currentScreen());
    ASSERT_NE(screen, nullptr);

    EXPECT_EQ(itemsOf(screen->botList()), QStringList({"Sales bot", "Solo"}));
    EXPECT_EQ(screen->botList()->currentText(), "Sales bot");
    // The default model gets two spaces and the bracketed word, while another model keeps one
    // trailing space. The comparison is exact, so trimming "Fast " would fail here.
    EXPECT_EQ(itemsOf(screen->modelList()), QStringList({"Smart  (Default)", "Fast "}));
    EXPECT_EQ(screen->modelList()->currentText(), "Smart  (Default)");

    // No events are drained after the change of language, so the label must already be translated
    // when setLocale returns.
    app.setLocale("ru");
    EXPECT_EQ(screen->modelList()->currentText(), QString::fromUtf8("Smart  (По умолчанию)"));

    // Another bot brings its own models, the first one chosen.
    QTest::keyClick(screen->botList(), Qt::Key_Down);
    ASSERT_TRUE(test::spinUntil([&] { return screen->botList()->currentText() == "Solo"; }));
    ASSERT_TRUE(test::spinUntil([&] { return itemsOf(screen->modelList()) == QStringList({"Only "}); }));
    EXPECT_EQ(screen->modelList()->currentText(), "Only ");
    // The choice made in the widget must also have reached the cubit, so its model is checked by
    // id and not just by the shown text.
    ASSERT_TRUE(gpt.selectedModel());
    EXPECT_EQ(gpt.selectedModel()->id(), "s");
}

// Bots and answers as the test scripts them; a held call waits until release().
class ScriptedBots final : public BotsRepository {
public:
    std::vector<Bot> bots{Bot(1, "Sales bot", {BotModel({.id = "m", .defaultModel = true, .modelName = "Smart"})}),
                          Bot(2, "Solo", {BotModel({.id = "s", .modelName = "Only"})})};
    bool failBots = false;
    bool failAnswer = false;
    // Looked at once, when a call begins. Setting it back to false does not free a call already
    // waiting; only opening the gate does that.
    bool hold = false;
    std::string answer = "The answer";

    ScriptedBots() : BotsRepository(nullptr) {}
    // Lets the held calls through on the next turn of the loop; later holds wait again.
    void release() {
        // Cleared at once, so a call made before the timer fires does not wait. The gate is closed
        // again right after it opens, which lets the present waiters through and leaves it ready
        // for a later hold. The gate is also the timer's context, so the callback is dropped if
        // the gate is destroyed first.
        hold = false;
        QTimer::singleShot(0, &_gate, [this] {
            _gate.open();
            _gate.close();
        });
    }
    QCoro::Task<std::vector<Bot>> getBots() override {
        if (hold) co_await _gate.passed();
        // Read after the wait, so a failure or another list of bots scripted while the call is
        // held still takes effect when it is released.
        if (failBots) throw DecodingFailure("bots");
        co_return bots;
    }
    QCoro::Task<std::string> generateMessage(std::int64_t, BotModel, std::string) override {
        if (hold) co_await _gate.passed();
        if (failAnswer) throw DecodingFailure("answer");
        co_return answer;
    }

private:
    test::Gate _gate;
};

// The tab inside a frame, as the quick-responses screen shows it.
struct GptTab {
    std::shared_ptr<ScriptedBots> bots = std::make_shared<ScriptedBots>();
    SearchController search;
    std::unique_ptr<GPTCubit> gpt;
    std::unique_ptr<App> app;
    GPTScreen* screen = nullptr;
    std::vector<QCoro::Task<void>> pending;  // held calls, finished before the holder goes

    // Builds and shows the window but does not start the cubit, so a test can still script the
    // bots or look at the first state. The cubit is made before the App because the screen is
    // built from a reference to it.
    void show(QSize size = {520, 420}) {
        gpt = std::make_unique<GPTCubit>(bots, search);
        app = std::make_unique<App>([this](Screen) -> QWidget* { return new GPTScreen(*gpt); });
        app->resize(size);
        app->show();
        screen = qobject_cast<GPTScreen*>(app->navigator().currentScreen());
    }
    // The order matters. A held call would keep await from finishing, so the gate is released
    // first. The tasks then run to their end while cubit and screen still exist, and the window
    // goes before the cubit its screen refers to. This also runs when an ASSERT leaves a test
    // early.
    ~GptTab() {
        if (bots->hold) bots->release();
        for (auto& task : pending) test::await(std::move(task));
        app.reset();
        gpt.reset();
    }
};

enum class Page { progress, loadingError, noBots, loaded };
// Tells what the answer box holds, and is checked only on the loaded page; the other pages use
// none.
enum class Body { none, progress, error, answer, hint };

struct PageCase {
    const char* name;
    // Runs before start() when there is no prompt, and after the bots have loaded when there is
    // one.
    std::function<void(ScriptedBots&)> script;
    const char* prompt;  // null: nothing asked
    Page page;
    Body body;
};

TEST(GptTabTest, EachStateShowsItsPage) {
    // One flag can serve two states through the time it is set. With hold set before start(),
    // getBots waits and the page shows progress; set after loading, only generateMessage waits and
    // the progress shows in the answer box.
    const PageCase cases[] = {
        {"bots loading", [](ScriptedBots& b) { b.hold = true; }, nullptr, Page::progress, Body::none},
        {"loading error", [](ScriptedBots& b) { b.failBots = true; }, nullptr, Page::loadingError, Body::none},
        {"no bots", [](ScriptedBots& b) { b.bots.clear(); }, nullptr, Page::noBots, Body::none},
        {"hint", [](ScriptedBots&) {}, nullptr, Page::loaded, Body::hint},
        {"answer loading", [](ScriptedBots& b) { b.hold = true; }, "q", Page::loaded, Body::progress},
        {"answer error", [](ScriptedBots& b) { b.failAnswer = true; }, "q", Page::loaded, Body::error},
        {"answer", [](ScriptedBots&) {}, "q", Page::loaded, Body::answer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GptTab tab;
        tab.show();
        ASSERT_NE(tab.screen, nullptr);
        if (!c.prompt) c.script(*tab.bots);
        // The task is kept and not awaited here, since a held start would block the test before it
        // could look at the page.
        tab.pending.push_back(tab.gpt->start());
        if (c.prompt) {
            ASSERT_TRUE(test::spinUntil([&] { return tab.gpt->loadingState() == GptLoadingState::data; }));
            c.script(*tab.bots);
            tab.pending.push_back(tab.gpt->generateMessage(c.prompt));
            // A held answer cannot leave the loading state, so waiting for it would only run into
            // the assertion.
            if (!tab.bots->hold) {
                ASSERT_TRUE(test::spinUntil([&] { return tab.gpt->answerState() != AnswerLoadingState::loading; }));
            }
        } else if (!tab.bots->hold) {
            ASSERT_TRUE(test::spinUntil([&] { return tab.gpt->loadingState() != GptLoadingState::loading; }));
        }
        test::drainEvents();  // the holder's listeners hear of a change on the next turn
        GPTScreen& s = *tab.screen;
        const QWidget* page = s.currentPage();
        switch (c.page) {
            // The progress page is recognised by exclusion: it is neither the error label nor the
            // scroll area.
            case Page::progress: EXPECT_TRUE(page != s.loadingError() && page != s.scrollArea()); break;
            case Page::loadingError:
                EXPECT_EQ(page, s.loadingError());
                EXPECT_EQ(s.loadingError()->text(), GPTCubit::kUnreadableAnswerText);
                break;
            case Page::noBots: EXPECT_TRUE(page->isAncestorOf(s.noBots())); break;
            case Page::loaded: EXPECT_EQ(page, s.scrollArea()); break;
        }
        if (c.page != Page::loaded) continue;
        // The lists stay usable whatever the answer box shows.
        EXPECT_TRUE(s.botList()->isEnabled());
        EXPECT_EQ(s.botList()->currentText(), "Sales bot");
        switch (c.body) {
            case Body::hint: EXPECT_EQ(s.currentBody(), s.hint()); break;
            case Body::progress:
                EXPECT_NE(s.currentBody(), s.hint());
                // The answer widget may exist while loading, so the check is that the current body
                // does not contain it.
                EXPECT_FALSE(s.currentBody()->isAncestorOf(s.answer()));
                EXPECT_NE(s.currentBody(), s.answerError());
                break;
            case Body::error:
                EXPECT_EQ(s.currentBody(), s.answerError());
                EXPECT_EQ(s.answerError()->palette().color(QPalette::WindowText), QColor(Qt::red));
                break;
            case Body::answer:
                EXPECT_TRUE(s.currentBody()->isAncestorOf(s.answer()));
                EXPECT_EQ(s.answer()->text(), "The answer");
                break;
            case Body::none: break;
        }
    }
}

TEST(GptTabTest, CopyButtonCopiesTheAnswerAsReceived) {
    GptTab tab;
    // Leading and trailing spaces and a line break make trimming or joining lines show up as a
    // difference in the copied text.
    const std::string answer = "  two\nlines, kept as sent  ";
    tab.bots->answer = answer;
    tab.show();
    test::await(tab.gpt->start());
    test::await(tab.gpt->generateMessage("q"));
    test::drainEvents();
    // Writes a text and reads it back to learn whether the clipboard works here, and skips the
    // test if not. Clearing it afterwards means that the text compared below must come from the
    // click.
    QGuiApplication::clipboard()->setText("probe");
    if (QGuiApplication::clipboard()->text() != "probe") GTEST_SKIP() << "no clipboard on this platform";
    QGuiApplication::clipboard()->clear();
    tab.screen->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(answer));
    EXPECT_TRUE(tab.app->isVisible());
}

TEST(GptTabTest, LongAnswerScrollsToItsEndByWheelBarAndKeysInBothThemes) {
    for (const auto mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(mode == ThemeMode::light ? "light" : "dark");
        GptTab tab;
        QString text;
        // Ends on length, not on a count. The sentences have 29 characters for one-digit numbers,
        // 30 for two and 31 for three, so the loop stops after 327 of them at 10027 characters,
        // far more than the 520 by 420 window can show.
        for (int i = 0; text.size() < 10000; ++i) text += QString("Sentence %1 of a long answer. ").arg(i);
        text += "LAST LINE";
        tab.bots->answer = text.toStdString();
        tab.show();
        tab.app->setThemeMode(mode);
        test::await(tab.gpt->start());
        test::await(tab.gpt->generateMessage("q"));
        test::drainEvents();
        QScrollBar* bar = tab.screen->scrollArea()->verticalScrollBar();
        // The scroll range is known only once the long text has been laid out, so the test waits
        // for it before relying on maximum().
        ASSERT_TRUE(test::spinUntil([&] { return bar->maximum() > 0; }));
        EXPECT_EQ(bar->value(), 0);
        // Maps the bottom edge of the answer into viewport coordinates. It counts as shown when it
        // lies no lower than the viewport's height, with one pixel allowed for rounding.
        const auto lastLineShown = [&] {
            const QWidget* viewport = tab.screen->scrollArea()->viewport();
            const QPoint bottom = tab.screen->answer()->mapTo(viewport, QPoint(0, tab.screen->answer()->height()));
            return bottom.y() <= viewport->height() + 1;
        };
        EXPECT_FALSE(lastLineShown());

        // The wheel.
        QWidget* viewport = tab.screen->scrollArea()->viewport();
        // Stops as soon as the bar reaches its end; the cap of 2000 keeps a view that ignores the
        // wheel from looping for ever, and the check after the loop then fails.
        for (int i = 0; i < 2000 && bar->value() < bar->maximum(); ++i) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            // An angle delta of -120 is one notch of an ordinary wheel towards the user, which
            // scrolls down.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(lastLineShown());

        // The scroll bar.
        bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_TRUE(lastLineShown());

        // The keyboard, once the answer has the focus.
        bar->setValue(0);
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // first.
        tab.app->activateWindow();
        tab.screen->answer()->setFocus();
        for (int i = 0; i < 500 && bar->value() < bar->maximum(); ++i) {
            QTest::keyClick(tab.screen->answer(), Qt::Key_PageDown);
        }
        EXPECT_TRUE(lastLineShown());
        // Up must leave the end and Down must come back to exactly the same value, so single steps
        // work in both directions.
        const int end = bar->value();
        QTest::keyClick(tab.screen->answer(), Qt::Key_Up);
        EXPECT_LT(bar->value(), end);
        QTest::keyClick(tab.screen->answer(), Qt::Key_Down);
        EXPECT_EQ(bar->value(), end);

        // A new answer is read from its top.
        tab.bots->answer = text.toStdString() + " again";
        test::await(tab.gpt->generateMessage("q2"));
        test::drainEvents();
        EXPECT_EQ(bar->value(), 0);
    }
}

// The failure is raised once, in English. The Russian text must then appear through setLocale
// alone, without asking again, so the screen has to translate the message when the language
// changes.
TEST(GptTabTest, TheProgramsOwnErrorTextsFollowTheLanguage) {
    GptTab tab;
    tab.bots->failAnswer = true;
    tab.show();
    test::await(tab.gpt->start());
    test::await(tab.gpt->generateMessage("q"));
    test::drainEvents();
    EXPECT_EQ(tab.screen->answerError()->text(), GPTCubit::kUnreadableAnswerText);
    tab.app->setLocale("ru");
    EXPECT_EQ(tab.screen->answerError()->text(),
              QString::fromUtf16(u"Сервис прислал ответ, который не удаётся прочитать. Попробуйте позже."));
}

TEST(GptTabTest, AnswerArrivingLeavesOpenListAndChoicesAlone) {
    GptTab tab;
    tab.show();
    test::await(tab.gpt->start());
    test::drainEvents();
    QComboBox* bots = tab.screen->botList();
    ASSERT_EQ(bots->currentText(), "Sales bot");
    // The list is open before the answer is asked for. Refilling the boxes when the answer arrives
    // could close the popup or lose the chosen bot and model, which the checks below would notice.
    bots->showPopup();
    ASSERT_TRUE(test::spinUntil([&] { return bots->view()->isVisible(); }));

    test::await(tab.gpt->generateMessage("q"));
    test::drainEvents();
    EXPECT_TRUE(bots->view()->isVisible());
    EXPECT_EQ(bots->currentText(), "Sales bot");
    EXPECT_EQ(tab.screen->modelList()->currentText(), "Smart  (Default)");
    bots->hidePopup();
}

}  // namespace
}  // namespace talvora
