/*
 * Keeps bars in strictly rising openTime by comparing a new bar with the last alone: after 100 and
 * 200, a second 200 overwrites and 150 is refused.
 */
#include "indicator/BarSeries.h"

namespace Indicator {

CBarSeries::~CBarSeries() = default;

bool CBarSeries::Add(const SeriesBar& bar) {
  if (!m_bars.empty()) {
    SeriesBar& last = m_bars.back();
    if (bar.openTime < last.openTime) return false;
    if (bar.openTime == last.openTime) {
      last = bar;
      return true;
    }
  }
  m_bars.push_back(bar);
  return true;
}

const SeriesBar* CBarSeries::At(std::size_t i) const { return i < m_bars.size() ? &m_bars[i] : nullptr; }

const SeriesBar* CBarSeries::Last() const { return m_bars.empty() ? nullptr : &m_bars.back(); }

}  // namespace Indicator
