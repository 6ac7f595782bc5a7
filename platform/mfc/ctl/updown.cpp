// The up-down control.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
namespace {

// Implements a control with two arrow halves that steps a number and can mirror it in the text of
// a buddy window. Messages enter through Proc; a mouse press picks a half with PartAt and runs
// Step, which asks the parent, limits or wraps the result, stores pos_, writes the buddy and sends
// a scroll message. A timer repeats Step while the pointer stays on the pressed half. An automatic
// buddy is looked up late, so handlers that depend on it call Resolve first. Outgoing messages can
// run foreign code, so Dead() is tested after several of them before members are used again.
constexpr UINT_PTR kRepeatTimer = 1;

// The id is registered once and cached. Zero means registration failed, which is why Proc also
// tests msg != 0: otherwise a plain WM_NULL would match.
UINT ResolveMessage() {
  static const UINT m = ::RegisterWindowMessage("zelv.updown.autobuddy");
  return m;
}

class UpDown : public Control {
 public:
  explicit UpDown(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
  // The range may run backwards (lower_ above upper_), and std::clamp is undefined when its low
  // bound exceeds its high one, so limits are taken through Lo and Hi.
  int Lo() const { return std::min(lower_, upper_); }
  int Hi() const { return std::max(lower_, upper_); }
  int Clamp(int p) const { return std::clamp(p, Lo(), Hi()); }

  void Resolve() {
    if (!autoPending_) return;
    // Cleared before SetBuddy, which calls Resolve itself; with the flag still set the two would
    // recurse without end.
    autoPending_ = false;
    HWND b = ::GetWindow(hwnd, GW_HWNDPREV);
    if (!b) b = ::GetWindow(hwnd, GW_HWNDNEXT);
    SetBuddy(b);
  }
  HWND SetBuddy(HWND b) {
    // A pending automatic search is settled first, so it can't replace this explicit buddy later,
    // and the returned old buddy is the one the search found.
    Resolve();
    HWND old = buddy_;
    buddy_ = ::IsWindow(b) ? b : nullptr;
    const DWORD st = Style();
    if (buddy_ && (st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
      HWND parent = ::GetParent(hwnd);
      RECT br{}, me{};
      ::GetWindowRect(buddy_, &br);
      ::GetWindowRect(hwnd, &me);
      // SetWindowPos takes a child's position in its parent's client coordinates, while
      // GetWindowRect gives screen ones. The control's own rectangle needs no mapping, since just
      // its width is used.
      if (parent) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
      int w = me.right - me.left;
      if (w <= 0) w = ::GetSystemMetrics(SM_CXVSCROLL);
      const int h = br.bottom - br.top;
      int x;
      // The control's width is cut out of the buddy. For a buddy from x 10 to 110 and w = 17,
      // right alignment leaves it at 10 with width 83 and puts the control at 93; left alignment
      // puts the control at 10 and the buddy at 27, width 83.
      if (st & UDS_ALIGNRIGHT) {
        x = br.right - w;
        ::SetWindowPos(buddy_, nullptr, 0, 0, std::max<int>(0, br.right - br.left - w), h,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        x = br.left;
        ::SetWindowPos(buddy_, nullptr, br.left + w, br.top, std::max<int>(0, br.right - br.left - w), h,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Resizing the buddy sends it messages, and their handlers may destroy this control.
      if (Dead()) return old;
      ::SetWindowPos(hwnd, nullptr, x, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return old;
  }

  std::string Format(int v) const {
    char buf[64];
    if (base_ == 16) {
      // At least four hex digits: 255 gives 0x00FF. A negative value shows its 32-bit pattern, so
      // -1 gives 0xFFFFFFFF.
      std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
      return buf;
    }
    std::snprintf(buf, sizeof buf, "%d", v);
    std::string s = buf;
    if (!(Style() & UDS_NOTHOUSANDS)) {
      const bool neg = !s.empty() && s[0] == '-';
      std::string digits = neg ? s.substr(1) : s;
      std::string out;
      const int n = static_cast<int>(digits.size());
      for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
        // (six left) and i = 4 (three left). The i > 0 test stops 123456 from starting with a
        // comma.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[static_cast<std::size_t>(i)]);
      }
      s = (neg ? "-" : "") + out;
    }
    return s;
  }
  // The buddy's number; false when its text is not one.
  bool ReadBuddy(int* v) const {
    if (!buddy_ || !::IsWindow(buddy_)) return false;
    std::string t;
    // Commas and white space are dropped so that text written by Format reads back: "1,234"
    // becomes 1234.
    for (char ch : WindowText(buddy_))
      if (ch != ',' && !std::isspace(static_cast<unsigned char>(ch))) t.push_back(ch);
    if (t.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, base_ == 16 ? 16 : 10);
    // strtol stops at the first character it can't use, so "12a" is refused in base 10 instead of
    // being read as 12.
    if (!end || *end != '\0') return false;
    *v = static_cast<int>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
    return true;
  }
  void WriteBuddy() {
    if ((Style() & UDS_SETBUDDYINT) && buddy_ && ::IsWindow(buddy_)) ::SetWindowText(buddy_, Format(pos_).c_str());
  }
  // Returns the previous position. Unlike Step, it sends the parent no notification.
  int SetPos(int p) {
    Resolve();
    const int old = pos_;
    pos_ = Clamp(p);
    WriteBuddy();
    return old;
  }

  // The last entry whose nSec has passed wins, so the table should ascend. With the default table,
  // holding for 3 seconds gives 5 and for 6 seconds 20. A zero increment becomes 1.
  UINT Increment() const {
    const std::int64_t secs = (static_cast<std::int64_t>(::GetTickCount()) - pressAt_) / 1000;
    UINT inc = accel_.empty() ? 1 : accel_[0].nInc;
    for (const UDACCEL& a : accel_)
      if (static_cast<std::int64_t>(a.nSec) <= secs) inc = a.nInc;
    return inc ? inc : 1;
  }
  // One step of an arrow: dir +1 the up (right) arrow, -1 the down (left) one.
  void Step(int dir) {
    Resolve();
    int at = pos_;
    // The user may have typed in the buddy, so the step starts from its text; unreadable text
    // falls back to pos_.
    if (Style() & UDS_SETBUDDYINT) {
      int v;
      if (ReadBuddy(&v)) at = Clamp(v);
    }
    const int inc = static_cast<int>(Increment());
    NMUPDOWN nm{};
    nm.iPos = at;
    // The up arrow moves towards upper_. With the initial range of lower 100 and upper 0 it
    // therefore gives a delta of -1.
    nm.iDelta = (upper_ >= lower_ ? dir : -dir) * inc;
    if (NotifyNotify(hwnd, &nm.hdr, UDN_DELTAPOS)) return;  // vetoed
    if (Dead()) return;
    // iDelta is read back after the notification, so the parent can change the step. The wider
    // type keeps a sum near the int limits from overflowing before the range test.
    long long np = static_cast<long long>(at) + nm.iDelta;
    // Wrapping jumps to the opposite end and drops the excess: in 0 to 100, 98 plus 5 gives 0 with
    // UDS_WRAP and 100 without.
    if (np > Hi()) np = (Style() & UDS_WRAP) ? Lo() : Hi();
    if (np < Lo()) np = (Style() & UDS_WRAP) ? Hi() : Lo();
    pos_ = static_cast<int>(np);
    WriteBuddy();
    if (Dead()) return;
    ScrollNotify(SB_THUMBPOSITION);
  }
  void ScrollNotify(UINT code) {
    if (HWND p = NotifyTarget(hwnd))
      ::SendMessage(p, Horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos_)),
                    reinterpret_cast<LPARAM>(hwnd));
  }
  // +1 over the up (right) arrow, -1 over the down (left) one, 0 outside.
  int PartAt(POINT p) const {
    RECT c{};
    ::GetClientRect(hwnd, &c);
    if (!::PtInRect(&c, p)) return 0;
    // Paint splits the client area at the same midpoint, and the two must stay equal or clicks
    // near the middle hit the wrong arrow.
    if (Horizontal()) return p.x >= (c.left + c.right) / 2 ? 1 : -1;
    return p.y < (c.top + c.bottom) / 2 ? 1 : -1;
  }
  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT c{};
    ::GetClientRect(hwnd, &c);
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    // a is the left or top half, b the right or bottom one. The up arrow is b when horizontal but
    // a when vertical, hence the swapped signs of pressed_ below.
    RECT a = c, b = c;
    UINT sa, sb;
    if (Horizontal()) {
      a.right = b.left = (c.left + c.right) / 2;
      sa = DFCS_SCROLLLEFT;
      sb = DFCS_SCROLLRIGHT;
      if (pressed_ == -1 && over_) sa |= DFCS_PUSHED;
      if (pressed_ == 1 && over_) sb |= DFCS_PUSHED;
    } else {
      a.bottom = b.top = (c.top + c.bottom) / 2;
      sa = DFCS_SCROLLUP;
      sb = DFCS_SCROLLDOWN;
      if (pressed_ == 1 && over_) sa |= DFCS_PUSHED;
      if (pressed_ == -1 && over_) sb |= DFCS_PUSHED;
    }
    if (!enabled) {
      sa |= DFCS_INACTIVE;
      sb |= DFCS_INACTIVE;
    }
    ::DrawFrameControl(dc, &a, DFC_SCROLL, sa);
    ::DrawFrameControl(dc, &b, DFC_SCROLL, sb);
    ::EndPaint(hwnd, &ps);
  }

  int lower_ = 100, upper_ = 0, pos_ = 0;
  int base_ = 10;
  // Not owned: the buddy can be destroyed at any time, so IsWindow is checked before its text is
  // read or written.
  HWND buddy_ = nullptr;
  bool autoPending_ = false;
  std::vector<UDACCEL> accel_{{0, 1}, {2, 5}, {5, 20}};
  // The held half in PartAt's terms, +1 or -1; 0 means no press, and then move, timer and release
  // do nothing.
  int pressed_ = 0;
  bool over_ = false;
  std::int64_t pressAt_ = 0;
};

LRESULT UpDown::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == ResolveMessage() && msg != 0) {
    Resolve();
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      if (Style() & UDS_AUTOBUDDY) {
        // The buddy is the neighbour above it in z-order once its maker has
        // placed it (a dialog moves each control to the bottom after making
        // it), else the one below: taken at the first use or the next pump.
        autoPending_ = true;
        ::PostMessage(hwnd, ResolveMessage(), 0, 0);
      }
      return 0;
    // Claims the background is erased, since Paint's two halves cover the whole client area;
    // erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_ENABLE: ::InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!::IsWindowEnabled(hwnd)) return 0;
      const int part = PartAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (!part) return 0;
      ::SetCapture(hwnd);
      pressed_ = part;
      over_ = true;
      // Set before Step, because Increment measures the holding time from it.
      pressAt_ = ::GetTickCount();
      ::InvalidateRect(hwnd, nullptr, FALSE);
      Step(part);
      // The parent's handlers may have ended the press during Step; a timer started then would
      // have no release to stop it.
      if (!Dead() && pressed_) ::SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (pressed_) {
        const bool o = PartAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) == pressed_;
        if (o != over_) {
          over_ = o;
          ::InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_TIMER:
      // Setting the same timer id again replaces the first delay with the repeat period.
      if (wp == kRepeatTimer && pressed_) {
        ::SetTimer(hwnd, kRepeatTimer, kRepeatPeriod, nullptr);
        if (over_) Step(pressed_);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // ReleaseCapture sends WM_CAPTURECHANGED back here at once. With pressed_ already 0 that
      // nested message does nothing, so SB_ENDSCROLL goes out once.
      if (pressed_) {
        pressed_ = 0;
        over_ = false;
        ::KillTimer(hwnd, kRepeatTimer);
        if (msg == WM_LBUTTONUP && ::GetCapture() == hwnd) ::ReleaseCapture();
        if (Dead()) return 0;
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ScrollNotify(SB_ENDSCROLL);
      }
      return 0;
    case UDM_SETRANGE:
      Resolve();
      // The low word is the upper limit, the high word the lower one. The cast to short keeps the
      // sign: 0xFFF6 becomes -10. The position is left as it is.
      upper_ = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
      lower_ = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp)));
      return 0;
    case UDM_GETRANGE: return MAKELRESULT(static_cast<WORD>(upper_), static_cast<WORD>(lower_));
    case UDM_SETRANGE32:
      Resolve();
      lower_ = static_cast<int>(static_cast<INT_PTR>(wp));
      upper_ = static_cast<int>(lp);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = lower_;
      if (lp) *reinterpret_cast<int*>(lp) = upper_;
      return 0;
    case UDM_SETPOS: return static_cast<WORD>(SetPos(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)))));
    case UDM_SETPOS32: return SetPos(static_cast<int>(lp));
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      Resolve();
      bool error = false;
      // Text typed into the buddy becomes the position, clamped. If it can't be read, pos_ stays
      // and the error is reported: through lp for UDM_GETPOS32, as 1 in the high word for
      // UDM_GETPOS.
      if (Style() & UDS_SETBUDDYINT) {
        int v;
        if (ReadBuddy(&v)) pos_ = Clamp(v);
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = error ? TRUE : FALSE;
        return pos_;
      }
      return MAKELRESULT(static_cast<WORD>(pos_), error ? 1 : 0);
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY:
      Resolve();
      return reinterpret_cast<LRESULT>(buddy_);
    case UDM_SETBASE: {
      // 0 signals refusal, as the old base is 10 or 16. The buddy's text keeps its old form until
      // the next write.
      if (wp != 10 && wp != 16) return 0;
      const int old = base_;
      base_ = static_cast<int>(wp);
      return old;
    }
    case UDM_GETBASE: return base_;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return FALSE;
      accel_.assign(a, a + std::min<WPARAM>(wp, 64));
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      const std::size_t n = std::min<std::size_t>(wp, accel_.size());
      if (a) std::copy(accel_.begin(), accel_.begin() + static_cast<std::ptrdiff_t>(n), a);
      // The full count is returned even if fewer entries were copied, so a caller can pass null to
      // learn the size it needs.
      return static_cast<LRESULT>(accel_.size());
    }
    default: return Default(msg, wp, lp);
  }
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeControl<UpDown>); }

}  // namespace mfc::ctl
