#include "domain/quick_responses/quick_response_tree_data.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora {

QuickResponseTreeData::QuickResponseTreeData(List categories)
    : _categories(std::move(categories)) {}

QuickResponseTreeData QuickResponseTreeData::copyWith(const Changes& changes) const {
    return QuickResponseTreeData(changes.categories.value_or(_categories));
}

nlohmann::ordered_json QuickResponseTreeData::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["categories"] = json_writer::value(_categories);
    return json;
}

std::size_t QuickResponseTreeData::hash() const {
    return HashBuilder("QuickResponseTreeData").add(_categories).value();
}

std::string QuickResponseTreeData::toString() const {
    return text_form::Builder("QuickResponseTreeData").field("categories", _categories).str();
}

}  // namespace talvora
