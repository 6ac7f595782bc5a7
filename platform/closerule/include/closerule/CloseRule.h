// The exchanges' close rule: which kinds of lots (today's, earlier days')
// a close of each offset flag takes, and in which order, by the exchange of
// the instrument. One rule for the terminal's book and the simulated broker.
//
//   exchange           close ('1', '2')                 close today ('3')  close yesterday ('4')
//   SHFE, INE          earlier days' only               today's only       earlier days' only
//   CFFEX              today's first, then earlier's    today's only       earlier days' only
//   DCE, CZCE, others  earlier days' first, then today's today's only      earlier days' only
//
// Exchange ids compare in any case ("SHFE", "shfe"). A close that an
// exchange accepts holds its lots: in the order of its offset's kinds,
// among the lots no other working close holds (Take of what is free); its
// fills close the lots it holds.
#pragma once
#include <algorithm>
#include <limits>
#include <string_view>

#include "wincompat/Sys.h"

namespace closerule {

// The offset flags of a close, as the brokers' APIs spell them.
constexpr int kClose = '1';
constexpr int kForceClose = '2';
constexpr int kCloseToday = '3';
constexpr int kCloseYesterday = '4';

// Whether two exchange ids name the same exchange (any case).
inline bool SameExchange(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || wincompat::strnicmp(a.data(), b.data(), a.size()) == 0);
}

// Whether the exchange keeps today's and earlier days' lots apart (a plain
// close never takes today's lots there): SHFE and INE.
inline bool KeepsTodayApart(std::string_view exchange) {
  return SameExchange(exchange, "SHFE") || SameExchange(exchange, "INE");
}

// Lots by kind.
struct Lots {
  int today = 0;
  int earlier = 0;
  // Held to an int's range: lots from outside may sum past it.
  int Total() const {
    return static_cast<int>(std::clamp(static_cast<long long>(today) + earlier,
                                       static_cast<long long>(std::numeric_limits<int>::min()),
                                       static_cast<long long>(std::numeric_limits<int>::max())));
  }
  bool operator==(const Lots&) const = default;
};

// The kinds a close takes, in the order it takes them: at most two; none
// for an offset that is no close.
struct Steps {
  int count = 0;
  bool today[2] = {false, false};  // per step: today's lots (true) or earlier days' (false)
};

inline Steps StepsOf(std::string_view exchange, int offset) {
  Steps s;
  auto take = [&s](bool today) { s.today[s.count++] = today; };
  switch (offset) {
    case kCloseToday:
      take(true);
      break;
    case kCloseYesterday:
      take(false);
      break;
    case kClose:
    case kForceClose:
      if (KeepsTodayApart(exchange)) {
        take(false);
      } else if (SameExchange(exchange, "CFFEX")) {
        take(true);
        take(false);
      } else {
        take(false);
        take(true);
      }
      break;
    default:
      break;
  }
  return s;
}

// The lots of `from` of the kinds the steps take (what a close may take),
// at most an int's largest.
inline int Count(const Steps& s, const Lots& from) {
  long long n = 0;
  for (int i = 0; i < s.count; ++i) n += std::max(0, s.today[i] ? from.today : from.earlier);
  return static_cast<int>(std::min(n, static_cast<long long>(std::numeric_limits<int>::max())));
}

// Up to `volume` lots of `from`, kind by kind in the steps' order.
inline Lots Take(const Steps& s, int volume, const Lots& from) {
  Lots out;
  int rest = std::max(0, volume);
  for (int i = 0; i < s.count && rest > 0; ++i) {
    int& into = s.today[i] ? out.today : out.earlier;
    const int n = std::min(rest, std::max(0, s.today[i] ? from.today : from.earlier));
    into += n;
    rest -= n;
  }
  return out;
}

// What is left of `a` when `b` is taken out, kind by kind (never below 0).
inline Lots Less(const Lots& a, const Lots& b) {
  return Lots{std::max(0, a.today - b.today), std::max(0, a.earlier - b.earlier)};
}

}  // namespace closerule
