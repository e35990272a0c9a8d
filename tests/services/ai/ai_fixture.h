/*
 * Builds the JSON pieces of licence and model answers, and the fixture that drives a
 * BotsRepository through a real ApiService to a scripted HTTP service. A test sets a handler on
 * the service, calls the repository and compares what comes back. Inside a handler, isModels tells
 * one licence's model call from another's.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "services/ai/scripted_ai_service.h"
#include "core/locator.h"
#include "services/ai/bots_repository.h"

namespace talvora::test {

using Json = nlohmann::json;

inline Json modelJson(const std::string& id, bool isDefault = false) {
    return Json{{"id", id},          {"baseModel", "base"}, {"temperature", 0.5},
                {"topP", 0.9},       {"presencePenalty", 0.1}, {"frequencyPenalty", 0.2},
                {"maxLength", 256},  {"defaultModel", isDefault}, {"stopSequences", "###"},
                {"modelName", "Model " + id}, {"modelDescription", nullptr}, {"language", "en"},
                {"trainingStatus", "ready"}};
}

// The app list is any Json value, so a test can pass null for an account without one.
inline Json license(std::int64_t id, Json apps) {
    return Json{{"licenseId", id}, {"licenseTo", nullptr}, {"licenseName", "Account"},
                {"meOwner", true}, {"status", nullptr},    {"app", std::move(apps)}};
}

inline Json app(const std::string& name, const std::string& type) {
    return Json{{"name", name}, {"type", type}};
}

inline ScriptedAiService::Answer modelsAnswer(Json items) {
    return ScriptedAiService::envelope(Json{{"items", std::move(items)}, {"total", 0}});
}

// A repository whose client talks to a scripted service on the loopback interface.
class AiFixture : public ::testing::Test {
protected:
    // The service is declared first, so it already listens when its port is read here. The
    // repository, declared last, is released before the registry and the service are destroyed.
    AiFixture() : _registry("nix") {
        BuildSettings settings;
        settings.apiBaseUrl = _service.baseUrl();
        _repository = std::make_shared<BotsRepository>(std::make_unique<ApiService>(settings, _registry));
    }

    static bool isModels(const ScriptedAiService::Request& request, std::int64_t licenseId) {
        return request.path == "/v1/licenses/" + std::to_string(licenseId) + "/apps/zelko/ai/models";
    }

    ScriptedAiService _service;
    ServiceLocator _registry;
    std::shared_ptr<BotsRepository> _repository;
};

}  // namespace talvora::test
