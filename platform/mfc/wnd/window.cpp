// Windows: creation and destruction, the tree, z-order, geometry,
// SetWindowPos and deferred positioning (showing windows and their
// placement are in showwindow.cpp, styles, text and properties in
// winattr.cpp).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "mfc/winbase.h"
#include "wnd_internal.h"

namespace mfc::wnd {

constexpr UINT kSwpNoClientSize = 0x0800;  // WINDOWPOS flags the layer adds for WM_WINDOWPOSCHANGED
constexpr UINT kSwpNoClientMove = 0x1000;

// Rectangles are kept in the parent's client coordinates, so the screen origin is the sum of the
// ancestors' client corners. With a top-level client at (100,130) and a panel client at (10,20)
// inside it, a control in the panel gets (110,150). A top-level window gets (0,0).
POINT ScreenOrigin(const Window* w) {
  POINT p{0, 0};
  for (const Window* a = w->parent; a && a != Desktop(); a = a->parent) {
    p.x += a->rcClient.left;
    p.y += a->rcClient.top;
  }
  return p;
}

RECT WindowScreenRect(const Window* w) {
  RECT r = w->rcWindow;
  POINT o = ScreenOrigin(w);
  OffsetRect(&r, o.x, o.y);
  return r;
}

RECT ClientScreenRect(const Window* w) {
  RECT r = w->rcClient;
  POINT o = ScreenOrigin(w);
  OffsetRect(&r, o.x, o.y);
  return r;
}

Window* Root(Window* w) {
  // Null and the desktop come back unchanged, and a window without a parent is its own root.
  if (!w || w == Desktop()) return w;
  while (w->parent && w->parent != Desktop()) w = w->parent;
  return w;
}

// The test is strict: a window is not its own ancestor. The desktop does count as an ancestor of
// whatever hangs below it.
bool IsAncestor(const Window* a, const Window* w) {
  if (!a || !w) return false;
  for (const Window* p = w->parent; p; p = p->parent)
    if (p == a) return true;
  return false;
}

bool IsVisibleOnScreen(const Window* w) {
  for (const Window* a = w; a && a != Desktop(); a = a->parent) {
    if (!a->Visible()) return false;
    // Only a minimised ancestor hides the window; its own WS_MINIMIZE does not count.
    if (a != w && (a->style & WS_MINIMIZE)) return false;
  }
  return true;
}

// A bare write: no style messages, no focus change and no protected bits, unlike SetWindowLongPtr.
void SetStyleBits(Window* w, DWORD style) { w->style = style; }

namespace {

bool IsTopLevel(const Window* w) { return w->parent == Desktop(); }

// The siblings list a window lives in; desktop lists are shared between threads.
struct SiblingLock {
  // Stays empty for a parent other than the desktop, so such child lists are used without a lock.
  std::unique_lock<std::mutex> l;
  explicit SiblingLock(Window* parent) {
    if (parent == Desktop()) l = std::unique_lock<std::mutex>(DesktopMutex());
  }
};

// Takes w out of the list only; w->parent keeps its value, and the caller must reset it where that
// matters.
void Unlink(Window* w) {
  if (!w->parent) return;
  SiblingLock lock(w->parent);
  auto& kids = w->parent->children;
  kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
}

bool IsTopmost(const Window* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// Places w in its parent's list by the insert-after value; answers whether the order changed.
bool PlaceZ(Window* w, HWND after, bool ownerOrder) {
  Window* parent = w->parent;
  SiblingLock lock(parent);
  auto& kids = parent->children;
  // Compared at the end, because removing and reinserting may well put w back where it was.
  const std::vector<Window*> before = kids;
  // w leaves the list first, so the positions found below are for a list without it. Its own
  // handle as the insert-after value is therefore not found and takes the fallback.
  kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
  const bool desk = parent == Desktop();
  // The front of the list is the top of the z-order, and on the desktop the topmost windows form
  // the leading run. This is the first slot below them.
  auto firstNonTopmost = [&]() {
    return std::find_if(kids.begin(), kids.end(), [](Window* x) { return !IsTopmost(x); });
  };
  if (after == HWND_TOPMOST) {
    // Only children of the desktop gain the topmost bit; another window just moves to the front.
    if (desk) w->exStyle |= WS_EX_TOPMOST;
    kids.insert(kids.begin(), w);
  } else if (after == HWND_NOTOPMOST) {
    w->exStyle &= ~WS_EX_TOPMOST;
    kids.insert(desk ? firstNonTopmost() : kids.begin(), w);
  } else if (after == HWND_BOTTOM) {
    w->exStyle &= ~WS_EX_TOPMOST;
    kids.push_back(w);
  } else if (after == HWND_TOP) {
    // An ordinary top-level goes below the topmost run: with T1 and T2 topmost, raising B in [T1,
    // T2, A, B] gives [T1, T2, B, A].
    kids.insert(desk && !IsTopmost(w) ? firstNonTopmost() : kids.begin(), w);
  } else {
    auto it = std::find_if(kids.begin(), kids.end(), [&](Window* x) { return x->h == after; });
    // An unknown sibling handle is treated like HWND_TOP.
    if (it == kids.end()) {
      kids.insert(desk && !IsTopmost(w) ? firstNonTopmost() : kids.begin(), w);
    } else {
      // w takes over the topmost state of the window it is put behind, which keeps the topmost run
      // unbroken.
      if (desk) {
        if (IsTopmost(*it)) w->exStyle |= WS_EX_TOPMOST;
        else w->exStyle &= ~WS_EX_TOPMOST;
      }
      kids.insert(it + 1, w);
    }
  }
  // Owned top-levels stay above their owner.
  if (desk && ownerOrder && (after == HWND_TOP || after == HWND_TOPMOST)) {
    std::vector<Window*> owned;
    for (Window* x : kids) {
      // The owner chain is followed to its end, so windows owned indirectly are raised too.
      for (Window* o = x->owner; o; o = o->owner)
        if (o == w) {
          owned.push_back(x);
          break;
        }
    }
    if (!owned.empty()) {
      kids.erase(std::remove_if(kids.begin(), kids.end(),
                                [&](Window* x) { return std::find(owned.begin(), owned.end(), x) != owned.end(); }),
                 kids.end());
      // The owned windows go right before w in their present order: [W, A, O1, B, O2] becomes [O1,
      // O2, W, A, B].
      auto pos = std::find(kids.begin(), kids.end(), w);
      kids.insert(pos, owned.begin(), owned.end());
    }
  }
  return kids != before;
}

void InvalidateUncovered(Window* w, const RECT& oldWindow) {
  // What a child covered is painted again by its parent and the siblings there.
  if (IsTopLevel(w)) return;
  Window* p = w->parent;
  // Nothing needs repainting under a parent that is not on screen.
  if (!IsVisibleOnScreen(p)) return;
  Region rg(oldWindow);  // already in the parent's client coordinates
  InvalidateInternal(p, &rg, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace

// Settles the request first, then lets WM_WINDOWPOSCHANGING edit it, asks WM_NCCALCSIZE for the
// client area, stores the result, and finally repaints, notifies and activates. Handlers run in
// between and may destroy the window, so the handle is looked up after those messages before w is
// used again.
BOOL SetWindowPosInternal(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!w || w == Desktop()) return FALSE;
  const HWND h = w->h;
  // Coordinates the caller marked as ignored are replaced by the current ones, so the arithmetic
  // and messages below carry real values.
  if (flags & SWP_NOMOVE) {
    x = w->rcWindow.left;
    y = w->rcWindow.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = w->Width();
    cy = w->Height();
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  // Moves and sizes that change nothing are turned into their "no" flags, so later steps can go by
  // the flags alone.
  if (!(flags & SWP_NOMOVE) && x == w->rcWindow.left && y == w->rcWindow.top) flags |= SWP_NOMOVE;
  if (!(flags & SWP_NOSIZE) && cx == w->Width() && cy == w->Height()) flags |= SWP_NOSIZE;
  if ((flags & SWP_SHOWWINDOW) && w->Visible()) flags &= ~SWP_SHOWWINDOW;
  if ((flags & SWP_HIDEWINDOW) && !w->Visible()) flags &= ~SWP_HIDEWINDOW;
  if (!(flags & SWP_NOZORDER)) {
    // Only a change of order counts as a z-order change.
    SiblingLock lock(w->parent);
    auto& kids = w->parent->children;
    auto it = std::find(kids.begin(), kids.end(), w);
    bool same = false;
    if (it != kids.end()) {
      // Asks whether w already sits where PlaceZ would put it. For HWND_TOP, an ordinary top-level
      // right below the topmost run is as high as it can get. The step back to it - 1 is reached
      // only when w is not first.
      if (after == HWND_TOP) same = it == kids.begin() || (IsTopLevel(w) && !IsTopmost(w) && IsTopmost(*(it - 1)));
      else if (after == HWND_BOTTOM) same = it + 1 == kids.end() && !IsTopmost(w);
      else if (after == HWND_TOPMOST) same = IsTopmost(w) && it == kids.begin();
      else if (after == HWND_NOTOPMOST) same = !IsTopmost(w) && (it == kids.begin() || IsTopmost(*(it - 1)));
      else same = it != kids.begin() && (*(it - 1))->h == after;
    }
    // Top-levels being raised still go through PlaceZ even when already in place, because their
    // owned windows may have to be brought above them.
    if (same && !(IsTopLevel(w) && (after == HWND_TOP || after == HWND_TOPMOST))) flags |= SWP_NOZORDER;
  }
  WINDOWPOS pos{h, after, x, y, cx, cy, flags};
  const UINT changes = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // Decided before the handler sees the request; such a call can still activate the window below.
  const bool nothing = (flags & changes) == changes && !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
  if (!nothing && !(flags & SWP_NOSENDCHANGING)) {
    SendLocal(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Get(h)) return FALSE;
    // The handler may have edited the structure, so negative sizes are cut again.
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;
    // The numbers decide, not the handler's flags: changed coordinates clear SWP_NOMOVE even if
    // the handler set it.
    if (pos.x == w->rcWindow.left && pos.y == w->rcWindow.top) pos.flags |= SWP_NOMOVE;
    else pos.flags &= ~SWP_NOMOVE;
    if (pos.cx == w->Width() && pos.cy == w->Height()) pos.flags |= SWP_NOSIZE;
    else pos.flags &= ~SWP_NOSIZE;
  }
  flags = pos.flags;
  // With nothing to change, activation is the only effect left, and SWP_NOACTIVATE suppresses that
  // too.
  if (nothing) {
    if (!(flags & SWP_NOACTIVATE) && IsTopLevel(w) && w->Visible() && Activatable(w, true)) SetActiveInternal(w, false);
    return TRUE;
  }
  const RECT oldWindow = w->rcWindow;
  const RECT oldClient = w->rcClient;
  const RECT oldScreen = WindowScreenRect(w);
  const bool wasOnScreen = IsVisibleOnScreen(w);
  RECT newWindow{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  RECT newClient = oldClient;
  if (!(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE) || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // The first rectangle goes in as the new window area and comes back as the new client area;
    // the other two tell the handler the old window and client areas.
    p.rgrc[0] = newWindow;
    p.rgrc[1] = oldWindow;
    p.rgrc[2] = oldClient;
    p.lppos = &pos;
    SendLocal(h, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (!Get(h)) return FALSE;
    newClient = p.rgrc[0];
    // A frame wider than the window turns the client area inside out. For a window 10 wide with
    // borders of 8, left is 8 and right is 2, so right becomes 8 and the client is empty.
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  }
  w->rcWindow = newWindow;
  w->rcClient = newClient;
  // Uses the insert-after value from the structure, so a change made by the handler takes effect.
  if (!(flags & SWP_NOZORDER)) PlaceZ(w, pos.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
  if (flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    w->everShown = true;
  }
  if (flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    ClearWindowState(w);
  }
  // Measured from the rectangles, so only a real change of size makes a top-level resize its
  // surface.
  const bool sized = (oldWindow.right - oldWindow.left) != w->Width() || (oldWindow.bottom - oldWindow.top) != w->Height();
  if (IsTopLevel(w) && sized) ResizeSurface(w);
  const bool onScreen = IsVisibleOnScreen(w);
  if (!(flags & SWP_NOREDRAW)) {
    // Hiding, moving or resizing a child may expose what lay under its old rectangle.
    if (wasOnScreen && (!onScreen || !(flags & SWP_NOMOVE) || sized)) InvalidateUncovered(w, oldWindow);
    const bool clientSized = (oldClient.right - oldClient.left) != (newClient.right - newClient.left) ||
                             (oldClient.bottom - oldClient.top) != (newClient.bottom - newClient.top);
    // A plain move repaints a child in full but not a top-level, which has a surface of its own.
    if (onScreen && ((flags & SWP_SHOWWINDOW) || sized || clientSized || (flags & SWP_FRAMECHANGED) ||
                     (!IsTopLevel(w) && !(flags & SWP_NOMOVE)))) {
      InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    if (onScreen && !IsTopLevel(w) && !(flags & SWP_NOZORDER)) {
      InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  } else if (flags & SWP_FRAMECHANGED) {
    // No redraw was wanted, so the changed frame is only noted on the window.
    w->ncPending = true;
  }
  (void)oldScreen;
  // WM_WINDOWPOSCHANGED tells which parts of the client area moved or changed size.
  WINDOWPOS done = pos;
  done.flags = flags;
  // The client counts as unmoved only if its offset inside the frame is also the same. A frame top
  // growing from 30 to 50 moves the client although the window stays put.
  if (newClient.left - newWindow.left == oldClient.left - oldWindow.left &&
      newClient.top - newWindow.top == oldClient.top - oldWindow.top && (flags & SWP_NOMOVE))
    done.flags |= kSwpNoClientMove;
  if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
      newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
    done.flags |= kSwpNoClientSize;
  // Sent as soon as one flag reports a change, including the two client flags worked out above.
  if (!(done.flags & SWP_NOMOVE) || !(done.flags & SWP_NOSIZE) || (done.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) ||
      !(done.flags & SWP_NOZORDER) || !(done.flags & kSwpNoClientMove) || !(done.flags & kSwpNoClientSize))
    SendLocal(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  w = Get(h);
  // The positioning was carried out, so the call succeeds even if the handler destroyed the
  // window.
  if (!w) return TRUE;
  if (IsTopLevel(w)) {
    // Hiding the active window passes activation on. Otherwise a visible top-level is activated
    // unless SWP_NOACTIVATE was given.
    if ((flags & SWP_HIDEWINDOW) && Current().active == h) ActivateOther(w);
    else if (!(flags & SWP_NOACTIVATE) && w->Visible() && Activatable(w, true)) SetActiveInternal(w, false);
  }
  return TRUE;
}

namespace {

int Metric(int index) { return GetSystemMetrics(index); }

// The minimum is applied last and wins a conflict: width 300 with maximum 100 and minimum 120
// gives 100, then 120.
void ClampMinMax(Window* w, int* cx, int* cy) {
  MINMAXINFO mmi{};
  GetMinMax(w, &mmi);
  *cx = std::max<int>(mmi.ptMinTrackSize.x, std::min<int>(*cx, mmi.ptMaxTrackSize.x));
  *cy = std::max<int>(mmi.ptMinTrackSize.y, std::min<int>(*cy, mmi.ptMaxTrackSize.y));
}

// True for windows with a sizing frame and for plain overlapped ones; popups and children without
// that frame keep the size asked for.
bool WantsMinMax(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

void CreateSurfaceFor(Window* w) {
  if (w->parent == Desktop()) SetupSurface(w);
}

}  // namespace

void GetMinMax(Window* w, MINMAXINFO* mmi) {
  // Defaults: the screen plus the frame that hangs off it when maximised.
  RECT client{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
  // A child is maximised within its parent's client area, not the screen.
  if (w->parent && w->parent != Desktop()) {
    client = RECT{0, 0, w->parent->rcClient.right - w->parent->rcClient.left,
                  w->parent->rcClient.bottom - w->parent->rcClient.top};
  }
  const POINT f = FrameSize(w);
  const int fx = f.x, fy = f.y;
  // On a 1920 by 1080 screen with a frame of 8 this gives 1936 by 1096, placed at (-8,-8), so the
  // frame lies just outside the edges.
  mmi->ptMaxSize = POINT{client.right - client.left + 2 * fx, client.bottom - client.top + 2 * fy};
  mmi->ptMaxPosition = POINT{-fx, -fy};
  mmi->ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
  mmi->ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
  // Sent last, so the window procedure can override each default filled in above.
  SendLocal(w->h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
}

}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

HWND GetDesktopWindow() { return Desktop()->h; }

// Links the window into the tree before its first message, then sends WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, WM_SIZE and WM_MOVE, and shows it last. A handler may destroy the window at any of
// these steps, so the handle is checked after them and null is returned if it is gone.
HWND CreateWindowEx(DWORD ex, LPCSTR className, LPCSTR name, DWORD style, int x, int y, int cx, int cy,
                    HWND hParent, HMENU hMenu, HINSTANCE inst, LPVOID param) {
  ThreadState& t = Current();
  InstallComposer();
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  Window* parent = Desktop();
  Window* owner = nullptr;
  if (style & WS_CHILD) {
    parent = Get(hParent);
    if (!parent) return nullptr;
  } else if (hParent && hParent != HWND_MESSAGE) {
    Window* p = Get(hParent);
    if (!p) return nullptr;
    // For a window without WS_CHILD the given handle names an owner, not a parent. It is raised to
    // its top-level window, and the desktop counts as no owner.
    owner = p == Desktop() ? nullptr : Root(p);
  }
  // A parent already marked by MarkDestroying takes no new children.
  if (parent != Desktop() && parent->destroying) return nullptr;
  const bool top = parent == Desktop() && !(style & WS_CHILD);
  if (top) {
    style |= WS_CLIPSIBLINGS;
    if (!(style & WS_POPUP)) style |= WS_CAPTION;
  }
  if ((ex & WS_EX_DLGMODALFRAME) || ((style & (WS_DLGFRAME | WS_THICKFRAME)) && !(style & WS_CHILD)))
    ex |= WS_EX_WINDOWEDGE;
  // Default positions and sizes of overlapped windows.
  if (x == CW_USEDEFAULT) {
    // CW_USEDEFAULT in x replaces y as well, whatever y holds; cx does the same for cy below.
    x = top && !(style & WS_POPUP) ? 40 : 0;
    y = top && !(style & WS_POPUP) ? 40 : 0;
  }
  if (cx == CW_USEDEFAULT) {
    // Three quarters of the screen: 1920 by 1080 gives 1440 by 810. Popups and children get an
    // empty size instead.
    cx = top && !(style & WS_POPUP) ? Metric(SM_CXSCREEN) * 3 / 4 : 0;
    cy = top && !(style & WS_POPUP) ? Metric(SM_CYSCREEN) * 3 / 4 : 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;

  auto* w = new Window;
  w->tid = t.tid;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // The visible, minimised and maximised bits are held back, since the window must not count as
  // shown before it is built. The local style keeps them for the ShowWindow calls at the end.
  w->style = style & ~WS_VISIBLE & ~(WS_MINIMIZE | WS_MAXIMIZE);
  // PlaceZ adds the topmost bit below, together with the matching list position.
  w->exStyle = ex & ~WS_EX_TOPMOST;
  w->parent = parent;
  w->owner = owner;
  w->hInstance = inst;
  w->extra.assign(static_cast<std::size_t>(cls->wc.cbWndExtra), 0);
  if (style & WS_CHILD) w->id = reinterpret_cast<UINT_PTR>(hMenu);
  else w->menu = hMenu;
  w->rcWindow = RECT{x, y, x + cx, y + cy};
  // Provisional: until WM_NCCALCSIZE answers, the client area equals the window area.
  w->rcClient = w->rcWindow;
  // A plain delete is enough on failure, because no list refers to the window yet.
  if (!Insert(w)) {
    delete w;
    return nullptr;
  }
  const HWND h = w->h;
  {
    // The lock must end with this block: PlaceZ takes the same non-recursive mutex.
    SiblingLock lock(parent);
    parent->children.insert(parent->children.begin(), w);
  }
  if (ex & WS_EX_TOPMOST) PlaceZ(w, HWND_TOPMOST, false);
  else if (parent == Desktop()) PlaceZ(w, HWND_TOP, false);
  CreateSurfaceFor(w);
  AttachPendingCreate(t, w);  // PreSubclassWindow of the framework object being created

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = hMenu;
  cs.hwndParent = hParent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = name;
  cs.lpszClass = className;
  cs.dwExStyle = ex;

  // The limits are applied after cs was filled in, so the create messages carry the size from
  // before this clamp.
  if (WantsMinMax(style)) {
    int ncx = cx, ncy = cy;
    ClampMinMax(w, &ncx, &ncy);
    if (!Get(h)) return nullptr;
    cx = ncx;
    cy = ncy;
    w->rcWindow = RECT{x, y, x + cx, y + cy};
    w->rcClient = w->rcWindow;
  }
  // A refusal in WM_NCCREATE means WM_CREATE was never sent, so the window is taken apart here
  // without WM_DESTROY and gets only WM_NCDESTROY.
  if (!SendLocal(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Get(h)) {
      // Set first, so a DestroyWindow call from the handler returns at once instead of starting a
      // second teardown.
      w->destroying = true;
      Deliver(w, WM_NCDESTROY, 0, 0);
      Unlink(w);
      for (auto it = t.timers.begin(); it != t.timers.end();) it = it->hwnd == h ? t.timers.erase(it) : it + 1;
      Remove(w);
      w->destroyed = true;
      ReleaseIfDone(w);
    }
    return nullptr;
  }
  if (!Get(h)) return nullptr;
  {
    // With FALSE as wParam the message carries a single rectangle: window area in, client area
    // out.
    RECT r = w->rcWindow;
    SendLocal(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if (!Get(h)) return nullptr;
    w->rcClient = r;
  }
  // By now the window is complete, so a refusal goes through the ordinary DestroyWindow path with
  // all its messages.
  if (SendLocal(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (Get(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!Get(h)) return nullptr;
  SendLocal(h, WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
  if (!Get(h)) return nullptr;
  SendLocal(h, WM_MOVE, 0, MAKELPARAM(w->rcClient.left, w->rcClient.top));
  if (!Get(h)) return nullptr;
  // Taken before the window is maximised or minimised below, so it records the normal placement.
  w->normalRect = w->rcWindow;
  if (style & WS_MAXIMIZE) ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  else if (style & WS_MINIMIZE) ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
  if (!Get(h)) return nullptr;
  // Skipped if maximising or minimising has already made the window visible.
  if ((style & WS_VISIBLE) && !w->Visible()) ShowWindow(h, SW_SHOW);
  return Get(h) ? h : nullptr;
}

HWND CreateWindowExA(DWORD ex, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                     HMENU menu, HINSTANCE inst, LPVOID param) {
  return CreateWindowEx(ex, cls, name, style, x, y, cx, cy, parent, menu, inst, param);
}
HWND CreateWindow(LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE inst, LPVOID param) {
  return CreateWindowEx(0, cls, name, style, x, y, cx, cy, parent, menu, inst, param);
}

namespace {
// Marks the whole subtree before any message is sent, so a handler calling DestroyWindow on one of
// these windows gets TRUE and nothing is torn down twice.
void MarkDestroying(Window* w) {
  w->destroying = true;
  for (Window* c : w->children) MarkDestroying(c);
}

// Top-down pass: a parent hears WM_DESTROY while its children still exist.
void SendDestroy(HWND h) {
  Window* w = Get(h);
  if (!w) return;
  ClearWindowState(w);
  SendLocal(h, WM_DESTROY, 0, 0);
  w = Get(h);
  if (!w) return;
  // Handles are copied because handlers may change the child list; a child that has gone is
  // skipped by the lookup in the recursive call.
  std::vector<HWND> kids;
  for (Window* c : w->children) kids.push_back(c->h);
  for (HWND c : kids) SendDestroy(c);
}

// Bottom-up pass after SendDestroy. For a parent P with a child C the order is WM_DESTROY to P,
// then C, followed by WM_NCDESTROY to C, then P.
void FinalDestroy(HWND h) {
  Window* w = Get(h);
  if (!w) return;
  std::vector<HWND> kids;
  for (Window* c : w->children) kids.push_back(c->h);
  for (HWND c : kids) FinalDestroy(c);
  w = Get(h);
  if (!w) return;
  SendLocal(h, WM_NCDESTROY, 0, 0);
  w = Get(h);
  if (!w) return;
  ThreadState& t = Current();
  t.timers.erase(std::remove_if(t.timers.begin(), t.timers.end(), [&](const TimerRec& tm) { return tm.hwnd == h; }),
                 t.timers.end());
  ClearWindowState(w);
  // The thread's state must not go on naming a handle that is about to disappear.
  if (t.focus == h) t.focus = nullptr;
  if (t.active == h) t.active = nullptr;
  if (t.capture == h) t.capture = nullptr;
  if (w->sysMenu) DestroyMenu(w->sysMenu);
  w->sysMenu = nullptr;
  // Children still listed lose their parent pointer, so none of them refers to a removed window.
  for (Window* c : w->children) c->parent = nullptr;
  w->children.clear();
  Unlink(w);
  // Owned windows that outlive their owner lose it.
  {
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* x : Desktop()->children)
      if (x->owner == w) x->owner = nullptr;
  }
  Remove(w);
  w->destroyed = true;
  ReleaseIfDone(w);
}
}  // namespace

BOOL DestroyWindow(HWND h) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  // Covers repeated calls from handlers while the destruction is already under way.
  if (w->destroying) return TRUE;
  ThreadState& t = Current();
  MarkDestroying(w);
  // The window is hidden while it is still intact, so the area it covered is repainted by the
  // normal positioning path.
  if (w->Visible()) {
    if (w->IsChild()) {
      SendLocal(h, WM_SHOWWINDOW, FALSE, 0);
      if (Get(h)) SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!Get(h)) return TRUE;
  if (t.active == h) ActivateOther(w);
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Only handles are gathered under the lock; destroying the windows takes the same mutex again.
    // Owned windows of other threads are left alive and merely lose their owner in FinalDestroy.
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* x : Desktop()->children)
      if (x->owner == w && x->tid == t.tid) owned.push_back(x->h);
  }
  for (HWND o : owned) DestroyWindow(o);
  SendDestroy(h);
  FinalDestroy(h);
  return TRUE;
}

BOOL IsWindow(HWND h) {
  if (Window* w = Get(h)) return !w->destroyed;
  return IsLive(h) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) {
  // All windows report the same fixed process id; the desktop belongs to no thread and gives 0.
  if (pid) *pid = 1;
  if (h == Desktop()->h) return 0;
  return OwnerThread(h);
}

// ---- tree ----

HWND GetParent(HWND h) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return nullptr;
  if (w->IsChild()) return w->parent ? w->parent->h : nullptr;
  // Only a popup reports its owner here. An overlapped window that has an owner still gets null;
  // GW_OWNER is the way to ask for it.
  if (w->style & WS_POPUP) return w->owner ? w->owner->h : nullptr;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = Get(child);
  if (!w || w == Desktop()) return nullptr;
  Window* p = newParent ? Get(newParent) : Desktop();
  // A window cannot move under itself or one of its own descendants, which would close the tree
  // into a loop.
  if (!p || p == w || IsAncestor(w, p)) return nullptr;
  Window* old = w->parent;
  const bool was = w->Visible();
  // Hidden while it changes place, so both the old and the new surroundings are repainted;
  // SW_SHOWNA later shows it without activating it.
  if (was) ShowWindow(child, SW_HIDE);
  if (!Get(child)) return nullptr;
  Unlink(w);
  // The stored rectangle keeps its numbers and is read relative to the new parent from here on;
  // WS_CHILD is not touched either.
  w->parent = p;
  {
    SiblingLock lock(p);
    p->children.insert(p->children.begin(), w);
  }
  if (p == Desktop()) {
    // Only direct children of the desktop have a surface, so it is made or dropped along with the
    // move.
    if (!w->surface) SetupSurface(w);
  } else {
    w->surface.reset();
  }
  if (was) ShowWindow(child, SW_SHOWNA);
  return old ? old->h : nullptr;
}

HWND GetAncestor(HWND h, UINT flags) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return nullptr;
  switch (flags) {
    // The true tree parent, so a top-level window gets the desktop here, where GetParent gives its
    // owner or null.
    case GA_PARENT: return w->parent ? w->parent->h : nullptr;
    case GA_ROOT: return Root(w)->h;
    case GA_ROOTOWNER: {
      // Climbs in turns from a window to its root and from there to the owner, until a root
      // without an owner is reached.
      Window* r = Root(w);
      while (r->owner) r = Root(r->owner);
      return r->h;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND h, UINT cmd) {
  Window* w = Get(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) {
    SiblingLock lock(w);
    return w->children.empty() ? nullptr : w->children.front()->h;
  }
  if (cmd == GW_OWNER) return w->owner ? w->owner->h : nullptr;
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  if (!w->parent) return nullptr;
  // Held while the neighbours are read, as the desktop list is shared between threads.
  SiblingLock lock(w->parent);
  auto& kids = w->parent->children;
  if (kids.empty()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return kids.front()->h;
    case GW_HWNDLAST: return kids.back()->h;
    case GW_HWNDNEXT: {
      auto it = std::find(kids.begin(), kids.end(), w);
      // Next means lower in the z-order, since the front of the list is the top.
      return (it == kids.end() || it + 1 == kids.end()) ? nullptr : (*(it + 1))->h;
    }
    case GW_HWNDPREV: {
      auto it = std::find(kids.begin(), kids.end(), w);
      return (it == kids.end() || it == kids.begin()) ? nullptr : (*(it - 1))->h;
    }
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND h) { return GetWindow(h ? h : GetDesktopWindow(), GW_CHILD); }
HWND GetNextWindow(HWND h, UINT cmd) { return GetWindow(h, cmd); }

BOOL IsChild(HWND parent, HWND h) {
  Window* p = Get(parent);
  Window* w = Get(h);
  if (!p || !w || p == Desktop()) return FALSE;
  // The climb ends at the first window that is not a child, so a popup is never reported as
  // belonging to its owner.
  for (Window* a = w; a && a->IsChild(); a = a->parent)
    if (a->parent == p) return TRUE;
  return FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  Window* p = parent ? Get(parent) : Desktop();
  if (!p || !fn) return FALSE;
  std::vector<HWND> all;
  // Depth first: each child is followed by its own descendants before the next sibling.
  std::function<void(Window*)> walk = [&](Window* x) {
    for (Window* c : x->children) {
      all.push_back(c->h);
      walk(c);
    }
  };
  {
    SiblingLock lock(p);
    walk(p);
  }
  // The callbacks run without the lock on copied handles, so they may create or destroy windows.
  // Handles that died meanwhile are skipped, and a zero answer stops the walk with FALSE.
  for (HWND c : all)
    if (IsWindow(c) && !fn(c, lp)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD tid, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* w : Desktop()->children)
      if (w->tid == tid) tops.push_back(w->h);
  }
  for (HWND h : tops)
    if (IsWindow(h) && !fn(h, lp)) return FALSE;
  return TRUE;
}

// Covers the top-levels of the calling thread only.
BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) { return EnumThreadWindows(mfc::CurrentThreadId(), fn, lp); }

HWND GetDlgItem(HWND dlg, int id) {
  Window* w = Get(dlg);
  if (!w) return nullptr;
  // Looks at direct children only, and the front one wins if ids repeat. The id is widened through
  // UINT, so -1 matches a stored 0xFFFFFFFF.
  for (Window* c : w->children)
    if (c->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return c->h;
  return nullptr;
}

int GetDlgCtrlID(HWND h) {
  Window* w = Get(h);
  if (!w || !w->IsChild()) return 0;
  return static_cast<int>(w->id);
}

namespace mfc::wnd {
// The deepest visible window under a screen point; disabled children are
// passed over (their parent gets the point), skip excludes windows a hit
// test called transparent.
Window* WindowAt(POINT pt, const std::vector<Window*>* skip) {
  auto skipped = [&](Window* w) { return skip && std::find(skip->begin(), skip->end(), w) != skip->end(); };
  // Other threads' windows are not looked into: they are left out while the
  // list is locked, since their threads may end and free them meanwhile.
  const DWORD me = Current().tid;
  std::vector<Window*> tops;
  {
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* top : Desktop()->children)
      if (top->tid == me) tops.push_back(top);
  }
  for (Window* top : tops) {
    if (!top->Visible() || (top->style & WS_MINIMIZE) || skipped(top)) continue;
    // A top-level's rectangle is already in screen coordinates. The first one from the top that
    // contains the point takes it, and those beneath are not tried.
    if (!PtInRect(&top->rcWindow, pt)) continue;
    Window* cur = top;
    for (;;) {
      RECT cl = ClientScreenRect(cur);
      // A point on the frame belongs to this window, so its children are searched only within the
      // client area.
      if (!PtInRect(&cl, pt)) break;
      Window* next = nullptr;
      for (Window* c : cur->children) {
        if (!c->Visible() || !c->Enabled() || skipped(c)) continue;
        RECT r = WindowScreenRect(c);
        if (PtInRect(&r, pt)) {
          next = c;
          break;
        }
      }
      if (!next) break;
      cur = next;
    }
    return cur;
  }
  return nullptr;
}
}  // namespace mfc::wnd

HWND WindowFromPoint(POINT pt) {
  Window* w = WindowAt(pt, nullptr);
  return w ? w->h : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Window* p = Get(parent);
  if (!p) return nullptr;
  // The point is in the parent's client coordinates, as are the children's rectangles, so they
  // compare directly.
  RECT cl{0, 0, p->rcClient.right - p->rcClient.left, p->rcClient.bottom - p->rcClient.top};
  if (p == Desktop()) cl = p->rcWindow;
  if (!PtInRect(&cl, pt)) return nullptr;
  // Only direct children are tried, from the top down, and hidden or disabled ones count unless a
  // flag leaves them out.
  for (Window* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !c->Visible()) continue;
    if ((flags & CWP_SKIPDISABLED) && !c->Enabled()) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->rcWindow, pt)) return c->h;
  }
  return parent;
}
HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// ---- geometry ----

BOOL GetWindowRect(HWND h, LPRECT r) {
  Window* w = Get(h);
  if (!w || !r) return FALSE;
  *r = WindowScreenRect(w);
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
  Window* w = Get(h);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  Window* w = Get(h);
  if (!w || !p) return FALSE;
  RECT c = ClientScreenRect(w);
  p->x += c.left;
  p->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  Window* w = Get(h);
  if (!w || !p) return FALSE;
  RECT c = ClientScreenRect(w);
  p->x -= c.left;
  p->y -= c.top;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  POINT o1{0, 0}, o2{0, 0};
  // A null handle stands for the screen and keeps the origin (0,0).
  if (from) {
    Window* w = Get(from);
    if (!w) return 0;
    RECT c = w == Desktop() ? w->rcWindow : ClientScreenRect(w);
    o1 = POINT{c.left, c.top};
  }
  if (to) {
    Window* w = Get(to);
    if (!w) return 0;
    RECT c = w == Desktop() ? w->rcWindow : ClientScreenRect(w);
    o2 = POINT{c.left, c.top};
  }
  // One offset serves all points: from a client at (100,130) to one at (40,50) it is (60,80), so
  // (5,5) becomes (65,85).
  const int dx = o1.x - o2.x, dy = o1.y - o2.y;
  for (UINT i = 0; pts && i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // The offset is packed as two 16-bit halves, x in the low one; a negative value such as -3
  // appears as 0xFFFD.
  return MAKELONG(static_cast<WORD>(static_cast<short>(dx)), static_cast<WORD>(static_cast<short>(dy)));
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  return SetWindowPosInternal(w, after, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so raising a visible top-level may also activate it.
BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD ex) {
  if (!r) return FALSE;
  Window probe;
  probe.style = style;
  probe.exStyle = ex;
  probe.parent = (style & WS_CHILD) ? nullptr : Desktop();
  // With borders of 8 and a top inset of 30 the result is (8,30,-8,-8), so subtracting it grows
  // (0,0,300,200) to (-8,-30,308,208).
  RECT zero{0, 0, 0, 0}, cl;
  NcCalc(&probe, zero, &cl);
  // NcCalc of an empty rectangle gives the insets: left/top positive, right/bottom negative.
  r->left -= cl.left;
  r->top -= cl.top;
  r->right -= cl.right;
  r->bottom -= cl.bottom;
  // Adds the height of a single menu row; a menu bar that wraps needs more.
  if (menu) r->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

// ---- deferred positioning ----

namespace {
// Holds handles rather than pointers, since a window may be gone by the time the batch is applied.
struct DeferredPos {
  HWND h, after;
  int x, y, cx, cy;
  UINT flags;
};
std::mutex g_deferMu;
// Allocated on the heap, so no static destructor takes the table away at exit.
std::unordered_map<std::uintptr_t, std::vector<DeferredPos>>* g_defer = new std::unordered_map<std::uintptr_t, std::vector<DeferredPos>>;
std::atomic<std::uintptr_t> g_nextDefer{0x4000};
}  // namespace

HDWP BeginDeferWindowPos(int) {
  const std::uintptr_t id = g_nextDefer.fetch_add(4);
  // The count hint is ignored. Indexing the table creates an empty batch, which is what makes the
  // id valid for DeferWindowPos.
  std::lock_guard<std::mutex> l(g_deferMu);
  (*g_defer)[id];
  return reinterpret_cast<HDWP>(id);
}

HDWP DeferWindowPos(HDWP d, HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  std::lock_guard<std::mutex> l(g_deferMu);
  auto it = g_defer->find(reinterpret_cast<std::uintptr_t>(d));
  // An unknown or already finished id gives null; the window handle itself is not checked until
  // the batch is applied.
  if (it == g_defer->end()) return nullptr;
  it->second.push_back(DeferredPos{h, after, x, y, cx, cy, flags});
  return d;
}

BOOL EndDeferWindowPos(HDWP d) {
  std::vector<DeferredPos> moves;
  {
    std::lock_guard<std::mutex> l(g_deferMu);
    auto it = g_defer->find(reinterpret_cast<std::uintptr_t>(d));
    if (it == g_defer->end()) return FALSE;
    // The batch is moved out and the lock released before anything is positioned, because
    // SetWindowPos sends messages and a handler may start a batch of its own.
    moves = std::move(it->second);
    g_defer->erase(it);
  }
  // Applied one after another in the order they were added; a window that has gone is passed over
  // and the result stays TRUE.
  for (auto& m : moves) SetWindowPos(m.h, m.after, m.x, m.y, m.cx, m.cy, m.flags);
  return TRUE;
}
