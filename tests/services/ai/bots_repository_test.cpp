/*
 * Checks how bots are put together from the licence list and the model lists, and how a generation
 * call is written and its answer decoded. Each test scripts the service by request path, waits for
 * the repository's result and then compares the bots, the recorded request or the failure. Bots
 * follow the order of the accounts and of the apps within them, which the indexed checks rely on.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_fixture.h"
#include "core/failure.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::app;
using test::Json;
using test::license;
using test::modelJson;
using test::modelsAnswer;
using test::ScriptedAiService;

class BotsRepositoryTest : public test::AiFixture {};

// A model without an id is listed as "?", so it still counts in a comparison instead of shortening
// the list.
std::vector<std::string> modelIds(const Bot& bot) {
    std::vector<std::string> ids;
    for (const auto& model : bot.models()) ids.push_back(model.id().value_or("?"));
    return ids;
}

// Six accounts lead to two bots. Licence 1 gives "Sales" but nothing for its webchat app, 2 has no
// models, 3 fails, 4 has no app list and 5 answers without items. The last one, with null for its
// id, still gives a bot.
TEST_F(BotsRepositoryTest, KeepsOnlyZelkoAppsThatHaveReadableModels) {
    _service.setHandler([](const ScriptedAiService::Request& request) {
        if (request.path == "/v1/licenses") {
            return ScriptedAiService::envelope(Json::array({
                license(1, Json::array({app("Chat", "webchat"), app("Sales", "zelko")})),
                license(2, Json::array({app("Empty", "zelko")})),
                license(3, Json::array({app("Broken", "zelko")})),
                license(4, nullptr),
                license(5, Json::array({app("Malformed", "zelko"), app("Second", "zelko")})),
                Json{{"licenseId", nullptr}, {"app", Json::array({Json{{"type", "zelko"}}})}},
            }));
        }
        if (isModels(request, 1)) return modelsAnswer(Json::array({modelJson("m1")}));
        if (isModels(request, 2)) return modelsAnswer(Json::array());
        if (isModels(request, 3)) return ScriptedAiService::error(500, "models are down");
        // Status 200 without an items list counts as a failed model list. Both apps of licence 5
        // ask for this same path, so both are dropped and logged.
        if (isModels(request, 5)) return ScriptedAiService::envelope(Json{{"total", 1}});
        // The account with a null id asks for its models under licence 0, so the handler must know
        // that path too.
        if (isModels(request, 0)) return modelsAnswer(Json::array({modelJson("z")}));
        return ScriptedAiService::error(404, "unexpected");
    });

    // The capture has to be in place before the call, as the lines it checks are written while the
    // bots are loaded.
    test::LogCapture log;
    const auto bots = test::await(_repository->getBots());

    // A bot left out for failed models says so, naming itself and the failure; an empty list
    // of models is no failure.
    std::vector<std::string> dropped;
    for (const auto& line : log.lines()) {
        if (line.find("left out") != std::string::npos) dropped.push_back(line);
    }
    // ASSERT ends the test on a wrong count, which keeps the indexes below in range.
    ASSERT_EQ(dropped.size(), 3u) << log.joined();
    EXPECT_NE(dropped[0].find("\"Broken\" of licence 3"), std::string::npos) << dropped[0];
    EXPECT_NE(dropped[0].find("500"), std::string::npos) << dropped[0];
    EXPECT_NE(dropped[1].find("\"Malformed\" of licence 5"), std::string::npos) << dropped[1];
    EXPECT_NE(dropped[2].find("\"Second\" of licence 5"), std::string::npos) << dropped[2];

    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0].licenseId(), 1);
    EXPECT_EQ(bots[0].name(), "Sales");
    EXPECT_EQ(modelIds(bots[0]), std::vector<std::string>{"m1"});
    // A null id and a null name read as 0 and "".
    EXPECT_EQ(bots[1].licenseId(), 0);
    EXPECT_EQ(bots[1].name(), "");
}

TEST_F(BotsRepositoryTest, TwoZelkoAppsOfOneAccountGiveTwoBots) {
    _service.setHandler([](const ScriptedAiService::Request& request) {
        if (request.path == "/v1/licenses") {
            return ScriptedAiService::envelope(
                Json::array({license(7, Json::array({app("One", "zelko"), app("Two", "zelko")}))}));
        }
        // Both apps share licence 7 and so the same model path; the bots differ only by app name.
        return modelsAnswer(Json::array({modelJson("m")}));
    });

    const auto bots = test::await(_repository->getBots());

    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0].name(), "One");
    EXPECT_EQ(bots[1].name(), "Two");
    EXPECT_EQ(bots[1].licenseId(), 7);
}

TEST_F(BotsRepositoryTest, DefaultModelComesFirstOthersKeepTheirOrder) {
    _service.setHandler([](const ScriptedAiService::Request& request) {
        if (request.path == "/v1/licenses")
            return ScriptedAiService::envelope(Json::array({license(1, Json::array({app("Bot", "zelko")}))}));
        // B is the default, so A, B, C becomes B, A, C: only the default moves.
        return modelsAnswer(Json::array({modelJson("A"), modelJson("B", true), modelJson("C")}));
    });

    const auto bots = test::await(_repository->getBots());

    ASSERT_EQ(bots.size(), 1u);
    EXPECT_EQ(modelIds(bots[0]), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(BotsRepositoryTest, NoAccountsOrNoZelkoAppGiveAnEmptyList) {
    for (const Json& data : {Json(nullptr), Json::array({license(1, Json::array({app("Chat", "amo")}))})}) {
        // The handler stays in the service after this pass of the loop, so it holds its own copy
        // of the data.
        _service.setHandler([data](const ScriptedAiService::Request&) { return ScriptedAiService::envelope(data); });
        EXPECT_TRUE(test::await(_repository->getBots()).empty()) << data.dump();
    }
}

// Unlike a failed model list, which only costs its own bot, a failed licence list makes the whole
// call throw.
TEST_F(BotsRepositoryTest, FailureOfTheAccountListPassesOn) {
    _service.setHandler([](const ScriptedAiService::Request&) { return ScriptedAiService::error(500, "down"); });
    try {
        test::await(_repository->getBots());
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.status(), 500);
        EXPECT_EQ(failure.serviceMessage(), "down");
    }
}

// The generation body: the model's values, and the defaults for the null ones.
TEST_F(BotsRepositoryTest, GenerationBodyCarriesTheModelValuesWithDefaults) {
    struct Case {
        const char* name;
        Json changes;  // applied over modelJson("m")
        double temperature;
        double topP;
        std::int64_t maxLength;
        std::string stopSequences;
    };
    // Each row changes some fields of the model and gives the four values expected in the body.
    // Fields left alone keep those of modelJson: 0.5, 0.9, 256 and "###". In the first row the
    // integer 1 is not taken as a real number, so temperature falls to its default 0.0.
    const Case cases[] = {
        {"integer temperature reads as null", {{"temperature", 1}}, 0.0, 0.9, 256, "###"},
        {"real temperature is kept", {{"temperature", 1.0}}, 1.0, 0.9, 256, "###"},
        {"real maxLength is truncated", {{"maxLength", 512.9}}, 0.5, 0.9, 512, "###"},
        {"nulls take the defaults",
         {{"topP", nullptr}, {"maxLength", nullptr}, {"stopSequences", nullptr}},
         0.5, 0.0, 0, ""},
    };
    _service.setHandler([](const ScriptedAiService::Request&) {
        return ScriptedAiService::envelope(Json{{"responseMessage", "ok"}});
    });

    for (const Case& c : cases) {
        // The space and the slash in the id must reach the path as %20 and %2F, or the slash would
        // split the segment in two.
        Json json = modelJson("m 1/x");
        json.update(c.changes);
        const auto answer = test::await(_repository->generateMessage(42, BotModel::fromJson(json), " Hi? "));
        EXPECT_EQ(answer, "ok");

        const auto& request = _service.requests().back();
        EXPECT_EQ(request.method, "POST") << c.name;
        EXPECT_EQ(request.path, "/v1/licenses/42/apps/zelko/ai/models/m%201%2Fx/generateMessage") << c.name;
        const Json& body = request.body;
        // The prompt keeps its outer spaces; nothing trims it on the way.
        EXPECT_EQ(body["chat"], Json::parse(R"([{"role": "user", "content": " Hi? "}])")) << c.name;
        // Whole values need their decimal point in the body: a 1.0 written as 1 would be parsed as
        // an integer and fail here.
        EXPECT_TRUE(body["temperature"].is_number_float()) << c.name;
        EXPECT_EQ(body["temperature"].get<double>(), c.temperature) << c.name;
        EXPECT_EQ(body["topP"].get<double>(), c.topP) << c.name;
        EXPECT_TRUE(body["maxLength"].is_number_integer()) << c.name;
        EXPECT_EQ(body["maxLength"].get<std::int64_t>(), c.maxLength) << c.name;
        EXPECT_EQ(body["stopSequences"], c.stopSequences) << c.name;
    }
}

TEST_F(BotsRepositoryTest, AnswerWithoutTextIsADecodingFailure) {
    // The text may be missing, be null, or have no data object around it; all three end in the
    // same failure type despite status 200.
    for (const Json& data : {Json{{"model", "m"}}, Json{{"responseMessage", nullptr}}, Json(nullptr)}) {
        _service.setHandler([data](const ScriptedAiService::Request&) { return ScriptedAiService::envelope(data); });
        EXPECT_THROW(test::await(_repository->generateMessage(1, BotModel::fromJson(modelJson("m")), "q")),
                     DecodingFailure)
            << data.dump();
    }
}

}  // namespace
}  // namespace talvora
