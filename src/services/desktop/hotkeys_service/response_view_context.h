#pragma once

#include <functional>

namespace talvora {

// The response pane's place in the interface, as its key handler needs it.
struct ResponseViewContext {
    // Adds ShowItemSectionEvent for the shown item to the pane's ShowItemBloc.
    std::function<void()> showSection;
};

}  // namespace talvora
