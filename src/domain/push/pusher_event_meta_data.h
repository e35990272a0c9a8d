/*
 * Holds the kind of a push event together with four optional identifying values. A record is made
 * from a Fields bundle, from JSON, or from another record through copyWith, and has no setters, so
 * a change means a new record. The table in describe() ties the JSON keys to the private members
 * and is the one place where reading rules are chosen per field.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/common/update.h"
#include "domain/push/pusher_event_types.h"

namespace talvora {

// The meta record of a push event. Read and passed on; nothing depends on its fields.
class PusherEventMetaData {
public:
    using IsDomainRecord = void;

    // Values are passed by name because two numbers and two texts side by side would be easy to
    // swap in a positional call. What is left out stays absent, and the type stays unsupported.
    struct Fields {
        PusherEventTypes type = PusherEventTypes::unsupported;
        std::optional<std::int64_t> licenseId{};
        std::optional<std::string> messengerType{};
        std::optional<std::int64_t> companyId{};
        std::optional<std::string> userId{};
    };

    // Only the type uses a plain optional, where empty means keep. The others are optional in the
    // record itself, so they need Update to tell keeping from clearing.
    struct Changes {
        std::optional<PusherEventTypes> type{};
        Update<std::int64_t> licenseId{};
        Update<std::string> messengerType{};
        Update<std::int64_t> companyId{};
        Update<std::string> userId{};
    };

    explicit PusherEventMetaData(Fields fields);

    PusherEventTypes type() const { return _type; }
    // The accessors that return references point into this record, so the results must not outlive
    // it.
    const std::optional<std::int64_t>& licenseId() const { return _licenseId; }
    const std::optional<std::string>& messengerType() const { return _messengerType; }
    const std::optional<std::int64_t>& companyId() const { return _companyId; }
    const std::optional<std::string>& userId() const { return _userId; }

    PusherEventMetaData copyWith(const Changes& changes) const;

    // "type" must be there; "userId" must be text when present. Raises JsonFieldError.
    static PusherEventMetaData fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const PusherEventMetaData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = PusherEventMetaData;
        // The type has its own reader, which turns unknown texts into unsupported and raises when
        // the value is null or absent.
        return table(
            "PusherEventMetaData", field<&T::_type>("type", readPresent(&pusherEventTypesFromJson)),
            field<&T::_licenseId>("licenseId", optional),
            field<&T::_messengerType>("messengerType", optional),
            field<&T::_companyId>("companyId", optional), field<&T::_userId>("userId", optional));
    }

private:
    friend struct fields::Access;
    // Private, so that only fields::Access can start from an unfilled record; other code has to
    // supply the values.
    PusherEventMetaData() = default;

    PusherEventTypes _type;
    std::optional<std::int64_t> _licenseId;
    std::optional<std::string> _messengerType;
    std::optional<std::int64_t> _companyId;
    std::optional<std::string> _userId;
};

}  // namespace talvora
