#pragma once

#include <string>

#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {

namespace box {
class BoxStore;
}

class QuickResponsesTreeStore : public IQuickResponsesTreeStore {
public:
    static constexpr const char* kBoxName = "assistant_quick_responses_tree_box";

    explicit QuickResponsesTreeStore(box::BoxStore& boxes, std::string boxName = kBoxName);

    QCoro::Task<void> init() override;
    QCoro::Task<void> write(std::int64_t key, Lists lists) override;
    QCoro::Task<std::optional<Lists>> read(std::int64_t key) override;
    QCoro::Task<void> clear(std::int64_t key) override;

private:
    std::string _boxName;
    box::BoxStore& _boxes;
};

}  // namespace talvora
