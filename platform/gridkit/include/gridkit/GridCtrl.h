// The grid control: rows and columns of cell objects (fixed header rows and
// columns first), painted in the desktop core with the grid's own colours,
// with selection, a focus cell, keyboard and mouse navigation, row and
// column sizing by dragging, standard scroll bars, sorting and in-place
// editing. The data model works without a window: a grid made with no
// rows and no columns can be filled, sorted and edited before (or without)
// Create.
//
// Rows are kept as m_RowData, an array of row objects (GRID_ROW: one cell
// pointer per column), beside the arrays of row heights and column widths.
// Classes that derive from the grid may change these arrays and m_nRows
// themselves; the grid derives every row position from the arrays each
// time it needs one (only the top-left visible cell is cached, in
// m_idTopLeftCell, which such a change must reset to (-1, -1)).
#pragma once
#include "gridkit/CellRange.h"
#include "gridkit/GridCell.h"
#include "gridkit/GridCellBase.h"
#include "mfc/afxctl.h"
#include "mfc/afxctl_stdbars.h"

// The grid's window class.
inline constexpr const char* GRIDCTRL_CLASSNAME = "ZelvGridCtrl";

// Row and column comparison for sorting: lParam1 and lParam2 are the two
// cells (CGridCellBase*), lParamSort the caller's data; < 0, 0, > 0.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// ---- notifications to the owner (WM_NOTIFY with NM_GRIDVIEW) ----
constexpr int GVN_BEGINDRAG = -120;
constexpr int GVN_BEGINLABELEDIT = -105;
constexpr int GVN_ENDLABELEDIT = -106;  // also the in-place editor's report to the grid (GV_DISPINFO)
constexpr int GVN_SELCHANGING = -121;
constexpr int GVN_SELCHANGED = -122;
constexpr int GVN_COLUMNCLICK = -123;

struct NM_GRIDVIEW {
  NMHDR hdr;
  int iRow;
  int iColumn;
};

struct GV_DISPINFO {
  NMHDR hdr;
  GV_ITEM item;
};

// Grid lines.
constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// AutoSize styles: which cells are measured.
constexpr UINT GVS_DEFAULT = 0;
constexpr UINT GVS_HEADER = 1;  // fixed cells only
constexpr UINT GVS_DATA = 2;    // non-fixed cells only
constexpr UINT GVS_BOTH = 3;

// GetNextItem flags.
constexpr UINT GVNI_FOCUSED = 0x0001;
constexpr UINT GVNI_SELECTED = 0x0002;
constexpr UINT GVNI_ABOVE = 0x0100;
constexpr UINT GVNI_BELOW = 0x0200;
constexpr UINT GVNI_TOLEFT = 0x0400;
constexpr UINT GVNI_TORIGHT = 0x0800;

typedef CTypedPtrArray<CObArray, CGridCellBase*> GRID_ROW;

class CGridCtrl : public CWnd {
  DECLARE_DYNCREATE(CGridCtrl)

 public:
  explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
  ~CGridCtrl() override;

  // Registers the window class (also done by Create).
  static BOOL RegisterWindowClass();
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
              DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
  // Takes over a window of the grid's class made elsewhere (a dialog item).
  BOOL SubclassWindow(HWND hWnd);

  // ---- size ----
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetFixedRowCount() const { return m_nFixedRows; }
  int GetFixedColumnCount() const { return m_nFixedCols; }
  // Rows and columns beyond the new count go (their cells destroyed); new
  // ones get the default sizes and cells of the default cell class.
  BOOL SetRowCount(int nRows = 10);
  BOOL SetColumnCount(int nCols = 10);
  // Also adds rows or columns when there are fewer than the fixed ones.
  BOOL SetFixedRowCount(int nFixedRows = 1);
  BOOL SetFixedColumnCount(int nFixedCols = 1);

  virtual int GetRowHeight(int nRow) const;
  BOOL SetRowHeight(int row, int height);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int col, int width);
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  long GetVirtualWidth() const;
  long GetVirtualHeight() const;

  // Sizes to the cells' extents (GVS_HEADER, GVS_DATA or GVS_BOTH).
  BOOL AutoSizeRow(int nRow, BOOL bResetScroll = TRUE);
  BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = GVS_DEFAULT, BOOL bResetScroll = TRUE);
  void AutoSizeRows();
  void AutoSizeColumns(UINT nAutoSizeStyle = GVS_DEFAULT);
  void AutoSize(UINT nAutoSizeStyle = GVS_DEFAULT);
  void SetAutoSizeStyle(UINT nStyle = GVS_BOTH) { m_nAutoSizeColumnStyle = nStyle; }
  UINT GetAutoSizeStyle() const { return m_nAutoSizeColumnStyle; }

  // ---- colours and look (the grid's own; the default cells take the
  // system colours at construction) ----
  void SetGridBkColor(COLORREF clr) { m_crGridBkColour = clr; }
  COLORREF GetGridBkColor() const { return m_crGridBkColour; }
  void SetGridLineColor(COLORREF clr) { m_crGridLineColour = clr; }
  COLORREF GetGridLineColor() const { return m_crGridLineColour; }
  void SetTextColor(COLORREF clr) { m_cellDefault.SetTextClr(clr); }
  COLORREF GetTextColor() const { return m_cellDefault.GetTextClr(); }
  void SetTextBkColor(COLORREF clr) { m_cellDefault.SetBackClr(clr); }
  COLORREF GetTextBkColor() const { return m_cellDefault.GetBackClr(); }
  void SetFixedTextColor(COLORREF clr);
  COLORREF GetFixedTextColor() const { return m_cellFixedRowDef.GetTextClr(); }
  void SetFixedBkColor(COLORREF clr);
  COLORREF GetFixedBkColor() const { return m_cellFixedRowDef.GetBackClr(); }
  void SetSelectedBkColor(COLORREF clr) { m_crSelectedBkColour = clr; }
  COLORREF GetSelectedBkColor() const { return m_crSelectedBkColour; }
  void SetSelectedTextColor(COLORREF clr) { m_crSelectedTextColour = clr; }
  COLORREF GetSelectedTextColor() const { return m_crSelectedTextColour; }
  void SetGridLines(int nWhichLines = GVL_BOTH);
  int GetGridLines() const { return m_nGridLines; }
  // The font of all four default cells (and their heights follow it).
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  void SetDefCellHeight(int nHeight);
  int GetDefCellHeight() const { return m_cellDefault.GetHeight(); }
  void SetDefCellWidth(int nWidth);
  int GetDefCellWidth() const { return m_cellDefault.GetWidth(); }
  void SetDefCellMargin(int nMargin);
  int GetDefCellMargin() const { return static_cast<int>(m_cellDefault.GetMargin()); }

  // ---- behaviour switches ----
  void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
  BOOL IsEditable() const { return m_bEditable; }
  void EnableSelection(BOOL bEnable = TRUE);
  BOOL IsSelectable() const { return m_bEnableSelection; }
  // Whole rows are selected (a click selects the row).
  void SetListMode(BOOL bEnableListMode = TRUE);
  BOOL GetListMode() const { return m_bListMode; }
  void SetSingleRowSelection(BOOL bSing = TRUE) { m_bSingleRowSelection = bSing; }
  BOOL GetSingleRowSelection() const { return m_bSingleRowSelection; }
  void SetSingleColSelection(BOOL bSing = TRUE) { m_bSingleColSelection = bSing; }
  BOOL GetSingleColSelection() const { return m_bSingleColSelection; }
  void SetRowResize(BOOL bResize = TRUE) { m_bAllowRowResize = bResize; }
  BOOL GetRowResize() const { return m_bAllowRowResize; }
  void SetColumnResize(BOOL bResize = TRUE) { m_bAllowColumnResize = bResize; }
  BOOL GetColumnResize() const { return m_bAllowColumnResize; }
  // A click in a fixed row sorts by that column (on by default).
  void SetHeaderSort(BOOL bSortOnClick = TRUE) { m_bSortOnClick = bSortOnClick; }
  BOOL GetHeaderSort() const { return m_bSortOnClick; }
  // The virtual-mode flag: in virtual mode the grid keeps no cell objects
  // (a grid that needs its cells may refuse the switch).
  virtual void SetVirtualMode(BOOL bVirtual = TRUE);
  BOOL GetVirtualMode() const { return m_bVirtualMode; }
  void SetTrackFocusCell(BOOL bTrack = TRUE) { m_bTrackFocusCell = bTrack; }
  BOOL GetTrackFocusCell() const { return m_bTrackFocusCell; }
  void SetFrameFocusCell(BOOL bFrame = TRUE) { m_bFrameFocus = bFrame; }
  BOOL GetFrameFocusCell() const { return m_bFrameFocus; }
  void EnableTitleTips(BOOL bEnable = TRUE) { m_bTitleTips = bEnable; }
  BOOL GetTitleTips() const { return m_bTitleTips; }
  // The allow-draw flag: while off the grid neither paints nor recomputes
  // its scroll bars; switching it on redraws (and with bResetScrollBars
  // recomputes the bars).
  void SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars = FALSE);
  BOOL GetRedraw() const { return m_bAllowDraw; }

  // ---- cells ----
  CGridCellBase* GetCell(int nRow, int nCol) const;
  // Puts pCell at the position (no cell is destroyed) and calls its
  // SetCoords; FALSE outside the grid.
  BOOL SetCell(int nRow, int nCol, CGridCellBase* pCell);
  // Replaces the cell by a new one of the class, which takes over the old
  // cell's settings (text, state, colours, format, font, margin, data).
  BOOL SetCellType(int nRow, int nCol, CRuntimeClass* pRuntimeClass);
  // The class of cells the grid makes (CGridCell by default).
  BOOL SetDefaultCellType(CRuntimeClass* pRuntimeClass);
  CRuntimeClass* GetDefaultCellType() const { return m_pRtcDefault; }
  // The default cell for a fixed row, a fixed column, both or neither.
  CGridCellBase* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;

  // ---- items ----
  BOOL SetItem(const GV_ITEM* pItem);
  BOOL GetItem(GV_ITEM* pItem);
  BOOL SetItemText(int nRow, int nCol, LPCTSTR str);
  virtual CString GetItemText(int nRow, int nCol) const;
  BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
  LPARAM GetItemData(int nRow, int nCol) const;
  BOOL SetItemImage(int nRow, int nCol, int iImage);
  int GetItemImage(int nRow, int nCol) const;
  BOOL SetItemState(int nRow, int nCol, UINT state);
  UINT GetItemState(int nRow, int nCol) const;
  BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
  UINT GetItemFormat(int nRow, int nCol) const;
  BOOL SetItemBkColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
  COLORREF GetItemBkColour(int nRow, int nCol) const;
  BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
  COLORREF GetItemFgColour(int nRow, int nCol) const;
  BOOL SetItemFont(int nRow, int nCol, const LOGFONT* lf);
  const LOGFONT* GetItemFont(int nRow, int nCol);
  BOOL IsItemEditing(int nRow, int nCol);
  BOOL IsCellEditable(int nRow, int nCol) const;
  BOOL IsCellEditable(CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
  BOOL IsCellSelected(int nRow, int nCol) const;
  BOOL IsCellSelected(CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
  BOOL IsCellFixed(int nRow, int nCol) const;
  BOOL IsValid(int nRow, int nCol) const;
  BOOL IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
  BOOL IsValid(const CCellRange& range) const;

  // ---- rows and columns ----
  // A new column at nColumn (-1: at the end) with the heading in its first
  // fixed row; its index, or -1 when refused.
  int InsertColumn(LPCTSTR strHeading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE, int nColumn = -1);
  // A new row at nRow (-1: at the end) with the heading in its first fixed
  // column; its index, or -1 when refused (no columns, nRow outside).
  int InsertRow(LPCTSTR strHeading, int nRow = -1);
  BOOL DeleteColumn(int nColumn);
  BOOL DeleteRow(int nRow);
  BOOL DeleteNonFixedRows();
  // No rows, no columns and no fixed rows or columns remain.
  BOOL DeleteAllItems();
  void ClearCells(CCellRange Selection);

  // ---- geometry ----
  BOOL GetCellOrigin(int nRow, int nCol, LPPOINT p);
  BOOL GetCellOrigin(const CCellID& cell, LPPOINT p) { return GetCellOrigin(cell.row, cell.col, p); }
  BOOL GetCellRect(int nRow, int nCol, LPRECT pRect);
  BOOL GetCellRect(const CCellID& cell, LPRECT pRect) { return GetCellRect(cell.row, cell.col, pRect); }
  BOOL GetTextRect(int nRow, int nCol, LPRECT pRect);
  BOOL GetCellRangeRect(const CCellRange& cellRange, LPRECT lpRect);
  // The cell under a client point (fixed cells included when
  // bAllowFixedCellCheck); (-1, -1) outside the cells.
  CCellID GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck = TRUE);
  // The first non-fixed cell in view (cached until the view or the rows
  // change; bForceRecalculation computes it again).
  CCellID GetTopleftNonFixedCell(BOOL bForceRecalculation = FALSE);
  // The non-fixed cells in view, partly shown ones included; pRect gets
  // their rectangle.
  CCellRange GetVisibleNonFixedCellRange(LPRECT pRect = nullptr, BOOL bForceRecalculation = FALSE);
  // The same without the partly shown last row and column.
  CCellRange GetUnobstructedNonFixedCellRange(BOOL bForceRecalculation = FALSE);
  CCellRange GetCellRange() const;
  BOOL IsCellVisible(int nRow, int nCol);
  BOOL IsCellVisible(CCellID cell) { return IsCellVisible(cell.row, cell.col); }
  // Scrolls the cell into full view.
  void EnsureVisible(CCellID& cell) { EnsureVisible(cell.row, cell.col); }
  void EnsureVisible(int nRow, int nCol);

  // ---- selection and focus ----
  CCellRange GetSelectedCellRange() const;
  void SetSelectedRange(const CCellRange& Range, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE);
  // (-1, -1, -1, -1) clears the selection. bSelectCells FALSE only records
  // the range without marking cells.
  void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE,
                        BOOL bSelectCells = TRUE);
  int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.GetCount()); }
  void SelectAllCells();
  void SelectColumns(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  void SelectRows(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  void SelectCells(CCellID currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
  // Returns the previous focus cell.
  CCellID SetFocusCell(CCellID cell);
  CCellID SetFocusCell(int nRow, int nCol) { return SetFocusCell(CCellID(nRow, nCol)); }
  CCellID GetFocusCell() const { return m_idCurrentCell; }
  CCellID GetNextItem(CCellID& cell, int nFlags) const;

  // ---- sorting ----
  // Through the virtual form over the non-fixed rows, with the compare
  // function set (SetCompareFunction), else the text comparison.
  BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
  // Sorts rows low to high (high -1: the last row) of column nCol: FALSE for
  // a column outside the grid or low not below high. While it runs,
  // m_This points at this grid.
  virtual BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
  void SetCompareFunction(PFNLVCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
  PFNLVCOMPARE GetCompareFunction() const { return m_pfnCompare; }
  void SetSortColumn(int nCol) { m_nSortColumn = nCol; }
  int GetSortColumn() const { return m_nSortColumn; }
  void SetSortAscending(BOOL bAscending) { m_bAscending = bAscending; }
  BOOL GetSortAscending() const { return m_bAscending; }
  // Compares the cells' texts (strcmp order); numbers as numbers.
  static int CALLBACK pfnCellTextCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  static int CALLBACK pfnCellNumericCompare(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  // The grid being sorted (null between sorts).
  static CGridCtrl* m_This;

  // ---- editing ----
  // Ends an in-place edit in progress (guarded: a call from inside the end
  // of an edit does nothing).
  void EndEditing();

  // ---- drawing ----
  void Refresh();
  BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
  BOOL RedrawCell(const CCellID& cell, CDC* pDC = nullptr) { return RedrawCell(cell.row, cell.col, pDC); }
  BOOL RedrawRow(int row);
  BOOL RedrawColumn(int col);
  // Paints every cell in view, the grid lines and the background.
  virtual void OnDraw(CDC* pDC);
  // Recomputes the scroll bars' ranges and pages from the sizes (nothing
  // while the allow-draw flag is off or without a window). A bar's page is
  // the rows (columns) at its end that fit whole in the view, so the end of
  // the bar shows the last row (column) whole. Sizes changed since are
  // caught up by the next answer that depends on the scroll position.
  virtual void ResetScrollBars();
  int GetScrollPos32(int nBar, BOOL bGetTrackPos = FALSE);
  // The view is at the end of that bar (SB_VERT: the last row is whole in
  // view); a grid that does not scroll that way is at its end.
  BOOL IsScrolledToEnd(int nBar);
  BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);

  // ---- notifications ----
  // WM_NOTIFY with NM_GRIDVIEW (the grid, its id, the code, row and column)
  // to the owner, else the parent; the reply (0 without a window).
  virtual LRESULT SendMessageToParent(int nRow, int nCol, int nMessage) const;

  // The window's standard scroll bars take their messages first.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Hooks of cell making and sizing.
  virtual CGridCellBase* CreateCell(int nRow, int nCol);
  virtual void DestroyCell(int nRow, int nCol);
  // A row leaves the grid (deletion, a smaller row count, emptying): its
  // cells are destroyed, its row object freed and its slot in m_RowData
  // set to null; the arrays shrink afterwards. Classes that own row
  // objects themselves take over here.
  virtual void DestroyRow(int nRow);
  virtual CSize GetCellExtent(int nRow, int nCol, CDC* pDC);
  // A title tip over a cell whose text does not fit; the kit's shows none.
  virtual void ShowTitleTip(CGridCellBase* pCell, int nRow, int nColumn, CRect rectCell, CRect rectTitle,
                            LPCTSTR lpszTitleText, int xoffset, LPRECT lpHoverRect, const LOGFONT* lpLogFont,
                            COLORREF crTextClr, COLORREF crBackClr);

  // The grid moved its view (a scroll step, the thumb, EnsureVisible, a
  // key): nBar is SB_VERT or SB_HORZ. The kit's does nothing.
  virtual void OnScrolled(int /*nBar*/) {}

  // Editing: begins an edit of the cell (the key that began it, or
  // VK_LBUTTON), and takes the text when it ends.
  virtual void OnEditCell(int nRow, int nCol, CPoint point, UINT nChar);
  virtual void OnEndEditCell(int nRow, int nCol, CString str);
  virtual BOOL ValidateEdit(int nRow, int nCol, LPCTSTR str);

  // Mouse hooks of the grid's own handlers.
  virtual void OnFixedColumnClick(CCellID& cell);
  virtual void OnFixedRowClick(CCellID& cell);

  BOOL IsCellEditing() const { return m_bEditing; }
  CCellID SetSelectionStart(CCellID cell);
  void ResetSelectedRange();
  BOOL SetCellState(int nRow, int nCol, DWORD state, DWORD mask);
  BOOL MouseOverRowResizeArea(CPoint& point);
  BOOL MouseOverColumnResizeArea(CPoint& point);

  // Message handlers.
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnNcDestroy();
  afx_msg void OnMouseLeave();
  // WM_SETFONT sets the default cells' font; WM_GETFONT answers it (the
  // in-place editors take it).
  afx_msg LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFontMessage(WPARAM wParam, LPARAM lParam);
  // The in-place editor's report (from the id given to the cell's Edit).
  afx_msg void OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  // What a left-button press is doing.
  enum eMouseModes {
    MOUSE_NOTHING,
    MOUSE_SELECT_ALL,
    MOUSE_SELECT_COL,
    MOUSE_SELECT_ROW,
    MOUSE_SELECT_CELLS,
    MOUSE_SCROLLING_CELLS,
    MOUSE_OVER_ROW_DIVIDE,
    MOUSE_SIZING_ROW,
    MOUSE_OVER_COL_DIVIDE,
    MOUSE_SIZING_COL,
    MOUSE_PREPARE_EDIT,
  };

  // ---- the data (classes that derive may use these directly) ----
  int m_nRows;
  int m_nFixedRows;
  int m_nCols;
  int m_nFixedCols;
  CTypedPtrArray<CPtrArray, GRID_ROW*> m_RowData;  // one row object per row
  CUIntArray m_arRowHeights;                        // one height per row
  CUIntArray m_arColWidths;                         // one width per column

  // Default cells: plain, fixed row, fixed column, fixed row and column.
  CGridDefaultCell m_cellDefault;
  CGridDefaultCell m_cellFixedColDef;
  CGridDefaultCell m_cellFixedRowDef;
  CGridDefaultCell m_cellFixedRowColDef;
  CRuntimeClass* m_pRtcDefault;  // the class of cells CreateCell makes

  COLORREF m_crGridBkColour;
  COLORREF m_crGridLineColour;
  COLORREF m_crSelectedBkColour;    // CLR_DEFAULT: COLOR_HIGHLIGHT
  COLORREF m_crSelectedTextColour;  // CLR_DEFAULT: COLOR_HIGHLIGHTTEXT
  int m_nGridLines;
  BOOL m_bEditable;
  BOOL m_bListMode;
  BOOL m_bSingleRowSelection;
  BOOL m_bSingleColSelection;
  BOOL m_bAllowDraw;  // the allow-draw flag
  BOOL m_bEnableSelection;
  BOOL m_bSortOnClick;
  BOOL m_bAllowRowResize;
  BOOL m_bAllowColumnResize;
  BOOL m_bVirtualMode;
  BOOL m_bTrackFocusCell;
  BOOL m_bFrameFocus;
  BOOL m_bTitleTips;
  BOOL m_bHandleTabKey;
  UINT m_nAutoSizeColumnStyle;
  int m_nResizeCaptureRange;  // pixels either side of a divider that size
  int m_nVScrollMax;
  int m_nHScrollMax;

  // Sorting.
  int m_nSortColumn;
  BOOL m_bAscending;
  PFNLVCOMPARE m_pfnCompare;

  // Selection and focus.
  CCellID m_idCurrentCell;   // the focus cell
  CCellID m_idTopLeftCell;   // cached top-left visible non-fixed cell
  CCellID m_SelectionStartCell;
  CMap<DWORD, DWORD, CCellID, const CCellID&> m_SelectedCellMap;  // MAKELONG(row, col)
  CMap<DWORD, DWORD, CCellID, const CCellID&> m_PrevSelectedCellMap;

  // The press state of the left button.
  eMouseModes m_MouseMode;
  BOOL m_bLMouseButtonDown;
  BOOL m_bRMouseButtonDown;
  CPoint m_LeftClickDownPoint;  // press point
  CPoint m_LastMousePoint;
  CCellID m_LeftClickDownCell;  // pressed cell
  int m_CurCol;                 // the column being sized (-1: none)
  int m_CurRow;                 // the row being sized or pressed (-1: none)

  // Editing.
  BOOL m_bEditing;     // an editor is open over m_idEditingCell
  BOOL m_bEndingEdit;  // inside the end of an edit (re-entry guard)
  CCellID m_idEditingCell;

 private:
  void SetupDefaultCells();
  void RemoveRows(int nFrom, int nCount);
  void RemoveColumns(int nFrom, int nCount);
  GRID_ROW* MakeRow(int nRow);
  BOOL SortRange(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
  void MoveFocusByKey(UINT nChar, BOOL bShift, BOOL bCtrl);
  void ScrollTo(int nBar, int nPos);
  // The bars recomputed when the sizes changed since they were set (every
  // answer that depends on the scroll position asks first).
  void CatchUpScrollBars();
  // The height of the rows (the width of the columns) at the end that fit
  // whole in nRoom pixels, the last one always counted.
  int WholeAtEnd(bool bRows, int nRoom) const;
  void ScrollByCode(int nBar, UINT nSBCode);
  int ScrollLimit(int nBar);
  void BeginSelection(CCellID cell, UINT nFlags);
  CCellID m_idLastHover;
  mfc::StandardBars m_bars;
  BOOL m_bScrollBarsStale = TRUE;  // sizes changed since the bars were set
  BOOL m_bResettingBars = FALSE;   // showing a bar resizes the client area
};
