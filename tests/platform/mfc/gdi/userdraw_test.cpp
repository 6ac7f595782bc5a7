// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "gdi_test_util.h"
#include "mfc/afxgdi.h"
#include "mfc/font.h"
#include "mfc/winbase.h"

using namespace gdi_test;

namespace {

class BoxFont : public testing::Test {
 protected:
  void SetUp() override { mfc::SetBoxFontEverywhere(true); }
  void TearDown() override { mfc::SetBoxFontEverywhere(false); }
};

TEST_F(BoxFont, DisabledPrefixTextIsEmbossed) {
  MemDc dc(40, 20, 32, GetSysColor(COLOR_BTNFACE));
  HFONT f = CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  SelectObject(dc, f);
  ASSERT_TRUE(DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>("&Ab"), 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_DISABLED));
  // The "A" box (4 x 5 above the baseline at y 10): shadow at its place,
  // highlight one pixel down and right where the shadow does not cover it.
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  EXPECT_EQ(dc.At(2, 5), shadow);
  EXPECT_EQ(dc.At(6, 6), light);   // right of the box, one down
  EXPECT_EQ(dc.At(2, 11), shadow); // the prefix underline
  EXPECT_EQ(dc.Count(RECT{0, 0, 40, 20}, RGB(0, 0, 0)), 0);  // nothing in the text colour
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST_F(BoxFont, ExtTextOutOpaqueAndClipped) {
  MemDc dc(30, 12);
  SetBkColor(dc, kBlue);
  SetTextColor(dc, kRed);
  RECT r{0, 0, 12, 12};
  ASSERT_TRUE(ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "abcd", 4, nullptr));
  EXPECT_EQ(dc.At(11, 0), kBlue);     // the rectangle is filled
  EXPECT_EQ(dc.At(12, 6), kWhite);    // nothing past it
  EXPECT_EQ(dc.At(1, 5), kRed);
  // Spacing from the array: each character where dx puts it.
  dc.Fill(kWhite);
  SetBkMode(dc, TRANSPARENT);
  INT dx[3] = {10, 10, 10};
  ExtTextOut(dc, 0, 0, 0, nullptr, "abc", 3, dx);
  EXPECT_EQ(dc.At(10, 5), kRed);
  EXPECT_EQ(dc.At(8, 5), kWhite);  // between "a" (7 wide at 16 pixels) and "b" at 10
}

TEST(FrameControls, ScrollArrowsAndCheckBoxes) {
  MemDc dc(16, 16);
  RECT r{0, 0, 16, 16};
  ASSERT_TRUE(DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLUP));
  EXPECT_EQ(dc.At(0, 0), GetSysColor(COLOR_3DLIGHT));     // raised edge
  EXPECT_EQ(dc.At(15, 15), GetSysColor(COLOR_3DDKSHADOW));
  // The arrow points up: its top row is narrower than its bottom row.
  RECT box{2, 2, 14, 14};
  int top = -1, bottom = -1;
  for (int y = box.top; y < box.bottom; ++y) {
    int n = dc.Count(RECT{box.left, y, box.right, y + 1}, GetSysColor(COLOR_BTNTEXT));
    if (n && top < 0) top = n;
    if (n) bottom = n;
  }
  ASSERT_GT(top, 0);
  EXPECT_LT(top, bottom);
  dc.Fill(kWhite);
  ASSERT_TRUE(DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
  EXPECT_EQ(dc.Count(RECT{2, 2, 14, 14}, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(dc.Count(RECT{2, 2, 14, 14}, GetSysColor(COLOR_BTNSHADOW)), 0);
  RECT cb{0, 0, 13, 13};
  dc.Fill(kRed);
  ASSERT_TRUE(DrawFrameControl(dc, &cb, DFC_BUTTON, DFCS_BUTTONCHECK));
  EXPECT_EQ(dc.At(6, 6), GetSysColor(COLOR_WINDOW));
  ASSERT_TRUE(DrawFrameControl(dc, &cb, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  EXPECT_GT(dc.Count(RECT{2, 2, 11, 11}, GetSysColor(COLOR_WINDOWTEXT)), 10);
  EXPECT_FALSE(DrawFrameControl(dc, &cb, 99, 0));
}

TEST(DrawDib, DrawsAPlainStretch) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::uint32_t px[2] = {0x00FF0000, 0x000000FF};  // red, blue
  HDRAWDIB dd = DrawDibOpen();
  ASSERT_TRUE(dd);
  MemDc dc(4, 2);
  ASSERT_TRUE(DrawDibDraw(dd, dc, 0, 0, 4, 2, &bi.bmiHeader, px, 0, 0, 2, 1, 0));
  EXPECT_EQ(dc.At(1, 1), kRed);
  EXPECT_EQ(dc.At(2, 0), kBlue);
  EXPECT_TRUE(DrawDibClose(dd));
  EXPECT_FALSE(DrawDibClose(dd));
}

TEST(LoadImageFile, BitmapFileAsDibSectionOrDeviceBitmap) {
  // A 2 x 2 24-bit BMP file: bottom row black, white; top row red, green.
  std::vector<std::uint8_t> f(54 + 16, 0);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(f.size()), 0, 0, 54};
  std::memcpy(f.data(), &fh, 14);
  BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::memcpy(f.data() + 14, &h, 40);
  std::uint8_t rows[16] = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  std::memcpy(f.data() + 54, rows, 16);
  const testtemp::Folder temp("zelv-gdi-load");
  const std::string path = temp / "load.bmp";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  std::fclose(out);
  for (UINT flags : {LR_LOADFROMFILE, LR_LOADFROMFILE | LR_CREATEDIBSECTION}) {
    HBITMAP bm = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags));
    ASSERT_TRUE(bm) << flags;
    DIBSECTION ds{};
    int got = GetObject(bm, sizeof ds, &ds);
    EXPECT_EQ(got == static_cast<int>(sizeof(DIBSECTION)), (flags & LR_CREATEDIBSECTION) != 0);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), kRed);
    EXPECT_EQ(GetPixel(mem, 1, 0), kGreen);
    EXPECT_EQ(GetPixel(mem, 1, 1), kWhite);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
  }
  std::remove(path.c_str());
  EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
