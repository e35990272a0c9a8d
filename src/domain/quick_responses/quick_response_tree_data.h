#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"
#include "domain/common/record.h"
#include "domain/quick_responses/quick_response_category_data.h"

namespace talvora {

// The library in tree shape: every list with its top items, folders holding their items.
class QuickResponseTreeData {
public:
    using IsDomainRecord = void;
    using List = ImmutableList<QuickResponseCategoryData>;

    struct Changes {
        std::optional<List> categories{};
    };

    QuickResponseTreeData() = default;
    explicit QuickResponseTreeData(List categories);

    const List& categories() const { return _categories; }

    QuickResponseTreeData copyWith(const Changes& changes) const;

    // Written only, as {"categories": [...]}; never read.
    nlohmann::ordered_json toJson() const;

    std::string toString() const;
    bool operator==(const QuickResponseTreeData&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        return table("QuickResponseTreeData",
                     field<&QuickResponseTreeData::_categories>("categories", required));
    }

private:
    List _categories;
};

}  // namespace talvora
