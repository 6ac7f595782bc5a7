// What the standard controls share, for the writers of control classes: a
// control's state bound to its window (kept alive while a call is inside it,
// freed after WM_NCDESTROY once the outermost call has returned), the
// notifications to the parent, the colour question, the font, and the
// scroll-bar model (geometry, hit test, painting and the mouse) that the
// scroll-bar control, the combo's list and any control with its own bars use.
#pragma once
#include <functional>

#include "mfc/afxctl_win.h"
#include "mfc/wingdi.h"

namespace mfc::ctl {

// ---- a control's state ----
class Control {
 public:
  explicit Control(HWND h) : hwnd(h) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  // The window procedure of the control (WM_NCCREATE has made the object).
  virtual LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) = 0;
  // True once the window is destroyed: a handler that sent a notification
  // must stop touching the window when this turned true.
  bool Dead() const { return dead_; }
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);  // ::DefWindowProc
  DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
  const HWND hwnd;

 private:
  friend LRESULT RunControl(HWND, UINT, WPARAM, LPARAM, Control* (*)(HWND, const CREATESTRUCT*));
  friend class ControlHold;
  int depth_ = 0;
  bool dead_ = false;
};

// Keeps a control's state alive while code outside its window procedure
// (another control's) calls into it: a window destroyed meanwhile frees the
// state when the last hold or call inside it ends.
class ControlHold {
 public:
  explicit ControlHold(Control* c) : c_(c) {
    if (c_) ++c_->depth_;
  }
  ~ControlHold();
  ControlHold(const ControlHold&) = delete;
  ControlHold& operator=(const ControlHold&) = delete;

 private:
  Control* c_;
};

// The body of a control class's window procedure: makes the state with make
// at WM_NCCREATE (a null result fails the creation), runs Proc, and frees
// the state once the window is gone and no call is inside it.
LRESULT RunControl(HWND h, UINT msg, WPARAM wp, LPARAM lp, Control* (*make)(HWND, const CREATESTRUCT*));
template <class T>
Control* MakeControl(HWND h, const CREATESTRUCT*) {
  return new T(h);
}
// The state of a window of a control class registered below (null for any
// other window, and once the window is gone).
Control* StateOf(HWND h);
template <class T>
T* StateAs(HWND h) {
  return dynamic_cast<T*>(StateOf(h));
}

// Registers a control class (once; again is a no-op) whose windows keep
// their state in their extra bytes.
ATOM RegisterControlClass(const char* name, UINT classStyle, WNDPROC proc, LPCSTR cursor = nullptr,
                          HBRUSH background = nullptr);

// ---- the parent ----
// Where notifications go: the parent of a child, else the owner; null when
// there is none or it is gone.
HWND NotifyTarget(HWND ctl);
// WM_COMMAND (MAKEWPARAM(id, code), ctl) to the target, dropped without one.
void NotifyCommand(HWND ctl, UINT code);
// WM_NOTIFY: fills hdr (hwndFrom, idFrom, code) and sends it; 0 without a target.
LRESULT NotifyNotify(HWND ctl, NMHDR* hdr, UINT code);
// Asks the target for the colours (msg WM_CTLCOLOR*, the control's DC); the
// answered brush, or the default colours and brush when there is no target
// or it answers null. Never null.
HBRUSH AskColors(HWND ctl, HDC dc, UINT msg);
// The default answer to WM_CTLCOLOR* (system colours into dc).
HBRUSH DefaultColors(HDC dc, UINT msg);

// ---- fonts ----
// The font the control draws with: its WM_SETFONT font, else the system font.
HFONT DrawFont(HFONT set);
// WM_SETFONT (kept in *font, redrawn when asked), WM_GETFONT, and WM_SETTEXT
// (stored, then redrawn) for a control that has nothing more to do on them;
// false for any other message.
bool FontAndTextMessage(Control* c, HFONT* font, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
// Height (tmHeight) and average width of a font.
int FontHeight(HFONT font);
int FontAveWidth(HFONT font);

// ---- drawing ----
// Draws text grayed as a disabled control shows it.
void DrawDisabledText(HDC dc, const char* text, int n, RECT* rc, UINT format);

// ---- the scroll-bar model ----
class ScrollBarModel {
 public:
  enum Part { kNone, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };
  struct Layout {
    RECT up, down;   // the arrow buttons
    RECT shaft;      // between them
    RECT thumb;      // empty when no thumb shows
  };
  explicit ScrollBarModel(bool vertical = true) : vertical_(vertical) {}
  bool Vertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }

  // SCROLLINFO semantics: the page is clamped to the range size + 1, the
  // position to [min, max - max(page - 1, 0)]. Returns the new position.
  int Set(const SCROLLINFO& si);
  void Get(SCROLLINFO* si) const;
  int Min() const { return min_; }
  int Max() const { return max_; }
  UINT Page() const { return page_; }
  int Pos() const { return pos_; }
  int TrackPos() const { return tracking_ ? track_ : pos_; }
  int MaxPos() const;
  // Arrows disabled (ESB_ bits) and the whole bar enabled.
  UINT DisabledArrows() const { return arrows_; }
  void SetDisabledArrows(UINT esb) { arrows_ = esb & ESB_DISABLE_BOTH; }
  bool Scrollable() const { return max_ > min_ && static_cast<long long>(page_) <= static_cast<long long>(max_) - min_; }

  Layout Lay(const RECT& r) const;
  Part HitTest(const RECT& r, POINT p) const;
  // Paints the bar into r: arrow buttons, shaft (with the given brush; null:
  // the scroll-bar colour), thumb; the pressed part drawn pushed.
  void Paint(HDC dc, const RECT& r, HBRUSH shaft, Part pressed, bool enabled) const;

  // ---- the mouse, for the control that shows the bar ----
  // A press on a part: LineUp/Down and PageUp/Down report their code at once
  // and again on every Repeat while the press lasts (and, for the pages,
  // while the pointer is over the shaft on the thumb's far side); the thumb
  // starts tracking. Codes reach report(code, position): SB_LINEUP...,
  // SB_THUMBTRACK with the tracked position while the thumb moves,
  // SB_THUMBPOSITION at its release, SB_ENDSCROLL after every release.
  using Report = std::function<void(UINT code, int pos)>;
  Part Press(const RECT& r, POINT p, const Report& report);
  void Move(const RECT& r, POINT p, const Report& report);
  void Release(const Report& report);
  void Repeat(const RECT& r, POINT p, const Report& report);
  Part Pressed() const { return pressed_; }
  bool Tracking() const { return tracking_; }
  void CancelPress();

 private:
  int PosAt(const RECT& r, int thumbStart) const;
  void ReportHeld(const Report& report) const;  // the code of the pressed arrow or page
  bool vertical_;
  int min_ = 0, max_ = 100;
  UINT page_ = 0;
  int pos_ = 0;
  UINT arrows_ = 0;
  Part pressed_ = kNone;
  bool tracking_ = false;
  int track_ = 0;
  int grab_ = 0;  // pointer offset inside the thumb while tracking
  bool over_ = false;  // the pointer is over the pressed part
};

// Repeat timing of a held scroll arrow or page (and the up-down arrows):
// the first repeat after kRepeatDelay ms, then every kRepeatPeriod ms.
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatPeriod = 100;

}  // namespace mfc::ctl
