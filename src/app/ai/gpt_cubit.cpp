/*
 * Loads the bot list, keeps the chosen bot and model, and fetches the answer to a prompt. Methods
 * change the fields first and then announce it through _setState(), since the published number
 * carries no data. Both coroutines hold their own repository pointer across the wait and look at
 * the lifetime watch before touching a member again. The search text is followed too: once it
 * becomes blank, the last answer is cleared.
 */
#include "app/ai/gpt_cubit.h"

#include <QString>

#include "core/failure.h"

namespace talvora {
namespace {

// Whitespace alone counts as blank, so a prompt of two spaces is treated like an empty one.
bool isBlank(const std::string& text) {
    return QString::fromStdString(text).trimmed().isEmpty();
}

// The operator always gets a readable text, never an empty error.
std::string messageOf(const HttpFailure& failure) {
    const auto message = failure.serviceMessage();
    if (message && !isBlank(*message)) return *message;
    return failure.hasResponse() ? GPTCubit::kServiceErrorText : GPTCubit::kNoConnectionText;
}

}  // namespace

GPTCubit::GPTCubit(std::shared_ptr<BotsRepository> repository, SearchController& search)
    : StateHolder(0), _repository(std::move(repository)), _search(search) {
    _init();
}

GPTCubit::~GPTCubit() {
    // close() resets the id, so after it nothing is removed a second time here.
    if (_listenerId) _search.text().removeListener(*_listenerId);
}

void GPTCubit::_init() {
    _listenerId = _search.text().addListener(
        [this](const std::string& text) { _contollerListener(text); });
}

void GPTCubit::_contollerListener(const std::string& text) {
    if (!isBlank(text)) return;
    _answer.clear();
    _setState();
}

void GPTCubit::_setState() {
    // Two publications, so that every observer sees a change whatever the fields hold.
    publish(1);
    publish(0);
}

QCoro::Task<void> GPTCubit::start() {
    const auto alive = _lifetime.watch();
    // The local copy keeps the repository alive during the wait even if this object is destroyed
    // meanwhile.
    const auto repository = _repository;
    _loadingState = GptLoadingState::loading;
    _setState();

    std::vector<Bot> bots;
    // The catch clauses fill only this local: they run before the lifetime check, when the members
    // may already be gone.
    std::optional<std::string> failureText;
    try {
        bots = co_await repository->getBots();
    } catch (const HttpFailure& failure) {
        failureText = messageOf(failure);
    } catch (const DecodingFailure&) {
        // Left unhandled it would keep the tab loading for good.
        failureText = kUnreadableAnswerText;
    }
    if (alive.ended()) co_return;

    if (failureText) {
        _loadingState = GptLoadingState::error;
        _loadingError = *failureText;
        _setState();
        co_return;
    }
    _bots = std::move(bots);
    _loadingState = GptLoadingState::data;
    if (!_bots.empty()) {
        _selectedBot = _bots.front();
        if (!_selectedBot->models().empty()) _selectedModel = _selectedBot->models().front();
    }
    _setState();
}

void GPTCubit::selectBot(const Bot& bot) {
    _selectedBot = bot;
    if (!bot.models().empty()) _selectedModel = bot.models().front();
    _setState();
}

void GPTCubit::selectModel(const BotModel& model) {
    _selectedModel = model;
    _setState();
}

QCoro::Task<void> GPTCubit::generateMessage(std::string prompt) {
    // Counted before the blank check, so a blank prompt also outdates an answer under way: request
    // 1 waits, a blank prompt raises the counter to 2, and on resuming 2 != 1 drops the result.
    ++_requestCounter;
    if (isBlank(prompt)) {
        // Ends any answer still loading (its result is dropped): no spinner may keep turning.
        const bool wasLoading = _answerState == AnswerLoadingState::loading;
        _answerState = AnswerLoadingState::data;
        if (wasLoading) _setState();
        co_return;
    }
    if (!_selectedBot || !_selectedModel) co_return;

    const auto alive = _lifetime.watch();
    const auto repository = _repository;
    _answerState = AnswerLoadingState::loading;
    _setState();
    const std::int64_t requestNumber = _requestCounter;

    std::string result;
    std::optional<std::string> failureText;
    try {
        result = co_await repository->generateMessage(_selectedBot->licenseId(), *_selectedModel,
                                                      prompt);
    } catch (const HttpFailure& failure) {
        failureText = messageOf(failure);
    } catch (const DecodingFailure&) {
        failureText = kUnreadableAnswerText;
    }
    if (alive.ended()) co_return;

    if (failureText) {
        // A failure shows even when newer prompts have been sent since.
        _answerError = *failureText;
        _answerState = AnswerLoadingState::error;
        _setState();
        co_return;
    }
    // Checked after the failure branch, so only successful answers are dropped as outdated; the
    // newer request sets the state itself.
    if (_requestCounter != requestNumber) co_return;
    _answer = std::move(result);
    _answerState = AnswerLoadingState::data;
    _setState();
}

void GPTCubit::close() {
    if (_listenerId) {
        _search.text().removeListener(*_listenerId);
        _listenerId.reset();
    }
    StateHolder::close();
}

}  // namespace talvora
