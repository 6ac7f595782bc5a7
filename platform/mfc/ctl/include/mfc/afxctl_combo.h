// The combo box ("ComboBox", CBS_DROPDOWN and CBS_DROPDOWNLIST) with its
// drop-down list ("ComboLBox"), and CComboBox / CListBox.
//
// Geometry: the field is CB_GETITEMHEIGHT(-1) high (the font's height + 2
// until CB_SETITEMHEIGHT(-1) sets it); the combo's window is the field + 6
// high (a 2-pixel sunken edge and a 1-pixel margin above and below), whatever
// height it was created with: that height, less the field's, is the most the
// dropped list may take. The drop button is SM_CXVSCROLL wide at the right.
// A CBS_DROPDOWN combo has an "Edit" child with control id 1001, its first
// child, over the field left of the button.
//
// The list: a child of the desktop (WS_EX_TOOLWINDOW, topmost, never
// activated), below the combo (above when the screen has no room below),
// max(CB_GETDROPPEDWIDTH, combo width) wide, as many items high as there are
// (at most what the creation height allows, at least one), with a vertical
// scroll bar when they do not all fit. While it is dropped it holds the
// mouse capture and the focus stays on the combo (or its edit child).
//
// Notifications to the parent (WM_COMMAND):
// - CBN_DROPDOWN before the list shows (a click on the button, on the field
//   of a drop-down list, F4, Alt+Down, CB_SHOWDROPDOWN TRUE);
// - a pick with the mouse: CBN_SELCHANGE, CBN_SELENDOK, then CBN_CLOSEUP;
//   Enter: CBN_SELENDOK, CBN_CLOSEUP; Escape, a click outside, the loss of
//   focus or of the capture, CB_SHOWDROPDOWN FALSE: CBN_SELENDCANCEL,
//   CBN_CLOSEUP;
// - Up/Down/Page/Home/End (dropped or not) and typing in a drop-down list
//   (the next item starting with the character): CBN_SELCHANGE at once;
// - the edit child's changes: CBN_EDITUPDATE, CBN_EDITCHANGE;
// - CBN_SETFOCUS / CBN_KILLFOCUS when the focus enters or leaves the pair of
//   combo and edit child (a move between the two sends nothing); losing it
//   closes the list.
// CB_SETCURSEL, CB_SELECTSTRING and WM_SETTEXT send no CBN_SELCHANGE.
// Strings compare without case (GBK-aware); CBS_SORT keeps them sorted.
// Colours: WM_CTLCOLOREDIT for the field (WM_CTLCOLORSTATIC when disabled),
// WM_CTLCOLORLISTBOX for the list, both to the combo's parent.
// WM_GETDLGCODE: DLGC_WANTARROWS | DLGC_WANTCHARS, and DLGC_WANTMESSAGE for
// Enter and Escape while dropped (the edit child answers the same way).
// CBS_SIMPLE and the owner-draw styles are not modelled: a simple combo acts
// as a drop-down one, and owner-drawn items are drawn as their text.
#pragma once
#include "mfc/afxctl_base.h"
#include "mfc/afxwin.h"

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  ~CComboBox() override = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  DWORD GetEditSel() const;
  BOOL LimitText(int nMaxChars);
  BOOL SetEditSel(int nStartChar, int nEndChar);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetLBText(int nIndex, LPTSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SetExtendedUI(BOOL bExtended = TRUE);
  BOOL GetExtendedUI() const;
  void GetDroppedControlRect(LPRECT lprect) const;
  BOOL GetDroppedState() const;
  int GetDroppedWidth() const;
  int SetDroppedWidth(UINT nWidth);
  UINT GetHorizontalExtent() const;
  void SetHorizontalExtent(UINT nExtent);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  BOOL GetComboBoxInfo(PCOMBOBOXINFO pcbi) const;
  void ShowDropDown(BOOL bShowIt = TRUE);
  int AddString(LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  int InsertString(int nIndex, LPCTSTR lpszString);
  void ResetContent();
  int FindString(int nStartAfter, LPCTSTR lpszString) const;
  int SelectString(int nStartAfter, LPCTSTR lpszString);
  void Clear();
  void Copy();
  void Cut();
  void Paste();

  // Owner draw (CBS_OWNERDRAW*): reached by reflection of the parent's
  // WM_DRAWITEM / WM_MEASUREITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// The framework object of a list (the drop-down list of a combo box answers
// the LB_ messages of its items).
class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  CListBox() = default;
  ~CListBox() override = default;

  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int GetText(int nIndex, LPTSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszItem);
  int AddString(LPCTSTR lpszItem);
  int InsertString(int nIndex, LPCTSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
