// The grid control's selection, focus cell and sorting: the selected range
// and map, the focus cell, next-cell searches, and sorting rows by text or
// by a caller's comparison. Like the rest of the model, without a window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GridCtrlInternal.h"

using gridkit_detail::CellKey;

// ---------------------------------------------------------------- selection and focus
CCellRange CGridCtrl::GetCellRange() const { return CCellRange(0, 0, m_nRows - 1, m_nCols - 1); }

// Returns the smallest rectangle around all selected cells, which may hold unselected ones too:
// (2, 1) and (5, 3) give rows 2 to 5 and columns 1 to 3. An empty selection gives a default range.
CCellRange CGridCtrl::GetSelectedCellRange() const {
  if (m_SelectedCellMap.IsEmpty()) return CCellRange();
  // Starts inside out, so that the first cell replaces all four limits.
  CCellRange r(m_nRows, m_nCols, -1, -1);
  POSITION pos = m_SelectedCellMap.GetStartPosition();
  while (pos) {
    DWORD key;
    CCellID id;
    m_SelectedCellMap.GetNextAssoc(pos, key, id);
    r.SetMinRow(std::min(r.GetMinRow(), id.row));
    r.SetMinCol(std::min(r.GetMinCol(), id.col));
    r.SetMaxRow(std::max(r.GetMaxRow(), id.row));
    r.SetMaxCol(std::max(r.GetMaxCol(), id.col));
  }
  return r;
}

void CGridCtrl::ResetSelectedRange() {
  // The kept cells go first, since SetSelectedRange would select them again. The range of -1 is
  // invalid and so only clears.
  m_PrevSelectedCellMap.RemoveAll();
  SetSelectedRange(-1, -1, -1, -1);
  if (m_idCurrentCell.IsValid()) SetFocusCell(-1, -1);
}

// Sets the cell from which the next range is measured without changing the selection, and returns
// the earlier one so a caller can restore it.
CCellID CGridCtrl::SetSelectionStart(CCellID cell) {
  CCellID old = m_SelectionStartCell;
  m_SelectionStartCell = cell;
  return old;
}

void CGridCtrl::SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint, BOOL bSelectCells) {
  SetSelectedRange(Range.GetMinRow(), Range.GetMinCol(), Range.GetMaxRow(), Range.GetMaxCol(), bForceRepaint,
                   bSelectCells);
}

// All the range selections end here. The new selection is the range plus the cells of
// m_PrevSelectedCellMap; m_SelectedCellMap and the cells' GVIS_SELECTED bits are changed together
// and must stay in step. With bSelectCells FALSE, the range itself is not selected.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint,
                                 BOOL bSelectCells) {
  if (!m_bEnableSelection) return;
  // Repainting needs a live window with drawing on; the selection itself is kept without one.
  const bool window = m_bAllowDraw && ::IsWindow(m_hWnd);
  // Cells leaving the selection lose the bit (their other bits stay).
  const std::vector<CCellID> old = gridkit_detail::CellsOf(m_SelectedCellMap);
  const CCellRange range(nMinRow, nMinCol, nMaxRow, nMaxCol);
  m_SelectedCellMap.RemoveAll();
  for (const CCellID& id : old) {
    // Cells in both old and new range keep their bit and aren't repainted. Going from columns 2 to
    // 3 to columns 3 to 4, column 2 is cleared, 3 left alone and 4 marked.
    if (bSelectCells && range.IsValid() && range.InRange(id)) continue;
    SetCellState(id.row, id.col, 0, GVIS_SELECTED);
    if (window) RedrawCell(id.row, id.col);
  }
  // The map of cells selected before a Ctrl selection joins the range.
  POSITION pos = m_PrevSelectedCellMap.GetStartPosition();
  while (pos) {
    DWORD key;
    CCellID id;
    m_PrevSelectedCellMap.GetNextAssoc(pos, key, id);
    // The grid may have shrunk since these cells were kept.
    if (!IsValid(id)) continue;
    SetCellState(id.row, id.col, GVIS_SELECTED, GVIS_SELECTED);
    m_SelectedCellMap.SetAt(key, id);
  }
  if (range.IsValid() && nMaxRow < m_nRows && nMaxCol < m_nCols && bSelectCells) {
    for (int row = nMinRow; row <= nMaxRow; ++row)
      for (int col = nMinCol; col <= nMaxCol; ++col) {
        // Asked before the bit is set; afterwards each cell would look selected already and newly
        // selected ones wouldn't be repainted.
        const bool was = IsCellSelected(row, col);
        SetCellState(row, col, GVIS_SELECTED, GVIS_SELECTED);
        m_SelectedCellMap.SetAt(CellKey(row, col), CCellID(row, col));
        if (window && (!was || bForceRepaint)) RedrawCell(row, col);
      }
  }
}

// Covers the non-fixed cells only; headers are never part of it.
void CGridCtrl::SelectAllCells() {
  if (!m_bEnableSelection) return;
  SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

void CGridCtrl::SelectColumns(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bEnableSelection || currentCell.col < m_nFixedCols || !IsValid(currentCell)) return;
  // Single column selection ignores the start cell, so a drag moves the selection instead of
  // widening it. Otherwise it works in both directions: start column 4 and current column 2 select
  // 2 to 4.
  if (m_bSingleColSelection)
    SetSelectedRange(m_nFixedRows, currentCell.col, m_nRows - 1, currentCell.col, bForceRedraw, bSelectCells);
  else
    SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, currentCell.col), m_nRows - 1,
                     std::max(m_SelectionStartCell.col, currentCell.col), bForceRedraw, bSelectCells);
}

void CGridCtrl::SelectRows(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bEnableSelection || currentCell.row < m_nFixedRows || !IsValid(currentCell)) return;
  // Without a start cell there is nothing to measure from, so only the current row is selected.
  if (m_bSingleRowSelection || !m_SelectionStartCell.IsValid())
    SetSelectedRange(currentCell.row, m_nFixedCols, currentCell.row, m_nCols - 1, bForceRedraw, bSelectCells);
  else
    SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), m_nFixedCols,
                     std::max(m_SelectionStartCell.row, currentCell.row), m_nCols - 1, bForceRedraw, bSelectCells);
}

void CGridCtrl::SelectCells(CCellID currentCell, BOOL bForceRedraw, BOOL bSelectCells) {
  if (!m_bEnableSelection || !IsValid(currentCell)) return;
  const int row = currentCell.row, col = currentCell.col;
  if (row < m_nFixedRows || col < m_nFixedCols) return;
  // The start cell and the current one are opposite corners, in whichever order: (5, 2) and (3, 4)
  // select rows 3 to 5 and columns 2 to 4. Without a start cell, the current cell is both corners.
  CCellID start = m_SelectionStartCell.IsValid() ? m_SelectionStartCell : currentCell;
  SetSelectedRange(std::min(start.row, row), std::min(start.col, col), std::max(start.row, row),
                   std::max(start.col, col), bForceRedraw, bSelectCells);
}

// Moves the focus mark and returns the earlier focus cell; the selection isn't touched. An invalid
// cell, such as (-1, -1), takes the focus away.
CCellID CGridCtrl::SetFocusCell(CCellID cell) {
  const CCellID prev = m_idCurrentCell;
  if (cell == m_idCurrentCell) return prev;
  if (m_idCurrentCell.IsValid()) {
    SetCellState(m_idCurrentCell.row, m_idCurrentCell.col, 0, GVIS_FOCUSED);
    if (m_bAllowDraw && ::IsWindow(m_hWnd)) {
      // In list mode the whole row is redrawn, for the old focus cell here and for the new one
      // below.
      if (m_bListMode) RedrawRow(m_idCurrentCell.row);
      else RedrawCell(m_idCurrentCell);
    }
  }
  m_idCurrentCell = IsValid(cell) ? cell : CCellID();
  if (m_idCurrentCell.IsValid()) {
    SetCellState(m_idCurrentCell.row, m_idCurrentCell.col, GVIS_FOCUSED, GVIS_FOCUSED);
    if (m_bAllowDraw && ::IsWindow(m_hWnd)) {
      if (m_bListMode) RedrawRow(m_idCurrentCell.row);
      else RedrawCell(m_idCurrentCell);
    }
  }
  return prev;
}

// Walks from the given cell in the flagged direction and returns the first cell that fits, not
// counting the start cell. From (3, 2), GVNI_BELOW with GVNI_SELECTED returns (6, 2) if that is
// the first selected cell beneath. One vertical and one horizontal flag together walk diagonally.
CCellID CGridCtrl::GetNextItem(CCellID& cell, int nFlags) const {
  if ((nFlags & GVNI_FOCUSED) && m_idCurrentCell.IsValid()) return m_idCurrentCell;
  const bool above = nFlags & GVNI_ABOVE, below = nFlags & GVNI_BELOW;
  const bool left = nFlags & GVNI_TOLEFT, right = nFlags & GVNI_TORIGHT;
  int row = cell.row, col = cell.col;
  for (;;) {
    if (above) --row;
    else if (below) ++row;
    if (left) --col;
    else if (right) ++col;
    // Without a direction the position would not change and the loop would never end.
    if (!above && !below && !left && !right) break;
    if (!IsValid(row, col)) break;
    if (!(nFlags & GVNI_SELECTED) || IsCellSelected(row, col)) return CCellID(row, col);
  }
  return CCellID();
}

// ---------------------------------------------------------------- sorting
int CALLBACK CGridCtrl::pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM /*lParamSort*/) {
  auto* a = reinterpret_cast<CGridCellBase*>(lParam1);
  auto* b = reinterpret_cast<CGridCellBase*>(lParam2);
  // A missing cell sorts before an existing one, and two missing cells are equal.
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  const char* sa = a->GetText() ? a->GetText() : "";
  const char* sb = b->GetText() ? b->GetText() : "";
  // Compares character codes, so case matters and "10" comes before "9"; pfnCellNumericCompare
  // orders those by value.
  return std::strcmp(sa, sb);
}

int CALLBACK CGridCtrl::pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM /*lParamSort*/) {
  auto* a = reinterpret_cast<CGridCellBase*>(lParam1);
  auto* b = reinterpret_cast<CGridCellBase*>(lParam2);
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  // Reads the leading number only: "12 kg" counts as 12, and text without a number as 0.
  const double va = std::strtod(a->GetText() ? a->GetText() : "", nullptr);
  const double vb = std::strtod(b->GetText() ? b->GetText() : "", nullptr);
  return va < vb ? -1 : va > vb ? 1 : 0;
}

BOOL CGridCtrl::SortTextItems(int nCol, BOOL bAscending, LPARAM data) {
  return SortItems(pfnCellTextCompare, nCol, bAscending, data, m_nFixedRows, -1);
}

BOOL CGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data) {
  SetSortColumn(nCol);
  SetSortAscending(bAscending);
  // Selection and focus are dropped while the rows are still in their old places.
  ResetSelectedRange();
  SetFocusCell(-1, -1);
  return SortItems(m_pfnCompare ? m_pfnCompare : pfnCellTextCompare, nCol, bAscending, data, m_nFixedRows, -1);
}

BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data) {
  SetSortColumn(nCol);
  SetSortAscending(bAscending);
  ResetSelectedRange();
  SetFocusCell(-1, -1);
  // A null comparison means by text here, not m_pfnCompare as in the overload above.
  return SortItems(pfnCompare ? pfnCompare : pfnCellTextCompare, nCol, bAscending, data, m_nFixedRows, -1);
}

// Sorts rows low to high, both included, where a high of -1 means the last row. It returns FALSE
// for a bad column or range, and also for fewer than two rows.
BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) {
  if (nCol < 0 || nCol >= m_nCols) return FALSE;
  if (high == -1) high = m_nRows - 1;
  if (low < 0 || high >= m_nRows || low >= high) return FALSE;
  if (!pfnCompare) pfnCompare = pfnCellTextCompare;
  // The open editor is tied to a cell position, so it must close before the rows move.
  EndEditing();
  // m_This names this grid while the comparison runs. The earlier value is put back afterwards, so
  // a sort started inside another one doesn't disturb it.
  CGridCtrl* outer = m_This;
  m_This = this;
  // A stable sort of the rows [low, high] by the column's cells: the row
  // objects and their heights move together.
  const int n = high - low + 1;
  // Row numbers are sorted rather than rows, so the grid stays unchanged while the comparison
  // reads its cells.
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = low + i;
  auto cellOf = [&](int row) { return reinterpret_cast<LPARAM>(GetCell(row, nCol)); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = pfnCompare(cellOf(a), cellOf(b), data);
    // Descending turns the test round instead of reversing the result, so equal rows keep their
    // order in both directions.
    return bAscending ? c < 0 : c > 0;
  });
  // Rows and heights are collected before any is written back, since writing in place would
  // overwrite rows still to be read. With low 1 and order 3, 1, 2, row 1 receives the old row 3.
  std::vector<GRID_ROW*> rows(static_cast<std::size_t>(n));
  std::vector<UINT> heights(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    rows[static_cast<std::size_t>(i)] = m_RowData[order[static_cast<std::size_t>(i)]];
    heights[static_cast<std::size_t>(i)] = m_arRowHeights[order[static_cast<std::size_t>(i)]];
  }
  for (int i = 0; i < n; ++i) {
    m_RowData[low + i] = rows[static_cast<std::size_t>(i)];
    m_arRowHeights[low + i] = heights[static_cast<std::size_t>(i)];
    if (GRID_ROW* row = m_RowData[low + i])
      for (int col = 0; col < row->GetSize(); ++col)
        if (CGridCellBase* cell = row->GetAt(col)) cell->SetCoords(low + i, col);
  }
  // Selection marks travel with their cells: rebuild the map from them.
  m_SelectedCellMap.RemoveAll();
  for (int row = 0; row < m_nRows; ++row)
    for (int col = 0; col < m_nCols; ++col)
      if (CGridCellBase* cell = GetCell(row, col); cell && cell->IsSelected())
        m_SelectedCellMap.SetAt(CellKey(row, col), CCellID(row, col));
  m_This = outer;
  m_idTopLeftCell = CCellID();
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

// Closes the open editor, if there is one. m_bEndingEdit stops a second entry when closing the
// editor leads back here.
void CGridCtrl::EndEditing() {
  if (m_bEndingEdit || !m_bEditing) return;
  m_bEndingEdit = TRUE;
  // A copy, because m_idEditingCell may be reset while the cell ends its edit.
  const CCellID id = m_idEditingCell;
  if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->EndEdit();
  // An editor that did not report (it was no window any more) is forgotten
  // all the same.
  if (m_bEditing && m_idEditingCell == id) {
    m_bEditing = FALSE;
    m_idEditingCell = CCellID();
    if (CGridCellBase* cell = GetCell(id.row, id.col)) cell->OnEndEdit();
  }
  m_bEndingEdit = FALSE;
}
