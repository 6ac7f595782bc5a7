// The grid control's window input: the keyboard (focus moves, selection by
// keys, typing into a cell) and the mouse (selection by dragging, sizing
// rows and columns by their dividers, clicks on cells and headers, the
// cursor, capture and hover).
#include <algorithm>

#include "gridkit/GridCtrl.h"

// ---------------------------------------------------------------- keyboard
UINT CGridCtrl::OnGetDlgCode() {
  // DLGC_WANTCHARS makes a dialog pass typed characters on, which OnChar needs to start an edit.
  // Tab is asked for only when the grid handles it; otherwise the dialog uses it to move to the
  // next control.
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (m_bHandleTabKey) code |= DLGC_WANTTAB;
  return code;
}

// Shared by keyboard and mouse to start or extend a selection and move the focus there. The parent
// gets GVN_SELCHANGING before anything changes and GVN_SELCHANGED once both selection and focus
// are in place; an invalid cell sends neither.
void CGridCtrl::BeginSelection(CCellID cell, UINT nFlags) {
  if (!IsValid(cell)) return;
  SendMessageToParent(cell.row, cell.col, GVN_SELCHANGING);
  // Shift keeps the old start cell, so the selection stretches from it to the new cell. Without a
  // valid start cell, Shift acts like a plain selection and sets one.
  if ((nFlags & MK_SHIFT) && m_SelectionStartCell.IsValid()) {
    if (m_bListMode) SelectRows(cell);
    else SelectCells(cell);
  } else {
    // SetSelectedRange adds the cells of this map to every new range, so it must be emptied unless
    // Ctrl is to keep them.
    if (!(nFlags & MK_CONTROL)) m_PrevSelectedCellMap.RemoveAll();
    m_SelectionStartCell = cell;
    if (m_bListMode) SelectRows(cell);
    else SelectCells(cell);
  }
  SetFocusCell(cell);
  SendMessageToParent(cell.row, cell.col, GVN_SELCHANGED);
}

// Works out the target cell first and moves only if it lies in the non-fixed area, so a key
// pressed at an edge leaves focus and selection as they were. With no focus cell yet, whichever
// key is passed goes to the first non-fixed cell.
void CGridCtrl::MoveFocusByKey(UINT nChar, BOOL bShift, BOOL bCtrl) {
  CCellID next = m_idCurrentCell;
  if (!next.IsValid()) {
    next = CCellID(m_nFixedRows, m_nFixedCols);
    if (!IsValid(next)) return;
  } else {
    // Steps over rows of height 0. With rows 5 and 6 hidden, Down from row 4 starts at 5 and ends
    // at 7. If no visible row is left, the result lies outside the grid and the range check after
    // the switch drops the move.
    auto visibleRow = [&](int r, int step) {
      while (r >= m_nFixedRows && r < m_nRows && GetRowHeight(r) == 0) r += step;
      return r;
    };
    CRect client;
    GetClientRect(&client);
    // The height left for scrolling rows, kept at 1 or more for windows smaller than their fixed
    // rows.
    const int page = std::max(1, static_cast<int>(client.Height()) - GetFixedRowHeight());
    switch (nChar) {
      case VK_DOWN:
      case VK_RETURN: next.row = visibleRow(next.row + 1, +1); break;
      case VK_UP: next.row = visibleRow(next.row - 1, -1); break;
      case VK_RIGHT: ++next.col; break;
      case VK_LEFT: --next.col; break;
      case VK_TAB:
        if (bShift) {
          // Tab wraps at the row's ends. With one fixed column and four columns in all, Tab from
          // (5, 3) goes to (6, 1), and Shift+Tab from (6, 1) goes back to (5, 3).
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
        // Adds up the heights of the following rows while they fit in a page. With rows of 20 and
        // a page of 100, row 3 leads to row 8.
        int used = 0, r = next.row;
        while (r + 1 < m_nRows && used + GetRowHeight(r + 1) <= page) used += GetRowHeight(++r);
        // When the next row alone is taller than a page, the loop doesn't advance; this still
        // moves one row on, but not past the last one.
        next.row = std::max(r, std::min(next.row + 1, m_nRows - 1));
        break;
      }
      case VK_PRIOR: {
        int used = 0, r = next.row;
        while (r - 1 >= m_nFixedRows && used + GetRowHeight(r - 1) <= page) used += GetRowHeight(--r);
        // The same guarantee upwards: at least one row, but not into the fixed rows.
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
  // Catches each overrun left by the cases above, such as Left from the first non-fixed column or
  // Down from the last row.
  if (next.row < m_nFixedRows || next.row >= m_nRows || next.col < m_nFixedCols || next.col >= m_nCols) return;
  if (next == m_idCurrentCell) return;
  // Shift with Tab means backwards, not extend, so it isn't passed on as a selection flag.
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
      // When the grid doesn't handle Tab, the key goes on to the base class below.
      if (m_bHandleTabKey) {
        MoveFocusByKey(nChar, shift, ctrl);
        return;
      }
      break;
    case VK_F2:
    case VK_RETURN:
      // The point (-1, -1) stands for an edit begun without the mouse; the key goes along with it.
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
  // Control characters (below 32, and 127) and anything typed with Ctrl held don't open an editor.
  // The first printable character is handed to OnEditCell, so the key that starts the edit isn't
  // lost.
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

// The column counterpart, which answers only within the fixed rows.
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
    // At the left edge of the first visible column there is nothing to size; callers take -1 to
    // mean that the click is an ordinary one.
    return -1;
  }
  return id.col;
}

// Like DividerColumn, but for rows: a point at a cell's top edge belongs to the nearest row above
// with a height, so hidden rows are stepped over.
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

// Records where the press began and picks the mode that OnMouseMove and OnLButtonUp then follow.
// The order of tests matters: dividers first, then a click on the focus cell, then headers, then
// ordinary cells.
void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  if (::GetFocus() != m_hWnd) SetFocus();
  // Taking the focus runs other windows' handlers, which may destroy this one, so the members are
  // touched only if the window still exists.
  if (!::IsWindow(m_hWnd)) return;
  m_LeftClickDownPoint = point;
  m_LastMousePoint = point;
  m_LeftClickDownCell = GetCellFromPt(point);
  m_bLMouseButtonDown = TRUE;
  m_CurCol = -1;
  m_CurRow = m_LeftClickDownCell.row;
  m_MouseMode = MOUSE_NOTHING;
  // Header clicks go to SelectRows or SelectColumns without passing through BeginSelection, so the
  // kept cells have to be dropped here for them.
  if (!(nFlags & MK_CONTROL)) m_PrevSelectedCellMap.RemoveAll();
  if (!IsValid(m_LeftClickDownCell)) return;
  // With the capture, moves and the button release still arrive when the mouse leaves the window
  // during a drag.
  SetCapture();

  const CCellID cell = m_LeftClickDownCell;
  // In the corner of fixed rows and columns a point can be near both kinds of divider; the column
  // wins.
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
    // No row could be sized, so the pressed row is put back and the click goes on as a normal one.
    m_CurRow = cell.row;
  }

  CRect rect;
  GetCellRect(cell.row, cell.col, &rect);
  // Cells get points relative to their own corner: a press at (105, 48) in a cell starting at
  // (100, 40) arrives as (5, 8).
  if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->OnClickDown(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;

  // A plain press on an editable focus cell may be the start of an edit or of a drag. Nothing is
  // selected yet: release in the same cell edits, moving to another cell turns it into a
  // selection.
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
      // The start cell fixes the column from which a later drag over the headers extends.
      m_SelectionStartCell = CCellID(m_nFixedRows, cell.col);
      SelectColumns(cell);
    }
  } else if (cell.col < m_nFixedCols) {
    m_MouseMode = MOUSE_SELECT_ROW;
    if (m_bEnableSelection) {
      // Shift keeps the earlier start cell: with it in row 3, Shift and a click on row header 7
      // select rows 3 to 7.
      if (!(nFlags & MK_SHIFT)) m_SelectionStartCell = CCellID(cell.row, m_nFixedCols);
      SelectRows(cell);
    }
  } else {
    m_MouseMode = MOUSE_SELECT_CELLS;
    if (nFlags & MK_CONTROL) {
      // Ctrl: the cells selected so far stay selected.
      m_PrevSelectedCellMap.RemoveAll();
      // This copy must be made before BeginSelection, because SetSelectedRange empties
      // m_SelectedCellMap and then adds back what the copy holds.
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

// Without the left button down this only tracks hover and dividers; with it down, the mode set by
// OnLButtonDown decides what the move does.
void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bLMouseButtonDown) {
    // Hover: the cells hear of the mouse entering, moving over and leaving.
    const CCellID id = GetCellFromPt(point);
    if (id != m_idLastHover) {
      if (CGridCellBase* old = GetCell(m_idLastHover.row, m_idLastHover.col)) old->OnMouseLeave();
      m_idLastHover = id;
      if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->OnMouseEnter();
      // Windows drops a leave request once it has been delivered, so it is made again on each
      // change of cell. OnMouseLeave resets m_idLastHover, so coming back to the same cell counts
      // as a change too.
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
      ::TrackMouseEvent(&tme);
    }
    if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->OnMouseOver();
    // The mode is stored for OnSetCursor, which picks the sizing cursor from it.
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
      // Small movements inside the pressed cell don't spoil the pending edit.
      if (id == m_LeftClickDownCell) break;
      m_MouseMode = MOUSE_SELECT_CELLS;
      [[fallthrough]];
    }
    case MOUSE_SELECT_CELLS: {
      const CCellID id = GetCellFromPt(point);
      // The focus cell follows the drag, so a move within the cell reached last does no work.
      // Fixed cells are ignored, leaving the range at its last valid extent.
      if (!IsValid(id) || id.row < m_nFixedRows || id.col < m_nFixedCols || id == m_idCurrentCell) break;
      if (m_bListMode) SelectRows(id);
      else SelectCells(id);
      SetFocusCell(id);
      EnsureVisible(id.row, id.col);
      break;
    }
    case MOUSE_SELECT_ROW: {
      const CCellID id = GetCellFromPt(point);
      // The range runs from the start cell set on button down to the row under the mouse.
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

// Ends whatever the press began: applies a new size, starts an edit, or reports a click.
void CGridCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  const BOOL wasDown = m_bLMouseButtonDown;
  // Flag and mode are cleared before the capture is released. ReleaseCapture calls
  // OnCaptureChanged at once, and with the flag still set that would reset m_CurCol and m_CurRow
  // and lose the sizing.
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
    // A row of 20 pressed at y 100 and released at y 130 becomes 50; released at y 70 the sum is
    // -10, which is held at 0 and hides the row.
    SetRowHeight(m_CurRow, std::max(0, GetRowHeight(m_CurRow) + static_cast<int>(point.y - m_LeftClickDownPoint.y)));
    m_CurRow = -1;
    ResetScrollBars();
    Invalidate();
    return;
  }
  const CCellID cell = GetCellFromPt(point);
  // It is a click only if press and release fall on the same cell.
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
  // The corner, fixed both ways, goes to neither handler.
  if (cell.row < m_nFixedRows && cell.col >= m_nFixedCols) OnFixedRowClick(const_cast<CCellID&>(cell));
  else if (cell.col < m_nFixedCols && cell.row >= m_nFixedRows) OnFixedColumnClick(const_cast<CCellID&>(cell));
  if (!::IsWindow(m_hWnd)) return;
  if (CGridCellBase* c = GetCell(cell.row, cell.col); c && GetCellRect(cell.row, cell.col, &rect))
    c->OnClick(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;
  SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_CLICK));
  (void)nFlags;
}

// Sorts by the clicked column when sorting on click is on. A repeated click on the sort column
// reverses the direction; another column starts ascending.
void CGridCtrl::OnFixedRowClick(CCellID& cell) {
  if (!m_bSortOnClick || !IsValid(cell)) return;
  // Must be worked out before SetSortColumn, after which the clicked column would always equal the
  // sort column.
  const BOOL ascending = cell.col == m_nSortColumn ? !m_bAscending : TRUE;
  SetSortColumn(cell.col);
  SetSortAscending(ascending);
  ResetSelectedRange();
  SortItems(m_pfnCompare ? m_pfnCompare : pfnCellTextCompare, cell.col, ascending, 0, m_nFixedRows, -1);
  Invalidate();
}

void CGridCtrl::OnFixedColumnClick(CCellID& /*cell*/) {}

// Windows sends this in place of the second button-down, so m_bLMouseButtonDown stays FALSE and
// the release that follows does nothing in OnLButtonUp.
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
    // The cell becomes the focus cell before it is edited.
    if (cell != m_idCurrentCell) BeginSelection(cell, 0);
    OnEditCell(cell.row, cell.col, point, VK_LBUTTON);
  }
  (void)nFlags;
}

void CGridCtrl::OnRButtonDown(UINT /*nFlags*/, CPoint point) {
  m_bRMouseButtonDown = TRUE;
  const CCellID cell = GetCellFromPt(point);
  // A right click inside the selection leaves it whole, so a command can apply to all of it;
  // elsewhere the clicked cell becomes the selection.
  if (IsValid(cell) && !IsCellFixed(cell.row, cell.col) && !IsCellSelected(cell.row, cell.col)) BeginSelection(cell, 0);
}

void CGridCtrl::OnRButtonUp(UINT /*nFlags*/, CPoint point) {
  const BOOL wasDown = m_bRMouseButtonDown;
  m_bRMouseButtonDown = FALSE;
  // A release whose press didn't happen in this window is ignored.
  if (!wasDown) return;
  const CCellID cell = GetCellFromPt(point);
  CRect rect;
  if (CGridCellBase* c = GetCell(cell.row, cell.col); c && GetCellRect(cell.row, cell.col, &rect))
    c->OnRClick(CPoint(point.x - rect.left, point.y - rect.top));
  if (!::IsWindow(m_hWnd)) return;
  SendMessageToParent(cell.row, cell.col, static_cast<int>(NM_RCLICK));
}

void CGridCtrl::OnCaptureChanged(CWnd* pWnd) {
  // Another window took the capture mid-drag: the drag is dropped without applying a size or a
  // click.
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
      // TRUE tells Windows that the cursor is set, so the default one doesn't replace it.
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
  // For WM_SETFONT the low word of lParam says whether to redraw.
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
  // Comes last, because the base class detaches the window handle here and a derived class may
  // delete the object in PostNcDestroy.
  CWnd::OnNcDestroy();
}
