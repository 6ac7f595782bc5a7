// The text cell of the grid (CGridCell), the default cells that give every
// cell of a kind its colours, font, margin and size (CGridDefaultCell), and
// the check-box cell (CGridCellCheck).
#pragma once
#include <memory>

#include "gridkit/GridCellBase.h"

class CGridCell : public CGridCellBase {
  DECLARE_DYNCREATE(CGridCell)
  friend class CGridCtrl;

 public:
  CGridCell();
  ~CGridCell() override;

  CGridCellBase& operator=(const CGridCellBase& cell) override;
  CGridCell& operator=(const CGridCell& cell) {
    operator=(static_cast<const CGridCellBase&>(cell));
    return *this;
  }

  void SetText(LPCTSTR szText) override { m_strText = szText ? szText : ""; }
  void SetImage(int nImage) override { m_nImage = nImage; }
  void SetData(LPARAM lParam) override { m_lParam = lParam; }
  void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
  void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
  void SetTextClr(COLORREF clr) override { m_crFgClr = clr; }
  void SetBackClr(COLORREF clr) override { m_crBkClr = clr; }
  void SetFont(const LOGFONT* plf) override;
  void SetMargin(UINT nMargin) override { m_nMargin = nMargin; }

  LPCTSTR GetText() const override { return m_strText.GetString(); }
  int GetImage() const override { return m_nImage; }
  LPARAM GetData() const override { return m_lParam; }
  CGridCtrl* GetGrid() const override { return m_pGrid; }
  CWnd* GetEditWnd() const override { return m_pEditWnd; }
  // (DWORD)-1 until set: the default cell's format applies.
  DWORD GetFormat() const override;
  COLORREF GetTextClr() const override { return m_crFgClr; }
  COLORREF GetBackClr() const override { return m_crBkClr; }
  const LOGFONT* GetFont() const override;
  CFont* GetFontObject() const override;
  // (UINT)-1 until set: the default cell's margin applies.
  UINT GetMargin() const override;

  BOOL IsEditing() const override { return m_bEditing; }
  BOOL IsDefaultFont() const override { return m_plfFont == nullptr; }
  void Reset() override;

  // Opens the kit's in-place edit (CInPlaceEdit) over rect when the cell is
  // not already being edited; TRUE.
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void EndEdit() override;
  void OnEndEdit() override;

 protected:
  CString m_strText;
  LPARAM m_lParam;
  int m_nImage;
  DWORD m_nFormat;
  COLORREF m_crFgClr;
  COLORREF m_crBkClr;
  LOGFONT* m_plfFont;
  UINT m_nMargin;
  BOOL m_bEditing;
  CGridCtrl* m_pGrid;
  CWnd* m_pEditWnd;

 private:
  mutable CFont* m_pFontObject = nullptr;  // made from m_plfFont on first use
};

// A grid holds four of these (plain cells, fixed rows, fixed columns, the
// fixed corner): the colours, format, margin and font that cells of the kind
// take while their own are unset, and the size new rows and columns get.
class CGridDefaultCell : public CGridCell {
  DECLARE_DYNAMIC(CGridDefaultCell)
 public:
  CGridDefaultCell();
  ~CGridDefaultCell() override;

  CGridCellBase& operator=(const CGridCellBase& cell) override;

  virtual int GetWidth() const { return m_Size.cx; }
  virtual int GetHeight() const { return m_Size.cy; }
  virtual void SetWidth(int nWidth) { m_Size.cx = nWidth; }
  virtual void SetHeight(int nHeight) { m_Size.cy = nHeight; }
  CSize GetSize() const { return m_Size; }

  // A default cell's own values are what the others fall back to.
  DWORD GetFormat() const override { return m_nFormat; }
  UINT GetMargin() const override { return m_nMargin; }
  void SetFont(const LOGFONT* plf) override;
  const LOGFONT* GetFont() const override { return &m_lfFont; }
  CFont* GetFontObject() const override { return const_cast<CFont*>(&m_Font); }
  CGridCellBase* GetDefaultCell() const override { return const_cast<CGridDefaultCell*>(this); }

 protected:
  CSize m_Size;
  LOGFONT m_lfFont;
  CFont m_Font;
};

class CGridCellCheck : public CGridCell {
  DECLARE_DYNCREATE(CGridCellCheck)
 public:
  CGridCellCheck();
  ~CGridCellCheck() override = default;

  CGridCellBase& operator=(const CGridCellBase& cell) override;

  BOOL SetCheck(BOOL bChecked = TRUE);
  BOOL GetCheck() const { return m_bChecked; }

  // The text's extent widened by the box (SM_CXHSCROLL plus twice the
  // margin) and at least as high as it.
  CSize GetCellExtent(CDC* pDC) override;
  // A click on the box (point relative to the cell) flips the check when the
  // grid is editable and the cell is not read-only.
  void OnClick(CPoint PointCellRelative) override;
  // No editor for a click (the click toggles through OnClick); other keys
  // edit the text right of the box.
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  BOOL GetTextRect(LPRECT pRect) override;

 protected:
  // The box's rectangle in the grid's client area: a square of
  // SM_CXHSCROLL at the left of the rectangle of the last paint, inset by
  // the margin and centred vertically.
  CRect GetCheckPlacement();
  // Paints the box at the left (a tick when checked), then the text right
  // of it; remembers rect.
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;

  BOOL m_bChecked;
  CRect m_Rect;
};
