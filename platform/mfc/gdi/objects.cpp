// The GDI object table, stock objects, pens, brushes, fonts, palettes,
// regions, and the object queries.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gdi_internal.h"
#include "system_bridge.h"

namespace mfc::gdi {
namespace {

// Handle values: serial * 16 + kind, serials from 0x100, never reused, so
// the class-brush values 1-31 and any stale value are never live handles.
struct Table {
  // Guards both map and next, so a serial is taken and its entry stored as one step.
  std::mutex m;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Obj>> map;
  std::uintptr_t next = 0x100;
};
Table& T() {
  static Table* t = new Table();  // lives to the end: objects may be freed from static destructors
  return *t;
}

}  // namespace

// Registers an object and returns its new handle. The map holds one reference until RemoveObject
// drops it. The pointer must not be null, because the kind is read from it. The first serial,
// 0x100, with a kind value of 3 would give 0x1003: the low four bits carry the kind, so a kind
// value has to stay below 16.
void* AddObject(std::shared_ptr<Obj> obj) {
  Table& t = T();
  std::lock_guard<std::mutex> l(t.m);
  // The kind has to be read here, before obj is moved into the map and left empty.
  std::uintptr_t h = (t.next++ << 4) | static_cast<std::uintptr_t>(obj->kind);
  t.map.emplace(h, std::move(obj));
  return reinterpret_cast<void*>(h);
}

// Returns a shared reference rather than a bare pointer, so a caller can go on using the object
// even if another thread removes its handle straight after the lookup. Null and unknown handles
// both give an empty pointer.
std::shared_ptr<Obj> FindObject(const void* h) {
  if (!h) return nullptr;
  Table& t = T();
  std::lock_guard<std::mutex> l(t.m);
  auto it = t.map.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.map.end() ? nullptr : it->second;
}

bool RemoveObject(const void* h) {
  // Must stay declared ahead of the lock guard. Locals are destroyed in reverse order, so the
  // mutex is released first, and an object whose destruction leads back into the table does not
  // block on a mutex its own thread holds.
  std::shared_ptr<Obj> keep;  // freed outside the lock
  Table& t = T();
  std::lock_guard<std::mutex> l(t.m);
  auto it = t.map.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.map.end()) return false;
  keep = std::move(it->second);
  t.map.erase(it);
  return true;
}

COLORREF SysColor(int index) { return bridge::SysColor(index); }

namespace {

HGDIOBJ MakeStockPen(UINT style, COLORREF c, bool dc = false) {
  auto p = std::make_shared<PenObj>();
  p->style = style;
  p->color = c;
  p->dcPen = dc;
  p->stock = true;
  return AddObject(p);
}
// The stock flag set here and in the other stock makers is what DeleteObject checks to leave the
// entry in the table.
HGDIOBJ MakeStockBrush(UINT style, COLORREF c, bool dc = false) {
  auto b = std::make_shared<BrushObj>();
  b->style = style;
  b->color = c;
  b->dcBrush = dc;
  b->stock = true;
  return AddObject(b);
}
HGDIOBJ MakeStockFont(LONG height, LONG weight, BYTE charset, BYTE pitch, const char* face) {
  auto f = std::make_shared<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfCharSet = charset;
  f->lf.lfPitchAndFamily = pitch;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return AddObject(f);
}

// The twenty colours of the default palette.
const PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// Holds the shared handles, with h indexed directly by the stock object constants. A slot that the
// constructor does not fill, such as 9, which has no stock constant, stays null. The sys slots
// start empty and are filled one at a time by GetSysColorBrush.
struct Stocks {
  HGDIOBJ h[20] = {};
  HBITMAP bitmap = nullptr;
  HBRUSH sys[32] = {};
  Stocks() {
    h[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    h[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    h[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    h[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    h[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    h[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    h[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    h[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    h[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    h[OEM_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    h[ANSI_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    h[ANSI_VAR_FONT] = MakeStockFont(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    h[SYSTEM_FONT] = MakeStockFont(16, FW_BOLD, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    h[DEVICE_DEFAULT_FONT] = MakeStockFont(16, FW_BOLD, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    h[SYSTEM_FIXED_FONT] = MakeStockFont(16, FW_NORMAL, GB2312_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    // The default GUI font of a Chinese desktop: SimSun, 9 points.
    h[DEFAULT_GUI_FONT] = MakeStockFont(-12, FW_NORMAL, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "\xCB\xCE\xCC\xE5");
    auto pal = std::make_shared<PaletteObj>();
    pal->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    pal->stock = true;
    h[DEFAULT_PALETTE] = AddObject(pal);
    h[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
    h[DC_PEN] = MakeStockPen(PS_SOLID, 0, true);
    auto bm = std::make_shared<BitmapObj>();
    bm->surface = Surface::Make(1, 1, 1);
    bm->stock = true;
    bitmap = static_cast<HBITMAP>(AddObject(bm));
  }
};
// Built on first use, and the language makes that initialisation run once even with several
// threads. The Stocks constructor registers through AddObject and must not call Stock() or S()
// itself, since that would re-enter the initialisation still in progress.
Stocks& S() {
  static Stocks* s = new Stocks();
  return *s;
}

}  // namespace

// An index outside 0 to 19 gives null, as does an unfilled slot, so callers can pass an unchecked
// number.
HGDIOBJ Stock(int i) {
  if (i < 0 || i >= 20) return nullptr;
  return S().h[i];
}
HBITMAP StockBitmap() { return S().bitmap; }

// Accepts both real handles and the small class brush numbers. For 1 to 31 it builds a temporary
// brush that is never put in the table: value 6 gives system colour 5. Such a brush lives only as
// long as the returned reference, and DeleteObject on the number returns FALSE because no entry
// matches.
std::shared_ptr<BrushObj> FindBrush(HBRUSH h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  if (v >= 1 && v <= 31) {
    // A class brush value: system colour index + 1.
    auto b = std::make_shared<BrushObj>();
    b->color = SysColor(static_cast<int>(v - 1));
    b->sysColor = static_cast<int>(v - 1);
    return b;
  }
  return Find<BrushObj>(h, Kind::kBrush);
}

// Puts a DC state back to its defaults. The wholesale reset has to come first, or it would wipe
// the selections made after it. Each selection is stored twice, as the handle and as a shared
// reference to the object, and the two must be kept in step when either changes.
void InitState(DcState& st) {
  st = DcState();
  st.penH = Stock(BLACK_PEN);
  st.pen = Find<PenObj>(st.penH, Kind::kPen);
  st.brushH = Stock(WHITE_BRUSH);
  st.brush = Find<BrushObj>(st.brushH, Kind::kBrush);
  st.fontH = Stock(SYSTEM_FONT);
  st.font = Find<FontObj>(st.fontH, Kind::kFont);
  st.paletteH = Stock(DEFAULT_PALETTE);
  st.palette = Find<PaletteObj>(st.paletteH, Kind::kPalette);
}

HBITMAP AddBitmap(std::shared_ptr<BitmapObj> b) { return static_cast<HBITMAP>(AddObject(std::move(b))); }

}  // namespace mfc::gdi

using namespace mfc::gdi;

HGDIOBJ GetStockObject(int i) { return Stock(i); }

// Reports failure for null or unknown handles and for DCs and icons, which are refused here. Stock
// objects report success yet stay in the table, so code that deletes them does no harm to other
// users. If two threads delete the same handle, only one gets TRUE, because RemoveObject finds and
// erases under one lock.
BOOL DeleteObject(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o || o->kind == Kind::kDc || o->kind == Kind::kIcon) return FALSE;
  if (o->stock) return TRUE;
  // A DC that still holds the object keeps it alive until it lets go.
  return RemoveObject(h) ? TRUE : FALSE;
}

// The handle's own low bits are not used; the kind comes from the live object, so a stale handle
// yields 0. Icons also give 0 through the default case.
DWORD GetObjectType(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::kPen: return static_cast<PenObj&>(*o).ext ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::kBrush: return OBJ_BRUSH;
    case Kind::kFont: return OBJ_FONT;
    case Kind::kBitmap: return OBJ_BITMAP;
    case Kind::kPalette: return OBJ_PAL;
    case Kind::kRegion: return OBJ_REGION;
    case Kind::kDc: return static_cast<DcObj&>(*o).dcKind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
  }
}

namespace {
// Shared tail of the GetObject cases. A null buffer asks for the full record size; otherwise at
// most c bytes are copied, and the count copied is returned. A 16-byte LOGPEN asked for with c of
// 4 delivers just the style field and returns 4. A zero or negative c copies nothing and returns
// 0.
template <class R>
int CopyOut(const R& rec, int c, LPVOID pv) {
  if (!pv) return static_cast<int>(sizeof(R));
  int n = std::min<int>(c, sizeof(R));
  if (n <= 0) return 0;
  std::memcpy(pv, &rec, static_cast<std::size_t>(n));
  return n;
}
}  // namespace

int GetObject(HGDIOBJ h, int c, LPVOID pv) {
  auto o = FindObject(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::kPen: {
      auto& p = static_cast<PenObj&>(*o);
      // Extended pens answer with a different record from plain ones, so a caller has to tell them
      // apart through GetObjectType before choosing a buffer.
      if (p.ext) {
        EXTLOGPEN e{};
        e.elpPenStyle = p.fullStyle;
        e.elpWidth = static_cast<DWORD>(p.width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p.color;
        return CopyOut(e, c, pv);
      }
      // The width travels in the x member of the POINT; y is set to 0. CreatePenIndirect reads it
      // back from the same place.
      LOGPEN lp{p.style, POINT{p.width, 0}, p.color};
      return CopyOut(lp, c, pv);
    }
    case Kind::kBrush: {
      auto& b = static_cast<BrushObj&>(*o);
      // A system colour brush has sysColor of 0 or more and reports the colour in force now, not
      // the one stored when it was made.
      LOGBRUSH lb{b.style, b.sysColor >= 0 ? SysColor(b.sysColor) : b.color, static_cast<ULONG_PTR>(b.hatch)};
      return CopyOut(lb, c, pv);
    }
    case Kind::kFont: return CopyOut(static_cast<FontObj&>(*o).lf, c, pv);
    case Kind::kPalette: {
      // For a palette the record is just the entry count as a WORD, so a full copy returns 2
      // rather than the number of entries.
      WORD n = static_cast<WORD>(static_cast<PaletteObj&>(*o).entries.size());
      return CopyOut(n, c, pv);
    }
    case Kind::kBitmap: {
      auto& b = static_cast<BitmapObj&>(*o);
      const mfc::Surface& s = *b.surface;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = s.Width();
      bm.bmHeight = s.Height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(s.BitsPerPixel());
      // Only DIB sections expose their pixel pointer and real stride. Device bitmaps leave bmBits
      // null, so their pixels can't be reached through this record.
      if (b.dib) {
        bm.bmWidthBytes = s.Stride();
        bm.bmBits = b.surface->Bits();
        // The longer DIBSECTION is given only when the buffer can hold all of it. A smaller
        // buffer, or a size query with a null pointer, falls through to the plain BITMAP.
        if (pv && c >= static_cast<int>(sizeof(DIBSECTION))) {
          DIBSECTION ds{};
          ds.dsBm = bm;
          ds.dsBmih = b.dibHeader;
          return CopyOut(ds, c, pv);
        }
      } else {
        // Device bitmap rows are reported padded to 16-bit words. A 1-bit bitmap 17 pixels wide
        // gives (17 + 15) / 16 = 2 words, so 4 bytes.
        bm.bmWidthBytes = ((s.Width() * s.BitsPerPixel() + 15) / 16) * 2;
      }
      return CopyOut(bm, c, pv);
    }
    default: return 0;
  }
}
int GetObjectA(HGDIOBJ h, int c, LPVOID pv) { return GetObject(h, c, pv); }

// ---- pens ----
HPEN CreatePen(int style, int width, COLORREF color) {
  auto p = std::make_shared<PenObj>();
  // Only the style bits are kept. Values beyond PS_INSIDEFRAME, such as PS_USERSTYLE, belong to
  // extended pens and fall back to solid here.
  UINT s = static_cast<UINT>(style) & PS_STYLE_MASK;
  if (s > PS_INSIDEFRAME) s = PS_SOLID;
  p->style = s;
  // Zero and negative widths become 1, so a PS_DASH pen of width 0 keeps its dashes while one of
  // width 3 turns solid just below.
  p->width = std::max(width, 1);
  // A wide cosmetic pen draws solid whatever its style.
  if (p->width > 1 && s != PS_NULL && s != PS_INSIDEFRAME) p->style = PS_SOLID;
  p->color = color;
  return static_cast<HPEN>(AddObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// Keeps the complete style word in fullStyle for GetObject, and the masked style bits in style.
// The width is read as a signed number before the lower limit is applied, so one above 0x7FFFFFFF
// turns negative and ends up as 1.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles) {
  if (!lb) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->ext = true;
  p->fullStyle = style;
  p->style = style & PS_STYLE_MASK;
  p->width = std::max<int>(static_cast<int>(width), 1);
  p->color = lb->lbStyle == BS_NULL ? 0 : lb->lbColor;
  // This has to precede the user style test: a null brush turns the pen into PS_NULL, and the dash
  // array is then neither needed nor checked.
  if (lb->lbStyle == BS_NULL) p->style = PS_NULL;
  if (p->style == PS_USERSTYLE) {
    // A user style needs 1 to 16 dash lengths. They are copied into the pen, so the caller's array
    // may go away afterwards.
    if (!styles || styleCount == 0 || styleCount > 16) return nullptr;
    p->user.assign(styles, styles + styleCount);
  }
  return static_cast<HPEN>(AddObject(p));
}

// ---- brushes ----
HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->color = color;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  // An 8x8 mask: 1 where the hatch line is.
  auto s = mfc::Surface::Make(8, 8, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case HS_HORIZONTAL: on = y == 7; break;
        case HS_VERTICAL: on = x == 7; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 7 || y == 7; break;
        case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
      }
      s->SetNative(x, y, on ? 1 : 0);
    }
  b->pattern = s;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = Find<BitmapObj>(bitmap, Kind::kBitmap);
  if (!bm) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->pattern = std::make_shared<mfc::Surface>(*bm->surface);  // the brush keeps its own copy
  // The copy must not keep a damage callback taken over from the source, or changes to the brush's
  // private pattern could be reported as changes to the bitmap.
  b->pattern->onDamage = nullptr;
  return static_cast<HBRUSH>(AddObject(b));
}

// The meaning of lbHatch depends on the style: a hatch index for BS_HATCHED, a bitmap handle for
// BS_PATTERN. BS_NULL hands out the shared stock brush instead of a new one, which callers may
// still pass to DeleteObject, since stock objects are left in place. Other styles give null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(Stock(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > 31) return nullptr;
  // One fixed handle per index; it paints with the colour the table holds
  // when it is used, so a changed system colour changes the brush too.
  Stocks& s = S();
  // Guards the lazy fill of the sys slots, so two threads asking for the same index can't register
  // two brushes. AddObject takes the table lock while this one is held; table code never takes
  // this one, so the order can't be reversed.
  static std::mutex m;
  std::lock_guard<std::mutex> l(m);
  if (!s.sys[index]) {
    auto b = std::make_shared<BrushObj>();
    b->color = SysColor(index);
    b->sysColor = index;
    // Needed because the handle is cached for good: without the flag a DeleteObject call would
    // remove the entry and leave a dead handle in the slot.
    b->stock = true;
    s.sys[index] = static_cast<HBRUSH>(AddObject(b));
  }
  return s.sys[index];
}

// ---- fonts ----
HFONT CreateFontIndirect(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // The caller's face name may fill the whole array without a terminator, so the last byte is
  // forced to zero.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(f));
}
HFONT CreateFontIndirectA(const LOGFONTA* lf) { return CreateFontIndirect(lf); }

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  // Zeroing the record leaves an empty name when face is null, and provides the terminator when
  // strncpy copies its full LF_FACESIZE - 1 characters.
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  return CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                    outPrecision, clipPrecision, quality, pitchAndFamily, face);
}

// ---- palettes ----
HPALETTE CreatePalette(const LOGPALETTE* lp) {
  // Refuses empty palettes and more than 1024 entries. The limit also keeps the count well within
  // the WORD that GetObject returns.
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  auto p = std::make_shared<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(AddObject(p));
}

// Builds 256 entries: the 20 default colours, a 6x6x6 colour cube, then black padding. The DC
// argument is ignored.
HPALETTE CreateHalftonePalette(HDC) {
  auto p = std::make_shared<PaletteObj>();
  for (const auto& e : kDefaultPalette) p->entries.push_back(e);
  // Red varies fastest, so a cube colour sits at 20 + 36 * b + 6 * g + r, with each channel step
  // worth 51 (5 * 51 = 255). Pure red, r = 5, lands at index 25.
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r)
        p->entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                          static_cast<BYTE>(b * 51), 0});
  // 20 + 216 makes 236 entries, so this adds the last 20.
  p->entries.resize(256, PALETTEENTRY{0, 0, 0, 0});
  return static_cast<HPALETTE>(AddObject(p));
}

// With a null buffer the total entry count is returned, whatever start says. Otherwise the request
// is cut to what exists: 5 entries from index 18 of a 20-entry palette copies 2.
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT entries, LPPALETTEENTRY pe) {
  auto p = Find<PaletteObj>(pal, Kind::kPalette);
  if (!p) return 0;
  if (!pe) return static_cast<UINT>(p->entries.size());
  // Must come before the subtraction below, which is unsigned and would wrap to a huge count if
  // start lay past the end.
  if (start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(entries, static_cast<UINT>(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, n, pe);
  return n;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT entries, const PALETTEENTRY* pe) {
  auto p = Find<PaletteObj>(pal, Kind::kPalette);
  // Stock palettes are shared by every user of the handle, so writes to them are refused. The
  // start check protects the unsigned subtraction, as in GetPaletteEntries.
  if (!p || !pe || p->stock || start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(entries, static_cast<UINT>(p->entries.size()) - start);
  std::copy_n(pe, n, p->entries.begin() + start);
  return n;
}

// Linear search by squared RGB distance. The largest possible value, 3 * 255 * 255 = 195075, fits
// easily in a long. CLR_INVALID marks an unknown or empty palette.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  auto p = Find<PaletteObj>(pal, Kind::kPalette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  long bestD = LONG_MAX;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const auto& e = p->entries[i];
    long dr = GetRValue(c) - e.peRed, dg = GetGValue(c) - e.peGreen, db = GetBValue(c) - e.peBlue;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie. In the halftone palette pure red is
    // at both 13 and 25, and the answer is 13.
    if (d < bestD) { bestD = d; best = i; }
  }
  return best;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) { return 0; }  // no palette device

// ---- regions ----
namespace {
std::shared_ptr<RegionObj> FindRgn(HRGN h) { return Find<RegionObj>(h, Kind::kRegion); }
// Each call registers a new region object, so the handle belongs to the caller, who frees it with
// DeleteObject.
HRGN AddRgn(mfc::Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(AddObject(o));
}
int RgnType(const mfc::Region& r) {
  return r.IsEmpty() ? NULLREGION : (r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}
// Orders the corners so that callers may give them in either direction: (10, 10, 0, 0) becomes (0,
// 0, 10, 10).
RECT Norm(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
}  // namespace

namespace mfc::gdi {
// Rows of an ellipse (or rounded corners) inside [l, r) x [t, b): the
// spans that the filled shape covers, for regions and for drawing.
std::vector<Span> RoundRectSpans(int l, int t, int r, int b, int ew, int eh);
std::vector<Span> PolygonSpans(const POINT* pts, int n, int fillMode);
}  // namespace mfc::gdi

namespace {
// Turns each span into a rectangle one row high, with x1 exclusive: y = 3, x0 = 2, x1 = 7 becomes
// {2, 3, 7, 4}. Spans without width are dropped, and no spans at all still yields a valid handle
// to an empty region.
HRGN SpansRgn(const std::vector<Span>& spans) {
  std::vector<RECT> rs;
  rs.reserve(spans.size());
  for (const Span& s : spans)
    if (s.x1 > s.x0) rs.push_back(RECT{s.x0, s.y, s.x1, s.y + 1});
  return AddRgn(mfc::Region::FromRects(rs));
}
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return AddRgn(mfc::Region(Norm(l, t, r, b))); }
HRGN CreateRectRgnIndirect(LPCRECT rc) { return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr; }
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  RECT n = Norm(l, t, r, b);
  // An ellipse is treated as a rounded rectangle whose corner ellipse is as wide and as high as
  // the whole box.
  return SpansRgn(RoundRectSpans(n.left, n.top, n.right, n.bottom, n.right - n.left, n.bottom - n.top));
}
HRGN CreateEllipticRgnIndirect(LPCRECT rc) { return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr; }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  RECT n = Norm(l, t, r, b);
  return SpansRgn(RoundRectSpans(n.left, n.top, n.right, n.bottom, w, h));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 2) return nullptr;
  return SpansRgn(PolygonSpans(pts, count, fillMode));
}

// Writes the result into the existing region dst, which must already be a live handle. Every ERROR
// return comes before an assignment, so a failed call leaves dst as it was.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = FindRgn(dst), ra = FindRgn(a);
  if (!d || !ra) return ERROR;
  // Copying needs only the first source, so this comes before b is looked up and b may be null.
  if (mode == RGN_COPY) { d->rgn = ra->rgn; return RgnType(d->rgn); }
  auto rb = FindRgn(b);
  if (!rb) return ERROR;
  switch (mode) {
    case RGN_AND: d->rgn = ra->rgn.Intersect(rb->rgn); break;
    case RGN_OR: d->rgn = ra->rgn.Union(rb->rgn); break;
    case RGN_XOR: d->rgn = ra->rgn.Xor(rb->rgn); break;
    // The one mode here where source order matters: b is taken away from a.
    case RGN_DIFF: d->rgn = ra->rgn.Subtract(rb->rgn); break;
    default: return ERROR;
  }
  return RgnType(d->rgn);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  auto o = FindRgn(rgn);
  if (!o) return FALSE;
  o->rgn = mfc::Region(Norm(l, t, r, b));
  return TRUE;
}
int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto o = FindRgn(rgn);
  if (!o) return ERROR;
  o->rgn.Offset(dx, dy);
  return RgnType(o->rgn);
}
int GetRgnBox(HRGN rgn, LPRECT rc) {
  auto o = FindRgn(rgn);
  if (!o || !rc) return ERROR;
  *rc = o->rgn.Bounds();
  return RgnType(o->rgn);
}
BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto o = FindRgn(rgn);
  return o && o->rgn.Contains(x, y);
}
// Corners are normalised first, so a rectangle given with swapped sides is tested like its ordered
// form.
BOOL RectInRegion(HRGN rgn, LPCRECT rc) {
  auto o = FindRgn(rgn);
  return o && rc && o->rgn.Overlaps(Norm(rc->left, rc->top, rc->right, rc->bottom));
}
BOOL EqualRgn(HRGN a, HRGN b) {
  auto x = FindRgn(a), y = FindRgn(b);
  // ERROR is 0, so a bad handle reads as not equal, even when the same bad handle is passed twice.
  if (!x || !y) return ERROR;
  return x->rgn == y->rgn;
}
// Meant to be called twice: first with a null buffer for the size, then with a buffer of at least
// that size. With a 32-byte header and 16-byte rectangles, a region of three needs 32 + 48 = 80
// bytes. A buffer that is too small gets nothing written and the call returns 0.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data) {
  auto o = FindRgn(rgn);
  if (!o) return 0;
  const auto& rs = o->rgn.Rects();
  DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rs.size() * sizeof(RECT));
  if (!data) return need;
  if (count < need) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = 1;  // RDH_RECTANGLES
  data->rdh.nCount = static_cast<DWORD>(rs.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rs.size() * sizeof(RECT));
  data->rdh.rcBound = o->rgn.Bounds();
  std::memcpy(data->Buffer, rs.data(), rs.size() * sizeof(RECT));
  return need;
}

namespace mfc {
// Returns a copy, so later changes to the handle's region don't reach the caller. An unknown
// handle gives an empty region and can't be told apart from a region that really is empty.
Region RegionOf(HRGN h) {
  auto o = gdi::Find<gdi::RegionObj>(h, gdi::Kind::kRegion);
  return o ? o->rgn : Region();
}
}  // namespace mfc
namespace mfc {
HRGN MakeRgn(const Region& r) { return AddRgn(r); }
// Replaces the contents behind an existing handle, so everyone holding that handle sees the new
// shape.
BOOL SetRgn(HRGN h, const Region& r) {
  auto o = gdi::Find<gdi::RegionObj>(h, gdi::Kind::kRegion);
  if (!o) return FALSE;
  o->rgn = r;
  return TRUE;
}
}  // namespace mfc
