/*
 * Pairs a change type with the list and the item it concerns. Events come from the public
 * constructor, from JSON or from copyWith, and are not modified through their interface
 * afterwards. JSON reading starts from the private blank state and fills it by the rules in
 * describe(), so the table and the members have to be kept in step.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/push/quick_response_event_type.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// One element of a "quickResponse" event: what happened to which item of which list.
class QuickResponseEvent {
public:
    using IsDomainRecord = void;

    // An empty optional means keep. No field of the event can be absent, so there is no way to
    // clear one and Update is not needed.
    struct Changes {
        std::optional<QuickResponseEventType> type{};
        std::optional<QuickResponseCategoryData> quickResponseList{};
        std::optional<QuickResponseDetailedData> quickResponse{};
    };

    QuickResponseEvent(QuickResponseEventType type, QuickResponseCategoryData quickResponseList,
                       QuickResponseDetailedData quickResponse);

    QuickResponseEventType type() const { return _type; }
    const QuickResponseCategoryData& quickResponseList() const { return _quickResponseList; }
    const QuickResponseDetailedData& quickResponse() const { return _quickResponse; }

    QuickResponseEvent copyWith(const Changes& changes) const;

    // An unknown or missing "type" reads as unsupported; the list and the item are required.
    static QuickResponseEvent fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    // Compares type, list and item by value, so the same item under a different change type is a
    // different event.
    bool operator==(const QuickResponseEvent&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = QuickResponseEvent;
        // The table's order is the order of the written JSON members: type, list, item. The type
        // is read by a function that tolerates bad values, while the two nested records are marked
        // required.
        return table("QuickResponseEvent",
                     field<&T::_type>("type", readPresent(&quickResponseEventTypeFromJson)),
                     field<&T::_quickResponseList>("quickResponseList", required),
                     field<&T::_quickResponse>("quickResponse", required));
    }

private:
    // Gives the reading code access to the private default constructor; the table itself can
    // already name the private members because describe() is a member.
    friend struct fields::Access;
    // The nested records get explicit blanks to be replaced during reading. The type gets no value
    // here, so the object must not be used before its fields are filled.
    QuickResponseEvent()
        : _quickResponseList(fields::Access::blank<QuickResponseCategoryData>()),
          _quickResponse(fields::Access::blank<QuickResponseDetailedData>()) {}

    QuickResponseEventType _type;
    QuickResponseCategoryData _quickResponseList;
    QuickResponseDetailedData _quickResponse;
};

}  // namespace talvora
