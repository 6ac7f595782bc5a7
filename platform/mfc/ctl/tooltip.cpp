// The tooltip control.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_internal.h"
#include "mfc/afxctl.h"
#include "mfc/resource.h"

namespace mfc::ctl {
namespace {

// Shows a small text window for registered tools, each a whole window or a rectangle in one. Mouse
// messages arrive by TTM_RELAYEVENT; Relay finds the tool under the pointer, records it in hover_
// and starts the show timer, whose tick calls Show. Show gets the text, sizes and places the tip,
// notifies the tool's window and starts the timer that ends in Pop. TTM_TRACKACTIVATE calls Show
// directly, at the position kept in track_. hover_ and shown_ are indexes into tools_, -1 for
// none, so removing a tool must adjust both.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr std::size_t kInfoText = 80;  // the text buffer a TOOLINFO's reader is known to have
// How many bytes of s fit a buffer of cap bytes with its terminator, never
// half a double-byte character.
std::size_t CutAt(const std::string& s, std::size_t cap) {
  // cap must be at least 1, as 0 would wrap around. "Open" with a cap of 3 gives 2, leaving a byte
  // for the terminator.
  const std::size_t n = std::min(s.size(), cap - 1);
  return static_cast<std::size_t>(CharStart(s, static_cast<int>(n)));
}
// The part of TOOLINFOA up to lParam: older callers end there.
constexpr UINT kToolInfoMin = static_cast<UINT>(offsetof(TOOLINFOA, lParam));

// A tool's text has one source at a time: its window when callback is set, a string resource when
// resource is nonzero, otherwise text, which is the tool's own copy.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;
  UINT resource = 0;  // a string id of hinst
  LPARAM lParam = 0;
};

// The id alone is not enough, since two windows may each have a tool numbered 1.
bool SameTool(const Tool& t, const TOOLINFOA& ti) { return t.hwnd == ti.hwnd && t.id == ti.uId; }

class ToolTip : public Control {
 public:
  explicit ToolTip(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // A null pointer gives -1, so a handler that got an index back may use its TOOLINFO without
  // another null test.
  int Find(const TOOLINFOA* ti) const {
    if (!ti) return -1;
    for (std::size_t i = 0; i < tools_.size(); ++i)
      if (SameTool(tools_[i], *ti)) return static_cast<int>(i);
    return -1;
  }
  void Assign(Tool* t, const TOOLINFOA& ti, bool textToo) {
    t->flags = ti.uFlags;
    t->hwnd = ti.hwnd;
    t->id = ti.uId;
    t->rect = ti.rect;
    t->hinst = ti.hinst;
    // A structure of exactly kToolInfoMin bytes ends before lParam, so reading it there would run
    // past the caller's memory. The tool then keeps the value it had.
    if (ti.cbSize > kToolInfoMin) t->lParam = ti.lParam;
    if (textToo) SetText(t, ti);
  }
  static void SetText(Tool* t, const TOOLINFOA& ti) {
    // LPSTR_TEXTCALLBACK is a marker and not an address, so it is recognised before the pointer is
    // read. Clearing the other two sources stops an old text or id from lingering.
    t->callback = ti.lpszText == LPSTR_TEXTCALLBACK;
    t->resource = 0;
    t->text.clear();
    if (t->callback || !ti.lpszText) return;
    if (IS_INTRESOURCE(ti.lpszText)) t->resource = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText));
    else t->text = ti.lpszText;
  }
  void Fill(const Tool& t, TOOLINFOA* ti) const {
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.hinst;
    if (ti->cbSize > kToolInfoMin) ti->lParam = t.lParam;
    // Text is written only to a real buffer, which the caller must make at least kInfoText bytes
    // long. A callback tool yields an empty string here, because Fill doesn't ask its window.
    if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(ti->lpszText)) {
      const std::string s = t.callback ? std::string() : Text(t, false);
      const std::size_t n = CutAt(s, kInfoText);
      std::memcpy(ti->lpszText, s.data(), n);
      ti->lpszText[n] = '\0';
    }
  }
  // The text of a tool; a callback tool asks its window (ask).
  std::string Text(const Tool& t, bool ask) const {
    if (t.resource) {
      char buf[512] = {};
      ::LoadString(t.hinst, t.resource, buf, sizeof buf);
      return buf;
    }
    if (!t.callback) return t.text;
    if (!ask || !::IsWindow(t.hwnd)) return {};
    NMTTDISPINFOA di{};
    // The tool's window may answer by filling szText, by pointing lpszText at its own string or by
    // giving a string id. Pointing at szText beforehand makes the first way work without further
    // steps.
    di.lpszText = di.szText;
    di.hinst = t.hinst;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    di.hdr.hwndFrom = hwnd;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFO;
    ::SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    // Ends the text even if the receiver filled the whole array.
    di.szText[sizeof di.szText - 1] = '\0';
    if (!di.lpszText) return {};
    // The id is looked up in di.hinst, which starts as the tool's module but can be changed by the
    // receiver.
    if (IS_INTRESOURCE(di.lpszText)) {
      char buf[512] = {};
      ::LoadString(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)), buf, sizeof buf);
      return buf;
    }
    // Returned as a std::string, so the characters are copied before di goes out of scope.
    return di.lpszText;
  }
  // The tool under a relayed mouse message, -1 for none.
  int HitTool(HWND w, POINT clientPt) const {
    for (std::size_t i = 0; i < tools_.size(); ++i) {
      const Tool& t = tools_[i];
      // With TTF_IDISHWND the id is a window handle, the whole of that window is the tool and rect
      // is ignored. Otherwise rect is in client coordinates of hwnd. Where tools overlap, the one
      // added first wins.
      if (t.flags & TTF_IDISHWND) {
        HWND tw = reinterpret_cast<HWND>(t.id);
        if (tw == w && ::IsWindow(tw)) return static_cast<int>(i);
      } else if (t.hwnd == w && ::PtInRect(&t.rect, clientPt)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // A negative setting means the default, derived from the double-click time: 500 ms gives 500
  // before showing, 5000 on screen and 100 when moving between tools.
  int Delay(DWORD which) const {
    const int base = static_cast<int>(::GetDoubleClickTime());
    switch (which) {
      case TTDT_INITIAL: return initial_ >= 0 ? initial_ : base;
      case TTDT_AUTOPOP: return autopop_ >= 0 ? autopop_ : base * 10;
      case TTDT_RESHOW: return reshow_ >= 0 ? reshow_ : base / 5;
      default: return base;
    }
  }
  void NotifyTool(const Tool& t, UINT code) {
    if (!::IsWindow(t.hwnd)) return;
    NMHDR h{hwnd, t.id, code};
    ::SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&h));
  }
  void Pop() {
    ::KillTimer(hwnd, kPopTimer);
    if (shown_ < 0) return;
    // A copy, since the notification below runs code that may change tools_.
    const Tool t = tools_[static_cast<std::size_t>(shown_)];
    // Cleared before anything is sent, so a nested Pop returns early and TTN_POP isn't sent twice.
    shown_ = -1;
    text_.clear();
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Dead()) NotifyTool(t, TTN_POP);
  }
  SIZE Measure(const std::string& s) {
    HDC dc = ::GetDC(hwnd);
    HGDIOBJ old = ::SelectObject(dc, DrawFont(font_));
    // DT_CALCRECT adjusts this rectangle instead of drawing. A positive maxWidth_ wraps the text
    // at that width; otherwise it stays on one line.
    RECT r{0, 0, maxWidth_ > 0 ? maxWidth_ : 32767, 0};
    // These flags and the font must agree with those in Paint, or the text won't fit the window
    // measured for it.
    UINT f = DT_CALCRECT | DT_EXPANDTABS | (maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    if (Style() & TTS_NOPREFIX) f |= DT_NOPREFIX;
    ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, f);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  void Show(int i, const POINT* at) {
    if (i < 0 || i >= static_cast<int>(tools_.size())) return;
    // Copied because asking for the text and sending TTN_SHOW both run the tool window's code,
    // which may alter the list.
    const Tool t = tools_[static_cast<std::size_t>(i)];
    std::string s = Text(t, true);
    if (Dead()) return;
    // No text, no tip: an empty answer leaves things as they are, including a tip already on
    // screen.
    if (s.empty()) return;
    if (shown_ >= 0 && shown_ != i) Pop();
    if (Dead()) return;
    text_ = s;
    shown_ = i;
    const SIZE sz = Measure(s);
    // Paint insets the text by 2 at each side and 1 at top and bottom, and the border takes one
    // pixel all round, hence 6 and 4. Text of 80 by 13 without margins makes a window of 86 by 17.
    const int w = sz.cx + margin_.left + margin_.right + 6, h = sz.cy + margin_.top + margin_.bottom + 4;
    POINT p{};
    if (at) {
      p = *at;
    } else {
      ::GetCursorPos(&p);
      p.y += 20;  // below the pointer
    }
    // On a screen 1024 wide, a tip of 200 wanted at 900 moves to 824. Taking the maximum last
    // keeps the left edge visible when the tip is wider than the screen.
    p.x = std::max<LONG>(0, std::min<LONG>(p.x, ::GetSystemMetrics(SM_CXSCREEN) - w));
    p.y = std::max<LONG>(0, std::min<LONG>(p.y, ::GetSystemMetrics(SM_CYSCREEN) - h));
    ::SetWindowPos(hwnd, nullptr, p.x, p.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (Dead()) return;
    // Sent once the tip has its size but before it is made visible, so the tool's window can move
    // it unseen. The call that shows it changes neither place nor size.
    NMHDR nh{hwnd, t.id, TTN_SHOW};
    LRESULT placed = 0;
    if (::IsWindow(t.hwnd)) placed = ::SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nh));
    if (Dead()) return;
    (void)placed;  // a nonzero answer means the tool's window placed the tip itself
    ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    // A tracking tip gets no timeout and stays until something calls Pop.
    if (!(t.flags & TTF_TRACK)) ::SetTimer(hwnd, kPopTimer, static_cast<UINT>(Delay(TTDT_AUTOPOP)), nullptr);
  }

  void Relay(const MSG* m) {
    if (!m || !active_) return;
    switch (m->message) {
      case WM_MOUSEMOVE: {
        const POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        const int i = HitTool(m->hwnd, p);
        // Windows can send WM_MOUSEMOVE with the pointer at rest, and such a message must not
        // restart the delay. The window is compared too, because the points are relative to it.
        const bool moved = p.x != lastPt_.x || p.y != lastPt_.y || m->hwnd != lastWnd_;
        lastPt_ = p;
        lastWnd_ = m->hwnd;
        if (i != hover_) {
          quiet_ = false;
          // Noted before Pop resets shown_. It selects the short delay when the pointer goes
          // straight from one tip to the next tool.
          const bool wasShown = shown_ >= 0;
          hover_ = i;
          if (wasShown) Pop();
          if (Dead()) return;
          ::KillTimer(hwnd, kShowTimer);
          if (i >= 0) ::SetTimer(hwnd, kShowTimer, static_cast<UINT>(wasShown ? Delay(TTDT_RESHOW) : Delay(TTDT_INITIAL)), nullptr);
          return;
        }
        // The pointer must rest over the tool for the whole initial delay.
        if (i >= 0 && shown_ < 0 && !quiet_ && moved)
          ::SetTimer(hwnd, kShowTimer, static_cast<UINT>(Delay(TTDT_INITIAL)), nullptr);
        return;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        ::KillTimer(hwnd, kShowTimer);
        // A click silences the tip until the pointer reaches a different tool or leaves this one.
        quiet_ = true;
        Pop();
        return;
      default: return;
    }
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT c{};
    ::GetClientRect(hwnd, &c);
    HBRUSH b = ::CreateSolidBrush(bk_);
    ::FillRect(dc, &c, b);
    ::DeleteObject(b);
    HGDIOBJ old = ::SelectObject(dc, DrawFont(font_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text_color_);
    // These insets are part of the 6 and 4 added in Show; the two places must change together.
    RECT t{c.left + 2 + margin_.left, c.top + 1 + margin_.top, c.right - 2 - margin_.right, c.bottom - 1 - margin_.bottom};
    UINT f = DT_EXPANDTABS | (maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    if (Style() & TTS_NOPREFIX) f |= DT_NOPREFIX;
    ::DrawText(dc, text_.c_str(), static_cast<int>(text_.size()), &t, f);
    ::SelectObject(dc, old);
    ::EndPaint(hwnd, &ps);
  }

  std::vector<Tool> tools_;
  bool active_ = true;
  // -1 stands for the default that Delay works out.
  int initial_ = -1, autopop_ = -1, reshow_ = -1;
  COLORREF bk_ = ::GetSysColor(COLOR_INFOBK), text_color_ = ::GetSysColor(COLOR_INFOTEXT);
  int maxWidth_ = -1;
  RECT margin_{};
  HFONT font_ = nullptr;
  int hover_ = -1, shown_ = -1;
  // Blocks the hovered tool's tip after a click or a timeout; Relay lifts it when hover_ changes.
  bool quiet_ = false;
  POINT lastPt_{-1, -1};
  HWND lastWnd_ = nullptr;
  // The text on screen, kept apart from the tool so that Paint needn't send a message to get it.
  std::string text_;
  // In screen coordinates, and used only for tips shown by TTM_TRACKACTIVATE.
  POINT track_{};
};

LRESULT ToolTip::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      // Always a popup with a plain border, whatever style it was made with.
      const DWORD st = Style();
      ::SetWindowLong(hwnd, GWL_STYLE,
                      static_cast<LONG>((st & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME)) | WS_POPUP | WS_BORDER));
      ::SetWindowLong(hwnd, GWL_EXSTYLE,
                      ::GetWindowLong(hwnd, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE));
      return Default(msg, wp, lp);
    }
    // The tip never takes the mouse, so it can't come between the pointer and the tool it
    // describes.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      return Default(msg, wp, lp);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_TIMER:
      // Window timers repeat, so this one is stopped to fire once. The state is tested again
      // because it may have changed since the timer was set.
      if (wp == kShowTimer) {
        ::KillTimer(hwnd, kShowTimer);
        if (active_ && hover_ >= 0 && !quiet_) Show(hover_, nullptr);
      } else if (wp == kPopTimer) {
        quiet_ = true;  // quiet until the pointer leaves the tool
        Pop();
      }
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, kShowTimer);
      ::KillTimer(hwnd, kPopTimer);
      return Default(msg, wp, lp);
    case TTM_ACTIVATE:
      active_ = wp != 0;
      if (!active_) {
        ::KillTimer(hwnd, kShowTimer);
        Pop();
        // Forgetting the hovered tool makes the next mouse move after reactivation count as
        // entering it, which starts the delay afresh.
        hover_ = -1;
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // The time is a signed 16-bit value, so 32767 ms is the longest, and a negative one restores
      // the default.
      int ms = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
      if (ms < 0) ms = -1;
      switch (wp) {
        case TTDT_AUTOMATIC:
          initial_ = ms;
          // The same ratios as in Delay: an automatic time of 400 gives 4000 on screen and 80
          // between tools.
          autopop_ = ms < 0 ? -1 : ms * 10;
          reshow_ = ms < 0 ? -1 : ms / 5;
          break;
        case TTDT_INITIAL: initial_ = ms; break;
        case TTDT_AUTOPOP: autopop_ = ms; break;
        case TTDT_RESHOW: reshow_ = ms; break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return Delay(static_cast<DWORD>(wp));
    case TTM_ADDTOOL: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      if (!ti || ti->cbSize < kToolInfoMin) return FALSE;
      Tool t;
      Assign(&t, *ti, true);
      // Adding a tool with a known window and id replaces it in place, so indexes stay valid and
      // no duplicate arises.
      const int at = Find(ti);
      if (at >= 0) tools_[static_cast<std::size_t>(at)] = std::move(t);
      else tools_.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOL: {
      const int at = Find(reinterpret_cast<const TOOLINFOA*>(lp));
      if (at < 0) return 0;
      // Popped before the erase, because Pop still reads the tool from the list.
      if (shown_ == at) Pop();
      if (Dead()) return 0;
      tools_.erase(tools_.begin() + at);
      // Later tools move down one place: with tool 1 deleted, a shown_ of 3 becomes 2.
      if (shown_ > at) --shown_;
      if (hover_ == at) hover_ = -1;
      else if (hover_ > at) --hover_;
      return 0;
    }
    case TTM_NEWTOOLRECT: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      const int at = Find(ti);
      if (at >= 0) tools_[static_cast<std::size_t>(at)].rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFO: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      const int at = Find(ti);
      if (at < 0) return FALSE;
      Fill(tools_[static_cast<std::size_t>(at)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFO: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      const int at = Find(ti);
      // Replaces the stored tool, text included, but a tip already showing keeps the copy in
      // text_.
      if (at >= 0) Assign(&tools_[static_cast<std::size_t>(at)], *ti, true);
      return 0;
    }
    case TTM_UPDATETIPTEXT: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      const int at = Find(ti);
      if (at < 0) return 0;
      SetText(&tools_[static_cast<std::size_t>(at)], *ti);
      // A visible tip draws from text_, so that copy has to be renewed along with the tool.
      if (shown_ == at) {
        text_ = Text(tools_[static_cast<std::size_t>(at)], true);
        if (!Dead()) ::InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXT: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      const int at = Find(ti);
      if (at < 0 || !ti->lpszText) return 0;
      const std::string s = Text(tools_[static_cast<std::size_t>(at)], true);
      // wp is the buffer size in bytes; 0 means the customary kInfoText. Unlike Fill, this asks a
      // callback tool's window, and the result excludes the terminator.
      const std::size_t cap = wp ? static_cast<std::size_t>(wp) : kInfoText;
      const std::size_t n = CutAt(s, cap);
      std::memcpy(ti->lpszText, s.data(), n);
      ti->lpszText[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tools_.size());
    case TTM_ENUMTOOLS: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      if (!ti || wp >= tools_.size()) return FALSE;
      Fill(tools_[wp], ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOL: {
      if (shown_ < 0) return FALSE;
      // A null lp is allowed and just asks whether a tip is showing.
      if (auto* ti = reinterpret_cast<TOOLINFOA*>(lp)) Fill(tools_[static_cast<std::size_t>(shown_)], ti);
      return TRUE;
    }
    case TTM_HITTEST: {
      auto* hi = reinterpret_cast<TTHITTESTINFOA*>(lp);
      if (!hi) return FALSE;
      const int at = HitTool(hi->hwnd, hi->pt);
      if (at < 0) return FALSE;
      // The hit is reported even if the caller left cbSize too small to receive the tool's data.
      if (hi->ti.cbSize >= kToolInfoMin) Fill(tools_[static_cast<std::size_t>(at)], &hi->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<const POINT*>(lp);
      return p ? reinterpret_cast<LRESULT>(::WindowFromPoint(*p)) : 0;
    }
    case TTM_RELAYEVENT: Relay(reinterpret_cast<const MSG*>(lp)); return 0;
    case TTM_TRACKACTIVATE: {
      const int at = Find(reinterpret_cast<const TOOLINFOA*>(lp));
      // Shows at the last TTM_TRACKPOSITION, so that message should come first. An unknown tool is
      // ignored.
      if (wp && at >= 0) Show(at, &track_);
      else if (!wp) Pop();
      return 0;
    }
    case TTM_TRACKPOSITION:
      track_ = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // A tip already on screen follows at once; otherwise the position waits for the next
      // activation.
      if (shown_ >= 0) ::SetWindowPos(hwnd, nullptr, track_.x, track_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_SETTIPBKCOLOR: bk_ = static_cast<COLORREF>(wp); ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_SETTIPTEXTCOLOR: text_color_ = static_cast<COLORREF>(wp); ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return bk_;
    case TTM_GETTIPTEXTCOLOR: return text_color_;
    case TTM_SETMAXTIPWIDTH: {
      const int old = maxWidth_;
      // Takes effect on size at the next Show, since the visible tip isn't measured again here.
      maxWidth_ = static_cast<int>(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return maxWidth_;
    case TTM_SETMARGIN:
      if (lp) margin_ = *reinterpret_cast<const RECT*>(lp);
      return 0;
    case TTM_GETMARGIN:
      if (lp) *reinterpret_cast<RECT*>(lp) = margin_;
      return 0;
    case TTM_POP: Pop(); return 0;
    case TTM_UPDATE: ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return Default(msg, wp, lp);
  }
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeControl<ToolTip>); }

}  // namespace mfc::ctl
