// zelv-sanitize: asan
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "mfc/surface.h"

using namespace gdi_test;

namespace {

// The ternary operation of index `rop` applied bit by bit.
COLORREF Expected(int rop, COLORREF p, COLORREF s, COLORREF d) {
  COLORREF out = 0;
  for (int bit = 0; bit < 24; ++bit) {
    int pb = (p >> bit) & 1, sb = (s >> bit) & 1, db = (d >> bit) & 1;
    if ((rop >> (pb * 4 + sb * 2 + db)) & 1) out |= 1u << bit;
  }
  return out;
}

TEST(Raster, EveryTernaryOperationFollowsItsIndexBits) {
  struct Colors {
    COLORREF p, s, d;
  };
  const Colors sets[] = {
      {RGB(0xF0, 0x0F, 0xAA), RGB(0xCC, 0x33, 0x55), RGB(0xFF, 0x00, 0x96)},
      {RGB(0x12, 0x34, 0x56), RGB(0x9A, 0xBC, 0xDE), RGB(0x0F, 0xF0, 0x3C)},
      {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x81, 0x42, 0x24)},
  };
  for (const Colors& c : sets) {
    MemDc src(6, 1, 32, c.s);
    MemDc dst(6, 1, 32, c.d);
    HBRUSH br = CreateSolidBrush(c.p);
    HGDIOBJ old = SelectObject(dst, br);
    for (int rop = 0; rop < 256; ++rop) {
      dst.Fill(c.d);
      ASSERT_TRUE(BitBlt(dst, 1, 0, 4, 1, src, 0, 0, static_cast<DWORD>(rop) << 16));
      ASSERT_EQ(dst.At(2, 0), Expected(rop, c.p, c.s, c.d)) << "rop " << rop;
      // Outside the blit nothing changes.
      ASSERT_EQ(dst.At(0, 0), c.d);
      ASSERT_EQ(dst.At(5, 0), c.d);
    }
    SelectObject(dst, old);
    DeleteObject(br);
  }
}

TEST(Raster, ColourToMonoUsesTheSourceBackground) {
  MemDc src(3, 1, 32);
  SetPixel(src, 0, 0, kRed);
  SetPixel(src, 1, 0, kWhite);
  SetPixel(src, 2, 0, kBlue);
  SetBkColor(src, kRed);
  MemDc mono(3, 1, 1, kBlack);
  SetBkColor(mono, kBlue);  // the destination's own colours play no part
  SetTextColor(mono, kWhite);
  ASSERT_TRUE(BitBlt(mono, 0, 0, 3, 1, src, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.At(0, 0), kWhite);  // the source's background colour -> 1
  EXPECT_EQ(mono.At(1, 0), kBlack);
  EXPECT_EQ(mono.At(2, 0), kBlack);
}

TEST(Raster, MonoToColourUsesTheDestinationColours) {
  MemDc mono(2, 1, 1, kBlack);
  SetPixel(mono, 1, 0, kWhite);
  SetTextColor(mono, kRed);  // the source's colours play no part
  SetBkColor(mono, kRed);
  MemDc dst(2, 1, 32);
  SetTextColor(dst, kGreen);
  SetBkColor(dst, kBlue);
  ASSERT_TRUE(BitBlt(dst, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), kGreen);  // 0 bits: text colour
  EXPECT_EQ(dst.At(1, 0), kBlue);   // 1 bits: background colour
}

TEST(Raster, MonochromeDibSectionsUseTheirColourTable) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bi{{sizeof(BITMAPINFOHEADER), 2, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 255, 0}, {0, 255, 0, 0}}};
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(sec && bits);
  static_cast<std::uint8_t*>(bits)[0] = 0x40;  // pixel 0: index 0 (red), pixel 1: index 1 (green)
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, sec);
  MemDc dst(2, 1, 32);
  SetTextColor(dst, kBlue);  // not used for a section
  SetBkColor(dst, kBlack);
  BitBlt(dst, 0, 0, 2, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 0), kGreen);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(sec);
}

TEST(Raster, MaskPairKeepsTheBackgroundWhereTheImageIsTransparent) {
  const COLORREF magenta = RGB(255, 0, 255), yellow = RGB(255, 255, 0);
  MemDc image(4, 1, 32, magenta);
  SetPixel(image, 1, 0, kRed);
  SetPixel(image, 2, 0, kBlue);
  // Mask from the image: its transparent colour becomes 1.
  MemDc mask(4, 1, 1);
  SetBkColor(image, magenta);
  BitBlt(mask, 0, 0, 4, 1, image, 0, 0, SRCCOPY);
  // Transparent pixels of the image turned black (mask 1 = white, inverted).
  SetBkColor(image, kBlack);
  SetTextColor(image, kWhite);
  BitBlt(image, 0, 0, 4, 1, mask, 0, 0, SRCAND);
  EXPECT_EQ(image.At(0, 0), kBlack);
  EXPECT_EQ(image.At(1, 0), kRed);
  MemDc dst(4, 1, 32, yellow);
  SetBkColor(dst, kWhite);
  SetTextColor(dst, kBlack);
  BitBlt(dst, 0, 0, 4, 1, mask, 0, 0, SRCAND);
  BitBlt(dst, 0, 0, 4, 1, image, 0, 0, SRCPAINT);
  EXPECT_EQ(dst.At(0, 0), yellow);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), yellow);
}

TEST(Raster, OverlappingCopyWithinOneBitmapMovesTheOriginal) {
  MemDc dc(8, 8, 32, kWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, RGB(x * 10, y * 10, 0));
  // Down and right by 2, then up and left by 3: each reads the untouched source.
  BitBlt(dc, 2, 2, 6, 6, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dc.At(7, 7), RGB(50, 50, 0));
  EXPECT_EQ(dc.At(2, 2), RGB(0, 0, 0));
  BitBlt(dc, 0, 0, 5, 5, dc, 3, 3, SRCCOPY);
  EXPECT_EQ(dc.At(0, 0), RGB(10, 10, 0));
  EXPECT_EQ(dc.At(4, 4), RGB(50, 50, 0));
}

TEST(Raster, StretchBltColorOnColorAndMirror) {
  MemDc src(2, 1, 32);
  SetPixel(src, 0, 0, kRed);
  SetPixel(src, 1, 0, kBlue);
  MemDc dst(4, 2, 32);
  SetStretchBltMode(dst, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 2, src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 1), kRed);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 1), kBlue);
  EXPECT_EQ(dst.At(3, 0), kBlue);
  // A negative destination width mirrors.
  ASSERT_TRUE(StretchBlt(dst, 4, 0, -4, 1, src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), kRed);
}

TEST(Raster, ShrinkingMergesPixelsByTheStretchMode) {
  struct Case {
    int mode;
    COLORREF first, second, want;  // the first two source pixels -> the first destination pixel
  };
  const Case cases[] = {
      {BLACKONWHITE, kBlack, kWhite, kBlack},  // the default: AND keeps black lines
      {WHITEONBLACK, kWhite, kBlack, kWhite},  // OR keeps white ones
      {COLORONCOLOR, kBlack, kWhite, kWhite},  // nearest to the centre: the second
      {COLORONCOLOR, kWhite, kBlack, kBlack},
  };
  for (const Case& c : cases) {
    MemDc src(4, 2, 32, kWhite);
    for (int y = 0; y < 2; ++y) {
      SetPixel(src, 0, y, c.first);
      SetPixel(src, 1, y, c.second);
    }
    MemDc dst(2, 1, 32, kBlue);
    if (c.mode != BLACKONWHITE) SetStretchBltMode(dst, c.mode);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 2, 1, src, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), c.want) << c.mode;
    EXPECT_EQ(dst.At(1, 0), kWhite) << c.mode;
  }
}

TEST(Raster, TransparentBltSkipsTheKeyColour) {
  MemDc src(3, 1, 32, RGB(255, 0, 255));
  SetPixel(src, 1, 0, kGreen);
  MemDc dst(3, 1, 32, kWhite);
  ASSERT_TRUE(TransparentBlt(dst, 0, 0, 3, 1, src, 0, 0, 3, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.At(0, 0), kWhite);
  EXPECT_EQ(dst.At(1, 0), kGreen);
}

TEST(Raster, ClipWithSaveAndRestore) {
  MemDc dc(10, 10, 32, kWhite);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, 2, 2, 8, 8);
  ExcludeClipRect(dc, 4, 4, 6, 6);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 8);
  EXPECT_FALSE(PtVisible(dc, 5, 5));
  EXPECT_TRUE(PtVisible(dc, 3, 5));
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(dc.At(1, 1), CLR_INVALID);  // outside the clip nothing is read
  // A second save nests; -1 restores the latest, the number the one before.
  SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 1, 1);
  EXPECT_FALSE(PtVisible(dc, 3, 3));
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_TRUE(PtVisible(dc, 3, 3));
  EXPECT_TRUE(RestoreDC(dc, saved));
  EXPECT_TRUE(PtVisible(dc, 5, 5));
  EXPECT_FALSE(RestoreDC(dc, saved));  // that level is gone
  EXPECT_EQ(dc.At(1, 1), kWhite);
  EXPECT_EQ(dc.At(2, 2), kBlack);
  EXPECT_EQ(dc.At(5, 5), kWhite);  // the excluded hole
  EXPECT_EQ(dc.Count(RECT{0, 0, 10, 10}, kBlack), 36 - 4);
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  EXPECT_EQ(dc.Count(RECT{0, 0, 10, 10}, kWhite), 100);
}

TEST(Raster, ViewportOriginMovesDrawingAndClipsFollowLogicalUnits) {
  MemDc dc(10, 10, 32, kWhite);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  SetPixel(dc, 0, 0, kRed);
  EXPECT_EQ(dc.At(0, 0), kRed);  // read back in logical units too
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(dc.At(3, 2), kRed);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  IntersectClipRect(dc, 5, 5, 6, 6);  // logical (5, 5) = device (0, 0)
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 6);
  EXPECT_TRUE(PtVisible(dc, 5, 5));
}

}  // namespace
