// The grid control's window: creation, geometry, painting, scroll bars,
// in-place editing and the owner's notifications (the keyboard and the
// mouse are in GridCtrlInput.cpp).
#include <algorithm>

#include "gridkit/GridCtrl.h"

// Keeps the grid's geometry, painting and editing in step. Scroll positions are pixels beyond the
// fixed rows and columns; they give the first scrolling cell, cached in m_idTopLeftCell, from
// which rectangles, hit tests and painting are measured. A changed position drops that cache, and
// queries that depend on scrolling first run any reset left pending in m_bScrollBarsStale.
// OnEditCell asks the owner and has the cell open its editor; the editor's GVN_ENDLABELEDIT
// returns through the map to OnEndInPlaceEdit, which stores the text, tells the owner and may move
// the focus cell.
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
  // CS_DBLCLKS is what makes Windows send the double-click message listed in the map; the two
  // redraw styles repaint the whole client area when its size changes.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  // No brush: OnEraseBkgnd claims the erase, and OnDraw fills the area outside the cells itself.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = GRIDCTRL_CLASSNAME;
  return ::RegisterClass(&wc) != 0;
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!RegisterWindowClass()) return FALSE;
  if (!CWnd::Create(GRIDCTRL_CLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Marked stale first because ResetScrollBars returns at once while drawing is off; the flag then
  // stays set and a later query catches up.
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
  // m_bars sees a message before the map does; one that it handles ends here with its result and
  // reaches no handler below.
  if (::IsWindow(m_hWnd) && m_bars.Handle(m_hWnd, message, wParam, lParam, &result)) return result;
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- geometry
int CGridCtrl::GetScrollPos32(int nBar, BOOL bGetTrackPos) {
  if (!::IsWindow(m_hWnd)) return 0;
  // A negative TrackPos means m_bars has no drag position to offer, so the system's own numbers
  // are used.
  if (bGetTrackPos && m_bars.TrackPos(nBar) >= 0) return m_bars.TrackPos(nBar);
  SCROLLINFO si{sizeof si, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return 0;
  return bGetTrackPos ? si.nTrackPos : si.nPos;
}

// Moves the bar alone: clamping, repainting the cells and calling OnScrolled are left to ScrollTo.
// The cached top-left cell is dropped because it was worked out from the old position.
BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw) {
  if (!::IsWindow(m_hWnd)) return FALSE;
  m_idTopLeftCell = CCellID();
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
  ::SetScrollInfo(m_hWnd, nBar, &si, bRedraw);
  return TRUE;
}

void CGridCtrl::CatchUpScrollBars() {
  if (m_bScrollBarsStale) ResetScrollBars();
}

// Skips the scrolling rows that end at or before the position. With one fixed row, rows 20 high
// and a position of 45, rows 1 and 2 end at 20 and 40, so row 3 is the top row and is drawn whole
// under the fixed band. The walk stops at the last row even if the position lies further on.
CCellID CGridCtrl::GetTopleftNonFixedCell(BOOL bForceRecalculation) {
  CatchUpScrollBars();
  if (m_idTopLeftCell.IsValid() && !bForceRecalculation) return m_idTopLeftCell;
  const int vpos = GetScrollPos32(SB_VERT), hpos = GetScrollPos32(SB_HORZ);
  int row = m_nFixedRows, y = 0;
  while (row < m_nRows - 1 && y + GetRowHeight(row) <= vpos) y += GetRowHeight(row++);
  int col = m_nFixedCols, x = 0;
  while (col < m_nCols - 1 && x + GetColumnWidth(col) <= hpos) x += GetColumnWidth(col++);
  m_idTopLeftCell = CCellID(row, col);
  return m_idTopLeftCell;
}

// Counts a row or column cut off by the client edge as visible, so pRect may reach past the client
// area. Without scrolling rows the maximum is one less than the minimum, which makes the callers'
// loops run zero times.
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT pRect, BOOL bForceRecalculation) {
  CatchUpScrollBars();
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

// Counts whole rows and columns only. With a fixed band of 20, rows 20 high and a client height of
// 110, four rows fit here, while GetVisibleNonFixedCellRange gives five. If not even the first row
// fits, the maximum is below the minimum.
CCellRange CGridCtrl::GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation) {
  CatchUpScrollBars();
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
  // The (0, 0) stands in for a cell in the fixed corner, where neither branch below reads tl; this
  // spares such cells the scroll lookup.
  const CCellID tl = (nRow >= m_nFixedRows || nCol >= m_nFixedCols) ? GetTopleftNonFixedCell() : CCellID(0, 0);
  int x = 0;
  if (nCol < m_nFixedCols) {
    for (int c = 0; c < nCol; ++c) x += GetColumnWidth(c);
  } else {
    x = GetFixedColumnWidth();
    // A column scrolled off to the left is measured backwards from the first visible one, so its
    // origin lies left of the fixed band's edge and can be negative. Rows work the same way.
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

// Spans from the top-left cell's corner to the bottom-right cell's; both must be valid cells, or
// the call fails. Parts scrolled out of view stay in the rectangle.
BOOL CGridCtrl::GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect) {
  CRect a, b;
  if (!lpRect || !GetCellRect(cellRange.GetMinRow(), cellRange.GetMinCol(), &a) ||
      !GetCellRect(cellRange.GetMaxRow(), cellRange.GetMaxCol(), &b))
    return FALSE;
  ::SetRect(lpRect, a.left, a.top, b.right, b.bottom);
  return TRUE;
}

// Gives an invalid CCellID for a miss: a negative point, a point beyond the last row or column, or
// a fixed cell when the caller excludes those. A column of zero width cannot be hit, since adding
// it leaves the edge that the point has already passed.
CCellID CGridCtrl::GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck) {
  if (point.x < 0 || point.y < 0) return CCellID();
  CatchUpScrollBars();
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
    // The bound reaches at least one pixel past the point, so a point below the client area, as in
    // a drag, still finds its row.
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
  // Corner cells do not scroll. A cell in a fixed row still needs its column in view, and one in a
  // fixed column its row; being partly in view is enough.
  if (nRow < m_nFixedRows && nCol < m_nFixedCols) return TRUE;
  const CCellRange vis = GetVisibleNonFixedCellRange();
  const bool rowIn = nRow < m_nFixedRows || (nRow >= vis.GetMinRow() && nRow <= vis.GetMaxRow());
  const bool colIn = nCol < m_nFixedCols || (nCol >= vis.GetMinCol() && nCol <= vis.GetMaxCol());
  return rowIn && colIn;
}

// Scrolls as little as needed: a cell before the view becomes its first row or column, and one
// past the whole cells becomes the last that fits. A fixed row or column needs no scrolling in its
// own direction.
void CGridCtrl::EnsureVisible(int nRow, int nCol) {
  if (!IsValid(nRow, nCol) || !::IsWindow(m_hWnd)) return;
  CatchUpScrollBars();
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
    // Read again, because a vertical ScrollTo above drops the cached cell and runs OnScrolled.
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
  CatchUpScrollBars();
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &si)) return 0;
  // The highest position that leaves a full page: a range of 0 to 199 with a page of 80 gives 199
  // - 79 = 120. Never negative, which the clamp in ScrollTo relies on.
  return std::max(0, si.nMax - std::max(0, static_cast<int>(si.nPage) - 1));
}

BOOL CGridCtrl::IsScrolledToEnd(int nBar) { return GetScrollPos32(nBar) >= ScrollLimit(nBar); }

void CGridCtrl::ScrollTo(int nBar, int nPos) {
  nPos = std::clamp(nPos, 0, ScrollLimit(nBar));
  // A position that does not change after clamping causes neither a repaint nor OnScrolled.
  if (nPos == GetScrollPos32(nBar)) return;
  SetScrollPos32(nBar, nPos);
  m_idTopLeftCell = CCellID();
  if (m_bAllowDraw) Invalidate();
  OnScrolled(nBar);
}

void CGridCtrl::ResetScrollBars() {
  // Returning here leaves m_bScrollBarsStale as it is, so a reset asked for while drawing is off
  // is not lost. m_bResettingBars stops re-entry: showing or hiding a bar below resizes the client
  // area and brings OnSize in.
  if (!m_bAllowDraw || !::IsWindow(m_hWnd) || m_bResettingBars) return;
  m_bResettingBars = TRUE;
  m_bScrollBarsStale = FALSE;
  CRect rect;
  GetClientRect(&rect);
  const DWORD style = GetStyle();
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
  // Adds back the room taken by bars now shown, so the choice below starts from a window without
  // bars and does not depend on the present ones.
  if (style & WS_VSCROLL) rect.right += cx;
  if (style & WS_HSCROLL) rect.bottom += cy;
  const long vw = GetVirtualWidth(), vh = GetVirtualHeight();
  bool needV = vh > rect.Height();
  if (needV) rect.right -= cx;
  bool needH = vw > rect.Width();
  if (needH) {
    rect.bottom -= cy;
    // The horizontal bar takes height and can make the vertical one necessary. With 100 pixels of
    // height, 17 for the bar and 90 of content, the rows fit at first but not in the remaining 83.
    if (!needV && vh > rect.Height()) {
      needV = true;
      rect.right -= cx;
    }
  }
  const int fixedH = GetFixedRowHeight(), fixedW = GetFixedColumnWidth();
  m_nVScrollMax = needV ? static_cast<int>(vh - fixedH) : 0;
  m_nHScrollMax = needH ? static_cast<int>(vw - fixedW) : 0;
  // The range is the rows (columns) beyond the fixed ones. The view shows
  // whole rows from its top row, so the page is the rows at the end that fit
  // whole below the fixed rows (at least the last one): the position's limit
  // is then the top row of the view that shows the last row whole.
  const int vPage = needV ? WholeAtEnd(true, std::max(0, static_cast<int>(rect.Height()) - fixedH)) : 0;
  const int hPage = needH ? WholeAtEnd(false, std::max(0, static_cast<int>(rect.Width()) - fixedW)) : 0;
  // The range's maximum is inclusive, hence the -1. Ten scrolling rows of 20 with room for 90 give
  // a range of 0 to 199 and a page of 80; the limit of 120 then puts the last four rows in view.
  SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE, 0, std::max(0, m_nVScrollMax - 1), static_cast<UINT>(vPage), 0, 0};
  SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE, 0, std::max(0, m_nHScrollMax - 1), static_cast<UINT>(hPage), 0, 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &v, FALSE);
  ::SetScrollInfo(m_hWnd, SB_HORZ, &h, FALSE);
  // Positions beyond the new limits come back.
  if (GetScrollPos32(SB_VERT) > ScrollLimit(SB_VERT) || !needV) SetScrollPos32(SB_VERT, needV ? ScrollLimit(SB_VERT) : 0, FALSE);
  if (GetScrollPos32(SB_HORZ) > ScrollLimit(SB_HORZ) || !needH) SetScrollPos32(SB_HORZ, needH ? ScrollLimit(SB_HORZ) : 0, FALSE);
  ::ShowScrollBar(m_hWnd, SB_VERT, needV);
  ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
  // Dropped even when the positions stay the same, since the row and column sizes or counts behind
  // the cached cell may have changed.
  m_idTopLeftCell = CCellID();
  m_bResettingBars = FALSE;
}

int CGridCtrl::WholeAtEnd(bool bRows, int nRoom) const {
  const int first = bRows ? m_nFixedRows : m_nFixedCols;
  int i = (bRows ? m_nRows : m_nCols) - 1;
  if (i < first) return 0;
  auto size = [&](int n) { return std::max(0, bRows ? GetRowHeight(n) : GetColumnWidth(n)); };
  // The last row or column counts even if it is larger than the room, so the limit stops at its
  // start. Rows of 20 in a room of 90 add up to 80.
  int used = size(i--);
  while (i >= first && used + size(i) <= nRoom) used += size(i--);
  return used;
}

// One scroll step of either bar (the codes of the two bars share values:
// SB_LINEDOWN is SB_LINERIGHT, SB_BOTTOM is SB_RIGHT ...).
void CGridCtrl::ScrollByCode(int nBar, UINT nSBCode) {
  // The editor gets its rectangle once, in OnEditCell, and scrolling does not move it, so the edit
  // ends before the cells shift.
  EndEditing();
  CatchUpScrollBars();
  const bool vert = nBar == SB_VERT;
  const int pos = GetScrollPos32(nBar);
  const CCellID tl = GetTopleftNonFixedCell();
  CRect client;
  GetClientRect(&client);
  // At least 1, so paging still moves when the fixed band fills the client area.
  const int page = std::max(1, vert ? static_cast<int>(client.Height()) - GetFixedRowHeight()
                                    : static_cast<int>(client.Width()) - GetFixedColumnWidth());
  // The sizes of the first row (column) in view and of the one before it.
  const int first = vert ? GetRowHeight(tl.row) : GetColumnWidth(tl.col);
  const int before = vert ? (tl.row > m_nFixedRows ? GetRowHeight(tl.row - 1) : 1)
                          : (tl.col > m_nFixedCols ? GetColumnWidth(tl.col - 1) : 1);
  switch (nSBCode) {
    // Steps by the size of the row being left, not by a fixed amount: from 45 with rows of 20 the
    // position becomes 65, and the top row goes from the third scrolling row to the fourth. The
    // minimum of 1 gets past rows of zero height.
    case SB_LINEDOWN: ScrollTo(nBar, pos + std::max(1, first)); break;
    case SB_LINEUP: ScrollTo(nBar, pos - std::max(1, before)); break;
    case SB_PAGEDOWN: ScrollTo(nBar, pos + page); break;
    case SB_PAGEUP: ScrollTo(nBar, pos - page); break;
    case SB_THUMBTRACK:
    // Asks for the track position rather than using the message's own, which carries just 16 bits
    // and would wrap on a tall grid.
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
  // Three line steps per notch: a delta of 240 is two notches and scrolls six lines up, and a
  // negative one scrolls down.
  for (int i = 0; i < std::abs(notches) * 3; ++i) OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
  return TRUE;
}

void CGridCtrl::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A size change caused by ResetScrollBars itself is ignored; that call is still working out the
  // bars.
  if (m_bResettingBars) return;
  EndEditing();
  ResetScrollBars();
}

// ---------------------------------------------------------------- painting
void CGridCtrl::Refresh() {
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

// Marks the cell's rectangle for the next WM_PAINT and draws nothing now; the device context is
// not used. A cell out of view returns FALSE.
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
  // Column 0 serves for the row's top and bottom; left and right are then replaced by the full
  // client width. A grid without columns therefore fails here.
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
  // Row 0 gives the column's left and right edges, and the client area its height.
  if (!GetCellRect(0, col, &rect)) return FALSE;
  GetClientRect(&client);
  rect.top = 0;
  rect.bottom = client.bottom;
  InvalidateRect(&rect, FALSE);
  return TRUE;
}

BOOL CGridCtrl::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CGridCtrl::OnPaint() {
  // Constructed before the drawing check because it validates the update region; without that,
  // Windows would keep sending WM_PAINT while drawing is off.
  CPaintDC dc(this);
  if (!m_bAllowDraw) return;
  // Done before OnDraw, which reads the client rectangle first: a reset during drawing could show
  // or hide a bar and change that size.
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
  // Ends at right, since the strip filled above already covers the corner below and beyond the
  // cells.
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
    // Data cells leave their last pixel column and row to the grid lines. A cell 80 wide at x =
    // 100 draws pixels 100 to 178, and its line is at 179. Fixed cells keep their full rectangle.
    if (!fixed) {
      if (vLines) cellRect.right -= 1;
      if (hLines) cellRect.bottom -= 1;
    }
    CGridCellBase* cell = GetCell(row, col);
    if (cell) {
      cell->Draw(pDC, row, col, cellRect, TRUE);
    } else {
      // Without a cell object just the background is filled, in the default cell's colour for that
      // area; CLR_DEFAULT there means the grid's background colour.
      CGridCellBase* def = GetDefaultCell(row < m_nFixedRows, col < m_nFixedCols);
      pDC->FillSolidRect(&cellRect, def->GetBackClr() == CLR_DEFAULT ? m_crGridBkColour : def->GetBackClr());
    }
  };
  // Non-fixed cells first, then the fixed rows and columns over their band.
  for (int row = vis.GetMinRow(), y = fixedH; row <= vis.GetMaxRow(); y += GetRowHeight(row++)) {
    if (y >= clip.bottom) break;
    // A row above the clip is skipped, but the loop's step still adds its height, so the rows
    // after it keep their places.
    if (y + GetRowHeight(row) <= clip.top) continue;
    for (int col = vis.GetMinCol(), x = fixedW; col <= vis.GetMaxCol(); x += GetColumnWidth(col++)) paint(row, col, x, y);
  }
  // The grid lines of the data cells: one stroke per visible column and
  // row, at each cell's right and bottom edge.
  if (vLines && bottom > fixedH)
    for (int col = vis.GetMinCol(), x = fixedW; col <= vis.GetMaxCol(); ++col) {
      // Advanced before the test, so x is the column's right edge and the line falls on its last
      // pixel. Hidden columns get no line.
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
    // The scrolling part of a fixed row comes first and the corner cells last; paint drops
    // whatever lies outside the clip.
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
  // Returns the owner's answer, or 0 if there is no window or owner to ask, which OnEditCell takes
  // as consent. The structure may live on the stack because SendMessage returns after the owner
  // has handled it.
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
  // Scrolls before the rectangle is taken, as the editor is placed by it. The owner is asked after
  // this, and a negative answer cancels the edit.
  EnsureVisible(nRow, nCol);
  if (!IsCellVisible(nRow, nCol)) return;
  if (SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0) return;
  CRect rect;
  if (!GetCellRect(nRow, nCol, &rect)) return;
  if (m_nGridLines & GVL_VERT) rect.right -= 1;
  if (m_nGridLines & GVL_HORZ) rect.bottom -= 1;
  // Set before the editor opens, because OnEndInPlaceEdit ignores a report that does not match
  // this state, even one sent while Edit is still running. A failed Edit undoes both.
  m_bEditing = TRUE;
  m_idEditingCell = CCellID(nRow, nCol);
  if (!cell->Edit(nRow, nCol, rect, point, IDC_INPLACE_CONTROL, nChar)) {
    m_bEditing = FALSE;
    m_idEditingCell = CCellID();
  }
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, CString str) {
  // Refused text is dropped and the cell keeps its old text, but the edit still ends. Unchanged
  // text does not mark the cell as modified.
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
  // Cleared before any callback, so a second report arriving while the text is stored or the owner
  // is told fails the check above.
  m_bEditing = FALSE;
  m_idEditingCell = CCellID();
  if (info->item.mask & GVIF_TEXT) OnEndEditCell(row, col, info->item.strText);
  // The editor deletes itself; the cell forgets it.
  if (CGridCellBase* cell = GetCell(row, col)) cell->OnEndEdit();
  // The owner's handler may destroy the grid, so a copy of the handle is tested before any member
  // is used again.
  const HWND self = m_hWnd;
  SendMessageToParent(row, col, GVN_ENDLABELEDIT);
  if (!::IsWindow(self)) return;
  RedrawCell(row, col);
  // The key that ended the edit, or 0 if there was none. Escape is not among the cases, so it
  // closes the editor without moving the focus cell.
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

