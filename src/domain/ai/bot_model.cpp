/*
 * Implements the model record by passing a whole Fields bundle through a single constructor, both
 * for direct construction and for copyWith. Reading, writing, hashing and the text form go to the
 * fields templates, driven by the describe() table.
 */
#include "domain/ai/bot_model.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

// The texts are moved out of the by-value bundle; the optional numbers and the flag are cheap to
// copy. Nothing is checked here, so a range limit on a value such as temperature has to be kept by
// the caller.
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
    // applyTo gets the current optional and returns the one to store, which lets a change also
    // clear a member. defaultModel cannot be null, so value_or suffices: an unset change keeps the
    // flag, while an explicit false turns it off. The entries must stay in the declaration order
    // of Fields.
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

BotModel BotModel::fromJson(const nlohmann::json& json) { return fields::fromJson<BotModel>(json); }

nlohmann::ordered_json BotModel::toJson() const { return fields::toJson(*this); }

std::size_t BotModel::hash() const { return fields::hash(*this); }

std::string BotModel::toString() const { return fields::toString(*this); }

}  // namespace talvora
