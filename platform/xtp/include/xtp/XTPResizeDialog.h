// A dialog with resize support (its controls anchored, a minimum size, the
// size grip), and the base that gives a dialog command bars.
#pragma once
#include "mfc/afxdlg.h"
#include "xtp/XTPCommandBars.h"
#include "xtp/XTPResize.h"

class CXTPResizeDialog : public CDialog, public CXTPResize {
  DECLARE_DYNAMIC(CXTPResizeDialog)
 public:
  CXTPResizeDialog();
  explicit CXTPResizeDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr, UINT nFlags = 0);
  explicit CXTPResizeDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr, UINT nFlags = 0);
  ~CXTPResizeDialog() override;

  // The base's, then the layout's base size (Init).
  BOOL OnInitDialog() override;
  // Paints the grip (classic here; skins paint their own).
  virtual void DrawSizeGrip(CDC* pDC) { CXTPResize::DrawSizeGrip(pDC); }

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// Gives a dialog class command bars: InitCommandBars makes them (of the
// given run-time class) with the dialog as their site, and the dialog's
// PreTranslateMessage lets them see the frame's keys (Alt, F10).
template <class TBase>
class CXTPDialogBase : public TBase {
 public:
  using TBase::TBase;
  ~CXTPDialogBase() override { delete m_pCommandBars; }

  BOOL InitCommandBars(CRuntimeClass* pCommandBarsClass = RUNTIME_CLASS(CXTPCommandBars)) {
    if (!pCommandBarsClass || !pCommandBarsClass->IsDerivedFrom(RUNTIME_CLASS(CXTPCommandBars))) return FALSE;
    auto* bars = static_cast<CXTPCommandBars*>(pCommandBarsClass->CreateObject());
    if (!bars) return FALSE;
    delete m_pCommandBars;
    m_pCommandBars = bars;
    m_pCommandBars->SetSite(this);
    return TRUE;
  }
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_pCommandBars && m_pCommandBars->PreTranslateFrameMessage(pMsg)) return TRUE;
    return TBase::PreTranslateMessage(pMsg);
  }

 protected:
  CXTPCommandBars* m_pCommandBars = nullptr;
};
