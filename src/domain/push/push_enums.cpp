/*
 * Converts the three push enumerations to diagnostic text, to JSON text and back, with one table
 * per enumeration serving all directions. The shared enum_texts helpers do the lookup; the
 * functions here choose the table and decide what a failed lookup means. An unmatched value
 * becomes unsupported in each reader, but a missing value is an error for the event kind and
 * merely unsupported for the two change types.
 */
#include "domain/common/enum_texts.h"
#include "domain/common/json_field_error.h"
#include "domain/push/pusher_event_types.h"
#include "domain/push/quick_response_event_type.h"
#include "domain/push/quick_response_list_event_type.h"

namespace talvora {
namespace {

using enum_texts::Entry;

// A new enumerator needs its own row here and a larger array size, because writing and reading
// both go through this table.
constexpr std::array<Entry<PusherEventTypes>, 3> pusherEventTypes{{
    {PusherEventTypes::quickResponseList, "quickResponseList", "quickResponseList"},
    {PusherEventTypes::quickResponse, "quickResponse", "quickResponse"},
    {PusherEventTypes::unsupported, "unsupported", "unsupported"},
}};

// Holds the same texts as the list table below, but stays separate because an Entry is tied to its
// enumeration type.
constexpr std::array<Entry<QuickResponseEventType>, 4> quickResponseEventTypes{{
    {QuickResponseEventType::create, "create", "create"},
    {QuickResponseEventType::edit, "edit", "edit"},
    {QuickResponseEventType::destroy, "destroy", "destroy"},
    {QuickResponseEventType::unsupported, "unsupported", "unsupported"},
}};

constexpr std::array<Entry<QuickResponseListEventType>, 4> quickResponseListEventTypes{{
    {QuickResponseListEventType::create, "create", "create"},
    {QuickResponseListEventType::edit, "edit", "edit"},
    {QuickResponseListEventType::destroy, "destroy", "destroy"},
    {QuickResponseListEventType::unsupported, "unsupported", "unsupported"},
}};

}  // namespace

std::string toString(PusherEventTypes value) {
    return enum_texts::textForm("PusherEventTypes", pusherEventTypes, value);
}

const char* toJsonText(PusherEventTypes value) {
    return enum_texts::entryOf(pusherEventTypes, value).jsonText;
}

PusherEventTypes pusherEventTypesFromJson(const nlohmann::json* value, const char* key) {
    // The pointer is tested first, so is_null() is not called through a null pointer. An absent
    // member and a JSON null end in the same error, which carries the key and the supported texts.
    if (!value || value->is_null())
        throw JsonFieldError(key, "A value must be provided. Supported values: " +
                                      enum_texts::supportedTexts(pusherEventTypes));
    // The text "quickResponse" gives that kind, while "other" matches no row and falls back to
    // unsupported instead of raising.
    return enum_texts::fromJson(pusherEventTypes, *value).value_or(PusherEventTypes::unsupported);
}

std::string toString(QuickResponseEventType value) {
    return enum_texts::textForm("QuickResponseEventType", quickResponseEventTypes, value);
}

const char* toJsonText(QuickResponseEventType value) {
    return enum_texts::entryOf(quickResponseEventTypes, value).jsonText;
}

QuickResponseEventType quickResponseEventTypeFromJson(const nlohmann::json* value) {
    // A null pointer stands for an absent member and must be handled before the value is
    // dereferenced below.
    if (!value) return QuickResponseEventType::unsupported;
    return enum_texts::fromJson(quickResponseEventTypes, *value)
        .value_or(QuickResponseEventType::unsupported);
}

std::string toString(QuickResponseListEventType value) {
    return enum_texts::textForm("QuickResponseListEventType", quickResponseListEventTypes, value);
}

const char* toJsonText(QuickResponseListEventType value) {
    return enum_texts::entryOf(quickResponseListEventTypes, value).jsonText;
}

QuickResponseListEventType quickResponseListEventTypeFromJson(const nlohmann::json* value) {
    if (!value) return QuickResponseListEventType::unsupported;
    return enum_texts::fromJson(quickResponseListEventTypes, *value)
        .value_or(QuickResponseListEventType::unsupported);
}

}  // namespace talvora
