/*
 * Wraps the list of categories as one value and writes it out through the field table; copyWith
 * swaps the whole list, and an empty list counts as a replacement, not as no change.
 */
#include "domain/quick_responses/quick_response_tree_data.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

QuickResponseTreeData::QuickResponseTreeData(List categories)
    : _categories(std::move(categories)) {}

QuickResponseTreeData QuickResponseTreeData::copyWith(const Changes& changes) const {
    return QuickResponseTreeData(changes.categories.value_or(_categories));
}

nlohmann::ordered_json QuickResponseTreeData::toJson() const { return fields::toJson(*this); }

std::string QuickResponseTreeData::toString() const { return fields::toString(*this); }

}  // namespace talvora
