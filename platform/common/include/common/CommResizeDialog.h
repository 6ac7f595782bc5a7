// The resizable skinned dialog: a dialog with the toolkit's resize support
// and command-bars site, the skinned frame of CCommDialogBase, and the
// hooks of the data views (refresh, request, messages, logs, start-up).
//
// - The frame and caption are painted in the scheme; the client area is
//   the template's size (the window grows to the skinned frame at start-up);
//   the face (kClrFace) fills it and statics and buttons on it draw their
//   text in kClrText.
// - Controls anchored with SetResize keep their places as the dialog is
//   resized; the skinned size grip shows in the bottom-right corner until
//   HideSizeGrip.
// - OnInitDialog runs the base's, then InitUI; the first time the dialog
//   is shown, OnInitShowWindow runs.
#pragma once
#include <string>

#include "common/CommDialogBase.h"
#include "xtp/XTPResizeDialog.h"

// The framework's message (the layers above hand it to the data views).
namespace Zelv::Util {
class CMsg;
}

class CCommResizeDialog : public CXTPDialogBase<CXTPResizeDialog>, public CCommDialogBase {
  DECLARE_DYNAMIC(CCommResizeDialog)
 public:
  CCommResizeDialog(UINT nIDTemplate, CColorFontSetting* pSetting, CWnd* pParent = nullptr);
  CCommResizeDialog(LPCTSTR lpszTemplateName, CColorFontSetting* pSetting, CWnd* pParent = nullptr);
  ~CCommResizeDialog() override;

  // ---- the hooks of a data view, in their slot order (the base does nothing) ----
  virtual void RefreshData() {}
  virtual void RequestData() {}
  virtual void ProcessMsg(Zelv::Util::CMsg* pMsg) {}
  virtual void ProcessLog(std::string strLog) {}
  virtual void InitUI() {}
  virtual void OnInitShowWindow() {}
  virtual void DoPropExchange(BOOL bSaveAndValidate) {}

  BOOL OnInitDialog() override;
  void HideSizeGrip() { ShowSizeGrip(FALSE); }
  CRect GetSizeGripRect() const override { return CXTPResize::GetSizeGripRect(); }
  void DrawSizeGrip(CDC* pDC) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;
  // Grows the window so the client area keeps the template's size.
  void FitClientToTemplate();

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

  CBrush m_brFace;
  COLORREF m_crFace = CLR_INVALID;
  BOOL m_bShownOnce = FALSE;
};
