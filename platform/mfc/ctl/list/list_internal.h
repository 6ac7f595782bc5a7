// What the list view, its header and the tree view share inside the
// library: text copies into callers' buffers, the scroll bars they keep in
// their non-client frame, and the custom-draw conversation with the parent.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "mfc/afxctl_base.h"
#include "mfc/afxctl_customdraw.h"
#include "mfc/afxctl_listview.h"
#include "../ctl_internal.h"

namespace mfc::ctl::list {

// Copies text into a caller's buffer of cap bytes: at most cap - 1 bytes,
// never half a double-byte character, NUL-ended. Returns the bytes copied
// (0 and nothing written without a buffer).
int CopyText(const std::string& text, char* buf, int cap);

// The width of a text in a font.
int TextWidth(HFONT font, const std::string& text);

// WM_PAINT (through BeginPaint, paint gets the update rectangle) and
// WM_PRINTCLIENT or a WM_PAINT with a DC (paint gets the client area).
LRESULT PaintMessage(HWND h, UINT msg, WPARAM wp, const std::function<void(HDC, const RECT&)>& paint);
// WM_ERASEBKGND in one colour (CLR_NONE: nothing is erased); answers 1.
LRESULT EraseMessage(HWND h, WPARAM wp, COLORREF colour);
// WM_DRAWITEM for one item of an owner-drawn control, to its parent.
void SendDrawItem(HWND ctl, UINT type, UINT item, UINT state, HDC dc, const RECT& rc, ULONG_PTR data);

// Where a scroll-bar code (the low word of WM_VSCROLL / WM_HSCROLL) moves a
// position: a line or a page back or on, the bar's track position, the
// start (0) or the end (last). False, and *target untouched, for any other
// code.
bool ScrollCodeTarget(UINT code, int pos, int line, int page, int last, const ScrollBarModel& bar, int* target);

// The standard scroll bars of a control's frame (WS_VSCROLL / WS_HSCROLL):
// the control sets ranges and pages; the bars appear when the content does
// not fit, are painted over the default frame, and turn presses, drags and
// held buttons into WM_VSCROLL / WM_HSCROLL sent to the control itself.
class FrameBars {
 public:
  FrameBars() : v_(true), h_(false) {}
  // What the control shows in a client area of a given size: the content
  // and the page, in rows (or pixels) vertically and pixels horizontally.
  struct Content {
    int vTotal = 0, vPage = 0, hTotal = 0, hPage = 0;
  };
  using Measure = std::function<Content(int cx, int cy)>;
  // Shows the bars the content needs (none with noScroll), sets their
  // ranges and pages, and clamps the positions in *vPos and *hPos. Calls made
  // while an update is running (the frame change resizes the client) return
  // at once; the answer says whether the frame changed.
  bool Update(HWND hwnd, const Measure& measure, bool noScroll, int* vPos, int* hPos);
  bool Updating() const { return updating_; }
  // The messages the bars take for their control: WM_NCPAINT (over the
  // default frame), a press on a bar, the mouse while the press lasts, the
  // repeat timer; a lost capture or WM_CANCELMODE ends a press and is left
  // to the control as well. True with *result when taken.
  bool Handle(Control& ctl, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Whole wheel notches from WM_MOUSEWHEEL's wParam (partial turns add up).
  int WheelSteps(WPARAM wp);
  // WM_MOUSEWHEEL for a view that scrolls by rows (first row shown: top):
  // taken while the view can scroll or is scrolled down, three rows a whole
  // notch into *target (left as it is until the notches make a whole one).
  bool WheelRows(WPARAM wp, int top, int* target);
  ScrollBarModel& Model(bool vertical) { return vertical ? v_ : h_; }

  // WM_NCPAINT after the default frame was drawn.
  void Paint(HWND hwnd);
  // Mouse: a press on HTVSCROLL / HTHSCROLL (screen point); moves and the
  // release while the control holds the capture (client point); the repeat
  // timer. Each answers whether it took the message.
  bool NcButtonDown(HWND hwnd, WPARAM hit, POINT screen);
  bool MouseMove(HWND hwnd, POINT client);
  bool ButtonUp(HWND hwnd);
  bool Timer(HWND hwnd, UINT_PTR id);
  void Cancel(HWND hwnd);
  bool Pressing() const { return pressing_ != nullptr; }

  static constexpr UINT_PTR kRepeatTimer = 0x5C01;

 private:
  RECT BarRect(HWND hwnd, bool vertical) const;  // window coordinates
  POINT ToWindow(HWND hwnd, POINT client) const;
  void Report(HWND hwnd, bool vertical, UINT code, int pos);
  ScrollBarModel v_, h_;
  ScrollBarModel* pressing_ = nullptr;
  bool updating_ = false;
  int wheel_ = 0;
  POINT last_{};
};

// The custom-draw conversation of one paint: NM_CUSTOMDRAW to the target
// with the stage, answered with CDRF_* bits. The record is the control's
// (NMCUSTOMDRAW, NMLVCUSTOMDRAW or NMTVCUSTOMDRAW, its first member).
class CustomDraw {
 public:
  CustomDraw(HWND ctl, HDC dc) : ctl_(ctl), dc_(dc) {}
  // The paint's opening stage; remembers whether items are asked about.
  template <class Rec>
  void Begin(Rec* rec, const RECT& rc) {
    Fill(&rec->nmcd, CDDS_PREPAINT, rc, 0, 0, 0);
    paintAnswer_ = Send(&rec->nmcd);
  }
  bool WantsItems() const { return (paintAnswer_ & CDRF_NOTIFYITEMDRAW) != 0; }
  bool WantsPost() const { return (paintAnswer_ & CDRF_NOTIFYPOSTPAINT) != 0; }
  // An item's (or subitem's) stage; the answer.
  template <class Rec>
  LRESULT Item(Rec* rec, DWORD stage, const RECT& rc, DWORD_PTR spec, UINT state, LPARAM param) {
    Fill(&rec->nmcd, stage, rc, spec, state, param);
    return Send(&rec->nmcd);
  }
  template <class Rec>
  void End(Rec* rec, const RECT& rc) {
    if (!WantsPost()) return;
    Fill(&rec->nmcd, CDDS_POSTPAINT, rc, 0, 0, 0);
    Send(&rec->nmcd);
  }

 private:
  void Fill(NMCUSTOMDRAW* cd, DWORD stage, const RECT& rc, DWORD_PTR spec, UINT state, LPARAM param);
  LRESULT Send(NMCUSTOMDRAW* cd);
  HWND ctl_;
  HDC dc_;
  LRESULT paintAnswer_ = 0;
};

}  // namespace mfc::ctl::list

namespace mfc::ctl::list {

// ---- the header as the list view reads it ----
struct HeaderColumn {
  int cxy = 0;
  int fmt = HDF_LEFT;
  std::string text;
  int image = -1;
  LPARAM lParam = 0;
  HBITMAP bitmap = nullptr;
};
// The columns of a header window (null for any other window).
const std::vector<HeaderColumn>* HeaderColumns(HWND header);
// The header's height for its font (0 when it is hidden).
int HeaderHeight(HWND header);
// Told by a header whenever its columns change (the list view lays out and
// repaints); does nothing for a parent that is not a list view.
void HeaderChanged(HWND list);

}  // namespace mfc::ctl::list
