#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/text_form.h"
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

QuickResponseListEvent QuickResponseListEvent::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "QuickResponseListEvent");
    return QuickResponseListEvent(quickResponseListEventTypeFromJson(present(json, "type")),
                                  nested(requiredMember(json, "quickResponseList"),
                                         "quickResponseList", QuickResponseCategoryData::fromJson));
}

nlohmann::ordered_json QuickResponseListEvent::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = toJsonText(_type);
    json["quickResponseList"] = _quickResponseList.toJson();
    return json;
}

std::size_t QuickResponseListEvent::hash() const {
    return HashBuilder("QuickResponseListEvent").add(_type).add(_quickResponseList).value();
}

std::string QuickResponseListEvent::toString() const {
    return text_form::Builder("QuickResponseListEvent")
        .field("type", _type)
        .field("quickResponseList", _quickResponseList)
        .str();
}

QuickResponseEvent::QuickResponseEvent(QuickResponseEventType type,
                                       QuickResponseCategoryData quickResponseList,
                                       QuickResponseDetailedData quickResponse)
    : _type(type),
      _quickResponseList(std::move(quickResponseList)),
      _quickResponse(std::move(quickResponse)) {}

QuickResponseEvent QuickResponseEvent::copyWith(const Changes& changes) const {
    return QuickResponseEvent(changes.type.value_or(_type),
                              changes.quickResponseList.value_or(_quickResponseList),
                              changes.quickResponse.value_or(_quickResponse));
}

QuickResponseEvent QuickResponseEvent::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "QuickResponseEvent");
    return QuickResponseEvent(quickResponseEventTypeFromJson(present(json, "type")),
                              nested(requiredMember(json, "quickResponseList"), "quickResponseList",
                                     QuickResponseCategoryData::fromJson),
                              nested(requiredMember(json, "quickResponse"), "quickResponse",
                                     QuickResponseDetailedData::fromJson));
}

nlohmann::ordered_json QuickResponseEvent::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = toJsonText(_type);
    json["quickResponseList"] = _quickResponseList.toJson();
    json["quickResponse"] = _quickResponse.toJson();
    return json;
}

std::size_t QuickResponseEvent::hash() const {
    return HashBuilder("QuickResponseEvent")
        .add(_type)
        .add(_quickResponseList)
        .add(_quickResponse)
        .value();
}

std::string QuickResponseEvent::toString() const {
    return text_form::Builder("QuickResponseEvent")
        .field("type", _type)
        .field("quickResponseList", _quickResponseList)
        .field("quickResponse", _quickResponse)
        .str();
}

}  // namespace talvora
