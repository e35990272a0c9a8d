/*
 * Binds the shared record list store to lists of QuickResponseCategoryData, adding only a default
 * box name that a caller may replace through the constructor.
 */
#pragma once

#include <string>

#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"
#include "store/record_list_store.h"

namespace talvora {

class QuickResponsesTreeStore
    : public RecordListStore<IQuickResponsesTreeStore, QuickResponseCategoryData> {
public:
    static constexpr const char* kBoxName = "assistant_quick_responses_tree_box";

    explicit QuickResponsesTreeStore(box::BoxStore& boxes, CoalescedBox::Options options = {},
                                     std::string boxName = kBoxName);
};

}  // namespace talvora
