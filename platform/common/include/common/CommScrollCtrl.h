// A windowless scroll bar: it lives inside a parent window's client area,
// draws itself into whatever DC the parent paints with, and takes the mouse
// input the parent passes on. Scroll requests go to the notify window as
// WM_VSCROLL (WM_HSCROLL for a horizontal bar) with MAKEWPARAM(code, pos)
// and lParam 0: SB_LINEUP/SB_LINEDOWN from the arrows (repeating while held:
// after 400 ms, then every 50 ms), SB_PAGEUP/SB_PAGEDOWN from the track (the
// same repeat, stopping when the thumb reaches the pointer), SB_THUMBTRACK
// with the tracked position while the thumb is dragged, SB_THUMBPOSITION
// when it is let go, and SB_ENDSCROLL after every press. The bar does not
// move its own position: the notify window calls SetScrollPos.
//
// Positions run from 0 to total - page (never below 0). Coordinates are the
// parent's client coordinates. While a press is held the parent's window
// has the capture and IsTracking is true: pass every mouse move and the
// button-up on, wherever the pointer is.
#pragma once
#include <memory>

#include "common/CommControl.h"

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
  BOOL IsVertical() const { return m_bVert; }

  void SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos() const { return m_nPos; }
  void SetPageSize(int nPage, BOOL bRedraw = TRUE);
  int GetPageSize() const { return m_nPage; }
  void SetTotalSize(int nTotal, BOOL bRedraw = TRUE);
  int GetTotalSize() const { return m_nTotal; }
  int GetMaxPos() const;
  // Nothing to scroll: the thumb is not shown and presses do nothing.
  BOOL IsScrollable() const { return GetMaxPos() > 0; }

  // Forwarded input; TRUE when the bar took it (a press on the bar, or any
  // move or release while tracking).
  BOOL OnLButtonDown(UINT nFlags, CPoint point);
  BOOL OnLButtonDblClk(UINT nFlags, CPoint point) { return OnLButtonDown(nFlags, point); }
  BOOL OnLButtonUp(UINT nFlags, CPoint point);
  BOOL OnMouseMove(UINT nFlags, CPoint point);
  // Ends a press without a release (capture lost, list hidden).
  void OnCancelMode();
  BOOL IsTracking() const { return m_nPressed != kPartNone; }

  int HitTest(CPoint point) const;
  CRect GetPartRect(int nPart) const;
  // The thumb's position while it is dragged (else the scroll position).
  int GetTrackPos() const { return m_nPressed == kPartThumb ? m_nTrackPos : m_nPos; }

  // Paints the bar at its rectangle (nothing while hidden). With a colour
  // scheme: track colour 11, thumb 12, arrows 13; without: the system look.
  virtual void Draw(CDC* pDC);

 protected:
  virtual void DrawArrow(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed);
  virtual void DrawTrack(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed);
  virtual void DrawThumb(CDC* pDC, const CRect& rc, BOOL bPressed);

 private:
  struct Geometry {
    int arrow;             // arrow button length
    int trackStart, trackEnd;
    int thumbStart, thumbEnd;  // empty when not scrollable
  };
  Geometry Layout(int pos) const;
  int Along(CPoint p) const { return m_bVert ? p.y : p.x; }
  int PosFromThumb(int thumbStart) const;
  void Notify(UINT code, int pos);
  void Redraw();
  void StartRepeat(UINT delay);
  void StopRepeat();
  void Repeat();
  static void CALLBACK RepeatTimer(HWND, UINT, UINT_PTR id, DWORD);

  CWnd* m_pParent = nullptr;
  CWnd* m_pNotify = nullptr;
  CRect m_rect;
  BOOL m_bVert = TRUE;
  BOOL m_bVisible = FALSE;
  int m_nPos = 0, m_nPage = 0, m_nTotal = 0;
  int m_nPressed = kPartNone;  // the part held down
  BOOL m_bPressedHot = FALSE;  // the pointer is over the held part
  int m_nTrackPos = 0;
  int m_nGrabOffset = 0;       // pointer minus thumb start at the press
  CPoint m_ptLast;
  UINT_PTR m_timer = 0;
  std::shared_ptr<int> m_alive;  // a notification may destroy the bar
};
