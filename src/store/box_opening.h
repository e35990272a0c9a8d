#pragma once

#include <functional>
#include <string>

#include "store/box/box.h"
#include "store/box/box_store.h"

namespace talvora {

// Opens a box; when its frames are whole but cannot be decoded (a record type this build does
// not know, say), moves the data file aside, logs one line naming the box and opens it empty,
// so that such a file never stops the start. `decode`, when given, reads the opened content and
// counts as part of the decoding. Any other failure passes on.
box::Box& openBoxSettingAsideUnreadable(box::BoxStore& boxes, const std::string& name,
                                        const std::function<void(box::Box&)>& decode = {});

}  // namespace talvora
