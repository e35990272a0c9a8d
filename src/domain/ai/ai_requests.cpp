#include <utility>

#include "domain/ai/bot.h"
#include "domain/ai/chat_request.h"
#include "domain/ai/generate_message_request.h"
#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {
namespace {

double requiredNumber(const nlohmann::json& json, const char* key) {
    const auto& value = json_reader::requiredMember(json, key);
    if (!value.is_number())
        throw JsonFieldError(key, "expected a number, got " + json_reader::kindName(value));
    return value.get<double>();
}

}  // namespace

Bot::Bot(std::int64_t licenseId, std::string name, ImmutableList<BotModel> models)
    : _licenseId(licenseId), _name(std::move(name)), _models(std::move(models)) {}

Bot Bot::copyWith(const Changes& changes) const {
    return Bot(changes.licenseId.value_or(_licenseId), changes.name.value_or(_name),
               changes.models.value_or(_models));
}

nlohmann::ordered_json Bot::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["licenseId"] = _licenseId;
    json["name"] = _name;
    json["models"] = json_writer::value(_models);
    return json;
}

std::size_t Bot::hash() const {
    return HashBuilder("Bot").add(_licenseId).add(_name).add(_models).value();
}

std::string Bot::toString() const {
    return text_form::Builder("Bot")
        .field("licenseId", _licenseId)
        .field("name", _name)
        .field("models", _models)
        .str();
}

ChatRequest::ChatRequest(std::string role, std::string content)
    : _role(std::move(role)), _content(std::move(content)) {}

ChatRequest ChatRequest::copyWith(const Changes& changes) const {
    return ChatRequest(changes.role.value_or(_role), changes.content.value_or(_content));
}

ChatRequest ChatRequest::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "ChatRequest");
    return ChatRequest(requiredText(json, "role"), requiredText(json, "content"));
}

nlohmann::ordered_json ChatRequest::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["role"] = _role;
    json["content"] = _content;
    return json;
}

std::size_t ChatRequest::hash() const {
    return HashBuilder("ChatRequest").add(_role).add(_content).value();
}

std::string ChatRequest::toString() const {
    return text_form::Builder("ChatRequest").field("role", _role).field("content", _content).str();
}

GenerateMessageRequest::GenerateMessageRequest(Fields fields)
    : _chat(std::move(fields.chat)),
      _temperature(fields.temperature),
      _topP(fields.topP),
      _presencePenalty(fields.presencePenalty),
      _frequencyPenalty(fields.frequencyPenalty),
      _maxLength(fields.maxLength),
      _stopSequences(std::move(fields.stopSequences)) {}

GenerateMessageRequest GenerateMessageRequest::copyWith(const Changes& changes) const {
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
    using namespace json_reader;
    requireObject(json, "GenerateMessageRequest");
    return GenerateMessageRequest({
        .chat = list<ChatRequest>(requiredMember(json, "chat"), "chat", &ChatRequest::fromJson),
        .temperature = requiredNumber(json, "temperature"),
        .topP = requiredNumber(json, "topP"),
        .presencePenalty = requiredNumber(json, "presencePenalty"),
        .frequencyPenalty = requiredNumber(json, "frequencyPenalty"),
        .maxLength = requiredInt(json, "maxLength"),
        .stopSequences = requiredText(json, "stopSequences"),
    });
}

nlohmann::ordered_json GenerateMessageRequest::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["chat"] = json_writer::value(_chat);
    json["temperature"] = _temperature;
    json["topP"] = _topP;
    json["presencePenalty"] = _presencePenalty;
    json["frequencyPenalty"] = _frequencyPenalty;
    json["maxLength"] = _maxLength;
    json["stopSequences"] = _stopSequences;
    return json;
}

std::size_t GenerateMessageRequest::hash() const {
    return HashBuilder("GenerateMessageRequest")
        .add(_chat)
        .add(_temperature)
        .add(_topP)
        .add(_presencePenalty)
        .add(_frequencyPenalty)
        .add(_maxLength)
        .add(_stopSequences)
        .value();
}

std::string GenerateMessageRequest::toString() const {
    return text_form::Builder("GenerateMessageRequest")
        .field("chat", _chat)
        .field("temperature", _temperature)
        .field("topP", _topP)
        .field("presencePenalty", _presencePenalty)
        .field("frequencyPenalty", _frequencyPenalty)
        .field("maxLength", _maxLength)
        .field("stopSequences", _stopSequences)
        .str();
}

}  // namespace talvora
