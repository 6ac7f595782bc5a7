// The title tip: a borderless popup over a cell or item whose text does
// not fit, showing the whole text. It shows without taking the activation
// or the focus and holds the mouse capture while shown; moving out of the
// hover rectangle, a button press (passed on to the window under the
// pointer), a key, or the capture going elsewhere hides it.
#pragma once
#include "common/CommControl.h"

class CTitleTip : public CWnd, public CCommControl {
  DECLARE_DYNAMIC(CTitleTip)
 public:
  CTitleTip();
  ~CTitleTip() override;

  // The popup for the parent (owner); FALSE when it cannot be made.
  BOOL Create(CWnd* pParentWnd);
  // rectTitle and lpHoverRect in the parent's client coordinates (the hover
  // rectangle defaults to rectTitle). Shows the text at rectTitle, xoffset
  // pixels in, when it is wider than the rectangle; otherwise nothing
  // shows. Font and colours default to the parent's font and the scheme's
  // tip colours (the info colours without a scheme).
  void Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset = 0, LPRECT lpHoverRect = nullptr,
            const LOGFONT* lpLogFont = nullptr, COLORREF crTextClr = CLR_DEFAULT, COLORREF crBackClr = CLR_DEFAULT);
  void Hide();
  BOOL IsShown() const;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

  // Passes a button message at a screen point to the window under it.
  void PassOn(UINT message, WPARAM wParam, CPoint screen);

  CWnd* m_pParentWnd = nullptr;
  CString m_strText;
  CRect m_rectHover;  // screen
  CFont m_font;
  COLORREF m_crText = CLR_DEFAULT, m_crBack = CLR_DEFAULT;
  int m_nXOffset = 0;
  BOOL m_bHiding = FALSE;
};
