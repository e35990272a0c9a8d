/*
 * Opens a box and tries to decode it, and on BoxDecodingError alone retries once with the old data
 * file moved away.
 */
#include "store/box_opening.h"

#include "core/logger.h"
#include "store/box/box_error.h"

namespace talvora {

box::Box& openBoxSettingAsideUnreadable(box::BoxStore& boxes, const std::string& name,
                                        const std::function<void(box::Box&)>& decode) {
    try {
        box::Box& box = boxes.openBox(name);
        if (decode) decode(box);
        return box;
    } catch (const box::BoxDecodingError& failure) {
        // Must precede the move, which refuses an open box; it does nothing if openBox itself
        // failed.
        boxes.closeBox(name);
        const auto movedTo = boxes.setAsideUnreadable(name);
        printToLog("Box " + name + " cannot be decoded (" + failure.what() +
                   "); its file was moved aside to " + movedTo.filename().string() +
                   " and the box starts empty");
        box::Box& box = boxes.openBox(name);
        // A second call after a possibly half-finished first one, so decode must cope with being
        // repeated; a failure here reaches the caller.
        if (decode) decode(box);
        return box;
    }
}

}  // namespace talvora
