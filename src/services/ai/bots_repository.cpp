/*
 * Finds the AI bots among the service's licences and asks a chosen model for text. The list is
 * built in two passes: the licence answer gives the candidates, then the models of each are
 * fetched and parsed, and a bot stays only with at least one. The API client hands back both model
 * answers as plain JSON, so their shape is checked here.
 */
#include "services/ai/bots_repository.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/logger.h"
#include "domain/common/json_field_error.h"
#include "domain/common/json_reader.h"

namespace talvora {

using Json = nlohmann::json;

BotsRepository::BotsRepository(std::unique_ptr<ApiService> api) : _api(std::move(api)) {}

BotsRepository::~BotsRepository() = default;

QCoro::Task<std::vector<Bot>> BotsRepository::getBots() {
    const auto licenses = co_await _api->getLicenses();
    if (!licenses.data) co_return std::vector<Bot>{};

    // All candidates are collected before the first model request, and the bots that remain keep
    // this order.
    std::vector<Bot> candidates;
    for (const LicenseData& license : *licenses.data) {
        if (!license.app()) continue;
        for (const LicenseApp& app : *license.app()) {
            if (app.type() != AppType::zelko) continue;
            candidates.emplace_back(license.licenseId().value_or(0), app.name().value_or(""),
                                    ImmutableList<BotModel>{});
        }
    }

    std::vector<Bot> bots;
    // The requests run one after another. A failure of the three types caught below costs only
    // this bot; another exception ends the whole call.
    for (const Bot& bot : candidates) {
        std::vector<BotModel> models;
        std::optional<std::string> failure;
        try {
            models = co_await _getModels(bot.licenseId());
        } catch (const Failure& e) {
            failure = e.what();
        } catch (const JsonFieldError& e) {
            failure = e.what();
        } catch (const Json::exception& e) {
            failure = e.what();
        }
        if (failure) {
            // The bot just disappears from the list; the log is the only place that says why.
            printToLog("AI bot \"" + bot.name() + "\" of licence " +
                       std::to_string(bot.licenseId()) +
                       " left out, its models failed: " + *failure);
            continue;
        }
        if (models.empty()) continue;
        bots.push_back(bot.copyWith({.models = ImmutableList<BotModel>(std::move(models))}));
    }
    co_return bots;
}

QCoro::Task<std::vector<BotModel>> BotsRepository::_getModels(std::int64_t licenseId) {
    const Json body = co_await _api->getBotModels(licenseId);
    // at() throws a Json exception when a key is absent, which getBots catches. The reference
    // points into body, which stays in this coroutine's frame.
    const Json& items = body.at("data").at("items");
    if (!items.is_array()) throw JsonFieldError("data.items", "not an array");
    std::vector<BotModel> models;
    models.reserve(items.size());
    // One model that cannot be read fails the whole list. For A, B (default), C, D (default) the
    // result is B, D, A, C.
    for (const Json& item : items) models.push_back(BotModel::fromJson(item));
    // Several defaults keep their listed order among themselves.
    std::stable_partition(models.begin(), models.end(),
                          [](const BotModel& model) { return model.defaultModel(); });
    co_return models;
}

// The chat holds this prompt alone, so no earlier exchange goes with it.
GenerateMessageRequest BotsRepository::requestFor(const BotModel& model,
                                                  const std::string& prompt) {
    return GenerateMessageRequest({
        .chat = ImmutableList<ChatRequest>{ChatRequest(ChatRequest::userRole, prompt)},
        .temperature = model.temperature().value_or(0.0),
        .topP = model.topP().value_or(0.0),
        .presencePenalty = model.presencePenalty().value_or(0.0),
        .frequencyPenalty = model.frequencyPenalty().value_or(0.0),
        .maxLength = model.maxLength().value_or(0),
        .stopSequences = model.stopSequences().value_or(""),
    });
}

QCoro::Task<std::string> BotsRepository::generateMessage(std::int64_t licenseId, BotModel model,
                                                         std::string prompt) {
    const Json body = co_await _api->generateMessage(requestFor(model, prompt), licenseId,
                                                     model.id().value_or(""));
    // Each step gives null when the one before it has nothing usable, so an array as body or a
    // number as data ends in the same DecodingFailure. An empty string still counts as text.
    const Json* data = body.is_object() ? json_reader::present(body, "data") : nullptr;
    const Json* message =
        data && data->is_object() ? json_reader::present(*data, "responseMessage") : nullptr;
    if (!message || !message->is_string()) {
        throw DecodingFailure("The generation answer has no text at data.responseMessage");
    }
    co_return message->get<std::string>();
}

}  // namespace talvora
