// The grid control's window: creation, geometry, painting, scroll bars,
// the mouse, the keyboard, in-place editing and the owner's notifications.
#include <algorithm>

#include "gridkit/GridCtrl.h"

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_GETDLGCODE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CAPTURECHANGED()
  ON_WM_SETCURSOR()
  ON_WM_NCDESTROY()
  ON_WM_MOUSELEAVE()
  ON_MESSAGE(WM_SETFONT, &CGridCtrl::OnSetFontMessage)
  ON_MESSAGE(WM_GETFONT, &CGridCtrl::OnGetFontMessage)
  ON_NOTIFY(GVN_ENDLABELEDIT, IDC_INPLACE_CONTROL, &CGridCtrl::OnEndInPlaceEdit)
END_MESSAGE_MAP()

BOOL CGridCtrl::RegisterWindowClass() {
  WNDCLASS wc{};
  if (::GetClassInfo(nullptr, GRIDCTRL_CLASSNAME, &wc)) return TRUE;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = GRIDCTRL_CLASSNAME;
  return ::RegisterClass(&wc) != 0;
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!RegisterWindowClass()) return FALSE;
  if (!CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  m_bScrollBarsStale = TRUE;
  ResetScrollBars();
  return TRUE;
}

BOOL CGridCtrl::SubclassWindow(HWND hWnd) {
  if (!CWnd::SubclassWindow(hWnd)) return FALSE;
  m_bScrollBarsStale = TRUE;
  ResetScrollBars();
  return TRUE;
}

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (::IsWindow(m_hWnd) && m_bars.Handle(m_hWnd, message, wParam, lParam, &result)) return result;
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- geometry
int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos) {
  if (!::IsWindow(m_hWnd)) return 0;
  if (bGetTrackPos && m_bars.TrackPos(nBar) >= 0) return m_bars.TrackPos(nBar);
  SCROLLINFO si{sizeof si, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return 0;
  return bGetTrackPos ? si.nTrackPos : si.nPos;
}

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw) {
  if (!::IsWindow(m_hWnd)) return FALSE;
  m_idTopLeftCell = CCellID();
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
  ::SetScrollInfo(m_hWnd, nBar, &si, bRedraw);
  return TRUE;
}

CCellID CGridCtrl::GetTopleftNonFixedCell(BOOL bForceRecalculation) {
  if (m_idTopLeftCell.IsValid() && !bForceRecalculation) return m_idTopLeftCell;
  const int vpos = GetScrollPos32(SB_VERT), hpos = GetScrollPos32(SB_HORZ);
  int row = m_nFixedRows, y = 0;
  while (row < m_nRows - 1 && y + GetRowHeight(row) <= vpos) y += GetRowHeight(row++);
  int col = m_nFixedCols, x = 0;
  while (col < m_nCols - 1 && x + GetColumnWidth(col) <= hpos) x += GetColumnWidth(col++);
  m_idTopLeftCell = CCellID(row, col);
  return m_idTopLeftCell;
}

CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect, BOOL bForceRecalculation) {
  CRect client(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  const CCellID tl = GetTopleftNonFixedCell(bForceRecalculation);
  int y = GetFixedRowHeight(), row = tl.row;
  for (; row < m_nRows && y < client.bottom; ++row) y += GetRowHeight(row);
  int x = GetFixedColumnWidth(), col = tl.col;
  for (; col < m_nCols && x < client.right; ++col) x += GetColumnWidth(col);
  if (pRect) ::SetRect(pRect, GetFixedColumnWidth(), GetFixedRowHeight(), x, y);
  return CCellRange(tl.row, tl.col, row - 1, col - 1);
}

CCellRange CGridCtrl::GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation) {
  CRect client(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  const CCellID tl = GetTopleftNonFixedCell(bForceRecalculation);
  int y = GetFixedRowHeight(), row = tl.row;
  while (row < m_nRows && y + GetRowHeight(row) <= client.bottom) y += GetRowHeight(row++);
  int x = GetFixedColumnWidth(), col = tl.col;
  while (col < m_nCols && x + GetColumnWidth(col) <= client.right) x += GetColumnWidth(col++);
  return CCellRange(tl.row, tl.col, row - 1, col - 1);
}

BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, LPPOINT p) {
  if (!p || !IsValid(nRow, nCol)) return FALSE;
  const CCellID tl = (nRow >= m_nFixedRows || nCol >= m_nFixedCols) ? GetTopleftNonFixedCell() : CCellID(0, 0);
  int x = 0;
  if (nCol < m_nFixedCols) {
    for (int c = 0; c < nCol; ++c) x += GetColumnWidth(c);
  } else {
    x = GetFixedColumnWidth();
    if (nCol >= tl.col)
      for (int c = tl.col; c < nCol; ++c) x += GetColumnWidth(c);
    else
      for (int c = nCol; c < tl.col; ++c) x -= GetColumnWidth(c);
  }
  int y = 0;
  if (nRow < m_nFixedRows) {
    for (int r = 0; r < nRow; ++r) y += GetRowHeight(r);
  } else {
    y = GetFixedRowHeight();
    if (nRow >= tl.row)
      for (int r = tl.row; r < nRow; ++r) y += GetRowHeight(r);
    else
      for (int r = nRow; r < tl.row; ++r) y -= GetRowHeight(r);
  }
  p->x = x;
  p->y = y;
  return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT pRect) {
  POINT o{};
  if (!pRect || !GetCellOrigin(nRow, nCol, &o)) return FALSE;
  ::SetRect(pRect, o.x, o.y, o.x + GetColumnWidth(nCol), o.y + GetRowHeight(nRow));
  return TRUE;
}

BOOL CGridCtrl::GetTextRect(int nRow, int nCol, LPRECT pRect) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell || !GetCellRect(nRow, nCol, pRect)) return FALSE;
  return cell->GetTextRect(pRect);
}

BOOL CGridCtrl::GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect) {
  CRect a, b;
  if (!lpRect || !GetCellRect(cellRange.GetMinRow(), cellRange.GetMinCol(), &a) ||
      !GetCellRect(cellRange.GetMaxRow(), cellRange.GetMaxCol(), &b))
    return FALSE;
  ::SetRect(lpRect, a.left, a.top, b.right, b.bottom);
  return TRUE;
}

CCellID CGridCtrl::GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck) {
  if (point.x < 0 || point.y < 0) return CCellID();
  const CCellID tl = GetTopleftNonFixedCell();
  int col = -1;
  const int fixedW = GetFixedColumnWidth();
  if (point.x < fixedW) {
    for (int c = 0, x = 0; c < m_nFixedCols; ++c) {
      x += GetColumnWidth(c);
      if (point.x < x) {
        col = c;
        break;
      }
    }
  } else {
    for (int c = tl.col, x = fixedW; c < m_nCols; ++c) {
      x += GetColumnWidth(c);
      if (point.x < x) {
        col = c;
        break;
      }
    }
  }
  int row = -1;
  const int fixedH = GetFixedRowHeight();
  if (point.y < fixedH) {
    for (int r = 0, y = 0; r < m_nFixedRows; ++r) {
      y += GetRowHeight(r);
      if (point.y < y) {
        row = r;
        break;
      }
    }
  } else {
    CRect client(0, 0, 0, 0);
    if (::IsWindow(m_hWnd)) GetClientRect(&client);
    const int limit = client.bottom > 0 ? client.bottom : point.y + 1;
    for (int r = tl.row, y = fixedH; r < m_nRows && y < std::max<int>(limit, point.y + 1); ++r) {
      y += GetRowHeight(r);
      if (point.y < y) {
        row = r;
        break;
      }
    }
  }
  if (row < 0 || col < 0) return CCellID();
  if (!bAllowFixedCellCheck && IsCellFixed(row, col)) return CCellID();
  return CCellID(row, col);
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol) {
  if (!IsValid(nRow, nCol)) return FALSE;
  if (nRow < m_nFixedRows && nCol < m_nFixedCols) return TRUE;
  const CCellRange vis = GetVisibleNonFixedCellRange();
  const bool rowIn = nRow < m_nFixedRows || (nRow >= vis.GetMinRow() && nRow <= vis.GetMaxRow());
  const bool colIn = nCol < m_nFixedCols || (nCol >= vis.GetMinCol() && nCol <= vis.GetMaxCol());
  return rowIn && colIn;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol) {
  if (!IsValid(nRow, nCol) || !::IsWindow(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  const CCellID tl = GetTopleftNonFixedCell();
  auto offsetOfRow = [&](int r) {
    int y = 0;
    for (int i = m_nFixedRows; i < r; ++i) y += GetRowHeight(i);
    return y;
  };
  auto offsetOfCol = [&](int c) {
    int x = 0;
    for (int i = m_nFixedCols; i < c; ++i) x += GetColumnWidth(i);
    return x;
  };
  bool moved = false;
  if (nRow >= m_nFixedRows) {
    const int page = client.Height() - GetFixedRowHeight();
    if (nRow < tl.row) {
      ScrollTo(SB_VERT, offsetOfRow(nRow));
      moved = true;
    } else if (GetUnobstructedNonFixedCellRange().GetMaxRow() < nRow) {
      // The top row that shows nRow whole at the bottom.
      int top = nRow, used = GetRowHeight(nRow);
      while (top > m_nFixedRows && used + GetRowHeight(top - 1) <= page) used += GetRowHeight(--top);
      ScrollTo(SB_VERT, offsetOfRow(top));
      moved = true;
    }
  }
  if (nCol >= m_nFixedCols) {
    const int page = client.Width() - GetFixedColumnWidth();
    const CCellID tl2 = GetTopleftNonFixedCell();
    if (nCol < tl2.col) {
      ScrollTo(SB_HORZ, offsetOfCol(nCol));
      moved = true;
    } else if (GetUnobstructedNonFixedCellRange().GetMaxCol() < nCol) {
      int left = nCol, used = GetColumnWidth(nCol);
      while (left > m_nFixedCols && used + GetColumnWidth(left - 1) <= page) used += GetColumnWidth(--left);
      ScrollTo(SB_HORZ, offsetOfCol(left));
      moved = true;
    }
  }
  if (moved && m_bAllowDraw) Invalidate();
}

// ---------------------------------------------------------------- scroll bars
int CGridCtrl::ScrollLimit(int nBar) {
  if (!::IsWindow(m_hWnd)) return 0;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return 0;
  return std::max(0, si.nMax - static_cast<int>(si.nPage) + 1);
}

void CGridCtrl::ScrollTo(int nBar, int nPos) {
  nPos = std::clamp(nPos, 0, ScrollLimit(nBar));
  if (nPos == GetScrollPos32(nBar)) return;
  SetScrollPos32(nBar, nPos);
  m_idTopLeftCell = CCellID();
  if (m_bAllowDraw) Invalidate();
}

void CGridCtrl::ResetScrollBars() {
  if (!m_bAllowDraw || !::IsWindow(m_hWnd) || m_bResettingBars) return;
  m_bResettingBars = TRUE;
  m_bScrollBarsStale = FALSE;
  CRect rect;
  GetClientRect(&rect);
  const DWORD style = GetStyle();
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
  if (style & WS_VSCROLL) rect.right += cx;
  if (style & WS_HSCROLL) rect.bottom += cy;
  const long vw = GetVirtualWidth(), vh = GetVirtualHeight();
  bool needV = vh > rect.Height();
  if (needV) rect.right -= cx;
  bool needH = vw > rect.Width();
  if (needH) {
    rect.bottom -= cy;
    if (!needV && vh > rect.Height()) {
      needV = true;
      rect.right -= cx;
    }
  }
  const int fixedH = GetFixedRowHeight(), fixedW = GetFixedColumnWidth();
  m_nVScrollMax = needV ? static_cast<int>(vh - fixedH) : 0;
  m_nHScrollMax = needH ? static_cast<int>(vw - fixedW) : 0;
  SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE, 0, std::max(0, m_nVScrollMax - 1),
               static_cast<UINT>(needV ? std::max(0, static_cast<int>(rect.Height()) - fixedH) : 0), 0, 0};
  SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE, 0, std::max(0, m_nHScrollMax - 1),
               static_cast<UINT>(needH ? std::max(0, static_cast<int>(rect.Width()) - fixedW) : 0), 0, 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &v, FALSE);
  ::SetScrollInfo(m_hWnd, SB_HORZ, &h, FALSE);
  // Positions beyond the new limits come back.
  if (GetScrollPos32(SB_VERT) > ScrollLimit(SB_VERT) || !needV) SetScrollPos32(SB_VERT, needV ? ScrollLimit(SB_VERT) : 0, FALSE);
  if (GetScrollPos32(SB_HORZ) > ScrollLimit(SB_HORZ) || !needH) SetScrollPos32(SB_HORZ, needH ? ScrollLimit(SB_HORZ) : 0, FALSE);
  ::ShowScrollBar(m_hWnd, SB_VERT, needV);
  ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
  m_idTopLeftCell = CCellID();
  m_bResettingBars = FALSE;
}

// One scroll step of either bar (the codes of the two bars share values:
// SB_LINEDOWN is SB_LINERIGHT, SB_BOTTOM is SB_RIGHT ...).
void CGridCtrl::ScrollByCode(int nBar, UINT nSBCode) {
  EndEditing();
  const bool vert = nBar == SB_VERT;
  const int pos = GetScrollPos32(nBar);
  const CCellID tl = GetTopleftNonFixedCell();
  CRect client;
  GetClientRect(&client);
  const int page = std::max(1, vert ? static_cast<int>(client.Height()) - GetFixedRowHeight()
                                    : static_cast<int>(client.Width()) - GetFixedColumnWidth());
  // The sizes of the first row (column) in view and of the one before it.
  const int first = vert ? GetRowHeight(tl.row) : GetColumnWidth(tl.col);
  const int before = vert ? (tl.row > m_nFixedRows ? GetRowHeight(tl.row - 1) : 1)
                          : (tl.col > m_nFixedCols ? GetColumnWidth(tl.col - 1) : 1);
  switch (nSBCode) {
    case SB_LINEDOWN: ScrollTo(nBar, pos + std::max(1, first)); break;
    case SB_LINEUP: ScrollTo(nBar, pos - std::max(1, before)); break;
    case SB_PAGEDOWN: ScrollTo(nBar, pos + page); break;
    case SB_PAGEUP: ScrollTo(nBar, pos - page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(nBar, GetScrollPos32(nBar, TRUE)); break;
    case SB_TOP: ScrollTo(nBar, 0); break;
    case SB_BOTTOM: ScrollTo(nBar, ScrollLimit(nBar)); break;
    default: break;
  }
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT /*nPos*/, CScrollBar* /*pScrollBar*/) { ScrollByCode(SB_VERT, nSBCode); }

void CGridCtrl::OnHScroll(UINT nSBCode, UINT /*nPos*/, CScrollBar* /*pScrollBar*/) { ScrollByCode(SB_HORZ, nSBCode); }

BOOL CGridCtrl::OnMouseWheel(UINT /*nFlags*/, short zDelta, CPoint /*pt*/) {
  const int notches = zDelta / WHEEL_DELTA;
  for (int i = 0; i < std::abs(notches) * 3; ++i) OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
  return TRUE;
}

void CGridCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_bResettingBars) return;
  EndEditing();
  ResetScrollBars();
}

// ---------------------------------------------------------------- painting
void CGridCtrl::Refresh() {
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* /*pDC*/) {
  if (!m_bAllowDraw || !::IsWindow(m_hWnd) || !IsCellVisible(nRow, nCol)) return FALSE;
  CRect rect;
  if (!GetCellRect(nRow, nCol, &rect)) return FALSE;
  InvalidateRect(&rect, FALSE);
  return TRUE;
}

BOOL CGridCtrl::RedrawRow(int row) {
  if (!m_bAllowDraw || !::IsWindow(m_hWnd) || row < 0 || row >= m_nRows) return FALSE;
  CRect rect, client;
  if (!GetCellRect(row, 0, &rect)) return FALSE;
  GetClientRect(&client);
  rect.left = 0;
  rect.right = client.right;
  InvalidateRect(&rect, FALSE);
  return TRUE;
}

BOOL CGridCtrl::RedrawColumn(int col) {
  if (!m_bAllowDraw || !::IsWindow(m_hWnd) || col < 0 || col >= m_nCols || m_nRows < 1) return FALSE;
  CRect rect, client;
  if (!GetCellRect(0, col, &rect)) return FALSE;
  GetClientRect(&client);
  rect.top = 0;
  rect.bottom = client.bottom;
  InvalidateRect(&rect, FALSE);
  return TRUE;
}

BOOL CGridCtrl::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CGridCtrl::OnPaint() {
  CPaintDC dc(this);
  if (!m_bAllowDraw) return;
  if (m_bScrollBarsStale) ResetScrollBars();
  OnDraw(&dc);
}

void CGridCtrl::OnDraw(CDC* pDC) {
  if (!pDC) return;
  CRect client, clip;
  GetClientRect(&client);
  if (pDC->GetClipBox(&clip) == NULLREGION) return;
  clip &= client;
  const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
  CRect visRect;
  const CCellRange vis = GetVisibleNonFixedCellRange(&visRect);
  const int right = std::max(static_cast<int>(visRect.right), fixedW);
  const int bottom = std::max(static_cast<int>(visRect.bottom), fixedH);
  // The background right of and below the cells.
  if (right < client.right) pDC->FillSolidRect(right, 0, client.right - right, client.bottom, m_crGridBkColour);
  if (bottom < client.bottom) pDC->FillSolidRect(0, bottom, right, client.bottom - bottom, m_crGridBkColour);

  const bool vLines = (m_nGridLines & GVL_VERT) != 0, hLines = (m_nGridLines & GVL_HORZ) != 0;
  auto paint = [&](int row, int col, int x, int y) {
    const int w = GetColumnWidth(col), h = GetRowHeight(row);
    if (w <= 0 || h <= 0) return;
    CRect rect(x, y, x + w, y + h);
    CRect hit;
    if (!hit.IntersectRect(&rect, &clip)) return;
    const bool fixed = IsCellFixed(row, col);
    CRect cellRect = rect;
    if (!fixed) {
      if (vLines) cellRect.right -= 1;
      if (hLines) cellRect.bottom -= 1;
    }
    CGridCellBase* cell = GetCell(row, col);
    if (cell) {
      cell->Draw(pDC, row, col, cellRect, TRUE);
    } else {
      CGridCellBase* def = GetDefaultCell(row < m_nFixedRows, col < m_nFixedCols);
      pDC->FillSolidRect(&cellRect, def->GetBackClr() == CLR_DEFAULT ? m_crGridBkColour : def->GetBackClr());
    }
  };
  // Non-fixed cells first, then the fixed rows and columns over their band.
  for (int row = vis.GetMinRow(), y = fixedH; row <= vis.GetMaxRow(); y += GetRowHeight(row++)) {
    if (y >= clip.bottom) break;
    if (y + GetRowHeight(row) <= clip.top) continue;
    for (int col = vis.GetMinCol(), x = fixedW; col <= vis.GetMaxCol(); x += GetColumnWidth(col++)) paint(row, col, x, y);
  }
  // The grid lines of the data cells: one stroke per visible column and
  // row, at each cell's right and bottom edge.
  if (vLines && bottom > fixedH)
    for (int col = vis.GetMinCol(), x = fixedW; col <= vis.GetMaxCol(); ++col) {
      x += GetColumnWidth(col);
      if (GetColumnWidth(col) > 0 && x - 1 >= clip.left && x - 1 < clip.right)
        pDC->FillSolidRect(x - 1, fixedH, 1, bottom - fixedH, m_crGridLineColour);
    }
  if (hLines && right > fixedW)
    for (int row = vis.GetMinRow(), y = fixedH; row <= vis.GetMaxRow(); ++row) {
      y += GetRowHeight(row);
      if (GetRowHeight(row) > 0 && y - 1 >= clip.top && y - 1 < clip.bottom)
        pDC->FillSolidRect(fixedW, y - 1, right - fixedW, 1, m_crGridLineColour);
    }
  for (int row = 0, y = 0; row < m_nFixedRows; y += GetRowHeight(row++)) {
    for (int col = vis.GetMinCol(), x = fixedW; col <= vis.GetMaxCol(); x += GetColumnWidth(col++)) paint(row, col, x, y);
    for (int col = 0, x = 0; col < m_nFixedCols; x += GetColumnWidth(col++)) paint(row, col, x, y);
  }
  for (int row = vis.GetMinRow(), y = fixedH; row <= vis.GetMaxRow(); y += GetRowHeight(row++)) {
    if (y >= clip.bottom) break;
    for (int col = 0, x = 0; col < m_nFixedCols; x += GetColumnWidth(col++)) paint(row, col, x, y);
  }
}

// ---------------------------------------------------------------- notifications
LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage) const {
  if (!::IsWindow(m_hWnd)) return 0;
  NM_GRIDVIEW nmgv{};
  nmgv.hdr.hwndFrom = m_hWnd;
  nmgv.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  nmgv.hdr.code = static_cast<UINT>(nMessage);
  nmgv.iRow = nRow;
  nmgv.iColumn = nCol;
  CWnd* owner = GetOwner();
  if (!owner || !::IsWindow(owner->GetSafeHwnd())) return 0;
  return owner->SendMessage(WM_NOTIFY, nmgv.hdr.idFrom, reinterpret_cast<LPARAM>(&nmgv));
}

void CGridCtrl::ShowTitleTip(CGridCellBase* /*pCell*/, int /*nRow*/, int /*nColumn*/, CRect /*rectCell*/,
                             CRect /*rectTitle*/, LPCTSTR /*lpszTitleText*/, int /*xoffset*/, LPRECT /*lpHoverRect*/,
                             const LOGFONT* /*lpLogFont*/, COLORREF /*crTextClr*/, COLORREF /*crBackClr*/) {}

// ---------------------------------------------------------------- editing
BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, LPCTSTR str) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->ValidateEdit(str) : TRUE;
}

void CGridCtrl::OnEditCell(int nRow, int nCol, CPoint point, UINT nChar) {
  if (m_bEditing || !::IsWindow(m_hWnd) || !IsCellEditable(nRow, nCol)) return;
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return;
  EnsureVisible(nRow, nCol);
  if (!IsCellVisible(nRow, nCol)) return;
  if (SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0) return;
  CRect rect;
  if (!GetCellRect(nRow, nCol, &rect)) return;
  if (m_nGridLines & GVL_VERT) rect.right -= 1;
  if (m_nGridLines & GVL_HORZ) rect.bottom -= 1;
  m_bEditing = TRUE;
  m_idEditingCell = CCellID(nRow, nCol);
  if (!cell->Edit(nRow, nCol, rect, point, IDC_INPLACE_CONTROL, nChar)) {
    m_bEditing = FALSE;
    m_idEditingCell = CCellID();
  }
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, CString str) {
  if (!ValidateEdit(nRow, nCol, str)) return;
  const CString old = GetItemText(nRow, nCol);
  if (old != str) {
    SetItemText(nRow, nCol, str);
    SetCellState(nRow, nCol, GVIS_MODIFIED, GVIS_MODIFIED);
  }
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  auto* info = reinterpret_cast<GV_DISPINFO*>(pNMHDR);
  // One report per edit: a second one (or one for another cell) is ignored.
  if (!info || !m_bEditing || info->item.row != m_idEditingCell.row || info->item.col != m_idEditingCell.col) return;
  const int row = info->item.row, col = info->item.col;
  m_bEditing = FALSE;
  m_idEditingCell = CCellID();
  if (info->item.mask & GVIF_TEXT) OnEndEditCell(row, col, info->item.strText);
  // The editor deletes itself; the cell forgets it.
  if (CGridCellBase* cell = GetCell(row, col)) cell->OnEndEdit();
  const HWND self = m_hWnd;
  SendMessageToParent(row, col, GVN_ENDLABELEDIT);
  if (!::IsWindow(self)) return;
  RedrawCell(row, col);
  const UINT exitKey = (info->item.mask & GVIF_PARAM) ? static_cast<UINT>(info->item.lParam) : 0;
  switch (exitKey) {
    case VK_TAB:
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_PRIOR:
    case VK_NEXT:
      MoveFocusByKey(exitKey, ::GetKeyState(VK_SHIFT) < 0, FALSE);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- keyboard
UINT CGridCtrl::OnGetDlgCode() {
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (m_bHandleTabKey) code |= DLGC_WANTTAB;
  return code;
}

void CGridCtrl::BeginSelection(CCellID cell, UINT nFlags) {
  if (!IsValid(cell)) return;
  SendMessageToParent(cell.row, cell.col, GVN_SELCHANGING);
  if ((nFlags & MK_SHIFT) && m_SelectionStartCell.IsValid()) {
    if (m_bListMode) SelectRows(cell);
    else SelectCells(cell);
  } else {
    if (!(nFlags & MK_CONTROL)) m_PrevSelectedCellMap.RemoveAll();
    m_SelectionStartCell = cell;
    if (m_bListMode) SelectRows(cell);
    else SelectCells(cell);
  }
  SetFocusCell(cell);
  SendMessageToParent(cell.row, cell.col, GVN_SELCHANGED);
}

void CGridCtrl::MoveFocusByKey(UINT nChar, BOOL bShift, BOOL bCtrl) {
  CCellID next = m_idCurrentCell;
  if (!next.IsValid()) {
    next = CCellID(m_nFixedRows, m_nFixedCols);
    if (!IsValid(next)) return;
  } else {
    auto visibleRow = [&](int r, int step) {
      while (r >= m_nFixedRows && r < m_nRows && GetRowHeight(r) == 0) r += step;
      return r;
    };
    CRect client;
    GetClientRect(&client);
    const int page = std::max(1, static_cast<int>(client.Height()) - GetFixedRowHeight());
    switch (nChar) {
      case VK_DOWN:
      case VK_RETURN: next.row = visibleRow(next.row + 1, +1); break;
      case VK_UP: next.row = visibleRow(next.row - 1, -1); break;
      case VK_RIGHT: ++next.col; break;
      case VK_LEFT: --next.col; break;
      case VK_TAB:
        if (bShift) {
          if (--next.col < m_nFixedCols) {
            next.col = m_nCols - 1;
            next.row = visibleRow(next.row - 1, -1);
          }
        } else if (++next.col >= m_nCols) {
          next.col = m_nFixedCols;
          next.row = visibleRow(next.row + 1, +1);
        }
        break;
      case VK_NEXT: {
        int used = 0, r = next.row;
        while (r + 1 < m_nRows && used + GetRowHeight(r + 1) <= page) used += GetRowHeight(++r);
        next.row = std::max(r, std::min(next.row + 1, m_nRows - 1));
        break;
      }
      case VK_PRIOR: {
        int used = 0, r = next.row;
        while (r - 1 >= m_nFixedRows && used + GetRowHeight(r - 1) <= page) used += GetRowHeight(--r);
        next.row = std::min(r, std::max(next.row - 1, m_nFixedRows));
        break;
      }
      case VK_HOME:
        if (bCtrl) next.row = visibleRow(m_nFixedRows, +1);
        next.col = m_nFixedCols;
        break;
      case VK_END:
        if (bCtrl) next.row = visibleRow(m_nRows - 1, -1);
        next.col = m_nCols - 1;
        break;
      default: return;
    }
  }
  if (next.row < m_nFixedRows || next.row >= m_nRows || next.col < m_nFixedCols || next.col >= m_nCols) return;
  if (next == m_idCurrentCell) return;
  BeginSelection(next, bShift && nChar != VK_TAB ? MK_SHIFT : 0);
  EnsureVisible(next.row, next.col);
}

void CGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL shift = ::GetKeyState(VK_SHIFT) < 0, ctrl = ::GetKeyState(VK_CONTROL) < 0;
  switch (nChar) {
    case VK_DOWN:
    case VK_UP:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END:
      MoveFocusByKey(nChar, shift, ctrl);
      return;
    case VK_TAB:
      if (m_bHandleTabKey) {
        MoveFocusByKey(nChar, shift, ctrl);
        return;
      }
      break;
    case VK_F2:
    case VK_RETURN:
      if (m_idCurrentCell.IsValid()) OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), nChar);
      return;
    case 'A':
      if (ctrl) {
        SelectAllCells();
        return;
      }
      break;
    default: break;
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CGridCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
  if (!ctrl && nChar >= 32 && nChar != 127 && m_idCurrentCell.IsValid()) {
    OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), nChar);
    return;
  }
  CWnd::OnChar(nChar, nRepCnt, nFlags);
}

void CGridCtrl::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_idCurrentCell.IsValid()) RedrawCell(m_idCurrentCell);
}

void CGridCtrl::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  if (m_idCurrentCell.IsValid()) RedrawCell(m_idCurrentCell);
}

// ---------------------------------------------------------------- mouse
BOOL CGridCtrl::MouseOverRowResizeArea(CPoint& point) {
  if (point.x >= GetFixedColumnWidth()) return FALSE;
  const CCellID id = GetCellFromPt(point);
  if (!IsValid(id)) return FALSE;
  CRect rect;
  GetCellRect(id.row, id.col, &rect);
  return point.y < rect.top + m_nResizeCaptureRange || point.y >= rect.bottom - m_nResizeCaptureRange;
}

BOOL CGridCtrl::MouseOverColumnResizeArea(CPoint& point) {
  if (point.y >= GetFixedRowHeight()) return FALSE;
  const CCellID id = GetCellFromPt(point);
  if (!IsValid(id)) return FALSE;
  CRect rect;
  GetCellRect(id.row, id.col, &rect);
  return point.x < rect.left + m_nResizeCaptureRange || point.x >= rect.right - m_nResizeCaptureRange;
}

// The column whose right edge lies at the point's divider (the one left of
// it when the point is at a cell's left edge).
static int DividerColumn(CGridCtrl& grid, CPoint point, const CCellID& id) {
  CRect rect;
  grid.GetCellRect(id.row, id.col, &rect);
  if (point.x < rect.left + 3) {
    // The previous visible column.
    for (int c = id.col - 1; c >= 0; --c)
      if (grid.GetColumnWidth(c) > 0) return c;
    return -1;
  }
  return id.col;
}

static int DividerRow(CGridCtrl& grid, CPoint point, const CCellID& id) {
  CRect rect;
  grid.GetCellRect(id.row, id.col, &rect);
  if (point.y < rect.top + 3) {
    for (int r = id.row - 1; r >= 0; --r)
      if (grid.GetRowHeight(r) > 0) return r;
    return -1;
  }
  return id.row;
}

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  if (::GetFocus() != m_hWnd) SetFocus();
  if (!::IsWindow(m_hWnd)) return;
  m_LeftClickDownPoint = point;
  m_LastMousePoint = point;
  m_LeftClickDownCell = GetCellFromPt(point);
  m_bLMouseButtonDown = TRUE;
  m_CurCol = -1;
  m_CurRow = m_LeftClickDownCell.row;
  m_MouseMode = MOUSE_NOTHING;
  if (!(nFlags & MK_CONTROL)) m_PrevSelectedCellMap.RemoveAll();
  if (!IsValid(m_LeftClickDownCell)) return;
  SetCapture();

  const CCellID cell = m_LeftClickDownCell;
  if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
    m_CurCol = DividerColumn(*this, point, cell);
    if (m_CurCol >= 0) {
      m_MouseMode = MOUSE_SIZING_COL;
      return;
    }
  }
  if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
    m_CurRow = DividerRow(*this, point, cell);
    if (m_CurRow >= 0) {
      m_MouseMode = MOUSE_SIZING_ROW;
      return;
    }
    m_CurRow = cell.row;
  }

  CRect rect;
  GetCellRect(cell.row, cell.col, &rect);
  if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->OnClickDown(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;

  if (cell == m_idCurrentCell && !(nFlags & (MK_SHIFT | MK_CONTROL)) && IsCellEditable(cell.row, cell.col)) {
    m_MouseMode = MOUSE_PREPARE_EDIT;
    return;
  }
  if (cell.row < m_nFixedRows && cell.col < m_nFixedCols) {
    m_MouseMode = MOUSE_SELECT_ALL;
    SelectAllCells();
  } else if (cell.row < m_nFixedRows) {
    m_MouseMode = MOUSE_SELECT_COL;
    if (!m_bSortOnClick && m_bEnableSelection) {
      m_SelectionStartCell = CCellID(m_nFixedRows, cell.col);
      SelectColumns(cell);
    }
  } else if (cell.col < m_nFixedCols) {
    m_MouseMode = MOUSE_SELECT_ROW;
    if (m_bEnableSelection) {
      if (!(nFlags & MK_SHIFT)) m_SelectionStartCell = CCellID(cell.row, m_nFixedCols);
      SelectRows(cell);
    }
  } else {
    m_MouseMode = MOUSE_SELECT_CELLS;
    if (nFlags & MK_CONTROL) {
      // Ctrl: the cells selected so far stay selected.
      m_PrevSelectedCellMap.RemoveAll();
      POSITION pos = m_SelectedCellMap.GetStartPosition();
      while (pos) {
        DWORD key;
        CCellID id;
        m_SelectedCellMap.GetNextAssoc(pos, key, id);
        m_PrevSelectedCellMap.SetAt(key, id);
      }
    }
    BeginSelection(cell, nFlags);
  }
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bLMouseButtonDown) {
    // Hover: the cells hear of the mouse entering, moving over and leaving.
    const CCellID id = GetCellFromPt(point);
    if (id != m_idLastHover) {
      if (CGridCellBase* old = GetCell(m_idLastHover.row, m_idLastHover.col)) old->OnMouseLeave();
      m_idLastHover = id;
      if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->OnMouseEnter();
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      ::TrackMouseEvent(&tme);
    }
    if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->OnMouseOver();
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) m_MouseMode = MOUSE_OVER_COL_DIVIDE;
    else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
    else if (m_MouseMode == MOUSE_OVER_COL_DIVIDE || m_MouseMode == MOUSE_OVER_ROW_DIVIDE) m_MouseMode = MOUSE_NOTHING;
    m_LastMousePoint = point;
    return;
  }
  m_LastMousePoint = point;
  switch (m_MouseMode) {
    case MOUSE_SIZING_COL:
    case MOUSE_SIZING_ROW:
      // The size follows on button up.
      break;
    case MOUSE_PREPARE_EDIT: {
      const CCellID id = GetCellFromPt(point);
      if (id == m_LeftClickDownCell) break;
      m_MouseMode = MOUSE_SELECT_CELLS;
      [[fallthrough]];
    }
    case MOUSE_SELECT_CELLS: {
      const CCellID id = GetCellFromPt(point);
      if (!IsValid(id) || id.row < m_nFixedRows || id.col < m_nFixedCols || id == m_idCurrentCell) break;
      if (m_bListMode) SelectRows(id);
      else SelectCells(id);
      SetFocusCell(id);
      EnsureVisible(id.row, id.col);
      break;
    }
    case MOUSE_SELECT_ROW: {
      const CCellID id = GetCellFromPt(point);
      if (IsValid(id) && id.row >= m_nFixedRows) SelectRows(id);
      break;
    }
    case MOUSE_SELECT_COL: {
      const CCellID id = GetCellFromPt(point);
      if (IsValid(id) && !m_bSortOnClick) SelectColumns(id);
      break;
    }
    default: break;
  }
  (void)nFlags;
}

void CGridCtrl::OnMouseLeave() {
  if (CGridCellBase* old = GetCell(m_idLastHover.row, m_idLastHover.col)) old->OnMouseLeave();
  m_idLastHover = CCellID();
}

void CGridCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  const BOOL wasDown = m_bLMouseButtonDown;
  m_bLMouseButtonDown = FALSE;
  const eMouseModes mode = m_MouseMode;
  m_MouseMode = MOUSE_NOTHING;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!wasDown) return;

  if (mode == MOUSE_SIZING_COL && m_CurCol >= 0) {
    // The divider moves with the mouse.
    SetColumnWidth(m_CurCol, std::max(0, GetColumnWidth(m_CurCol) + static_cast<int>(point.x - m_LeftClickDownPoint.x)));
    m_CurCol = -1;
    ResetScrollBars();
    Invalidate();
    return;
  }
  if (mode == MOUSE_SIZING_ROW && m_CurRow >= 0) {
    SetRowHeight(m_CurRow, std::max(0, GetRowHeight(m_CurRow) + static_cast<int>(point.y - m_LeftClickDownPoint.y)));
    m_CurRow = -1;
    ResetScrollBars();
    Invalidate();
    return;
  }
  const CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell) || cell != m_LeftClickDownCell) return;
  CRect rect;
  if (mode == MOUSE_PREPARE_EDIT) {
    // A click on the focus cell: the cell hears it (a check box toggles),
    // then editing begins where the cell allows it.
    if (CGridCellBase* c = GetCell(cell.row, cell.col); c && GetCellRect(cell.row, cell.col, &rect))
      c->OnClick(CPoint(point.x - rect.left, point.y - rect.top));
    if (!::IsWindow(m_hWnd)) return;
    OnEditCell(cell.row, cell.col, point, VK_LBUTTON);
    return;
  }
  if (cell.row < m_nFixedRows && cell.col >= m_nFixedCols) OnFixedRowClick(const_cast<CCellID&>(cell));
  else if (cell.col < m_nFixedCols && cell.row >= m_nFixedRows) OnFixedColumnClick(const_cast<CCellID&>(cell));
  if (!::IsWindow(m_hWnd)) return;
  if (CGridCellBase* c = GetCell(cell.row, cell.col); c && GetCellRect(cell.row, cell.col, &rect))
    c->OnClick(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;
  SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_CLICK));
  (void)nFlags;
}

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
  if (!m_bSortOnClick || !IsValid(cell)) return;
  const BOOL ascending = cell.col == m_nSortColumn ? !m_bAscending : TRUE;
  SetSortColumn(cell.col);
  SetSortAscending(ascending);
  ResetSelectedRange();
  SortItems(m_pfnCompare ? m_pfnCompare : pfnCellTextCompare, cell.col, ascending, 0, m_nFixedRows, -1);
  Invalidate();
}

void CGridCtrl::OnFixedColumnClick(CCellID& /*cell*/) {}

void CGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  const CCellID cell = GetCellFromPt(point);
  if (!IsValid(cell)) return;
  if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
    const int col = DividerColumn(*this, point, cell);
    if (col >= 0) {
      AutoSizeColumn(col);
      return;
    }
  }
  CRect rect;
  GetCellRect(cell.row, cell.col, &rect);
  if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->OnDblClick(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;
  SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_DBLCLK));
  if (!::IsWindow(m_hWnd)) return;
  if (!IsCellFixed(cell.row, cell.col)) {
    if (cell != m_idCurrentCell) BeginSelection(cell, 0);
    OnEditCell(cell.row, cell.col, point, VK_LBUTTON);
  }
  (void)nFlags;
}

void CGridCtrl::OnRButtonDown(UINT /*nFlags*/, CPoint point) {
  m_bRMouseButtonDown = TRUE;
  const CCellID cell = GetCellFromPt(point);
  if (IsValid(cell) && !IsCellFixed(cell.row, cell.col) && !IsCellSelected(cell.row, cell.col)) BeginSelection(cell, 0);
}

void CGridCtrl::OnRButtonUp(UINT /*nFlags*/, CPoint point) {
  const BOOL wasDown = m_bRMouseButtonDown;
  m_bRMouseButtonDown = FALSE;
  if (!wasDown) return;
  const CCellID cell = GetCellFromPt(point);
  CRect rect;
  if (CGridCellBase* c = GetCell(cell.row, cell.col); c && GetCellRect(cell.row, cell.col, &rect))
    c->OnRClick(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;
  SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_RCLICK));
}

void CGridCtrl::OnCaptureChanged(CWnd* pWnd) {
  if (pWnd != this && m_bLMouseButtonDown) {
    m_bLMouseButtonDown = FALSE;
    m_MouseMode = MOUSE_NOTHING;
    m_CurCol = m_CurRow = -1;
  }
  CWnd::OnCaptureChanged(pWnd);
}

BOOL CGridCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCLIENT) {
    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE || m_MouseMode == MOUSE_SIZING_COL) {
      ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
      return TRUE;
    }
    if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE || m_MouseMode == MOUSE_SIZING_ROW) {
      ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CGridCtrl::OnSetFontMessage(WPARAM wParam, LPARAM lParam) {
  if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam))) SetFont(font, LOWORD(lParam));
  return 0;
}

LRESULT CGridCtrl::OnGetFontMessage(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  CFont* font = GetFont();
  return reinterpret_cast<LRESULT>(font ? font->GetSafeHandle() : nullptr);
}

void CGridCtrl::OnNcDestroy() {
  // An editor still open is a child: it went with the window; the cell
  // forgets it.
  if (m_bEditing) {
    if (CGridCellBase* cell = GetCell(m_idEditingCell.row, m_idEditingCell.col)) cell->OnEndEdit();
    m_bEditing = FALSE;
    m_idEditingCell = CCellID();
  }
  m_idLastHover = CCellID();
  CWnd::OnNcDestroy();
}
