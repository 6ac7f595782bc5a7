// A sum of doubles kept without rounding error: terms are added and taken
// out again in any order, and the value is always the sum of the terms
// still in it, rounded once (so taking out every term leaves exactly 0).
// The finite part is held as non-overlapping partial sums; infinities and
// NaNs are counted, so that one taken out goes away too.
#pragma once
#include <vector>

namespace Zelv::Venuelink {

class CExactSum {
 public:
  void Add(double x);
  // Takes out a term added before.
  void Remove(double x);
  // The sum rounded to the nearest double (ties to even); NaN while a NaN or
  // infinities of both signs are in it, an infinity while one is.
  double Value() const;
  // False once a finite sum left the range of doubles: the value is lost.
  bool Kept() const { return !m_bOverflow; }
  void Clear();

 private:
  void AddFinite(double x);

  std::vector<double> m_parts;  // increasing magnitude, non-overlapping
  int m_nNaN = 0;
  int m_nPlusInf = 0;
  int m_nMinusInf = 0;
  bool m_bOverflow = false;
};

}  // namespace Zelv::Venuelink
