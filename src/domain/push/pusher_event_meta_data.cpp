/*
 * Builds and copies the meta record of a push event, and passes JSON, hash and text on to the
 * shared fields functions.
 */
#include "domain/push/pusher_event_meta_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

PusherEventMetaData::PusherEventMetaData(Fields fields)
    : _type(fields.type),
      _licenseId(fields.licenseId),
      _messengerType(std::move(fields.messengerType)),
      _companyId(fields.companyId),
      _userId(std::move(fields.userId)) {}

PusherEventMetaData PusherEventMetaData::copyWith(const Changes& changes) const {
    // The type cannot be cleared, so value_or is enough for it; the others go through applyTo,
    // which can also empty them. With licenseId 7 and userId "a", the changes {.licenseId =
    // absent, .userId = "b"} leave no licenseId, set userId to "b" and keep the rest.
    return PusherEventMetaData({
        .type = changes.type.value_or(_type),
        .licenseId = changes.licenseId.applyTo(_licenseId),
        .messengerType = changes.messengerType.applyTo(_messengerType),
        .companyId = changes.companyId.applyTo(_companyId),
        .userId = changes.userId.applyTo(_userId),
    });
}

PusherEventMetaData PusherEventMetaData::fromJson(const nlohmann::json& json) {
    return fields::fromJson<PusherEventMetaData>(json);
}

nlohmann::ordered_json PusherEventMetaData::toJson() const { return fields::toJson(*this); }

std::size_t PusherEventMetaData::hash() const { return fields::hash(*this); }

std::string PusherEventMetaData::toString() const { return fields::toString(*this); }

}  // namespace talvora
