// The widget library's buttons.
//
// CBMPButton: an owner-drawn push button (it must carry BS_OWNERDRAW) drawn
// from a strip of two or four state images, one colour of which is
// transparent. It follows the mouse for a hover image, can be disabled by
// the program independently of the window's enabled state, shows a tooltip
// and an optional cursor. A strip of four or more slices draws the four
// states (normal, hover, pressed, disabled); a shorter one two.
//
// CXPButton: an owner-drawn push button painted flat with centred text that
// is underlined while the mouse hovers; DrawItem_Old is a rounded style with
// a vertical gradient and two-colour inner borders that the class itself
// never calls.
//
// CTextButton: a text-only clickable label on a static control (give it
// SS_NOTIFY, or the mouse passes through to the parent) with its own fonts
// and colours for the normal and the hovered state; a click posts a
// configured message to a configured window. It follows the colour-and-font
// schemes of the skinned control library.
//
// CAnimalButton: a bare window class with run-time class information.
//
// Hover and leave come from TrackMouseEvent (TME_LEAVE | TME_HOVER, hover
// time 1 ms) requested in the mouse-move handlers.
#pragma once
#include "Panekit/image/Picture.h"
#include "common/CommControl.h"
#include "mfc/afxctl_button.h"
#include "mfc/afxctl_scroll.h"

class CBMPButton : public CButton {
  DECLARE_DYNAMIC(CBMPButton)
 public:
  CBMPButton();
  ~CBMPButton() override;

  // The strip from a resource of the current resource module, cut into
  // nSlices slices; the button takes the size of one slice at its place.
  // FALSE (and nothing changed) when the strip does not load.
  BOOL SetButtonImage(UINT nResourceID, COLORREF crTransparent, LPCSTR lpszResourceType, UINT nSlices);
  // The strip from a file, four slices.
  BOOL SetButtonImage(CString strPath, COLORREF crTransparent);
  void SetButtonEnable();
  void SetButtonDisable();
  void SetToolTipText(CString strText);
  // Shown over the button from now on.
  void SetCursor(HICON hCursor);

  int GetImageCount() const { return m_nImageCount; }
  BOOL IsButtonDisabled() const { return m_bDisabled; }
  BOOL IsHovering() const { return m_bHover; }
  CToolTipCtrl& GetToolTip() { return m_ToolTip; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DrawItemFourImage(CDC* pDC, DRAWITEMSTRUCT* lpDrawItemStruct);
  void DrawItemTwoImage(CDC* pDC, DRAWITEMSTRUCT* lpDrawItemStruct);
  // After a strip loaded: the image count and the button's size.
  void StripLoaded(UINT nSlices);

  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  int m_nImageCount;
  CBmpView m_Strip;
  COLORREF m_crTransparent;
  BOOL m_bDisabled;
  CRect m_rcImage;
  CRect m_rcWindow;
  BOOL m_bTracking;
  BOOL m_bHover;
  CToolTipCtrl m_ToolTip;
  BOOL m_bCustomCursor;
  HICON m_hCursor;
};

class CXPButton : public CButton {
  DECLARE_DYNCREATE(CXPButton)
 public:
  CXPButton();
  ~CXPButton() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void PreSubclassWindow() override;

  // The rounded style.
  void DrawItem_Old(LPDRAWITEMSTRUCT lpDrawItemStruct);
  void DoGradientFill(CDC* pDC, CRect rect);
  void DrawInsideBorder(CDC* pDC, CRect rect);

  // The colour of brush i (0 ... 63) of the gradient for the current
  // hovering and pressed look.
  COLORREF GradientColor(int i) const;
  BOOL IsHovering() const { return m_bHover; }

  CPen m_penOutline;
  CPen m_penHoverLeft, m_penHoverTop, m_penHoverRight, m_penHoverBottom;
  CPen m_penFocusLeft, m_penFocusTop, m_penFocusRight, m_penFocusBottom;
  CBrush m_brHover;
  CBrush m_brNormal;
  BOOL m_bHover;
  BOOL m_bTracking;
  BOOL m_bFocus;
  BOOL m_bUnderlineAlways;
  COLORREF m_crBackground;  // negative (high bit set): no background fill
  COLORREF m_crText;        // negative: the DC's text colour stays
  BOOL m_bPressedLook;
  CFont m_fontNormal;
  CFont m_fontUnderline;

 protected:
  // Text centred in rect (one pixel right and down while pressed).
  void DrawCaption(CDC* pDC, const CRect& rect, const CString& strText, UINT nState);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CTextButton : public CStatic, public CCommControl {
  DECLARE_DYNAMIC(CTextButton)
 public:
  CTextButton();
  ~CTextButton() override;

  void SetText(CString strText, BOOL bRedraw = TRUE);
  // The first call makes the font (nPointSize in tenths of a point); later
  // calls change only the colour.
  void SetNormalFont(CString strFace, int nPointSize, COLORREF crColor);
  void SetSelectFont(CString strFace, int nPointSize, COLORREF crColor);
  // FALSE, storing nothing, without a target or with a message that is not
  // positive.
  BOOL SetMsgHandle(CWnd* pTarget, int nMsg, UINT wParam, LONG lParam);

  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
  void PreSubclassWindow() override;

  const CString& GetText() const { return m_strText; }
  // The fonts painted with (null: none).
  CFont* GetNormalFont() const { return Usable(m_pNormalFont, m_fontNormalOwn); }
  CFont* GetSelectFont() const { return Usable(m_pSelectFont, m_fontSelectOwn); }
  COLORREF GetNormalColor() const { return m_crNormal; }
  COLORREF GetSelectColor() const { return m_crSelect; }
  BOOL IsHovering() const { return m_bHover; }

 protected:
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  CString m_strText;
  BOOL m_bTrackRequests;
  CFont* m_pNormalFont;
  COLORREF m_crNormal;
  CFont* m_pSelectFont;
  COLORREF m_crSelect;
  BOOL m_bHover;
  HWND m_hTarget;
  UINT m_nMsg;
  WPARAM m_wParam;
  LPARAM m_lParam;

 private:
  // A font lent by a scheme that has gone is not used again: the fonts
  // this object made, if any, take its place.
  CFont* Usable(CFont* pFont, const CFont& own) const;
  // The fonts this object made (the scheme's fonts are only lent).
  CFont m_fontNormalOwn;
  CFont m_fontSelectOwn;
  BOOL m_bSchemeFonts = FALSE;
};

class CAnimalButton : public CWnd {
  DECLARE_DYNAMIC(CAnimalButton)
 public:
  CAnimalButton();
  ~CAnimalButton() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
