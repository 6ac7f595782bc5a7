// The standard scroll bars of a window (WS_VSCROLL / WS_HSCROLL) made live
// for a window whose procedure has no bars of its own: painted with their
// thumb over the default frame, and pressed, dragged and held with the mouse
// as the scroll-bar control is, each step sent to the window itself as
// WM_VSCROLL / WM_HSCROLL (lParam 0). The values are the window's own
// (SetScrollInfo with SB_VERT / SB_HORZ); while the thumb is dragged,
// TrackPos gives the full 32-bit position (WM_VSCROLL carries 16 bits).
#pragma once
#include "mfc/afxctl_base.h"

namespace mfc {

// Where a window's standard bar lies, in window coordinates: beside the
// client area, one system bar width wide (SM_CXVSCROLL / SM_CYHSCROLL).
RECT StandardBarRect(HWND hwnd, bool vertical);
// A client point of the window in window coordinates.
POINT ClientToWindowPoint(HWND hwnd, POINT client);

class StandardBars {
 public:
  // The window procedure offers every message first: WM_NCPAINT (after the
  // default frame), a press on HTVSCROLL / HTHSCROLL, the mouse while the
  // press lasts, the repeat timer, a lost capture. True with *result when
  // the message was taken.
  bool Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // The dragged thumb's position of the bar (SB_VERT / SB_HORZ), else -1.
  int TrackPos(int nBar) const;
  bool Pressing() const { return pressing_; }

  // The timer id the bars use for a held arrow or page.
  static constexpr UINT_PTR kRepeatTimer = 0x5B01;

 private:
  RECT BarRect(HWND hwnd, bool vertical) const;
  POINT ToWindow(HWND hwnd, POINT client) const;
  void Sync(HWND hwnd, bool vertical);
  void Paint(HWND hwnd);
  void Report(HWND hwnd, UINT code, int pos);
  void Cancel(HWND hwnd);

  ctl::ScrollBarModel model_{true};
  bool pressing_ = false;
  bool vertical_ = true;
  POINT last_{0, 0};
};

}  // namespace mfc
