#pragma once

namespace talvora {

// How the program's own controls present themselves to screen readers where Qt's standard
// interfaces fall short: a text button that opens a page is a link, and a drop-down is named by
// its accessible name (Qt on Linux names it by the entry it shows). Installed by the frame,
// before anything asks for a control; installing again changes nothing.
void installAccessibleControls();

}  // namespace talvora
