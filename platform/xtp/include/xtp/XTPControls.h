// The toolkit's control shapes the skinned controls rest on: the flat combo
// box, the masked edit and the tree base.
#pragma once
#include <string>

#include "mfc/afxctl.h"
#include "mfc/afxwin.h"

// A combo box drawn flat: after the control has painted itself, its
// sunken edge and drop button are painted over flat (DrawFlatFrame), hot
// while the mouse is over it or it has the focus.
class CXTPComboBox : public CComboBox {
  DECLARE_DYNAMIC(CXTPComboBox)
 public:
  CXTPComboBox() = default;
  ~CXTPComboBox() override = default;

  void SetFlatStyle(BOOL bFlat = TRUE);
  BOOL GetFlatStyle() const { return m_bFlat; }
  BOOL IsHighlighted() const { return m_bHighlighted; }

 protected:
  // The frame and the drop button of the flat look into the client DC.
  virtual void DrawFlatFrame(CDC* pDC, const CRect& rcClient, const CRect& rcButton, BOOL bHot, BOOL bDropped);
  void RedrawFlatFrame();

  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

  BOOL m_bFlat = TRUE;
  BOOL m_bHighlighted = FALSE;
  BOOL m_bTracking = FALSE;
};

// An edit with an optional input mask. Mask characters, one per byte of
// the text: '0' a digit, '9' a digit or a space, '#' a digit, '+', '-' or a
// space, 'L' a letter, '?' a letter or a space, 'A' a letter or digit, 'a' a
// letter, digit or space, '&' and 'C' any single-byte printable character;
// every other mask character is a literal that the text shows as it stands
// and the caret skips. The literal string gives the text of an empty field:
// the prompt character (default '_') where input goes. Typing overwrites at
// the caret and refuses a character its mask position does not take (a
// beep); Backspace and Delete put the prompt back. Double-byte characters
// are refused in a masked field. Without a mask (the default) it is an edit.
class CXTPMaskEdit : public CEdit {
  DECLARE_DYNAMIC(CXTPMaskEdit)
 public:
  CXTPMaskEdit() = default;
  ~CXTPMaskEdit() override = default;

  // FALSE when mask and literal differ in length or hold double-byte
  // characters. The field then shows lpszDefault when it is as long as the
  // mask and single-byte, else the literal.
  BOOL SetEditMask(LPCTSTR lpszMask, LPCTSTR lpszLiteral, LPCTSTR lpszDefault = nullptr);
  void SetUseMask(BOOL bUseMask) { m_bUseMask = bUseMask; }
  BOOL CanUseMask() const { return m_bUseMask && !m_strMask.IsEmpty(); }
  void SetPromptChar(TCHAR ch) { m_chPrompt = ch; }
  TCHAR GetPromptChar() const { return m_chPrompt; }
  CString GetMask() const { return m_strMask; }
  // Whether byte ch may stand at mask position nPos.
  BOOL IsValidChar(int nPos, UINT ch) const;
  // The text without the literals (what was typed, prompts as spaces).
  CString GetMaskedText() const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCut(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClear(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  bool IsLiteral(int nPos) const;
  int NextInput(int nPos, int step) const;  // the next position that takes input, or -1
  void PutAt(int nPos, char ch);
  void ClearRange(int nStart, int nEnd);

  CString m_strMask;
  CString m_strLiteral;
  BOOL m_bUseMask = TRUE;
  TCHAR m_chPrompt = '_';
};

// The tree base of the skinned tree: a tree view control with the item
// under the cursor at hand.
class CXTPTreeCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CXTPTreeCtrl)
 public:
  CXTPTreeCtrl() = default;
  ~CXTPTreeCtrl() override = default;
  // The item under the cursor now; the client point when pPoint is given.
  HTREEITEM GetItemUnderCursor(CPoint* pPoint = nullptr, UINT* pFlags = nullptr) const;
};
