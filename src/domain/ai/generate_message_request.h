/*
 * Defines the body of a generation request: the messages plus the sampling settings, with no
 * member that can be null. A sender fills Fields and writes the result with toJson; a receiver
 * goes the other way with fromJson. Both directions use the describe() table, and the messages are
 * handled through the table of ChatRequest. Settings that are null in a bot model must be given a
 * concrete value before they can be put in here.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/ai/chat_request.h"
#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/json_reader.h"
#include "domain/common/record.h"

namespace talvora {

// The body of a generation request.
class GenerateMessageRequest {
public:
    using IsDomainRecord = void;

    // An omitted member is not left out of the request: it takes the default below and is sent as
    // a real setting, for example a maxLength of 0. Callers should therefore set each value they
    // care about.
    struct Fields {
        ImmutableList<ChatRequest> chat{};
        double temperature = 0.0;
        double topP = 0.0;
        double presencePenalty = 0.0;
        double frequencyPenalty = 0.0;
        std::int64_t maxLength = 0;
        std::string stopSequences{};
    };

    // Unset keeps the current value, so 0.0, 0 and an empty text can all be given as new values. A
    // new chat replaces the whole list; to add a message, pass a list that already contains the
    // old ones.
    struct Changes {
        std::optional<ImmutableList<ChatRequest>> chat{};
        std::optional<double> temperature{};
        std::optional<double> topP{};
        std::optional<double> presencePenalty{};
        std::optional<double> frequencyPenalty{};
        std::optional<std::int64_t> maxLength{};
        std::optional<std::string> stopSequences{};
    };

    explicit GenerateMessageRequest(Fields fields);

    const ImmutableList<ChatRequest>& chat() const { return _chat; }
    double temperature() const { return _temperature; }
    double topP() const { return _topP; }
    double presencePenalty() const { return _presencePenalty; }
    double frequencyPenalty() const { return _frequencyPenalty; }
    std::int64_t maxLength() const { return _maxLength; }
    const std::string& stopSequences() const { return _stopSequences; }

    GenerateMessageRequest copyWith(const Changes& changes) const;

    // For the receiving side: every member required; the four reals accept any number.
    static GenerateMessageRequest fromJson(const nlohmann::json& json);
    // Keys in the order chat, temperature, topP, presencePenalty, frequencyPenalty, maxLength,
    // stopSequences; the four reals always written as reals (0.0, 1.0).
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    // The doubles are compared exactly, without a tolerance, and a NaN makes a request unequal
    // even to itself. The order of the messages is part of the value.
    bool operator==(const GenerateMessageRequest&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = GenerateMessageRequest;
        // Accepts integers too, so 1 reads as 1.0. A bot model treats the same input as null,
        // which means the two readers cannot be exchanged.
        constexpr auto number = readWith(&json_reader::requiredNumber);
        // The order of the entries matches the key order promised for toJson, and ordered_json
        // keeps insertion order, so moving an entry would change the written body.
        return table("GenerateMessageRequest", field<&T::_chat>("chat", required),
                     field<&T::_temperature>("temperature", number),
                     field<&T::_topP>("topP", number),
                     field<&T::_presencePenalty>("presencePenalty", number),
                     field<&T::_frequencyPenalty>("frequencyPenalty", number),
                     field<&T::_maxLength>("maxLength", required),
                     field<&T::_stopSequences>("stopSequences", required));
    }

private:
    friend struct fields::Access;
    GenerateMessageRequest() = default;

    // Without initializers on the numbers, their values come from the constructor or from reading.
    // A new member needs an entry in describe() to be filled when reading.
    ImmutableList<ChatRequest> _chat;
    double _temperature;
    double _topP;
    double _presencePenalty;
    double _frequencyPenalty;
    std::int64_t _maxLength;
    std::string _stopSequences;
};

}  // namespace talvora
