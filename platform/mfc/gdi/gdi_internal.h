// Internals of the drawing layer: the object and DC tables, the DC state and
// the pixel helpers the drawing files share.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mfc/surface.h"
#include "mfc/wingdi.h"

namespace mfc::gdi {

enum class Kind : std::uint8_t { kPen = 1, kBrush, kFont, kBitmap, kPalette, kRegion, kDc, kIcon, kImageList, kDrawDib };

struct Obj {
  explicit Obj(Kind k) : kind(k) {}
  virtual ~Obj() = default;
  Kind kind;
  bool stock = false;
};

struct PenObj : Obj {
  PenObj() : Obj(Kind::kPen) {}
  UINT style = PS_SOLID;  // PS_* (style bits only)
  int width = 1;
  COLORREF color = 0;
  bool ext = false;
  bool dcPen = false;  // DC_PEN: the DC's pen colour
  DWORD fullStyle = 0;
  std::vector<DWORD> user;
};

struct BrushObj : Obj {
  BrushObj() : Obj(Kind::kBrush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  int sysColor = -1;  // a GetSysColorBrush brush
  bool dcBrush = false;
  std::shared_ptr<Surface> pattern;  // BS_PATTERN / BS_HATCHED (1 bit) / DIB pattern
};

class FontInstance;
struct FontObj : Obj {
  FontObj() : Obj(Kind::kFont) {}
  LOGFONTA lf{};
  std::mutex m;
  std::shared_ptr<FontInstance> inst;  // resolved on first use
};

struct BitmapObj : Obj {
  BitmapObj() : Obj(Kind::kBitmap) {}
  std::shared_ptr<Surface> surface;
  bool dib = false;
  BITMAPINFOHEADER dibHeader{};
  HDC selectedIn = nullptr;  // the one memory DC holding it (never for stock)
  SIZE dimension{0, 0};
};

struct PaletteObj : Obj {
  PaletteObj() : Obj(Kind::kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObj : Obj {
  RegionObj() : Obj(Kind::kRegion) {}
  Region rgn;
};

struct DcState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BitmapObj> bitmap;  // memory DCs
  std::shared_ptr<PaletteObj> palette;
  HGDIOBJ penH = nullptr, brushH = nullptr, fontH = nullptr, bitmapH = nullptr, paletteH = nullptr;
  COLORREF bk = 0xFFFFFF, text = 0;
  COLORREF dcBrush = 0xFFFFFF, dcPen = 0;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretch = BLACKONWHITE, polyFill = ALTERNATE, mapMode = MM_TEXT;
  UINT align = TA_LEFT | TA_TOP;
  int charExtra = 0;
  POINT brushOrg{0, 0}, vpOrg{0, 0}, winOrg{0, 0}, cur{0, 0};
  SIZE vpExt{1, 1}, winExt{1, 1};
  std::optional<Region> clip;  // DC device units (before the device origin)
};

enum class DcKind : std::uint8_t { kMemory, kSurface, kScreen, kInfo };

struct DcObj : Obj {
  DcObj() : Obj(Kind::kDc) {}
  DcKind dcKind = DcKind::kMemory;
  std::shared_ptr<Surface> surface;  // current target (memory DC: the selected bitmap's)
  POINT origin{0, 0};
  Region vis;            // surface coordinates (memory DCs: the whole surface)
  bool visAll = true;    // memory DCs: the whole surface, whatever its size
  std::uintptr_t tag = 0;
  DcState st;
  std::vector<DcState> saved;
  // The region drawing reaches now, surface coordinates (cached).
  mutable Region reach;
  mutable bool reachDirty = true;
  const Region& Reach() const;
  void Dirty() { reachDirty = true; }
  // Logical -> surface coordinates.
  int Dx(int x) const { return x - st.winOrg.x + st.vpOrg.x + origin.x; }
  int Dy(int y) const { return y - st.winOrg.y + st.vpOrg.y + origin.y; }
  // Logical -> DC device units (the device origin not added).
  int Ux(int x) const { return x - st.winOrg.x + st.vpOrg.x; }
  int Uy(int y) const { return y - st.winOrg.y + st.vpOrg.y; }
  RECT DevRect(const RECT& r) const { return RECT{Dx(r.left), Dy(r.top), Dx(r.right), Dy(r.bottom)}; }
};

// ---- the handle table (thread-safe) ----
void* AddObject(std::shared_ptr<Obj> obj);
std::shared_ptr<Obj> FindObject(const void* h);
bool RemoveObject(const void* h);
template <class T>
std::shared_ptr<T> Find(const void* h, Kind k) {
  auto o = FindObject(h);
  if (!o || o->kind != k) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<DcObj> FindDc(HDC h) { return Find<DcObj>(h, Kind::kDc); }
std::shared_ptr<BrushObj> FindBrush(HBRUSH h);  // also the class-brush values 1-31

// Stock object handles and system colour lookups.
HGDIOBJ Stock(int i);
COLORREF SysColor(int index);
// The stock 1x1 monochrome bitmap of a fresh memory DC.
HBITMAP StockBitmap();
// Initial state of a DC (stock pen, brush, font, palette).
void InitState(DcState& st);

// ---- colour helpers ----
// A COLORREF as 0x00RRGGBB, palette-index values through the DC's palette.
std::uint32_t ResolveColor(const DcObj& dc, COLORREF c);
// A colour as the stored value of the DC's surface.
std::uint32_t ToNative(const DcObj& dc, COLORREF c);

// ---- pixel painting ----
// How a fill gets its colour: solid or a pattern aligned to the brush origin.
struct Paint {
  bool null = false;
  bool solid = true;
  std::uint32_t native = 0;  // solid
  // pattern: the pattern's stored values converted to the target's, tiled
  std::vector<std::uint32_t> tile;
  int tw = 0, th = 0;
  int ox = 0, oy = 0;  // brush origin in surface coordinates
  std::uint32_t At(int x, int y) const {
    int px = (x - ox) % tw, py = (y - oy) % th;
    if (px < 0) px += tw;
    if (py < 0) py += th;
    return tile[static_cast<std::size_t>(py) * tw + px];
  }
};
Paint BrushPaint(const DcObj& dc, const BrushObj* brush);
Paint SolidPaint(const DcObj& dc, COLORREF c);

// Applies ternary operation `rop` (index 0-255) with a paint (pattern) and
// no source to the surface rectangle r (surface coordinates), clipped to
// the DC's reach. Reports damage.
void PatRect(DcObj& dc, const RECT& r, const Paint& p, std::uint8_t rop);
// Binary raster operation (R2_*) of a pen colour on a rectangle / one pixel.
void Rop2Rect(DcObj& dc, const RECT& r, const Paint& p, int rop2);
// The ROP2 code as a ternary index (pattern = pen).
std::uint8_t Rop2ToRop3(int rop2);
// Spans: paint each [x0, x1) of row y, clipped.
void Rop2Span(DcObj& dc, int y, int x0, int x1, const Paint& p, int rop2);
void DamageClipped(DcObj& dc, const RECT& r);

// Applies ternary operation to one row of stored values: d = f(p, s, d).
// s null: no source; p null: the solid value ps.
void RopRow(std::uint8_t rop, std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, std::uint32_t ps,
            int n, std::uint32_t mask);
inline bool RopUsesSource(std::uint8_t r) { return ((r >> 2) ^ r) & 0x33; }
inline bool RopUsesPattern(std::uint8_t r) { return ((r >> 4) ^ r) & 0x0F; }
inline bool RopUsesDest(std::uint8_t r) { return ((r >> 1) ^ r) & 0x55; }

// Reads a row segment of a surface as stored values of another surface
// (colour conversions of blits). srcBk: the source DC's background colour
// (colour -> mono); dstText/dstBk: the destination DC's colours (mono ->
// colour), all 0x00RRGGBB.
void ConvertRow(const Surface& src, int sx, int sy, int n, const Surface& dst, std::uint32_t srcBk,
                std::uint32_t dstText, std::uint32_t dstBk, std::uint32_t* out);
// Same with an x step: source x of output i is xs[i].
void ConvertRowMapped(const Surface& src, const int* xs, int sy, int n, const Surface& dst, std::uint32_t srcBk,
                      std::uint32_t dstText, std::uint32_t dstBk, std::uint32_t* out);
std::uint32_t NativeMask(const Surface& s);

// Blit core: device rectangle of dst, a source surface and its mapping.
struct BlitSource {
  const Surface* surf = nullptr;
  std::uint32_t srcBk = 0xFFFFFF;  // the source DC's background colour, 0x00RRGGBB
  int sx = 0, sy = 0;              // source point of the destination's (x, y)
  int sw = 0, sh = 0;              // source extent (stretch); 0 = 1:1
};
void Blit(DcObj& dst, int x, int y, int w, int h, const BlitSource& src, std::uint8_t rop, const Paint* pat);
// Stretching takes the nearest source pixel; in BLACKONWHITE (WHITEONBLACK)
// mode a shrink ANDs (ORs) every source pixel a destination pixel covers.
void StretchBlit(DcObj& dst, int x, int y, int w, int h, const Surface& src, std::uint32_t srcBk, int sx, int sy,
                 int sw, int sh, std::uint8_t rop, const Paint* pat, int mode = COLORONCOLOR);

// ---- lines ----
// Draws the DC's pen along a polyline of surface points (end point excluded
// for cosmetic pens; closed: every vertex drawn).
void StrokePolyline(DcObj& dc, const POINT* pts, int n, bool closed);
// Fills a set of horizontal spans (surface coordinates) with the DC's brush.
struct Span {
  int y, x0, x1;
};
void FillSpans(DcObj& dc, const std::vector<Span>& spans, const Paint& p);

// ---- DIBs ----
// Makes a surface from a BITMAPINFO and optional bits (DIB layout). Null on a
// bad header. Core headers (12 bytes) are read too.
std::shared_ptr<Surface> SurfaceFromDib(const BITMAPINFO* bmi, const void* bits, UINT usage, const DcObj* palDc,
                                        std::size_t bitsLimit = SIZE_MAX);
// Header facts, validated: width, height (abs), bottom-up, bpp, compression,
// colour count; false on a header the layer refuses.
struct DibInfo {
  int width = 0, height = 0;
  bool bottomUp = true;
  int bpp = 0;
  DWORD compression = BI_RGB;
  int colors = 0;
  std::size_t stride = 0;
  std::size_t imageBytes = 0;
  DWORD headerSize = 0;
  DWORD masks[3] = {0, 0, 0};
};
bool ReadDibInfo(const BITMAPINFO* bmi, DibInfo* out);
// Decodes a BMP file's bytes (with its 14-byte file header, or a packed DIB
// without it) into a bitmap object.
std::shared_ptr<BitmapObj> DecodeBmp(const std::uint8_t* data, std::size_t size, bool packedDib, bool asDib);
// Registers a bitmap object; the handle.
HBITMAP AddBitmap(std::shared_ptr<BitmapObj> b);

// ---- text (font.cpp / text.cpp) ----
std::shared_ptr<FontInstance> FontOf(const DcObj& dc);

}  // namespace mfc::gdi
