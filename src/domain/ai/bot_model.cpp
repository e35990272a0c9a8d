#include "domain/ai/bot_model.h"

#include <cmath>
#include <limits>
#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {
namespace {

std::optional<std::int64_t> maxLengthOf(const nlohmann::json& json) {
    constexpr double twoTo63 = 9223372036854775808.0;
    const auto* value = json_reader::present(json, "maxLength");
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double truncated = std::trunc(value->get<double>());
        if (!(truncated >= -twoTo63 && truncated < twoTo63)) return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    return std::nullopt;
}

}  // namespace

BotModel::BotModel(Fields fields)
    : _id(std::move(fields.id)),
      _baseModel(std::move(fields.baseModel)),
      _temperature(fields.temperature),
      _topP(fields.topP),
      _presencePenalty(fields.presencePenalty),
      _frequencyPenalty(fields.frequencyPenalty),
      _maxLength(fields.maxLength),
      _defaultModel(fields.defaultModel),
      _stopSequences(std::move(fields.stopSequences)),
      _modelName(std::move(fields.modelName)),
      _modelDescription(std::move(fields.modelDescription)),
      _language(std::move(fields.language)),
      _trainingStatus(std::move(fields.trainingStatus)) {}

BotModel BotModel::copyWith(const Changes& changes) const {
    return BotModel({
        .id = changes.id.applyTo(_id),
        .baseModel = changes.baseModel.applyTo(_baseModel),
        .temperature = changes.temperature.applyTo(_temperature),
        .topP = changes.topP.applyTo(_topP),
        .presencePenalty = changes.presencePenalty.applyTo(_presencePenalty),
        .frequencyPenalty = changes.frequencyPenalty.applyTo(_frequencyPenalty),
        .maxLength = changes.maxLength.applyTo(_maxLength),
        .defaultModel = changes.defaultModel.value_or(_defaultModel),
        .stopSequences = changes.stopSequences.applyTo(_stopSequences),
        .modelName = changes.modelName.applyTo(_modelName),
        .modelDescription = changes.modelDescription.applyTo(_modelDescription),
        .language = changes.language.applyTo(_language),
        .trainingStatus = changes.trainingStatus.applyTo(_trainingStatus),
    });
}

BotModel BotModel::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "BotModel");
    return BotModel({
        .id = optText(json, "id"),
        .baseModel = optText(json, "baseModel"),
        .temperature = optRealOnly(json, "temperature"),
        .topP = optRealOnly(json, "topP"),
        .presencePenalty = optRealOnly(json, "presencePenalty"),
        .frequencyPenalty = optRealOnly(json, "frequencyPenalty"),
        .maxLength = maxLengthOf(json),
        .defaultModel = optBool(json, "defaultModel").value_or(false),
        .stopSequences = optText(json, "stopSequences"),
        .modelName = optText(json, "modelName"),
        .modelDescription = optText(json, "modelDescription"),
        .language = optText(json, "language"),
        .trainingStatus = optText(json, "trainingStatus"),
    });
}

nlohmann::ordered_json BotModel::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = value(_id);
    json["baseModel"] = value(_baseModel);
    json["temperature"] = value(_temperature);
    json["topP"] = value(_topP);
    json["presencePenalty"] = value(_presencePenalty);
    json["frequencyPenalty"] = value(_frequencyPenalty);
    json["maxLength"] = value(_maxLength);
    json["defaultModel"] = _defaultModel;
    json["stopSequences"] = value(_stopSequences);
    json["modelName"] = value(_modelName);
    json["modelDescription"] = value(_modelDescription);
    json["language"] = value(_language);
    json["trainingStatus"] = value(_trainingStatus);
    return json;
}

std::size_t BotModel::hash() const {
    return HashBuilder("BotModel")
        .add(_id)
        .add(_baseModel)
        .add(_temperature)
        .add(_topP)
        .add(_presencePenalty)
        .add(_frequencyPenalty)
        .add(_maxLength)
        .add(_defaultModel)
        .add(_stopSequences)
        .add(_modelName)
        .add(_modelDescription)
        .add(_language)
        .add(_trainingStatus)
        .value();
}

std::string BotModel::toString() const {
    return text_form::Builder("BotModel")
        .field("id", _id)
        .field("baseModel", _baseModel)
        .field("temperature", _temperature)
        .field("topP", _topP)
        .field("presencePenalty", _presencePenalty)
        .field("frequencyPenalty", _frequencyPenalty)
        .field("maxLength", _maxLength)
        .field("defaultModel", _defaultModel)
        .field("stopSequences", _stopSequences)
        .field("modelName", _modelName)
        .field("modelDescription", _modelDescription)
        .field("language", _language)
        .field("trainingStatus", _trainingStatus)
        .str();
}

}  // namespace talvora
