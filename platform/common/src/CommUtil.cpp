/*
 * Holds independent helpers for resource strings, string splitting, gradient fills and window
 * geometry; none of them keeps state between calls.
 */
#include "common/CommUtil.h"

#include <algorithm>

CString LoadStr(UINT nID) {
  CString s;
  s.LoadString(nID);
  return s;
}

// "a,,b" gives "a", "" and "b", but "a,b," gives only "a" and "b", since the loop ends once start
// reaches the length. An empty source leaves the array empty, and an empty separator gives the
// whole string as one piece.
void SplitString(CString strSource, CStringArray& arr, CString strSeparator) {
  arr.RemoveAll();
  const int len = strSource.GetLength();
  if (len == 0) return;
  const int sepLen = strSeparator.GetLength();
  if (sepLen == 0) {
    arr.Add(strSource);
    return;
  }
  int start = 0;
  while (start < len) {
    const int at = strSource.Find(strSeparator, start);
    if (at < 0) {
      arr.Add(strSource.Mid(start));
      break;
    }
    arr.Add(strSource.Mid(start, at - start));
    start = at + sepLen;
  }
}

void DrawGradientRect(HDC hDC, int nDirection, const RECT& rect, COLORREF crFrom, COLORREF crTo, int nSteps) {
  const bool vertical = nDirection != 0;
  const long long extent = vertical ? static_cast<long long>(rect.bottom) - rect.top
                                    : static_cast<long long>(rect.right) - rect.left;
  if (extent <= 0 || rect.right <= rect.left || rect.bottom <= rect.top || !hDC) return;
  // One band per pixel is the most, and also what a step count of zero or less asks for.
  long long n = nSteps <= 0 ? extent : nSteps;
  if (n > extent) n = extent;
  // Only the bands that reach the DC's clip box are filled, so a huge
  // rectangle costs what its visible part costs.
  RECT clip;
  if (::GetClipBox(hDC, &clip) == ERROR) return;
  const long long start = vertical ? rect.top : rect.left;
  const long long lo = (vertical ? clip.top : clip.left) - start;
  const long long hi = (vertical ? clip.bottom : clip.right) - start;
  if (hi <= 0 || lo >= extent) return;
  // With 100 pixels, 10 bands and a clip from 25 to 40, first is 2 and last is 4 + 1 = 5. Bands 2
  // to 4 are filled, the last one being a spare for rounding.
  const long long first = lo <= 0 ? 0 : lo * n / extent;
  const long long last = hi >= extent ? n : std::min(n, (hi * n + extent - 1) / extent + 1);
  auto channel = [&](int from, int to, long long i) {
    // Dividing by n - 1 makes the last band exactly crTo: 0 to 255 in 4 bands gives 0, 85, 170,
    // 255. A single band takes crFrom, which avoids dividing by zero.
    return static_cast<BYTE>(n == 1 ? from : from + (to - from) * i / (n - 1));
  };
  for (long long i = first; i < last; ++i) {
    const COLORREF c = RGB(channel(GetRValue(crFrom), GetRValue(crTo), i), channel(GetGValue(crFrom), GetGValue(crTo), i),
                           channel(GetBValue(crFrom), GetBValue(crTo), i));
    // A band ends where the next begins, so rounding leaves no gaps: 10 pixels in 3 bands split at
    // 0, 3, 6 and 10.
    const LONG a = static_cast<LONG>(start + extent * i / n);
    const LONG b = static_cast<LONG>(start + extent * (i + 1) / n);
    RECT band = rect;
    if (vertical) {
      band.top = a;
      band.bottom = b;
    } else {
      band.left = a;
      band.right = b;
    }
    HBRUSH br = ::CreateSolidBrush(c);
    ::FillRect(hDC, &band, br);
    ::DeleteObject(br);
  }
}

void WindowAndClientRects(CWnd* pWnd, CRect& rcWindow, CRect& rcClient) {
  pWnd->GetWindowRect(&rcWindow);
  pWnd->GetClientRect(&rcClient);
  pWnd->ClientToScreen(&rcClient);
  // Both results are relative to the window's top left corner. The client rectangle must move
  // first, because the next line sets rcWindow's corner to 0, 0.
  rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
}
