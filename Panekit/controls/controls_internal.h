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

}  // namespace panekit
