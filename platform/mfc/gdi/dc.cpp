// Device contexts: creation, selection, state, saving, mapping and clipping.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "system_bridge.h"

namespace mfc::gdi {

// Result is cached in surface coordinates: the surface rectangle, cut by the visible region unless
// visAll is set, then by the selected clip. Code that changes surface, origin, vis or st.clip must
// mark the DC dirty, or drawing keeps using the old region. The reference points at the member, so
// a later rebuild changes what it shows.
const Region& DcObj::Reach() const {
  if (!reachDirty) return reach;
  // A DC without a surface gets an empty rectangle here, so its reach is empty.
  RECT sb{0, 0, surface ? surface->Width() : 0, surface ? surface->Height() : 0};
  Region r = visAll ? Region(sb) : vis.Intersect(sb);
  if (st.clip) {
    // The clip is stored in device units, so a copy is shifted by the origin before intersecting.
    // With origin (10,20), a clip of (0,0)-(50,50) covers (10,20)-(60,70) on the surface.
    Region c = *st.clip;
    c.Offset(origin.x, origin.y);
    r = r.Intersect(c);
  }
  reach = std::move(r);
  reachDirty = false;
  return reach;
}

// Returns 0xRRGGBB, the reverse byte order of a COLORREF. A top byte of 0x01 means the low 16 bits
// index the selected palette: an entry with red 255, green 128, blue 0 gives 0xFF8000. An index
// past the end of the palette gives black.
std::uint32_t ResolveColor(const DcObj& dc, COLORREF c) {
  if ((c >> 24) == 0x01 && dc.st.palette) {
    std::size_t i = c & 0xFFFF;
    if (i < dc.st.palette->entries.size()) {
      const auto& e = dc.st.palette->entries[i];
      return (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
    return 0;
  }
  // The top byte is a tag, not colour, so it is masked off before conversion.
  return ColorRefToRgb(c & 0xFFFFFF);
}

// Lets the surface choose the closest value it can hold; without a surface the plain RGB value is
// returned.
std::uint32_t ToNative(const DcObj& dc, COLORREF c) {
  std::uint32_t rgb = ResolveColor(dc, c);
  return dc.surface ? dc.surface->NearestNative(rgb) : rgb;
}

namespace {

std::shared_ptr<DcObj> NewDc(DcKind kind) {
  auto d = std::make_shared<DcObj>();
  d->dcKind = kind;
  InitState(d->st);
  return d;
}

// Puts a bitmap into a memory DC's state (the previous one let go).
bool SetBitmap(DcObj& dc, HDC self, HGDIOBJ h, std::shared_ptr<BitmapObj> bm) {
  // Both refusals come before any change, so on false the DC keeps its old bitmap. A non-stock
  // bitmap may sit in one DC at a time, tracked by selectedIn; stock bitmaps are exempt and can be
  // shared.
  if (!bm) return false;
  if (!bm->stock && bm->selectedIn && bm->selectedIn != self) return false;
  // The old mark is cleared before the new one is set. If the same bitmap is selected again, it is
  // released and then claimed, and ends up correctly marked.
  if (dc.st.bitmap && !dc.st.bitmap->stock && dc.st.bitmap->selectedIn == self) dc.st.bitmap->selectedIn = nullptr;
  if (!bm->stock) bm->selectedIn = self;
  dc.st.bitmap = bm;
  dc.st.bitmapH = h;
  // Drawing goes through dc.surface, so it has to follow the bitmap, and the cached reach has to
  // be dropped because the new surface may differ in size.
  dc.surface = bm->surface;
  dc.Dirty();
  return true;
}

void LetGo(DcObj& dc, HDC self) {
  if (dc.st.bitmap && !dc.st.bitmap->stock && dc.st.bitmap->selectedIn == self) dc.st.bitmap->selectedIn = nullptr;
}

// Classifies the final reach, not just the selected clip: a plain rectangular clip can still
// report COMPLEXREGION when the visible region cuts it into several rectangles.
int ClipType(const DcObj& dc) {
  const Region& r = dc.Reach();
  return r.IsEmpty() ? NULLREGION : (r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// The DC's own clipping, in device units; the whole device when none.
Region CurrentClip(const DcObj& dc) {
  if (dc.st.clip) return *dc.st.clip;
  return Region(RECT{-0x4000000, -0x4000000, 0x4000000, 0x4000000});
}

RECT NormRect(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

ScreenComposer& Composer() {
  // Allocated once and never freed, so it remains usable while other static objects are destroyed
  // at exit. Access it only with ComposerMutex held.
  static ScreenComposer* c = new ScreenComposer();
  return *c;
}
std::mutex& ComposerMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

}  // namespace
}  // namespace mfc::gdi

using namespace mfc::gdi;
using mfc::Region;

namespace mfc {

// The visible region is in surface coordinates, since Reach intersects it without shifting it by
// the origin. With visAll off, an empty region means nothing can be drawn.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& visible, std::uintptr_t tag) {
  if (!surface) return nullptr;
  auto d = NewDc(gdi::DcKind::kSurface);
  d->surface = std::move(surface);
  d->origin = origin;
  d->vis = visible;
  d->visAll = false;
  d->tag = tag;
  return static_cast<HDC>(AddObject(d));
}

BOOL SetSurfaceDCVisible(HDC h, POINT origin, const Region& visible) {
  auto d = FindDc(h);
  if (!d || d->dcKind != gdi::DcKind::kSurface) return FALSE;
  d->origin = origin;
  d->vis = visible;
  d->Dirty();
  return TRUE;
}

BOOL ReleaseSurfaceDC(HDC h) {
  auto d = FindDc(h);
  if (!d || d->dcKind != gdi::DcKind::kSurface) return FALSE;
  return RemoveObject(h) ? TRUE : FALSE;
}

std::uintptr_t SurfaceDCTag(HDC h) {
  auto d = FindDc(h);
  return d ? d->tag : 0;
}

// The returned shared pointer keeps the surface alive even if the DC is deleted afterwards.
std::shared_ptr<Surface> SurfaceOf(HDC h) {
  auto d = FindDc(h);
  return d ? d->surface : nullptr;
}

POINT SurfaceDCOrigin(HDC h) {
  auto d = FindDc(h);
  return d ? d->origin : POINT{0, 0};
}

Region SurfaceDCReach(HDC h) {
  auto d = FindDc(h);
  return d ? d->Reach() : Region();
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP b) {
  auto o = Find<BitmapObj>(b, Kind::kBitmap);
  return o ? o->surface : nullptr;
}

void SetScreenComposer(ScreenComposer composer) {
  std::lock_guard<std::mutex> l(ComposerMutex());
  Composer() = std::move(composer);
}

std::shared_ptr<Surface> ComposeScreen() {
  auto s = Surface::Make(bridge::ScreenWidth(), bridge::ScreenHeight(), 32);
  if (!s) return nullptr;
  s->Fill(ColorRefToRgb(SysColor(1 /* COLOR_DESKTOP */)));
  // The callback is copied under the lock and run after it is released, so a composer that itself
  // calls SetScreenComposer does not deadlock on the non-recursive mutex.
  ScreenComposer c;
  {
    std::lock_guard<std::mutex> l(ComposerMutex());
    c = Composer();
  }
  if (c) c(*s);
  return s;
}

}  // namespace mfc

// The argument is only checked for validity; nothing is copied from it. Null is accepted.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !FindDc(hdc)) return nullptr;
  auto d = NewDc(DcKind::kMemory);
  // The handle must exist before SetBitmap runs, because ownership of a bitmap is recorded by DC
  // handle. The stock bitmap gives the new DC a surface from the start.
  HDC h = static_cast<HDC>(AddObject(d));
  SetBitmap(*d, h, StockBitmap(), Find<BitmapObj>(StockBitmap(), Kind::kBitmap));
  return h;
}

// The driver name takes precedence over the device name, and only "DISPLAY" in any letter case is
// accepted. Each call composes a new surface, so two screen DCs do not share one.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
  const char* name = driver ? driver : device;
  if (!name || strcasecmp(name, "DISPLAY") != 0) return nullptr;
  auto d = NewDc(DcKind::kScreen);
  d->surface = mfc::ComposeScreen();
  if (!d->surface) return nullptr;
  return static_cast<HDC>(AddObject(d));
}
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
  return CreateDC(driver, device, output, init);
}
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
  return CreateDC(driver, device, output, init);
}

BOOL DeleteDC(HDC hdc) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  // Bitmap marks must be cleared before the handle goes away, otherwise SetBitmap would refuse
  // those bitmaps to other DCs. Only marks equal to this handle are cleared, so a saved bitmap
  // that has since gone into another DC stays claimed there.
  LetGo(*d, hdc);
  for (auto& s : d->saved)
    if (s.bitmap && !s.bitmap->stock && s.bitmap->selectedIn == hdc) s.bitmap->selectedIn = nullptr;
  return RemoveObject(hdc) ? TRUE : FALSE;
}

// Stores both the shared object and its handle: the object is held for drawing, the handle is what
// the next call returns as the previous one. Palettes fall through to the default and yield null;
// they go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto d = FindDc(hdc);
  auto o = FindObject(h);
  if (!d || !o) return nullptr;
  DcState& st = d->st;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::kPen:
      old = st.penH;
      st.pen = std::static_pointer_cast<PenObj>(o);
      st.penH = h;
      return old;
    case Kind::kBrush:
      old = st.brushH;
      st.brush = std::static_pointer_cast<BrushObj>(o);
      st.brushH = h;
      return old;
    case Kind::kFont:
      old = st.fontH;
      st.font = std::static_pointer_cast<FontObj>(o);
      st.fontH = h;
      return old;
    case Kind::kBitmap:
      if (d->dcKind != DcKind::kMemory) return nullptr;
      // Read before SetBitmap, which overwrites bitmapH.
      old = st.bitmapH;
      if (!SetBitmap(*d, hdc, h, std::static_pointer_cast<BitmapObj>(o))) return nullptr;
      return old;
    case Kind::kRegion: {
      // For a region the result is not a previous object but the region type cast to a handle, for
      // example SIMPLEREGION as the value 2.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
    }
    default: return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto d = FindDc(hdc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->st.penH;
    case OBJ_BRUSH: return d->st.brushH;
    case OBJ_FONT: return d->st.fontH;
    case OBJ_BITMAP: return d->st.bitmapH;
    case OBJ_PAL: return d->st.paletteH;
    default: return nullptr;
  }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  auto d = FindDc(hdc);
  auto p = Find<PaletteObj>(pal, Kind::kPalette);
  if (!d || !p) return nullptr;
  HGDIOBJ old = d->st.paletteH;
  d->st.palette = p;
  d->st.paletteH = pal;
  return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC hdc) {
  // No palette device: nothing to map.
  return FindDc(hdc) ? 0 : GDI_ERROR;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  auto d = FindDc(hdc);
  if (!d) return CLR_INVALID;
  // Converts to the surface's native value and back, so the caller sees the colour that would
  // really be stored.
  return mfc::RgbToColorRef(d->surface->NativeToRgb(ToNative(*d, c)));
}

// Pushes a copy of the whole state and returns the new depth, which is the 1-based level RestoreDC
// accepts. Bitmap ownership is not changed by saving.
int SaveDC(HDC hdc) {
  auto d = FindDc(hdc);
  if (!d) return 0;
  d->saved.push_back(d->st);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  int n = static_cast<int>(d->saved.size());
  // With three saved levels, -1 gives 3 and -3 gives 1. Zero stays 0 and is rejected below.
  int level = saved < 0 ? n + 1 + saved : saved;  // -1: the latest
  if (level < 1 || level > n) return FALSE;
  // Copied out first, because the resize destroys this level along with all newer ones. Restoring
  // level 2 of 3 leaves only level 1.
  DcState st = d->saved[static_cast<std::size_t>(level - 1)];
  d->saved.resize(static_cast<std::size_t>(level - 1));
  auto bm = st.bitmap;
  HGDIOBJ bmH = st.bitmapH;
  std::shared_ptr<BitmapObj> cur = d->st.bitmap;
  HGDIOBJ curH = d->st.bitmapH;
  d->st = std::move(st);
  if (d->dcKind == DcKind::kMemory) {
    // Back to the saved bitmap, unless it went into another DC meanwhile.
    d->st.bitmap = cur;
    d->st.bitmapH = curH;
    if (bm != cur && !SetBitmap(*d, hdc, bmH, bm)) SetBitmap(*d, hdc, StockBitmap(), Find<BitmapObj>(StockBitmap(), Kind::kBitmap));
  }
  d->Dirty();
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto d = FindDc(hdc);
  if (!d) return 0;
  // Sizes describe the screen whatever the DC draws on, so a memory DC with a tiny bitmap still
  // reports screen dimensions.
  int w = bridge::ScreenWidth(), h = bridge::ScreenHeight();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Pixels to millimetres at 96 per inch, in integer arithmetic: 1920 * 254 / 960 = 508.
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case HORZRES: case DESKTOPHORZRES: return w;
    case VERTRES: case DESKTOPVERTRES: return h;
    case BITSPIXEL: return d->surface && d->surface->BitsPerPixel() == 1 && d->dcKind == DcKind::kMemory ? 32 : 32;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7807;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_FLOODFILL | RC_STRETCHDIB;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return 0x3F;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }  // drawing is never batched

// Generates a setter that returns the previous value and a matching getter; both return the fail
// value for an unknown DC. Values are stored unchecked, and the cached reach stays valid because
// it does not depend on these fields.
#define ZELV_DC_GETSET(Type, Set, Get, field, fail)   \
  Type Set(HDC hdc, Type v) {                         \
    auto d = FindDc(hdc);                             \
    if (!d) return fail;                              \
    Type old = static_cast<Type>(d->st.field);        \
    d->st.field = v;                                  \
    return old;                                       \
  }                                                   \
  Type Get(HDC hdc) {                                 \
    auto d = FindDc(hdc);                             \
    return d ? static_cast<Type>(d->st.field) : fail; \
  }
ZELV_DC_GETSET(COLORREF, SetBkColor, GetBkColor, bk, CLR_INVALID)
ZELV_DC_GETSET(COLORREF, SetTextColor, GetTextColor, text, CLR_INVALID)
ZELV_DC_GETSET(UINT, SetTextAlign, GetTextAlign, align, GDI_ERROR)
ZELV_DC_GETSET(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, static_cast<int>(0x80000000))
ZELV_DC_GETSET(COLORREF, SetDCBrushColor, GetDCBrushColor, dcBrush, CLR_INVALID)
ZELV_DC_GETSET(COLORREF, SetDCPenColor, GetDCPenColor, dcPen, CLR_INVALID)
#undef ZELV_DC_GETSET

#define ZELV_DC_MODE(Set, Get, field, lo, hi)        \
  int Set(HDC hdc, int v) {                          \
    auto d = FindDc(hdc);                            \
    if (!d || v < (lo) || v > (hi)) return 0;        \
    int old = d->st.field;                           \
    d->st.field = v;                                 \
    return old;                                      \
  }                                                  \
  int Get(HDC hdc) {                                 \
    auto d = FindDc(hdc);                            \
    return d ? d->st.field : 0;                      \
  }
ZELV_DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
ZELV_DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
ZELV_DC_MODE(SetStretchBltMode, GetStretchBltMode, stretch, BLACKONWHITE, HALFTONE)
ZELV_DC_MODE(SetPolyFillMode, GetPolyFillMode, polyFill, ALTERNATE, WINDING)
ZELV_DC_MODE(SetMapMode, GetMapMode, mapMode, MM_TEXT, MM_ANISOTROPIC)
#undef ZELV_DC_MODE

namespace {
template <class F>
BOOL WithPoint(HDC hdc, POINT DcState::*field, LPPOINT old, F change) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  if (old) *old = d->st.*field;
  change(d->st.*field);
  d->Dirty();
  return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithPoint(hdc, &DcState::vpOrg, old, [&](POINT& p) { p = POINT{x, y}; });
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return WithPoint(hdc, &DcState::vpOrg, old, [&](POINT& p) { p.x += dx; p.y += dy; });
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) { return p && WithPoint(hdc, &DcState::vpOrg, p, [](POINT&) {}); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithPoint(hdc, &DcState::winOrg, old, [&](POINT& p) { p = POINT{x, y}; });
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return WithPoint(hdc, &DcState::winOrg, old, [&](POINT& p) { p.x += dx; p.y += dy; });
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p) { return p && WithPoint(hdc, &DcState::winOrg, p, [](POINT&) {}); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithPoint(hdc, &DcState::brushOrg, old, [&](POINT& p) { p = POINT{x, y}; });
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT p) { return p && WithPoint(hdc, &DcState::brushOrg, p, [](POINT&) {}); }
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT p) { return p && WithPoint(hdc, &DcState::cur, p, [](POINT&) {}); }

// Only the text mapping mode scales 1:1; extents are recorded.
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  if (old) *old = d->st.vpExt;
  // In the other mapping modes the call still succeeds and reports the old extent, but the new one
  // is dropped.
  if (d->st.mapMode >= MM_ISOTROPIC) d->st.vpExt = SIZE{x, y};
  return TRUE;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  if (old) *old = d->st.winExt;
  if (d->st.mapMode >= MM_ISOTROPIC) d->st.winExt = SIZE{x, y};
  return TRUE;
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE s) {
  auto d = FindDc(hdc);
  if (!d || !s) return FALSE;
  *s = d->st.vpExt;
  return TRUE;
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE s) {
  auto d = FindDc(hdc);
  if (!d || !s) return FALSE;
  *s = d->st.winExt;
  return TRUE;
}

BOOL GetDCOrgEx(HDC hdc, LPPOINT p) {
  auto d = FindDc(hdc);
  if (!d || !p) return FALSE;
  *p = d->origin;
  return TRUE;
}

// Yields device units relative to the DC's origin, not surface positions. Points are converted in
// place, and a null array is accepted when count is 0.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
  auto d = FindDc(hdc);
  if (!d || (!pts && count)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = POINT{d->Ux(pts[i].x), d->Uy(pts[i].y)};
  return TRUE;
}
// Undoes the two origins: with viewport origin 100 and window origin 20, device x 130 becomes 130
// - 100 + 20 = 50.
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
  auto d = FindDc(hdc);
  if (!d || (!pts && count)) return FALSE;
  for (int i = 0; i < count; ++i)
    pts[i] = POINT{pts[i].x - d->st.vpOrg.x + d->st.winOrg.x, pts[i].y - d->st.vpOrg.y + d->st.winOrg.y};
  return TRUE;
}

// ---- clipping ----
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  auto d = FindDc(hdc);
  if (!d) return ERROR;
  if (!rgn) {
    // A null region means "remove the clip", which makes sense only for RGN_COPY.
    if (mode != RGN_COPY) return ERROR;
    d->st.clip.reset();
    d->Dirty();
    return ClipType(*d);
  }
  auto r = Find<RegionObj>(rgn, Kind::kRegion);
  if (!r) return ERROR;
  Region cur = CurrentClip(*d);
  switch (mode) {
    case RGN_COPY: d->st.clip = r->rgn; break;
    case RGN_AND: d->st.clip = cur.Intersect(r->rgn); break;
    // With no clip everything is already included, so the union is skipped and the huge rectangle
    // is stored as the clip.
    case RGN_OR: d->st.clip = d->st.clip ? cur.Union(r->rgn) : cur; break;
    case RGN_XOR: d->st.clip = cur.Xor(r->rgn); break;
    case RGN_DIFF: d->st.clip = cur.Subtract(r->rgn); break;
    // Returns before the clip has been touched.
    default: return ERROR;
  }
  d->Dirty();
  return ClipType(*d);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  auto d = FindDc(hdc);
  if (!d) return ERROR;
  // Corners are mapped to device units and then sorted, since callers may pass them in either
  // order.
  RECT u = NormRect(d->Ux(l), d->Uy(t), d->Ux(r), d->Uy(b));
  d->st.clip = CurrentClip(*d).Intersect(u);
  d->Dirty();
  return ClipType(*d);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  auto d = FindDc(hdc);
  if (!d) return ERROR;
  RECT u = NormRect(d->Ux(l), d->Uy(t), d->Ux(r), d->Uy(b));
  // Without a clip this starts from the huge rectangle, leaving everything except the given area.
  d->st.clip = CurrentClip(*d).Subtract(Region(u));
  d->Dirty();
  return ClipType(*d);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto d = FindDc(hdc);
  if (!d) return ERROR;
  // The distances are device units. When there is no clip nothing moves, and the current region
  // type is still returned.
  if (d->st.clip) d->st.clip->Offset(dx, dy);
  d->Dirty();
  return ClipType(*d);
}

// Bounds the reach in logical units by taking off the DC origin and viewport origin and adding the
// window origin. With origin 10, viewport 5 and window 0, surface x 15 becomes 0.
int GetClipBox(HDC hdc, LPRECT rc) {
  auto d = FindDc(hdc);
  if (!d || !rc) return ERROR;
  RECT b = d->Reach().Bounds();
  if (d->Reach().IsEmpty()) {
    SetRectEmpty(rc);
    return NULLREGION;
  }
  // Surface -> logical.
  int ox = d->origin.x + d->st.vpOrg.x - d->st.winOrg.x, oy = d->origin.y + d->st.vpOrg.y - d->st.winOrg.y;
  *rc = RECT{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy};
  return ClipType(*d);
}

// Reports only the selected clip, not the visible region or surface edges. Returns 1 after copying
// it into rgn, 0 with rgn untouched when there is none, and -1 for a bad handle.
int GetClipRgn(HDC hdc, HRGN rgn) {
  auto d = FindDc(hdc);
  auto r = Find<RegionObj>(rgn, Kind::kRegion);
  if (!d || !r) return -1;
  if (!d->st.clip) return 0;
  r->rgn = *d->st.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto d = FindDc(hdc);
  // This -1 is nonzero, so callers must compare with TRUE to tell an unknown DC from a visible
  // point.
  if (!d) return -1;
  return d->Reach().Contains(d->Dx(x), d->Dy(y)) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, LPCRECT rc) {
  auto d = FindDc(hdc);
  if (!d || !rc) return FALSE;
  // Dx and Dy give surface coordinates, the space Reach works in, while the clip functions use Ux
  // and Uy for device units.
  RECT u = NormRect(d->Dx(rc->left), d->Dy(rc->top), d->Dx(rc->right), d->Dy(rc->bottom));
  return d->Reach().Overlaps(u) ? TRUE : FALSE;
}
