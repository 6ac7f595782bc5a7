// Exact sums of doubles by error-free addition of partial sums.
#include "Venuelink/database/ExactSum.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Zelv::Venuelink {

void CExactSum::AddFinite(double x) {
  // Each partial is added to x without error: hi is their rounded sum, lo
  // what the rounding dropped; the non-zero remainders stay as partials.
  std::size_t kept = 0;
  for (double y : m_parts) {
    if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
    const double hi = x + y;
    const double lo = y - (hi - x);
    if (lo != 0) m_parts[kept++] = lo;
    x = hi;
  }
  m_parts.resize(kept);
  if (!std::isfinite(x)) {
    m_bOverflow = true;
    return;
  }
  if (x != 0) m_parts.push_back(x);
}

void CExactSum::Add(double x) {
  if (std::isnan(x)) {
    ++m_nNaN;
  } else if (std::isinf(x)) {
    ++(x > 0 ? m_nPlusInf : m_nMinusInf);
  } else if (x != 0) {
    AddFinite(x);
  }
}

void CExactSum::Remove(double x) {
  if (std::isnan(x)) {
    --m_nNaN;
  } else if (std::isinf(x)) {
    --(x > 0 ? m_nPlusInf : m_nMinusInf);
  } else if (x != 0) {
    AddFinite(-x);
  }
}

double CExactSum::Value() const {
  if (m_nNaN != 0 || (m_nPlusInf != 0 && m_nMinusInf != 0)) return std::numeric_limits<double>::quiet_NaN();
  if (m_nPlusInf != 0) return std::numeric_limits<double>::infinity();
  if (m_nMinusInf != 0) return -std::numeric_limits<double>::infinity();
  if (m_parts.empty()) return 0;
  // From the largest partial down, until a rounding drops something; then
  // a tie is broken by the sign of what lies below it.
  std::size_t n = m_parts.size();
  double hi = m_parts[--n];
  double lo = 0;
  while (n > 0) {
    const double x = hi;
    const double y = m_parts[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0) break;
  }
  if (n > 0 && ((lo < 0 && m_parts[n - 1] < 0) || (lo > 0 && m_parts[n - 1] > 0))) {
    const double y = lo * 2;
    const double x = hi + y;
    if (y == x - hi) hi = x;
  }
  return hi;
}

void CExactSum::Clear() {
  m_parts.clear();
  m_nNaN = m_nPlusInf = m_nMinusInf = 0;
  m_bOverflow = false;
}

}  // namespace Zelv::Venuelink
