// Shared pieces of the image tests: a temporary folder, images of known
// pixels, and an independent reader of BMP files (plain and run-length)
// written from the file format's public description.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../platform/mfc/gdi/gdi_test_util.h"
#include "TestTemp.h"
#include "Panekit/image/DIBLite.h"

namespace imgtest {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  std::string File(const std::string& name) const { return dir_ / name; }

 private:
  testtemp::Folder dir_{"zelv-panekit-img"};
};

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteAll(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// The colour of index i in the test palettes.
inline RGBQUAD TableColour(int i) {
  return RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 13 + 5), 0};
}

// Pixel values of an image, top-down, row-major: colour indices at 1, 4
// and 8 bits, 0x00RRGGBB words at 24 and 32 bits.
struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint32_t> v;
  std::uint32_t at(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
  bool operator==(const Pixels& o) const { return w == o.w && h == o.h && v == o.v; }
};

inline Pixels MakePixels(int w, int h, const std::function<std::uint32_t(int, int)>& f) {
  Pixels p;
  p.w = w;
  p.h = h;
  p.v.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.v[static_cast<std::size_t>(y) * w + x] = f(x, y);
  return p;
}

inline int Stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// Packs top-down pixels into bottom-up DIB rows.
inline Bytes Pack(const Pixels& p, int bpp) {
  const int stride = Stride(p.w, bpp);
  Bytes bits(static_cast<std::size_t>(stride) * p.h, 0);
  for (int y = 0; y < p.h; ++y) {
    std::uint8_t* row = bits.data() + static_cast<std::size_t>(p.h - 1 - y) * stride;
    for (int x = 0; x < p.w; ++x) {
      std::uint32_t v = p.at(x, y);
      switch (bpp) {
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(v); break;
        case 24: row[x * 3] = v & 0xFF; row[x * 3 + 1] = (v >> 8) & 0xFF; row[x * 3 + 2] = (v >> 16) & 0xFF; break;
        case 32: std::memcpy(row + x * 4, &v, 4); break;
      }
    }
  }
  return bits;
}

// A header and a full test colour table for the depth.
inline DIBINFO Header(int w, int h, int bpp) {
  DIBINFO info{};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bpp);
  info.biCompression = BI_RGB;
  for (int i = 0; i < CDIBLite::NumColorEntries(bpp); ++i) info.arColors[i] = TableColour(i);
  return info;
}

inline bool Fill(CDIBLite& dib, const Pixels& p, int bpp) {
  DIBINFO info = Header(p.w, p.h, bpp);
  Bytes bits = Pack(p, bpp);
  return dib.SetBitmap(info, bits.data()) != FALSE;
}

// A BMP file's bytes: file header, 40-byte info header, table, pixels.
inline Bytes BmpFile(const Pixels& p, int bpp, int tableEntries = -1) {
  if (tableEntries < 0) tableEntries = CDIBLite::NumColorEntries(bpp);
  Bytes bits = Pack(p, bpp);
  DIBINFO info = Header(p.w, p.h, bpp);
  info.biSizeImage = static_cast<DWORD>(bits.size());
  const std::size_t off = 14 + 40 + static_cast<std::size_t>(tableEntries) * 4;
  Bytes f(off);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(off + bits.size()), 0, 0, static_cast<DWORD>(off)};
  std::memcpy(f.data(), &fh, 14);
  std::memcpy(f.data() + 14, &info, 40);
  std::memcpy(f.data() + 54, info.arColors, static_cast<std::size_t>(tableEntries) * 4);
  f.insert(f.end(), bits.begin(), bits.end());
  return f;
}

inline void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// ---- BMP files with the larger info headers and bit fields ----
struct BmpForm {
  std::uint32_t headerSize = 40;  // 40, or 108 and 124 (their masks and a colour space after the 40 bytes)
  int bpp = 24;
  bool fields = false;            // BI_BITFIELDS with the masks, else BI_RGB
  std::uint32_t masks[4] = {};    // red, green, blue, alpha: behind a 40-byte header (without alpha), in a larger one
  bool topDown = false;
};

// A colour's 8-bit channel under a mask: its top bits, or moved up to fill it.
inline std::uint32_t UnderMask(std::uint32_t channel, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
  return (width >= 8 ? channel << (width - 8) : channel >> (8 - width)) << shift;
}

// A BMP file of the pixels (indices into TableColour, or 0x00RRGGBB) in
// the form; bit fields set every bit of the alpha mask.
inline Bytes BmpFileAs(const Pixels& p, const BmpForm& form) {
  const int entries = form.bpp <= 8 ? 1 << form.bpp : 0;
  const std::size_t masksAfter = form.fields && form.headerSize == 40 ? 12 : 0;
  const std::size_t tableAt = 14 + form.headerSize + masksAfter, off = tableAt + static_cast<std::size_t>(entries) * 4;
  const std::size_t stride = static_cast<std::size_t>(Stride(p.w, form.bpp));
  Bytes f(off, 0);
  f[0] = 'B';
  f[1] = 'M';
  PutLe32(f, 2, static_cast<std::uint32_t>(off + stride * p.h));
  PutLe32(f, 10, static_cast<std::uint32_t>(off));
  PutLe32(f, 14, form.headerSize);
  PutLe32(f, 18, static_cast<std::uint32_t>(p.w));
  PutLe32(f, 22, static_cast<std::uint32_t>(form.topDown ? -p.h : p.h));
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(form.bpp);
  PutLe32(f, 30, form.fields ? BI_BITFIELDS : BI_RGB);
  PutLe32(f, 34, static_cast<std::uint32_t>(stride * p.h));
  if (form.fields || form.headerSize > 40)
    for (int k = 0; k < (form.headerSize > 40 ? 4 : 3); ++k) PutLe32(f, 54 + 4 * static_cast<std::size_t>(k), form.masks[k]);
  if (form.headerSize > 40) PutLe32(f, 70, 0x73524742);  // the colour space: sRGB
  for (int i = 0; i < entries; ++i) {
    const RGBQUAD q = TableColour(i);
    std::memcpy(f.data() + tableAt + 4 * static_cast<std::size_t>(i), &q, 4);
  }
  // The rows bottom-up, then turned when the file runs from the top. 16-bit
  // pixels are packed under the masks with or without bit fields.
  const bool masked = form.fields || form.bpp == 16;
  Bytes rows = masked ? Bytes() : Pack(p, form.bpp);
  if (masked) {
    rows.assign(stride * p.h, 0);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const std::uint32_t c = p.at(x, y);
        const std::uint32_t v = UnderMask(c >> 16 & 0xFF, form.masks[0]) | UnderMask(c >> 8 & 0xFF, form.masks[1]) |
                                UnderMask(c & 0xFF, form.masks[2]) | form.masks[3];
        std::uint8_t* at = rows.data() + stride * static_cast<std::size_t>(p.h - 1 - y) + x * form.bpp / 8;
        for (int k = 0; k < form.bpp / 8; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
      }
  }
  for (int r = 0; r < p.h; ++r) {
    const int from = form.topDown ? p.h - 1 - r : r;
    f.insert(f.end(), rows.begin() + static_cast<std::ptrdiff_t>(stride * from),
             rows.begin() + static_cast<std::ptrdiff_t>(stride * (from + 1)));
  }
  return f;
}

struct BmpCase {
  const char* what;
  Bytes file;
  Pixels pixels;  // indices at 8 bits, else 0x00RRGGBB
  int dibBits;    // of the DIB it makes
};

// Files as writers leave them: every header, the rows either way, bit
// fields of 16 and 32 bits in several layouts.
inline std::vector<BmpCase> LargerHeaderBmps() {
  // Five columns (rows of 24 bits padded), three rows unlike each other.
  const Pixels colours = MakePixels(5, 3, [](int x, int y) {
    return static_cast<std::uint32_t>((x * 37 + y * 91) << 16 ^ (x * 53 + 7) << 8 ^ (y * 71 + x * 11)) & 0xFFFFFF;
  });
  // What 5 and 6 bits hold exactly: none, half and all of a channel.
  const auto level = [](int i, int bits) -> std::uint32_t { return i == 0 ? 0x00 : i == 2 ? 0xFF : bits == 6 ? 0x82 : 0x84; };
  const auto coarse = [level](int greenBits) {
    return MakePixels(5, 3, [level, greenBits](int x, int y) {
      return level(x % 3, 5) << 16 | level((x + y) % 3, greenBits) << 8 | level((x + 2 * y) % 3, 5);
    });
  };
  const Pixels coarse565 = coarse(6), coarse555 = coarse(5);
  const Pixels indices = MakePixels(5, 3, [](int x, int y) { return static_cast<std::uint32_t>(x * 40 + y * 3); });
  constexpr std::uint32_t kRgb = 0xFF0000, kGreen = 0xFF00, kBlue = 0xFF;
  return {
      {"40 bytes, 24 bits, top-down", BmpFileAs(colours, {.topDown = true}), colours, 24},
      {"40 bytes, 32-bit fields", BmpFileAs(colours, {.bpp = 32, .fields = true, .masks = {kRgb, kGreen, kBlue}}), colours, 32},
      {"108 bytes, 24 bits", BmpFileAs(colours, {.headerSize = 108}), colours, 24},
      {"108 bytes, 24 bits, top-down", BmpFileAs(colours, {.headerSize = 108, .topDown = true}), colours, 24},
      {"124 bytes, 24 bits, masks that BI_RGB ignores",
       BmpFileAs(colours, {.headerSize = 124, .masks = {0xFF, 0xFF, 0xFF, 0xFF}}), colours, 24},
      {"124 bytes, 24 bits, top-down", BmpFileAs(colours, {.headerSize = 124, .topDown = true}), colours, 24},
      {"124 bytes, 32-bit fields with alpha",
       BmpFileAs(colours, {.headerSize = 124, .bpp = 32, .fields = true, .masks = {kRgb, kGreen, kBlue, 0xFF000000}}),
       colours, 32},
      {"108 bytes, 32-bit fields red first, top-down",
       BmpFileAs(colours, {.headerSize = 108, .bpp = 32, .fields = true, .masks = {kBlue, kGreen, kRgb}, .topDown = true}),
       colours, 32},
      {"124 bytes, 32-bit fields of 10 bits",
       BmpFileAs(colours, {.headerSize = 124, .bpp = 32, .fields = true, .masks = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}}),
       colours, 32},
      {"124 bytes, 16-bit fields 5-6-5, top-down",
       BmpFileAs(coarse565, {.headerSize = 124, .bpp = 16, .fields = true, .masks = {0xF800, 0x7E0, 0x1F}, .topDown = true}),
       coarse565, 32},
      {"108 bytes, 16-bit fields 5-5-5 with alpha",
       BmpFileAs(coarse555, {.headerSize = 108, .bpp = 16, .fields = true, .masks = {0x7C00, 0x3E0, 0x1F, 0x8000}}),
       coarse555, 32},
      {"124 bytes, 8 bits", BmpFileAs(indices, {.headerSize = 124, .bpp = 8}), indices, 8},
      // Without bit fields 16 bits are 5-5-5 whatever the top bit holds.
      {"40 bytes, 16 bits without bit fields, the top bit set",
       BmpFileAs(coarse555, {.bpp = 16, .masks = {0x7C00, 0x3E0, 0x1F, 0x8000}}), coarse555, 32},
      {"124 bytes, 16 bits without bit fields, top-down",
       BmpFileAs(coarse555, {.headerSize = 124, .bpp = 16, .masks = {0x7C00, 0x3E0, 0x1F}, .topDown = true}), coarse555, 32},
  };
}

// Files that lie in their larger headers or bit fields.
inline std::vector<std::pair<const char*, Bytes>> HostileLargerHeaderBmps() {
  const Pixels p = MakePixels(5, 3, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10203 + y * 0x302010); });
  const auto fields = [&p](std::uint32_t headerSize, int bpp, std::initializer_list<std::uint32_t> masks) {
    BmpForm form{.headerSize = headerSize, .bpp = bpp, .fields = true};
    std::copy(masks.begin(), masks.end(), form.masks);
    return BmpFileAs(p, form);
  };
  const Bytes v5 = fields(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  const auto spoilt = [](Bytes f, std::size_t at, std::uint32_t v) {
    PutLe32(f, at, v);
    return f;
  };
  const auto cut = [](Bytes f, std::size_t size) {
    f.resize(size);
    return f;
  };
  return {
      {"header size 108, the file cut in its masks", cut(fields(108, 32, {0xFF0000, 0xFF00, 0xFF, 0}), 14 + 44)},
      {"header size 124, the file shorter", cut(v5, 14 + 120)},
      {"40-byte header, the file cut in its masks", cut(fields(40, 32, {0xFF0000, 0xFF00, 0xFF}), 14 + 40 + 8)},
      {"header size 64", spoilt(v5, 14, 64)},
      {"masks overlapping", fields(124, 32, {0xFF8000, 0xFF00, 0xFF, 0})},
      {"alpha over green", fields(108, 32, {0xFF0000, 0xFF00, 0xFF, 0xF000})},
      {"a zero mask", fields(124, 32, {0xFF0000, 0, 0xFF, 0})},
      {"a zero mask behind a 40-byte header", fields(40, 32, {0, 0xFF00, 0xFF})},
      {"a mask of two runs", fields(124, 32, {0xFF0000, 0xFF00, 0xF3, 0})},
      {"a 16-bit mask past the pixel", fields(124, 16, {0x1F0000, 0x7E0, 0x1F, 0})},
      {"bit fields at 24 bits", spoilt(BmpFileAs(p, {.headerSize = 124, .masks = {0xFF0000, 0xFF00, 0xFF}}), 30, BI_BITFIELDS)},
      {"run-length at 32 bits", spoilt(v5, 30, BI_RLE8)},
      {"offset past the end", spoilt(v5, 10, static_cast<std::uint32_t>(v5.size()) + 1)},
      {"offset inside the header", spoilt(v5, 10, 14 + 100)},
      {"pixels past the end", spoilt(v5, 22, 4)},
      {"top-down pixels past the end", spoilt(v5, 22, static_cast<std::uint32_t>(-4))},
      {"a height of -2^31", spoilt(v5, 22, 0x80000000u)},
  };
}

// ---- run-length BMP files ----
inline std::uint32_t Rgb(const RGBQUAD& q) {
  return static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
}

// A w x h BMP file of run-length data behind a 40-byte header and the full
// test colour table: BI_RLE8 at 8 bits, BI_RLE4 at 4 (or `compression`).
inline Bytes RunLengthBmp(int w, int h, int bpp, const Bytes& data, std::uint32_t compression = 0) {
  const std::size_t off = 14 + 40 + (std::size_t{4} << bpp);
  Bytes f(off, 0);
  f[0] = 'B';
  f[1] = 'M';
  PutLe32(f, 2, static_cast<std::uint32_t>(off + data.size()));
  PutLe32(f, 10, static_cast<std::uint32_t>(off));
  PutLe32(f, 14, 40);
  PutLe32(f, 18, static_cast<std::uint32_t>(w));
  PutLe32(f, 22, static_cast<std::uint32_t>(h));
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(bpp);
  PutLe32(f, 30, compression ? compression : bpp == 8 ? BI_RLE8 : BI_RLE4);
  PutLe32(f, 34, static_cast<std::uint32_t>(data.size()));
  for (int i = 0; i < 1 << bpp; ++i) {
    const RGBQUAD q = TableColour(i);
    std::memcpy(f.data() + 54 + 4 * static_cast<std::size_t>(i), &q, 4);
  }
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Top-down rows of colour indices as their colours in the test table.
inline Pixels TableColours(int w, int h, std::initializer_list<std::uint32_t> indices) {
  Pixels p = MakePixels(w, h, [](int, int) { return 0u; });
  std::transform(indices.begin(), indices.end(), p.v.begin(), [](std::uint32_t i) { return Rgb(TableColour(static_cast<int>(i))); });
  return p;
}

struct RunLengthCase {
  const char* what;
  Bytes file;
  int bits;        // of the file and of the DIB it makes
  Pixels colours;  // 0x00RRGGBB, top-down
};

// ImageMagick's palette BMP as it writes one by default: a 124-byte header,
// a table of 256 entries (18 used), 8-bit runs of each stored pixel with
// the row's padding as a run of its own, an end of each line and of the
// bitmap. Its picture is 10 x 2, made of the colours of ImageMagickColour.
inline Bytes ImageMagickPaletteBmp() {
  Bytes f = {
      0x42, 0x4D, 0xB8, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8A, 0x04, 0x00, 0x00, 0x7C, 0x00,
      0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00,
      0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x42, 0x47, 0x52, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // the used entries of the table
      0x65, 0x6E, 0x11, 0x00, 0x22, 0x75, 0xAC, 0x00, 0x4B, 0x62, 0xC3, 0x00, 0x74, 0x4F, 0xDA, 0x00,
      0x03, 0xFA, 0x0B, 0x00, 0x46, 0xF3, 0x70, 0x00, 0x7E, 0xC1, 0x50, 0x00, 0x13, 0x94, 0xE3, 0x00,
      0x3C, 0x81, 0xFA, 0x00, 0x6F, 0xE0, 0x87, 0x00, 0x8E, 0x5B, 0x28, 0x00, 0xB7, 0x48, 0x3F, 0x00,
      0xA7, 0xAE, 0x67, 0x00, 0xD0, 0x9B, 0x7E, 0x00, 0x98, 0xCD, 0x9E, 0x00, 0xC1, 0xBA, 0xB5, 0x00,
      0xF9, 0x88, 0x95, 0x00, 0xEA, 0xA7, 0xCC, 0x00,
  };
  f.resize(14 + 124 + 256 * 4, 0);  // the other 238 entries
  const Bytes runs = {
      0x01, 0x05, 0x01, 0x09, 0x01, 0x0E, 0x01, 0x0F, 0x01, 0x11, 0x01, 0x07, 0x01, 0x08, 0x01, 0x00,
      0x01, 0x0A, 0x01, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x03, 0x04, 0x01, 0x06, 0x01, 0x0C, 0x01, 0x0D,
      0x01, 0x10, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01,
  };
  f.insert(f.end(), runs.begin(), runs.end());
  return f;
}
// The colours the ImageMagick file was made of (0x00RRGGBB, top-down): the
// top row starts with three alike.
inline std::uint32_t ImageMagickColour(int x, int y) {
  if (y == 0 && x < 3) x = 0;
  return static_cast<std::uint32_t>((x * 23 + y * 101 + 11) % 256) << 16 |
         static_cast<std::uint32_t>((250 - x * 19 - y * 7) % 256) << 8 | static_cast<std::uint32_t>((x * 41 + y * 67 + 3) % 256);
}

// Run-length files with every kind of escape; the rows are listed from the
// bottom, as the data runs, and pixels not drawn are index 0.
inline std::vector<RunLengthCase> RunLengthBmps() {
  return {
      {"8 bits: runs, absolute runs odd and even, end of line, delta, end of bitmap",
       RunLengthBmp(7, 4, 8,
                    {3, 0x21, 0, 3, 0x30, 0x31, 0x32, 0, 1, 0x40, 0, 0,  // a run, 3 absolute (padded), a run to the edge
                     0, 4, 0x50, 0x51, 0x52, 0x53, 0, 0,                  // 4 absolute, the rest of the line left
                     0, 2, 2, 0, 2, 0x60, 0, 2, 1, 1, 2, 0x70, 0, 1}),   // a delta right, a run, a delta up, a run
       8,
       TableColours(7, 4,
                    {0, 0, 0, 0, 0, 0x70, 0x70,  //
                     0, 0, 0x60, 0x60, 0, 0, 0,  //
                     0x50, 0x51, 0x52, 0x53, 0, 0, 0,  //
                     0x21, 0x21, 0x21, 0x30, 0x31, 0x32, 0x40})},
      {"4 bits: runs of two colours, absolute runs odd and even, end of line, delta, end of bitmap",
       RunLengthBmp(7, 3, 4,
                    {0, 5, 0x23, 0x45, 0x60, 0, 2, 0x78, 0, 0,  // 5 absolute (padded), a run of two
                     3, 0x9A, 0, 3, 0xBC, 0xD0, 0, 0,           // a run of 3 alternating, 3 absolute
                     0, 2, 4, 0, 3, 0xF1, 0, 1}),               // a delta right, a run to the edge
       4,
       TableColours(7, 3,
                    {0, 0, 0, 0, 15, 1, 15,  //
                     9, 10, 9, 11, 12, 13, 0,  //
                     2, 3, 4, 5, 6, 7, 8})},
      {"4 bits: an absolute run through the row's padding", RunLengthBmp(5, 1, 4, {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1}), 4,
       TableColours(5, 1, {1, 2, 3, 4, 5})},
      {"8 bits: an end of bitmap at once", RunLengthBmp(3, 2, 8, {0, 1}), 8, TableColours(3, 2, {0, 0, 0, 0, 0, 0})},
      {"ImageMagick's default palette BMP", ImageMagickPaletteBmp(), 8, MakePixels(10, 2, ImageMagickColour)},
  };
}

// Run-length files that leave the picture or end early, and headers that
// do not fit run-length data. Rows hold 6 pixels, 8 as stored.
inline std::vector<std::pair<const char*, Bytes>> HostileRunLengthBmps() {
  const Bytes good = {6, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  Bytes topDown = RunLengthBmp(6, 2, 8, good), sizePastEnd = topDown;
  PutLe32(topDown, 22, static_cast<std::uint32_t>(-2));
  PutLe32(sizePastEnd, 2, 0);
  PutLe32(sizePastEnd, 34, static_cast<std::uint32_t>(good.size() + 1));
  // 1 x 1: the longest encoding is a run of each of its 4 stored pixels, an
  // end of line and the end of bitmap (12 bytes); here the end comes later.
  const Bytes longWinded = {0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 5, 0, 1};
  return {
      {"8 bits: a run past the stored row", RunLengthBmp(6, 2, 8, {9, 1, 0, 1})},
      {"8 bits: a run past the row's end after others", RunLengthBmp(6, 2, 8, {6, 1, 3, 2, 0, 1})},
      {"8 bits: an absolute run past the stored row", RunLengthBmp(6, 2, 8, {6, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
      {"4 bits: a run past the stored row", RunLengthBmp(6, 2, 4, {9, 0x11, 0, 1})},
      {"4 bits: an absolute run past the stored row", RunLengthBmp(6, 2, 4, {0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 1})},
      {"a delta past the right edge", RunLengthBmp(6, 2, 8, {0, 2, 9, 0, 0, 1})},
      {"a delta past the last row", RunLengthBmp(6, 2, 8, {0, 2, 0, 2, 0, 1})},
      {"a run above the last row", RunLengthBmp(6, 2, 8, {0, 0, 0, 0, 1, 1, 0, 1})},
      {"no end of bitmap", RunLengthBmp(6, 2, 8, {6, 1, 0, 0, 6, 2, 0, 0})},
      {"one byte after the last pair", RunLengthBmp(6, 2, 8, {6, 1, 0, 0, 0})},
      {"no data", RunLengthBmp(6, 2, 8, {})},
      {"cut in an absolute run", RunLengthBmp(6, 2, 8, {0, 5, 1, 2, 3})},
      {"a delta cut before its offsets", RunLengthBmp(6, 2, 8, {0, 2})},
      {"a delta cut in its offsets", RunLengthBmp(6, 2, 8, {0, 2, 1})},
      {"the end of bitmap past the longest encoding", RunLengthBmp(1, 1, 8, longWinded)},
      {"top-down", topDown},
      {"data size past the end of the file", sizePastEnd},
      {"RLE8 at 4 bits", RunLengthBmp(6, 2, 4, good, BI_RLE8)},
      {"RLE4 at 8 bits", RunLengthBmp(6, 2, 8, good, BI_RLE4)},
      {"RLE8 at 24 bits", [&good] {
         Bytes f = RunLengthBmp(6, 2, 8, good);
         f[28] = 24;
         return f;
       }()},
  };
}

// ---- the independent reader ----
struct Bmp {
  std::uint32_t fileSize = 0, pixelOffset = 0;
  BITMAPINFOHEADER info{};
  std::vector<RGBQUAD> table;
  Pixels pixels;  // indices, or 0x00RRGGBB
};

// Run-length data into top-down indices: pairs (count, value) or escapes
// 0 = end of line, 1 = end of bitmap, 2 = delta, 3-255 = an absolute run
// padded to a 16-bit boundary.
inline bool DecodeRunLength(const Bytes& d, std::size_t at, std::size_t n, int bpp, Pixels* out) {
  int x = 0, y = out->h - 1;  // rows run from the bottom
  auto put = [&](std::uint32_t v) {
    if (x >= out->w || y < 0) return false;
    out->v[static_cast<std::size_t>(y) * out->w + x++] = v;
    return true;
  };
  std::size_t i = at, end = at + n;
  while (i + 1 < end) {
    int c = d[i], v = d[i + 1];
    i += 2;
    if (c > 0) {
      for (int k = 0; k < c; ++k)
        if (!put(bpp == 8 ? static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(k % 2 ? v & 15 : v >> 4))) return false;
    } else if (v == 0) {
      x = 0;
      --y;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (i + 1 >= end) return false;
      x += d[i];
      y -= d[i + 1];
      i += 2;
    } else {
      std::size_t bytes = bpp == 8 ? static_cast<std::size_t>(v) : (static_cast<std::size_t>(v) + 1) / 2;
      if (i + bytes > end) return false;
      for (int k = 0; k < v; ++k) {
        std::uint8_t b = d[i + static_cast<std::size_t>(bpp == 8 ? k : k / 2)];
        if (!put(bpp == 8 ? b : static_cast<std::uint32_t>(k % 2 ? b & 15 : b >> 4))) return false;
      }
      i += (bytes + 1) & ~std::size_t{1};
    }
  }
  return false;  // no end of bitmap
}

inline bool ReadBmp(const Bytes& f, Bmp* out) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  Bmp b;
  b.fileSize = Le32(f, 2);
  b.pixelOffset = Le32(f, 10);
  std::memcpy(&b.info, f.data() + 14, 40);
  const int bpp = b.info.biBitCount;
  const int entries = bpp <= 8 ? (b.info.biClrUsed ? static_cast<int>(b.info.biClrUsed) : 1 << bpp) : 0;
  if (f.size() < 54 + static_cast<std::size_t>(entries) * 4) return false;
  b.table.resize(static_cast<std::size_t>(entries));
  if (!b.table.empty()) std::memcpy(b.table.data(), f.data() + 54, b.table.size() * 4);
  b.pixels.w = b.info.biWidth;
  b.pixels.h = b.info.biHeight;
  b.pixels.v.assign(static_cast<std::size_t>(b.pixels.w) * b.pixels.h, 0);
  if (b.info.biCompression == BI_RLE8 || b.info.biCompression == BI_RLE4) {
    if (b.pixelOffset + static_cast<std::size_t>(b.info.biSizeImage) > f.size()) return false;
    if (!DecodeRunLength(f, b.pixelOffset, b.info.biSizeImage, bpp, &b.pixels)) return false;
    *out = b;
    return true;
  }
  if (b.info.biCompression != BI_RGB) return false;
  const int stride = Stride(b.pixels.w, bpp);
  if (b.pixelOffset + static_cast<std::size_t>(stride) * b.pixels.h > f.size()) return false;
  for (int y = 0; y < b.pixels.h; ++y) {
    const std::uint8_t* row = f.data() + b.pixelOffset + static_cast<std::size_t>(b.pixels.h - 1 - y) * stride;
    for (int x = 0; x < b.pixels.w; ++x) {
      std::uint32_t v = 0;
      switch (bpp) {
        case 1: v = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: v = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        case 8: v = row[x]; break;
        case 24: v = static_cast<std::uint32_t>(row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16); break;
        case 32: v = static_cast<std::uint32_t>(row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16); break;
      }
      b.pixels.v[static_cast<std::size_t>(y) * b.pixels.w + x] = v;
    }
  }
  *out = b;
  return true;
}

// The pixels of a DIB object, read from its section's bits.
inline Pixels PixelsOf(CDIBLite& dib) {
  Bytes f(54);
  BITMAPINFOHEADER h = *dib.GetBitmapInfoHeader();
  const int stride = Stride(dib.GetWidth(), dib.GetBitCount());
  h.biSizeImage = static_cast<DWORD>(stride * dib.GetHeight());
  BITMAPFILEHEADER fh{0x4D42, 0, 0, 0, 54};
  std::memcpy(f.data(), &fh, 14);
  h.biClrUsed = 0;
  std::memcpy(f.data() + 14, &h, 40);
  const int entries = CDIBLite::NumColorEntries(dib.GetBitCount());
  f.resize(54 + static_cast<std::size_t>(entries) * 4);
  fh.bfOffBits = static_cast<DWORD>(f.size());
  std::memcpy(f.data(), &fh, 14);
  const auto* bits = static_cast<const std::uint8_t*>(dib.GetDIBits());
  f.insert(f.end(), bits, bits + h.biSizeImage);
  Bmp b;
  EXPECT_TRUE(ReadBmp(f, &b));
  return b.pixels;
}

// The colours of a DIB object's pixels: its indices through its own table.
inline Pixels ColoursOf(CDIBLite& dib) {
  Pixels p = PixelsOf(dib);
  if (dib.GetBitCount() <= 8) {
    const RGBQUAD* table = reinterpret_cast<DIBINFO*>(dib.GetBitmapInfoHeader())->ColorTable();
    for (std::uint32_t& v : p.v) v = Rgb(table[v]);
  }
  return p;
}

}  // namespace imgtest
