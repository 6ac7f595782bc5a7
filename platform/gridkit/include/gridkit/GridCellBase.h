// The grid's cell: the record of one cell (text, state, colours, format,
// font, margin), how it paints itself, how it is edited in place and how it
// hears of the mouse. The grid holds one cell object per position (row
// arrays of cell pointers) and calls these virtuals; cell classes derive
// from CGridCell (text cells) or CGridCellBase (anything else).
#pragma once
#include "mfc/afxwin.h"

class CGridCtrl;

// ---- the state word of a cell ----
// The grid's own bits are all below 0x100; it keeps every other bit of the
// word through its own state changes (selection, focus), so that cell
// classes may keep bits of their own above 0x80.
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;
constexpr UINT GVIS_DROPHILITED = 0x0004;
constexpr UINT GVIS_READONLY = 0x0008;
constexpr UINT GVIS_FIXED = 0x0010;
constexpr UINT GVIS_FIXEDROW = 0x0020;
constexpr UINT GVIS_FIXEDCOL = 0x0040;
constexpr UINT GVIS_MODIFIED = 0x0080;

// ---- the fields of GV_ITEM that a call reads or writes ----
constexpr UINT GVIF_TEXT = 0x0001;
constexpr UINT GVIF_IMAGE = 0x0002;
constexpr UINT GVIF_PARAM = 0x0004;
constexpr UINT GVIF_STATE = 0x0008;
constexpr UINT GVIF_BKCLR = 0x0010;
constexpr UINT GVIF_FGCLR = 0x0020;
constexpr UINT GVIF_FORMAT = 0x0040;
constexpr UINT GVIF_FONT = 0x0080;
constexpr UINT GVIF_MARGIN = 0x0100;
constexpr UINT GVIF_ALL = 0x01FF;

// One cell's settings, as SetItem and GetItem carry them.
struct GV_ITEM {
  int row;
  int col;
  UINT mask;
  UINT nState;
  DWORD nFormat;
  int iImage;
  COLORREF crBkClr;
  COLORREF crFgClr;
  LPARAM lParam;
  LOGFONT lfFont;
  UINT nMargin;
  CString strText;
};

// The id the grid gives an in-place editor it starts through a cell's Edit.
constexpr UINT IDC_INPLACE_CONTROL = 8;

class CGridCellBase : public CObject {
  DECLARE_DYNAMIC(CGridCellBase)
 public:
  CGridCellBase();
  ~CGridCellBase() override;

  // ---- attributes (the base stores only the state) ----
  virtual void SetText(LPCTSTR /*szText*/) {}
  virtual void SetImage(int /*nImage*/) {}
  virtual void SetData(LPARAM /*lParam*/) {}
  virtual void SetState(DWORD nState) { m_nState = nState; }
  virtual void SetFormat(DWORD /*nFormat*/) {}
  virtual void SetTextClr(COLORREF /*clr*/) {}
  virtual void SetBackClr(COLORREF /*clr*/) {}
  virtual void SetFont(const LOGFONT* /*plf*/) {}
  virtual void SetMargin(UINT /*nMargin*/) {}
  virtual void SetGrid(CGridCtrl* /*pGrid*/) {}
  // The grid tells a cell its position whenever it creates the cell or puts
  // it at a position (insertions, deletions, sorting, SetCell).
  virtual void SetCoords(int /*nRow*/, int /*nCol*/) {}

  virtual LPCTSTR GetText() const { return nullptr; }
  virtual LPCTSTR GetTipText() const { return GetText(); }
  virtual int GetImage() const { return -1; }
  virtual LPARAM GetData() const { return 0; }
  virtual DWORD GetState() const { return m_nState; }
  virtual DWORD GetFormat() const;
  // CLR_DEFAULT (0xFF000000): the default cell's colour applies.
  virtual COLORREF GetTextClr() const { return CLR_DEFAULT; }
  virtual COLORREF GetBackClr() const { return CLR_DEFAULT; }
  // The cell's own font, else the default cell's (null without a grid).
  virtual const LOGFONT* GetFont() const;
  virtual CFont* GetFontObject() const;
  virtual CGridCtrl* GetGrid() const { return nullptr; }
  // The in-place editor while the cell is edited (null otherwise).
  virtual CWnd* GetEditWnd() const { return nullptr; }
  virtual UINT GetMargin() const;
  // The grid's default cell for this cell's kind (fixed row, fixed column,
  // both or none); null without a grid.
  virtual CGridCellBase* GetDefaultCell() const;

  virtual BOOL IsDefaultFont() const { return TRUE; }
  virtual BOOL IsEditing() const { return FALSE; }
  virtual BOOL IsFocused() const { return (m_nState & GVIS_FOCUSED) != 0; }
  virtual BOOL IsFixed() const { return (m_nState & GVIS_FIXED) != 0; }
  virtual BOOL IsFixedCol() const { return (m_nState & GVIS_FIXEDCOL) != 0; }
  virtual BOOL IsFixedRow() const { return (m_nState & GVIS_FIXEDROW) != 0; }
  virtual BOOL IsSelected() const { return (m_nState & GVIS_SELECTED) != 0; }
  virtual BOOL IsReadOnly() const { return (m_nState & GVIS_READONLY) != 0; }
  virtual BOOL IsModified() const { return (m_nState & GVIS_MODIFIED) != 0; }
  virtual BOOL IsDropHighlighted() const { return (m_nState & GVIS_DROPHILITED) != 0; }

  // Copies every setting of the other cell through the virtual setters
  // (text, image, data, state, format, colours, font, margin); the grid
  // and the editing state stay.
  virtual CGridCellBase& operator=(const CGridCellBase& cell);
  // Back to an empty cell with the state 0.
  virtual void Reset();

  // ---- painting ----
  // Paints the cell into rect (its rectangle in the grid's client area):
  // background (selection and focus), the text in the cell's format with
  // the margin, a raised edge for fixed cells. TRUE when painted.
  virtual BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE);
  virtual BOOL GetTextRect(LPRECT pRect);
  virtual BOOL GetTipTextRect(LPRECT pRect) { return GetTextRect(pRect); }
  // The size of the text in the cell's font (measured on pDC, else on a
  // screen DC), margins not included.
  virtual CSize GetTextExtent(LPCTSTR str, CDC* pDC = nullptr);
  // The size the cell needs: its text's extent plus twice the margin each way.
  virtual CSize GetCellExtent(CDC* pDC);

  // ---- editing ----
  // Begins an in-place edit in rect (client coordinates of the grid) with an
  // editor of control id nID; nChar is the key that began it (VK_LBUTTON for
  // a click). TRUE when editing began. The base edits nothing.
  virtual BOOL Edit(int /*nRow*/, int /*nCol*/, CRect /*rect*/, CPoint /*point*/, UINT /*nID*/, UINT /*nChar*/) {
    return FALSE;
  }
  virtual BOOL ValidateEdit(LPCTSTR /*str*/) { return TRUE; }
  // Ends an edit in progress (the editor reports its text to the grid).
  virtual void EndEdit() {}
  // The grid heard the end of the edit: the editing flag and the editor
  // pointer go (the editor deletes itself).
  virtual void OnEndEdit() {}

  // ---- mouse (points relative to the cell's top left) ----
  virtual void OnMouseEnter() {}
  virtual void OnMouseOver() {}
  virtual void OnMouseLeave() {}
  virtual void OnClick(CPoint /*PointCellRelative*/) {}
  virtual void OnClickDown(CPoint /*PointCellRelative*/) {}
  virtual void OnRClick(CPoint /*PointCellRelative*/) {}
  virtual void OnDblClick(CPoint /*PointCellRelative*/) {}
  virtual BOOL OnSetCursor() { return FALSE; }

 protected:
  DWORD m_nState;
};
