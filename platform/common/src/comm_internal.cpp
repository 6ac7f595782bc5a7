/*
 * Provides GDI painting helpers: a solid brush cached by its colour and a small filled triangle.
 */
#include "comm_internal.h"

namespace common::internal {

// The CBrush keeps ownership of the returned handle, which lasts until a call with another colour.
HBRUSH KeptBrush(CBrush& brush, COLORREF& kept, COLORREF c) {
  if (kept != c || !brush.GetSafeHandle()) {
    brush.DeleteObject();
    brush.CreateSolidBrush(c);
    kept = c;
  }
  return static_cast<HBRUSH>(brush.GetSafeHandle());
}

// With c at (10, 10), s 4 and dir 0 the corners are (6, 12), (14, 12) and (10, 8).
void DrawTriangle(CDC* pDC, CPoint c, int s, int dir, COLORREF color) {
  POINT p[3];
  switch (dir) {
    case 0: p[0] = {c.x - s, c.y + s / 2}; p[1] = {c.x + s, c.y + s / 2}; p[2] = {c.x, c.y - s / 2}; break;
    case 1: p[0] = {c.x - s, c.y - s / 2}; p[1] = {c.x + s, c.y - s / 2}; p[2] = {c.x, c.y + s / 2}; break;
    case 2: p[0] = {c.x + s / 2, c.y - s}; p[1] = {c.x + s / 2, c.y + s}; p[2] = {c.x - s / 2, c.y}; break;
    default: p[0] = {c.x - s / 2, c.y - s}; p[1] = {c.x - s / 2, c.y + s}; p[2] = {c.x + s / 2, c.y}; break;
  }
  CBrush br(color);
  CPen pen(PS_SOLID, 1, color);
  CBrush* ob = pDC->SelectObject(&br);
  CPen* op = pDC->SelectObject(&pen);
  pDC->Polygon(p, 3);
  // The old objects go back first, so pen and br are not destroyed while selected.
  pDC->SelectObject(op);
  pDC->SelectObject(ob);
}

}  // namespace common::internal
