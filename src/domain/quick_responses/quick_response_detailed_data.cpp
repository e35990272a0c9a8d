#include "domain/quick_responses/quick_response_detailed_data.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {

QuickResponseDetailedData::QuickResponseDetailedData(Fields fields)
    : _id(fields.id),
      _name(SharedValue(std::move(fields.name))),
      _sort(fields.sort),
      _parentId(fields.parentId),
      _parent(std::move(fields.parent)),
      _text(SharedValue(std::move(fields.text))),
      _keywords(SharedValue(std::move(fields.keywords))),
      _enableAI(fields.enableAI),
      _path(SharedValue(std::move(fields.path))),
      _children(std::move(fields.children)),
      _parentCategoryId(fields.parentCategoryId) {}

QuickResponseDetailedData QuickResponseDetailedData::copyWith(Changes changes) const {
    QuickResponseDetailedData copy;
    copy._id = _id;
    copy._name = changes.name ? SharedValue(std::move(*changes.name)) : _name;
    copy._sort = changes.sort.value_or(_sort);
    copy._parentId = changes.parentId.applyTo(_parentId);
    copy._parent = std::move(changes.parent).applyTo(_parent);
    copy._text =
        changes.text.keeps() ? _text : SharedValue(std::move(changes.text).applyTo(std::nullopt));
    copy._keywords = changes.keywords.keeps()
                         ? _keywords
                         : SharedValue(std::move(changes.keywords).applyTo(std::nullopt));
    copy._enableAI = changes.enableAI.value_or(_enableAI);
    copy._path =
        changes.path.keeps() ? _path : SharedValue(std::move(changes.path).applyTo(std::nullopt));
    copy._children = std::move(changes.children).applyTo(_children);
    copy._parentCategoryId = changes.parentCategoryId.applyTo(_parentCategoryId);
    return copy;
}

QuickResponseDetailedData QuickResponseDetailedData::placedAt(const SharedText& path,
                                                              std::optional<List> children) const {
    QuickResponseDetailedData copy = *this;
    copy._path = path;
    if (children) copy._children = std::move(children);
    return copy;
}

QuickResponseDetailedData QuickResponseDetailedData::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "QuickResponseDetailedData");
    std::optional<Parent> parent;
    if (const Json* value = present(json, "parent"))
        parent = nested(*value, "parent", Parent::fromJson);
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
        .children = optList<QuickResponseDetailedData>(json, "children",
                                                       &QuickResponseDetailedData::fromJson),
        .parentCategoryId = optInt(json, "parentCategoryId"),
    });
}

nlohmann::ordered_json QuickResponseDetailedData::toJson() const {
    using json_writer::value;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = _id;
    json["name"] = _name.get();
    json["sort"] = _sort;
    json["parentId"] = value(_parentId);
    json["parent"] = value(_parent);
    json["text"] = value(_text.get());
    json["keywords"] = value(_keywords.get());
    json["enableAI"] = _enableAI;
    json["path"] = value(_path.get());
    json["children"] = value(_children);
    json["parentCategoryId"] = value(_parentCategoryId);
    return json;
}

std::size_t QuickResponseDetailedData::hash() const {
    return HashBuilder("QuickResponseDetailedData")
        .add(_id)
        .add(_name.get())
        .add(_sort)
        .add(_parentId)
        .add(_parent)
        .add(_text.get())
        .add(_keywords.get())
        .add(_enableAI)
        .add(_path.get())
        .add(_children)
        .add(_parentCategoryId)
        .value();
}

std::string QuickResponseDetailedData::toString() const {
    return text_form::Builder("QuickResponseDetailedData")
        .field("id", _id)
        .field("name", _name.get())
        .field("sort", _sort)
        .field("parentId", _parentId)
        .field("parent", _parent)
        .field("text", _text.get())
        .field("keywords", _keywords.get())
        .field("enableAI", _enableAI)
        .field("path", _path.get())
        .field("children", _children)
        .field("parentCategoryId", _parentCategoryId)
        .str();
}

}  // namespace talvora
