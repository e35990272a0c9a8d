/*
 * Holds one category as a value: its members are private, read through const accessors, and
 * altered only by making another record with copyWith. Callers construct it from Fields, whereas
 * the fields:: helpers reach the private members through describe() and the Access friend.
 * Equality is separate from that table: it compares the members directly.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/record.h"
#include "domain/common/update.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// A list of the library: in flat shape all its items in one sequence linked by parentId, in tree
// shape only its top items with their folders nested.
class QuickResponseCategoryData {
public:
    using IsDomainRecord = void;
    using List = ImmutableList<QuickResponseDetailedData>;

    // Designated initializers must follow this order. Those left out take the defaults here: id 0
    // and everything else absent.
    struct Fields {
        std::int64_t id = 0;
        std::optional<std::string> name{};
        std::optional<std::int64_t> sort{};
        std::optional<std::string> permission{};
        std::optional<List> children{};
    };

    // The id is never changed; optional fields take talvora::absent to clear them.
    struct Changes {
        Update<std::string> name{};
        Update<std::int64_t> sort{};
        Update<std::string> permission{};
        Update<List> children{};
    };

    explicit QuickResponseCategoryData(Fields fields);

    std::int64_t id() const { return _id; }
    const std::optional<std::string>& name() const { return _name; }
    const std::optional<std::int64_t>& sort() const { return _sort; }
    const std::optional<std::string>& permission() const { return _permission; }
    // An absent list and an empty one are different values, and operator== tells them apart.
    const std::optional<List>& children() const { return _children; }

    // With id 7, name "A" and sort 2, a change of sort to 4 gives id 7, name "A", sort 4; this
    // record stays as it was.
    QuickResponseCategoryData copyWith(Changes changes) const;

    static QuickResponseCategoryData fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const QuickResponseCategoryData&) const = default;

    // Only "id" is required.
    static constexpr auto describe() {
        using namespace fields;
        using T = QuickResponseCategoryData;
        return table("QuickResponseCategoryData", field<&T::_id>("id", required, 1),
                     field<&T::_name>("name", optional, 2), field<&T::_sort>("sort", optional, 3),
                     field<&T::_permission>("permission", optional, 4),
                     field<&T::_children>("children", optional, 5));
    }

private:
    friend struct fields::Access;
    // Private, so that outside code cannot make a record without going through Fields or fromJson.
    QuickResponseCategoryData() = default;

    std::int64_t _id;
    std::optional<std::string> _name;
    std::optional<std::int64_t> _sort;
    std::optional<std::string> _permission;
    std::optional<List> _children;
};

}  // namespace talvora
