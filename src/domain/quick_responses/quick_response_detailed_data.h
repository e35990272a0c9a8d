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

    std::int64_t id() const { return _id; }
    const std::string& name() const { return _name.get(); }
    std::int64_t sort() const { return _sort; }
    const std::optional<std::int64_t>& parentId() const { return _parentId; }
    const std::optional<Parent>& parent() const { return _parent.get(); }
    // Rebuilt from the stored form at each call: ask foldedText() where the form will do.
    std::optional<std::string> text() const { return _text.original(); }
    const FoldedText& foldedText() const { return _text; }
    const std::optional<std::string>& keywords() const { return _keywords.get(); }
    bool enableAI() const { return _enableAI; }
    const std::optional<std::string>& path() const { return _path.get(); }
    const std::optional<List>& children() const { return _children; }
    const std::optional<std::int64_t>& parentCategoryId() const { return _parentCategoryId; }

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
    bool operator==(const QuickResponseDetailedData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = QuickResponseDetailedData;
        return table("QuickResponseDetailedData", field<&T::_id>("id", required, 1),
                     field<&T::_name>("name", orDefault(""), 2),
                     field<&T::_sort>("sort", orDefault(-1), 3),
                     field<&T::_parentId>("parentId", optional, 4),
                     field<&T::_parent>("parent", optional, 5),
                     field<&T::_text>("text", optional, 6),
                     field<&T::_keywords>("keywords", optional, 7),
                     field<&T::_enableAI>("enableAI", orDefault(false), 8),
                     field<&T::_path>("path", optional, 9),
                     // Stored boxes hold the children after field 11.
                     field<&T::_children>("children", optional, 10).inBoxLast(),
                     field<&T::_parentCategoryId>("parentCategoryId", optional, 11));
    }

private:
    friend struct fields::Access;
    QuickResponseDetailedData() = default;

    std::int64_t _id;
    SharedValue<std::string> _name;
    std::int64_t _sort;
    std::optional<std::int64_t> _parentId;
    // Texts and the parent are shared between copies: records are copied often (copy-with, the
    // tree, search results) and rarely changed, and a library holds three copies of each. The
    // text, the longest, is kept in the form the search index scans.
    SharedValue<std::optional<Parent>> _parent;
    FoldedText _text;
    SharedValue<std::optional<std::string>> _keywords;
    bool _enableAI;
    SharedText _path;
    std::optional<List> _children;
    std::optional<std::int64_t> _parentCategoryId;
};

}  // namespace talvora
