/*
 * Builds, copies and converts category records. The constructor and copyWith both go through
 * Fields, while JSON, hash and text output are left to the shared fields:: helpers, which work
 * from the table in describe(). A new member therefore has to be added to Fields, Changes,
 * copyWith and that table.
 */
#include "domain/quick_responses/quick_response_category_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

QuickResponseCategoryData::QuickResponseCategoryData(Fields fields)
    : _id(fields.id),
      _name(std::move(fields.name)),
      _sort(fields.sort),
      _permission(std::move(fields.permission)),
      _children(std::move(fields.children)) {}

QuickResponseCategoryData QuickResponseCategoryData::copyWith(Changes changes) const {
    // The id comes straight from this record, and each other change is resolved against the
    // current value.
    return QuickResponseCategoryData({
        .id = _id,
        .name = std::move(changes.name).applyTo(_name),
        .sort = std::move(changes.sort).applyTo(_sort),
        .permission = std::move(changes.permission).applyTo(_permission),
        .children = std::move(changes.children).applyTo(_children),
    });
}

QuickResponseCategoryData QuickResponseCategoryData::fromJson(const nlohmann::json& json) {
    return fields::fromJson<QuickResponseCategoryData>(json);
}

nlohmann::ordered_json QuickResponseCategoryData::toJson() const { return fields::toJson(*this); }

std::size_t QuickResponseCategoryData::hash() const { return fields::hash(*this); }

std::string QuickResponseCategoryData::toString() const { return fields::toString(*this); }

}  // namespace talvora
