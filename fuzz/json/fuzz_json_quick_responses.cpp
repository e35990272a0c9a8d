/*
 * Fuzzes the quick response records and the code built on them. Three selector values send the
 * JSON through a single record's round trip; the fourth has assemble() read it as an array of
 * categories and check tree, paths and search against each other.
 */
#include <vector>

#include "domain/quick_responses/parent.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/search/search_index.h"
#include "domain/tree/quick_response_paths.h"
#include "domain/tree/quick_response_tree.h"
#include "fuzz_support.h"

using namespace talvora;

namespace {

// Lists read from an array feed the tree, the paths and the search: none may hang or crash,
// and the two path functions must agree.
void assemble(const nlohmann::json& json) {
    if (!json.is_array()) return;
    std::vector<QuickResponseCategoryData> lists;
    try {
        for (const auto& element : json)
            lists.push_back(QuickResponseCategoryData::fromJson(element));
    } catch (const JsonFieldError&) {
        // One unreadable element drops the whole input, so the code below sees only complete
        // lists.
        return;
    }
    (void)rebuildQuickResponseTree(lists);
    const QuickResponsePaths paths(lists);
    auto responses = std::make_shared<std::vector<QuickResponseDetailedData>>();
    for (const auto& list : lists) {
        if (!list.children()) continue;
        for (const auto& item : *list.children()) {
            // Ids come from the input and may repeat, so both path functions must also settle on
            // the same item for a duplicate id.
            if (paths.pathTo(item.id()) != getPathToQuickResp(lists, item.id())) std::abort();
            responses->push_back(item);
        }
    }
    // Built after the loop, when the vector already holds the items whose names are looked up
    // below.
    const SearchIndex index(responses);
    for (const auto& item : *responses) {
        const auto found = index.matchIndexes(item.name());
        if (found.empty()) std::abort();  // every item holds its own name
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::split(data, size);
    if (!input.valid) return 0;
    switch (input.selector % 4) {
        case 0:
            fuzz::roundTrip<QuickResponseCategoryData>(input.json);
            break;
        case 1:
            fuzz::roundTrip<QuickResponseDetailedData>(input.json);
            break;
        case 2:
            fuzz::roundTrip<Parent>(input.json);
            break;
        default:
            assemble(input.json);
            break;
    }
    return 0;
}
