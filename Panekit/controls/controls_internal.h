// Helpers the widget library's controls share.
#pragma once
#include "mfc/afxwin.h"

namespace panekit {

// A window's rectangle in its parent's client coordinates (screen
// coordinates without a parent).
inline CRect RectInParent(CWnd* pWnd) {
  CRect rc;
  pWnd->GetWindowRect(&rc);
  if (CWnd* parent = pWnd->GetParent()) parent->ScreenToClient(&rc);
  return rc;
}

// Registers a window class of the module with the default window procedure
// and the arrow cursor, unless a class of that name exists; a failed
// registration raises the resource exception.
inline void RegisterPlainClass(LPCTSTR lpszName, UINT nStyle, HBRUSH hBackground) {
  WNDCLASS wc{};
  if (::GetClassInfo(AfxGetInstanceHandle(), lpszName, &wc)) return;
  wc.style = nStyle;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = hBackground;
  wc.lpszClassName = lpszName;
  if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
}

}  // namespace panekit
