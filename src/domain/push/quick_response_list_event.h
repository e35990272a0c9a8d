/*
 * Pairs a change type with the list it concerns, and carries no item. The public constructor takes
 * complete values, while JSON reading goes through fields::Access, the private constructor and the
 * table in describe(). Because the class marks itself as a domain record and has toString() and
 * hash(), it also gets stream output and std::hash from the shared record header.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/push/quick_response_list_event_type.h"
#include "domain/quick_responses/quick_response_category_data.h"

namespace talvora {

// One element of a "quickResponseList" event: what happened to which list.
class QuickResponseListEvent {
public:
    using IsDomainRecord = void;

    // Each empty member keeps the current value, so an empty Changes yields an equal copy.
    struct Changes {
        std::optional<QuickResponseListEventType> type{};
        std::optional<QuickResponseCategoryData> quickResponseList{};
    };

    QuickResponseListEvent(QuickResponseListEventType type,
                           QuickResponseCategoryData quickResponseList);

    QuickResponseListEventType type() const { return _type; }
    const QuickResponseCategoryData& quickResponseList() const { return _quickResponseList; }

    QuickResponseListEvent copyWith(const Changes& changes) const;

    // An unknown or missing "type" reads as unsupported; "quickResponseList" is required.
    static QuickResponseListEvent fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const QuickResponseListEvent&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = QuickResponseListEvent;
        // A list event with an unfamiliar type can still be read, because its reader returns
        // unsupported; a missing list is an error, since the event would have no subject.
        return table("QuickResponseListEvent",
                     field<&T::_type>("type", readPresent(&quickResponseListEventTypeFromJson)),
                     field<&T::_quickResponseList>("quickResponseList", required));
    }

private:
    friend struct fields::Access;
    // Only a starting point for reading: the list is a blank and the type is not yet set, so both
    // have to be filled from the table's fields.
    QuickResponseListEvent()
        : _quickResponseList(fields::Access::blank<QuickResponseCategoryData>()) {}

    QuickResponseListEventType _type;
    QuickResponseCategoryData _quickResponseList;
};

}  // namespace talvora
