// zelv-sanitize: asan
// The exact sum of doubles: the value is the sum of the terms still in it
// rounded once, whatever the order they came and went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Venuelink/database/ExactSum.h"

namespace {

using Zelv::Venuelink::CExactSum;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double SumOf(const std::vector<double>& terms) {
  CExactSum s;
  for (double x : terms) s.Add(x);
  return s.Value();
}

TEST(ExactSum, TheValueIsTheSumRoundedOnce) {
  struct Case {
    std::vector<double> terms;
    double sum;
  } cases[] = {
      {{}, 0},
      {{0.1, 0.2, 0.3}, 0.6},  // a plain sum gives 0.6000000000000001
      {{1e16, 1, -1e16}, 1},
      {{1, 1e100, 1, -1e100}, 2},
      {{1, DBL_EPSILON / 2}, 1},                                       // a tie: to the even neighbour
      {{1, DBL_EPSILON / 2, DBL_EPSILON / 1024}, 1 + DBL_EPSILON},  // past the tie: up
      {{3.35, 2.98, -3.35, 7.0001, -2.98, -7.0001}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SumOf(c.terms), c.sum) << c.terms.size() << " terms";
}

TEST(ExactSum, TermsTakenOutInAnyOrderLeaveExactlyNothing) {
  std::mt19937 rng(20250110);
  std::uniform_real_distribution<double> money(-5e6, 5e6);
  std::vector<double> terms(500);
  for (double& x : terms) x = money(rng) / 7;
  CExactSum s;
  for (double x : terms) s.Add(x);
  std::shuffle(terms.begin(), terms.end(), rng);
  const double kept = terms.back();
  for (std::size_t i = 0; i + 1 < terms.size(); ++i) s.Remove(terms[i]);
  EXPECT_EQ(s.Value(), kept);
  s.Remove(kept);
  EXPECT_EQ(s.Value(), 0);
  EXPECT_TRUE(s.Kept());
}

TEST(ExactSum, InfinitiesAndNaNsCountAndGoAgain) {
  CExactSum s;
  s.Add(2.5);
  s.Add(kInf);
  EXPECT_EQ(s.Value(), kInf);
  s.Add(-kInf);
  EXPECT_TRUE(std::isnan(s.Value()));
  s.Remove(kInf);
  EXPECT_EQ(s.Value(), -kInf);
  s.Remove(-kInf);
  s.Add(kNaN);
  EXPECT_TRUE(std::isnan(s.Value()));
  s.Remove(kNaN);
  EXPECT_EQ(s.Value(), 2.5);
}

TEST(ExactSum, ASumBeyondTheDoublesIsNotKept) {
  CExactSum s;
  s.Add(DBL_MAX);
  EXPECT_TRUE(s.Kept());
  s.Add(DBL_MAX);
  EXPECT_FALSE(s.Kept());
  s.Clear();
  s.Add(1);
  EXPECT_TRUE(s.Kept());
  EXPECT_EQ(s.Value(), 1);
}

}  // namespace
