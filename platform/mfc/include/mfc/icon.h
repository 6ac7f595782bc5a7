// Icons and cursors of the drawing layer, for the window layer and the
// presenter: the images behind an HICON/HCURSOR and the current cursor.
#pragma once
#include <memory>

#include "mfc/surface.h"

namespace mfc {

struct IconImage {
  std::shared_ptr<Surface> color;  // 32 bits; null for a monochrome icon
  std::shared_ptr<Surface> mask;   // 1 bit: 1 = transparent (a monochrome icon: AND half over XOR half)
  int width = 0, height = 0;
  POINT hotspot{0, 0};
  bool cursor = false;
  // For the stock cursors and icons: the IDC_ or IDI_ number (32512 ...), else 0.
  int stockId = 0;
};
// False for a bad handle.
bool GetIconImage(HICON icon, IconImage* out);
// The IDC_ number of a stock cursor (32512 for IDC_ARROW ...), 0 for any other.
int CursorStockId(HCURSOR cursor);
// The cursor SetCursor set last (any thread); null at start.
HCURSOR CurrentCursor();
// Called with the new cursor whenever SetCursor changes it (the presenter).
void SetCursorHook(void (*hook)(HCURSOR));

}  // namespace mfc
