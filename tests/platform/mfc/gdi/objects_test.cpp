// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gdi_test_util.h"
#include "mfc/afxgdi.h"
#include "mfc/surface.h"
#include "mfc/winbase.h"

using namespace gdi_test;

namespace {

// Checks the lifetime rules of GDI handles, DCs and their MFC wrappers: stale handles give failure
// values, selections can be refused, surface DCs clip and report damage, and several threads can
// work on the tables at once. Drawing is read back pixel by pixel, so a handle resolved to the
// wrong object shows up as a wrong colour. A selected object is put back before it is deleted,
// except where deleting a selected pen is the point. The screen composer outlives the DCs that use
// it, so the test that installs one also removes it.
TEST(Handles, StaleAndInventedHandlesGetTheFailureValue) {
  HBRUSH b = CreateSolidBrush(kRed);
  ASSERT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));
  const HGDIOBJ invented = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x7654321));
  MemDc dc(4, 4);
  // One freed handle, one that no call here returned, and null must all fail alike.
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(b), invented, static_cast<HGDIOBJ>(nullptr)}) {
    EXPECT_EQ(SelectObject(dc, h), nullptr);
    EXPECT_EQ(GetObject(h, 0, nullptr), 0);
    EXPECT_EQ(GetObjectType(h), 0u);
    RECT r{0, 0, 4, 4};
    EXPECT_FALSE(FillRect(dc, &r, static_cast<HBRUSH>(h)));
  }
  HDC staleDc = CreateCompatibleDC(nullptr);
  DeleteDC(staleDc);
  EXPECT_FALSE(DeleteDC(staleDc));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 2, 2, staleDc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(staleDc, 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(staleDc, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetBkColor(staleDc, kRed), CLR_INVALID);
  // All 4 x 4 = 16 pixels are still white, so none of the refused fills and blits drew before
  // failing.
  EXPECT_EQ(dc.Count(RECT{0, 0, 4, 4}, kWhite), 16);
}

TEST(Handles, ClassBrushValuesAreSystemColours) {
  MemDc dc(2, 2, 32, kRed);
  RECT r{0, 0, 2, 2};
  // The brush argument is a colour index plus one, which keeps index 0 distinct from a null
  // handle. The red start colour proves that the fill took place.
  ASSERT_TRUE(FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))));
  EXPECT_EQ(dc.At(1, 1), GetSysColor(COLOR_BTNFACE));
  HBRUSH sys = GetSysColorBrush(COLOR_WINDOW);
  EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), sys);
  EXPECT_TRUE(DeleteObject(sys));  // harmless
  LOGBRUSH lb{};
  // Read after the delete above: the call reported success, yet the shared brush must still exist
  // with its colour.
  ASSERT_TRUE(GetObject(sys, sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_WINDOW));
}

TEST(Handles, SelectionRulesOfBitmapsAndDeletedObjects) {
  HBITMAP bm = CreateBitmap(3, 2, 1, 32, nullptr);
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HGDIOBJ oldA = SelectObject(a, bm);
  ASSERT_TRUE(oldA);
  EXPECT_EQ(SelectObject(b, bm), nullptr);  // a bitmap lives in one DC at a time
  // Putting the old bitmap back releases bm, so the selection into b that was just refused now
  // succeeds.
  SelectObject(a, oldA);
  HGDIOBJ oldB = SelectObject(b, bm);
  EXPECT_TRUE(oldB);
  // A pen deleted while selected keeps drawing until it is let go.
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(b, pen);
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(b, 0, 0, nullptr);
  LineTo(b, 3, 0);
  EXPECT_EQ(GetPixel(b, 1, 0), kRed);
  // Selecting another pen is what lets go of the deleted one.
  SelectObject(b, GetStockObject(BLACK_PEN));
  SelectObject(b, oldB);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  // 3 pixels of 32 bits are 96 bits, or 12 bytes.
  EXPECT_EQ(info.bmWidthBytes, 12);
  // A fresh memory DC holds a monochrome bitmap: its compatible bitmaps are too.
  HBITMAP mono = CreateCompatibleBitmap(a, 3, 2);
  GetObject(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // 3 pixels of 1 bit are padded to a 16-bit boundary, which gives 2 bytes.
  EXPECT_EQ(info.bmWidthBytes, 2);
  // Works because b gave bm up above. With a 32-bit bitmap selected, the same call on the same DC
  // now yields a 32-bit bitmap.
  SelectObject(a, bm);
  HBITMAP colour = CreateCompatibleBitmap(a, 3, 2);
  GetObject(colour, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  SelectObject(a, oldA);
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(bm), static_cast<HGDIOBJ>(mono), static_cast<HGDIOBJ>(colour)}) DeleteObject(h);
  DeleteDC(a);
  DeleteDC(b);
}

TEST(SurfaceDc, OriginVisibleRegionAndDamage) {
  auto surface = mfc::Surface::Make(20, 20, 32);
  surface->Fill(0xFFFFFF);
  std::vector<RECT> damage;
  surface->onDamage = [&](const RECT& r) { damage.push_back(r); };
  // Given in surface coordinates: a 10 x 5 block and a 3 x 2 block, with rows 10 and 11 left out
  // between them.
  mfc::Region vis = mfc::Region(5, 5, 15, 10).Union(mfc::Region(5, 12, 8, 14));
  HDC dc = mfc::CreateSurfaceDC(surface, POINT{5, 5}, vis, 42);
  ASSERT_TRUE(dc);
  EXPECT_EQ(mfc::SurfaceDCTag(dc), 42u);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The box comes back in logical units: surface bounds (5, 5)-(15, 14) less the origin (5, 5)
  // give (0, 0)-(10, 9).
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 9);
  // Overshoots the surface on all sides, so the visible region alone decides what turns black.
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int black = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool on = surface->GetPixel(x, y) == kBlack;
      black += on;
      EXPECT_EQ(on, vis.Contains(x, y)) << x << "," << y;
    }
  EXPECT_EQ(black, 50 + 6);
  ASSERT_FALSE(damage.empty());
  // Damage is reported in surface coordinates and has to stay within the bounds of the visible
  // region, not match its rectangles.
  for (const RECT& r : damage) EXPECT_TRUE(r.left >= 5 && r.top >= 5 && r.right <= 15 && r.bottom <= 14);
  // Logical (0, 0) is the origin; a window DC holds no bitmap.
  SetPixel(dc, 0, 0, kRed);
  EXPECT_EQ(surface->GetPixel(5, 5), kRed);
  HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(dc, bm), nullptr);
  DeleteObject(bm);
  // Moved: new origin and region, the DC's own clip kept.
  IntersectClipRect(dc, 0, 0, 2, 2);
  mfc::SetSurfaceDCVisible(dc, POINT{0, 0}, mfc::Region(0, 0, 20, 20));
  GetClipBox(dc, &box);
  // The clip is kept relative to the origin. Had it been stored in surface coordinates, it would
  // span 5 to 7 and the right edge would now read 7.
  EXPECT_EQ(box.right, 2);
  EXPECT_TRUE(mfc::ReleaseSurfaceDC(dc));
  EXPECT_FALSE(mfc::ReleaseSurfaceDC(dc));
  EXPECT_EQ(mfc::CreateSurfaceDC(nullptr, POINT{0, 0}, vis), nullptr);
}

TEST(SurfaceDc, DisplayDcReadsTheComposedScreen) {
  HDC plain = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(GetPixel(plain, 3, 3), GetSysColor(COLOR_DESKTOP));
  EXPECT_EQ(GetDeviceCaps(plain, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(GetDeviceCaps(plain, VERTRES), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(GetDeviceCaps(plain, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(plain, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(plain, RASTERCAPS) & RC_PALETTE, 0);
  DeleteDC(plain);
  // Paints a 10 x 10 square. Pixels it leaves alone, such as (25, 15), must still read as the
  // desktop colour.
  mfc::SetScreenComposer([](mfc::Surface& screen) {
    for (int y = 10; y < 20; ++y)
      for (int x = 10; x < 20; ++x) screen.SetPixel(x, y, RGB(1, 2, 3));
  });
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(screen, 15, 15), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(screen, 25, 15), GetSysColor(COLOR_DESKTOP));
  // A copy of the screen into a compatible bitmap.
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 30, 30);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(mem, 0, 0, 30, 30, screen, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 12, 12), RGB(1, 2, 3));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  DeleteDC(screen);
  // Without this, later display DCs in the process would still show the square.
  mfc::SetScreenComposer(nullptr);
  EXPECT_EQ(CreateDC("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
}

TEST(MfcClasses, WrappersTemporariesAndPointFonts) {
  CPen pen(PS_SOLID, 2, kRed);
  // A handle owned by a live wrapper maps back to that very object, not to a temporary.
  EXPECT_EQ(CPen::FromHandle(pen), &pen);
  HBRUSH raw = CreateSolidBrush(kBlue);
  CBrush* temp = CBrush::FromHandle(raw);
  ASSERT_TRUE(temp);
  EXPECT_EQ(CBrush::FromHandle(raw), temp);
  // temp dangles from here on, so the test goes on with the raw handle, which it still has to
  // delete itself.
  mfc::FreeTemporaryGdiObjects();
  EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));  // a temporary never deletes its handle
  EXPECT_TRUE(DeleteObject(raw));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, "Tahoma"));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  // The size is in tenths of a point: 90 is 9 pt, and 9 * 96 / 72 = 12 pixels. The minus sign asks
  // for character height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -12);
  MemDc mem(4, 4);
  CDC* dc = CDC::FromHandle(mem);
  CPen* oldPen = dc->SelectObject(&pen);
  ASSERT_TRUE(oldPen);
  EXPECT_EQ(oldPen->GetSafeHandle(), GetStockObject(BLACK_PEN));
  // Returns &pen because its handle maps to the permanent wrapper. It also deselects the pen
  // before its destructor runs.
  EXPECT_EQ(dc->SelectObject(oldPen), &pen);
  {
    CBrush brush(kGreen);
    HBRUSH h = brush;
    ASSERT_TRUE(h);
  }
  mfc::FreeTemporaryGdiObjects();
}

TEST(Handles, TablesAreSafeAcrossThreads) {
  std::atomic<int> failures{0};
  // Created before the threads start and deleted after they are joined, so the workers just look
  // these up.
  std::vector<HBRUSH> shared;
  for (int i = 0; i < 32; ++i) shared.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  // The seed goes into the red channel, so a brush mixed up with another thread's gives a wrong
  // colour. Failures are counted in an atomic and checked once after the join.
  auto work = [&](int seed) {
    MemDc dc(4, 4);
    for (int k = 0; k < 300; ++k) {
      HBRUSH b = CreateSolidBrush(RGB(seed, k & 0xFF, 0));
      RECT r{0, 0, 4, 4};
      if (!FillRect(dc, &r, b)) ++failures;
      if (dc.At(1, 1) != RGB(seed, k & 0xFF, 0)) ++failures;
      LOGBRUSH lb{};
      // k % 32 picks the brush and is also its red value, so each lookup knows its expected
      // colour.
      if (!GetObject(shared[static_cast<std::size_t>(k % 32)], sizeof lb, &lb) || lb.lbColor != RGB(k % 32, 0, 0)) ++failures;
      if (!DeleteObject(b)) ++failures;
    }
  };
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) ts.emplace_back(work, t + 1);
  for (auto& t : ts) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (HBRUSH b : shared) DeleteObject(b);
}

}  // namespace
