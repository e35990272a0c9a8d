#pragma once

#include <string_view>

namespace talvora {

// The two in-window keys, by the label of their logical key (see keyLabel).
// Copy the shown response to the clipboard and send the window away.
inline constexpr std::string_view showQuickResponseKey = "Enter";
// Go back from the shown response to its section.
inline constexpr std::string_view getBackKey = "Backspace";

}  // namespace talvora
