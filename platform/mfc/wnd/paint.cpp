// Painting: update regions, WM_PAINT generation and order, BeginPaint and
// the window DCs (with the parent-DC rule), window surfaces, the damage hook
// and the screen composer.
#include <algorithm>
#include <functional>

#include "mfc/wingdi.h"
#include "wnd_internal.h"

namespace mfc::wnd {

namespace {
// Guards the hook below, which may be replaced by one thread while another reports damage.
std::mutex g_damageMu;
std::function<void(HWND, const RECT&)> g_damage;

RECT ClientLocal(const Window* w) {
  return RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

// The three reasons are independent: an empty update region can still need a frame repaint or a
// WM_PAINT asked for by RDW_INTERNALPAINT.
bool NeedsPaint(const Window* w) { return !w->update.IsEmpty() || w->ncPending || w->internalPaint; }

// CS_PARENTDC lets a child draw with its parent's clipping. It is given up when either window asks
// for clipping of its own, or when the parent's class has its own or a class DC.
bool ParentDcApplies(const Window* w) {
  if (!w->cls || !(w->cls->wc.style & CS_PARENTDC)) return false;
  const Window* p = w->parent;
  if (!p || p == Desktop()) return false;
  if (p->style & WS_CLIPCHILDREN) return false;
  if (w->style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) return false;
  if (p->cls && (p->cls->wc.style & (CS_OWNDC | CS_CLASSDC))) return false;
  return true;
}

// The rectangle of w in its root's surface coordinates.
RECT SurfaceRect(const Window* w, bool whole) {
  const Window* root = Root(const_cast<Window*>(w));
  RECT r = whole ? WindowScreenRect(w) : ClientScreenRect(w);
  // The root's window corner is the origin of the surface: with the root at (100,50), a client
  // area at screen (130,90) starts at (30,40).
  OffsetRect(&r, -root->rcWindow.left, -root->rcWindow.top);
  return r;
}
}  // namespace

void ReportDamage(HWND top, const RECT& r) {
  std::function<void(HWND, const RECT&)> fn;
  {
    std::lock_guard<std::mutex> l(g_damageMu);
    // The hook is copied and then called without the lock, so it may itself replace the hook
    // without a deadlock.
    fn = g_damage;
  }
  if (fn) fn(top, r);
}

void SetDamageHookInternal(std::function<void(HWND, const RECT&)> fn) {
  std::lock_guard<std::mutex> l(g_damageMu);
  g_damage = std::move(fn);
}

void SetupSurface(Window* w) {
  const int cx = std::max(1, w->Width()), cy = std::max(1, w->Height());
  // Width and height are held between 1 and 16384; if that surface cannot be made, one of 1 by 1
  // takes its place.
  auto s = Surface::Make(std::min(cx, 16384), std::min(cy, 16384), 32);
  if (!s) s = Surface::Make(1, 1, 32);
  const HWND h = w->h;
  // The callback keeps the handle rather than the Window pointer, as the surface is shared and may
  // outlive the window.
  s->onDamage = [h](const RECT& r) { ReportDamage(h, r); };
  w->surface = s;
}

void ResizeSurface(Window* w) {
  auto old = w->surface;
  SetupSurface(w);
  if (old && w->surface) {
    // Only the overlap, anchored at the top left, is copied. The old picture stays there until the
    // window repaints.
    const int cx = std::min(old->Width(), w->surface->Width());
    const int cy = std::min(old->Height(), w->surface->Height());
    for (int y = 0; y < cy; ++y) std::copy(old->Row32(y), old->Row32(y) + cx, w->surface->Row32(y));
  }
  if (w->surface) ReportDamage(w->h, RECT{0, 0, w->surface->Width(), w->surface->Height()});
}

// Sets the flag of the calling thread, which FindPaintWindow clears when its walk finds nothing to
// paint.
void NotePaintPending(Window* w, bool) {
  if (w && w != Desktop()) Current().paintPending = 1;
}

// Adds to or subtracts from the update region of w and then of the children it overlaps. The
// region is in client coordinates of w, and null stands for the whole client area.
void InvalidateInternal(Window* w, const Region* rgn, UINT flags) {
  if (!w || w == Desktop() || w->destroyed) return;
  if (!IsVisibleOnScreen(w)) return;  // hidden windows are painted whole when shown
  const RECT cl = ClientLocal(w);
  // Clipping to the client area keeps the update region within it; the frame is tracked by
  // ncPending alone.
  Region r = rgn ? rgn->Intersect(cl) : Region(cl);
  if (flags & RDW_INVALIDATE) {
    if (!r.IsEmpty()) {
      w->update = w->update.Union(r);
      if (flags & RDW_ERASE) w->erasePending = true;
    }
    if (flags & RDW_FRAME) {
      // The frame is painted again when the invalid area reaches it.
      RECT win = w->rcWindow;
      // Window and client rectangles share the parent's coordinates, so this shift expresses the
      // window rectangle in client coordinates, usually with a negative left and top.
      OffsetRect(&win, -w->rcClient.left, -w->rcClient.top);
      Region frame = Region(win).Subtract(Region(cl));
      if (!frame.IsEmpty() && (!rgn || !rgn->Intersect(frame).IsEmpty())) w->ncPending = true;
      if (!rgn) w->ncPending = true;
    }
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    NotePaintPending(w, true);
  }
  if (flags & RDW_VALIDATE) {
    w->update = w->update.Subtract(r);
    if (flags & RDW_NOERASE) w->erasePending = false;
    if (flags & RDW_NOFRAME) w->ncPending = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    // Nothing is left to erase once the update region is empty.
    if (w->update.IsEmpty()) w->erasePending = false;
  }
  // Explicit flags decide first. Without them the children are included unless w clips them out,
  // since drawing in w would then go over them.
  const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  for (Window* c : w->children) {
    if (!c->Visible()) continue;
    // The child's window rectangle in w's client coordinates, then in its own.
    RECT cw = c->rcWindow;
    Region part = r.Intersect(cw);
    if (part.IsEmpty()) continue;
    RECT ccl = c->rcClient;
    // A part that reaches beyond the child's client area touches its frame, so the frame is marked
    // even without RDW_FRAME.
    if ((flags & RDW_INVALIDATE) && !part.Subtract(Region(ccl)).IsEmpty()) c->ncPending = true;
    // RDW_FRAME reaches the children only when they were named (RDW_ALLCHILDREN).
    const UINT childFlags = (flags & RDW_ALLCHILDREN) ? flags : (flags & ~RDW_FRAME);
    // Passing null for a fully covered child lets the call treat it as a whole, which with
    // RDW_FRAME includes its frame.
    if (part == Region(cw)) {
      InvalidateInternal(c, nullptr, childFlags);  // the whole child
      continue;
    }
    // Moves the part into the child's own client coordinates: with its client area at (20,30), the
    // point (25,35) becomes (5,5).
    part.Offset(-ccl.left, -ccl.top);
    InvalidateInternal(c, &part, childFlags);
  }
}

// Leaves ncPending alone, as the frame is settled by WM_NCPAINT and not by validating the client
// area.
void ValidateAll(Window* w) {
  w->update.SetEmpty();
  w->erasePending = false;
  w->internalPaint = false;
}

Window* FindPaintWindow(ThreadState& t, HWND filter) {
  std::vector<Window*> tops;
  {
    // The lock covers only the copying of this thread's top-level windows; the walk below runs
    // without it.
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* w : Desktop()->children)
      if (w->tid == t.tid) tops.push_back(w);
  }
  Window* f = filter ? Get(filter) : nullptr;
  // Parents before children; siblings from the bottom of the z-order up.
  std::function<Window*(Window*)> walk = [&](Window* w) -> Window* {
    if (!w->Visible() || w->destroyed) return nullptr;
    // With a filter, only that window or one below it qualifies, though the walk still passes
    // through the others to reach it.
    if (NeedsPaint(w) && (!filter || w == f || (f && IsAncestor(f, w)))) return w;
    // A minimized window may need painting itself, but its children are not shown.
    if (w->style & WS_MINIMIZE) return nullptr;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
      if (Window* x = walk(*it)) return x;
    return nullptr;
  };
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (Window* x = walk(*it)) return x;
  t.paintPending = 0;
  return nullptr;
}

// The result is in surface coordinates of the root, ready for MakeDC. A hidden window gives an
// empty region.
Region VisibleRegion(Window* w, bool whole, bool applyParentDc) {
  if (!w || w == Desktop() || !IsVisibleOnScreen(w)) return Region();
  // Under the parent-DC rule the parent's region is used instead, so the child may draw beyond its
  // own bounds.
  if (applyParentDc && !whole && ParentDcApplies(w)) return VisibleRegion(w->parent, false, true);
  Region r(SurfaceRect(w, whole));
  // A child shows only inside the client area of each of its ancestors.
  for (Window* a = w->parent; a && a != Desktop(); a = a->parent) r = r.Intersect(SurfaceRect(a, false));
  if (w->style & WS_CLIPCHILDREN) {
    for (Window* c : w->children)
      if (c->Visible()) r = r.Subtract(Region(SurfaceRect(c, true)));
  }
  // The siblings are checked at each level up to the top-level window, because a sibling above an
  // ancestor covers w as well.
  for (Window* x = w; x && x->parent && x->parent != Desktop(); x = x->parent) {
    if (!(x->style & WS_CLIPSIBLINGS)) continue;
    for (Window* s : x->parent->children) {
      if (s == x) break;  // siblings above x come first
      if (s->Visible()) r = r.Subtract(Region(SurfaceRect(s, true)));
    }
  }
  return r;
}

namespace {
HDC MakeDC(Window* w, bool whole, bool parentDc, const Region* extra, bool intersect) {
  Window* root = Root(w);
  if (!root || !root->surface) return nullptr;
  // The origin comes from w even when the region is its parent's, so drawing still uses the
  // coordinates of w.
  RECT origin = SurfaceRect(w, whole);
  Region vis = VisibleRegion(w, whole, parentDc);
  if (extra) vis = intersect ? vis.Intersect(*extra) : vis.Subtract(*extra);
  // The window handle goes along as a tag, which WindowFromDC reads back.
  return CreateSurfaceDC(root->surface, POINT{origin.left, origin.top}, vis, reinterpret_cast<std::uintptr_t>(w->h));
}

void UpdateNow(HWND h, bool allChildren, bool eraseOnly) {
  Window* w = Get(h);
  if (!w || !IsVisibleOnScreen(w)) return;
  if (NeedsPaint(w)) {
    if (eraseOnly) {
      if (w->ncPending) {
        // Cleared before the message is sent, so that a new request made by the handler is not
        // lost.
        w->ncPending = false;
        SendLocal(h, WM_NCPAINT, 1, 0);
      }
      // The frame handler may have destroyed the window. The update region is left as it is here,
      // so WM_PAINT still follows later.
      if ((w = Get(h)) && w->erasePending) {
        w->erasePending = false;
        Region upd = w->update;
        RECT o = SurfaceRect(w, false);
        upd.Offset(o.left, o.top);
        HDC dc = MakeDC(w, false, true, &upd, true);
        SendLocal(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseSurfaceDC(dc);
      }
    } else {
      SendLocal(h, WM_PAINT, 0, 0);
    }
  }
  if (!allChildren || !(w = Get(h))) return;
  // Handles are collected instead of pointers because painting one child may destroy others. The
  // order is from the bottom of the z-order up, as in FindPaintWindow.
  std::vector<HWND> kids;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) kids.push_back((*it)->h);
  for (HWND c : kids) UpdateNow(c, true, eraseOnly);
}
}  // namespace

}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  if (!h) return FALSE;
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  Region rg = r ? Region(*r) : Region();
  // Null and an empty rectangle differ: null invalidates the whole client area, while an empty
  // rectangle adds nothing.
  InvalidateInternal(w, r ? &rg : nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  if (!rgn) return InvalidateRect(h, nullptr, erase);
  Region rg = mfc::RegionOf(rgn);
  InvalidateInternal(w, &rg, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  Region rg = r ? Region(*r) : Region();
  InvalidateInternal(w, r ? &rg : nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
  // InvalidateInternal returns early for a hidden window, so the whole state is cleared directly.
  if (!r) ValidateAll(w);
  return TRUE;
}

BOOL ValidateRgn(HWND h, HRGN rgn) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  if (!rgn) return ValidateRect(h, nullptr);
  Region rg = mfc::RegionOf(rgn);
  InvalidateInternal(w, &rg, RDW_VALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL erase) {
  Window* w = Get(h);
  if (!w) return FALSE;
  const RECT b = w->update.Bounds();
  if (r) *r = b;
  // Erases ahead of time without validating. BeginPaint then finds erasePending cleared and does
  // not erase again.
  if (erase && w->erasePending && !w->update.IsEmpty()) UpdateNow(h, false, true);
  return w->update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND h, HRGN rgn, BOOL erase) {
  Window* w = Get(h);
  if (!w || !rgn) return 0;  // ERROR
  mfc::SetRgn(rgn, w->update);
  // Worked out before the erase, since its handler may change the update region.
  const int kind = w->update.IsEmpty() ? 1 : (w->update.Rects().size() == 1 ? 2 : 3);  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  if (erase && w->erasePending && !w->update.IsEmpty()) UpdateNow(h, false, true);
  return kind;
}

BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags) {
  Window* w = h ? Get(h) : Desktop();
  if (!w) return FALSE;
  if (w == Desktop()) return TRUE;
  Region rg;
  const Region* pr = nullptr;
  // A region takes precedence over a rectangle; with neither, pr stays null and means the whole
  // window.
  if (rgn) {
    rg = mfc::RegionOf(rgn);
    pr = &rg;
  } else if (r) {
    rg = Region(*r);
    pr = &rg;
  }
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)) InvalidateInternal(w, pr, flags);
  if ((flags & RDW_VALIDATE) && !pr) {
    w->update.SetEmpty();
    if (flags & RDW_NOERASE) w->erasePending = false;
  }
  // Children are included unless RDW_NOCHILDREN is given, and RDW_ALLCHILDREN overrides that.
  // Painting now takes precedence over only erasing now.
  if (flags & RDW_UPDATENOW) UpdateNow(h, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN), false);
  else if (flags & RDW_ERASENOW) UpdateNow(h, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN), true);
  return TRUE;
}

BOOL UpdateWindow(HWND h) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  UpdateNow(h, true, false);
  return TRUE;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  Window* w = Get(h);
  if (!w || w == Desktop() || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  // The frame comes first, and its handler may destroy the window, so w is looked up again.
  if (w->ncPending) {
    w->ncPending = false;
    SendLocal(h, WM_NCPAINT, 1, 0);
    if (!(w = Get(h))) return nullptr;
  }
  Region upd = w->update;
  const RECT bounds = upd.Bounds();
  const bool erase = w->erasePending;
  // The region is copied above and validated before the erase message, so that what a handler
  // invalidates from here on stays pending for the next WM_PAINT.
  ValidateAll(w);
  RECT o{};
  {
    Window* root = Root(w);
    RECT cs = ClientScreenRect(w);
    o = RECT{cs.left - root->rcWindow.left, cs.top - root->rcWindow.top, 0, 0};
  }
  // The copy moves to surface coordinates for clipping, while rcPaint keeps the bounds in client
  // coordinates.
  upd.Offset(o.left, o.top);
  // The paint DC stays clipped to the update region, the parent DC rule included.
  HDC dc = MakeDC(w, false, true, &upd, true);
  ps->hdc = dc;
  ps->rcPaint = bounds;
  ps->fErase = TRUE;
  if (erase) {
    // A non-zero answer means that the background was erased. Otherwise fErase stays TRUE and the
    // painting code has to do it.
    if (SendLocal(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) ps->fErase = FALSE;
  } else {
    ps->fErase = FALSE;
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  // Only the DC is released here; the window was already validated in BeginPaint.
  mfc::ReleaseSurfaceDC(ps->hdc);
  return TRUE;
}

HDC GetDCEx(HWND h, HRGN clip, DWORD flags) {
  if (!h) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  Window* w = Get(h);
  if (!w) return nullptr;
  if (w == Desktop()) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  Region extra;
  const Region* pe = nullptr;
  bool intersect = true;
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    Window* root = Root(w);
    RECT o = (flags & DCX_WINDOW) ? WindowScreenRect(w) : ClientScreenRect(w);
    extra = mfc::RegionOf(clip);
    // The caller's region is relative to the window or client corner, depending on DCX_WINDOW, and
    // has to be moved to surface coordinates.
    extra.Offset(o.left - root->rcWindow.left, o.top - root->rcWindow.top);
    pe = &extra;
    intersect = (flags & DCX_INTERSECTRGN) != 0;
  }
  if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
    Window* root = Root(w);
    RECT cs = ClientScreenRect(w);
    Region upd = w->update;
    upd.Offset(cs.left - root->rcWindow.left, cs.top - root->rcWindow.top);
    extra = pe ? (intersect ? extra.Intersect(upd) : extra.Union(upd)) : upd;
    pe = &extra;
    if (!clip) intersect = (flags & DCX_INTERSECTUPDATE) != 0;
  }
  // The parent-DC rule is only for client DCs; a window DC or an explicit request for clipping
  // turns it off.
  const bool parentDc = !(flags & (DCX_WINDOW | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS));
  return MakeDC(w, (flags & DCX_WINDOW) != 0, parentDc, pe, intersect);
}

HDC GetDC(HWND h) { return GetDCEx(h, nullptr, 0); }
HDC GetWindowDC(HWND h) { return GetDCEx(h, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND h, HDC dc) {
  if (!dc) return 0;
  // A DC that is not a surface DC, such as the display DC GetDCEx makes for a null window, is
  // deleted instead.
  if (mfc::ReleaseSurfaceDC(dc)) return 1;
  return DeleteDC(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc) {
  HWND h = reinterpret_cast<HWND>(mfc::SurfaceDCTag(dc));
  // The tag may name a window destroyed since the DC was made, so the handle is checked.
  return h && IsWindow(h) ? h : nullptr;
}

namespace mfc::wnd {
// The screen: top-level surfaces from the bottom of the z-order up, with the
// colour key and constant alpha of layered windows applied.
void ComposeInto(Surface& screen) {
  // Held for the whole pass, so that the list of top-level windows cannot change under a thread
  // that takes the same lock.
  std::lock_guard<std::mutex> l(DesktopMutex());
  auto& tops = Desktop()->children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = *it;
    if (!w->Visible() || (w->style & WS_MINIMIZE) || !w->surface) continue;
    if ((w->exStyle & WS_EX_LAYERED) && !w->layerSet) continue;  // not shown until its attributes are set
    Surface& s = *w->surface;
    const bool key = (w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_COLORKEY);
    // A full alpha of 255 is treated as opaque, which spares the blending for each pixel.
    const bool alpha = (w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_ALPHA) && w->layerAlpha != 255;
    // Key and pixel are compared on 24 bits, so the unused high byte cannot spoil a match.
    const std::uint32_t keyRgb = ColorRefToRgb(w->layerKey) & 0xFFFFFF;
    const unsigned a = w->layerAlpha;
    for (int y = 0; y < s.Height(); ++y) {
      const int sy = w->rcWindow.top + y;
      // Windows may lie partly off the screen; rows and pixels outside it are skipped.
      if (sy < 0 || sy >= screen.Height()) continue;
      const std::uint32_t* src = s.Row32(y);
      std::uint32_t* dst = screen.Row32(sy);
      for (int x = 0; x < s.Width(); ++x) {
        const int sx = w->rcWindow.left + x;
        if (sx < 0 || sx >= screen.Width()) continue;
        const std::uint32_t p = src[x] & 0xFFFFFF;
        if (key && p == keyRgb) continue;
        if (alpha) {
          const std::uint32_t d = dst[sx];
          auto mix = [&](int shift) {
            const unsigned sc = (p >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            // Adding 127 before the division rounds to the nearest value. For 200 over 100 with an
            // alpha of 128: (25600 + 12700 + 127) / 255 = 150.
            return ((sc * a + dc * (255 - a) + 127) / 255) << shift;
          };
          dst[sx] = mix(16) | mix(8) | mix(0);
        } else {
          dst[sx] = p;
        }
      }
    }
  }
}

void InstallComposer() {
  static std::once_flag once;
  // Repeated calls, even from several threads, install the composer once.
  std::call_once(once, [] { SetScreenComposer([](Surface& s) { ComposeInto(s); }); });
}
}  // namespace mfc::wnd
