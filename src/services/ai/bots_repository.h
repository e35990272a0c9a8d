#pragma once

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/ai/bot.h"
#include "domain/ai/bot_model.h"
#include "services/api/api_service.h"

namespace talvora {

// The company's AI bots and the generation of answers, over its own API client.
class BotsRepository {
public:
    explicit BotsRepository(std::unique_ptr<ApiService> api);
    virtual ~BotsRepository();
    BotsRepository(const BotsRepository&) = delete;
    BotsRepository& operator=(const BotsRepository&) = delete;

    // The zelko apps of every account that have at least one model, the default model first.
    // A bot whose models cannot be read is left out; a failure of the account list passes on.
    virtual QCoro::Task<std::vector<Bot>> getBots();

    // The model's answer to one user message. Null sampling values are sent as 0; an answer
    // without text raises DecodingFailure.
    virtual QCoro::Task<std::string> generateMessage(std::int64_t licenseId, BotModel model,
                                                     std::string prompt);

    // The request body for a prompt, with the defaults for the model's missing values.
    static GenerateMessageRequest requestFor(const BotModel& model, const std::string& prompt);

private:
    QCoro::Task<std::vector<BotModel>> _getModels(std::int64_t licenseId);

    std::unique_ptr<ApiService> _api;
};

}  // namespace talvora
