// Bitmaps and device-independent bitmaps: creation, DIB sections, colour
// tables, GetDIBits (with run-length output), SetDIBits, StretchDIBits,
// SetDIBitsToDevice, BMP decoding and DrawDib.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace mfc::gdi {
namespace {

// Pixels move between caller-supplied DIB memory and Surface objects held by BitmapObj.
// ReadDibInfo checks and normalises a header, SurfaceFromDib turns header, table and bits into a
// Surface, and SetDIBits, StretchDIBits, SetDIBitsToDevice and DecodeBmp build on that pair. The
// way out is GetDIBits, which maps pixels through Indices and then packs them with PutPixel or
// EncodeRle. Surface rows are addressed top-down here, so code that handles bottom-up scans flips
// the row number itself. ReadDibInfo has to succeed before a DibInfo is used, since it fills the
// output only on success.
constexpr int kMaxSide = 16384;

// The sixteen colours of a 4-bit table and the 256 of an 8-bit one when the
// bitmap has none of its own (0x00RRGGBB).
const std::uint32_t kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Depths above 8 get an empty table. The 8-bit one is 16 fixed colours, a 6x6x6 cube and greys up
// to the end: 16 + 216 + 24 = 256 entries.
std::vector<std::uint32_t> DefaultTable(int bpp) {
  std::vector<std::uint32_t> t;
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4) return std::vector<std::uint32_t>(std::begin(kVga16), std::end(kVga16));
  if (bpp == 8) {
    t.assign(std::begin(kVga16), std::end(kVga16));
    // Red is the innermost loop, so it changes fastest: entry 16 is 0x000000, entry 17 is 0x330000
    // and entry 22 is 0x003300. Reordering the loops would change what stored 8-bit indices mean.
    for (int b = 0; b < 6; ++b)
      for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r) t.push_back(static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
    // The 24 remaining slots are a grey ramp from k = 0 (0) to k = 23 (255). The divisor 23 makes
    // the last one pure white; k = 1 gives 255 / 23 = 11, or 0x0B0B0B.
    for (int k = 0; static_cast<int>(t.size()) < 256; ++k) {
      std::uint32_t v = static_cast<std::uint32_t>(k * 255 / 23);
      t.push_back(v << 16 | v << 8 | v);
    }
  }
  return t;
}

// RGBQUAD lies in memory as blue, green, red, while the tables here hold 0x00RRGGBB. This and
// RgbToQuad are the two directions of that swap; the reserved byte is dropped here and written as
// 0 there.
std::uint32_t QuadToRgb(const RGBQUAD& q) {
  return static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
}
RGBQUAD RgbToQuad(std::uint32_t v) {
  return RGBQUAD{static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF), static_cast<BYTE>((v >> 16) & 0xFF), 0};
}

int MaskShift(DWORD m) {
  int s = 0;
  // Without this exit a zero mask would never show a low set bit and the loop below would not end.
  if (!m) return 0;
  while (!(m & 1)) { m >>= 1; ++s; }
  return s;
}
int MaskBits(DWORD m) {
  int n = 0;
  while (m) { n += m & 1; m >>= 1; }
  return n;
}
// Scales one masked field to 0..255. With mask 0x7C00 the field has 5 bits at shift 10, so 31
// becomes 31 * 255 / 31 = 255 and 16 becomes 131. A plain left shift would leave full white at
// 248.
std::uint32_t Expand(std::uint32_t v, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  std::uint32_t x = (v & mask) >> MaskShift(mask);
  // Fields of 8 bits or more keep their top 8 bits. This also keeps the multiplication below to
  // values under 128, where it can't overflow.
  if (bits >= 8) return x >> (bits - 8);
  return bits ? (x * 255) / ((1u << bits) - 1) : 0;
}

// Run-length decoding into a top-down index buffer (bounded by the data).
bool DecodeRle(const std::uint8_t* p, std::size_t n, int bpp, int w, int h, Surface& out) {
  int x = 0, y = 0;  // y counted from the bottom
  std::size_t i = 0;
  // Pixels outside the image are dropped but x still advances, so an overlong run can't write out
  // of bounds and later positions in the row stay right.
  auto put = [&](int v) {
    if (x < w && y < h) out.SetNative(x, h - 1 - y, static_cast<std::uint32_t>(v));
    ++x;
  };
  while (i + 1 < n) {
    int c = p[i], v = p[i + 1];
    i += 2;
    if (c) {
      // In 4-bit data the value byte holds two colours that alternate, high nibble first: 05 12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < c; ++k) put(bpp == 8 ? v : (k & 1) ? (v & 0xF) : (v >> 4));
      continue;
    }
    // A zero count is an escape: 0 ends the row, 1 ends the bitmap, 2 moves the position and 3 or
    // more starts that many literal pixels.
    if (v == 0) { x = 0; ++y; }
    else if (v == 1) return true;
    else if (v == 2) {
      if (i + 1 >= n) return false;
      // The delta is relative and unsigned, so it moves right and up the image only. Skipped
      // pixels keep the value they already had.
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      // Literal 4-bit pixels are packed two to a byte, so 5 pixels take (5 + 1) / 2 = 3 bytes.
      std::size_t bytes = bpp == 8 ? static_cast<std::size_t>(v) : (static_cast<std::size_t>(v) + 1) / 2;
      if (i + bytes > n) return false;
      for (int k = 0; k < v; ++k) put(bpp == 8 ? p[i + k] : (k & 1) ? (p[i + k / 2] & 0xF) : (p[i + k / 2] >> 4));
      // Literal data is padded to an even length: 3 bytes advance i by 4. The pad byte may lie
      // past the end, which the loop condition then catches.
      i += (bytes + 1) & ~std::size_t{1};
    }
    if (y > h) return true;
  }
  return true;
}

// Run-length encoding of index rows (bottom row first), as a display
// driver writes it: runs of equal pixels, absolute runs for the rest, an
// end of line per row and the end of bitmap.
std::vector<std::uint8_t> EncodeRle(const Surface& s, const std::vector<std::uint32_t>& idx, int bpp) {
  int w = s.Width(), h = s.Height();
  std::vector<std::uint8_t> out;
  std::vector<int> row(static_cast<std::size_t>(w));
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<int>(idx[static_cast<std::size_t>(y) * w + x]);
    int x = 0;
    while (x < w) {
      int run = 1;
      if (bpp == 8) {
        while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
      } else {
        // Alternating pairs make a 4-bit run.
        while (x + run < w && run < 255 && row[x + run] == row[x + (run & 1)]) ++run;
      }
      // A short run is also written in this form when it reaches the end of the row, which avoids
      // an escape for the last one or two pixels.
      if (run >= 3 || x + run >= w) {
        out.push_back(static_cast<std::uint8_t>(run));
        // The 4-bit value byte carries both alternating colours, so 1 2 1 2 becomes 04 12. A
        // single last pixel has no partner and gets 0 in the low nibble, which the decoder does
        // not read.
        out.push_back(bpp == 8 ? static_cast<std::uint8_t>(row[x])
                               : static_cast<std::uint8_t>((row[x] << 4) | (run > 1 ? row[x + 1] : 0)));
        x += run;
        continue;
      }
      // Absolute stretch until a run of 3 starts.
      int start = x, len = 0;
      // At least one pixel is taken on entry, because a run of 3 equal pixels at x would have been
      // written above. That guarantees the outer loop moves forward. The limit of 255 is what the
      // count byte can hold.
      while (x < w && len < 255) {
        int r = 1;
        while (x + r < w && r < 3 && row[x + r] == row[x]) ++r;
        if (r >= 3) break;
        ++x;
        ++len;
      }
      // Literal counts of 1 and 2 are not possible, since 00 01 means end of bitmap and 00 02
      // means delta. Such short stretches go out as runs of one pixel each.
      if (len < 3) {
        for (int k = 0; k < len; ++k) {
          out.push_back(1);
          out.push_back(bpp == 8 ? static_cast<std::uint8_t>(row[start + k]) : static_cast<std::uint8_t>(row[start + k] << 4));
        }
        continue;
      }
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(len));
      std::size_t bytes = 0;
      if (bpp == 8) {
        for (int k = 0; k < len; ++k) out.push_back(static_cast<std::uint8_t>(row[start + k]));
        bytes = static_cast<std::size_t>(len);
      } else {
        for (int k = 0; k < len; k += 2)
          out.push_back(static_cast<std::uint8_t>((row[start + k] << 4) | (k + 1 < len ? row[start + k + 1] : 0)));
        bytes = (static_cast<std::size_t>(len) + 1) / 2;
      }
      // The pad byte matches the even advance in DecodeRle; without it every later code would be
      // read one byte off.
      if (bytes & 1) out.push_back(0);
    }
    out.push_back(0);
    // Row 0 is the top one and is written last, so its end code is 00 01, end of bitmap, in place
    // of 00 00.
    out.push_back(y == 0 ? 1 : 0);
  }
  if (h == 0) { out.push_back(0); out.push_back(1); }
  return out;
}

}  // namespace

// Accepts the 12-byte core header and headers from 40 to 124 bytes. Work is done on a local copy,
// so a rejected header leaves the caller's DibInfo untouched.
bool ReadDibInfo(const BITMAPINFO* bmi, DibInfo* out) {
  if (!bmi || !out) return false;
  DibInfo i;
  i.headerSize = bmi->bmiHeader.biSize;
  // The core header has 16-bit sizes and no colour count, so its table is taken as full: 16
  // entries at 4 bits.
  if (i.headerSize == sizeof(BITMAPCOREHEADER)) {
    const auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(bmi);
    i.width = c->bcWidth;
    i.height = c->bcHeight;
    i.bpp = c->bcBitCount;
    i.colors = i.bpp <= 8 ? 1 << i.bpp : 0;
  } else if (i.headerSize >= sizeof(BITMAPINFOHEADER) && i.headerSize <= 124) {
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // INT32_MIN is refused because its negation two lines on would overflow. A negative height
    // otherwise means that the top row comes first.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    i.width = h.biWidth;
    i.bottomUp = h.biHeight > 0;
    i.height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    i.bpp = h.biBitCount;
    i.compression = h.biCompression;
    int full = i.bpp <= 8 ? 1 << i.bpp : 0;
    // The count is cut to 256 while still unsigned, so a huge value can't turn negative as an int,
    // and then to what the depth can index. At 4 bits, 300 gives 16, and 0 means the full 16.
    i.colors = h.biClrUsed && full ? std::min<int>(static_cast<int>(std::min<DWORD>(h.biClrUsed, 256)), full) : full;
    if (i.compression == BI_BITFIELDS) {
      if (i.bpp != 16 && i.bpp != 32) return false;
      const DWORD* m = reinterpret_cast<const DWORD*>(reinterpret_cast<const std::uint8_t*>(bmi) + 40);
      // Masks follow a 40-byte header; larger headers carry them inside.
      i.masks[0] = m[0];
      i.masks[1] = m[1];
      i.masks[2] = m[2];
    } else if (i.compression == BI_RLE8) {
      if (i.bpp != 8) return false;
    } else if (i.compression == BI_RLE4) {
      if (i.bpp != 4) return false;
    } else if (i.compression != BI_RGB) {
      return false;
    }
  } else {
    return false;
  }
  if (i.bpp != 1 && i.bpp != 4 && i.bpp != 8 && i.bpp != 16 && i.bpp != 24 && i.bpp != 32) return false;
  // The side limit also bounds the size arithmetic below: 16384 pixels of 32 bits make a stride of
  // 65536 bytes, and 16384 such rows make 1 GiB.
  if (i.width <= 0 || i.height <= 0 || i.width > kMaxSide || i.height > kMaxSide) return false;
  // Uncompressed 16-bit pixels carry no masks, so the standard 5-5-5 ones are filled in and later
  // code can treat both 16-bit kinds alike.
  if (i.bpp == 16 && i.compression == BI_RGB) { i.masks[0] = 0x7C00; i.masks[1] = 0x03E0; i.masks[2] = 0x001F; }
  // Rows are padded to 32 bits. Five pixels of 24 bits are 120 bits, which round up to 4 words, so
  // the stride is 16 bytes and not 15.
  i.stride = ((static_cast<std::size_t>(i.width) * i.bpp + 31) / 32) * 4;
  i.imageBytes = i.stride * static_cast<std::size_t>(i.height);
  *out = i;
  return true;
}

// With null bits the result has its format and colour table but no pixels copied in, which is how
// CreateDIBSection uses it. The limit is the number of bytes that may be read from bits;
// uncompressed data needing more is refused.
std::shared_ptr<Surface> SurfaceFromDib(const BITMAPINFO* bmi, const void* bits, UINT usage, const DcObj* palDc,
                                        std::size_t limit) {
  DibInfo info;
  if (!ReadDibInfo(bmi, &info)) return nullptr;
  bool rle = info.compression == BI_RLE8 || info.compression == BI_RLE4;
  // Surfaces have no 16-bit form here, so such images are widened to 32 bits and their pixels
  // converted one by one below.
  int bpp = info.bpp == 16 ? 32 : info.bpp;
  // Run-length images are made top-down whatever the header says, because DecodeRle has already
  // turned the rows round when it stores them.
  auto s = Surface::MakeDib(info.width, info.height, bpp, info.bottomUp && !rle);
  if (!s) return nullptr;
  s->SetDeviceMono(false);
  // Colour table.
  const std::uint8_t* tab = reinterpret_cast<const std::uint8_t*>(bmi) + info.headerSize;
  // With a 40-byte header the three masks sit between header and table; larger headers hold them
  // inside.
  if (info.compression == BI_BITFIELDS && info.headerSize == 40) tab += 12;
  if (info.bpp <= 8) {
    auto& t = s->ColorTable();
    // The table has an entry for each index the depth allows, not just for those the header
    // counts. An index past the supplied colours therefore reads black rather than past the
    // vector.
    t.assign(static_cast<std::size_t>(1) << info.bpp, 0);
    for (int k = 0; k < info.colors; ++k) {
      // Here the table is a list of 16-bit indices into the DC's palette. With no palette, or an
      // index beyond it, the entry stays black.
      if (usage == DIB_PAL_COLORS) {
        WORD ix = reinterpret_cast<const WORD*>(tab)[k];
        if (palDc && palDc->st.palette && ix < palDc->st.palette->entries.size()) {
          const auto& e = palDc->st.palette->entries[ix];
          t[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(e.peRed) << 16 | e.peGreen << 8 | e.peBlue;
        }
      } else if (info.headerSize == sizeof(BITMAPCOREHEADER)) {
        const RGBTRIPLE& q = reinterpret_cast<const RGBTRIPLE*>(tab)[k];
        t[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(q.rgbtRed) << 16 | q.rgbtGreen << 8 | q.rgbtBlue;
      } else {
        t[static_cast<std::size_t>(k)] = QuadToRgb(reinterpret_cast<const RGBQUAD*>(tab)[k]);
      }
    }
  }
  if (!bits) return s;
  const std::uint8_t* src = static_cast<const std::uint8_t*>(bits);
  if (rle) {
    // The header's size applies when given, but can't exceed the caller's limit. If neither gives
    // a bound, decoding is refused below.
    std::size_t n = std::min<std::size_t>(limit, bmi->bmiHeader.biSizeImage ? bmi->bmiHeader.biSizeImage : limit);
    if (n == SIZE_MAX) return nullptr;  // run-length data needs its size
    DecodeRle(src, n, info.bpp, info.width, info.height, *s);
    return s;
  }
  if (info.imageBytes > limit) return nullptr;
  // These pixels need their fields moved to 0x00RRGGBB. The 16-bit pixel 0x7C00 under the 5-5-5
  // masks becomes 0xFF0000.
  if (info.bpp == 16 || info.compression == BI_BITFIELDS) {
    for (int y = 0; y < info.height; ++y) {
      const std::uint8_t* row = src + info.stride * static_cast<std::size_t>(info.bottomUp ? info.height - 1 - y : y);
      std::uint32_t* dst = s->Row32(y);
      for (int x = 0; x < info.width; ++x) {
        std::uint32_t v = info.bpp == 16 ? static_cast<std::uint32_t>(row[x * 2] | row[x * 2 + 1] << 8)
                                         : static_cast<std::uint32_t>(row[x * 4] | row[x * 4 + 1] << 8 |
                                                                      row[x * 4 + 2] << 16 | row[x * 4 + 3] << 24);
        dst[x] = Expand(v, info.masks[0]) << 16 | Expand(v, info.masks[1]) << 8 | Expand(v, info.masks[2]);
      }
    }
    return s;
  }
  // Source and surface share depth and row order here, so the block is copied as it lies with no
  // flip. The smaller of the two sizes bounds both sides.
  std::memcpy(s->Bits(), src, std::min(s->SizeBytes(), info.imageBytes));
  return s;
}

// Wraps a surface in a bitmap object and registers it for a handle. Null passes through as a null
// handle, so callers can hand over the result of Surface::Make unchecked.
HBITMAP NewBitmap(std::shared_ptr<Surface> s, bool dib, const BITMAPINFOHEADER* hdr) {
  if (!s) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  b->surface = std::move(s);
  b->dib = dib;
  if (hdr) b->dibHeader = *hdr;
  return AddBitmap(b);
}

namespace {

// The bitmap's pixels in another format, as stored values of that format
// (colour indices for 1, 4, 8 bits), top-down.
std::vector<std::uint32_t> Indices(const Surface& s, int bpp, const std::vector<std::uint32_t>& table) {
  int w = s.Width(), h = s.Height();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  // A one-pixel surface of the target format is made just to borrow its nearest-colour search over
  // the given table.
  Surface probe(1, 1, bpp, false);
  probe.ColorTable() = table;
  probe.SetDeviceMono(false);
  // Stored values can be copied only if they mean the same in both formats: equal depth and, up to
  // 8 bits, an equal table. Otherwise each pixel goes through RGB, since the same index could name
  // another colour.
  bool same = s.BitsPerPixel() == bpp && (bpp > 8 || s.ColorTable() == table);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = s.Native(x, y);
      out[static_cast<std::size_t>(y) * w + x] = same ? v : (bpp > 8 ? s.NativeToRgb(v) : probe.NearestNative(s.NativeToRgb(v)));
    }
  return out;
}

// Writes one pixel without disturbing its neighbours in a shared byte. Up to 8 bits v is an index,
// above that 0x00RRGGBB.
void PutPixel(std::uint8_t* row, int x, int bpp, std::uint32_t v) {
  switch (bpp) {
    case 32: std::memcpy(row + x * 4, &v, 4); break;
    case 24: row[x * 3] = v & 0xFF; row[x * 3 + 1] = (v >> 8) & 0xFF; row[x * 3 + 2] = (v >> 16) & 0xFF; break;
    case 16: {
      // Each channel keeps its top 5 bits: 0xFF8000 gives 31, 16 and 0, packed as 0x7E00 and
      // stored low byte first.
      WORD p = static_cast<WORD>(((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F));
      row[x * 2] = p & 0xFF;
      row[x * 2 + 1] = p >> 8;
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    // Even x is the high nibble and odd x the low one; the other nibble is kept.
    case 4: row[x >> 1] = static_cast<std::uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | (v & 0xF) : (row[x >> 1] & 0x0F) | (v << 4)); break;
    // The leftmost pixel is the top bit, so x = 0 uses 0x80 and x = 7 uses 0x01.
    case 1: if (v & 1) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7)); else row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7))); break;
  }
}

}  // namespace
}  // namespace mfc::gdi

using namespace mfc::gdi;
using mfc::Surface;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || bpp > 32) return nullptr;
  // A zero side yields a 1x1 monochrome bitmap instead of a failure, as CreateCompatibleBitmap
  // does too.
  if (width == 0 || height == 0) return NewBitmap(Surface::Make(1, 1, 1), false, nullptr);
  auto s = Surface::Make(width, height, bpp == 1 ? 1 : 32);
  if (!s) return nullptr;
  if (bits) {
    // Device rows are padded to 16 bits.
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bits);
    // Three pixels of 24 bits are 72 bits, which round up to 5 words or 10 bytes; the DIB rule
    // would give 12.
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = p + stride * static_cast<std::size_t>(y);
      if (bpp == 1) std::memcpy(s->Row(y), row, (static_cast<std::size_t>(width) + 7) / 8);
      else if (bpp == 32) std::memcpy(s->Row(y), row, static_cast<std::size_t>(width) * 4);
      else if (bpp == 24)
        for (int x = 0; x < width; ++x) s->Row32(y)[x] = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    }
  }
  return NewBitmap(s, false, nullptr);
}

// Rows are read with the 16-bit padding that CreateBitmap works out; bmWidthBytes is not
// consulted.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto d = FindDc(hdc);
  if (!d || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return NewBitmap(Surface::Make(1, 1, 1), false, nullptr);
  // Compatible with what the DC draws on now: a fresh memory DC holds a
  // monochrome bitmap, so its compatible bitmaps are monochrome.
  int bpp = d->surface && d->surface->BitsPerPixel() == 1 ? 1 : 32;
  return NewBitmap(Surface::Make(width, height, bpp), false, nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared before any check, so a failed call leaves the caller with a null pointer and not a
  // stale one.
  if (bits) *bits = nullptr;
  DibInfo info;
  if (section || offset || !ReadDibInfo(bmi, &info)) return nullptr;
  if (info.compression != BI_RGB && info.compression != BI_BITFIELDS) return nullptr;
  if (info.bpp == 16) return nullptr;  // no 16-bit surfaces
  // Section memory is used as it lies: 32-bit fields must be the standard ones.
  if (info.compression == BI_BITFIELDS && (info.masks[0] != 0xFF0000 || info.masks[1] != 0xFF00 || info.masks[2] != 0xFF))
    return nullptr;
  auto d = FindDc(hdc);
  // The DC only serves DIB_PAL_COLORS tables, so a null one is accepted and those entries then
  // stay black.
  auto s = SurfaceFromDib(bmi, nullptr, usage, d.get());
  if (!s) return nullptr;
  BITMAPINFOHEADER h{};
  if (info.headerSize >= 40) h = bmi->bmiHeader;
  else {
    h.biSize = 40;
    h.biWidth = info.width;
    h.biHeight = info.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(info.bpp);
  }
  // The stored header is brought to the 40-byte form with the image size filled in, whatever
  // header the caller passed.
  h.biSize = 40;
  h.biSizeImage = static_cast<DWORD>(info.imageBytes);
  HBITMAP hb = NewBitmap(s, true, &h);
  // The caller gets the surface's own memory, so what it writes there is the bitmap's content. The
  // pointer is good only while that surface lives.
  if (hb && bits) *bits = s->Bits();
  return hb;
}

// The first header gives the bitmap's size, while bmi describes the bits passed in. The depth
// follows the DC's surface, monochrome or 32-bit, and with no DC the header's bit count decides.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  if (!header) return nullptr;
  auto d = FindDc(hdc);
  int w = header->biSize == sizeof(BITMAPCOREHEADER) ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcWidth : header->biWidth;
  int h = header->biSize == sizeof(BITMAPCOREHEADER) ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcHeight : header->biHeight;
  h = h < 0 ? -h : h;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
  int bpp = d && d->surface && d->surface->BitsPerPixel() == 1 ? 1 : 32;
  if (!d) bpp = header->biBitCount == 1 ? 1 : 32;
  auto s = Surface::Make(w, h, bpp);
  if (!s) return nullptr;
  HBITMAP hb = NewBitmap(s, false, nullptr);
  if ((init & CBM_INIT) && bits && bmi) SetDIBits(hdc, hb, 0, static_cast<UINT>(h), bits, bmi, usage);
  return hb;
}

// With null bits it returns the size needed. Otherwise it builds the whole image with 16-bit row
// padding and copies the first cb bytes, so the copy may end in mid-row.
LONG GetBitmapBits(HBITMAP bitmap, LONG cb, LPVOID bits) {
  auto b = Find<BitmapObj>(bitmap, Kind::kBitmap);
  if (!b) return 0;
  const Surface& s = *b->surface;
  std::size_t stride = ((static_cast<std::size_t>(s.Width()) * s.BitsPerPixel() + 15) / 16) * 2;
  std::size_t total = stride * static_cast<std::size_t>(s.Height());
  if (!bits) return static_cast<LONG>(total);
  std::size_t n = std::min<std::size_t>(total, cb > 0 ? static_cast<std::size_t>(cb) : 0);
  std::vector<std::uint8_t> tmp(total, 0);
  for (int y = 0; y < s.Height(); ++y)
    std::memcpy(tmp.data() + stride * static_cast<std::size_t>(y), s.Row(y), std::min<std::size_t>(stride, static_cast<std::size_t>(s.Stride())));
  std::memcpy(bits, tmp.data(), n);
  return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD cb, const void* bits) {
  auto b = Find<BitmapObj>(bitmap, Kind::kBitmap);
  if (!b || !bits) return 0;
  Surface& s = *b->surface;
  std::size_t stride = ((static_cast<std::size_t>(s.Width()) * s.BitsPerPixel() + 15) / 16) * 2;
  // Only whole rows are taken: with a stride of 4, a cb of 10 sets 2 rows and returns 8.
  std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(s.Height()), cb / stride);
  for (std::size_t y = 0; y < rows; ++y)
    std::memcpy(s.Row(static_cast<int>(y)), static_cast<const std::uint8_t*>(bits) + stride * y,
                std::min<std::size_t>(stride, static_cast<std::size_t>(s.Stride())));
  return static_cast<LONG>(rows * stride);
}

// Reads the separately stored dimension, not the width and height in pixels.
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
  auto b = Find<BitmapObj>(bitmap, Kind::kBitmap);
  if (!b || !size) return FALSE;
  *size = b->dimension;
  return TRUE;
}

// Three uses share this entry: a zero bit count fills in the header, null bits return 1 after
// header and table are set, and otherwise pixels are written and the number of scans is returned.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  auto b = Find<BitmapObj>(bitmap, Kind::kBitmap);
  if (!b || !bmi || !FindDc(hdc)) return 0;
  const Surface& s = *b->surface;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (h.biBitCount == 0) {
    // Describe the bitmap.
    h.biWidth = s.Width();
    h.biHeight = s.Height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.BitsPerPixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((static_cast<std::size_t>(s.Width()) * s.BitsPerPixel() + 31) / 32) * 4 * s.Height());
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (!bits) return 1;
  }
  int bpp = h.biBitCount;
  bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (rle && !((h.biCompression == BI_RLE8 && bpp == 8) || (h.biCompression == BI_RLE4 && bpp == 4))) return 0;
  if (!rle && h.biCompression != BI_RGB) return 0;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biHeight == 0) h.biHeight = s.Height();
  h.biWidth = s.Width();
  bool topDown = h.biHeight < 0;
  // The caller's sign is kept, since it chooses the row order, but the size is replaced by the
  // bitmap's own.
  h.biHeight = topDown ? -s.Height() : s.Height();
  h.biPlanes = 1;
  // The table: the section's own at its depth, else the standard one.
  std::vector<std::uint32_t> table;
  if (bpp <= 8) {
    table = (s.BitsPerPixel() == bpp && b->dib) ? s.ColorTable() : DefaultTable(bpp);
    table.resize(static_cast<std::size_t>(1) << bpp, 0);
    if (usage == DIB_RGB_COLORS)
      for (std::size_t k = 0; k < table.size(); ++k) bmi->bmiColors[k] = RgbToQuad(table[k]);
    h.biClrUsed = 0;
  }
  std::size_t stride = ((static_cast<std::size_t>(s.Width()) * bpp + 31) / 32) * 4;
  // Run-length output is always the whole image; start and lines play no part. The buffer must
  // hold biSizeImage bytes, which a first call with null bits reports.
  if (rle) {
    std::vector<std::uint8_t> data = EncodeRle(s, Indices(s, bpp, table), bpp);
    h.biSizeImage = static_cast<DWORD>(data.size());
    if (!bits) return 1;
    std::memcpy(bits, data.data(), data.size());
    return s.Height();
  }
  h.biSizeImage = static_cast<DWORD>(stride * s.Height());
  if (!bits) return 1;
  if (start >= static_cast<UINT>(s.Height())) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(s.Height()) - start);
  std::vector<std::uint32_t> idx = Indices(s, bpp, table);
  std::uint8_t* out = static_cast<std::uint8_t*>(bits);
  for (UINT k = 0; k < n; ++k) {
    // Scan line k of the output: from the bottom (bottom-up) or the top.
    int scan = static_cast<int>(start + k);
    // For a bitmap 10 rows high with start 2, the first scan written is row 7 in bottom-up order
    // and row 2 in top-down order.
    int y = topDown ? scan : s.Height() - 1 - scan;
    std::uint8_t* row = out + stride * k;
    // PutPixel keeps neighbouring bits, so the row has to start at zero; this also clears the
    // padding.
    std::memset(row, 0, stride);
    for (int x = 0; x < s.Width(); ++x) PutPixel(row, x, bpp, idx[static_cast<std::size_t>(y) * s.Width() + x]);
  }
  return static_cast<int>(n);
}

// The buffer holds only the given scans, so a copy of the header with its height set to n lets
// SurfaceFromDib read them as a complete image. Colours are then matched pixel by pixel to the
// target's format.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto b = Find<BitmapObj>(bitmap, Kind::kBitmap);
  DibInfo info;
  if (!b || !bits || !ReadDibInfo(bmi, &info)) return 0;
  auto d = FindDc(hdc);
  // The given scans as their own DIB.
  std::vector<std::uint8_t> hdr(info.headerSize + 12 + 256 * 4, 0);
  std::memcpy(hdr.data(), bmi, std::min<std::size_t>(hdr.size(), info.headerSize + (info.compression == BI_BITFIELDS ? 12 : 0) +
                                                                      static_cast<std::size_t>(info.colors) * (usage == DIB_PAL_COLORS ? 2 : 4)));
  bool rle = info.compression == BI_RLE8 || info.compression == BI_RLE4;
  UINT total = static_cast<UINT>(info.height);
  if (start >= total) return 0;
  // Run-length data can't be entered at a chosen row, so all of it is decoded.
  UINT n = rle ? total : std::min<UINT>(lines, total - start);
  if (info.headerSize >= 40) reinterpret_cast<BITMAPINFOHEADER*>(hdr.data())->biHeight = info.bottomUp ? static_cast<LONG>(n) : -static_cast<LONG>(n);
  else reinterpret_cast<BITMAPCOREHEADER*>(hdr.data())->bcHeight = static_cast<WORD>(n);
  auto src = SurfaceFromDib(reinterpret_cast<const BITMAPINFO*>(hdr.data()), bits, usage, d.get(),
                            rle ? (bmi->bmiHeader.biSizeImage ? bmi->bmiHeader.biSizeImage : 0) : info.stride * n);
  if (!src) return 0;
  Surface& dst = *b->surface;
  // Scan s (from the bottom for bottom-up DIBs) is top-down row H - 1 - s.
  for (UINT k = 0; k < n; ++k) {
    // The partial image is also read top-down, so its first scan is the last row when bottom-up.
    // With n = 4, start 0 and a target of 10 rows, k = 0 copies row 3 to row 9.
    int srow = static_cast<int>(info.bottomUp ? n - 1 - k : k);
    int scan = static_cast<int>(start + k);
    int y = info.bottomUp ? dst.Height() - 1 - scan : scan;
    // Scans outside the target are skipped, yet they still count in the returned number.
    if (y < 0 || y >= dst.Height()) continue;
    for (int x = 0; x < std::min(dst.Width(), src->Width()); ++x)
      dst.SetNative(x, y, dst.NearestNative(src->NativeToRgb(src->Native(x, srow))));
  }
  return static_cast<int>(n);
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors) {
  auto d = FindDc(hdc);
  // Only a DIB section selected into the DC qualifies; for other bitmaps the result is 0 entries.
  if (!d || !colors || !d->st.bitmap || !d->st.bitmap->dib) return 0;
  const auto& t = d->surface->ColorTable();
  if (d->surface->BitsPerPixel() > 8 || start >= t.size()) return 0;
  UINT n = std::min<UINT>(entries, static_cast<UINT>(t.size()) - start);
  for (UINT k = 0; k < n; ++k) colors[k] = RgbToQuad(t[start + k]);
  return n;
}

// Entries are changed in place and the pixels keep their indices, so existing pixels take on the
// new colours without being rewritten.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT entries, const RGBQUAD* colors) {
  auto d = FindDc(hdc);
  if (!d || !colors || !d->st.bitmap || !d->st.bitmap->dib) return 0;
  auto& t = d->surface->ColorTable();
  if (d->surface->BitsPerPixel() > 8 || start >= t.size()) return 0;
  UINT n = std::min<UINT>(entries, static_cast<UINT>(t.size()) - start);
  for (UINT k = 0; k < n; ++k) t[start + k] = QuadToRgb(colors[k]);
  return n;
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  auto d = FindDc(hdc);
  DibInfo info;
  if (!d || !bits || !ReadDibInfo(bmi, &info)) return 0;
  std::size_t limit = (info.compression == BI_RLE8 || info.compression == BI_RLE4) ? bmi->bmiHeader.biSizeImage : info.imageBytes;
  auto src = SurfaceFromDib(bmi, bits, usage, d.get(), limit);
  if (!src) return 0;
  // The source rectangle counts rows from the bottom in a bottom-up DIB.
  int top = info.bottomUp ? info.height - sy - sh : sy;
  // The operation's index is in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC. The
  // brush is prepared only for operations that use a pattern.
  std::uint8_t r = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  Paint p;
  if (RopUsesPattern(r)) p = BrushPaint(*d, d->st.brush.get());
  StretchBlit(*d, d->Dx(x), d->Dy(y), w, h, *src, 0xFFFFFF, sx, top, sw, sh, r, &p, d->st.stretch);
  return info.height;
}

// Draws without scaling, and allows an image to be sent in bands: each call passes some scans and
// the same overall placement. A run-length image is instead decoded and drawn whole, and its full
// height returned.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto d = FindDc(hdc);
  DibInfo info;
  if (!d || !bits || !ReadDibInfo(bmi, &info) || lines == 0) return 0;
  if (info.compression == BI_RLE8 || info.compression == BI_RLE4) {
    auto src = SurfaceFromDib(bmi, bits, usage, d.get(), bmi->bmiHeader.biSizeImage);
    if (!src) return 0;
    int top = info.bottomUp ? info.height - sy - static_cast<int>(h) : sy;
    StretchBlit(*d, d->Dx(x), d->Dy(y), static_cast<int>(w), static_cast<int>(h), *src, 0xFFFFFF, sx, top,
                static_cast<int>(w), static_cast<int>(h), 0xCC, nullptr);
    return info.height;
  }
  if (startScan >= static_cast<UINT>(info.height)) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(info.height) - startScan);
  // The provided scans as a DIB of their own.
  std::size_t tab = info.headerSize + (info.compression == BI_BITFIELDS && info.headerSize == 40 ? 12 : 0) +
                    static_cast<std::size_t>(info.colors) * (usage == DIB_PAL_COLORS ? 2 : 4);
  std::vector<std::uint8_t> hdr(std::max<std::size_t>(tab, sizeof(BITMAPINFOHEADER)));
  std::memcpy(hdr.data(), bmi, tab);
  if (info.headerSize >= 40)
    reinterpret_cast<BITMAPINFOHEADER*>(hdr.data())->biHeight = info.bottomUp ? static_cast<LONG>(n) : -static_cast<LONG>(n);
  else
    reinterpret_cast<BITMAPCOREHEADER*>(hdr.data())->bcHeight = static_cast<WORD>(n);
  auto src = SurfaceFromDib(reinterpret_cast<const BITMAPINFO*>(hdr.data()), bits, usage, d.get(), info.stride * n);
  if (!src) return 0;
  // Top-down row of the partial image that the source point's row is.
  int fullTop = info.bottomUp ? info.height - sy - static_cast<int>(h) : sy;
  // Both tops are top-down rows of the full image. In a bottom-up image of 100 rows, startScan 0
  // with 20 lines covers rows 80 to 99, so partialTop is 80.
  int partialTop = info.bottomUp ? info.height - static_cast<int>(startScan) - static_cast<int>(n) : static_cast<int>(startScan);
  BlitSource b;
  b.surf = src.get();
  int dx = d->Dx(x), dy = d->Dy(y);
  // The source origin is given in device coordinates, so the point dx falls on source column sx.
  // In the example above, with sy = 0 and h = 100, b.sy is dy + 80 and the band lands at the
  // bottom of its place.
  b.sx = dx - sx;
  b.sy = dy - (fullTop - partialTop);
  Blit(*d, dx, dy, static_cast<int>(w), static_cast<int>(h), b, 0xCC, nullptr);
  return static_cast<int>(n);
}

// ---- BMP files ----
namespace mfc::gdi {
// A packed image starts right at the info header; otherwise a 14-byte file header comes first and
// gives the pixel offset. The object returned has not been registered for a handle here.
std::shared_ptr<BitmapObj> DecodeBmp(const std::uint8_t* data, std::size_t size, bool packed, bool asDib) {
  if (!data) return nullptr;
  std::size_t off = 0, bitsOff = 0;
  if (!packed) {
    if (size < 14 || data[0] != 'B' || data[1] != 'M') return nullptr;
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, data, 14);
    off = 14;
    bitsOff = fh.bfOffBits;
  }
  if (size < off + 12) return nullptr;
  DWORD hs;
  // Copied rather than read through a pointer, as the data may not be aligned for a DWORD.
  std::memcpy(&hs, data + off, 4);
  if (hs != 12 && (hs < 40 || hs > 124)) return nullptr;
  if (size < off + hs) return nullptr;
  // The header copied out so that every read of it and its table stays
  // inside the data.
  std::vector<std::uint8_t> hdr(hs + 12 + 256 * 4, 0);
  std::size_t avail = std::min(hdr.size(), size - off);
  std::memcpy(hdr.data(), data + off, avail);
  const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(hdr.data());
  DibInfo info;
  if (!ReadDibInfo(bmi, &info)) return nullptr;
  std::size_t table = (info.compression == BI_BITFIELDS && hs == 40 ? 12 : 0) +
                      static_cast<std::size_t>(info.colors) * (hs == 12 ? 3 : 4);
  // A packed image has no stored offset, so the pixels are taken to follow the table. This value
  // counts from the info header, while bfOffBits counts from the start of the file, hence the two
  // cases for pix.
  if (packed) bitsOff = hs + table;
  else if (bitsOff < off + hs) return nullptr;
  if (off + hs + table > size && info.bpp <= 8) return nullptr;
  std::size_t pix = packed ? off + bitsOff : bitsOff;
  if (pix > size) return nullptr;
  std::size_t left = size - pix;
  bool rle = info.compression == BI_RLE8 || info.compression == BI_RLE4;
  if (!rle && left < info.imageBytes) return nullptr;
  // The size field in the header is replaced by the bytes really left. Since bmi points into hdr,
  // SurfaceFromDib sees the new value.
  if (rle) reinterpret_cast<BITMAPINFOHEADER*>(hdr.data())->biSizeImage = static_cast<DWORD>(left);
  auto s = SurfaceFromDib(bmi, data + pix, DIB_RGB_COLORS, nullptr, left);
  if (!s) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  if (asDib && s->BitsPerPixel() != 16) {
    b->dib = true;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = info.width;
    // The sign follows the surface and not the file: a bottom-up run-length file was decoded
    // top-down, so its header gets a negative height. The depth is also the surface's, so a 16-bit
    // file is recorded as 32-bit.
    h.biHeight = s->BottomUp() ? info.height : -info.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s->BitsPerPixel());
    h.biSizeImage = static_cast<DWORD>(s->SizeBytes());
    b->dibHeader = h;
    b->surface = s;
    return b;
  }
  // A device bitmap: monochrome images stay monochrome, others are colour.
  // Its copy can pass the surface limit where the file's own depth did not
  // (a run-length 8-bit image four times over): then there is no bitmap.
  if (info.bpp == 1) {
    auto m = Surface::Make(info.width, info.height, 1);
    if (!m) return nullptr;
    for (int y = 0; y < info.height; ++y)
      for (int x = 0; x < info.width; ++x) m->SetNative(x, y, m->NearestNative(s->NativeToRgb(s->Native(x, y))));
    b->surface = m;
  } else {
    auto c = Surface::Make(info.width, info.height, 32);
    if (!c) return nullptr;
    // Going through NativeToRgb resolves palette indices, so the 32-bit copy no longer needs the
    // file's colour table.
    for (int y = 0; y < info.height; ++y)
      for (int x = 0; x < info.width; ++x) c->Row32(y)[x] = s->NativeToRgb(s->Native(x, y));
    b->surface = c;
  }
  return b;
}
}  // namespace mfc::gdi

// ---- DrawDib: a plain stretch ----
namespace {
struct DrawDibObj : Obj {
  DrawDibObj() : Obj(Kind::kDrawDib) {}
  HPALETTE pal = nullptr;
};
}  // namespace

HDRAWDIB DrawDibOpen() { return static_cast<HDRAWDIB>(AddObject(std::make_shared<DrawDibObj>())); }
// The kind is checked first, so a handle to some other object is refused and not removed.
BOOL DrawDibClose(HDRAWDIB hdd) { return Find<DrawDibObj>(hdd, Kind::kDrawDib) && RemoveObject(hdd); }
BOOL DrawDibSetPalette(HDRAWDIB hdd, HPALETTE pal) {
  auto o = Find<DrawDibObj>(hdd, Kind::kDrawDib);
  if (!o) return FALSE;
  o->pal = pal;
  return TRUE;
}
UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL) { return Find<DrawDibObj>(hdd, Kind::kDrawDib) && FindDc(hdc) ? 0 : 0; }
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int x, int y, int w, int h, LPBITMAPINFOHEADER bi, LPVOID bits, int sx, int sy,
                 int sw, int sh, UINT) {
  if (!Find<DrawDibObj>(hdd, Kind::kDrawDib) || !bi) return FALSE;
  int bw = bi->biWidth, bh = bi->biHeight < 0 ? -bi->biHeight : bi->biHeight;
  // A negative extent means a default: the source takes the full image, and the destination takes
  // the source size. The source has to be settled first, because w and h copy from it.
  if (sw < 0) sw = bw;
  if (sh < 0) sh = bh;
  if (w < 0) w = sw;
  if (h < 0) h = sh;
  // The DC's stretch mode is borrowed for this one call and put back afterwards, whether or not
  // the drawing worked.
  int old = SetStretchBltMode(hdc, COLORONCOLOR);
  int r = StretchDIBits(hdc, x, y, w, h, sx, sy, sw, sh, bits, reinterpret_cast<const BITMAPINFO*>(bi), DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(hdc, old);
  return r != 0;
}
