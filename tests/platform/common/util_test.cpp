// zelv-sanitize: asan
// SplitString, DrawGradientRect, LoadStr and the memory DC.
#include "common/CommUtil.h"
#include "common/MemoryDC.h"
#include "common_test_util.h"

using namespace commontest;

namespace {

struct SplitCase {
  const char* source;
  const char* sep;
  std::vector<std::string> pieces;
};

TEST(CommSplitString, Table) {
  const SplitCase cases[] = {
      {"", "\r\n", {}},
      {"a", "\r\n", {"a"}},
      {"a\r\nb", "\r\n", {"a", "b"}},
      {"a\r\n", "\r\n", {"a"}},
      {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
      {"\r\nb", "\r\n", {"", "b"}},
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"abc", "", {"abc"}},
      // The trail byte of the double-byte character 0x81 0x7C is '|': no split inside it.
      {"x\x81\x7Cy|z", "|", {"x\x81\x7Cy", "z"}},
      {"期货\r\n合约", "\r\n", {"期货", "合约"}},
  };
  for (const SplitCase& c : cases) {
    CStringArray arr;
    arr.Add("stale");
    SplitString(c.source, arr, c.sep);
    ASSERT_EQ(arr.GetSize(), static_cast<INT_PTR>(c.pieces.size())) << c.source;
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(arr[static_cast<INT_PTR>(i)].str(), c.pieces[i]) << c.source;
  }
}

// A 32-bit memory DC of w x h filled with `fill`.
struct Canvas {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill = RGB(1, 2, 3)) {
    dc = ::CreateCompatibleDC(nullptr);
    HDC screen = ::GetDC(nullptr);
    bmp = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    old = ::SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    HBRUSH b = ::CreateSolidBrush(fill);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
  }
  ~Canvas() {
    ::SelectObject(dc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
};

struct GradientCase {
  int direction;
  RECT rect;
  int steps;
  POINT probe;
  COLORREF expect;
};

TEST(CommDrawGradientRect, Table) {
  const COLORREF from = RGB(0, 100, 200), to = RGB(100, 0, 0);
  const COLORREF bg = RGB(1, 2, 3);
  const GradientCase cases[] = {
      // horizontal, 5 bands over 100 pixels: bands of 20, colour steps of a quarter
      {0, {0, 0, 100, 10}, 5, {0, 5}, RGB(0, 100, 200)},
      {0, {0, 0, 100, 10}, 5, {19, 5}, RGB(0, 100, 200)},
      {0, {0, 0, 100, 10}, 5, {20, 5}, RGB(25, 75, 150)},
      {0, {0, 0, 100, 10}, 5, {99, 9}, RGB(100, 0, 0)},
      {0, {0, 0, 100, 10}, 5, {50, 10}, bg},  // below the rectangle
      // vertical, offset rectangle
      {1, {10, 20, 30, 60}, 2, {15, 20}, RGB(0, 100, 200)},
      {1, {10, 20, 30, 60}, 2, {15, 40}, RGB(100, 0, 0)},
      {1, {10, 20, 30, 60}, 2, {9, 40}, bg},
      // one band: the start colour only
      {0, {0, 0, 50, 5}, 1, {49, 0}, RGB(0, 100, 200)},
      // more bands than pixels: one per pixel, the last pixel the end colour
      {0, {0, 0, 3, 5}, 100, {1, 0}, RGB(50, 50, 100)},
      {0, {0, 0, 3, 5}, 100, {2, 0}, RGB(100, 0, 0)},
      // 0 steps: one band per pixel too
      {1, {0, 0, 5, 5}, 0, {0, 4}, RGB(100, 0, 0)},
      // an empty rectangle draws nothing
      {0, {10, 10, 10, 20}, 4, {10, 15}, bg},
  };
  for (const GradientCase& c : cases) {
    Canvas cv(120, 80, bg);
    DrawGradientRect(cv.dc, c.direction, c.rect, from, to, c.steps);
    EXPECT_EQ(cv.At(c.probe.x, c.probe.y), c.expect)
        << "dir " << c.direction << " steps " << c.steps << " at " << c.probe.x << "," << c.probe.y;
  }
}

TEST(CommDrawGradientRect, AHugeRectangleCostsOnlyItsVisiblePart) {
  // A band per pixel over two billion pixels: only the 120 visible ones are drawn.
  Canvas cv(120, 4);
  DrawGradientRect(cv.dc, 0, RECT{-1000000000, 0, 1000000000, 4}, RGB(0, 0, 0), RGB(200, 200, 200), 0);
  EXPECT_EQ(cv.At(0, 0), RGB(100, 100, 100));
  EXPECT_EQ(cv.At(119, 3), RGB(100, 100, 100));
}

TEST(CommDrawGradientRect, TheBusyBarsColoursShiftOnlyRed) {
  // The busy bar adds its step to the whole colour value.
  Canvas cv(100, 4);
  const int step = 40;
  DrawGradientRect(cv.dc, 0, RECT{0, 0, 100, 4}, RGB(89, 10, 71) + step, RGB(88, 64, 168) + step, 100);
  EXPECT_EQ(cv.At(0, 0), RGB(129, 10, 71));
  EXPECT_EQ(cv.At(99, 0), RGB(128, 64, 168));
}

TEST(CommLoadStr, FromTheResourceModuleAndMissing) {
  HINSTANCE mod = mfc::CreateResourceModule("common_util_strings");
  mfc::AddStringResource(mod, 60413, "窗口");
  HINSTANCE prev = AfxGetResourceHandle();
  AfxSetResourceHandle(mod);
  EXPECT_EQ(LoadStr(60413).str(), "窗口");
  EXPECT_TRUE(LoadStr(60414).IsEmpty());
  AfxSetResourceHandle(prev);
  mfc::DestroyResourceModule(mod);
}

TEST(CommMemoryDC, StartsFromTheTargetAndCopiesBackWhenDestroyed) {
  Canvas target(60, 40, RGB(10, 20, 30));
  ::SetPixel(target.dc, 25, 15, RGB(200, 0, 0));
  CDC* dc = CDC::FromHandle(target.dc);
  {
    CRect r(20, 10, 50, 30);
    CMemoryDC mem(dc, &r);
    ASSERT_TRUE(mem.IsMemoryDC());
    // The target's pixels, at the target's coordinates.
    EXPECT_EQ(mem.GetPixel(25, 15), RGB(200, 0, 0));
    EXPECT_EQ(mem.GetPixel(49, 29), RGB(10, 20, 30));
    mem.FillSolidRect(CRect(30, 12, 40, 20), RGB(0, 255, 0));
    mem.FillSolidRect(CRect(0, 0, 60, 5), RGB(0, 0, 255));  // outside the rectangle
    // Nothing reaches the target yet.
    EXPECT_EQ(target.At(35, 15), RGB(10, 20, 30));
  }
  EXPECT_EQ(target.At(35, 15), RGB(0, 255, 0));
  EXPECT_EQ(target.At(25, 15), RGB(200, 0, 0));  // untouched pixels come back as they were
  EXPECT_EQ(target.At(35, 2), RGB(10, 20, 30));
  EXPECT_EQ(target.At(19, 15), RGB(10, 20, 30));
}

TEST(CommMemoryDC, TakesTheTargetsTextAttributesAndClipBox) {
  Canvas target(40, 40, RGB(255, 255, 255));
  CDC* dc = CDC::FromHandle(target.dc);
  dc->SetTextColor(RGB(1, 2, 3));
  dc->SetBkMode(TRANSPARENT);
  dc->IntersectClipRect(5, 5, 15, 15);
  HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
  ::SelectObject(target.dc, font);
  {
    CMemoryDC mem(dc);
    EXPECT_EQ(mem.GetRect(), CRect(5, 5, 15, 15));
    EXPECT_EQ(mem.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(mem.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(::GetCurrentObject(mem.GetSafeHdc(), OBJ_FONT), font);
    mem.FillSolidRect(CRect(0, 0, 40, 40), RGB(9, 9, 9));
  }
  ::SelectClipRgn(target.dc, nullptr);
  EXPECT_EQ(target.At(10, 10), RGB(9, 9, 9));
  EXPECT_EQ(target.At(20, 20), RGB(255, 255, 255));
}

TEST(CommMemoryDC, AnEmptyRectangleDrawsOnTheTarget) {
  Canvas target(20, 20, RGB(255, 255, 255));
  CDC* dc = CDC::FromHandle(target.dc);
  {
    CRect empty(5, 5, 5, 10);
    CMemoryDC mem(dc, &empty);
    EXPECT_FALSE(mem.IsMemoryDC());
    mem.SetPixel(3, 3, RGB(7, 7, 7));
    EXPECT_EQ(target.At(3, 3), RGB(7, 7, 7));
  }
  EXPECT_NE(::GetObjectType(target.dc), 0u);  // the target's handle was not freed
}

}  // namespace
