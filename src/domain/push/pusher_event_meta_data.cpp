#include "domain/push/pusher_event_meta_data.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {

PusherEventMetaData::PusherEventMetaData(Fields fields)
    : _type(fields.type),
      _licenseId(fields.licenseId),
      _messengerType(std::move(fields.messengerType)),
      _companyId(fields.companyId),
      _userId(std::move(fields.userId)) {}

PusherEventMetaData PusherEventMetaData::copyWith(const Changes& changes) const {
    return PusherEventMetaData({
        .type = changes.type.value_or(_type),
        .licenseId = changes.licenseId.applyTo(_licenseId),
        .messengerType = changes.messengerType.applyTo(_messengerType),
        .companyId = changes.companyId.applyTo(_companyId),
        .userId = changes.userId.applyTo(_userId),
    });
}

PusherEventMetaData PusherEventMetaData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "PusherEventMetaData");
    return PusherEventMetaData({
        .type = pusherEventTypesFromJson(present(json, "type"), "type"),
        .licenseId = optInt(json, "licenseId"),
        .messengerType = optText(json, "messengerType"),
        .companyId = optInt(json, "companyId"),
        .userId = optText(json, "userId"),
    });
}

nlohmann::ordered_json PusherEventMetaData::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = toJsonText(_type);
    json["licenseId"] = value(_licenseId);
    json["messengerType"] = value(_messengerType);
    json["companyId"] = value(_companyId);
    json["userId"] = value(_userId);
    return json;
}

std::size_t PusherEventMetaData::hash() const {
    return HashBuilder("PusherEventMetaData")
        .add(_type)
        .add(_licenseId)
        .add(_messengerType)
        .add(_companyId)
        .add(_userId)
        .value();
}

std::string PusherEventMetaData::toString() const {
    return text_form::Builder("PusherEventMetaData")
        .field("type", _type)
        .field("licenseId", _licenseId)
        .field("messengerType", _messengerType)
        .field("companyId", _companyId)
        .field("userId", _userId)
        .str();
}

}  // namespace talvora
