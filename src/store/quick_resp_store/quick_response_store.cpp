/*
 * Sets up the shared record list store for quick responses: it passes on the box name, the log
 * name and the two adapters that init() registers before it opens the box.
 */
#include "store/quick_resp_store/quick_response_store.h"

#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"

namespace talvora {

QuickResponseStore::QuickResponseStore(box::BoxStore& boxes, CoalescedBox::Options options,
                                       std::string boxName)
    : RecordListStore(boxes, std::move(boxName), "QuickResponseBox",
                      {std::make_shared<QuickResponseDetailedDataAdapter>(),
                       std::make_shared<ParentDataAdapter>()},
                      std::move(options)) {}

}  // namespace talvora
