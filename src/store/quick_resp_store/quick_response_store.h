/*
 * Binds the shared record list store to quick responses; opening, reading and writing come from
 * the base class.
 */
#pragma once

#include <string>

#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/record_list_store.h"

namespace talvora {

class QuickResponseStore : public RecordListStore<IQuickResponseStore, QuickResponseDetailedData> {
public:
    static constexpr const char* kBoxName = "assistant_quick_response_box";

    explicit QuickResponseStore(box::BoxStore& boxes, CoalescedBox::Options options = {},
                                std::string boxName = kBoxName);

    // The interface's default ignores the items, so without this override the caller and the store
    // would keep separate copies.
    void shareEqual(std::int64_t key, std::shared_ptr<const Items> items) override {
        shareEqualRecords(key, std::move(items));
    }
};

}  // namespace talvora
