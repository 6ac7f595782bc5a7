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

inline bool IsShfeLike(const std::string& exchange) { return exchange == "SHFE" || exchange == "INE"; }

// The close rule by exchange: the classes of lots a close of this offset
// takes, in the order it takes them. A close-today takes today's lots and a
// close-yesterday earlier days', everywhere; a plain (or forced) close takes
// earlier days' lots only on SHFE and INE, today's first and then earlier
// days' on CFFEX, earlier days' first and then today's elsewhere. Within a
// class the newest lot goes first, as the terminal's book takes them.
struct CloseOrder {
  int count = 0;
  bool today[2] = {false, false};
};
inline CloseOrder CloseOrderOf(const std::string& exchange, char offset) {
  CloseOrder c;
  auto take = [&c](bool today) { c.today[c.count++] = today; };
  if (offset == '3') {
    take(true);
  } else if (offset == '4') {
    take(false);
  } else if (offset == '1' || offset == '2') {
    take(exchange == "CFFEX");
    if (!IsShfeLike(exchange)) take(exchange != "CFFEX");
  }
  return c;
}
// The classes as bits: 1 today's lots, 2 earlier days'.
inline int ClassMask(const CloseOrder& c) {
  int mask = 0;
  for (int i = 0; i < c.count; ++i) mask |= c.today[i] ? 1 : 2;
  return mask;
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
};

}  // namespace simbroker
