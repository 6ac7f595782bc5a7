// The skinned frame of a top-level window: the mix-in that paints a
// window's frame and caption in the colour scheme, answers its hit tests
// (caption, resize borders, size grip, the caption's buttons) and runs its
// caption buttons. It sits beside a CWnd base in the same object; the
// window's WindowProc hands it every message first (HandleNcMessage).
//
// Geometry (window coordinates, W the window's width): a window with
// WS_CAPTION has a caption band of m_nCaptionHeight at the top and borders
// of m_nBorderWidth on the other sides; one with only a frame style has the
// borders all round. The system buttons sit in the caption, right to left:
// close (with WS_SYSMENU), maximise and minimise (with WS_MAXIMIZEBOX /
// WS_MINIMIZEBOX), each kSysButtonWidth x kSysButtonHeight, at y =
// m_nCaptionBtnTop + 2, the close button ending m_nBorderWidth + 2 from the
// right edge. Resize hits (WS_THICKFRAME, not maximised) are answered within
// m_nResizeBorder of an edge.
//
// The pressed-part state m_nPressedPart holds the hit code of the caption
// button held down (HTCLOSE, HTMAXBUTTON, HTMINBUTTON), 0 for none; a
// window with caption buttons of its own sets other values for those (the
// base leaves any value it does not know alone), and hit codes it does not
// know (a subclass's own, say 30 and 31) pass through every handler.
#pragma once
#include <string>

#include "common/CommControl.h"

class CCommDialogBase : public CCommControl {
 public:
  static constexpr int kSysButtonWidth = 30;
  static constexpr int kSysButtonHeight = 22;
  // Bits of SetNcFlags.
  static constexpr int kNcFlagDblClkMaximize = 0x1;  // a double click on the caption maximises / restores

  CCommDialogBase();
  explicit CCommDialogBase(CColorFontSetting* pSetting);
  ~CCommDialogBase() override = default;

  // The width of the zone along the edges that resizes (default 4).
  void SetResizeBorder(int nPixels) { m_nResizeBorder = nPixels < 0 ? 0 : nPixels; }
  int GetResizeBorder() const { return m_nResizeBorder; }
  void SetNcFlags(int nFlags) { m_nNcFlags = nFlags; }
  int GetNcFlags() const { return m_nNcFlags; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  int GetCaptionMargin() const { return m_nCaptionMargin; }
  int GetCaptionBtnTop() const { return m_nCaptionBtnTop; }
  int GetPressedPart() const { return m_nPressedPart; }
  void SetPressedPart(int nPart) { m_nPressedPart = nPart; }
  // The window DC while the paint hook runs (state saved, client area
  // clipped out); null otherwise.
  CDC* GetNcDC() const { return m_pWindowDC; }

  // The host window's procedure calls this first; TRUE: *pResult answers.
  BOOL HandleNcMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  // Whether a screen point lies in a part given in window coordinates.
  static BOOL PtInRect(const CRect& rcWindow, const CRect& rcPart, CPoint point);

  // The rectangle (window coordinates) of a system button (HTCLOSE,
  // HTMAXBUTTON, HTMINBUTTON); empty when the style has none.
  CRect GetSysButtonRect(int nHit) const;
  // The caption's buttons, painted into pDC (window coordinates): hot,
  // pressed and normal looks in the scheme.
  void DrawMaxButton(CDC* pDC);
  void DrawCloseButton(CDC* pDC);
  void DrawMinButton(CDC* pDC);

  // The scheme's colour, or the system colour standing in without a scheme.
  COLORREF NcColor(int nIndex) const;

  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
  // Repaints the frame (a scheme switch, a new title).
  void RedrawFrame();

  // ---- the hooks, in their slot order ----
  virtual void DoPreSubclassWindow() {}
  virtual void DoStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
  // Lays out a subclass's own caption parts before painting and hit tests.
  virtual void LayoutCaptionButtons(const CRect& rcWindow) {}
  virtual void DoNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  virtual void DoNcLButtonDblClk(UINT nHitTest, CPoint point);
  virtual void DoNcLButtonDown(UINT nHitTest, CPoint point);
  virtual void DoNcLbuttonUp(UINT nHitTest, CPoint point);
  virtual LRESULT DoNcHitTest(CPoint point);
  virtual void DoNcMouseMove(UINT nHitTest, CPoint point);
  // The paint hook: draws the frame into GetNcDC().
  virtual void DoNcPaint(CWnd* pWnd);
  virtual void DoNcMouseLeave();
  // A subclass's turn at WM_NCPAINT / WM_NCLBUTTONDOWN before the base:
  // TRUE takes the message.
  virtual BOOL DoSubClassNcPaint(CWnd* pWnd) { return FALSE; }
  virtual BOOL DoSubClassNcLButtonDown(UINT nHitTest, CPoint point) { return FALSE; }

  // The size grip of the client area (client coordinates); empty without.
  virtual CRect GetSizeGripRect() const { return CRect(); }

 protected:
  CWnd* Host() const;
  CRect WindowRect() const;  // screen
  // The band of the caption (window coordinates); empty without WS_CAPTION.
  CRect CaptionRect() const;
  void DrawSysButton(CDC* pDC, int nHit);
  void PaintFrameNow();
  void EndPress(BOOL bAct);

  int m_nCaptionHeight = 32;
  int m_nCaptionMargin = 6;
  int m_nCaptionBtnTop = 4;
  int m_nBorderWidth = 4;
  int m_nResizeBorder = 4;
  int m_nNcFlags = 0;
  int m_nPressedPart = 0;
  int m_nHotPart = 0;
  BOOL m_bPressedOver = FALSE;  // the pointer is over the pressed system button
  BOOL m_bActive = TRUE;
  BOOL m_bTrackingLeave = FALSE;
  CDC* m_pWindowDC = nullptr;
};
