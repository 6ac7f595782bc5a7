// An autocomplete field: CACEdit subclasses an "Edit" or "ComboBox" window;
// while the user types, a drawn drop-down (CACListWnd, a desktop child)
// shows the candidates that match, to pick with the mouse or browse with
// the cursor keys. Candidates come from a list the owner fills, or from the
// file system (the entries of the folder the typed path names; paths use
// '/', hidden entries are the dot files). A separator mode completes only
// the token around the caret. The list scrolls with the skinned scroll
// control and can be resized with its size grip; it hides when the owner
// dialog moves, on Escape, a pick, focus loss or a change of activation.
#pragma once
#include "common/CommScrollCtrl.h"
#include "mfc/afxwin.h"

// wParam 0x0400: the text changed; 0x0100: the text was set from the list.
// lParam: the edit's (or, from the list, the list's) control id.
constexpr UINT WM_AUTOCOMPLETE_NOTIFY = WM_USER + 1200;
constexpr WPARAM kACNotifyChanged = 0x0400;
constexpr WPARAM kACNotifyFromList = 0x0100;

class CACListWnd : public CWnd {
 public:
  CACListWnd();
  ~CACListWnd() override;

  void Init(CWnd* pWnd);
  void AddSearchString(const char* lpszString);
  void RemoveAll();
  void CopyList();
  void SetFont(CFont* pFont);
  void SetPrefix(char c) { m_PrefixChar = c; }
  void SetModeBits(int nMode) { m_nMode = nMode; }
  int GetModeBits() const { return m_nMode; }

  // 1 when the list was updated or hidden for want of matches; -1 when it
  // was hidden because there is no edit, the start index is past the
  // candidates or the text is empty (unless bDisplayOnly: show-all).
  int FindString(int nStartAfter, const char* lpszString, bool bDisplayOnly = false);
  int FindStringExact(int nIndexStart, const char* lpszFind);
  // Highlights the displayed entry equal to the text.
  int SelectString(const char* lpszString);
  bool SelectItem(int nItem);
  CString GetString();
  CString GetNextString(int nChar);
  bool GetText(int nItem, CString& strText);
  bool EnsureVisible(int nItem, bool bAnimate);
  int HitTest(CPoint point);
  void DrawItem(CDC* pDC, long lItem, long lWidth);
  void SetScroller();
  void SetPropA();
  long ScrollBarWidth();
  void InvalidateAndScroll();
  void SortList(CStringArray& List) {}
  void SortSearchList() {}
  static int CompareStringA(const void* p1, const void* p2);
  // Hides the list (timer off, no highlight, top row 0).
  void HideList();

  long GetCount() const { return m_lCount; }
  long GetTopIndex() const { return m_lTopIndex; }
  long GetSelectedItem() const { return m_lSelItem; }
  long GetVisibleItems() const { return m_VisibleItems; }
  int GetItemHeight() const { return m_ItemHeight; }
  CRect GetLastSize() const { return m_LastSize; }
  const CStringArray& DisplayList() const { return m_DisplayList; }
  const CStringArray& SearchList() const { return m_SearchList; }
  CCommScrollCtrl& ScrollBar() { return m_VertBar; }
  // The bottom-right corner square (client coordinates).
  CRect GripRect();

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnCancelMode();
  DECLARE_MESSAGE_MAP()

  void DispatchPaints();
  void DrawGrip(CDC* pDC);

  CString m_DisplayStr;
  char m_PrefixChar = 0;
  int m_nMode = 0;
  CFont* m_pFontDC = nullptr;
  CStringArray m_SearchList;
  CStringArray m_DisplayList;
  CCommScrollCtrl m_VertBar;
  CRect m_LastSize{0, 0, 0, 0};
  CRect m_ParentRect{0, 0, 0, 0};
  CWnd* m_pEditParent = nullptr;
  UINT_PTR m_nIDTimer = 0;
  long m_lTopIndex = 0;
  long m_lCount = 0;
  int m_ItemHeight = 16;
  long m_VisibleItems = 0;
  long m_lSelItem = -1;
};

class CACEdit : public CWnd {
 public:
  CACEdit();
  ~CACEdit() override;

  void Init();
  void SetMode(int iMode = 1);
  void SetSeparator(const char* lpszString, char lpszPrefixChar = 0);
  void SetStartDirectory(const char* lpszString);
  void AddSearchString(const char* lpszString);
  void AddSearchStrings(const char* Strings[]);
  void RemoveSearchAll();
  void SetListFont(CFont* pFont) { m_pListFont = pFont; }

  int AddString(const char* lpszString);
  int SetDroppedWidth(UINT nWidth);
  int FindString(int nStartAfter, const char* lpszString);
  int SelectString(int nStartAfter, const char* lpszString);
  void ShowDropDown(int bShowIt = TRUE);
  void ResetContent();
  int GetCurSel();
  int GetLBText(int nIndex, char* lpszText);
  void GetLBText(int nIndex, CString& rString);

  virtual void GetEditTextHandle();
  virtual bool HandleKey(UINT nChar, bool m_bFromChild);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Token boundaries in the stored text (separator mode).
  int FindSepLeftPos(int pos, bool FindSepLeftPos = false);
  int FindSepRightPos(int pos);
  int FindSepLeftPos2(int pos);

  int GetType() const { return m_iType; }
  int GetMode() const { return m_iMode; }
  const CString& GetStoredText() const { return m_EditText; }
  const CString& GetSeparators() const { return m_SeparationStr; }
  const CString& GetLastDirectory() const { return m_szDir; }
  CACListWnd& List() { return m_Liste; }

 protected:
  void ReadDirectory(CString m_Dir);
  int CaretPos();
  void SetEditSel(int nStart, int nEnd);
  void NotifyParent(WPARAM code);
  afx_msg void OnChange();
  afx_msg void OnCloseList();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnListNotify(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CACListWnd m_Liste;
  CString m_EditText;
  CString m_SeparationStr;
  CString m_szDir;
  char m_PrefixChar = 0;
  int m_iMode = 1;
  bool m_CursorMode = false;
  bool m_iInit = false;
  int m_iType = -1;
  CWnd* m_pEdit = nullptr;
  CFont* m_pListFont = nullptr;
};
