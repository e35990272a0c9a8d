#include "domain/quick_responses/parent.h"

#include <utility>

#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/text_form.h"

namespace talvora {

Parent::Parent(std::int64_t id, std::string name) : _id(id), _name(std::move(name)) {}

Parent Parent::copyWith(const Changes& changes) const {
    return Parent(changes.id.value_or(_id), changes.name.value_or(_name));
}

Parent Parent::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "Parent");
    return Parent(requiredInt(json, "id"), requiredText(json, "name"));
}

nlohmann::ordered_json Parent::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = _id;
    json["name"] = _name;
    return json;
}

std::size_t Parent::hash() const { return HashBuilder("Parent").add(_id).add(_name).value(); }

std::string Parent::toString() const {
    return text_form::Builder("Parent").field("id", _id).field("name", _name).str();
}

}  // namespace talvora
