/*
 * Drives a GPTCubit against a scripted AI service and checks its states, its kept answer and how
 * often it publishes. The fixture's handler reads `_licences` and `_generation` at each request,
 * so a test changes the service's behaviour midway just by setting them. Tests that need bots call
 * `_startLoaded` first. A count taken after other work is preceded by `_takePublications`, which
 * drops what came earlier. Races are staged with delayed answers: the test holds the first task,
 * lets something else happen, then waits for it.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_fixture.h"
#include "app/ai/gpt_cubit.h"
#include "core/async.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::app;
using test::Json;
using test::license;
using test::modelJson;
using test::modelsAnswer;
using test::ScriptedAiService;

const std::string kGenerate = "/generateMessage";

bool endsWith(const std::string& text, const std::string& tail) {
    // The length check must come first: with a shorter text the subtraction would wrap and compare
    // would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One account with bot "Sales" (models A, B default) and bot "Solo" (model S).
class GPTCubitTest : public test::AiFixture {
protected:
    GPTCubitTest() {
        _service.setHandler([this](const ScriptedAiService::Request& request) { return _answer(request); });
        _cubit = std::make_unique<GPTCubit>(_repository, _search);
        _cubit->listen([this](const int&) { ++_publications; });
    }
    // Also runs after a test that closed the cubit itself, so close has to bear a second call.
    ~GPTCubitTest() override { _cubit->close(); }

    // `_licences` replaces the account list and `_generation` the reply to a prompt; the model
    // lists are fixed for accounts 1 and 2. Any other request gets a 404, so a wrong path fails
    // instead of looking like a normal answer.
    ScriptedAiService::Answer _answer(const ScriptedAiService::Request& request) {
        if (request.path == "/v1/licenses") {
            if (_licences) return *_licences;
            return ScriptedAiService::envelope(Json::array(
                {license(1, Json::array({app("Sales", "zelko")})), license(2, Json::array({app("Solo", "zelko")}))}));
        }
        if (isModels(request, 1)) return modelsAnswer(Json::array({modelJson("A"), modelJson("B", true)}));
        if (isModels(request, 2)) return modelsAnswer(Json::array({modelJson("S")}));
        if (endsWith(request.path, kGenerate)) {
            const std::string prompt = request.body["chat"][0]["content"];
            if (_generation) return _generation(prompt);
            return ScriptedAiService::envelope(Json{{"responseMessage", "answer to " + prompt}});
        }
        return ScriptedAiService::error(404, "unexpected");
    }

    void _startLoaded() {
        test::await(_cubit->start());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(_cubit->loadingState(), GptLoadingState::data);
    }

    // Lets queued deliveries arrive and returns how many there were since the last call.
    int _takePublications() {
        test::drainEvents();
        return std::exchange(_publications, 0);
    }

    // Declared before `_cubit`, so it is destroyed after the cubit that follows its text.
    SearchController _search;
    std::unique_ptr<GPTCubit> _cubit;
    std::optional<ScriptedAiService::Answer> _licences;
    std::function<ScriptedAiService::Answer(const std::string&)> _generation;
    int _publications = 0;
};

TEST_F(GPTCubitTest, StartLoadsBotsAndPreselectsTheFirstBotWithItsDefaultModel) {
    // Not awaited yet: the loading state has to be visible as soon as start returns its task.
    auto running = _cubit->start();
    EXPECT_EQ(_cubit->loadingState(), GptLoadingState::loading);
    test::await(std::move(running));

    EXPECT_EQ(_cubit->loadingState(), GptLoadingState::data);
    ASSERT_EQ(_cubit->bots().size(), 2u);
    ASSERT_TRUE(_cubit->selectedBot());
    EXPECT_EQ(_cubit->selectedBot()->name(), "Sales");
    ASSERT_TRUE(_cubit->selectedModel());
    EXPECT_EQ(_cubit->selectedModel()->id(), "B");
    // Loading and loaded, each as 1 then 0.
    EXPECT_EQ(_takePublications(), 4);
}

TEST_F(GPTCubitTest, NoZelkoAppGivesDataWithNoBotsAndKeepsEarlierSelection) {
    _startLoaded();
    // A licence without the zelko app yields no bot: an empty list is data, not an error, and the
    // selection outlives it.
    _licences = ScriptedAiService::envelope(Json::array({license(3, Json::array({app("Chat", "webchat")}))}));

    test::await(_cubit->start());

    EXPECT_EQ(_cubit->loadingState(), GptLoadingState::data);
    EXPECT_TRUE(_cubit->bots().empty());
    ASSERT_TRUE(_cubit->selectedBot());
    EXPECT_EQ(_cubit->selectedBot()->name(), "Sales");
}

TEST_F(GPTCubitTest, FailedAccountListShowsAReadableErrorAndKeepsTheBots) {
    _startLoaded();
    struct Case {
        ScriptedAiService::Answer answer;
        std::string expected;
    };
    // A message from the service is shown as it is. A body that is not JSON or a blank message
    // gives the general service text, a lost connection its own text, and an object where a list
    // belongs the unreadable-answer text.
    const Case cases[] = {
        {ScriptedAiService::error(403, "No access to AI bots"), "No access to AI bots"},
        {ScriptedAiService::raw(500, "<html>oops</html>"), GPTCubit::kServiceErrorText},
        {ScriptedAiService::error(500, "  "), GPTCubit::kServiceErrorText},
        {ScriptedAiService::dropped(), GPTCubit::kNoConnectionText},
        {ScriptedAiService::envelope(Json{{"not", "a list"}}), GPTCubit::kUnreadableAnswerText},
    };
    for (const Case& c : cases) {
        _licences = c.answer;
        test::await(_cubit->start());
        EXPECT_EQ(_cubit->loadingState(), GptLoadingState::error) << c.expected;
        EXPECT_EQ(_cubit->loadingError(), c.expected);
        EXPECT_EQ(_cubit->bots().size(), 2u);
        EXPECT_EQ(_cubit->selectedModel()->id(), "B");
    }
}

TEST_F(GPTCubitTest, SelectingABotSelectsItsFirstModel) {
    _startLoaded();
    const Bot solo = _cubit->bots()[1];
    _cubit->selectBot(solo);
    EXPECT_EQ(_cubit->selectedBot(), solo);
    EXPECT_EQ(_cubit->selectedModel()->id(), "S");

    const Bot withoutModels(9, "Bare", {});
    _cubit->selectBot(withoutModels);
    EXPECT_EQ(_cubit->selectedBot(), withoutModels);
    // A bot with no models has nothing to select, so the model of the bot before it stays.
    EXPECT_EQ(_cubit->selectedModel()->id(), "S");

    // A bot keeps its default model first: the service sent A, B, the bot holds B, A, so index 1
    // is A. The model is taken although its bot is not the selected one.
    _cubit->selectModel(_cubit->bots()[0].models()[1]);
    EXPECT_EQ(_cubit->selectedModel()->id(), "A");
}

TEST_F(GPTCubitTest, GeneratesWithTheSelectedBotAndModel) {
    _startLoaded();
    _cubit->selectBot(_cubit->bots()[1]);
    _takePublications();

    test::await(_cubit->generateMessage("  What is the price? "));

    EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::data);
    // The prompt goes out untrimmed: its two leading spaces follow the one after "to", which makes
    // three.
    EXPECT_EQ(_cubit->answer(), "answer to   What is the price? ");
    EXPECT_EQ(_service.requests().back().path, "/v1/licenses/2/apps/zelko/ai/models/S/generateMessage");
    EXPECT_EQ(_takePublications(), 4);
}

TEST_F(GPTCubitTest, BlankPromptOrNoSelectionPublishesNothing) {
    test::await(_cubit->generateMessage("hello"));  // nothing selected yet
    _startLoaded();
    _takePublications();
    const auto requestsBefore = _service.requests().size();

    test::await(_cubit->generateMessage(" \t\n "));

    EXPECT_EQ(_takePublications(), 0);
    EXPECT_EQ(_service.requests().size(), requestsBefore);
    EXPECT_EQ(_cubit->answer(), "");
}

TEST_F(GPTCubitTest, ABlankPromptWhileAnAnswerLoadsStopsTheSpinnerForGood) {
    _startLoaded();
    test::await(_cubit->generateMessage("warm-up"));
    // Held back for 300 ms, so the blank prompt below comes while this answer is still on its way.
    _generation = [](const std::string& prompt) {
        return ScriptedAiService::envelope(Json{{"responseMessage", "answer to " + prompt}}, 300);
    };
    auto loading = _cubit->generateMessage("slow");
    ASSERT_EQ(_cubit->answerState(), AnswerLoadingState::loading);
    _takePublications();

    test::await(_cubit->generateMessage("   "));
    EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::data);
    EXPECT_GT(_takePublications(), 0) << "the views must learn that nothing loads any more";

    // The slow answer is waited out as well, to prove that it is dropped when it comes and the
    // warm-up answer stays.
    test::await(std::move(loading));
    EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::data);
    EXPECT_EQ(_cubit->answer(), "answer to warm-up");
}

TEST_F(GPTCubitTest, AnOlderAnswerNeverReplacesANewerOne) {
    _startLoaded();
    _generation = [](const std::string& prompt) {
        return ScriptedAiService::envelope(Json{{"responseMessage", "answer to " + prompt}},
                                           prompt == "first" ? 300 : 0);
    };

    auto first = _cubit->generateMessage("first");
    auto second = _cubit->generateMessage("second");
    test::await(std::move(second));
    EXPECT_EQ(_cubit->answer(), "answer to second");
    // Guards the setup: had the first task finished already, the checks below would not show that
    // a late answer is dropped.
    ASSERT_FALSE(first.isReady());
    test::await(std::move(first));

    EXPECT_EQ(_cubit->answer(), "answer to second");
    EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::data);
    EXPECT_EQ(_cubit->requestCounter(), 2);
}

TEST_F(GPTCubitTest, AnOlderFailureStillShowsAndTheAnswerIsKept) {
    _startLoaded();
    test::await(_cubit->generateMessage("warm-up"));
    _generation = [](const std::string& prompt) {
        if (prompt == "first") {
            auto failure = ScriptedAiService::error(429, "Too many requests");
            failure.delayMs = 300;
            return failure;
        }
        return ScriptedAiService::envelope(Json{{"responseMessage", "answer to " + prompt}});
    };

    auto first = _cubit->generateMessage("first");
    test::await(_cubit->generateMessage("second"));
    test::await(std::move(first));

    // Unlike a late answer, a late failure does take over the state, though only the state and the
    // error text: the newer answer remains.
    EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::error);
    EXPECT_EQ(_cubit->answerError(), "Too many requests");
    EXPECT_EQ(_cubit->answer(), "answer to second");
}

TEST_F(GPTCubitTest, GenerationFailuresAlwaysGiveAReadableText) {
    _startLoaded();
    struct Case {
        ScriptedAiService::Answer answer;
        std::string expected;
    };
    const Case cases[] = {
        {ScriptedAiService::error(422, "The question is empty."), "The question is empty."},
        {ScriptedAiService::raw(502, ""), GPTCubit::kServiceErrorText},
        {ScriptedAiService::dropped(), GPTCubit::kNoConnectionText},
        {ScriptedAiService::envelope(Json{{"model", "A"}}), GPTCubit::kUnreadableAnswerText},
    };
    for (const Case& c : cases) {
        _generation = [&c](const std::string&) { return c.answer; };
        test::await(_cubit->generateMessage("question"));
        EXPECT_EQ(_cubit->answerState(), AnswerLoadingState::error) << c.expected;
        EXPECT_EQ(_cubit->answerError(), c.expected);
    }
}

TEST_F(GPTCubitTest, ClearingTheSearchTextEmptiesTheAnswer) {
    _startLoaded();
    _search.text().set("price");
    test::await(_cubit->generateMessage("price"));
    ASSERT_EQ(_cubit->answer(), "answer to price");
    _takePublications();

    _search.text().set("price list");
    EXPECT_EQ(_cubit->answer(), "answer to price");
    _search.text().set("   ");

    EXPECT_EQ(_cubit->answer(), "");
    // One change, delivered as 1 then 0; the edit to "price list" adds none.
    EXPECT_EQ(_takePublications(), 2);
}

TEST_F(GPTCubitTest, CloseStopsFollowingTheSearchText) {
    _startLoaded();
    test::await(_cubit->generateMessage("price"));
    _cubit->close();

    _search.text().set("x");
    _search.text().set("");

    EXPECT_EQ(_cubit->answer(), "answer to price");
    EXPECT_TRUE(_cubit->isClosed());
}

TEST_F(GPTCubitTest, AnswerArrivingAfterTheHolderIsGoneTouchesNothing) {
    _startLoaded();
    _generation = [](const std::string& prompt) {
        return ScriptedAiService::envelope(Json{{"responseMessage", prompt}}, 200);
    };
    bool finished = false;
    // The task and the flag are parameters, not captures: the lambda is a temporary that ends with
    // this statement, while parameters live on in the coroutine. The flag itself is a reference,
    // so the test must wait for it before it returns.
    detach([](QCoro::Task<void> running, bool& done) -> QCoro::Task<void> {
        co_await running;
        done = true;
    }(_cubit->generateMessage("late"), finished));
    _cubit->close();
    // Destroys the closed cubit while its answer is still up to 200 ms away, and puts a new one in
    // its place.
    _cubit = std::make_unique<GPTCubit>(_repository, _search);

    EXPECT_TRUE(test::spinUntil([&] { return finished; }));
    EXPECT_EQ(_cubit->answer(), "");
}

}  // namespace
}  // namespace talvora
