/*
 * Answers the drawing layer's system colour and screen size queries through the global calls.
 */
#include "system_bridge.h"

#include "mfc/winbase.h"

namespace mfc::gdi::bridge {
COLORREF SysColor(int index) { return ::GetSysColor(index); }
int ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }
}  // namespace mfc::gdi::bridge
