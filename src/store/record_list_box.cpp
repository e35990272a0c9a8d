#include "store/record_list_box.h"

#include <limits>

#include "core/failure.h"
#include "store/box/box_error.h"

namespace talvora::record_list_box {

box::BoxKey keyOf(std::int64_t key) {
    if (key < 0 || key > std::numeric_limits<std::uint32_t>::max()) {
        throw PlainFailure("The key " + std::to_string(key) + " does not fit a box");
    }
    return static_cast<std::uint32_t>(key);
}

box::Box& openedBox(box::BoxStore& boxes, const std::string& name) {
    box::Box* box = boxes.box(name);
    if (box == nullptr) throw PlainFailure("Box " + name + " is not open");
    return *box;
}

void rethrowAsFailure() {
    try {
        throw;
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& failure) {
        throw PlainFailure(failure.what());
    }
}

}  // namespace talvora::record_list_box
