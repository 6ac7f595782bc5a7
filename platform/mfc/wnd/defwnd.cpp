// DefWindowProc: the default processing of every message.
#include <algorithm>
#include <cstring>

#include "mfc/afxstr.h"
#include "mfc/wingdi.h"
#include "wnd_internal.h"

namespace mfc::wnd {
// Bits of the WINDOWPOS flags that WM_WINDOWPOSCHANGED below reads to leave out WM_SIZE or
// WM_MOVE.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

namespace {
// The desktop does not count as a parent, so messages handed up the parent chain stop below it.
bool HasParentWindow(const Window* w) { return w->IsChild() && w->parent && w->parent != Desktop(); }
// True for a window with a sizing border or one that is neither popup nor child. WS_CHILD with
// WS_THICKFRAME qualifies, a plain WS_POPUP does not.
bool WantsMinMax(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

// hbrBackground holds either a real brush handle or a system colour index plus one; the offset
// keeps colour 0 apart from "no brush". COLOR_WINDOW + 1 is 6, so it yields GetSysColorBrush(5).
// Null falls through and is returned as null.
HBRUSH ClassBrush(const Window* w) {
  if (!w->cls) return nullptr;
  HBRUSH b = w->cls->wc.hbrBackground;
  const auto v = reinterpret_cast<std::uintptr_t>(b);
  if (v >= 1 && v <= 31) return GetSysColorBrush(static_cast<int>(v) - 1);  // system colour + 1
  return b;
}

void PostChar(HWND h, WPARAM ch) { PostLocal(h, WM_CHAR, ch, 1); }
}  // namespace
}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

// A null, dead or desktop handle yields 0. The pointer w is good only until a message is sent,
// since a handler may destroy the window; cases that go on using it after SendLocal fetch it again
// with Get(h).
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      // A value below 0x10000 is an integer resource id, not a string pointer, and must not be
      // read as text.
      if (cs && cs->lpszName && reinterpret_cast<std::uintptr_t>(cs->lpszName) >= 0x10000) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // With wp set, rgrc[0] carries the proposed window rectangle in and the client rectangle
      // out; otherwise lp is a single RECT used the same way. The result goes through a local so
      // that NcCalc does not write over its own input.
      if (wp) {
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
        RECT c;
        NcCalc(w, p->rgrc[0], &c);
        p->rgrc[0] = c;
      } else if (lp) {
        RECT* r = reinterpret_cast<RECT*>(lp);
        RECT c;
        NcCalc(w, *r, &c);
        *r = c;
      }
      return 0;
    }
    case WM_NCHITTEST: return DefNcHitTest(w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: DefNcPaint(w); return 0;
    case WM_NCACTIVATE:
      // The state is stored even for a hidden window, so that a later frame paint shows the right
      // caption. WS_CAPTION is made of two bits, hence the comparison with the full mask:
      // WS_BORDER alone is no caption.
      w->ncActive = wp != 0;
      if (IsVisibleOnScreen(w) && (w->style & WS_CAPTION) == WS_CAPTION) DefNcPaint(w);
      return TRUE;
    case WM_NCLBUTTONDOWN: DefNcLButtonDown(w, wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendLocal(h, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if (wp == HTSYSMENU && (w->style & WS_SYSMENU))
        SendLocal(h, WM_SYSCOMMAND, SC_CLOSE, lp);
      return 0;
    case WM_NCRBUTTONUP: SendLocal(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), lp); return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // WM_RBUTTONUP carries client coordinates but WM_CONTEXTMENU wants screen ones. A click at
      // (10, 5) in a client area starting at (100, 200) is sent on as (110, 205). The nonclient
      // case above already has screen coordinates.
      RECT c = ClientScreenRect(w);
      SendLocal(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.x + c.left, p.y + c.top));
      return 0;
    }
    case WM_CONTEXTMENU: {
      // The message climbs until a handler keeps it or it reaches a window without a real parent;
      // wp still names the window first clicked. Just there can the system menu open, and just
      // over the caption or its icon.
      if (HasParentWindow(w)) return SendLocal(w->parent->h, WM_CONTEXTMENU, wp, lp);
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const LRESULT hit = DefNcHitTest(w, p);
      if ((hit == HTCAPTION || hit == HTSYSMENU) && (w->style & WS_SYSMENU)) TrackSystemMenu(w, p);
      return 0;
    }
    case WM_SETCURSOR: {
      // The parent is asked first; it ends the search by answering TRUE.
      if (HasParentWindow(w) && SendLocal(w->parent->h, WM_SETCURSOR, wp, lp)) return TRUE;
      // The parent's handler may have destroyed this window.
      if (!(w = Get(h))) return FALSE;
      // The cast to short restores negative hit codes: HTERROR is -2 and arrives as 0xFFFE in the
      // low word.
      const int hit = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
      const UINT mouse = HIWORD(static_cast<DWORD_PTR>(lp));
      if (hit == HTERROR) {
        // RouteInput sends HTERROR for a window whose root is disabled. Moves stay silent; a
        // button press beeps.
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (hit == HTCLIENT) {
        // Without a class cursor the answer is FALSE and the current cursor stays as it is.
        HCURSOR c = w->cls ? w->cls->wc.hCursor : nullptr;
        if (c) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      LPCSTR id = IDC_ARROW;
      switch (hit) {
        case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursor(nullptr, id));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if (HasParentWindow(w)) {
        // A nonzero answer from the parent decides; 0 leaves the decision to the default.
        const LRESULT r = SendLocal(w->parent->h, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // The high word is set for a minimized window, which takes no focus. Focus that is already
      // somewhere inside this window is left alone, so a control chosen earlier keeps it.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
        Window* f = Get(Current().focus);
        if (!f || Root(f) != w) SetFocus(h);
      }
      return 0;
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisibleOnScreen(w)) {
        // The caption is only marked here and drawn with later painting, unlike WM_NCACTIVATE,
        // which draws at once.
        w->ncPending = true;
        NotePaintPending(w, true);
      }
      return TRUE;
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      char* buf = reinterpret_cast<char*>(lp);
      // wp counts the terminator too, so a buffer of 5 takes at most 4 bytes of text.
      std::size_t n = std::min<std::size_t>(w->text.size(), wp - 1);
      // A cut never leaves half of a double-byte character.
      std::size_t i = 0;
      // Whole characters are counted until the next would not fit. For "A" followed by a two-byte
      // character and wp = 3, n is 2: i becomes 1, the next step would reach 3, so one byte is
      // copied and 1 returned.
      while (i < n) {
        const int step = mfc::GbkCharSize(w->text.data() + i, w->text.data() + w->text.size());
        if (i + static_cast<std::size_t>(step) > n) break;
        i += static_cast<std::size_t>(step);
      }
      std::memcpy(buf, w->text.data(), i);
      buf[i] = '\0';
      return static_cast<LRESULT>(i);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(static_cast<DWORD_PTR>(lp))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
      // The previous handle goes back to the sender; nothing here frees it. A wp other than
      // ICON_BIG sets the small icon.
      HICON old;
      if (wp == ICON_BIG) {
        old = w->iconBig;
        w->iconBig = reinterpret_cast<HICON>(lp);
      } else {
        old = w->iconSmall;
        w->iconSmall = reinterpret_cast<HICON>(lp);
      }
      if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisibleOnScreen(w)) {
        w->ncPending = true;
        NotePaintPending(w, true);
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      if (wp == ICON_BIG) return reinterpret_cast<LRESULT>(w->iconBig);
      if (wp == ICON_SMALL) return reinterpret_cast<LRESULT>(w->iconSmall);
      return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : w->iconBig);
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBrush(w);
      // Returning 0 reports that the background has not been erased. wp is the device context to
      // fill.
      if (!b || !wp) return 0;
      RECT r{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
      FillRect(reinterpret_cast<HDC>(wp), &r, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty BeginPaint and EndPaint pair validates the update region; without it WM_PAINT
      // would keep coming back.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_KEYF1: {
      HELPINFO hi{};
      hi.cbSize = sizeof hi;
      hi.iContextType = HELPINFO_WINDOW;
      hi.iCtrlId = w->IsChild() ? static_cast<int>(w->id) : 0;
      hi.hItemHandle = h;
      GetCursorPos(&hi.MousePos);
      // hi lives on this stack frame, which works because the message is sent and not posted.
      SendLocal(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      return 0;
    }
    case WM_HELP:
      // On to the parent of a child window, to the owner of a top-level one.
      if (HasParentWindow(w)) return SendLocal(w->parent->h, WM_HELP, wp, lp);
      if (!w->IsChild() && w->owner) return SendLocal(w->owner->h, WM_HELP, wp, lp);
      return 0;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SYSCOMMAND: return DefSysCommand(w, wp, lp);
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held. Alt+F4 closes the root window even when a child has the
      // focus.
      if (wp == VK_F4 && (lp & (1 << 29))) SendLocal(Root(w)->h, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR:
      if (wp == ' ' && (lp & (1 << 29))) {
        Window* r = Root(w);
        if (r->style & WS_SYSMENU) SendLocal(r->h, WM_SYSCOMMAND, SC_KEYMENU, ' ');
      }
      return 0;
    case WM_IME_CHAR:
      // An ANSI window receives a double-byte character as its lead byte, then its trail byte.
      if (wp > 0xFF) {
        // For wp = 0xB0A1 this posts 0xB0, then 0xA1; posting in the other order would break the
        // character.
        PostChar(h, (wp >> 8) & 0xFF);
        PostChar(h, wp & 0xFF);
      } else {
        PostChar(h, wp & 0xFF);
      }
      return 0;
    case WM_CANCELMODE:
      if (Current().capture == h) ReleaseCapture();
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* p = reinterpret_cast<WINDOWPOS*>(lp);
      // Minimized and maximized windows are exempt, as their size does not come from the tracking
      // limits.
      if (p && !(p->flags & SWP_NOSIZE) && WantsMinMax(w->style) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        MINMAXINFO mmi{};
        GetMinMax(w, &mmi);
        // The minimum is applied last and wins over a smaller maximum: with minimum 200 and
        // maximum 150, a request of 300 becomes 150, then 200.
        p->cx = std::max<int>(mmi.ptMinTrackSize.x, std::min<int>(p->cx, mmi.ptMaxTrackSize.x));
        p->cy = std::max<int>(mmi.ptMinTrackSize.y, std::min<int>(p->cy, mmi.ptMaxTrackSize.y));
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* p = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!p) return 0;
      if (!(p->flags & kSwpNoClientMove)) SendLocal(h, WM_MOVE, 0, MAKELPARAM(w->rcClient.left, w->rcClient.top));
      // The WM_MOVE handler may have destroyed the window.
      if (!(w = Get(h))) return 0;
      if (!(p->flags & kSwpNoClientSize) || (p->flags & SWP_FRAMECHANGED)) {
        const WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // If just the frame changed, WM_SIZE goes out for a minimized or maximized window but not
        // for a restored one.
        if (!(p->flags & kSwpNoClientSize) || kind != SIZE_RESTORED)
          SendLocal(h, WM_SIZE, kind,
                    MAKELPARAM(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The wheel arrives at the focus window and climbs from there, so a scrolling parent can use
      // what its child ignores.
      if (HasParentWindow(w)) return SendLocal(w->parent->h, msg, wp, lp);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      if (msg == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
      const int back = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_3DFACE;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(back));
      // This is a shared system brush, which the receiver must not delete.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_SETREDRAW:
      // redrawOff records that this message took WS_VISIBLE away. Turning redraw on restores the
      // bit just in that case, so a window hidden by other means stays hidden. Nothing is
      // invalidated here; the sender has to ask for the repaint.
      if (!wp) {
        if (w->Visible()) {
          w->style &= ~WS_VISIBLE;
          w->redrawOff = true;
        }
      } else if (w->redrawOff) {
        w->style |= WS_VISIBLE;
        w->redrawOff = false;
      }
      return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }
