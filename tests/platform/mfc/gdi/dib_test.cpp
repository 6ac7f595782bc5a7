// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "gdi_test_util.h"
#include "mfc/resource.h"
#include "mfc/surface.h"

using namespace gdi_test;

namespace {

// A 4 x 2 image: top row red, green, blue, white; bottom row black, red,
// green, blue; as a bottom-up DIB of the given depth.
const COLORREF kTop[4] = {kRed, kGreen, kBlue, kWhite};
// This is the top row moved one place right, so each column has different colours in its two rows
// and a flipped image fails. At 1 bit only column 3 tells the rows apart, white above black.
const COLORREF kBottom[4] = {kBlack, kRed, kGreen, kBlue};

// The header and colour table share one block because GDI expects the table directly after the
// header. The pointer from bmi() points into info, so it is good only while this object lives and
// info is not resized.
struct Dib {
  std::vector<std::uint8_t> info;  // header and colour table
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The result is the place of the colour in the table that MakeDib writes, so both lists must keep
// the same order. kBlue at 8 bits gives 3; a colour not listed gives 0, black.
int IndexOf(COLORREF c, int bpp) {
  // Tables: 1 bit: black, white (only those two used); 4/8 bits: the five colours.
  const COLORREF table[5] = {kBlack, kRed, kGreen, kBlue, kWhite};
  if (bpp == 1) return c == kWhite ? 1 : 0;
  for (int i = 0; i < 5; ++i)
    if (table[i] == c) return i;
  return 0;
}

Dib MakeDib(int bpp) {
  Dib d;
  // This gives 2, 16 or 256 entries, and none at 24 and 32 bits. biClrUsed stays 0, which means a
  // full table, so all 256 entries need room at 8 bits although five are filled.
  int colors = bpp == 1 ? 2 : (bpp <= 8 ? 1 << bpp : 0);
  d.info.assign(sizeof(BITMAPINFOHEADER) + colors * 4, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 4;
  // A positive height declares the rows bottom-up, which is why the loop below writes kBottom
  // first.
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bpp);
  auto* q = reinterpret_cast<RGBQUAD*>(d.info.data() + sizeof(BITMAPINFOHEADER));
  const COLORREF table[5] = {kBlack, kRed, kGreen, kBlue, kWhite};
  if (bpp == 1) {
    q[0] = RGBQUAD{0, 0, 0, 0};
    q[1] = RGBQUAD{255, 255, 255, 0};
  } else if (colors) {
    // RGBQUAD holds blue first, then green and red, the reverse of the order in which RGB() takes
    // them.
    for (int i = 0; i < 5; ++i) q[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
  }
  // DIB rows are padded to whole 32-bit units. Four pixels take 4 bytes at 1, 4 and 8 bits, 12 at
  // 24 bits and 16 at 32 bits.
  int stride = ((4 * bpp + 31) / 32) * 4;
  d.bits.assign(static_cast<std::size_t>(stride) * 2, 0);
  for (int row = 0; row < 2; ++row) {
    const COLORREF* src = row == 0 ? kBottom : kTop;  // bottom-up: the first row is the image's last
    std::uint8_t* out = d.bits.data() + row * stride;
    for (int x = 0; x < 4; ++x) {
      COLORREF c = src[x];
      switch (bpp) {
        // The leftmost pixel is the highest bit, so white at x 3 sets 0x10.
        case 1: if (IndexOf(c, 1)) out[0] |= static_cast<std::uint8_t>(0x80 >> x); break;
        // Even columns go in the high half of the byte. The top row has indices 1, 2, 3, 4 and
        // becomes 0x12, 0x34.
        case 4: out[x / 2] |= static_cast<std::uint8_t>(IndexOf(c, 4) << ((x & 1) ? 0 : 4)); break;
        case 8: out[x] = static_cast<std::uint8_t>(IndexOf(c, 8)); break;
        case 24: out[x * 3] = GetBValue(c); out[x * 3 + 1] = GetGValue(c); out[x * 3 + 2] = GetRValue(c); break;
        case 32: out[x * 4] = GetBValue(c); out[x * 4 + 1] = GetGValue(c); out[x * 4 + 2] = GetRValue(c); break;
      }
    }
  }
  return d;
}

// At 1 bit IndexOf sends every colour but white to entry 0, so red, green and blue are expected
// back as black.
COLORREF Want(int bpp, COLORREF c) { return bpp == 1 ? (c == kWhite ? kWhite : kBlack) : c; }

TEST(Dib, StretchDIBitsOfEveryDepth) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    Dib d = MakeDib(bpp);
    MemDc dc(8, 4, 32, RGB(1, 2, 3));
    // This mode repeats or drops pixels without blending them, so the doubled image can be
    // compared with exact colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    // 1:1 at (0, 0), and twice the size below-right of nothing else.
    ASSERT_NE(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(dc.At(x, 0), Want(bpp, kTop[x])) << x;
      EXPECT_EQ(dc.At(x, 1), Want(bpp, kBottom[x])) << x;
    }
    ASSERT_NE(StretchDIBits(dc, 0, 0, 8, 4, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
    // At twice the size a target pixel shows the source pixel at half its coordinates: (5, 1)
    // comes from (2, 0) and (7, 3) from (3, 1).
    EXPECT_EQ(dc.At(5, 1), Want(bpp, kTop[2]));
    EXPECT_EQ(dc.At(7, 3), Want(bpp, kBottom[3]));
    // A source rectangle counts rows from the bottom: row 0 of height 1 is
    // the image's bottom row.
    dc.Fill(RGB(1, 2, 3));
    // The fill before this clears the earlier result. At x 1 the bottom row is red and the top row
    // green, so at 4 bits and more a source row counted from the top would fail.
    StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(dc.At(1, 0), Want(bpp, kBottom[1]));
  }
}

TEST(Dib, BadHeadersDrawNothing) {
  // Each case damages one field of a header that is otherwise valid, so a refusal can be put down
  // to that field.
  struct Bad {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER*);
  };
  const Bad bads[] = {
      {"zero width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
      {"negative width", [](BITMAPINFOHEADER* h) { h->biWidth = -4; }},
      {"zero height", [](BITMAPINFOHEADER* h) { h->biHeight = 0; }},
      {"depth 7", [](BITMAPINFOHEADER* h) { h->biBitCount = 7; }},
      {"unknown compression", [](BITMAPINFOHEADER* h) { h->biCompression = 9; }},
      {"short header", [](BITMAPINFOHEADER* h) { h->biSize = 20; }},
      {"too wide", [](BITMAPINFOHEADER* h) { h->biWidth = 20000; }},
  };
  for (const Bad& b : bads) {
    // A new DIB is built for each case, since the damage is done in place and would otherwise add
    // up.
    Dib d = MakeDib(8);
    b.spoil(reinterpret_cast<BITMAPINFOHEADER*>(d.info.data()));
    MemDc dc(4, 2, 32, RGB(1, 2, 3));
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0) << b.what;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS), 0) << b.what;
    EXPECT_EQ(CreateDIBSection(nullptr, d.bmi(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr) << b.what;
    // All 4 x 2 = 8 pixels must still have the fill colour, so neither drawing call may have
    // written part of the image before failing.
    EXPECT_EQ(dc.Count(RECT{0, 0, 4, 2}, RGB(1, 2, 3)), 8) << b.what;
  }
  // A larger header version with its table after it is read whole.
  Dib d = MakeDib(8);
  // The first 40 bytes of the 124-byte header have the layout of BITMAPINFOHEADER, and the table
  // starts after biSize bytes. A reader that looked for it at offset 40 would find zeros there and
  // give black for the green pixel checked below.
  std::vector<std::uint8_t> v5(124 + 256 * 4, 0);
  std::memcpy(v5.data(), d.info.data(), 40);
  std::memcpy(v5.data() + 124, d.info.data() + 40, 256 * 4);
  reinterpret_cast<BITMAPINFOHEADER*>(v5.data())->biSize = 124;
  HBITMAP bm = CreateBitmap(4, 2, 1, 32, nullptr);
  // The result is the number of rows copied. GDI wants the bitmap to be in no DC during this call,
  // so it is selected only afterwards.
  EXPECT_EQ(SetDIBits(nullptr, bm, 0, 2, d.bits.data(), reinterpret_cast<const BITMAPINFO*>(v5.data()), DIB_RGB_COLORS), 2);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 1, 0), kGreen);
  // The bitmap has to leave the DC before it is deleted, as GDI does not delete a bitmap that is
  // still selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(Dib, SetDIBitsToDeviceWithPartialScans) {
  Dib d = MakeDib(24);
  MemDc dc(4, 2, 32, RGB(1, 2, 3));
  // Only scan 1 (the image's top row) is handed over.
  int stride = 12;
  // The pointer starts at the second stored row, 12 bytes in, because the bits passed must begin
  // with the start scan. One scan is drawn and counted, and it lands in row 0 of the target; row 1
  // keeps the fill.
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 1, 1, d.bits.data() + stride, d.bmi(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(dc.At(0, 0), kRed);
  EXPECT_EQ(dc.At(0, 1), RGB(1, 2, 3));
}

TEST(Dib, DibSectionBitsAreThePixels) {
  Dib d = MakeDib(8);
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(nullptr, d.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(sec && bits);
  // The section has the same header as the DIB, so rows of 4 bytes in bottom-up order match and
  // one copy of 8 bytes fills it.
  std::memcpy(bits, d.bits.data(), d.bits.size());
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, sec);
  EXPECT_EQ(GetPixel(mem, 2, 0), kBlue);
  EXPECT_EQ(GetPixel(mem, 0, 1), kBlack);
  // The colour table can be read and changed.
  RGBQUAD q[5];
  EXPECT_EQ(GetDIBColorTable(mem, 0, 5, q), 5u);
  EXPECT_EQ(q[1].rgbRed, 255);
  RGBQUAD yellow{0, 255, 255, 0};
  EXPECT_EQ(SetDIBColorTable(mem, 1, 1, &yellow), 1u);
  // No pixel was written: (0, 0) holds index 1, and only the colour of that entry changed from red
  // to yellow.
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 0));
  // Drawing lands in the bits as the nearest table colour.
  SetPixel(mem, 3, 1, kGreen);
  // Row 1 is the bottom row of the image and so the first in memory, which puts x 3 at byte 3.
  // Green is entry 2, replacing the 3 that stood for blue.
  EXPECT_EQ(static_cast<std::uint8_t*>(bits)[3], 2);
  BITMAP bm{};
  ASSERT_EQ(GetObject(sec, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBits, bits);
  EXPECT_EQ(bm.bmWidthBytes, 4);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  SelectObject(mem, old);
  DeleteDC(mem);
  // The memory behind bits belongs to the section and goes with it, so the pointer must not be
  // used after this.
  DeleteObject(sec);
}

TEST(Dib, GetDIBitsRoundTripAndRunLengths) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(16, 3, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  // Each row has ten red pixels, then white and blue in turn from x 10 to 15, which gives the
  // run-length coder both a long run and a stretch without runs.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(mem, x, y, x < 10 ? kRed : (x % 2 ? kBlue : kWhite));
  // GetDIBits needs a bitmap that is not selected in a DC, so it is taken out before the calls
  // below.
  SelectObject(mem, old);
  // The header alone first: GDI describes the bitmap.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no bit count set and no buffer given, the call only fills in the header.
  ASSERT_NE(GetDIBits(mem, bm, 0, 3, nullptr, bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(bi->bmiHeader.biWidth, 16);
  EXPECT_EQ(bi->bmiHeader.biBitCount, 32);
  // 8-bit run-length data, then drawn back.
  bi->bmiHeader.biBitCount = 8;
  bi->bmiHeader.biCompression = BI_RLE8;
  // A second call without a buffer yields the compressed size in biSizeImage, which is needed to
  // size the buffer for the real call.
  ASSERT_NE(GetDIBits(mem, bm, 0, 3, nullptr, bi, DIB_RGB_COLORS), 0);
  DWORD size = bi->bmiHeader.biSizeImage;
  ASSERT_GT(size, 0u);
  EXPECT_LT(size, 16u * 3u);  // the red run compresses
  std::vector<std::uint8_t> rle(size);
  ASSERT_EQ(GetDIBits(mem, bm, 0, 3, rle.data(), bi, DIB_RGB_COLORS), 3);
  // The target starts black, a colour the image does not contain, so a pixel the decoder leaves
  // out shows up.
  MemDc back(16, 3, 32, kBlack);
  ASSERT_NE(StretchDIBits(back, 0, 0, 16, 3, 0, 0, 16, 3, rle.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(back.At(x, 1), x < 10 ? kRed : (x % 2 ? kBlue : kWhite)) << x;
  // Uncompressed 24 bits, bottom-up.
  bi->bmiHeader.biBitCount = 24;
  bi->bmiHeader.biCompression = BI_RGB;
  // A row takes 16 x 3 = 48 bytes, already a multiple of four, so there is no padding and pixel 11
  // starts at byte 33.
  std::vector<std::uint8_t> px(48 * 3);
  ASSERT_EQ(GetDIBits(mem, bm, 0, 3, px.data(), bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(px[0], 0);      // blue of red
  EXPECT_EQ(px[2], 255);    // red
  EXPECT_EQ(px[11 * 3], 255);  // x 11: blue
  DeleteObject(bm);
  DeleteDC(mem);
}

TEST(Dib, CreateDIBitmapInitialisesAColourBitmap) {
  Dib d = MakeDib(4);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(screen);
  HBITMAP bm = CreateDIBitmap(screen, &d.bmi()->bmiHeader, CBM_INIT, d.bits.data(), d.bmi(), DIB_RGB_COLORS);
  ASSERT_TRUE(bm);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  // The new bitmap takes the depth of the screen DC, 32 bits, and not the 4 bits of the data it is
  // filled from.
  EXPECT_EQ(info.bmBitsPixel, 32);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 1, 0), kGreen);
  EXPECT_EQ(GetPixel(mem, 3, 1), kBlue);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  DeleteDC(screen);
}

TEST(Dib, BitmapResourcesAndHostileHeaders) {
  Dib d = MakeDib(24);
  std::vector<std::uint8_t> packed = d.info;
  // A bitmap resource is a BMP without its file header: the pixels follow the info block directly.
  // At 24 bits there is no table, so they begin at byte 40.
  packed.insert(packed.end(), d.bits.begin(), d.bits.end());
  HINSTANCE mod = mfc::CreateResourceModule("gdi-dib-test");
  ASSERT_TRUE(mfc::AddResource(mod, RT_BITMAP, MAKEINTRESOURCE(101), packed.data(), static_cast<DWORD>(packed.size())));
  HBITMAP bm = LoadBitmap(mod, MAKEINTRESOURCE(101));
  ASSERT_TRUE(bm);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 0), kRed);
  SelectObject(mem, old);
  DeleteObject(bm);
  // Short pixel data, a huge size and a bad depth are refused, not read.
  struct Bad {
    const char* what;
    std::size_t keep;
    LONG width;
    WORD bpp;
  };
  // The packed image has 40 + 24 = 64 bytes. The first case keeps 59 of them, which cuts into the
  // last row; the others keep all the data and change only the header.
  const Bad bads[] = {{"truncated", packed.size() - 5, 4, 24}, {"huge", packed.size(), 100000, 24}, {"depth", packed.size(), 4, 7}};
  for (const Bad& b : bads) {
    std::vector<std::uint8_t> v(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(b.keep));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
    h->biWidth = b.width;
    h->biBitCount = b.bpp;
    ASSERT_TRUE(mfc::AddResource(mod, RT_BITMAP, MAKEINTRESOURCE(102), v.data(), static_cast<DWORD>(v.size())));
    EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(102)), nullptr) << b.what;
  }
  DeleteDC(mem);
  mfc::DestroyResourceModule(mod);
}

TEST(Dib, AnImageWhoseColourCopyPassesTheSurfaceLimitIsNoBitmap) {
  // 9000 x 9000 at 8 bits fits the limit as a DIB section (81 MB); the
  // 32-bit device bitmap of it (324 MB) does not, and then there is no
  // bitmap, whichever way it is asked for.
  const std::vector<std::uint8_t> packed = PackedRle8(9000, 9000);
  // The data is 40 + 1024 bytes of header and table plus 306 bytes of runs, 1370 in all, so the
  // declared size is out of proportion to the data.
  ASSERT_LT(packed.size(), 3000u);
  HINSTANCE mod = mfc::CreateResourceModule("gdi-dib-huge-test");
  ASSERT_TRUE(mfc::AddResource(mod, RT_BITMAP, MAKEINTRESOURCE(103), packed.data(), static_cast<DWORD>(packed.size())));
  EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(103)), nullptr);
  EXPECT_EQ(LoadImage(mod, MAKEINTRESOURCE(103), IMAGE_BITMAP, 0, 0, 0), nullptr);
  const testtemp::Folder temp("zelv-gdi-dib");
  const std::string path = temp / "huge_rle.bmp";
  const std::vector<std::uint8_t> file = PackedRle8(9000, 9000, true);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  // As a DIB section of its own depth it loads, its runs decoded.
  HBITMAP dib = static_cast<HBITMAP>(LoadImage(mod, MAKEINTRESOURCE(103), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(dib, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObject(dib, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 9000);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  // Only the last four rows, 8996 to 8999, are painted. Each carries 37 runs of 250, that is 9250
  // pixels, so the decoder must also drop the 250 past the width.
  EXPECT_EQ(GetPixel(mem, 0, 8999), kRed);
  EXPECT_EQ(GetPixel(mem, 0, 0), kBlack);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
  mfc::DestroyResourceModule(mod);
}

TEST(Dib, CopiesPastTheSurfaceLimitFailInsteadOfCrashing) {
  // A monochrome colour bitmap of 16384 x 16384 (32 MB) as an icon needs a
  // 32-bit copy of 1 GB.
  HBITMAP colour = CreateBitmap(16384, 16384, 1, 1, nullptr);
  HBITMAP mask = CreateBitmap(16384, 16384, 1, 1, nullptr);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(mask, nullptr);
  ICONINFO ii{TRUE, 0, 0, mask, colour};
  EXPECT_EQ(CreateIconIndirect(&ii), nullptr);
  // MaskBlt of an area no bitmap can hold.
  MemDc dc(8, 8, 32, kBlue);
  HDC src = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(MaskBlt(dc, 0, 0, 20000, 20000, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  // The refused MaskBlt must leave the target alone, even where the huge area overlaps it.
  EXPECT_EQ(dc.At(3, 3), kBlue);
  DeleteDC(src);
  DeleteObject(colour);
  DeleteObject(mask);
}

}  // namespace
