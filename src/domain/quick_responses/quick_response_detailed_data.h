#pragma once

#include "domain/common/immutable_list.h"
#include "domain/common/record.h"
#include "domain/common/update.h"
#include "domain/quick_responses/parent.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace talvora {

// A folder or a response of a list. There is no kind flag: an item is a folder when another item
// of its list names it as parent.
class QuickResponseDetailedData {
public:
    using IsDomainRecord = void;
    using List = ImmutableList<QuickResponseDetailedData>;

    // Every field, for construction: QuickResponseDetailedData({.id = 7, .name = "A"}).
    struct Fields {
        std::int64_t id = 0;
        std::string name{};
        std::int64_t sort = -1;
        std::optional<std::int64_t> parentId{};
        std::optional<Parent> parent{};
        std::optional<std::string> text{};
        std::optional<std::string> keywords{};
        bool enableAI = false;
        std::optional<std::string> path{};
        std::optional<List> children{};
        std::optional<std::int64_t> parentCategoryId{};
    };

    // The fields a copy-with may change; the id is never changed. Optional fields take
    // talvora::absent to clear them; anything left out is kept.
    struct Changes {
        std::optional<std::string> name{};
        std::optional<std::int64_t> sort{};
        Update<std::int64_t> parentId{};
        Update<Parent> parent{};
        Update<std::string> text{};
        Update<std::string> keywords{};
        std::optional<bool> enableAI{};
        Update<std::string> path{};
        Update<List> children{};
        Update<std::int64_t> parentCategoryId{};
    };

    explicit QuickResponseDetailedData(Fields fields);

    std::int64_t id() const { return _id; }
    const std::string& name() const { return _name; }
    std::int64_t sort() const { return _sort; }
    const std::optional<std::int64_t>& parentId() const { return _parentId; }
    const std::optional<Parent>& parent() const { return _parent; }
    const std::optional<std::string>& text() const { return _text; }
    const std::optional<std::string>& keywords() const { return _keywords; }
    bool enableAI() const { return _enableAI; }
    const std::optional<std::string>& path() const { return _path; }
    const std::optional<List>& children() const { return _children; }
    const std::optional<std::int64_t>& parentCategoryId() const { return _parentCategoryId; }

    QuickResponseDetailedData copyWith(const Changes& changes) const;

    // Raises JsonFieldError for a missing or wrongly typed "id" or any value of the wrong kind.
    static QuickResponseDetailedData fromJson(const nlohmann::json& json);
    // Every key in table order, absent values as null.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const QuickResponseDetailedData&) const = default;

private:
    std::int64_t _id;
    std::string _name;
    std::int64_t _sort;
    std::optional<std::int64_t> _parentId;
    std::optional<Parent> _parent;
    std::optional<std::string> _text;
    std::optional<std::string> _keywords;
    bool _enableAI;
    std::optional<std::string> _path;
    std::optional<List> _children;
    std::optional<std::int64_t> _parentCategoryId;
};

}  // namespace talvora
