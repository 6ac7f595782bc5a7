// A fill during a re-login, shared by the adapter tests: an order of this
// terminal (a close of lots the account holds, or an open) rests at the
// broker; the front drops and, during the re-login, the broker fills it
// right behind one of the login's answers (its returns behind that
// answer's last record), while the order pre-check is looked at as the
// order answer is made.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Venuelink/database/DataTable.h"
#include "simbroker/Engine.h"

namespace reloginfill {

struct FillCase {
  simbroker::Req answer;
  int offset;  // '0' an open, else the close's offset flag
  int volume;
  bool beforeOrders;  // the answer comes before the order answer
};
inline void PrintTo(const FillCase& c, std::ostream* os) {
  *os << (c.offset == '0' ? "open " : std::string("close '") + char(c.offset) + "' ") << c.volume << " after "
      << simbroker::ReqName(c.answer);
}

// The cases of each of `answers` (the login's, in their order): an order of
// each offset and volume filled behind it.
inline std::vector<FillCase> CasesAfterEach(const std::vector<simbroker::Req>& answers,
                                            const std::vector<std::pair<int, int>>& offsetVolumes) {
  std::vector<FillCase> out;
  bool beforeOrders = true;
  for (simbroker::Req answer : answers) {
    beforeOrders = beforeOrders && answer != simbroker::Req::QryOrder;
    for (const auto& [offset, volume] : offsetVolumes) out.push_back({answer, offset, volume, beforeOrders});
  }
  return out;
}

// The broker's rules of the case: the resting order `sysId` fills behind
// the case's answer, and each record of the order answer calls `look`
// (the positions are in then, the working closes are not).
inline void FillBehindTheAnswer(simbroker::Engine& engine, std::optional<simbroker::Api> api, const FillCase& c,
                                const std::string& sysId, const std::function<void()>& look) {
  simbroker::Rule orders;
  orders.kind = simbroker::Req::QryOrder;
  orders.api = api;
  orders.editRecord = [look](void*, std::size_t) { look(); };
  simbroker::Rule fill;
  fill.kind = c.answer;
  fill.api = api;
  fill.fillsAfter = {{sysId, c.volume}};
  if (c.answer == simbroker::Req::QryOrder) {
    orders.fillsAfter = fill.fillsAfter;
  } else {
    engine.AddRule(fill);
  }
  engine.AddRule(orders);
}

// The exchange order id of an order that rests at the broker once the book
// knows it too (waited for, bounded); empty when it never does.
inline std::string RestingOnBothSides(const std::function<std::optional<simbroker::Order>()>& broker,
                                      const std::function<bool(const std::string& sysId)>& bookKnows) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto o = broker();
    if (o && o->status == '3' && bookKnows(o->orderSysId)) return o->orderSysId;
    if (std::chrono::steady_clock::now() > end) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Every fill of the broker's day is in the book once (by trade id).
inline ::testing::AssertionResult EveryFillOnce(const std::vector<simbroker::Trade>& trades,
                                                const std::vector<Zelv::Venuelink::CTradeTable>& rows) {
  if (trades.size() != rows.size())
    return ::testing::AssertionFailure() << rows.size() << " fills in the book, " << trades.size() << " at the broker";
  for (const simbroker::Trade& t : trades) {
    const auto same = [&](const Zelv::Venuelink::CTradeTable& r) { return r.m_strTradeID == t.tradeId; };
    const auto n = std::count_if(rows.begin(), rows.end(), same);
    if (n != 1) return ::testing::AssertionFailure() << "trade " << t.tradeId << " is in the book " << n << " times";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace reloginfill
