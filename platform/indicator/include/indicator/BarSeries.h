// The indicator library's bar series: the bars of one contract in time order.
// The trading engine keeps series as plain values (copied, assigned,
// destroyed); this layer knows nothing of the engine's records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Indicator {

// One bar of a series. Times are 100-ns ticks since 1970-01-01 UTC.
struct SeriesBar {
  std::int64_t openTime = 0;
  std::int64_t closeTime = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume = 0;
  double amount = 0;
  double interest = 0;
};

class CBarSeries {
 public:
  CBarSeries() = default;
  CBarSeries(const CBarSeries&) = default;
  CBarSeries& operator=(const CBarSeries&) = default;
  CBarSeries(CBarSeries&&) noexcept = default;
  CBarSeries& operator=(CBarSeries&&) noexcept = default;
  virtual ~CBarSeries();

  // Appends the bar; a bar opening at the same time as the last one replaces
  // it (an update of the bar being built). A bar older than the last one is
  // refused (false) and the series stays in time order.
  bool Add(const SeriesBar& bar);
  std::size_t Size() const { return m_bars.size(); }
  bool Empty() const { return m_bars.empty(); }
  // Bar i counted from the oldest (0); null when out of range.
  const SeriesBar* At(std::size_t i) const;
  // The newest bar, or null.
  const SeriesBar* Last() const;
  void Clear() { m_bars.clear(); }

 private:
  std::vector<SeriesBar> m_bars;
};

}  // namespace Indicator
