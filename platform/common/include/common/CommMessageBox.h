// The skinned message box: a modal skinned dialog with an icon, the prompt
// and the buttons of the type, returning the pressed button.
//
// - The prompt is lpszPrompt, or string nIDPrompt of the resources when it
//   is null or empty. The caption is the application's name.
// - Buttons by MB_TYPEMASK: MB_OK "确定"; MB_OKCANCEL "确定" "取消";
//   MB_ABORTRETRYIGNORE "中止(&A)" "重试(&R)" "忽略(&I)"; MB_YESNOCANCEL
//   "是(&Y)" "否(&N)" "取消"; MB_YESNO "是(&Y)" "否(&N)"; MB_RETRYCANCEL
//   "重试(&R)" "取消"; MB_CANCELTRYCONTINUE "取消" "重试(&T)" "继续(&C)";
//   their ids are the answers (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7 ...).
//   MB_DEFBUTTONn picks the default button (the first without).
// - Icons by MB_ICONMASK: hand, question, exclamation, asterisk (the stock
//   icons); the box beeps with its icon type when it shows.
// - Escape and the close button answer IDCANCEL when the box has a Cancel
//   button, IDOK for an OK-only box; a box with neither (MB_YESNO,
//   MB_ABORTRETRYIGNORE) has no close button and ignores Escape.
// - Buttons are owner-drawn in the scheme (kClrButtonBk, kClrPressedBk while
//   pressed, a kClrEditBorderHot frame on the default or focused one, text
//   kClrText); the prompt is drawn in kClrText on the face, font 0.
#pragma once
#include <memory>
#include <vector>

#include "common/CommResizeDialog.h"
#include "mfc/afxctl.h"

class CCommMessageBox : public CCommResizeDialog {
  DECLARE_DYNAMIC(CCommMessageBox)
 public:
  CCommMessageBox(CColorFontSetting* pSetting, UINT nType, UINT nIDPrompt, LPCSTR lpszPrompt, CWnd* pParent = nullptr);
  ~CCommMessageBox() override;

  CString GetPrompt() const { return m_strPrompt; }
  UINT GetType() const { return m_nType; }
  // The answers of the buttons, left to right.
  const std::vector<int>& GetButtonIds() const { return m_ids; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Paints one of the box's buttons (their owner-draw requests come here).
  virtual void DrawButton(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  int EscapeAnswer() const;  // 0: Escape does nothing

  CString m_strPrompt;
  UINT m_nType;
  std::vector<int> m_ids;
  std::vector<std::unique_ptr<CButton>> m_buttons;
  HICON m_hIcon = nullptr;
  CRect m_rcIcon, m_rcText;
};
