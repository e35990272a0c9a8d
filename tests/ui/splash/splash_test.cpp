/*
 * Checks the splash: its progress line, its refresh button and its message after a failed
 * download. The splash is bound to a ProgressCubit, a QuickResponsesBloc and a library, and is
 * built by the App like any screen. Refresh first clears the library and only then asks the bloc
 * for a new download, and the gate in GatedLibrary holds that clearing open so that the time
 * between the two can be examined.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "core/failure.h"
#include "gate.h"
#include "services/library/i_quick_response_repository.h"
#include "stub_library.h"
#include "test_support.h"
#include "ui/shell/app.h"
#include "ui/splash/initial_splash_screen.h"
#include "ui/splash/loading_info.h"
#include "ui/widgets/icon_button.h"

namespace talvora {
namespace {

// A library whose clearing waits until the test opens the gate.
class GatedLibrary final : public test::StubLibrary {
public:
    std::vector<bool> clears;  // isUpdate of each clearing, in order
    // Counts clearings that have finished, while clears counts those that have begun; the two
    // differ while the gate is shut.
    int clearsDone = 0;
    test::Gate gate;

    QCoro::Task<bool> initFromLocalStorage() override { co_return true; }
    QCoro::Task<void> clear(bool isUpdate) override {
        clears.push_back(isUpdate);
        // Only the full clearing asked for by refresh waits. The one made by the update that
        // follows passes straight through.
        if (!isUpdate) co_await gate.passed();
        ++clearsDone;
    }
    bool isInitialized() const override { return true; }
};

class SplashTest : public ::testing::Test {
protected:
    std::shared_ptr<GatedLibrary> library = std::make_shared<GatedLibrary>();
    ProgressCubit progress;
    QuickResponsesBloc quickResponses{library};
    // Declared last, so it is destroyed first: the splash it owns is bound to the members above.
    App app{[this](Screen) -> QWidget* {
        auto* splash = new InitialSplashScreen;
        splash->bind(progress, quickResponses, library);
        return splash;
    }};

    // Looked up on each call, since the navigator may have replaced the screen; null when another
    // screen is showing.
    InitialSplashScreen* splash() {
        return qobject_cast<InitialSplashScreen*>(app.navigator().currentScreen());
    }
    QString line() { return splash()->loadingInfo()->progressLine()->text(); }

    void SetUp() override {
        app.resize(960, 700);
        app.show();
    }
};

TEST_F(SplashTest, FollowsTheProgressAndShowsDetailsOnlyOnceAnythingIsKnown) {
    EXPECT_EQ(line(), QStringLiteral("Initializing"));
    EXPECT_FALSE(splash()->loadingInfo()->detailLines()->isVisible());

    progress.setProgress(DownloadProgress(4, 1, 10, 5));
    test::drainEvents();
    // One list of four and half of the next: 1.5 / 4 is 37.5 %, rounded to 38.
    EXPECT_EQ(line(), QStringLiteral("Loading... 38 %"));
    EXPECT_TRUE(splash()->loadingInfo()->detailLines()->isVisible());

    app.setLocale("pt");
    // No events are drained after setLocale: the open splash has its new texts by the time the
    // call returns.
    EXPECT_EQ(line(), QString::fromUtf16(u"\u0421arregando... 38 %"));
    EXPECT_EQ(splash()->loadingInfo()->detailLines()->text(),
              QString::fromUtf16(u"Categorias 1 de 4\nRespostas rápidas 5 de 10"));
}

TEST_F(SplashTest, RefreshResetsTheProgressDropsTheLibraryThenAsksForANewDownload) {
    progress.setProgress(DownloadProgress(4, 1, 10, 5));
    test::drainEvents();
    QTest::mouseClick(splash()->loadingInfo()->refreshButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(line(), QStringLiteral("Initializing"));
    EXPECT_EQ(library->clears, std::vector<bool>{false});  // the download waits for the clearing

    library->gate.open();
    ASSERT_TRUE(test::spinUntil([&] { return library->clears.size() == 2; }));
    EXPECT_EQ(library->clears,
              (std::vector<bool>{false, true}));  // the update also clears the store
}

TEST_F(SplashTest, ASplashReplacedDuringTheClearingAsksForNothing) {
    // A QPointer becomes null when its widget is deleted, which is how the test can tell that the
    // old splash is gone.
    QPointer<InitialSplashScreen> first = splash();
    QTest::mouseClick(first->loadingInfo()->refreshButton(), Qt::LeftButton);
    app.navigator().replace(Screen::QuickResponses);
    // Qt carries out deleteLater only from an event loop, so the deferred deletion is forced here;
    // it has to happen while the clearing is still waiting at the gate.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    library->gate.open();
    ASSERT_TRUE(test::spinUntil([&] { return library->clearsDone == 1; }));
    test::drainEvents();
    // The clearing finishes after its splash has been deleted. A second entry, true, would mean
    // that the download had been asked for all the same.
    EXPECT_EQ(library->clears, std::vector<bool>{false});
}

// A library the service never answers for.
class UnreachableLibrary final : public test::StubLibrary {
public:
    int downloads = 0;
    QCoro::Task<void> init(ProgressCallback) override {
        ++downloads;
        HttpFailure::Details details;
        details.method = "GET";
        details.requestUrl = "http://127.0.0.1:1/v1/quickResponseLists";
        throw HttpFailure(details);
        // Never reached, but it makes the function a coroutine: the exception is then kept in the
        // task and thrown where the task is awaited, not out of the call itself.
        co_return;
    }
};

// A download that failed for good says why in the operator's language, with a button that
// starts it again, instead of an endless "Initializing".
TEST(SplashFailureTest, ShowsTheReasonAndRetries) {
    auto library = std::make_shared<UnreachableLibrary>();
    ProgressCubit progress;
    QuickResponsesBloc quickResponses{library};
    // The builder captures by reference, so library, progress and quickResponses are declared
    // before the App and outlive it.
    App app{[&](Screen) -> QWidget* {
        auto* splash = new InitialSplashScreen;
        splash->bind(progress, quickResponses, library);
        return splash;
    }};
    app.resize(960, 700);
    app.show();
    auto* info = qobject_cast<InitialSplashScreen*>(app.navigator().currentScreen())->loadingInfo();
    EXPECT_FALSE(info->retryButton()->isVisible());

    quickResponses.add(QuickResponsesInitialLoadingEvent{});
    ASSERT_TRUE(test::spinUntil([&] { return info->retryButton()->isVisible(); }));
    EXPECT_EQ(info->failureLine()->text(),
              QStringLiteral("The library could not be downloaded: the service did not answer."));
    EXPECT_FALSE(info->progressLine()->isVisible());
    app.setLocale("ru");
    // The message on show changes its language without a new failure.
    EXPECT_EQ(info->failureLine()->text(),
              QString::fromUtf16(u"Не удалось загрузить библиотеку: сервис не ответил."));
    EXPECT_EQ(info->retryButton()->text(), QString::fromUtf16(u"Повторить"));

    QTest::mouseClick(info->retryButton(), Qt::LeftButton);
    // The first download came from the event above, the second from the button.
    ASSERT_TRUE(test::spinUntil([&] { return library->downloads == 2; }));
}

}  // namespace
}  // namespace talvora
