#pragma once

class QWidget;

namespace talvora {

// Asks the X11 window manager to keep the window out of the taskbar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER), besides what the window type says.
// Called while the window is about to be mapped, when a client may set the state itself; Qt
// keeps states it finds there. Does nothing off X11.
void skipTaskbarAndPagerOnX11(QWidget* window);

}  // namespace talvora
