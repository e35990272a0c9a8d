#include "store/box_opening.h"

#include "core/logger.h"
#include "store/box/box_error.h"

namespace talvora {

box::Box& openBoxSettingAsideUnreadable(box::BoxStore& boxes, const std::string& name) {
    try {
        return boxes.openBox(name);
    } catch (const box::BoxDecodingError& failure) {
        const auto movedTo = boxes.setAsideUnreadable(name);
        printToLog("Box " + name + " cannot be decoded (" + failure.what() +
                   "); its file was moved aside to " + movedTo.filename().string() +
                   " and the box starts empty");
        return boxes.openBox(name);
    }
}

}  // namespace talvora
