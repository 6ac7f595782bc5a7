// The system values the drawing layer reads from the base layer: system
// colours and the screen size.
#pragma once
#include "mfc/wintypes.h"

namespace mfc::gdi::bridge {
COLORREF SysColor(int index);
int ScreenWidth();
int ScreenHeight();
}  // namespace mfc::gdi::bridge
