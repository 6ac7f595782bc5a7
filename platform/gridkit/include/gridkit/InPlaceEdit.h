// The kit's in-place text editor: an Edit over a cell that reports its text
// to its parent (the grid) with GVN_ENDLABELEDIT when editing ends, then
// closes and deletes itself. Editing ends once: EndEdit and the loss of the
// focus that follows it send one notification and post one close.
#pragma once
#include "mfc/afxctl.h"

// Reports the end of an in-place edit as the grid's editors do: WM_NOTIFY
// with a GV_DISPINFO (the editor's window and control id, code
// GVN_ENDLABELEDIT, mask text and param, the cell, the text, the exit key in
// lParam) sent to the editor's owner, else its parent. The receiver may
// destroy the editor: the caller uses only its handle afterwards.
void SendEndLabelEdit(CWnd* pEditor, int nRow, int nColumn, const CString& text, UINT nExitChar);

class CInPlaceEdit : public CEdit {
 public:
  // Creates the editor as a child of pParent at rect with the control id nID
  // and gives it the focus. nFirstChar is the key that began the edit:
  // VK_LBUTTON or VK_RETURN put the caret after the text, a character
  // replaces the text, VK_BACK deletes its last character; the others
  // select the text.
  CInPlaceEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn, CString sInitText,
               UINT nFirstChar);
  ~CInPlaceEdit() override;

  // Reports the text (GV_DISPINFO: row, column, text, the exit key in
  // lParam) to the parent with code GVN_ENDLABELEDIT and posts WM_CLOSE.
  // Later calls do nothing.
  void EndEdit();
  BOOL IsEnding() const { return m_bEnding; }
  UINT GetExitChar() const { return m_nLastChar; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PostNcDestroy() override;
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nRow;
  int m_nColumn;
  CString m_sInitText;
  UINT m_nLastChar;
  BOOL m_bExitOnArrows;
  BOOL m_bEnding;
};
