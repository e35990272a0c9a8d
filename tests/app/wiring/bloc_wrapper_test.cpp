/*
 * Checks how BlocWrapper links its holders: a sign-in resets the download progress, loads the
 * library and starts the bots, and the library's download reports back into the progress holder.
 * The fixture records the auth states and progress values in the order they are told. Since the
 * work runs on the event loop, tests wait until an expected count is reached, and several then
 * drain the remaining events so that a surplus one would show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/auth/auth_read.h"
#include "app/auth/auth_success.h"
#include "app/auth/empty.h"
#include "app/wiring/bloc_wrapper.h"
#include "test_support.h"
#include "app/wiring/wired_services.h"

namespace talvora {
namespace {

// The wrapper over the services of WiredServices.
class BlocWrapperTest : public ::testing::Test, protected test::WiredServices {
protected:
    // The listeners write into the fixture's vectors, so the wrapper must not outlive the fixture.
    // Progress is recorded only when it is told: without a sign-in _progress stays empty, although
    // the holder has a state from the beginning.
    std::unique_ptr<BlocWrapper> _mount() {
        auto wrapper = std::make_unique<BlocWrapper>(_registry);
        wrapper->authBloc().listen([this](const AuthStatePtr& state) { _authStates.push_back(state); });
        wrapper->progressCubit().listen([this](const DownloadProgress& progress) { _progress.push_back(progress); });
        return wrapper;
    }

    // Counts the sign-ins told so far, not whether someone is signed in now: a later sign-out does
    // not lower it.
    int _successes() const {
        int count = 0;
        for (const auto& state : _authStates) count += state->is<AuthSuccess>() ? 1 : 0;
        return count;
    }

    std::vector<AuthStatePtr> _authStates;
    std::vector<DownloadProgress> _progress;
};

const DownloadProgress kZero;
// The same four figures that FakeLibrary::reported starts with; a change to one needs the same
// change to the other.
const DownloadProgress kReported(10, 3, 120, 40);

TEST_F(BlocWrapperTest, StoredSessionLoadsTheLibraryAndTheBotsOnce) {
    // Set before mounting, because the wrapper's start check reads the stored record.
    _session->stored = test::FakeSession::token();
    auto wrapper = _mount();

    ASSERT_TRUE(test::spinUntil([&] { return _progress.size() == 2 && _licenceRequests() == 1; }));
    test::drainEvents();

    EXPECT_EQ(_successes(), 1);
    // FakeLibrary counts in initFromLocalStorage() and returns false from it, so a loading goes on
    // to init(), which reports the progress.
    EXPECT_EQ(_library->loadings, 1);
    EXPECT_EQ(_licenceRequests(), 1u);
    ASSERT_EQ(_gptCubits.size(), 1u);
    // The sign-in's reset is told even though it equals the zeros of creation; the download's
    // counters then reach the progress holder unchanged.
    EXPECT_EQ(_progress, (std::vector<DownloadProgress>{kZero, kReported}));
    EXPECT_EQ(wrapper->progressCubit().state(), kReported);
}

TEST_F(BlocWrapperTest, SigningInAgainAfterASignOutResetsTheProgressFirst) {
    _session->stored = test::FakeSession::token();
    auto wrapper = _mount();
    ASSERT_TRUE(test::spinUntil([&] { return _progress.size() == 2; }));

    // The sign-out goes through the repository and not the bloc: clearing the current token is
    // what brings the bloc to Empty.
    test::await(_session->removeToken());
    ASSERT_TRUE(test::spinUntil([&] { return _authStates.back()->is<Empty>(); }));
    EXPECT_EQ(wrapper->progressCubit().state(), kReported);  // kept until the next sign-in

    wrapper->authBloc().login("operator@talvora.test", "secret", false);
    // The counts are totals over both sign-ins: a reset and a report each time make 4 progress
    // values, and one licence request each time makes 2.
    ASSERT_TRUE(test::spinUntil([&] { return _progress.size() == 4 && _licenceRequests() == 2; }));
    test::drainEvents();

    EXPECT_EQ(_progress, (std::vector<DownloadProgress>{kZero, kReported, kZero, kReported}));
    EXPECT_EQ(_successes(), 2);
    EXPECT_EQ(_library->loadings, 2);
    EXPECT_EQ(_licenceRequests(), 2u);
    EXPECT_EQ(_gptCubits.size(), 1u);  // made once, started twice
}

TEST_F(BlocWrapperTest, EmptyAndAuthReadTriggerNothing) {
    auto wrapper = _mount();
    // The start check's own state takes index 0, so waiting for it puts the two states of the
    // login at 1 and 2.
    ASSERT_TRUE(test::spinUntil([&] { return !_authStates.empty(); }));

    wrapper->authBloc().login("not an e-mail", "", false);  // AuthRead, then Empty with errors
    ASSERT_TRUE(test::spinUntil([&] { return _authStates.size() == 3; }));
    test::drainEvents();

    EXPECT_TRUE(_authStates[1]->is<AuthRead>());
    EXPECT_TRUE(_authStates[2]->is<Empty>());
    EXPECT_EQ(_library->loadings, 0);
    EXPECT_EQ(_licenceRequests(), 0u);
    EXPECT_TRUE(_progress.empty());
    EXPECT_TRUE(_gptCubits.empty());
}

TEST_F(BlocWrapperTest, ReloadingTheLibraryResetsTheProgressBeforeTheNewDownload) {
    _session->stored = test::FakeSession::token();
    auto wrapper = _mount();
    ASSERT_TRUE(test::spinUntil([&] { return _progress.size() == 2; }));
    // Figures that differ from kReported, so that the fourth value can only come from the second
    // download.
    _library->reported = DownloadProgress(12, 1, 7, 2);

    wrapper->quickResponsesBloc().add(QuickResponseUpdateEvent{});
    ASSERT_TRUE(test::spinUntil([&] { return _progress.size() == 4; }));

    EXPECT_EQ(_progress,
              (std::vector<DownloadProgress>{kZero, kReported, kZero, DownloadProgress(12, 1, 7, 2)}));
}

TEST_F(BlocWrapperTest, HoldersAreMadeOnceAtFirstLookupAndClosedWithTheWrapper) {
    auto wrapper = _mount();
    // Mounting alone makes no GPTCubit; the first get() below does.
    EXPECT_TRUE(_gptCubits.empty());

    GPTCubit& gpt = wrapper->get<GPTCubit>();
    // Addresses are compared, because a second holder with an equal state would be just as wrong
    // as a different one.
    EXPECT_EQ(&wrapper->get<GPTCubit>(), &gpt);
    EXPECT_EQ(_gptCubits.size(), 1u);
    EXPECT_EQ(&wrapper->get<SettingsCubit>(), &wrapper->settingsCubit());
    EXPECT_EQ(&wrapper->get<ShowItemBloc>(), &wrapper->showItemBloc());
    EXPECT_EQ(&wrapper->get<ErrorLogsCubit>(), &wrapper->errorLogsCubit());
    EXPECT_EQ(&wrapper->get<ProgressCubit>(), &wrapper->progressCubit());
    EXPECT_EQ(&wrapper->get<AuthBloc>(), &wrapper->authBloc());
    EXPECT_EQ(&wrapper->get<QuickResponsesBloc>(), &wrapper->quickResponsesBloc());
    EXPECT_EQ(wrapper->settingsCubit().state().locale().languageCode(), "en");

    wrapper.reset();

    // Asked through the fixture's own pointer and not through gpt, a reference that came from the
    // wrapper, which is gone by now.
    EXPECT_TRUE(_gptCubits.front()->isClosed());
    // A closed GPTCubit no longer follows the search text.
    _search.text().set(" ");
    test::drainEvents();
}

TEST_F(BlocWrapperTest, TheErrorLogIsTheRegistrysOneWhenItHoldsOneAndOutlivesTheWrapper) {
    auto processLog = std::make_shared<ErrorLogsCubit>();
    _registry.registerSingleton<ErrorLogsCubit>([processLog] { return processLog; });
    // Saved before the wrapper exists, so the one entry found below shows that the wrapper took
    // over this log with its contents.
    processLog->save("Could not save assistant_quick_responses_tree_box");

    auto wrapper = _mount();
    EXPECT_EQ(&wrapper->errorLogsCubit(), processLog.get());
    EXPECT_EQ(wrapper->errorLogsCubit().state().size(), 1u);
    wrapper.reset();

    // Unlike the GPTCubit in the test above, a log that the registry holds is not closed with the
    // wrapper.
    EXPECT_FALSE(processLog->isClosed());
}

}  // namespace
}  // namespace talvora
