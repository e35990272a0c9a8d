/*
 * Describes a language model whose settings may be unknown: apart from the default flag, every
 * member is an optional. A value is built either from Fields through the public constructor or
 * from JSON through the private default constructor and the describe() table. After that it is
 * read through const accessors and varied through copyWith. The same table serves reading,
 * writing, hashing and the text form, so these four stay in step.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/json_reader.h"
#include "domain/common/record.h"
#include "domain/common/update.h"

namespace talvora {

// One language model of a bot, as the service lists it.
class BotModel {
public:
    using IsDomainRecord = void;

    // Named construction arguments. With this many members of the same types, a positional
    // constructor would let two values be swapped unnoticed; here an omitted member is simply
    // null, or false for the flag.
    struct Fields {
        std::optional<std::string> id{};
        std::optional<std::string> baseModel{};
        std::optional<double> temperature{};
        std::optional<double> topP{};
        std::optional<double> presencePenalty{};
        std::optional<double> frequencyPenalty{};
        std::optional<std::int64_t> maxLength{};
        bool defaultModel = false;
        std::optional<std::string> stopSequences{};
        std::optional<std::string> modelName{};
        std::optional<std::string> modelDescription{};
        std::optional<std::string> language{};
        std::optional<std::string> trainingStatus{};
    };

    // A nullable member needs three outcomes: keep, set to a value, or set to null. A plain
    // std::optional can express just two of them, so these members use Update.
    struct Changes {
        Update<std::string> id{};
        Update<std::string> baseModel{};
        Update<double> temperature{};
        Update<double> topP{};
        Update<double> presencePenalty{};
        Update<double> frequencyPenalty{};
        Update<std::int64_t> maxLength{};
        // Never null in the record, so two outcomes are enough: unset keeps the flag, true or
        // false replaces it.
        std::optional<bool> defaultModel{};
        Update<std::string> stopSequences{};
        Update<std::string> modelName{};
        Update<std::string> modelDescription{};
        Update<std::string> language{};
        Update<std::string> trainingStatus{};
    };

    // Explicit, so a Fields bundle does not turn into a model by implicit conversion.
    explicit BotModel(Fields fields);

    // The accessors return references into this object, so they must not outlive it, which matters
    // when calling them on the temporary that copyWith returns.
    const std::optional<std::string>& id() const { return _id; }
    const std::optional<std::string>& baseModel() const { return _baseModel; }
    const std::optional<double>& temperature() const { return _temperature; }
    const std::optional<double>& topP() const { return _topP; }
    const std::optional<double>& presencePenalty() const { return _presencePenalty; }
    const std::optional<double>& frequencyPenalty() const { return _frequencyPenalty; }
    const std::optional<std::int64_t>& maxLength() const { return _maxLength; }
    bool defaultModel() const { return _defaultModel; }
    const std::optional<std::string>& stopSequences() const { return _stopSequences; }
    const std::optional<std::string>& modelName() const { return _modelName; }
    const std::optional<std::string>& modelDescription() const { return _modelDescription; }
    const std::optional<std::string>& language() const { return _language; }
    const std::optional<std::string>& trainingStatus() const { return _trainingStatus; }

    BotModel copyWith(const Changes& changes) const;

    // The four sampling values count only as JSON reals (an integer reads as null); maxLength
    // takes an integer as is and truncates a real toward zero (a real beyond the 64-bit range
    // reads as null); a text member holding another kind, or a non-boolean defaultModel,
    // raises JsonFieldError.
    static BotModel fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    // Compares member by member. Two null values are equal, while null differs from 0.0 and from
    // an empty text.
    bool operator==(const BotModel&) const = default;

    // The single list of members for the fields templates. A member missing here would still take
    // part in operator== but not in JSON, hash or text form.
    static constexpr auto describe() {
        using namespace fields;
        using T = BotModel;
        // Shared by the four sampling values. The JSON number 1 is an integer and reads as null,
        // while 1.0 is a real and reads as 1.0. A stored 1.0 is dumped as 1.0 by the JSON library,
        // so it can be read back.
        constexpr auto real = readWith(&json_reader::optRealOnly);
        // The quoted names are the JSON keys and are matched as text, so renaming a C++ member
        // must leave them alone. For maxLength, 2.9 reads as 2 and -2.9 as -2. defaultModel falls
        // back to false, the same default as in Fields.
        return table("BotModel", field<&T::_id>("id", optional),
                     field<&T::_baseModel>("baseModel", optional),
                     field<&T::_temperature>("temperature", real), field<&T::_topP>("topP", real),
                     field<&T::_presencePenalty>("presencePenalty", real),
                     field<&T::_frequencyPenalty>("frequencyPenalty", real),
                     field<&T::_maxLength>("maxLength", readWith(&json_reader::optTruncatedInt)),
                     field<&T::_defaultModel>("defaultModel", orDefault(false)),
                     field<&T::_stopSequences>("stopSequences", optional),
                     field<&T::_modelName>("modelName", optional),
                     field<&T::_modelDescription>("modelDescription", optional),
                     field<&T::_language>("language", optional),
                     field<&T::_trainingStatus>("trainingStatus", optional));
    }

private:
    // Lets the reading code create an empty model and fill its members one after another, while
    // other callers have to supply a Fields bundle.
    friend struct fields::Access;
    BotModel() = default;

    // The members stand in the same order as in Fields and in the constructor's initializer list;
    // members are initialized in this declaration order whatever the list says.
    std::optional<std::string> _id;
    std::optional<std::string> _baseModel;
    std::optional<double> _temperature;
    std::optional<double> _topP;
    std::optional<double> _presencePenalty;
    std::optional<double> _frequencyPenalty;
    std::optional<std::int64_t> _maxLength;
    bool _defaultModel;
    std::optional<std::string> _stopSequences;
    std::optional<std::string> _modelName;
    std::optional<std::string> _modelDescription;
    std::optional<std::string> _language;
    std::optional<std::string> _trainingStatus;
};

}  // namespace talvora
