#include "domain/quick_responses/quick_response_detailed_data.h"

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

#include <utility>

namespace talvora {

QuickResponseDetailedData::QuickResponseDetailedData(Fields fields)
    : _id(fields.id),
      _name(std::move(fields.name)),
      _sort(fields.sort),
      _parentId(fields.parentId),
      _parent(std::move(fields.parent)),
      _text(std::move(fields.text)),
      _keywords(std::move(fields.keywords)),
      _enableAI(fields.enableAI),
      _path(std::move(fields.path)),
      _children(std::move(fields.children)),
      _parentCategoryId(fields.parentCategoryId) {}

QuickResponseDetailedData QuickResponseDetailedData::copyWith(const Changes& changes) const {
    return QuickResponseDetailedData({
        .id = _id,
        .name = changes.name.value_or(_name),
        .sort = changes.sort.value_or(_sort),
        .parentId = changes.parentId.applyTo(_parentId),
        .parent = changes.parent.applyTo(_parent),
        .text = changes.text.applyTo(_text),
        .keywords = changes.keywords.applyTo(_keywords),
        .enableAI = changes.enableAI.value_or(_enableAI),
        .path = changes.path.applyTo(_path),
        .children = changes.children.applyTo(_children),
        .parentCategoryId = changes.parentCategoryId.applyTo(_parentCategoryId),
    });
}

QuickResponseDetailedData QuickResponseDetailedData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "QuickResponseDetailedData");
    std::optional<Parent> parent;
    if (const Json* value = present(json, "parent")) parent = nested(*value, "parent", Parent::fromJson);
    return QuickResponseDetailedData({
        .id = requiredInt(json, "id"),
        .name = optText(json, "name").value_or(""),
        .sort = optInt(json, "sort").value_or(-1),
        .parentId = optInt(json, "parentId"),
        .parent = std::move(parent),
        .text = optText(json, "text"),
        .keywords = optText(json, "keywords"),
        .enableAI = optBool(json, "enableAI").value_or(false),
        .path = optText(json, "path"),
        .children = optList<QuickResponseDetailedData>(json, "children", &QuickResponseDetailedData::fromJson),
        .parentCategoryId = optInt(json, "parentCategoryId"),
    });
}

nlohmann::ordered_json QuickResponseDetailedData::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = _id;
    json["name"] = _name;
    json["sort"] = _sort;
    json["parentId"] = value(_parentId);
    json["parent"] = value(_parent);
    json["text"] = value(_text);
    json["keywords"] = value(_keywords);
    json["enableAI"] = _enableAI;
    json["path"] = value(_path);
    json["children"] = value(_children);
    json["parentCategoryId"] = value(_parentCategoryId);
    return json;
}

std::size_t QuickResponseDetailedData::hash() const {
    return HashBuilder("QuickResponseDetailedData")
        .add(_id)
        .add(_name)
        .add(_sort)
        .add(_parentId)
        .add(_parent)
        .add(_text)
        .add(_keywords)
        .add(_enableAI)
        .add(_path)
        .add(_children)
        .add(_parentCategoryId)
        .value();
}

std::string QuickResponseDetailedData::toString() const {
    return text_form::Builder("QuickResponseDetailedData")
        .field("id", _id)
        .field("name", _name)
        .field("sort", _sort)
        .field("parentId", _parentId)
        .field("parent", _parent)
        .field("text", _text)
        .field("keywords", _keywords)
        .field("enableAI", _enableAI)
        .field("path", _path)
        .field("children", _children)
        .field("parentCategoryId", _parentCategoryId)
        .str();
}

}  // namespace talvora
