// zelv-sanitize: asan
#include "indicator/BarSeries.h"

#include <gtest/gtest.h>

#include <vector>

using Indicator::CBarSeries;
using Indicator::SeriesBar;

namespace {

// Bars opened 60 apart abut: one opened at 100 closes at 160, where the next opens. All four
// prices are equal, so the close alone identifies a bar.
SeriesBar BarAt(std::int64_t open, double close) {
  SeriesBar b;
  b.openTime = open;
  b.closeTime = open + 60;
  b.open = b.high = b.low = b.close = close;
  return b;
}

// At(i) is dereferenced unchecked, so it must be non-null for every index below Size().
std::vector<double> Closes(const CBarSeries& s) {
  std::vector<double> out;
  for (std::size_t i = 0; i < s.Size(); ++i) out.push_back(s.At(i)->close);
  return out;
}

TEST(BarSeries, AddKeepsTimeOrder) {
  struct Step {
    std::int64_t open;
    double close;
    bool accepted;
    std::vector<double> after;
  } steps[] = {
      {100, 1, true, {1}},
      {160, 2, true, {1, 2}},
      {160, 3, true, {1, 3}},   // same open time: replaces the bar being built
      {100, 9, false, {1, 3}},  // older than the last: refused
      {220, 4, true, {1, 3, 4}},
  };
  // One series runs through all the steps, so each expected list builds on the steps before it and
  // their order matters.
  CBarSeries s;
  for (const Step& st : steps) {
    EXPECT_EQ(s.Add(BarAt(st.open, st.close)), st.accepted) << st.open;
    EXPECT_EQ(Closes(s), st.after) << st.open;
  }
  // Five adds leave three bars, so index 3 is the first past the end.
  EXPECT_EQ(s.At(3), nullptr);
  EXPECT_EQ(s.Last()->close, 4);
}

TEST(BarSeries, CopiesAreIndependentValues) {
  CBarSeries a;
  a.Add(BarAt(100, 1));
  CBarSeries b(a);
  // Changing each copy after it is made would show up in its source if the two shared storage:
  // this add tests the copy constructor, the Clear below the assignment.
  b.Add(BarAt(160, 2));
  CBarSeries c;
  c = b;
  c.Clear();
  EXPECT_EQ(Closes(a), std::vector<double>{1});
  EXPECT_EQ(Closes(b), (std::vector<double>{1, 2}));
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(c.Last(), nullptr);
  CBarSeries empty;
  EXPECT_EQ(empty.At(0), nullptr);
}

}  // namespace
