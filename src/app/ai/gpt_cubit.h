#pragma once

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/wiring/search_controller.h"
#include "core/lifetime.h"
#include "core/state_holder.h"
#include "domain/ai/bot.h"
#include "domain/ai/bot_model.h"
#include "services/ai/bots_repository.h"

namespace talvora {

enum class GptLoadingState { initial, loading, data, error };
enum class AnswerLoadingState { initial, loading, data, error };

// The AI tab: the bot list, the chosen bot and model, and the answer to the last prompt.
// The published state is a bare tick (1, then 0) after every change; views read the fields.
class GPTCubit : public StateHolder<int> {
public:
    // Shown when the service gave no message of its own.
    static constexpr const char* kNoConnectionText =
        "The service cannot be reached. Check the connection and try again.";
    static constexpr const char* kServiceErrorText =
        "The service could not complete the request. Try again later.";
    static constexpr const char* kUnreadableAnswerText =
        "The service sent an answer that cannot be read. Try again later.";

    // Follows `search` from now until close().
    GPTCubit(std::shared_ptr<BotsRepository> repository,
             SearchController& search = searchController());
    ~GPTCubit() override;

    const std::vector<Bot>& bots() const { return _bots; }
    GptLoadingState loadingState() const { return _loadingState; }
    AnswerLoadingState answerState() const { return _answerState; }
    const std::string& answer() const { return _answer; }
    const std::string& loadingError() const { return _loadingError; }
    const std::string& answerError() const { return _answerError; }
    const std::optional<Bot>& selectedBot() const { return _selectedBot; }
    const std::optional<BotModel>& selectedModel() const { return _selectedModel; }
    std::int64_t requestCounter() const { return _requestCounter; }

    // Loads the bots and preselects the first bot with its first model.
    QCoro::Task<void> start();
    void selectBot(const Bot& bot);
    void selectModel(const BotModel& model);
    // Asks the selected model; only the newest request's answer is kept. Start it with detach.
    QCoro::Task<void> generateMessage(std::string prompt);

    // Stops following the search text, then closes the state holder.
    void close() override;

private:
    void _init();
    void _contollerListener(const std::string& text);
    void _setState();

    std::shared_ptr<BotsRepository> _repository;
    SearchController& _search;
    std::optional<int> _listenerId;

    std::vector<Bot> _bots;
    GptLoadingState _loadingState = GptLoadingState::initial;
    AnswerLoadingState _answerState = AnswerLoadingState::initial;
    std::string _answer;
    std::string _loadingError;
    std::string _answerError;
    std::optional<Bot> _selectedBot;
    std::optional<BotModel> _selectedModel;
    std::int64_t _requestCounter = 0;
    // Coroutines check it after every wait: the holder may be gone by then.
    Lifetime _lifetime;  // last: ends before the members a resumed coroutine would use
};

}  // namespace talvora
