// The grid control's data model: counts, the row and size arrays, cells,
// items, insertion and deletion (selection, focus and sorting are in
// GridCtrlSelection.cpp). Everything here works without a window.
#include "gridkit/GridCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GridCtrlInternal.h"

// Keeps the grid's contents in parallel structures: row arrays of cell pointers, a height per row,
// a width per column, and the counts. Count changes go through MakeRow, RemoveRows and
// RemoveColumns, whose callers then repair the fixed bits, the selection maps and the focus. An
// open edit is ended before rows or columns move, because it is known by its position. In virtual
// mode the slots stay null and GetCell returns null, so the item functions report failure or a
// neutral value. The grid owns the cells in its slots and deletes them.
IMPLEMENT_DYNCREATE(CGridCtrl, CWnd)

CGridCtrl* CGridCtrl::m_This = nullptr;

using gridkit_detail::CellKey;

namespace {
// These bits follow from a cell's position. RefreshFixedBits rewrites them and leaves the rest of
// the state alone.
constexpr UINT kFixedBits = GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL;
}  // namespace

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : m_nRows(0),
      m_nFixedRows(0),
      m_nCols(0),
      m_nFixedCols(0),
      m_pRtcDefault(RUNTIME_CLASS(CGridCell)),
      m_crGridBkColour(::GetSysColor(COLOR_3DFACE)),
      m_crGridLineColour(::GetSysColor(COLOR_3DSHADOW)),
      m_crSelectedBkColour(CLR_DEFAULT),
      m_crSelectedTextColour(CLR_DEFAULT),
      m_nGridLines(GVL_BOTH),
      m_bEditable(TRUE),
      m_bListMode(FALSE),
      m_bSingleRowSelection(FALSE),
      m_bSingleColSelection(FALSE),
      m_bAllowDraw(TRUE),
      m_bEnableSelection(TRUE),
      m_bSortOnClick(TRUE),
      m_bAllowRowResize(TRUE),
      m_bAllowColumnResize(TRUE),
      m_bVirtualMode(FALSE),
      m_bTrackFocusCell(TRUE),
      m_bFrameFocus(TRUE),
      m_bTitleTips(TRUE),
      m_bHandleTabKey(TRUE),
      m_nAutoSizeColumnStyle(GVS_BOTH),
      m_nResizeCaptureRange(3),
      m_nVScrollMax(0),
      m_nHScrollMax(0),
      m_nSortColumn(-1),
      m_bAscending(TRUE),
      m_pfnCompare(nullptr),
      m_MouseMode(MOUSE_NOTHING),
      m_bLMouseButtonDown(FALSE),
      m_bRMouseButtonDown(FALSE),
      m_LeftClickDownPoint(-1, -1),
      m_LastMousePoint(-1, -1),
      m_CurCol(-1),
      m_CurRow(-1),
      m_bEditing(FALSE),
      m_bEndingEdit(FALSE) {
  // The default cells come first, because new rows and columns take their size from m_cellDefault.
  // Rows are then made empty, the column count fills them with cells, and the fixed counts mark
  // those already there. For 3 rows, 2 columns and 1 fixed row, that is three empty rows, six
  // cells, then row 0 marked.
  SetupDefaultCells();
  SetRowCount(nRows);
  SetColumnCount(nCols);
  SetFixedRowCount(nFixedRows);
  SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl() {
  if (m_This == this) m_This = nullptr;
  m_bAllowDraw = FALSE;
  // The rows go while the window still exists, so that an edit still open can end in DestroyCell.
  RemoveRows(0, static_cast<int>(m_RowData.GetSize()));
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CGridCtrl::SetupDefaultCells() {
  CGridDefaultCell* all[] = {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef};
  for (CGridDefaultCell* c : all) c->SetGrid(this);
  // The state bits make a default cell count as fixed, as the cells it stands for do.
  m_cellFixedRowDef.SetState(GVIS_FIXED | GVIS_FIXEDROW);
  m_cellFixedColDef.SetState(GVIS_FIXED | GVIS_FIXEDCOL);
  m_cellFixedRowColDef.SetState(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
  for (CGridDefaultCell* c : {&m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
    c->SetTextClr(::GetSysColor(COLOR_BTNTEXT));
    c->SetBackClr(::GetSysColor(COLOR_BTNFACE));
  }
  m_cellFixedRowDef.SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  m_cellFixedRowColDef.SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

CGridCellBase* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const {
  // The corner, fixed both ways, has to be tested before the single cases. The cells are members
  // of the grid, so callers may change them but must not delete them.
  const CGridDefaultCell* c = bFixedRow && bFixedCol ? &m_cellFixedRowColDef
                              : bFixedRow            ? &m_cellFixedRowDef
                              : bFixedCol            ? &m_cellFixedColDef
                                                     : &m_cellDefault;
  return const_cast<CGridDefaultCell*>(c);
}

void CGridCtrl::SetFixedTextColor(COLORREF clr) {
  m_cellFixedRowDef.SetTextClr(clr);
  m_cellFixedColDef.SetTextClr(clr);
  m_cellFixedRowColDef.SetTextClr(clr);
}

void CGridCtrl::SetFixedBkColor(COLORREF clr) {
  m_cellFixedRowDef.SetBackClr(clr);
  m_cellFixedColDef.SetBackClr(clr);
  m_cellFixedRowColDef.SetBackClr(clr);
}

void CGridCtrl::SetDefCellHeight(int nHeight) {
  for (CGridDefaultCell* c : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
    c->SetHeight(nHeight);
}

void CGridCtrl::SetDefCellWidth(int nWidth) {
  for (CGridDefaultCell* c : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
    c->SetWidth(nWidth);
}

void CGridCtrl::SetDefCellMargin(int nMargin) {
  // A negative margin becomes 0. Cast directly, -1 would turn into the value that marks a margin
  // as unset.
  for (CGridDefaultCell* c : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
    c->SetMargin(static_cast<UINT>(std::max(0, nMargin)));
}

void CGridCtrl::SetFont(CFont* pFont, BOOL bRedraw) {
  LOGFONT lf{};
  if (!pFont || !pFont->GetObject(sizeof lf, &lf)) return;
  // Cells with a font of their own keep it. The default cells also recompute their size, which
  // applies to rows and columns made later; stored heights and widths stay.
  for (CGridDefaultCell* c : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
    c->SetFont(&lf);
  if (bRedraw && m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

CFont* CGridCtrl::GetFont() const { return m_cellDefault.GetFontObject(); }

void CGridCtrl::SetGridLines(int nWhichLines) {
  m_nGridLines = nWhichLines;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CGridCtrl::EnableSelection(BOOL bEnable) {
  ResetSelectedRange();
  m_bEnableSelection = bEnable;
  ResetSelectedRange();
}

void CGridCtrl::SetListMode(BOOL bEnableListMode) {
  ResetSelectedRange();
  m_bListMode = bEnableListMode;
  m_bSingleRowSelection = FALSE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CGridCtrl::SetVirtualMode(BOOL bVirtual) {
  if (bVirtual == m_bVirtualMode) return;
  // Rows built in one mode do not suit the other: virtual rows have null slots, normal rows have
  // cells. Deleting them also sets the counts to zero, so the caller must set rows and columns
  // again after a switch.
  DeleteAllItems();
  m_bVirtualMode = bVirtual;
}

void CGridCtrl::SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars) {
  // Only the change from off to on repaints. The flag does not count calls, so one TRUE ends
  // several FALSE calls.
  if (bAllowDraw && !m_bAllowDraw) {
    m_bAllowDraw = TRUE;
    if (bResetScrollBars) ResetScrollBars();
    if (::IsWindow(m_hWnd)) Invalidate();
  }
  m_bAllowDraw = bAllowDraw;
}

// ---------------------------------------------------------------- cells
CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol) {
  // Returns a cell that is not yet in the grid; the caller stores it. Null comes back when the
  // class is not a cell class or cannot be created dynamically.
  if (!m_pRtcDefault || !m_pRtcDefault->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return nullptr;
  auto* cell = static_cast<CGridCellBase*>(m_pRtcDefault->CreateObject());
  if (!cell) return nullptr;
  cell->SetGrid(this);
  // With one fixed row and one fixed column, cell (0,0) gets all three bits, (0,1) the row bits,
  // (1,0) the column bits and (1,1) none.
  DWORD state = 0;
  if (nRow < m_nFixedRows) state |= GVIS_FIXED | GVIS_FIXEDROW;
  if (nCol < m_nFixedCols) state |= GVIS_FIXED | GVIS_FIXEDCOL;
  cell->SetState(state);
  cell->SetCoords(nRow, nCol);
  return cell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol) {
  if (nRow < 0 || nRow >= m_RowData.GetSize()) return;
  // An edit of the cell ends first (its report would reach another cell).
  if (m_bEditing && m_idEditingCell == CCellID(nRow, nCol)) EndEditing();
  GRID_ROW* row = m_RowData[nRow];
  if (!row || nCol < 0 || nCol >= row->GetSize()) return;
  CGridCellBase* cell = row->GetAt(nCol);
  // The slot is emptied before the delete, so a lookup made meanwhile finds null and not a dying
  // cell.
  row->SetAt(nCol, nullptr);
  delete cell;
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const {
  // Null covers a position out of range, an empty slot and virtual mode alike, so callers must
  // test the result.
  if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols || m_bVirtualMode) return nullptr;
  if (nRow >= m_RowData.GetSize()) return nullptr;
  GRID_ROW* row = m_RowData.GetAt(nRow);
  // The row may be shorter than m_nCols: InsertColumn raises the count before it widens the rows.
  if (!row || nCol >= row->GetSize()) return nullptr;
  return row->GetAt(nCol);
}

BOOL CGridCtrl::SetCell(int nRow, int nCol, CGridCellBase* pCell) {
  if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols || m_bVirtualMode) return FALSE;
  if (nRow >= m_RowData.GetSize()) return FALSE;
  GRID_ROW* row = m_RowData[nRow];
  if (!row || nCol >= row->GetSize()) return FALSE;
  // The grid takes over the new cell, but the one it replaces is not deleted. The caller has to
  // fetch that first and delete it, as SetCellType does.
  if (pCell) pCell->SetCoords(nRow, nCol);
  row->SetAt(nCol, pCell);
  return TRUE;
}

BOOL CGridCtrl::SetCellType(int nRow, int nCol, CRuntimeClass* pRuntimeClass) {
  if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
  CGridCellBase* old = GetCell(nRow, nCol);
  if (!old && !IsValid(nRow, nCol)) return FALSE;
  auto* cell = static_cast<CGridCellBase*>(pRuntimeClass->CreateObject());
  if (!cell) return FALSE;
  if (m_bEditing && m_idEditingCell == CCellID(nRow, nCol)) EndEditing();
  // Fetched again, because ending the edit sends a report, and what handles it may have replaced
  // the cell.
  old = GetCell(nRow, nCol);
  cell->SetGrid(this);
  // Carries text, colours, state and the other settings over to the new class. Without an old
  // cell, the fixed bits are worked out from the position.
  if (old) *cell = *old;
  else cell->SetState((nRow < m_nFixedRows ? GVIS_FIXED | GVIS_FIXEDROW : 0) |
                      (nCol < m_nFixedCols ? GVIS_FIXED | GVIS_FIXEDCOL : 0));
  // The assignment also copied the old cell's grid pointer, so it is set once more.
  cell->SetGrid(this);
  SetCell(nRow, nCol, cell);
  delete old;
  return TRUE;
}

BOOL CGridCtrl::SetDefaultCellType(CRuntimeClass* pRuntimeClass) {
  if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase))) return FALSE;
  // Applies to cells created from now on; those already in the grid keep their class.
  m_pRtcDefault = pRuntimeClass;
  return TRUE;
}

BOOL CGridCtrl::IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }

BOOL CGridCtrl::IsValid(const CCellRange& range) const {
  return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0 &&
         range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow() &&
         range.GetMinCol() <= range.GetMaxCol();
}

// Marks the fixed bits of the cells in rows [r0, r1] (every column) and
// columns [c0, c1] (every row) from their positions; the other bits stay.
static void RefreshFixedBits(CGridCtrl& grid, int r0, int r1, int c0, int c1);

// ---------------------------------------------------------------- items
BOOL CGridCtrl::SetItem(const GV_ITEM* pItem) {
  if (!pItem) return FALSE;
  CGridCellBase* cell = GetCell(pItem->row, pItem->col);
  if (!cell) return FALSE;
  // Fields whose bit is missing from the mask are neither read nor changed.
  const UINT mask = pItem->mask;
  if (mask & GVIF_TEXT) cell->SetText(pItem->strText);
  if (mask & GVIF_PARAM) cell->SetData(pItem->lParam);
  if (mask & GVIF_IMAGE) cell->SetImage(pItem->iImage);
  // Goes through SetItemState and not straight to the cell, so that the selection map stays in
  // step.
  if (mask & GVIF_STATE) SetItemState(pItem->row, pItem->col, pItem->nState);
  if (mask & GVIF_FORMAT) cell->SetFormat(pItem->nFormat);
  if (mask & GVIF_BKCLR) cell->SetBackClr(pItem->crBkClr);
  if (mask & GVIF_FGCLR) cell->SetTextClr(pItem->crFgClr);
  if (mask & GVIF_FONT) cell->SetFont(&pItem->lfFont);
  if (mask & GVIF_MARGIN) cell->SetMargin(pItem->nMargin);
  return TRUE;
}

BOOL CGridCtrl::GetItem(GV_ITEM* pItem) {
  if (!pItem) return FALSE;
  CGridCellBase* cell = GetCell(pItem->row, pItem->col);
  if (!cell) return FALSE;
  const UINT mask = pItem->mask;
  // Fields outside the mask keep what the caller had in them. Format, margin and font come back as
  // the cell uses them, defaults included.
  if (mask & GVIF_TEXT) pItem->strText = GetItemText(pItem->row, pItem->col);
  if (mask & GVIF_IMAGE) pItem->iImage = cell->GetImage();
  if (mask & GVIF_PARAM) pItem->lParam = cell->GetData();
  if (mask & GVIF_STATE) pItem->nState = cell->GetState();
  if (mask & GVIF_FORMAT) pItem->nFormat = cell->GetFormat();
  if (mask & GVIF_BKCLR) pItem->crBkClr = cell->GetBackClr();
  if (mask & GVIF_FGCLR) pItem->crFgClr = cell->GetTextClr();
  if (mask & GVIF_FONT) {
    // With no font to report, the caller's lfFont stays as it was.
    if (const LOGFONT* lf = cell->GetFont()) std::memcpy(&pItem->lfFont, lf, sizeof(LOGFONT));
  }
  if (mask & GVIF_MARGIN) pItem->nMargin = cell->GetMargin();
  return TRUE;
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR str) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetText(str);
  return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell || !cell->GetText()) return CString();
  return CString(cell->GetText());
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetData(lParam);
  return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int iImage) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetImage(iImage);
  return TRUE;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetImage() : -1;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  // The selection map follows the selected bit.
  const BOOL wasSelected = cell->IsSelected();
  // The map is compared with the old state, so it must be updated before SetState overwrites that.
  // The new state replaces the whole old one, so a caller changing a single bit has to pass the
  // others too, the fixed bits among them.
  if ((state & GVIS_SELECTED) && !wasSelected) m_SelectedCellMap.SetAt(CellKey(nRow, nCol), CCellID(nRow, nCol));
  if (!(state & GVIS_SELECTED) && wasSelected) m_SelectedCellMap.RemoveKey(CellKey(nRow, nCol));
  cell->SetState(state);
  return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetState() : 0;
}

BOOL CGridCtrl::SetCellState(int nRow, int nCol, DWORD state, DWORD mask) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  // Bits in the mask come from state, the others stay: 0x05 with state 0x02 and mask 0x03 gives
  // 0x04 | 0x02 = 0x06. The selection map is not updated here, unlike in SetItemState.
  cell->SetState((cell->GetState() & ~mask) | (state & mask));
  return TRUE;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetFormat(nFormat);
  return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF cr) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetBackClr(cr);
  return TRUE;
}

COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetBackClr() : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetTextClr(cr);
  return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetTextClr() : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* lf) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetFont(lf);
  return TRUE;
}

const LOGFONT* CGridCtrl::GetItemFont(int nRow, int nCol) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  // A position without a cell, as in virtual mode, answers with the font of the default cell that
  // applies there.
  return cell ? cell->GetFont() : GetDefaultCell(nRow < m_nFixedRows, nCol < m_nFixedCols)->GetFont();
}

BOOL CGridCtrl::IsItemEditing(int nRow, int nCol) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell && cell->IsEditing();
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const {
  if (!m_bEditable || !IsValid(nRow, nCol) || IsCellFixed(nRow, nCol)) return FALSE;
  CGridCellBase* cell = GetCell(nRow, nCol);
  // A missing cell cannot be read-only, so in virtual mode the valid positions outside the fixed
  // area count as editable.
  return !(cell && cell->IsReadOnly());
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const {
  // Without cells there is no selected bit to ask, so the map alone holds the selection.
  if (m_bVirtualMode) return m_SelectedCellMap.PLookup(CellKey(nRow, nCol)) != nullptr;
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell && cell->IsSelected();
}

// Compares without a range check, so a negative index counts as fixed. Check IsValid first where
// that matters, as IsCellEditable does.
BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }

// ---------------------------------------------------------------- sizes
int CGridCtrl::GetRowHeight(int nRow) const {
  // An invalid row gives -1, because 0 is a height that SetRowHeight accepts.
  if (nRow < 0 || nRow >= m_nRows || nRow >= m_arRowHeights.GetSize()) return -1;
  return static_cast<int>(m_arRowHeights[nRow]);
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height) {
  if (nRow < 0 || nRow >= m_nRows || height < 0 || nRow >= m_arRowHeights.GetSize()) return FALSE;
  m_arRowHeights[nRow] = static_cast<UINT>(height);
  // Size and count changes end with this pair: the remembered top-left cell is dropped and the
  // scroll bars are marked stale, since both depend on the sizes.
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const {
  if (nCol < 0 || nCol >= m_nCols || nCol >= m_arColWidths.GetSize()) return -1;
  return static_cast<int>(m_arColWidths[nCol]);
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width) {
  if (nCol < 0 || nCol >= m_nCols || width < 0 || nCol >= m_arColWidths.GetSize()) return FALSE;
  m_arColWidths[nCol] = static_cast<UINT>(width);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const {
  int h = 0;
  // Relies on the fixed count not exceeding the row count. An invalid index would add -1 to the
  // sum, which is why the functions that remove rows lower m_nFixedRows as well.
  for (int i = 0; i < m_nFixedRows; ++i) h += GetRowHeight(i);
  return h;
}

int CGridCtrl::GetFixedColumnWidth() const {
  int w = 0;
  for (int i = 0; i < m_nFixedCols; ++i) w += GetColumnWidth(i);
  return w;
}

long CGridCtrl::GetVirtualWidth() const {
  long w = 0;
  for (int i = 0; i < m_nCols; ++i) w += GetColumnWidth(i);
  return w;
}

long CGridCtrl::GetVirtualHeight() const {
  long h = 0;
  for (int i = 0; i < m_nRows; ++i) h += GetRowHeight(i);
  return h;
}

CSize CGridCtrl::GetCellExtent(int nRow, int nCol, CDC* pDC) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  // A position without a cell counts with the default size, so auto-sizing also gives a result in
  // virtual mode.
  if (!cell) return CSize(GetDefCellWidth(), GetDefCellHeight());
  return cell->GetCellExtent(pDC);
}

BOOL CGridCtrl::AutoSizeRow(int nRow, BOOL bResetScroll) {
  if (nRow < 0 || nRow >= m_nRows) return FALSE;
  int height = 0;
  // Starts from 0, so the row can shrink as well as grow. A grid without columns gives a height of
  // 0.
  for (int col = 0; col < m_nCols; ++col) height = std::max<int>(height, GetCellExtent(nRow, col, nullptr).cy);
  m_arRowHeights[nRow] = static_cast<UINT>(height);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  // Callers that size many rows pass FALSE and reset the scroll bars once at the end.
  if (bResetScroll) {
    ResetScrollBars();
    if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  }
  return TRUE;
}

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle, BOOL bResetScroll) {
  if (nCol < 0 || nCol >= m_nCols) return FALSE;
  if (nAutoSizeStyle == GVS_DEFAULT) nAutoSizeStyle = m_nAutoSizeColumnStyle;
  // With 10 rows of which 2 are fixed, GVS_HEADER alone measures rows 0 and 1, GVS_DATA alone rows
  // 2 to 9, and both together rows 0 to 9.
  const int first = (nAutoSizeStyle & GVS_HEADER) ? 0 : m_nFixedRows;
  const int last = (nAutoSizeStyle & GVS_DATA) ? m_nRows : m_nFixedRows;
  int width = 0;
  for (int row = first; row < last; ++row) width = std::max<int>(width, GetCellExtent(row, nCol, nullptr).cx);
  m_arColWidths[nCol] = static_cast<UINT>(width);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (bResetScroll) {
    ResetScrollBars();
    if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  }
  return TRUE;
}

void CGridCtrl::AutoSizeRows() {
  for (int row = 0; row < m_nRows; ++row) AutoSizeRow(row, FALSE);
  ResetScrollBars();
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CGridCtrl::AutoSizeColumns(UINT nAutoSizeStyle) {
  for (int col = 0; col < m_nCols; ++col) AutoSizeColumn(col, nAutoSizeStyle, FALSE);
  ResetScrollBars();
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

void CGridCtrl::AutoSize(UINT nAutoSizeStyle) {
  for (int col = 0; col < m_nCols; ++col) AutoSizeColumn(col, nAutoSizeStyle, FALSE);
  for (int row = 0; row < m_nRows; ++row) AutoSizeRow(row, FALSE);
  ResetScrollBars();
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

// ---------------------------------------------------------------- rows and columns
static void RefreshFixedBits(CGridCtrl& grid, int r0, int r1, int c0, int c1) {
  // Handles two independent bands, one of rows and one of columns. A caller that needs just one
  // passes 1, 0 for the other, which is an empty range.
  const int fr = grid.GetFixedRowCount(), fc = grid.GetFixedColumnCount();
  auto mark = [&](int row, int col) {
    CGridCellBase* cell = grid.GetCell(row, col);
    if (!cell) return;
    DWORD bits = 0;
    if (row < fr) bits |= GVIS_FIXED | GVIS_FIXEDROW;
    if (col < fc) bits |= GVIS_FIXED | GVIS_FIXEDCOL;
    const DWORD st = cell->GetState();
    if ((st & kFixedBits) != bits) cell->SetState((st & ~kFixedBits) | bits);
  };
  // Callers may name a row or column just past the end; the upper limits are cut to the last
  // existing one.
  r1 = std::min(r1, grid.GetRowCount() - 1);
  c1 = std::min(c1, grid.GetColumnCount() - 1);
  for (int row = std::max(0, r0); row <= r1; ++row)
    for (int col = 0; col < grid.GetColumnCount(); ++col) mark(row, col);
  for (int col = std::max(0, c0); col <= c1; ++col)
    for (int row = 0; row < grid.GetRowCount(); ++row) mark(row, col);
}

// Inserts the row and its height at the same index and raises m_nRows, so the three stay in step.
// An index equal to the old count appends. In virtual mode the slots stay null. Selection, focus
// and the fixed bits of the rows pushed down are left to the caller.
GRID_ROW* CGridCtrl::MakeRow(int nRow) {
  auto* row = new GRID_ROW;
  row->SetSize(m_nCols);
  m_RowData.InsertAt(nRow, row);
  m_arRowHeights.InsertAt(nRow, static_cast<UINT>(m_cellDefault.GetHeight()));
  ++m_nRows;
  if (!m_bVirtualMode)
    for (int col = 0; col < m_nCols; ++col) row->SetAt(col, CreateCell(nRow, col));
  return row;
}

void CGridCtrl::DestroyRow(int nRow) {
  if (nRow < 0 || nRow >= m_RowData.GetSize()) return;
  GRID_ROW* row = m_RowData[nRow];
  if (!row) return;
  for (int col = 0; col < row->GetSize(); ++col) DestroyCell(nRow, col);
  delete row;
  // Leaves a null entry in place of removing it, so the other rows keep their indexes until
  // RemoveRows closes the gap.
  m_RowData[nRow] = nullptr;
}

void CGridCtrl::RemoveRows(int nFrom, int nCount) {
  const int size = static_cast<int>(m_RowData.GetSize());
  // Cuts the count to what exists: 5 rows from index 3 of 6 become 3.
  nCount = std::min(nCount, size - nFrom);
  if (nFrom < 0 || nCount <= 0) return;
  // The cells are destroyed before the arrays shrink, because DestroyCell recognises an edited
  // cell by its position. Fixed count, selection and focus are not touched here; the callers
  // adjust them.
  for (int r = nFrom; r < nFrom + nCount; ++r) DestroyRow(r);
  m_RowData.RemoveAt(nFrom, nCount);
  if (nFrom < m_arRowHeights.GetSize())
    m_arRowHeights.RemoveAt(nFrom, std::min<INT_PTR>(nCount, m_arRowHeights.GetSize() - nFrom));
  m_nRows = static_cast<int>(m_RowData.GetSize());
}

void CGridCtrl::RemoveColumns(int nFrom, int nCount) {
  nCount = std::min(nCount, m_nCols - nFrom);
  if (nFrom < 0 || nCount <= 0) return;
  for (int r = 0; r < m_RowData.GetSize(); ++r) {
    GRID_ROW* row = m_RowData[r];
    if (!row) continue;
    // As with rows, the cells go while their column numbers still hold, and the slots are closed
    // up afterwards. m_nCols drops last.
    for (int col = nFrom; col < nFrom + nCount && col < row->GetSize(); ++col) DestroyCell(r, col);
    if (nFrom < row->GetSize()) row->RemoveAt(nFrom, std::min<INT_PTR>(nCount, row->GetSize() - nFrom));
  }
  m_arColWidths.RemoveAt(nFrom, nCount);
  m_nCols -= nCount;
}

// The selection and the focus follow rows that moved by an insertion
// (delta +1 at and below nRow) or a deletion (nRow removed, below -1).
static void ShiftRows(CMap<DWORD, DWORD, CCellID, const CCellID&>& map, int nRow, int delta) {
  if (map.IsEmpty()) return;
  // The keys contain the row, so moved cells need new keys. Working from a list avoids
  // overwriting: moving row 2 to 3 in place could replace the entry of a selected row 3 that has
  // not moved yet.
  std::vector<CCellID> ids = gridkit_detail::CellsOf(map);
  map.RemoveAll();
  for (CCellID id : ids) {
    if (delta < 0 && id.row == nRow) continue;
    // Inserting at row 2 turns 2 and 3 into 3 and 4. Deleting row 2 drops its entries and turns 3
    // into 2. Row 1 stays in both cases.
    if (id.row >= nRow + (delta < 0 ? 1 : 0)) id.row += delta;
    map.SetAt(CellKey(id.row, id.col), id);
  }
}

int CGridCtrl::InsertRow(LPCTSTR strHeading, int nRow) {
  // An index of -1 appends. The current row count itself is rejected, so appending needs the -1.
  if (nRow < -1 || nRow >= m_nRows || (nRow == -1 && m_nRows > m_RowData.GetSize())) return -1;
  if (m_nCols < 1) return -1;
  EndEditing();
  if (nRow == -1) nRow = m_nRows;
  MakeRow(nRow);
  // m_nRows already includes the new row. Inserting at 2 among 5 rows tests 2 < 5 and shifts what
  // follows; appending tests 5 < 5 and has nothing to shift.
  if (nRow < m_nRows - 1) {
    ShiftRows(m_SelectedCellMap, nRow, +1);
    ShiftRows(m_PrevSelectedCellMap, nRow, +1);
    if (m_idCurrentCell.IsValid() && m_idCurrentCell.row >= nRow) ++m_idCurrentCell.row;
    // The fixed count stays, so an insertion in the fixed area pushes its last row out. With 2
    // fixed rows and an insertion at 0, the old row 1 lands at row 2 and loses its fixed bits. The
    // new row got its own from CreateCell.
    if (nRow <= m_nFixedRows) RefreshFixedBits(*this, m_nFixedRows, m_nFixedRows, 1, 0);
  }
  if (strHeading && *strHeading) SetItemText(nRow, 0, strHeading);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return nRow;
}

int CGridCtrl::InsertColumn(LPCTSTR strHeading, UINT nFormat, int nColumn) {
  if (nColumn < -1 || nColumn >= m_nCols) return -1;
  EndEditing();
  if (nColumn == -1) nColumn = m_nCols;
  // A grid without rows gets its header row first.
  if (m_nRows < 1) SetRowCount(1);
  // The count rises first, then the rows are widened with null slots, and only then are cells
  // created and stored.
  ++m_nCols;
  for (int r = 0; r < m_RowData.GetSize(); ++r) {
    GRID_ROW* row = m_RowData[r];
    if (!row) continue;
    row->InsertAt(nColumn, static_cast<CGridCellBase*>(nullptr));
  }
  m_arColWidths.InsertAt(nColumn, static_cast<UINT>(m_cellDefault.GetWidth()));
  if (!m_bVirtualMode)
    for (int r = 0; r < m_nRows; ++r) {
      if (GRID_ROW* row = m_RowData[r]) row->SetAt(nColumn, CreateCell(r, nColumn));
    }
  // As in InsertRow, the column that was pushed out of the fixed area loses its fixed bits.
  if (nColumn <= m_nFixedCols) RefreshFixedBits(*this, 1, 0, m_nFixedCols, m_nFixedCols);
  for (int r = 0; r < m_nRows; ++r) {
    if (CGridCellBase* cell = GetCell(r, nColumn)) {
      // The format goes to the fixed rows and to row 0, which takes the heading. Other cells keep
      // following the default.
      if (r < m_nFixedRows || r == 0) cell->SetFormat(nFormat);
    }
  }
  if (strHeading && *strHeading) SetItemText(0, nColumn, strHeading);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return nColumn;
}

BOOL CGridCtrl::DeleteRow(int nRow) {
  if (nRow < 0 || nRow >= m_nRows) return FALSE;
  EndEditing();
  RemoveRows(nRow, 1);
  // Needed when the deleted row came from a grid of fixed rows only: 2 fixed of 2 become 1 of 1.
  if (m_nFixedRows > m_nRows) m_nFixedRows = m_nRows;
  ShiftRows(m_SelectedCellMap, nRow, -1);
  ShiftRows(m_PrevSelectedCellMap, nRow, -1);
  // The focus is lost with its row, and below that row it moves up along with its cell.
  if (m_idCurrentCell.row == nRow) m_idCurrentCell = CCellID();
  else if (m_idCurrentCell.row > nRow) --m_idCurrentCell.row;
  // With 2 fixed rows, deleting row 0 brings the old row 2 to row 1. It now lies in the fixed area
  // and has to gain the bits.
  if (nRow < m_nFixedRows) RefreshFixedBits(*this, m_nFixedRows - 1, m_nFixedRows - 1, 1, 0);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::DeleteColumn(int nColumn) {
  if (nColumn < 0 || nColumn >= m_nCols) return FALSE;
  EndEditing();
  // Columns drop the selection where rows shift it, and this happens before the cells disappear.
  ResetSelectedRange();
  RemoveColumns(nColumn, 1);
  if (m_nFixedCols > m_nCols) m_nFixedCols = m_nCols;
  if (m_idCurrentCell.col == nColumn) m_idCurrentCell = CCellID();
  else if (m_idCurrentCell.col > nColumn) --m_idCurrentCell.col;
  if (nColumn < m_nFixedCols) RefreshFixedBits(*this, 1, 0, m_nFixedCols - 1, m_nFixedCols - 1);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
  // A grid with nothing below the fixed rows is already in the wanted state, which counts as
  // success.
  if (m_nRows <= m_nFixedRows) return TRUE;
  EndEditing();
  ResetSelectedRange();
  m_idCurrentCell = CCellID();
  RemoveRows(m_nFixedRows, m_nRows - m_nFixedRows);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::DeleteAllItems() {
  // First, while the edited cell still exists. Afterwards the columns and both fixed counts are
  // zero too, so a caller refilling the grid has to set them all again.
  EndEditing();
  m_SelectedCellMap.RemoveAll();
  m_PrevSelectedCellMap.RemoveAll();
  m_idCurrentCell = CCellID();
  m_idTopLeftCell = CCellID();
  m_SelectionStartCell = CCellID();
  RemoveRows(0, static_cast<int>(m_RowData.GetSize()));
  m_RowData.RemoveAll();
  m_arRowHeights.RemoveAll();
  m_arColWidths.RemoveAll();
  m_nRows = m_nCols = m_nFixedRows = m_nFixedCols = 0;
  m_bScrollBarsStale = TRUE;
  ResetScrollBars();
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

void CGridCtrl::ClearCells(CCellRange Selection) {
  for (int row = Selection.GetMinRow(); row <= Selection.GetMaxRow(); ++row)
    for (int col = Selection.GetMinCol(); col <= Selection.GetMaxCol(); ++col)
      if (IsValid(row, col) && !IsCellFixed(row, col)) SetItemText(row, col, "");
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

BOOL CGridCtrl::SetRowCount(int nRows) {
  if (nRows < 0) return FALSE;
  if (nRows == m_nRows && nRows == m_RowData.GetSize()) return TRUE;
  EndEditing();
  if (nRows < m_nRows) {
    // The selection is reset while the doomed cells can still be reached. Growing the grid keeps
    // both selection and focus.
    ResetSelectedRange();
    if (m_idCurrentCell.row >= nRows) m_idCurrentCell = CCellID();
    RemoveRows(nRows, m_nRows - nRows);
    if (m_nFixedRows > nRows) m_nFixedRows = nRows;
  } else {
    while (m_nRows < nRows) MakeRow(m_nRows);
  }
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols) {
  if (nCols < 0) return FALSE;
  if (nCols == m_nCols) return TRUE;
  EndEditing();
  if (nCols < m_nCols) {
    ResetSelectedRange();
    if (m_idCurrentCell.col >= nCols) m_idCurrentCell = CCellID();
    RemoveColumns(nCols, m_nCols - nCols);
    if (m_nFixedCols > nCols) m_nFixedCols = nCols;
  } else {
    const int old = m_nCols;
    m_nCols = nCols;
    m_arColWidths.SetSize(nCols);
    // New entries of the array start at 0, so they need the default width to have any extent.
    for (int col = old; col < nCols; ++col) m_arColWidths[col] = static_cast<UINT>(m_cellDefault.GetWidth());
    for (int r = 0; r < m_RowData.GetSize(); ++r) {
      GRID_ROW* row = m_RowData[r];
      if (!row) continue;
      row->SetSize(nCols);
      if (!m_bVirtualMode)
        for (int col = old; col < nCols; ++col) row->SetAt(col, CreateCell(r, col));
    }
  }
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows) {
  if (nFixedRows < 0) return FALSE;
  if (nFixedRows == m_nFixedRows) return TRUE;
  // More fixed rows than rows makes the grid grow: 4 fixed rows in a grid of 3 give it a fourth
  // row.
  if (nFixedRows > m_nRows && !SetRowCount(nFixedRows)) return FALSE;
  const int old = m_nFixedRows;
  m_nFixedRows = nFixedRows;
  // Only rows between the two counts can change. From 1 to 3, rows 1 and 2 gain the bits; row 3 is
  // checked as well and stays as it is.
  RefreshFixedBits(*this, std::min(old, nFixedRows), std::max(old, nFixedRows), 1, 0);
  // The focus may not stay on a row that has just become fixed.
  if (m_idCurrentCell.IsValid() && m_idCurrentCell.row < nFixedRows) SetFocusCell(-1, -1);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols) {
  if (nFixedCols < 0) return FALSE;
  if (nFixedCols == m_nFixedCols) return TRUE;
  // Adds the columns that are lacking, so the fixed count does not exceed the total.
  if (nFixedCols > m_nCols && !SetColumnCount(nFixedCols)) return FALSE;
  const int old = m_nFixedCols;
  m_nFixedCols = nFixedCols;
  // The empty row range 1, 0 leaves just the columns between the old and the new count to check,
  // in both directions of change.
  RefreshFixedBits(*this, 1, 0, std::min(old, nFixedCols), std::max(old, nFixedCols));
  if (m_idCurrentCell.IsValid() && m_idCurrentCell.col < nFixedCols) SetFocusCell(-1, -1);
  m_idTopLeftCell = CCellID();
  m_bScrollBarsStale = TRUE;
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
  return TRUE;
}

