// The default non-client area: frame widths per style, caption and caption
// buttons, painting, hit testing, the move and size loop and the system
// commands.
#include <algorithm>

#include "mfc/afxapp.h"
#include "mfc/wingdi.h"
#include "wnd_internal.h"

namespace mfc::wnd {

namespace {
int M(int i) { return GetSystemMetrics(i); }

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a plain non-zero test would take
// a window with just a border for a captioned one.
bool HasCaption(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
bool IsTool(const Window* w) { return (w->exStyle & WS_EX_TOOLWINDOW) != 0; }

}  // namespace

// The outer frame width (x, y) of a style.
POINT FrameSize(const Window* w) {
  // The order matters because the styles overlap: a captioned window also has the WS_DLGFRAME and
  // WS_BORDER bits. The thick frame therefore wins first, and a caption without it gets the dialog
  // frame.
  if (w->style & WS_THICKFRAME) return POINT{M(SM_CXFRAME), M(SM_CYFRAME)};
  if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) return POINT{M(SM_CXDLGFRAME), M(SM_CYDLGFRAME)};
  if (w->style & WS_BORDER) return POINT{M(SM_CXBORDER), M(SM_CYBORDER)};
  return POINT{0, 0};
}

namespace {
// The height includes the one-pixel line under the coloured band, which is why Layout and
// DefNcPaint work with one pixel less for the band.
int CaptionHeight(const Window* w) {
  if (!HasCaption(w)) return 0;
  return IsTool(w) ? M(SM_CYSMCAPTION) : M(SM_CYCAPTION);
}

// Caption parts in window coordinates.
struct CaptionLayout {
  RECT caption{};  // the coloured band
  RECT close{}, max{}, min{}, icon{};
  bool hasClose = false, hasMinMax = false, hasIcon = false;
};

// Places the parts from the right edge inwards. With a width of 200, a frame of 4, a caption
// height of 19 and a button metric of 18 by 18, the band is (4,4)-(196,22), buttons are 16 by 14,
// close is (178,6)-(194,20), max (160,6)-(176,20) and min (144,6)-(160,20).
CaptionLayout Layout(const Window* w) {
  CaptionLayout l;
  if (!HasCaption(w)) return l;
  const POINT f = FrameSize(w);
  const int W = w->Width();
  const int ch = CaptionHeight(w);
  l.caption = RECT{f.x, f.y, W - f.x, f.y + ch - 1};
  if (!(w->style & WS_SYSMENU)) return l;
  const bool tool = IsTool(w);
  const int bw = (tool ? M(SM_CXSMSIZE) : M(SM_CXSIZE)) - 2;
  const int bh = (tool ? M(SM_CYSMSIZE) : M(SM_CYSIZE)) - 4;
  const int top = l.caption.top + (ch - 1 - bh) / 2;
  l.hasClose = true;
  l.close = RECT{l.caption.right - 2 - bw, top, l.caption.right - 2, top + bh};
  // Either box style brings both buttons; the one whose style is absent is drawn inactive and
  // ignored on a click. Tool windows get neither.
  if (!tool && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    l.hasMinMax = true;
    l.max = RECT{l.close.left - 2 - bw, top, l.close.left - 2, top + bh};
    l.min = RECT{l.max.left - bw, top, l.max.left, top + bh};
  }
  if (!tool) {
    l.hasIcon = true;
    const int is = M(SM_CXSMICON);
    l.icon = RECT{l.caption.left + 2, l.caption.top + (ch - 1 - is) / 2, l.caption.left + 2 + is,
                  l.caption.top + (ch - 1 - is) / 2 + is};
  }
  return l;
}

// The window's own icons go before those of its class, and the small one before the big one at
// each level. Null means that no icon is drawn.
HICON SmallIcon(const Window* w) {
  if (w->iconSmall) return w->iconSmall;
  if (w->iconBig) return w->iconBig;
  if (w->cls && w->cls->wc.hIconSm) return w->cls->wc.hIconSm;
  if (w->cls) return w->cls->wc.hIcon;
  return nullptr;
}
}  // namespace

// Peels the layers off from the outside: frame, caption, edges, scroll bars. DefNcPaint draws them
// in the same order, so the two must change together. For an all-zero rectangle the result is the
// insets: a frame of 4 and a caption of 19 give (4, 23, -4, -4).
void NcCalc(const Window* w, const RECT& window, RECT* client) {
  RECT r = window;
  const POINT f = FrameSize(w);
  InflateRect(&r, -f.x, -f.y);
  r.top += CaptionHeight(w);
  if (w->exStyle & WS_EX_CLIENTEDGE) InflateRect(&r, -M(SM_CXEDGE), -M(SM_CYEDGE));
  if (w->exStyle & WS_EX_STATICEDGE) InflateRect(&r, -M(SM_CXBORDER), -M(SM_CYBORDER));
  if (w->style & WS_VSCROLL) r.right -= M(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) r.bottom -= M(SM_CYHSCROLL);
  // An empty input rectangle asks for the insets (AdjustWindowRect, MINMAXINFO).
  if (!(window.left == 0 && window.top == 0 && window.right == 0 && window.bottom == 0)) {
    // A window smaller than its decorations gets an empty client area rather than one with a
    // negative size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
  }
  *client = r;
}

// Works from screen coordinates and tests in order: outside, client, frame, caption, scroll bars.
// What is left over, such as a sunken edge, counts as border.
LRESULT DefNcHitTest(Window* w, POINT pt) {
  const RECT wr = WindowScreenRect(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  const RECT cr = ClientScreenRect(w);
  if (PtInRect(&cr, pt)) return HTCLIENT;
  // A minimized window has no sizing edges or buttons to hit, so what is not client area acts as
  // caption and can be dragged.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  const POINT p{pt.x - wr.left, pt.y - wr.top};
  const int W = w->Width(), H = w->Height();
  const POINT f = FrameSize(w);
  const bool inFrame = p.x < f.x || p.x >= W - f.x || p.y < f.y || p.y >= H - f.y;
  if (inFrame) {
    // A maximized window keeps its thick frame but must not be sized by it, so the frame then
    // counts as plain border.
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
      // Corners reach further along the edge than the frame is wide, to be easier to grab. With a
      // metric of 18 and a frame of 4 the reach is 22: on the left edge, y = 10 gives the top left
      // corner and y = 50 the left edge.
      const int cx = M(SM_CXSIZE) + f.x, cy = M(SM_CYSIZE) + f.y;
      if (p.x < f.x) return p.y < cy ? HTTOPLEFT : p.y >= H - cy ? HTBOTTOMLEFT : HTLEFT;
      if (p.x >= W - f.x) return p.y < cy ? HTTOPRIGHT : p.y >= H - cy ? HTBOTTOMRIGHT : HTRIGHT;
      if (p.y < f.y) return p.x < cx ? HTTOPLEFT : p.x >= W - cx ? HTTOPRIGHT : HTTOP;
      return p.x < cx ? HTBOTTOMLEFT : p.x >= W - cx ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    return HTBORDER;
  }
  if (HasCaption(w) && p.y < f.y + CaptionHeight(w)) {
    CaptionLayout l = Layout(w);
    if (l.hasClose && PtInRect(&l.close, p)) return HTCLOSE;
    if (l.hasMinMax && PtInRect(&l.max, p)) return HTMAXBUTTON;
    if (l.hasMinMax && PtInRect(&l.min, p)) return HTMINBUTTON;
    // The strip between the frame and the icon belongs to the icon as well.
    if (l.hasIcon && p.x < l.icon.right + 1) return HTSYSMENU;
    return HTCAPTION;
  }
  // Scroll bars, between the client area and the edges.
  RECT cl = cr;
  // Brings the client rectangle into window coordinates, to match p. The scroll bars lie directly
  // to its right and below it.
  OffsetRect(&cl, -wr.left, -wr.top);
  if ((w->style & WS_VSCROLL) && p.x >= cl.right && p.x < cl.right + M(SM_CXVSCROLL)) {
    // The box where both scroll bars meet works as a size grip if the window can be sized.
    if ((w->style & WS_HSCROLL) && p.y >= cl.bottom) return (w->style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTNOWHERE;
    if (p.y >= cl.top && p.y < cl.bottom) return HTVSCROLL;
  }
  if ((w->style & WS_HSCROLL) && p.y >= cl.bottom && p.y < cl.bottom + M(SM_CYHSCROLL) && p.x >= cl.left &&
      p.x < cl.right)
    return HTHSCROLL;
  return HTBORDER;
}

void DefNcPaint(Window* w) {
  const HWND h = w->h;
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  const int W = w->Width(), H = w->Height();
  RECT cl = w->rcClient;
  OffsetRect(&cl, -w->rcWindow.left, -w->rcWindow.top);
  // The window DC also covers the client area; without this exclusion the fills below could wipe
  // out what the window has drawn there.
  ExcludeClipRect(dc, cl.left, cl.top, cl.right, cl.bottom);
  RECT r{0, 0, W, H};
  const POINT f = FrameSize(w);
  if (w->style & WS_THICKFRAME) {
    // BF_ADJUST shrinks r past the two-pixel edge. From here on r is the part not yet painted, and
    // each layer must shrink it by its own width.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const bool active = w->ncActive;
    HBRUSH b = GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    // Starts at 2 for the pixels DrawEdge has used: a frame of 4 gets two more rings.
    for (int i = 2; i < f.x; ++i) {
      FrameRect(dc, &r, b);
      InflateRect(&r, -1, -1);
    }
  } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    for (int i = 2; i < f.x; ++i) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
      InflateRect(&r, -1, -1);
    }
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (HasCaption(w)) {
    CaptionLayout l = Layout(w);
    const bool active = w->ncActive;
    FillRect(dc, &l.caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // This line fills the last pixel row of the caption height, between the band and what lies
    // below.
    RECT line{l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
    int textLeft = l.caption.left + 2;
    if (l.hasIcon) {
      if (HICON ic = SmallIcon(w))
        DrawIconEx(dc, l.icon.left, l.icon.top, ic, l.icon.right - l.icon.left, l.icon.bottom - l.icon.top, 0, nullptr,
                   DI_NORMAL);
      textLeft = l.icon.right + 2;
    }
    int textRight = l.caption.right - 2;
    // The text ends before the leftmost button, which is min when the box buttons exist and close
    // otherwise.
    if (l.hasClose) textRight = (l.hasMinMax ? l.min.left : l.close.left) - 2;
    if (!w->text.empty()) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      RECT tr{textLeft, l.caption.top, textRight, l.caption.bottom};
      DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &tr,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      SelectObject(dc, old);
    }
    if (l.hasClose) {
      RECT b = l.close;
      DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    }
    if (l.hasMinMax) {
      RECT b = l.max;
      DrawFrameControl(dc, &b, DFC_CAPTION,
                       ((w->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                           ((w->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
      // Both box buttons show the restore picture while their own state is in force: max when
      // maximized, min when minimized.
      b = l.min;
      DrawFrameControl(dc, &b, DFC_CAPTION,
                       ((w->style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                           ((w->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
    }
    // Steps over the caption, so that the sunken edges below enclose only the area under it.
    r.top += CaptionHeight(w);
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (w->style & WS_VSCROLL) {
    RECT sb{cl.right, cl.top, cl.right + M(SM_CXVSCROLL), cl.bottom};
    FillRect(dc, &sb, GetSysColorBrush(COLOR_SCROLLBAR));
    // The limits keep the arrow boxes inside the bar when it is shorter than one arrow.
    RECT up{sb.left, sb.top, sb.right, std::min<LONG>(sb.bottom, sb.top + M(SM_CYVSCROLL))};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
    RECT dn{sb.left, std::max<LONG>(sb.top, sb.bottom - M(SM_CYVSCROLL)), sb.right, sb.bottom};
    DrawFrameControl(dc, &dn, DFC_SCROLL, DFCS_SCROLLDOWN);
  }
  if (w->style & WS_HSCROLL) {
    RECT sb{cl.left, cl.bottom, cl.right, cl.bottom + M(SM_CYHSCROLL)};
    FillRect(dc, &sb, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT lt{sb.left, sb.top, std::min<LONG>(sb.right, sb.left + M(SM_CXHSCROLL)), sb.bottom};
    DrawFrameControl(dc, &lt, DFC_SCROLL, DFCS_SCROLLLEFT);
    RECT rt{std::max<LONG>(sb.left, sb.right - M(SM_CXHSCROLL)), sb.top, sb.right, sb.bottom};
    DrawFrameControl(dc, &rt, DFC_SCROLL, DFCS_SCROLLRIGHT);
  }
  // Neither bar covers the square where they meet, so it is filled separately.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT corner{cl.right, cl.bottom, cl.right + M(SM_CXVSCROLL), cl.bottom + M(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
  ReleaseDC(h, dc);
}

// ---- the modal tracking loops: move, size and caption buttons ----

namespace {
// The kind decides what the code argument of RunTrackLoop means: a WMSZ_ edge for kSize, a
// hit-test code for kButton, and nothing for kMove.
enum class Track { kMove, kSize, kButton };

// One message of a tracking loop: false when the loop must end at once.
bool NextTrackMessage(ThreadState& t, MSG* m, bool* quit) {
  for (;;) {
    if (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
      if (m->message == WM_QUIT) {
        *quit = true;
        // The quit message has just been taken from the queue. Posting it again lets the outer
        // message loop see it and end too.
        PostQuitMessage(static_cast<int>(m->wParam));
        return false;
      }
      return true;
    }
    bool abort = false;
    if (IdleWait(t, &abort)) WaitForWork(t);
    // An abort returns false without setting quit and without a message in m.
    if (abort) return false;
  }
}

// Applies the whole distance from the start to the original rectangle, so rounding and clamping do
// not add up over many mouse moves.
RECT SizedRect(const RECT& orig, int edge, int dx, int dy, const MINMAXINFO& mmi) {
  RECT r = orig;
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  if (left) r.left += dx;
  if (right) r.right += dx;
  if (top) r.top += dy;
  if (bottom) r.bottom += dy;
  auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
  const int cw = clamp(r.right - r.left, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
  const int chh = clamp(r.bottom - r.top, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
  // The edge opposite the dragged one stays put when the size is clamped. For x from 100 to 300, a
  // left drag of 150 and a minimum of 120, the width of 50 becomes 120 and left becomes 180, while
  // right stays 300.
  if (left) r.left = r.right - cw;
  else r.right = r.left + cw;
  if (top) r.top = r.bottom - chh;
  else r.bottom = r.top + chh;
  return r;
}

// Runs its own message loop until the button is released, Escape or Return is pressed, or the
// capture or the window is lost. Handlers called from it may destroy the window, so w is fetched
// again from h before it is used after such a call.
void RunTrackLoop(Window* w, Track kind, int code, POINT start) {
  ThreadState& t = Current();
  const HWND h = w->h;
  const RECT orig = w->rcWindow;  // parent coordinates
  const POINT po = ScreenOrigin(w);
  MINMAXINFO mmi{};
  if (kind == Track::kSize) {
    GetMinMax(w, &mmi);
    if (!(w = Get(h))) return;
  }
  // The capture brings mouse messages from outside the window to h. Losing it is also the signal
  // to stop.
  SetCapture(h);
  if (kind != Track::kButton) SendLocal(h, WM_ENTERSIZEMOVE, 0, 0);
  // Must be matched by the decrement after the loop, so the loop may be left with break but not
  // with return.
  ++t.modalDepth;
  bool quit = false;
  bool released = false;
  POINT last = start;
  for (;;) {
    if (!Get(h) || GetCapture() != h) break;
    MSG m;
    if (!NextTrackMessage(t, &m, &quit)) break;
    if (!Get(h) || GetCapture() != h) {
      // The message is already out of the queue, so it is dispatched instead of lost. A button
      // release is dropped because it belongs to the tracking that has just ended.
      if (m.message != WM_LBUTTONUP && !AfxPreTranslateMessage(&m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      break;
    }
    const bool mine = m.hwnd == h;
    if (mine && m.message == WM_MOUSEMOVE) {
      last = m.pt;
      // For a button only the last position counts; it is compared with the button after the
      // release.
      if (kind == Track::kButton) continue;
      const int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
      RECT r = kind == Track::kMove ? RECT{orig.left + dx, orig.top + dy, orig.right + dx, orig.bottom + dy}
                                    : SizedRect(orig, code, dx, dy, mmi);
      RECT scr = r;
      // WM_MOVING and WM_SIZING carry screen coordinates, while the window position is kept in
      // those of the parent.
      OffsetRect(&scr, po.x, po.y);
      SendLocal(h, kind == Track::kMove ? WM_MOVING : WM_SIZING, kind == Track::kMove ? 0 : static_cast<WPARAM>(code),
                reinterpret_cast<LPARAM>(&scr));
      if (!(w = Get(h))) break;
      // The handler may have changed the rectangle, for instance to snap or limit it, and its
      // version is the one applied.
      r = scr;
      OffsetRect(&r, -po.x, -po.y);
      SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | (kind == Track::kMove ? SWP_NOSIZE : 0));
      continue;
    }
    if (mine && m.message == WM_LBUTTONUP) {
      last = m.pt;
      released = true;
      break;
    }
    if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE) {
      // Escape puts back the rectangle from before the drag. Return, below, ends the loop and
      // keeps the current one.
      if (kind != Track::kButton && (w = Get(h)))
        SetWindowPosInternal(w, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if ((m.message == WM_KEYDOWN) && m.wParam == VK_RETURN) break;
    // Other mouse messages for the window are swallowed, so that they do not start a second action
    // during the drag.
    if (mine && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    // Everything else flows as in any loop of the thread, its PreTranslateMessage included.
    if (!AfxPreTranslateMessage(&m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  --t.modalDepth;
  // Released only if still held, as the capture may have gone to another window.
  if (GetCapture() == h) ReleaseCapture();
  if (kind != Track::kButton) {
    if (Get(h)) SendLocal(h, WM_EXITSIZEMOVE, 0, 0);
    return;
  }
  // Ending by Escape, Return, quit or loss of capture leaves released false, so the button does
  // nothing.
  if (!released || quit || !(w = Get(h))) return;
  // The button acts only if the mouse is released over it; sliding off before releasing cancels
  // the click.
  if (DefNcHitTest(w, last) != code) return;
  UINT cmd = code == HTCLOSE ? SC_CLOSE : code == HTMINBUTTON ? SC_MINIMIZE : (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
  if ((code == HTMINBUTTON && !(w->style & WS_MINIMIZEBOX)) || (code == HTMAXBUTTON && !(w->style & WS_MAXIMIZEBOX))) return;
  // Sent as a message, so that the window procedure can handle or refuse the command before
  // DefSysCommand sees it.
  SendLocal(h, WM_SYSCOMMAND, cmd, MAKELPARAM(last.x, last.y));
}
}  // namespace

void DefNcLButtonDown(Window* w, WPARAM hit, POINT pt) {
  const HWND h = w->h;
  switch (static_cast<int>(hit)) {
    case HTCAPTION: {
      Window* top = Root(w);
      // Activation comes before the move and may run handlers that destroy the window, hence the
      // new lookup on the next line.
      if (top && top->h != Current().active && Activatable(top, false)) SetActiveInternal(top, true);
      // The hit code in the low four bits tells DefSysCommand that a mouse press started the move
      // and that the point is valid.
      if ((w = Get(h))) SendLocal(h, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, MAKELPARAM(pt.x, pt.y));
      break;
    }
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM: case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // The hit codes and the WMSZ_ edges run in the same order: HTBOTTOMRIGHT (17) minus HTLEFT
      // (10) plus WMSZ_LEFT (1) gives 8, WMSZ_BOTTOMRIGHT.
      SendLocal(h, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), MAKELPARAM(pt.x, pt.y));
      break;
    case HTSYSMENU:
      if (w->style & WS_SYSMENU) SendLocal(h, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, MAKELPARAM(pt.x, pt.y));
      break;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
      RunTrackLoop(w, Track::kButton, static_cast<int>(hit), pt);
      break;
    default: break;
  }
}

void TrackSystemMenu(Window* w, POINT pt) {
  const HWND h = w->h;
  HMENU m = GetSystemMenu(h, FALSE);
  if (!m) return;
  const DWORD s = w->style;
  const bool iconic = (s & WS_MINIMIZE) != 0, zoomed = (s & WS_MAXIMIZE) != 0;
  // The states are set on each opening because the same menu is reused while the window's style
  // changes. This happens before WM_INITMENU, so a handler has the last word.
  EnableMenuItem(m, SC_RESTORE, MF_BYCOMMAND | ((iconic || zoomed) ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(m, SC_MOVE, MF_BYCOMMAND | (!zoomed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(m, SC_SIZE, MF_BYCOMMAND | ((s & WS_THICKFRAME) && !zoomed && !iconic ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(m, SC_MINIMIZE, MF_BYCOMMAND | ((s & WS_MINIMIZEBOX) && !iconic ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(m, SC_MAXIMIZE, MF_BYCOMMAND | ((s & WS_MAXIMIZEBOX) && !zoomed ? MF_ENABLED : MF_GRAYED));
  SendLocal(h, WM_INITMENU, reinterpret_cast<WPARAM>(m), 0);
  if (!Get(h)) return;
  SendLocal(h, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(0, TRUE));
  if (!Get(h)) return;
  // The command must come back as a result: posted by TrackPopupMenu it would arrive as WM_COMMAND
  // instead of WM_SYSCOMMAND.
  const UINT cmd = static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, pt.x, pt.y, 0, h, nullptr));
  if (cmd && Get(h)) SendLocal(h, WM_SYSCOMMAND, cmd, MAKELPARAM(pt.x, pt.y));
}

LRESULT DefSysCommand(Window* w, WPARAM wp, LPARAM lp) {
  const HWND h = w->h;
  // The low four bits hold a hit code or an edge and are masked off: SC_MOVE + HTCAPTION is 0xF012
  // and becomes 0xF010.
  const UINT cmd = static_cast<UINT>(wp & 0xFFF0);
  const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (cmd) {
    case SC_CLOSE: SendLocal(h, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
    case SC_MOVE:
      // With low bits of 0 no mouse press came with the command, as when it was chosen from the
      // menu, so tracking starts at the cursor.
      if (!(w->style & WS_MAXIMIZE)) RunTrackLoop(w, Track::kMove, 0, (wp & 0xF) ? pt : CursorPos());
      break;
    case SC_SIZE:
      if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        // Without an edge in the command, the bottom right corner is the one that moves.
        const int edge = (wp & 0xF) ? static_cast<int>(wp & 0xF) : static_cast<int>(WMSZ_BOTTOMRIGHT);
        RunTrackLoop(w, Track::kSize, edge, (wp & 0xF) ? pt : CursorPos());
      }
      break;
    case SC_KEYMENU:
      // Only the space key opens the system menu here, just below the caption at the inner left
      // edge of the frame.
      if (lp == ' ') {
        RECT r = WindowScreenRect(w);
        const POINT f = FrameSize(w);
        TrackSystemMenu(w, POINT{r.left + f.x, r.top + f.y + CaptionHeight(w)});
      }
      break;
    case SC_MOUSEMENU: TrackSystemMenu(w, pt); break;
    default: break;
  }
  return 0;
}

}  // namespace mfc::wnd
