// Drawing helpers the skinned controls share.
#pragma once
#include "mfc/afxwin.h"

namespace common::internal {

// A solid brush kept by a control, remade when its colour changes.
HBRUSH KeptBrush(CBrush& brush, COLORREF& kept, COLORREF c);

// A filled triangle of half-width s around c pointing up (0), down (1),
// left (2) or right (3).
void DrawTriangle(CDC* pDC, CPoint c, int s, int dir, COLORREF color);

}  // namespace common::internal
