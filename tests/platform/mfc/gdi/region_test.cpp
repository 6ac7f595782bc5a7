// zelv-sanitize: asan
#include <gtest/gtest.h>

#include "mfc/surface.h"

using mfc::Region;

namespace {

// Every pixel of a small grid: in the region exactly when the predicate says.
template <class F>
void ExpectPixels(const Region& r, F in) {
  for (int y = -2; y < 24; ++y)
    for (int x = -2; x < 24; ++x) ASSERT_EQ(r.Contains(x, y), in(x, y)) << x << "," << y;
}

bool InRect(int x, int y, RECT r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(Region, BooleanOperationsMatchPixelSets) {
  struct Case {
    RECT a, b;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}},  // overlapping corners
      {{0, 0, 10, 10}, {2, 2, 8, 8}},    // b inside a
      {{0, 0, 10, 10}, {10, 0, 20, 10}}, // touching edge
      {{0, 0, 4, 20}, {0, 8, 20, 12}},   // a cross
      {{3, 3, 6, 6}, {0, 0, 0, 0}},      // empty b
  };
  for (const Case& c : cases) {
    Region a(c.a), b(c.b);
    SCOPED_TRACE(testing::Message() << c.a.left << "," << c.a.top << " / " << c.b.left << "," << c.b.top);
    ExpectPixels(a.Union(b), [&](int x, int y) { return InRect(x, y, c.a) || InRect(x, y, c.b); });
    ExpectPixels(a.Intersect(b), [&](int x, int y) { return InRect(x, y, c.a) && InRect(x, y, c.b); });
    ExpectPixels(a.Subtract(b), [&](int x, int y) { return InRect(x, y, c.a) && !InRect(x, y, c.b); });
    ExpectPixels(a.Xor(b), [&](int x, int y) { return InRect(x, y, c.a) != InRect(x, y, c.b); });
  }
}

TEST(Region, BandsAreDisjointSortedAndMerged) {
  Region r = Region(0, 0, 10, 10).Union(Region(0, 10, 10, 20));  // stacked: one rectangle
  ASSERT_EQ(r.Rects().size(), 1u);
  EXPECT_EQ(r.Rects()[0].bottom, 20);
  Region hole = Region(0, 0, 20, 20).Subtract(Region(5, 5, 15, 15));
  // Top band, two middle spans, bottom band.
  ASSERT_EQ(hole.Rects().size(), 4u);
  RECT b = hole.Bounds();
  EXPECT_TRUE(b.left == 0 && b.top == 0 && b.right == 20 && b.bottom == 20);
  for (std::size_t i = 1; i < hole.Rects().size(); ++i) {
    const RECT& p = hole.Rects()[i - 1];
    const RECT& q = hole.Rects()[i];
    EXPECT_TRUE(p.top < q.top || (p.top == q.top && p.right <= q.left));
  }
  // A region rebuilt from its own rectangles is equal to it.
  EXPECT_TRUE(Region::FromRects(hole.Rects()) == hole);
}

TEST(Region, OffsetOverlapsAndEmpty) {
  Region r = Region(0, 0, 4, 4).Union(Region(10, 10, 12, 12));
  r.Offset(3, -2);
  EXPECT_TRUE(r.Contains(3, -2));
  EXPECT_FALSE(r.Contains(0, 0));
  EXPECT_TRUE(r.Contains(14, 9));
  EXPECT_TRUE(r.Overlaps(RECT{6, 1, 20, 20}));   // second square only
  EXPECT_FALSE(r.Overlaps(RECT{7, -2, 13, 8}));  // between the two
  EXPECT_TRUE(Region(5, 5, 5, 9).IsEmpty());
  EXPECT_TRUE(Region(0, 0, 3, 3).Intersect(Region(3, 0, 6, 3)).IsEmpty());
}

}  // namespace
