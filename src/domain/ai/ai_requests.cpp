/*
 * Implements the bot record and the two records that make up a generation request, all as
 * immutable values. Constructors take their arguments by value and move them into the members, and
 * copyWith builds a changed copy through the same constructor. JSON, hash and text forms are
 * delegated to the fields templates, which work from the record's describe() table, so a new
 * member has to be added to the constructor, copyWith and describe() together.
 */
#include <utility>

#include "domain/ai/bot.h"
#include "domain/ai/chat_request.h"
#include "domain/ai/generate_message_request.h"
#include "domain/common/described.h"

namespace talvora {

Bot::Bot(std::int64_t licenseId, std::string name, ImmutableList<BotModel> models)
    : _licenseId(licenseId), _name(std::move(name)), _models(std::move(models)) {}

// An empty optional keeps the current value. With only name set to "B", a bot (7, "A", models)
// becomes (7, "B", models). A given list replaces the old one whole, and an empty list counts as
// given.
Bot Bot::copyWith(const Changes& changes) const {
    return Bot(changes.licenseId.value_or(_licenseId), changes.name.value_or(_name),
               changes.models.value_or(_models));
}

nlohmann::ordered_json Bot::toJson() const { return fields::toJson(*this); }

std::string Bot::toString() const { return fields::toString(*this); }

ChatRequest::ChatRequest(std::string role, std::string content)
    : _role(std::move(role)), _content(std::move(content)) {}

// An empty string is a value and replaces the old text; only an unset optional keeps it.
ChatRequest ChatRequest::copyWith(const Changes& changes) const {
    return ChatRequest(changes.role.value_or(_role), changes.content.value_or(_content));
}

ChatRequest ChatRequest::fromJson(const nlohmann::json& json) {
    return fields::fromJson<ChatRequest>(json);
}

nlohmann::ordered_json ChatRequest::toJson() const { return fields::toJson(*this); }

std::size_t ChatRequest::hash() const { return fields::hash(*this); }

std::string ChatRequest::toString() const { return fields::toString(*this); }

// Fields arrives by value, so the list and the text can be moved out of it while the numbers are
// simply copied.
GenerateMessageRequest::GenerateMessageRequest(Fields fields)
    : _chat(std::move(fields.chat)),
      _temperature(fields.temperature),
      _topP(fields.topP),
      _presencePenalty(fields.presencePenalty),
      _frequencyPenalty(fields.frequencyPenalty),
      _maxLength(fields.maxLength),
      _stopSequences(std::move(fields.stopSequences)) {}

GenerateMessageRequest GenerateMessageRequest::copyWith(const Changes& changes) const {
    // Designated initializers must follow the declaration order of Fields. A member left out here
    // would compile and silently fall back to its default in Fields, such as 0.0, instead of
    // keeping the current value.
    return GenerateMessageRequest({
        .chat = changes.chat.value_or(_chat),
        .temperature = changes.temperature.value_or(_temperature),
        .topP = changes.topP.value_or(_topP),
        .presencePenalty = changes.presencePenalty.value_or(_presencePenalty),
        .frequencyPenalty = changes.frequencyPenalty.value_or(_frequencyPenalty),
        .maxLength = changes.maxLength.value_or(_maxLength),
        .stopSequences = changes.stopSequences.value_or(_stopSequences),
    });
}

GenerateMessageRequest GenerateMessageRequest::fromJson(const nlohmann::json& json) {
    return fields::fromJson<GenerateMessageRequest>(json);
}

nlohmann::ordered_json GenerateMessageRequest::toJson() const { return fields::toJson(*this); }

std::size_t GenerateMessageRequest::hash() const { return fields::hash(*this); }

std::string GenerateMessageRequest::toString() const { return fields::toString(*this); }

}  // namespace talvora
