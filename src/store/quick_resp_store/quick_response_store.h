#pragma once

#include <string>

#include "store/quick_resp_store/i_quick_response_store.h"

namespace talvora {

namespace box {
class BoxStore;
}

class QuickResponseStore : public IQuickResponseStore {
public:
    static constexpr const char* kBoxName = "assistant_quick_response_box";

    explicit QuickResponseStore(box::BoxStore& boxes, std::string boxName = kBoxName);

    QCoro::Task<void> init() override;
    QCoro::Task<void> write(std::int64_t key, Items items) override;
    QCoro::Task<std::optional<Items>> read(std::int64_t key) override;
    QCoro::Task<void> clear(std::int64_t key) override;

private:
    std::string _boxName;
    box::BoxStore& _boxes;
};

}  // namespace talvora
