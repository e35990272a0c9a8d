/*
 * Sets up the shared record list store for the category tree. Two of its three adapters also serve
 * the quick response store; on a common BoxStore, whichever store runs init() first registers them
 * and the other skips them.
 */
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"

#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/adapters/quick_responses_tree_data_adapter.h"

namespace talvora {

QuickResponsesTreeStore::QuickResponsesTreeStore(box::BoxStore& boxes,
                                                 CoalescedBox::Options options, std::string boxName)
    : RecordListStore(boxes, std::move(boxName), "QuickResponsesTreeBox",
                      {std::make_shared<QuickResponsesTreeDataAdapter>(),
                       std::make_shared<QuickResponseDetailedDataAdapter>(),
                       std::make_shared<ParentDataAdapter>()},
                      std::move(options)) {}

}  // namespace talvora
