/*
 * Implements the two push event records, one for a changed list and one for a changed item within
 * its list. Construction and copy-with are written out per class, while JSON, hash and text are
 * passed to the shared fields functions, which work from the table returned by describe(). A field
 * added to a class therefore has to appear in its table, its constructor and its copyWith.
 */
#include <utility>

#include "domain/common/described.h"
#include "domain/push/quick_response_event.h"
#include "domain/push/quick_response_list_event.h"

namespace talvora {

QuickResponseListEvent::QuickResponseListEvent(QuickResponseListEventType type,
                                               QuickResponseCategoryData quickResponseList)
    : _type(type), _quickResponseList(std::move(quickResponseList)) {}

QuickResponseListEvent QuickResponseListEvent::copyWith(const Changes& changes) const {
    return QuickResponseListEvent(changes.type.value_or(_type),
                                  changes.quickResponseList.value_or(_quickResponseList));
}

// The record type is named explicitly because it cannot be deduced from the JSON argument.
QuickResponseListEvent QuickResponseListEvent::fromJson(const nlohmann::json& json) {
    return fields::fromJson<QuickResponseListEvent>(json);
}

nlohmann::ordered_json QuickResponseListEvent::toJson() const { return fields::toJson(*this); }

// Must stay in step with operator==: events that compare equal have to give the same hash.
std::size_t QuickResponseListEvent::hash() const { return fields::hash(*this); }

std::string QuickResponseListEvent::toString() const { return fields::toString(*this); }

QuickResponseEvent::QuickResponseEvent(QuickResponseEventType type,
                                       QuickResponseCategoryData quickResponseList,
                                       QuickResponseDetailedData quickResponse)
    : _type(type),
      _quickResponseList(std::move(quickResponseList)),
      _quickResponse(std::move(quickResponse)) {}

// An empty optional in the changes keeps the current value: passing only type = destroy gives a
// new event with that type and copies of the same list and item.
QuickResponseEvent QuickResponseEvent::copyWith(const Changes& changes) const {
    return QuickResponseEvent(changes.type.value_or(_type),
                              changes.quickResponseList.value_or(_quickResponseList),
                              changes.quickResponse.value_or(_quickResponse));
}

QuickResponseEvent QuickResponseEvent::fromJson(const nlohmann::json& json) {
    return fields::fromJson<QuickResponseEvent>(json);
}

nlohmann::ordered_json QuickResponseEvent::toJson() const { return fields::toJson(*this); }

std::size_t QuickResponseEvent::hash() const { return fields::hash(*this); }

std::string QuickResponseEvent::toString() const { return fields::toString(*this); }

}  // namespace talvora
