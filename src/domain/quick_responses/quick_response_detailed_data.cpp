/*
 * Splits each item into a shared body and its own placement, the path and children. Construction
 * makes a body, copyWith clones it before editing, and placedAt keeps sharing it. Since several
 * records may point at one body, no edit may write through an existing record's _body.
 */
#include "domain/quick_responses/quick_response_detailed_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

QuickResponseDetailedData::QuickResponseDetailedData(Fields fields)
    : _body(std::make_shared<Body>(Body{._id = fields.id,
                                        ._name = std::move(fields.name),
                                        ._sort = fields.sort,
                                        ._parentId = fields.parentId,
                                        ._parent = std::move(fields.parent),
                                        ._text = FoldedText::of(fields.text),
                                        ._keywords = std::move(fields.keywords),
                                        ._enableAI = fields.enableAI,
                                        ._parentCategoryId = fields.parentCategoryId})),
      _path(SharedValue(std::move(fields.path))),
      _children(std::move(fields.children)) {}

QuickResponseDetailedData QuickResponseDetailedData::copyWith(Changes changes) const {
    // Copy-with is for edits, which are few: the copy gets a body of its own.
    QuickResponseDetailedData copy = *this;
    // Cloned even when only the path or children change. Writing to *_body instead would alter
    // every record that shares it.
    auto body = std::make_shared<Body>(*_body);
    if (changes.name) body->_name = std::move(*changes.name);
    // Only a missing change keeps the old value, so -1 is stored like any other sort: from 3, no
    // change leaves 3 and -1 gives -1.
    body->_sort = changes.sort.value_or(body->_sort);
    body->_parentId = changes.parentId.applyTo(body->_parentId);
    body->_parent = std::move(changes.parent).applyTo(body->_parent);
    // Tested first so that an unchanged text keeps its stored form without being rebuilt and
    // folded again. Past this test the old value plays no part, hence the nullopt.
    if (!changes.text.keeps())
        body->_text = FoldedText::of(std::move(changes.text).applyTo(std::nullopt));
    body->_keywords = std::move(changes.keywords).applyTo(body->_keywords);
    body->_enableAI = changes.enableAI.value_or(body->_enableAI);
    body->_parentCategoryId = changes.parentCategoryId.applyTo(body->_parentCategoryId);
    copy._body = std::move(body);
    if (!changes.path.keeps())
        copy._path = SharedValue(std::move(changes.path).applyTo(std::nullopt));
    copy._children = std::move(changes.children).applyTo(_children);
    return copy;
}

// Copies made by placedAt share a body, so the pointer test spares them the field-by-field
// comparison. Distinct bodies with equal contents still compare equal.
bool operator==(const QuickResponseDetailedData& a, const QuickResponseDetailedData& b) {
    return (a._body == b._body || *a._body == *b._body) && a._path == b._path &&
           a._children == b._children;
}

QuickResponseDetailedData QuickResponseDetailedData::placedAt(const SharedText& path,
                                                              std::optional<List> children) const {
    QuickResponseDetailedData copy = *this;
    copy._path = path;
    // Without a list the current children stay, so this call cannot clear them; an empty list does
    // replace them.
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
