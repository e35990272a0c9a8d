#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/record.h"
#include "domain/common/shared_value.h"
#include "domain/common/update.h"
#include "domain/quick_responses/parent.h"
#include "domain/search/folded_text.h"

namespace talvora {

// A folder or a response of a list. There is no kind flag: an item is a folder when another item
// of its list names it as parent.
class QuickResponseDetailedData {
public:
    using IsDomainRecord = void;
    using List = ImmutableList<QuickResponseDetailedData>;
    using SharedText = SharedValue<std::optional<std::string>>;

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

    std::int64_t id() const { return _body->_id; }
    const std::string& name() const { return _body->_name; }
    std::int64_t sort() const { return _body->_sort; }
    const std::optional<std::int64_t>& parentId() const { return _body->_parentId; }
    const std::optional<Parent>& parent() const { return _body->_parent; }
    // Rebuilt from the stored form at each call: ask foldedText() where the form will do.
    std::optional<std::string> text() const { return _body->_text.original(); }
    const FoldedText& foldedText() const { return _body->_text; }
    const std::optional<std::string>& keywords() const { return _body->_keywords; }
    bool enableAI() const { return _body->_enableAI; }
    const std::optional<std::string>& path() const { return _path.get(); }
    const std::optional<List>& children() const { return _children; }
    const std::optional<std::int64_t>& parentCategoryId() const {
        return _body->_parentCategoryId;
    }

    QuickResponseDetailedData copyWith(Changes changes) const;
    // A copy with this path, shared with every other item given the same SharedText, and,
    // when given, these children. Assembling the tree places thousands of items this way.
    QuickResponseDetailedData placedAt(const SharedText& path,
                                       std::optional<List> children = std::nullopt) const;

    // Raises JsonFieldError for a missing or wrongly typed "id" or any value of the wrong kind.
    static QuickResponseDetailedData fromJson(const nlohmann::json& json);
    // Every key in table order, absent values as null.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    friend bool operator==(const QuickResponseDetailedData& a, const QuickResponseDetailedData& b);

    static constexpr auto describe() {
        using namespace fields;
        using T = QuickResponseDetailedData;
        using B = Body;
        return table("QuickResponseDetailedData", field<&B::_id>("id", required, 1),
                     field<&B::_name>("name", orDefault(""), 2),
                     field<&B::_sort>("sort", orDefault(-1), 3),
                     field<&B::_parentId>("parentId", optional, 4),
                     field<&B::_parent>("parent", optional, 5),
                     field<&B::_text>("text", optional, 6),
                     field<&B::_keywords>("keywords", optional, 7),
                     field<&B::_enableAI>("enableAI", orDefault(false), 8),
                     field<&T::_path>("path", optional, 9),
                     // Stored boxes hold the children after field 11.
                     field<&T::_children>("children", optional, 10).inBoxLast(),
                     field<&B::_parentCategoryId>("parentCategoryId", optional, 11));
    }

private:
    friend struct fields::Access;

    // What every copy of an item shares: all but where it is placed (path, children). A library
    // holds three copies of each item (its list, the tree, the search sequence), so the copies
    // are small and the texts are held once.
    struct Body {
        std::int64_t _id = 0;
        std::string _name;
        std::int64_t _sort = -1;
        std::optional<std::int64_t> _parentId;
        std::optional<Parent> _parent;
        FoldedText _text;
        std::optional<std::string> _keywords;
        bool _enableAI = false;
        std::optional<std::int64_t> _parentCategoryId;
        bool operator==(const Body&) const = default;
    };

    QuickResponseDetailedData() : _body(std::make_shared<Body>()) {}
    const Body& _part() const { return *_body; }
    // Only for a reader filling a blank record, which no one else holds yet.
    Body& _mutablePart() { return *_body; }

    // Never changed once the record is built: a change makes a new body.
    std::shared_ptr<Body> _body;
    SharedText _path;
    std::optional<List> _children;
};

}  // namespace talvora
