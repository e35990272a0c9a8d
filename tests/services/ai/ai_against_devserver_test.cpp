#include <gtest/gtest.h>

#include <memory>

#include "services/api/token_holder.h"
#include "app/ai/gpt_cubit.h"
#include "devserver_process.h"
#include "services/ai/bots_repository.h"
#include "test_support.h"

namespace talvora {
namespace {

// The bots and the generation of the stand-in service, signed in as the demo operator.
class AiAgainstDevServerTest : public ::testing::Test {
protected:
    AiAgainstDevServerTest() : _registry("nix") {
        // Without a server the repository stays null. SetUp then fails the test, so no body gets
        // to use it.
        if (!_server.isRunning()) return;
        auto session = std::make_shared<test::TokenHolder>();
        session->currentToken().set(AuthResponseData({.cabinetUserId = test::DevServerProcess::demoUserId,
                                                      .accessToken = _server.demoToken().toStdString(),
                                                      .accessTokenEndTime = std::nullopt,
                                                      .refreshToken = "unused",
                                                      .refreshTokenEndTime = std::nullopt,
                                                      .cabinetUserIsAdmin = true}));
        _registry.registerSingleton<IAuthorizationRepository>([session] { return session; });
        _repository = std::make_shared<BotsRepository>(
            std::make_unique<ApiService>(_server.buildSettings(), _registry));
    }

    void SetUp() override { ASSERT_TRUE(_server.isRunning()) << _server.error().toStdString(); }

    // Declared first, so the server outlives the registry and the repository that talk to it.
    test::DevServerProcess _server;
    ServiceLocator _registry;
    std::shared_ptr<BotsRepository> _repository;
};

TEST_F(AiAgainstDevServerTest, ListsTheBotWithModelsDefaultFirstAndDropsTheOthers) {
    const auto bots = test::await(_repository->getBots());

    ASSERT_EQ(bots.size(), 1u);
    EXPECT_EQ(bots[0].licenseId(), 301);
    EXPECT_EQ(bots[0].name(), "Sales assistant");
    ASSERT_EQ(bots[0].models().size(), 2u);
    EXPECT_EQ(bots[0].models()[0].id(), "talvora-pro");
    EXPECT_TRUE(bots[0].models()[0].defaultModel());
    EXPECT_EQ(bots[0].models()[1].id(), "talvora-lite");
}

TEST_F(AiAgainstDevServerTest, FailingModelRequestLeavesNoBotsButLoadsData) {
    // This is the licence of the one bot listed in the test above. Losing its models drops the
    // bot, but the load as a whole still ends in data.
    ASSERT_TRUE(_server.setFault({{"path", "v1/licenses/301/apps/zelko/ai/models"}, {"status", 500}}).ok());
    SearchController search;
    GPTCubit cubit(_repository, search);

    test::await(cubit.start());

    EXPECT_EQ(cubit.loadingState(), GptLoadingState::data);
    EXPECT_TRUE(cubit.bots().empty());
    cubit.close();
}

TEST_F(AiAgainstDevServerTest, TheNewestPromptsAnswerStaysWhenAnOlderOneAnswersLast) {
    SearchController search;
    GPTCubit cubit(_repository, search);
    test::await(cubit.start());
    ASSERT_TRUE(cubit.selectedModel());
    // Set after start(), and for one request only: the first prompt is held back by 500 ms and the
    // second passes it.
    ASSERT_TRUE(_server
                    .setFault({{"path", "v1/licenses/301/apps/zelko/ai/models/talvora-pro/generateMessage"},
                               {"delayMs", 500},
                               {"count", 1}})
                    .ok());

    // A QCoro task starts when it is called, so the older request is under way before the newer
    // one begins.
    auto first = cubit.generateMessage("opening hours");
    test::await(cubit.generateMessage("delivery price"));
    const std::string newest = cubit.answer();
    // Had the first prompt already finished, the test would prove nothing about late answers.
    ASSERT_FALSE(first.isReady());  // the older prompt answers last
    test::await(std::move(first));

    EXPECT_FALSE(newest.empty());
    EXPECT_EQ(cubit.answer(), newest);
    EXPECT_EQ(cubit.answerState(), AnswerLoadingState::data);

    // A search text of blanks alone clears the answer, with no new prompt sent by the test.
    search.text().set("  ");
    EXPECT_EQ(cubit.answer(), "");
    cubit.close();
}

}  // namespace
}  // namespace talvora
