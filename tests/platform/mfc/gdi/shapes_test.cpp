// zelv-sanitize: asan
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "mfc/afxgdi.h"
#include "mfc/winbase.h"

using namespace gdi_test;

namespace {

// Draws lines, shapes, gradients and regions into small bitmaps and compares exact pixels, since
// the rules at stake are off-by-one ones: which end point, edge or corner belongs to a figure.
// Where the extent matters, the box around the non-background pixels is compared with the expected
// one, and pixel counts catch gaps inside it. Tests that draw several figures on one bitmap refill
// it or use separate areas, so that old ink is not counted. Pens and brushes made here are swapped
// for another object before they are deleted.
TEST(Lines, EndPointIsExcluded) {
  MemDc dc(10, 10);
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 5, 5);
  EXPECT_EQ(dc.Count(RECT{0, 5, 5, 6}, kBlack), 5);
  EXPECT_EQ(dc.At(5, 5), kWhite);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 3);
  EXPECT_EQ(dc.At(2, 2), kBlack);
  EXPECT_EQ(dc.At(3, 3), kWhite);
  POINT cur;
  GetCurrentPositionEx(dc, &cur);
  // The position moves to the end point although that pixel was not drawn, so a following LineTo
  // would start there and leave no gap.
  EXPECT_EQ(cur.x, 3);
  // A polyline draws each vertex once: XOR twice restores white.
  SetROP2(dc, R2_XORPEN);
  HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
  // XOR with white inverts: white becomes black, and a pixel drawn twice in one pass would be
  // white again.
  SelectObject(dc, white);
  dc.Fill(kWhite);
  POINT pts[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
  Polyline(dc, pts, 4);
  EXPECT_EQ(dc.At(8, 1), kBlack);  // the shared vertex is inverted once
  Polyline(dc, pts, 4);
  EXPECT_EQ(dc.Count(RECT{0, 0, 10, 10}, kWhite), 100);
}

TEST(Lines, WidePensCoverCentredSquares) {
  struct Case {
    int width;
    RECT covered;  // a horizontal line from (2, 5) to (8, 5)
  };
  // Width 1 leaves out the end point and covers columns 2 to 7. Wider pens put a square on each
  // point from 2 to 8, the end included: width 2 reaches one pixel up and left (1 to 8), width 3
  // one pixel each way (1 to 9).
  const Case cases[] = {{1, {2, 5, 8, 6}}, {2, {1, 4, 9, 6}}, {3, {1, 4, 10, 7}}};
  for (const Case& c : cases) {
    MemDc dc(12, 12);
    HPEN pen = CreatePen(PS_SOLID, c.width, kRed);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 8, 5);
    RECT ink = dc.InkBox(kWhite);
    EXPECT_TRUE(EqualRect(&ink, &c.covered)) << "width " << c.width << ": " << ink.left << "," << ink.top << ","
                                             << ink.right << "," << ink.bottom;
    int w = c.covered.right - c.covered.left, h = c.covered.bottom - c.covered.top;
    // The ink box shows that nothing lies outside; the count shows that there are no holes inside.
    EXPECT_EQ(dc.Count(c.covered, kRed), w * h);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

TEST(Lines, DottedPenAndBackgroundMode) {
  MemDc dc(12, 2);
  HPEN pen = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 12, 0);
  // The pattern is 3 pixels on and 3 off, starting with ink at the first point of the line.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(dc.At(x, 0), (x % 6) < 3 ? kBlack : kWhite) << x;
  // Opaque: the gaps take the background colour.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 12, 1);
  // Column 4 lies in the first gap, columns 3 to 5.
  EXPECT_EQ(dc.At(4, 1), kBlue);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Shapes, InsideFrameStaysInsideForWidthsOneToThree) {
  for (int w = 1; w <= 3; ++w) {
    MemDc dc(16, 16);
    HPEN pen = CreatePen(PS_INSIDEFRAME, w, kRed);
    SelectObject(dc, pen);
    // Leaves the interior white, so the inner edge of the frame can be measured.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 2, 2, 12, 12);
    RECT ink = dc.InkBox(kWhite), want{2, 2, 12, 12};
    EXPECT_TRUE(EqualRect(&ink, &want)) << "width " << w;
    // The frame grows inwards from both sides. For w = 3 it covers columns 2 to 4 on the left and
    // 9 to 11 on the right, as the right edge 12 is exclusive.
    EXPECT_EQ(dc.At(2 + w - 1, 6), kRed) << w;
    EXPECT_EQ(dc.At(2 + w, 6), kWhite) << w;
    EXPECT_EQ(dc.At(11 - (w - 1), 6), kRed) << w;
    EXPECT_EQ(dc.At(11 - w, 6), kWhite) << w;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    // A centred wide pen reaches outside the box instead.
    if (w == 3) {
      HPEN solid = CreatePen(PS_SOLID, 3, kRed);
      dc.Fill(kWhite);
      SelectObject(dc, solid);
      Rectangle(dc, 2, 2, 12, 12);
      // Three pixels centred on column 2 cover 1 to 3, one of them outside the box.
      EXPECT_EQ(dc.At(1, 6), kRed);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(solid);
    }
  }
}

TEST(Shapes, RectangleFillAndTheNullPen) {
  MemDc dc(10, 10);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(dc, blue);
  Rectangle(dc, 1, 1, 6, 6);
  EXPECT_EQ(dc.At(1, 1), kBlack);  // the pen's frame
  // Right and bottom are exclusive, so the frame's last column and row are 5, not 6.
  EXPECT_EQ(dc.At(5, 5), kBlack);
  EXPECT_EQ(dc.At(3, 3), kBlue);
  dc.Fill(kWhite);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 1, 1, 6, 6);  // one pixel smaller without a pen
  // The fill ends at column 4, where the framed rectangle reached 5.
  RECT ink = dc.InkBox(kWhite), want{1, 1, 5, 5};
  EXPECT_TRUE(EqualRect(&ink, &want));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(Shapes, EllipseAndRoundRectStayInTheirBox) {
  MemDc dc(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(dc, red);
  Ellipse(dc, 2, 3, 16, 13);
  RECT ink = dc.InkBox(kWhite), want{2, 3, 16, 13};
  EXPECT_TRUE(EqualRect(&ink, &want));
  EXPECT_EQ(dc.At(9, 8), kRed);     // inside
  EXPECT_EQ(dc.At(2, 3), kWhite);   // corner of the box
  EXPECT_EQ(dc.At(2, 8), kBlack);   // outline at the widest row
  dc.Fill(kWhite);
  // The last two arguments are the full width and height of the corner ellipse, so each corner
  // curves over 3 pixels.
  RoundRect(dc, 2, 2, 18, 18, 6, 6);
  EXPECT_EQ(dc.At(2, 2), kWhite);
  EXPECT_EQ(dc.At(2, 10), kBlack);
  EXPECT_EQ(dc.At(10, 10), kRed);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(Shapes, Draw3dRectCornersAndFillSolidRectBackground) {
  MemDc mem(10, 10);
  CDC dc;
  dc.Attach(mem);
  // Takes a width and height, not a right and bottom: columns 1 to 6 and rows 1 to 5.
  dc.Draw3dRect(1, 1, 6, 5, kRed, kBlue);
  EXPECT_EQ(mem.At(1, 1), kRed);    // top-left corner
  EXPECT_EQ(mem.At(5, 1), kRed);
  EXPECT_EQ(mem.At(6, 1), kBlue);   // top-right belongs to the right side
  EXPECT_EQ(mem.At(1, 5), kBlue);   // bottom-left belongs to the bottom
  EXPECT_EQ(mem.At(1, 4), kRed);
  EXPECT_EQ(mem.At(6, 5), kBlue);
  EXPECT_EQ(mem.At(3, 3), kWhite);
  // The outline has 2 * 6 + 2 * 5 pixels less the 4 corners counted twice, 18 in all.
  EXPECT_EQ(mem.Count(RECT{0, 0, 10, 10}, kRed) + mem.Count(RECT{0, 0, 10, 10}, kBlue), 2 * 6 + 2 * 5 - 4);
  dc.FillSolidRect(CRect(0, 8, 10, 10), kGreen);
  // The fill leaves its colour behind as the DC's background colour, which matters to later text
  // and opaque lines.
  EXPECT_EQ(dc.GetBkColor(), kGreen);
  EXPECT_EQ(mem.At(9, 9), kGreen);
  // mem still owns the DC; the CDC destructor would delete it if it stayed attached.
  dc.Detach();
}

TEST(Shapes, FocusRectTwiceErasesAndEdgesUseTheSystemColours) {
  MemDc dc(12, 12, 32, RGB(100, 150, 200));
  RECT r{1, 1, 11, 11};
  DrawFocusRect(dc, &r);
  EXPECT_NE(dc.Count(RECT{0, 0, 12, 12}, RGB(100, 150, 200)), 144);
  // Drawn by XOR, so the same rectangle a second time restores all 12 * 12 = 144 pixels.
  DrawFocusRect(dc, &r);
  EXPECT_EQ(dc.Count(RECT{0, 0, 12, 12}, RGB(100, 150, 200)), 144);
  RECT e{0, 0, 12, 12};
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(dc.At(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(dc.At(11, 11), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(dc.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(dc.At(10, 10), GetSysColor(COLOR_BTNSHADOW));
  // BF_ADJUST shrinks the rectangle by the two one-pixel rings just drawn: left 0 becomes 2 and
  // bottom 12 becomes 10.
  EXPECT_EQ(e.left, 2);
  EXPECT_EQ(e.bottom, 10);
}

TEST(Shapes, GradientFillRunsFromColourToColour) {
  MemDc dc(4, 4);
  // Channels are 16 bits wide with the 8-bit value in the high byte, so 0xFF00 is full red at the
  // left and full blue at the right.
  TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {4, 4, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(dc.At(0, 0), kRed);
  EXPECT_EQ(dc.At(0, 3), kRed);
  // Above any byte value, so the first column passes the strict comparison.
  int prevRed = 256;
  for (int x = 0; x < 4; ++x) {
    int red = GetRValue(dc.At(x, 2));
    EXPECT_LT(red, prevRed);
    prevRed = red;
  }
  // The blue end sits at x = 4, just past the bitmap, so column 3 gets about 255 * 3 / 4 = 191.
  EXPECT_GT(GetBValue(dc.At(3, 0)), 180);
}

TEST(Shapes, RegionsPaintInLogicalUnits) {
  MemDc dc(12, 12);
  SetViewportOrgEx(dc, 2, 2, nullptr);
  HRGN rgn = CreateRectRgn(0, 0, 4, 4);
  HRGN hole = CreateRectRgn(1, 1, 3, 3);
  CombineRgn(rgn, rgn, hole, RGN_DIFF);
  HBRUSH red = CreateSolidBrush(kRed);
  ASSERT_TRUE(FillRgn(dc, rgn, red));
  // Back to device coordinates for the reads: the region's (0, 0) was painted at (2, 2) and its
  // hole begins at (3, 3).
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(dc.At(2, 2), kRed);
  EXPECT_EQ(dc.At(3, 3), kWhite);  // the hole
  // 4 x 4 less the 2 x 2 hole leaves 12.
  EXPECT_EQ(dc.Count(RECT{0, 0, 12, 12}, kRed), 12);
  // With the origin at zero the hole region now covers pixels 1 and 2 each way: white (1, 1) turns
  // black and red (2, 2) turns cyan.
  ASSERT_TRUE(InvertRgn(dc, hole));
  EXPECT_EQ(dc.At(1, 1), kBlack);
  EXPECT_EQ(dc.At(2, 2), RGB(0, 255, 255));
  HRGN disc = CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_TRUE(PtInRegion(disc, 5, 5));
  EXPECT_FALSE(PtInRegion(disc, 0, 0));
  EXPECT_FALSE(FillRgn(dc, disc, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x999999))));
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(rgn), static_cast<HGDIOBJ>(hole), static_cast<HGDIOBJ>(disc), static_cast<HGDIOBJ>(red)})
    DeleteObject(h);
}

}  // namespace
