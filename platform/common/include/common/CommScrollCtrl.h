// A windowless scroll bar: it lives inside a parent window's client area,
// draws itself into whatever DC the parent paints with, and takes the mouse
// input the parent passes on. Scroll requests go to the notify window as
// WM_VSCROLL (WM_HSCROLL for a horizontal bar) with MAKEWPARAM(code, pos)
// and lParam 0: SB_LINEUP/SB_LINEDOWN from the arrows (repeating while held:
// after 400 ms, then every 100 ms), SB_PAGEUP/SB_PAGEDOWN from the track (the
// same repeat, stopping when the thumb reaches the pointer), SB_THUMBTRACK
// with the tracked position while the thumb is dragged, SB_THUMBPOSITION
// when it is let go, and SB_ENDSCROLL after every press. The bar does not
// move its own position: the notify window calls SetScrollPos.
//
// Positions run from 0 to total - page (never below 0); the position in
// wParam is the thumb's for the thumb codes and 0 for the others. Values,
// geometry and mouse rules are the standard scroll bar's
// (mfc::ctl::ScrollBarModel); the painting is the scheme's. Coordinates are
// the parent's client coordinates. While a press is held the parent's
// window has the capture and IsTracking is true: pass every mouse move and
// the button-up on, wherever the pointer is.
#pragma once
#include <memory>

#include "common/CommControl.h"
#include "mfc/afxctl_base.h"

namespace common {
inline constexpr DWORD kScrollHorz = 0x0000;  // the value of SBS_HORZ
inline constexpr DWORD kScrollVert = 0x0001;  // the value of SBS_VERT
}  // namespace common

class CCommScrollCtrl : public CCommControl {
 public:
  enum Part { kPartNone = 0, kPartArrowUp, kPartPageUp, kPartThumb, kPartPageDown, kPartArrowDown };

  CCommScrollCtrl();
  ~CCommScrollCtrl() override;
  CCommScrollCtrl(const CCommScrollCtrl&) = delete;
  CCommScrollCtrl& operator=(const CCommScrollCtrl&) = delete;

  // dwStyle: common::kScrollVert or kScrollHorz (SBS_VERT / SBS_HORZ), with
  // WS_VISIBLE to show it at once. FALSE without a parent window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, CWnd* pNotifyWnd);
  BOOL IsCreated() const { return m_pParent != nullptr; }

  void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
  CRect GetRect() const { return m_rect; }
  void ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const { return m_bVisible; }
  BOOL IsVertical() const { return m_model.Vertical(); }

  void SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos() const { return m_model.Pos(); }
  void SetPageSize(int nPage, BOOL bRedraw = TRUE);
  int GetPageSize() const { return static_cast<int>(m_model.Page()); }
  void SetTotalSize(int nTotal, BOOL bRedraw = TRUE);
  int GetTotalSize() const { return m_nTotal; }
  int GetMaxPos() const { return m_model.MaxPos(); }
  // Nothing to scroll: the thumb is not shown and presses do nothing.
  BOOL IsScrollable() const { return m_model.Scrollable(); }

  // Forwarded input; TRUE when the bar took it (a press on the bar, or any
  // move or release while tracking).
  BOOL OnLButtonDown(UINT nFlags, CPoint point);
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) { return OnLButtonDown(nFlags, point); }
  BOOL OnLButtonUp(UINT nFlags, CPoint point);
  BOOL OnMouseMove(UINT nFlags, CPoint point);
  // Ends a press without a release (capture lost, list hidden).
  void OnCancelMode();
  BOOL IsTracking() const { return m_model.Pressed() != mfc::ctl::ScrollBarModel::kNone; }

  int HitTest(CPoint point) const;
  CRect GetPartRect(int nPart) const;
  // The thumb's position while it is dragged (else the scroll position).
  int GetTrackPos() const { return m_model.TrackPos(); }

  // Paints the bar at its rectangle (nothing while hidden). With a colour
  // scheme: track colour 11, thumb 12, arrows 13; without: the system look.
  virtual void Draw(CDC* pDC);

 protected:
  virtual void DrawArrow(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed);
  virtual void DrawTrack(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed);
  virtual void DrawThumb(CDC* pDC, const CRect& rc, BOOL bPressed);

 private:
  mfc::ctl::ScrollBarModel::Report Reporter();
  void Redraw();
  void StartRepeat(UINT delay);
  void StopRepeat();
  void Repeat();
  void ReleaseParentCapture();
  static void CALLBACK RepeatTimer(HWND, UINT, UINT_PTR id, DWORD);

  mfc::ctl::ScrollBarModel m_model;
  CWnd* m_pParent = nullptr;
  CWnd* m_pNotify = nullptr;
  CRect m_rect;
  BOOL m_bVisible = FALSE;
  int m_nTotal = 0;
  CPoint m_ptLast;
  UINT_PTR m_timer = 0;
  std::shared_ptr<int> m_alive;  // a notification may destroy the bar
};
