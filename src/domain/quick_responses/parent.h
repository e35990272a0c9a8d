/*
 * Holds a folder's id and name as one value. It can be built directly, read from JSON or derived
 * with copyWith, and the table in describe() links both members to their JSON keys for the shared
 * fields functions.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"

namespace talvora {

// The folder that holds an item, as the service's detail endpoint reports it.
class Parent {
public:
    using IsDomainRecord = void;

    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<std::string> name{};
    };

    Parent(std::int64_t id, std::string name);

    std::int64_t id() const { return _id; }
    const std::string& name() const { return _name; }

    Parent copyWith(const Changes& changes) const;

    // Both keys are required; raises JsonFieldError.
    static Parent fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    // The name counts as well as the id: Parent(5, "A") and Parent(5, "B") are not equal.
    bool operator==(const Parent&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        return table("Parent", field<&Parent::_id>("id", required, 1),
                     field<&Parent::_name>("name", required, 2));
    }

private:
    friend struct fields::Access;
    // Leaves the id unset until reading fills it, and is therefore open only to fields::Access.
    Parent() = default;

    std::int64_t _id;
    std::string _name;
};

}  // namespace talvora
