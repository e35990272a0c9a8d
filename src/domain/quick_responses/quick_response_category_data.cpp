#include "domain/quick_responses/quick_response_category_data.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {

QuickResponseCategoryData::QuickResponseCategoryData(Fields fields)
    : _id(fields.id),
      _name(std::move(fields.name)),
      _sort(fields.sort),
      _permission(std::move(fields.permission)),
      _children(std::move(fields.children)) {}

QuickResponseCategoryData QuickResponseCategoryData::copyWith(Changes changes) const {
    return QuickResponseCategoryData({
        .id = _id,
        .name = std::move(changes.name).applyTo(_name),
        .sort = std::move(changes.sort).applyTo(_sort),
        .permission = std::move(changes.permission).applyTo(_permission),
        .children = std::move(changes.children).applyTo(_children),
    });
}

QuickResponseCategoryData QuickResponseCategoryData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "QuickResponseCategoryData");
    return QuickResponseCategoryData({
        .id = requiredInt(json, "id"),
        .name = optText(json, "name"),
        .sort = optInt(json, "sort"),
        .permission = optText(json, "permission"),
        .children = optList<QuickResponseDetailedData>(json, "children",
                                                       &QuickResponseDetailedData::fromJson),
    });
}

nlohmann::ordered_json QuickResponseCategoryData::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = _id;
    json["name"] = value(_name);
    json["sort"] = value(_sort);
    json["permission"] = value(_permission);
    json["children"] = value(_children);
    return json;
}

std::size_t QuickResponseCategoryData::hash() const {
    return HashBuilder("QuickResponseCategoryData")
        .add(_id)
        .add(_name)
        .add(_sort)
        .add(_permission)
        .add(_children)
        .value();
}

std::string QuickResponseCategoryData::toString() const {
    return text_form::Builder("QuickResponseCategoryData")
        .field("id", _id)
        .field("name", _name)
        .field("sort", _sort)
        .field("permission", _permission)
        .field("children", _children)
        .str();
}

}  // namespace talvora
