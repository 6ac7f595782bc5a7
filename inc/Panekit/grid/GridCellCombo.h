// The combo-box cell of the grid: its text is chosen from a list of
// options. Editing opens CInPlaceList, a skinned combo box over the cell
// (dropped at once), which reports the chosen text to the grid with the
// grid's end-of-edit notification and then closes and deletes itself. In
// the editable drop-down style its edit child is CComboEdit.
//
// Editing ends on Return, Tab and Escape (Escape with the text the cell had
// when editing began), on Ctrl with an arrow, Page Up or Page Down (the key
// is reported as the exit key, so the grid can move), and when the focus
// leaves a drop-down list or the edit child of a drop-down combo (exit key
// 0). It ends once: whatever path ends it first sends the one notification
// and posts the one close; later requests do nothing.
#pragma once
#include "common/CommControls.h"
#include "gridkit/GridCell.h"
#include "mfc/afxcoll.h"

// The edit child (control id 1001) of a drop-down in-place list.
class CComboEdit : public CCommEdit {
 public:
  CComboEdit();
  ~CComboEdit() override;

  // Key messages go straight to the edit (no dialog or accelerator
  // handling on the way); system characters are swallowed.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

class CInPlaceList : public CCommComboBox {
 public:
  // Creates the combo as a child of pParent over rect (which grows by room
  // for the dropped list), fills it with the items, selects the one equal
  // to sInitText (else the field shows sInitText), drops the list and takes
  // the focus. nFirstChar is the key that began editing. Nothing is shown
  // when the window cannot be made (then the object has no window, and the
  // maker frees it).
  CInPlaceList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, COLORREF crFore,
               COLORREF crBack, CStringArray& Items, CString sInitText, UINT nFirstChar);
  ~CInPlaceList() override;

  // Reports the text to the owner (else the parent) with GVN_ENDLABELEDIT
  // and posts WM_CLOSE to itself; the window's destruction deletes the
  // object. Only the first call acts.
  void EndEdit();
  BOOL IsEnding() const { return m_bEnding; }

  CComboEdit m_wndEdit;

 protected:
  // Room for the widest item and the scroll bar, plus the width of "0";
  // at most 200 pixels.
  int GetCorrectDropWidth();
  void PostNcDestroy() override;

  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnDropdown();
  afx_msg UINT OnGetDlgCode();
  // The reflected colour question: no brush, so the parent's answer holds.
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;
  afx_msg void OnItemChanged();
  DECLARE_MESSAGE_MAP()

  int m_nDropLines;
  CString m_strInitText;
  int m_nRow;
  int m_nColumn;
  UINT m_nExitChar;
  BOOL m_bArrowsExit;
  COLORREF m_crText;
  COLORREF m_crBack;

 private:
  BOOL m_bEnding = FALSE;
};

class CGridCellCombo : public CGridCell {
  DECLARE_DYNCREATE(CGridCellCombo)
 public:
  // No options, the drop-down list style (CBS_DROPDOWNLIST).
  CGridCellCombo();
  ~CGridCellCombo() override;

  void SetOptions(const CStringArray& ar);
  void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
  DWORD GetStyle() const { return m_dwStyle; }

  // The in-place list's edit child in the drop-down style; null for a
  // drop-down list or when nothing is being edited.
  CWnd* GetEditWnd() const override;
  // The base extent widened by the drop-down arrow, at least as high as it.
  CSize GetCellExtent(CDC* pDC) override;
  // Opens the in-place list over rect; TRUE, or FALSE (no edit began) when
  // its window cannot be made.
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  // Ends the open in-place list.
  void EndEdit() override;

  const CStringArray& GetOptions() const { return m_arrOptions; }

 protected:
  // The drop-down arrow at the top right when the cell can be edited (and
  // the rectangle has room for it), then the text; no text while editing.
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;

  CStringArray m_arrOptions;
  DWORD m_dwStyle;
};
