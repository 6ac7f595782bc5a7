#include "common/CommUtil.h"

CString LoadStr(UINT nID) {
  CString s;
  s.LoadString(nID);
  return s;
}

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
  const int extent = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  if (extent <= 0 || rect.right <= rect.left || rect.bottom <= rect.top || !hDC) return;
  int n = nSteps <= 0 ? extent : nSteps;
  if (n > extent) n = extent;
  auto channel = [&](int from, int to, int i) { return n == 1 ? from : from + (to - from) * i / (n - 1); };
  for (int i = 0; i < n; ++i) {
    const COLORREF c = RGB(static_cast<BYTE>(channel(GetRValue(crFrom), GetRValue(crTo), i)),
                           static_cast<BYTE>(channel(GetGValue(crFrom), GetGValue(crTo), i)),
                           static_cast<BYTE>(channel(GetBValue(crFrom), GetBValue(crTo), i)));
    const int a = static_cast<int>(static_cast<long long>(extent) * i / n);
    const int b = static_cast<int>(static_cast<long long>(extent) * (i + 1) / n);
    RECT band = rect;
    if (vertical) {
      band.top = rect.top + a;
      band.bottom = rect.top + b;
    } else {
      band.left = rect.left + a;
      band.right = rect.left + b;
    }
    HBRUSH br = ::CreateSolidBrush(c);
    ::FillRect(hDC, &band, br);
    ::DeleteObject(br);
  }
}
