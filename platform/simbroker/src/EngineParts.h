// What the engine's files share inside the simulated broker: the day and
// time texts, the price grid and the order states, and the engine's own
// market and order records.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "closerule/CloseRule.h"
#include "simbroker/Engine.h"
#include "wincompat/Clock.h"
#include "wincompat/Sys.h"

namespace simbroker {

namespace detail {

inline std::string DayText(const std::tm& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

inline std::string TimeText(const std::tm& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// The trading day of a moment: from the night open (21:00) on, the next
// business day; Saturday and Sunday belong to Monday.
inline std::string TradingDayAt(std::time_t s) {
  std::tm t{};
  if (!wincompat::LocalTime(s, &t)) return "19700101";
  std::tm d = t;
  d.tm_hour = 12;
  d.tm_min = 0;
  d.tm_sec = 0;
  d.tm_isdst = -1;
  if (t.tm_hour >= 21) d.tm_mday += 1;
  std::mktime(&d);
  while (d.tm_wday == 0 || d.tm_wday == 6) {
    d.tm_mday += 1;
    d.tm_isdst = -1;
    std::mktime(&d);
  }
  return DayText(d);
}

inline bool Finished(char status) { return status == '0' || status == '5'; }

inline bool Active(char status) { return status == '1' || status == '3' || status == 'a'; }

inline std::int64_t ToTicks(double price, double tick) { return static_cast<std::int64_t>(std::llround(price / tick)); }

inline bool OnGrid(double price, double tick) {
  double n = price / tick;
  return std::fabs(n - std::round(n)) < 1e-6;
}

}  // namespace detail

struct Engine::Market {
  Quote q;
  std::int64_t last = 0;   // in ticks
  std::int64_t upper = 0;  // in ticks
  std::int64_t lower = 0;  // in ticks
  std::int64_t nextStep = -1;  // steady ticks
};

struct Engine::OrderRec {
  Order order;
  Account* acct = nullptr;
  bool scripted = false;  // fills come from the script, not the market
  // A close accepted by the exchange stands in its position's queue of
  // working closes (closerule::Queue) under this id until it ends.
  std::uint64_t queueId = 0;
};

}  // namespace simbroker
