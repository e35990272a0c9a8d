#include "domain/quick_responses/quick_response_detailed_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

QuickResponseDetailedData::QuickResponseDetailedData(Fields fields)
    : _id(fields.id),
      _name(SharedValue(std::move(fields.name))),
      _sort(fields.sort),
      _parentId(fields.parentId),
      _parent(SharedValue(std::move(fields.parent))),
      _text(FoldedText::of(fields.text)),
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
    copy._parent = changes.parent.keeps()
                       ? _parent
                       : SharedValue(std::move(changes.parent).applyTo(std::nullopt));
    copy._text = changes.text.keeps() ? _text : FoldedText::of(std::move(changes.text).applyTo(std::nullopt));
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
    return fields::fromJson<QuickResponseDetailedData>(json);
}

nlohmann::ordered_json QuickResponseDetailedData::toJson() const { return fields::toJson(*this); }

std::size_t QuickResponseDetailedData::hash() const { return fields::hash(*this); }

std::string QuickResponseDetailedData::toString() const { return fields::toString(*this); }

}  // namespace talvora
