// A report-view list whose cells are edited in place: a click on a cell of
// the focused row opens a one-line edit (CListEditCtrl) or a drop-down list
// (CListComboCtrl) over the cell. Columns are marked as drop-down, read-only
// or number columns. The owner fills the drop-down entries on demand
// (WM_LISTCELL_FILLCOMBO) and hears the edited text when an editor closes
// (WM_LISTCELL_ENDEDIT). One editor of each kind exists per process.
#pragma once
#include "common/CommControls.h"
#include "mfc/afxctl_listview.h"
#include "mfc/afxtempl.h"

// wParam: the column; lParam: a CStringList* (empty) that the owner fills.
constexpr UINT WM_LISTCELL_FILLCOMBO = WM_APP + 1020;
// wParam: the list's control id; lParam: the NMLVDISPINFO of the end of the
// edit (its text lives for the duration of the message).
constexpr UINT WM_LISTCELL_ENDEDIT = WM_APP + 1021;

class CListEditCtrl : public CCommEdit {
 public:
  static CListEditCtrl* GetInstance();
  static void DeleteInstance();
  // Records the cell, the valid characters ("0123456789." for a number
  // column, else anything) and the initial text, and creates the window
  // unless it exists. The creation result, or 1 when it existed.
  BOOL ShowEditCtrl(DWORD dwStyle, const RECT& rCellRect, CWnd* pParentWnd, UINT uiResourceID, int iRowIndex,
                    int iColumnIndex, CString& strInitText, int bNumber);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  int GetRow() const { return m_iRowIndex; }
  int GetColumn() const { return m_iColumnIndex; }
  const CString& GetValidChars() const { return m_strValidChars; }

  static CListEditCtrl* m_pInPlaceEdit;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CListEditCtrl() = default;
  ~CListEditCtrl() override;

  int m_iRowIndex = -1;
  int m_iColumnIndex = -1;
  int m_bESC = 0;
  CString m_strValidChars;
  CString m_strWindowText;
};

class CListComboCtrl : public CCommComboBox {
 public:
  static CListComboCtrl* GetInstance();
  static void DeleteInstance();
  BOOL ShowComboCtrl(DWORD dwStyle, const CRect& rCellRect, CWnd* pParentWnd, UINT uiResourceID, int iRowIndex,
                     int iColumnIndex, CStringList* pDropDownList, CString strCurSelecetion = "", int iCurSel = -1);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  int GetRow() const { return m_iRowIndex; }
  int GetColumn() const { return m_iColumnIndex; }
  const CString& GetInitialText() const { return m_strWindowText; }

  static CListComboCtrl* m_pInPlaceCombo;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnCloseup();
  DECLARE_MESSAGE_MAP()

 private:
  CListComboCtrl() : m_DropDownList(10) {}
  ~CListComboCtrl() override;

  int m_iRowIndex = -1;
  int m_iColumnIndex = -1;
  int m_bESC = 0;
  CString m_strWindowText;
  CStringList m_DropDownList;
};

class CComboEditListCtrl : public CCommListCtrl {
  DECLARE_DYNAMIC(CComboEditListCtrl)
 public:
  CComboEditListCtrl();
  // Deletes both editors (of every list of the process).
  ~CComboEditListCtrl() override;

  void SetComboColumns(int iColumnIndex, bool bSet = true);
  void SetReadOnlyColumns(int iColumnIndex, bool bSet = true);
  void SetNumberColumns(int iColumnIndex, bool bSet = true);
  bool IsCombo(int iColumnIndex);
  bool IsReadOnly(int iColumnIndex);
  bool IsNumber(int iColumnIndex);
  void SetRectOffSet(int nOffset) { m_nRectOffset = nOffset; }
  void EnableHScroll(bool bEnable = true);
  void EnableVScroll(bool bEnable = true);
  DWORD GetDropDownStyle() const { return m_dwDropDownCtrlStyle; }

  CListEditCtrl* ShowInPlaceEdit(int iRowIndex, int iColumnIndex, CString& rstrCurSelection);
  CListComboCtrl* ShowInPlaceList(int iRowIndex, int iColumnIndex, CStringList& rComboItemsList,
                                  CString strCurSelecetion = "", int iSel = -1);
  bool HitTestEx(CPoint& rHitPoint, int* pRowIndex, int* pColumnIndex) const;
  void CalculateCellRect(int iColumnIndex, int iRowIndex, CRect& robCellRect);
  void ScrollToView(int iColumnIndex, CRect& robCellRect);

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

  int m_nRectOffset = 0;
  CList<int, int> m_ComboSupportColumnsList;
  CList<int, int> m_ReadOnlyColumnsList;
  CList<int, int> m_NumberColumnsList;
  DWORD m_dwEditCtrlStyle;
  DWORD m_dwDropDownCtrlStyle;
};
