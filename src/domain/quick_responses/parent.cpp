/*
 * Implements the folder record: construction and copy-with by hand, the rest through the shared
 * fields functions.
 */
#include "domain/quick_responses/parent.h"

#include <utility>

#include "domain/common/described.h"

namespace talvora {

Parent::Parent(std::int64_t id, std::string name) : _id(id), _name(std::move(name)) {}

Parent Parent::copyWith(const Changes& changes) const {
    // Zero and the empty text are real values here, since only an empty optional keeps the old
    // one.
    return Parent(changes.id.value_or(_id), changes.name.value_or(_name));
}

Parent Parent::fromJson(const nlohmann::json& json) { return fields::fromJson<Parent>(json); }

nlohmann::ordered_json Parent::toJson() const { return fields::toJson(*this); }

std::size_t Parent::hash() const { return fields::hash(*this); }

std::string Parent::toString() const { return fields::toString(*this); }

}  // namespace talvora
