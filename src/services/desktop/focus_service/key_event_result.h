#pragma once

namespace talvora {

// What a key handler did with an event: Handled stops it; Ignored passes it on to the handlers
// of the enclosing controls and then to the control itself.
enum class KeyEventResult { Handled, Ignored };

}  // namespace talvora
