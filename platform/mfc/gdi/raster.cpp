// Raster operations: the 256 ternary operations, blits with GDI's colour
// conversions, stretching, transparency, alpha and gradients.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace mfc::gdi {
namespace {

// Combines source, pattern and destination pixels row by row under a one-byte raster operation.
// The GDI entry points look up their DCs, map logical to device coordinates and turn the selected
// brush into a Paint. PatRect, Blit and StretchBlit then clip to dc.Reach(), bring source pixels
// into the destination's format and pass each row to RopRow. Surfaces that are not 32 bits deep go
// through a row buffer that is read, combined and written back. MaskBlt, TransparentBlt,
// AlphaBlend and SetPixel store their final pixels one at a time instead. Damage is reported after
// the pixels are written.
template <class F>
inline void Loop(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, std::uint32_t ps, int n,
                 std::uint32_t m, F f) {
  static const std::uint32_t kZero = 0;
  // A null p means a solid pattern, whose one value is ps; a null s reads as zero. Testing both
  // here keeps the checks out of the pixel loops.
  if (p) {
    if (s)
      for (int i = 0; i < n; ++i) d[i] = f(p[i], s[i], d[i]) & m;
    else
      for (int i = 0; i < n; ++i) d[i] = f(p[i], kZero, d[i]) & m;
  } else {
    if (s)
      for (int i = 0; i < n; ++i) d[i] = f(ps, s[i], d[i]) & m;
    else
      for (int i = 0; i < n; ++i) d[i] = f(ps, kZero, d[i]) & m;
  }
}

}  // namespace

// The operation byte is a truth table: bit (P*4 + S*2 + D) holds the result for those pattern,
// source and destination bits. For 0xCC, bits 2, 3, 6 and 7 are set, exactly where S is 1, so it
// copies the source. d is both an input and the output, and m cuts every computed value down to
// the bits a pixel really has.
void RopRow(std::uint8_t rop, std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, std::uint32_t ps,
            int n, std::uint32_t m) {
  using U = std::uint32_t;
  switch (rop) {
    case 0x00: std::fill_n(d, n, 0u); return;
    case 0xFF: std::fill_n(d, n, m); return;
    // The table of 0xAA equals D itself, so the row is already right and nothing is written.
    case 0xAA: return;
    case 0xCC:
      // Without a source row a copy leaves the destination as it was, unlike the operations run
      // through Loop, which read zeros.
      if (s) { for (int i = 0; i < n; ++i) d[i] = s[i] & m; }
      return;
    case 0xF0:
      if (p) { for (int i = 0; i < n; ++i) d[i] = p[i] & m; }
      else std::fill_n(d, n, ps & m);
      return;
    case 0x33: Loop(d, s, p, ps, n, m, [](U, U s, U) { return ~s; }); return;
    case 0x88: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return s & d; }); return;
    case 0xEE: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return s | d; }); return;
    case 0x66: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return s ^ d; }); return;
    case 0x44: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return s & ~d; }); return;
    case 0x22: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return ~s & d; }); return;
    case 0x11: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return ~(s | d); }); return;
    case 0xC0: Loop(d, s, p, ps, n, m, [](U p, U s, U) { return p & s; }); return;
    case 0xBB: Loop(d, s, p, ps, n, m, [](U, U s, U d) { return ~s | d; }); return;
    case 0xFB: Loop(d, s, p, ps, n, m, [](U p, U s, U d) { return p | ~s | d; }); return;
    case 0x5A: Loop(d, s, p, ps, n, m, [](U p, U, U d) { return p ^ d; }); return;
    case 0x55: Loop(d, s, p, ps, n, m, [](U, U, U d) { return ~d; }); return;
    // Selects per bit: where s is 1 the two XORs with p cancel and d stays, where s is 0 the
    // result is p. The next case is the reverse, with p where s is 1 and d elsewhere.
    case 0xB8: Loop(d, s, p, ps, n, m, [](U p, U s, U d) { return ((p ^ d) & s) ^ p; }); return;
    case 0xE2: Loop(d, s, p, ps, n, m, [](U p, U s, U d) { return ((p ^ d) & s) ^ d; }); return;
    case 0xA0: Loop(d, s, p, ps, n, m, [](U p, U, U d) { return p & d; }); return;
    case 0xFA: Loop(d, s, p, ps, n, m, [](U p, U, U d) { return p | d; }); return;
    default: break;
  }
  // Any other operation: the sum of the minterms its index names, each
  // masked in or out without a branch.
  U k[8];
  // Each table bit is spread over a whole word, so 32 pixel bits are selected at once. For 0x96,
  // k[1], k[2], k[4] and k[7] become all ones, which gives P ^ S ^ D.
  for (int i = 0; i < 8; ++i) k[i] = (rop >> i) & 1 ? ~0u : 0u;
  Loop(d, s, p, ps, n, m, [&k](U pv, U sv, U dv) {
    U np = ~pv, ns = ~sv, nd = ~dv;
    U ps0 = np & ns, ps1 = np & sv, ps2 = pv & ns, ps3 = pv & sv;
    return (ps0 & nd & k[0]) | (ps0 & dv & k[1]) | (ps1 & nd & k[2]) | (ps1 & dv & k[3]) | (ps2 & nd & k[4]) |
           (ps2 & dv & k[5]) | (ps3 & nd & k[6]) | (ps3 & dv & k[7]);
  });
}

// Widens a pen and destination mode to a ternary index by giving both values of the source bit the
// same result. R2_XORPEN is 7, so t is 6 (binary 0110): set for pen 0, dest 1 and for pen 1, dest
// 0. That sets bits 1, 3, 4 and 6, which is 0x5A. Since the source never matters, the result can
// go to PatRect.
std::uint8_t Rop2ToRop3(int rop2) {
  int t = (rop2 - 1) & 0xF;  // result for (pen, dest) = bit pen * 2 + dest
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int pbit = (i >> 2) & 1, dbit = i & 1;
    if (t & (1 << (pbit * 2 + dbit))) r |= static_cast<std::uint8_t>(1 << i);
  }
  return r;
}

// The bits of a stored pixel that carry colour. Inverting operations set all 32 bits of a word, so
// without this mask a 4-bit pixel would come out larger than 15. At 32 bits the top byte is
// dropped.
std::uint32_t NativeMask(const Surface& s) {
  switch (s.BitsPerPixel()) {
    case 1: return 1;
    case 4: return 0xF;
    case 8: return 0xFF;
    default: return 0xFFFFFF;
  }
}

namespace {

// Converts one stored value between formats. Going from colour to monochrome, only pixels equal to
// the source DC's background become 1 and all others 0. Going from device monochrome to colour, 1
// takes the destination's background and 0 its text colour.
inline std::uint32_t ConvertOne(const Surface& src, std::uint32_t v, const Surface& dst, std::uint32_t srcBk,
                                std::uint32_t dstText, std::uint32_t dstBk) {
  int sb = src.BitsPerPixel(), db = dst.BitsPerPixel();
  if (db == 1) {
    // Monochrome to monochrome copies the bit as it is, so neither DC's colours play a part.
    if (sb == 1) return v;
    return src.NativeToRgb(v) == srcBk ? 1u : 0u;
  }
  std::uint32_t rgb = (sb == 1 && src.IsDeviceMono()) ? (v ? dstBk : dstText) : src.NativeToRgb(v);
  // At 24 bits and above the stored value is the colour itself; lower depths need the nearest
  // value the surface can hold.
  return db >= 24 ? rgb : dst.NearestNative(rgb);
}

// Reads the stored values of one row into a buffer (any depth).
void ReadRow(const Surface& s, int x, int y, int n, std::uint32_t* out) {
  if (s.BitsPerPixel() == 32) {
    const std::uint32_t* r = s.Row32(y) + x;
    // The top byte is cleared so that values compare and combine as plain colours.
    for (int i = 0; i < n; ++i) out[i] = r[i] & 0xFFFFFF;
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = s.Native(x + i, y);
}
// The buffer must already hold values in the surface's own format, as no conversion or masking
// happens here.
void WriteRow(Surface& s, int x, int y, int n, const std::uint32_t* in) {
  if (s.BitsPerPixel() == 32) {
    std::memcpy(s.Row32(y) + x, in, static_cast<std::size_t>(n) * 4);
    return;
  }
  for (int i = 0; i < n; ++i) s.SetNative(x + i, y, in[i]);
}

}  // namespace

// Fills out with n source pixels converted to the format of dst. The caller must have clipped sx,
// sy and n to the source, since nothing is checked here. The early returns cover the pairs of
// formats where the raw values are already right, and the general loop converts in place.
void ConvertRow(const Surface& src, int sx, int sy, int n, const Surface& dst, std::uint32_t srcBk,
                std::uint32_t dstText, std::uint32_t dstBk, std::uint32_t* out) {
  ReadRow(src, sx, sy, n, out);
  int sb = src.BitsPerPixel(), db = dst.BitsPerPixel();
  if ((sb == 32 || sb == 24) && db >= 24) return;
  if (sb == 1 && db == 1) return;
  if (sb == 1 && src.IsDeviceMono() && db >= 24) {
    for (int i = 0; i < n; ++i) out[i] = out[i] ? dstBk : dstText;
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = ConvertOne(src, out[i], dst, srcBk, dstText, dstBk);
}

// Works like ConvertRow, but pixel i comes from column xs[i], so a stretch can repeat, skip or
// mirror columns. Each entry of xs must lie inside the source row.
void ConvertRowMapped(const Surface& src, const int* xs, int sy, int n, const Surface& dst, std::uint32_t srcBk,
                      std::uint32_t dstText, std::uint32_t dstBk, std::uint32_t* out) {
  if (src.BitsPerPixel() == 32 && dst.BitsPerPixel() >= 24) {
    const std::uint32_t* r = src.Row32(sy);
    for (int i = 0; i < n; ++i) out[i] = r[xs[i]] & 0xFFFFFF;
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = ConvertOne(src, src.Native(xs[i], sy), dst, srcBk, dstText, dstBk);
}

Paint SolidPaint(const DcObj& dc, COLORREF c) {
  Paint p;
  p.native = ToNative(dc, c);
  return p;
}

// Turns a brush into something that can be sampled per pixel, already in the destination's format.
// A missing or BS_NULL brush gives a null paint, which PatRect refuses to draw.
Paint BrushPaint(const DcObj& dc, const BrushObj* b) {
  Paint p;
  if (!b || b->style == BS_NULL) {
    p.null = true;
    return p;
  }
  // These two kinds store no colour of their own: it is looked up at each call, so a change of the
  // DC brush colour or of a system colour shows in the next drawing.
  if (b->dcBrush) return SolidPaint(dc, dc.st.dcBrush);
  if (b->sysColor >= 0) return SolidPaint(dc, SysColor(b->sysColor));
  if (!b->pattern) return SolidPaint(dc, b->color);
  const Surface& pat = *b->pattern;
  p.solid = false;
  p.tw = pat.Width();
  p.th = pat.Height();
  // The tile is anchored to the DC origin plus the brush origin, not to the shape being filled, so
  // neighbouring fills join without a seam.
  p.ox = dc.origin.x + dc.st.brushOrg.x;
  p.oy = dc.origin.y + dc.st.brushOrg.y;
  p.tile.resize(static_cast<std::size_t>(p.tw) * p.th);
  std::uint32_t fore, back;
  if (b->style == BS_HATCHED) {
    // A set bit means opposite things in the two kinds: in a hatch it is a line in the brush
    // colour, in a monochrome pattern it is background.
    fore = ResolveColor(dc, b->color);  // the hatch lines (1 bits)
    back = ResolveColor(dc, dc.st.bk);
  } else {
    fore = ResolveColor(dc, dc.st.text);  // a monochrome pattern: 0 = text, 1 = background
    back = ResolveColor(dc, dc.st.bk);
  }
  for (int y = 0; y < p.th; ++y)
    for (int x = 0; x < p.tw; ++x) {
      std::uint32_t v = pat.Native(x, y), rgb;
      if (pat.BitsPerPixel() == 1 && pat.IsDeviceMono())
        rgb = b->style == BS_HATCHED ? (v ? fore : back) : (v ? back : fore);
      else
        rgb = pat.NativeToRgb(v);
      // Converting the tile once here lets the row loops copy pattern values without looking at
      // formats again.
      p.tile[static_cast<std::size_t>(y) * p.tw + x] = dc.surface->NearestNative(rgb);
    }
  return p;
}

// Reports the part of r inside the bounding box of the reachable region. With a region of several
// rectangles this can cover pixels that were not touched, but it misses none that were painted
// inside r.
void DamageClipped(DcObj& dc, const RECT& r) {
  // With no listener the region need not be worked out at all.
  if (!dc.surface || !dc.surface->onDamage) return;
  RECT b = dc.Reach().Bounds(), o;
  if (IntersectRect(&o, &b, &r)) dc.surface->Damage(o);
}

// Fills a device rectangle with an operation that needs no source. RopRow gets a null source, so
// an operation that does use one must not come here. An empty or inverted rectangle draws nothing,
// so callers sort the corners first.
void PatRect(DcObj& dc, const RECT& r, const Paint& p, std::uint8_t rop) {
  if (p.null || !dc.surface || r.right <= r.left || r.bottom <= r.top) return;
  Surface& s = *dc.surface;
  const std::uint32_t mask = NativeMask(s);
  std::vector<std::uint32_t> dt, pt;
  bool any = false;
  for (const RECT& c : dc.Reach().Rects()) {
    // Region rectangles are ordered by top edge, so once one starts at or below r no later one can
    // meet it.
    if (c.top >= r.bottom) break;
    RECT q;
    if (!IntersectRect(&q, &c, &r)) continue;
    any = true;
    int n = q.right - q.left;
    if (!p.solid) pt.resize(static_cast<std::size_t>(n));
    if (s.BitsPerPixel() != 32) dt.resize(static_cast<std::size_t>(n));
    for (int y = q.top; y < q.bottom; ++y) {
      // The pattern is sampled at surface coordinates, so a fill split over several clip
      // rectangles still shows one unbroken tile.
      if (!p.solid)
        for (int i = 0; i < n; ++i) pt[static_cast<std::size_t>(i)] = p.At(q.left + i, y);
      const std::uint32_t* pp = p.solid ? nullptr : pt.data();
      if (s.BitsPerPixel() == 32) {
        RopRow(rop, s.Row32(y) + q.left, nullptr, pp, p.native, n, mask);
      } else {
        // Other depths are unpacked to one word per pixel, since RopRow knows only that layout.
        ReadRow(s, q.left, y, n, dt.data());
        RopRow(rop, dt.data(), nullptr, pp, p.native, n, mask);
        WriteRow(s, q.left, y, n, dt.data());
      }
    }
  }
  if (any) DamageClipped(dc, r);
}

void Rop2Rect(DcObj& dc, const RECT& r, const Paint& p, int rop2) { PatRect(dc, r, p, Rop2ToRop3(rop2)); }
// Draws pixels x0 up to but not including x1, as a rectangle one row high. An empty span therefore
// falls out in PatRect.
void Rop2Span(DcObj& dc, int y, int x0, int x1, const Paint& p, int rop2) {
  PatRect(dc, RECT{x0, y, x1, y + 1}, p, Rop2ToRop3(rop2));
}

// Copies without scaling, in device coordinates. src.sx and src.sy are destination minus source,
// so one subtraction finds the source of any pixel. Operations that ignore the source go to
// PatRect, where a null pat is replaced by a default Paint.
void Blit(DcObj& dst, int x, int y, int w, int h, const BlitSource& src, std::uint8_t rop, const Paint* pat) {
  if (!dst.surface || w <= 0 || h <= 0) return;
  bool useS = RopUsesSource(rop), useP = RopUsesPattern(rop);
  if (!useS) {
    static const Paint kNone;
    PatRect(dst, RECT{x, y, x + w, y + h}, pat ? *pat : kNone, rop);
    return;
  }
  if (!src.surf) return;
  // An operation that needs a pattern draws nothing without one.
  if (useP && (!pat || pat->null)) return;
  Surface& d = *dst.surface;
  const Surface& s = *src.surf;
  // The part whose source lies inside the source surface (source point =
  // destination point - (sx, sy)).
  RECT want{x, y, x + w, y + h};
  // The source surface's extent moved into destination coordinates. With a source 100 wide and sx
  // = 30 it covers 30 to 130, so a request for 10 to 60 shrinks to 30 to 60 and starts at source
  // column 0. Pixels with no source keep their old value.
  RECT srcIn{src.sx, src.sy, src.sx + s.Width(), src.sy + s.Height()};
  RECT area;
  if (!IntersectRect(&area, &want, &srcIn)) return;
  const std::uint32_t mask = NativeMask(d);
  std::uint32_t dText = ResolveColor(dst, dst.st.text), dBk = ResolveColor(dst, dst.st.bk);
  bool same = &d == &s;
  // Source rows can be used in place only if no conversion is needed and writing the destination
  // cannot change them. Within one surface the row always goes through st.
  bool direct = s.BitsPerPixel() == 32 && d.BitsPerPixel() == 32 && !same;
  std::vector<std::uint32_t> st, dt, pt;
  std::vector<RECT> clips;
  for (const RECT& c : dst.Reach().Rects()) {
    RECT q;
    if (IntersectRect(&q, &c, &area)) clips.push_back(q);
  }
  // Within one surface, a destination below its source walks upwards (and
  // every source row is read into a buffer first).
  bool up = same && src.sy > 0;
  // Lower bands must also come before higher ones. With src.sy = 5, row 20 reads row 15, so row 15
  // must not be overwritten first.
  if (up) std::reverse(clips.begin(), clips.end());
  for (const RECT& q : clips) {
    int n = q.right - q.left;
    st.resize(static_cast<std::size_t>(n));
    dt.resize(static_cast<std::size_t>(n));
    if (useP && !pat->solid) pt.resize(static_cast<std::size_t>(n));
    int dy0 = q.top, dy1 = q.bottom, step = 1;
    // The end is one row past the top, because the loop stops on equality and works in both
    // directions.
    if (up) { dy0 = q.bottom - 1; dy1 = q.top - 1; step = -1; }
    for (int yy = dy0; yy != dy1; yy += step) {
      int sy = yy - src.sy, sx = q.left - src.sx;
      const std::uint32_t* sp;
      if (direct) sp = s.Row32(sy) + sx;
      else {
        ConvertRow(s, sx, sy, n, d, src.srcBk, dText, dBk, st.data());
        sp = st.data();
      }
      const std::uint32_t* pp = nullptr;
      std::uint32_t ps = 0;
      if (useP) {
        if (pat->solid) ps = pat->native;
        else {
          // Pattern coordinates are those of the destination, so the tile does not move along with
          // the source.
          for (int i = 0; i < n; ++i) pt[static_cast<std::size_t>(i)] = pat->At(q.left + i, yy);
          pp = pt.data();
        }
      }
      if (d.BitsPerPixel() == 32) {
        // A plain copy between two 32-bit surfaces needs no arithmetic. It carries all four bytes
        // over, whereas RopRow clears the top one.
        if (rop == 0xCC && direct) std::memcpy(d.Row32(yy) + q.left, sp, static_cast<std::size_t>(n) * 4);
        else RopRow(rop, d.Row32(yy) + q.left, sp, pp, ps, n, mask);
      } else {
        ReadRow(d, q.left, yy, n, dt.data());
        RopRow(rop, dt.data(), sp, pp, ps, n, mask);
        WriteRow(d, q.left, yy, n, dt.data());
      }
    }
  }
  // The whole area is reported once, after the last row, and only if some clip rectangle met it.
  if (!clips.empty()) DamageClipped(dst, area);
}

// Scales a source rectangle onto a device rectangle. Lookup tables mx and my give the source
// column and row of each destination step; rows are then built from them, converted and combined
// as in Blit. Negative extents run left or up from the given point, and a zero extent draws
// nothing.
void StretchBlit(DcObj& dst, int x, int y, int w, int h, const Surface& s, std::uint32_t srcBk, int sx, int sy,
                 int sw, int sh, std::uint8_t rop, const Paint* pat, int mode) {
  if (!dst.surface || w == 0 || h == 0 || sw == 0 || sh == 0) return;
  // Equal positive extents need no scaling, and Blit also copes with overlap without copying the
  // surface.
  if (w == sw && h == sh && w > 0 && h > 0) {
    BlitSource b;
    b.surf = &s;
    b.srcBk = srcBk;
    b.sx = x - sx;
    b.sy = y - sy;
    Blit(dst, x, y, w, h, b, rop, pat);
    return;
  }
  // Destination box (normalised) and the source coordinate per step.
  int x0 = w < 0 ? x + w : x, y0 = h < 0 ? y + h : y;
  int aw = std::abs(w), ah = std::abs(h);
  std::vector<int> mx(static_cast<std::size_t>(aw)), my(static_cast<std::size_t>(ah));
  // How many source pixels each destination pixel merges (1 but when
  // shrinking in BLACKONWHITE or WHITEONBLACK mode: then all it covers,
  // ANDed or ORed; COLORONCOLOR and HALFTONE keep the nearest one).
  bool merge = mode == BLACKONWHITE || mode == WHITEONBLACK;
  std::vector<int> nx(static_cast<std::size_t>(aw), 1), ny(static_cast<std::size_t>(ah), 1);
  // Source coordinate of each destination step: nearest, sampled at pixel
  // centres; a negative extent mirrors.
  {
    int asw = std::abs(sw), ash = std::abs(sh);
    int sLeft = sw < 0 ? sx + sw : sx, sTop = sh < 0 ? sy + sh : sy;
    // Mirroring happens only if exactly one side is negative; two negative extents cancel out.
    bool mirX = (w < 0) != (sw < 0), mirY = (h < 0) != (sh < 0);
    auto map = [](int n, int an, int start, bool mirror, bool merging, std::vector<int>& at, std::vector<int>& count) {
      for (int i = 0; i < n; ++i) {
        // Takes the source pixel under the centre of step i. Shrinking 4 to 2 gives 1*4/4 = 1 and
        // 3*4/4 = 3. The 64-bit product keeps large extents from overflowing.
        long long k = (static_cast<long long>(2 * i + 1) * an) / (2LL * n);
        int first = static_cast<int>(k), len = 1;
        if (merging && an > n) {
          // When merging, step i covers everything from its own start to the start of the next
          // step, so no source pixel is lost or used twice. Shrinking 5 to 2 gives first 0 with
          // length 2, then first 2 with length 3.
          first = static_cast<int>(static_cast<long long>(i) * an / n);
          len = std::max(1, static_cast<int>(static_cast<long long>(i + 1) * an / n) - first);
        }
        // The lowest source index the pixel covers (after mirroring).
        int lo = mirror ? an - first - len : first;
        at[static_cast<std::size_t>(i)] = start + lo;
        count[static_cast<std::size_t>(i)] = len;
      }
    };
    map(aw, asw, sLeft, mirX, merge, mx, nx);
    map(ah, ash, sTop, mirY, merge, my, ny);
  }
  bool useS = RopUsesSource(rop), useP = RopUsesPattern(rop);
  if (useP && (!pat || pat->null)) return;
  if (!useS) {
    static const Paint kNone;
    PatRect(dst, RECT{x0, y0, x0 + aw, y0 + ah}, pat ? *pat : kNone, rop);
    return;
  }
  Surface& d = *dst.surface;
  const std::uint32_t mask = NativeMask(d);
  std::uint32_t dText = ResolveColor(dst, dst.st.text), dBk = ResolveColor(dst, dst.st.bk);
  // A stretch within one surface reads a copy.
  std::shared_ptr<Surface> copy;
  const Surface* sp = &s;
  if (&s == &d) {
    copy = std::make_shared<Surface>(s);
    // The copy is only read from, so it must not keep the damage callback of the real surface.
    copy->onDamage = nullptr;
    sp = copy.get();
  }
  RECT area{x0, y0, x0 + aw, y0 + ah};
  std::vector<std::uint32_t> st, dt, pt, mt;
  std::vector<int> xs;
  bool any = false;
  for (const RECT& c : dst.Reach().Rects()) {
    RECT q;
    if (!IntersectRect(&q, &c, &area)) continue;
    for (int yy = q.top; yy < q.bottom; ++yy) {
      int srow = my[static_cast<std::size_t>(yy - y0)];
      // Rows that map outside the source are left as they were, not filled.
      if (srow < 0 || srow >= sp->Height()) continue;
      // Columns whose source lies inside.
      int a = q.left, b = q.right;
      while (a < b && (mx[static_cast<std::size_t>(a - x0)] < 0 || mx[static_cast<std::size_t>(a - x0)] >= sp->Width())) ++a;
      while (b > a && (mx[static_cast<std::size_t>(b - 1 - x0)] < 0 || mx[static_cast<std::size_t>(b - 1 - x0)] >= sp->Width())) --b;
      int n = b - a;
      if (n <= 0) continue;
      any = true;
      xs.assign(mx.begin() + (a - x0), mx.begin() + (b - x0));
      st.resize(static_cast<std::size_t>(n));
      ConvertRowMapped(*sp, xs.data(), srow, n, d, srcBk, dText, dBk, st.data());
      int rows = ny[static_cast<std::size_t>(yy - y0)], cols = 1;
      // The widest run in this row sets the number of passes; extents that don't divide evenly
      // give runs of different lengths.
      for (int i = a; i < b; ++i) cols = std::max(cols, nx[static_cast<std::size_t>(i - x0)]);
      if (rows > 1 || cols > 1) {
        // Merge every covered source pixel into st.
        mt.resize(static_cast<std::size_t>(n));
        for (int r = 0; r < rows; ++r) {
          int row = std::min(srow + r, sp->Height() - 1);
          for (int c = 0; c < cols; ++c) {
            // This sample is already in st from the conversion above.
            if (r == 0 && c == 0) continue;
            for (int i = 0; i < n; ++i) {
              int span = nx[static_cast<std::size_t>(a + i - x0)];
              // A pixel with a shorter run reads its last column again in the extra passes. That
              // is harmless, as ANDing or ORing the same value twice changes nothing.
              xs[static_cast<std::size_t>(i)] = std::min(mx[static_cast<std::size_t>(a + i - x0)] + std::min(c, span - 1), sp->Width() - 1);
            }
            ConvertRowMapped(*sp, xs.data(), row, n, d, srcBk, dText, dBk, mt.data());
            // Merging happens after conversion, on values in the destination's format.
            if (mode == BLACKONWHITE)
              for (int i = 0; i < n; ++i) st[static_cast<std::size_t>(i)] &= mt[static_cast<std::size_t>(i)];
            else
              for (int i = 0; i < n; ++i) st[static_cast<std::size_t>(i)] |= mt[static_cast<std::size_t>(i)];
          }
        }
      }
      const std::uint32_t* pp = nullptr;
      std::uint32_t ps = 0;
      if (useP) {
        if (pat->solid) ps = pat->native;
        else {
          pt.resize(static_cast<std::size_t>(n));
          // The pattern is sampled per destination pixel, so it is not scaled with the source.
          for (int i = 0; i < n; ++i) pt[static_cast<std::size_t>(i)] = pat->At(a + i, yy);
          pp = pt.data();
        }
      }
      if (d.BitsPerPixel() == 32) RopRow(rop, d.Row32(yy) + a, st.data(), pp, ps, n, mask);
      else {
        dt.resize(static_cast<std::size_t>(n));
        ReadRow(d, a, yy, n, dt.data());
        RopRow(rop, dt.data(), st.data(), pp, ps, n, mask);
        WriteRow(d, a, yy, n, dt.data());
      }
    }
  }
  if (any) DamageClipped(dst, area);
}

}  // namespace mfc::gdi

using namespace mfc::gdi;

namespace {
// The index sits in bits 16 to 23 of the operation code: SRCCOPY, 0x00CC0020, gives 0xCC.
std::uint8_t RopIndex(DWORD rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }
}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  std::uint8_t r = RopIndex(rop);
  // There is no source DC to read from, so such an operation is refused before anything is drawn.
  if (RopUsesSource(r)) return FALSE;
  // Both corners are mapped and then sorted, so a negative extent fills towards the left or top: x
  // = 10 with w = -4 covers 6 to 10 before mapping.
  RECT dr{d->Dx(x), d->Dy(y), d->Dx(x + w), d->Dy(y + h)};
  if (dr.left > dr.right) std::swap(dr.left, dr.right);
  if (dr.top > dr.bottom) std::swap(dr.top, dr.bottom);
  Paint p = BrushPaint(*d, d->st.brush.get());
  // Painting with a null brush counts as success though nothing changes.
  if (RopUsesPattern(r) && p.null) return TRUE;
  PatRect(*d, dr, p, r);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  auto d = FindDc(dst);
  if (!d) return FALSE;
  std::uint8_t r = RopIndex(rop);
  // Done before src is looked up, so a call whose operation needs no source may pass no source DC.
  if (!RopUsesSource(r)) return PatBlt(dst, x, y, w, h, rop);
  auto s = FindDc(src);
  if (!s || !s->surface) return FALSE;
  // Both rectangles move by the same amount, so a negative extent picks another area but does not
  // mirror: x = 10, sx = 20, w = -4 becomes x = 6, sx = 16, w = 4.
  if (w < 0) { x += w; sx += w; w = -w; }
  if (h < 0) { y += h; sy += h; h = -h; }
  Paint p;
  if (RopUsesPattern(r)) p = BrushPaint(*d, d->st.brush.get());
  BlitSource b;
  b.surf = s->surface.get();
  // Conversion to monochrome compares with the background of the source DC, not the destination's.
  b.srcBk = ResolveColor(*s, s->st.bk);
  int dx = d->Dx(x), dy = d->Dy(y);
  // The offset is taken after mapping, so the two DCs may have different origins.
  b.sx = dx - s->Dx(sx);
  b.sy = dy - s->Dy(sy);
  Blit(*d, dx, dy, w, h, b, r, &p);
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  auto d = FindDc(dst);
  if (!d) return FALSE;
  std::uint8_t r = RopIndex(rop);
  if (!RopUsesSource(r)) return PatBlt(dst, x, y, w, h, rop);
  auto s = FindDc(src);
  if (!s || !s->surface) return FALSE;
  Paint p;
  if (RopUsesPattern(r)) p = BrushPaint(*d, d->st.brush.get());
  // Signs are passed on untouched because StretchBlit reads mirroring from them. The stretch mode
  // is that of the destination DC.
  StretchBlit(*d, d->Dx(x), d->Dy(y), w, h, *s->surface, ResolveColor(*s, s->st.bk), s->Dx(sx), s->Dy(sy), sw, sh,
              r, &p, d->st.stretch);
  return TRUE;
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my, DWORD rop) {
  // Without a mask just the foreground operation applies; the top byte, which holds the background
  // operation, is cut off.
  if (!mask) return BitBlt(dst, x, y, w, h, src, sx, sy, rop & 0x00FFFFFF);
  auto d = FindDc(dst);
  auto m = Find<BitmapObj>(mask, Kind::kBitmap);
  if (!d || !m || m->surface->BitsPerPixel() != 1 || w <= 0 || h <= 0) return FALSE;
  // Foreground operation where the mask is 1, background where it is 0:
  // run both into copies of the destination and pick per pixel.
  HDC tmp = CreateCompatibleDC(dst);
  HBITMAP fore = CreateCompatibleBitmap(dst, w, h), back = CreateCompatibleBitmap(dst, w, h);
  HGDIOBJ old = SelectObject(tmp, fore);
  // The scratch DC needs the destination's brush, or operations with a pattern would paint with
  // the wrong one.
  SelectObject(tmp, GetCurrentObject(dst, OBJ_BRUSH));
  // Each bitmap starts as a copy of the destination, so operations that read it see the real
  // pixels.
  BitBlt(tmp, 0, 0, w, h, dst, x, y, SRCCOPY);
  BitBlt(tmp, 0, 0, w, h, src, sx, sy, rop & 0x00FFFFFF);
  SelectObject(tmp, back);
  BitBlt(tmp, 0, 0, w, h, dst, x, y, SRCCOPY);
  // Moves the background operation from the top byte to where RopIndex looks. For 0xAACC0020 the
  // foreground is 0xCC and the background 0xAA, which leaves the destination unchanged where the
  // mask is 0.
  BitBlt(tmp, 0, 0, w, h, src, sx, sy, ((rop >> 8) & 0x00FF0000) | 0x00000000);
  // Puts the first bitmap back, so neither copy is still selected when it is deleted.
  SelectObject(tmp, old);
  auto fs = mfc::SurfaceOfBitmap(fore), bs = mfc::SurfaceOfBitmap(back);
  if (!fs || !bs) {  // no room for the copies (a size past the surface limit)
    DeleteDC(tmp);
    if (fore) DeleteObject(fore);
    if (back) DeleteObject(back);
    return FALSE;
  }
  mfc::Surface& ds = *d->surface;
  int dx0 = d->Dx(x), dy0 = d->Dy(y);
  for (const RECT& c : d->Reach().Rects())
    for (int yy = std::max<int>(c.top, dy0); yy < std::min<int>(c.bottom, dy0 + h); ++yy)
      for (int xx = std::max<int>(c.left, dx0); xx < std::min<int>(c.right, dx0 + w); ++xx) {
        int px = xx - dx0 + mx, py = yy - dy0 + my;
        // Points outside the mask bitmap count as 0 and so take the background result.
        bool on = px >= 0 && py >= 0 && px < m->surface->Width() && py < m->surface->Height() && m->surface->Native(px, py);
        // Stored values are copied without conversion, as both bitmaps were created compatible
        // with the destination.
        ds.SetNative(xx, yy, (on ? fs : bs)->Native(xx - dx0, yy - dy0));
      }
  DamageClipped(*d, RECT{dx0, dy0, dx0 + w, dy0 + h});
  DeleteDC(tmp);
  DeleteObject(fore);
  DeleteObject(back);
  return TRUE;
}

// Copies with nearest sampling but skips pixels whose colour equals the key. Extents must be
// positive, so there is no mirroring here.
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent) {
  auto d = FindDc(dst);
  auto s = FindDc(src);
  if (!d || !s || !s->surface || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  const mfc::Surface& ss = *s->surface;
  mfc::Surface& ds = *d->surface;
  std::uint32_t key = ResolveColor(*s, transparent);
  std::uint32_t dText = ResolveColor(*d, d->st.text), dBk = ResolveColor(*d, d->st.bk);
  int dx0 = d->Dx(x), dy0 = d->Dy(y), sx0 = s->Dx(sx), sy0 = s->Dy(sy);
  RECT area{dx0, dy0, dx0 + w, dy0 + h};
  for (const RECT& c : d->Reach().Rects()) {
    RECT q;
    if (!IntersectRect(&q, &c, &area)) continue;
    for (int yy = q.top; yy < q.bottom; ++yy) {
      // Rows and columns are sampled at pixel centres, by the same formula StretchBlit uses.
      int py = sy0 + static_cast<int>((static_cast<long long>(2 * (yy - dy0) + 1) * sh) / (2LL * h));
      if (py < 0 || py >= ss.Height()) continue;
      for (int xx = q.left; xx < q.right; ++xx) {
        int px = sx0 + static_cast<int>((static_cast<long long>(2 * (xx - dx0) + 1) * sw) / (2LL * w));
        if (px < 0 || px >= ss.Width()) continue;
        std::uint32_t v = ss.Native(px, py);
        std::uint32_t rgb = (ss.BitsPerPixel() == 1 && ss.IsDeviceMono()) ? (v ? dBk : dText) : ss.NativeToRgb(v);
        // The comparison is made on the converted colour, before it is reduced to the
        // destination's depth, so rounding to a palette cannot make a pixel match.
        if (rgb == key) continue;
        ds.SetNative(xx, yy, ds.NearestNative(rgb));
      }
    }
  }
  DamageClipped(*d, area);
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
  auto d = FindDc(dst);
  auto s = FindDc(src);
  if (!d || !s || !s->surface || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || bf.BlendOp != AC_SRC_OVER) return FALSE;
  const mfc::Surface& ss = *s->surface;
  mfc::Surface& ds = *d->surface;
  // Alpha in the pixels is used only with a 32-bit source, the one depth read here with a top
  // byte; otherwise the constant alpha applies alone.
  bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) && ss.BitsPerPixel() == 32;
  int ca = bf.SourceConstantAlpha;
  int dx0 = d->Dx(x), dy0 = d->Dy(y), sx0 = s->Dx(sx), sy0 = s->Dy(sy);
  // The source rectangle must lie wholly inside its surface, which is why the pixel loop needs no
  // bounds checks.
  if (sx0 < 0 || sy0 < 0 || sx0 + sw > ss.Width() || sy0 + sh > ss.Height()) return FALSE;
  RECT area{dx0, dy0, dx0 + w, dy0 + h};
  for (const RECT& c : d->Reach().Rects()) {
    RECT q;
    if (!IntersectRect(&q, &c, &area)) continue;
    for (int yy = q.top; yy < q.bottom; ++yy) {
      // Rounds down from the leading edge instead of sampling the centre: shrinking 4 rows to 2
      // reads rows 0 and 2.
      int py = sy0 + static_cast<int>(static_cast<long long>(yy - dy0) * sh / h);
      for (int xx = q.left; xx < q.right; ++xx) {
        int px = sx0 + static_cast<int>(static_cast<long long>(xx - dx0) * sw / w);
        // The raw word is needed with pixel alpha because the conversion to a plain colour is not
        // meant to carry the top byte.
        std::uint32_t sv = perPixel ? ss.Row32(py)[px] : ss.NativeToRgb(ss.Native(px, py));
        std::uint32_t dv = ds.NativeToRgb(ds.Native(xx, yy));
        int out[3];
        for (int k = 0; k < 3; ++k) {
          int sc = (sv >> (k * 8)) & 0xFF, dc = (dv >> (k * 8)) & 0xFF;
          if (perPixel) {
            // Premultiplied source: dst = src * ca + dst * (1 - srcA * ca).
            int sa = static_cast<int>((sv >> 24) & 0xFF) * ca / 255;
            // With sc = 100, source alpha 128, ca = 255 and dc = 200, sa is 128 and the result is
            // 100 + 200*127/255 = 199. The limit catches sources whose colour exceeds their alpha,
            // which would otherwise spill into the next channel.
            out[k] = std::min(255, (sc * ca) / 255 + dc * (255 - sa) / 255);
          } else {
            // A plain weighted mean: sc = 200, dc = 100 and ca = 128 give 38300/255 = 150. It
            // cannot exceed 255, so no limit is needed.
            out[k] = (sc * ca + dc * (255 - ca)) / 255;
          }
        }
        ds.SetNative(xx, yy, ds.NearestNative(static_cast<std::uint32_t>(out[0] | (out[1] << 8) | (out[2] << 16))));
      }
    }
  }
  DamageClipped(*d, area);
  return TRUE;
}

// Draws each rectangle as strips one unit wide, every one a solid PatRect fill, so clipping and
// damage are handled there.
BOOL GradientFill(HDC hdc, PTRIVERTEX v, ULONG nv, LPVOID mesh, ULONG nm, ULONG mode) {
  auto d = FindDc(hdc);
  if (!d || !v || !mesh) return FALSE;
  ULONG op = mode & GRADIENT_FILL_OP_FLAG;
  if (op != GRADIENT_FILL_RECT_H && op != GRADIENT_FILL_RECT_V) return FALSE;  // triangles: not drawn
  const GRADIENT_RECT* rs = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG k = 0; k < nm; ++k) {
    // Indices are checked as each rectangle is reached, so those before a bad one have already
    // been drawn when the call fails.
    if (rs[k].UpperLeft >= nv || rs[k].LowerRight >= nv) return FALSE;
    TRIVERTEX a = v[rs[k].UpperLeft], b = v[rs[k].LowerRight];
    if (a.x > b.x) std::swap(a.x, b.x);
    if (a.y > b.y) std::swap(a.y, b.y);
    int len = op == GRADIENT_FILL_RECT_H ? b.x - a.x : b.y - a.y;
    if (len <= 0 || (op == GRADIENT_FILL_RECT_H ? b.y <= a.y : b.x <= a.x)) continue;
    const TRIVERTEX& c1 = v[rs[k].UpperLeft];
    const TRIVERTEX& c2 = v[rs[k].LowerRight];
    for (int i = 0; i < len; ++i) {
      // Channels are 16 bits wide and the shift keeps the high byte. From 0 to 0xFF00 over 4
      // strips the values are 0, 63, 127 and 191: the first strip has the start colour and the
      // last stops one step short of the end colour.
      auto mix = [&](int p, int q) { return (p + static_cast<int>(static_cast<long long>(q - p) * i / len)) >> 8; };
      COLORREF col = RGB(static_cast<BYTE>(mix(c1.Red, c2.Red)), static_cast<BYTE>(mix(c1.Green, c2.Green)),
                         static_cast<BYTE>(mix(c1.Blue, c2.Blue)));
      RECT r = op == GRADIENT_FILL_RECT_H ? RECT{a.x + i, a.y, a.x + i + 1, b.y} : RECT{a.x, a.y + i, b.x, a.y + i + 1};
      PatRect(*d, d->DevRect(r), SolidPaint(*d, col), 0xF0);
    }
  }
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
  auto d = FindDc(hdc);
  if (!d || !d->surface) return CLR_INVALID;
  int dx = d->Dx(x), dy = d->Dy(y);
  // A clipped pixel is reported as failure and nothing is written.
  if (!d->Reach().Contains(dx, dy)) return CLR_INVALID;
  std::uint32_t n = ToNative(*d, c);
  d->surface->SetNative(dx, dy, n);
  d->surface->Damage(RECT{dx, dy, dx + 1, dy + 1});
  // Returns the colour really stored, which may differ from c on a surface with few colours.
  return mfc::RgbToColorRef(d->surface->NativeToRgb(n));
}
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF c) { return SetPixel(hdc, x, y, c) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto d = FindDc(hdc);
  if (!d || !d->surface) return CLR_INVALID;
  int dx = d->Dx(x), dy = d->Dy(y);
  // Reading obeys the clip as well: a point outside the reachable region gives CLR_INVALID.
  if (!d->Reach().Contains(dx, dy)) return CLR_INVALID;
  return d->surface->GetPixel(dx, dy);
}
