// Small functions of the skinned control library.
#pragma once
#include "mfc/afxwin.h"

// String nID of the resources (the resource library first, as
// AfxGetResourceHandle names it, then the other modules); "" when none has it.
CString LoadStr(UINT nID);

// The pieces of strSource between occurrences of strSeparator, in order,
// into arr (emptied first). Empty pieces between two separators are kept; a
// source that ends with the separator gives no empty last piece, so "" gives
// none and "a\r\n" one. An empty separator gives the whole source (if any).
// GBK-aware: a separator is never matched inside a double-byte character.
void SplitString(CString strSource, CStringArray& arr, CString strSeparator);

// Fills rect with nSteps bands blending crFrom into crTo: nDirection 0 runs
// left to right, 1 top to bottom. Band i of n has the colour
// crFrom + (crTo - crFrom) * i / (n - 1) per channel (truncated), and covers
// [extent * i / n, extent * (i + 1) / n) of the rectangle's extent. nSteps
// is held between 1 and the extent (0 or less: one band per pixel); an empty
// rectangle draws nothing.
void DrawGradientRect(HDC hDC, int nDirection, const RECT& rect, COLORREF crFrom, COLORREF crTo, int nSteps);

// pWnd's window rectangle and its client area, both in the window's own
// coordinates (the window's top-left corner at 0, 0): what a painter of the
// non-client area excludes and fills.
void WindowAndClientRects(CWnd* pWnd, CRect& rcWindow, CRect& rcClient);
