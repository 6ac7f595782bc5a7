// A fill during a re-login, shared by the adapter tests: an order of this
// terminal (a close of lots the account holds, or an open) rests at the
// broker; the front drops and, during the re-login, the broker fills it
// right behind one of the login's answers (its returns behind that
// answer's last record), while the order pre-check is looked at as the
// order answer is made. A fill that came before the trade answer makes the
// adapter ask for the lots again: the broker holds that answer back while
// the pre-check is looked at and the connection must not be ready yet.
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

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Codes.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "simbroker/Engine.h"
#include "wincompat/AssertRecorder.h"

namespace reloginfill {

struct FillCase {
  simbroker::Req answer;
  int offset;  // '0' an open, else the close's offset flag
  int volume;
  bool beforeOrders;  // the answer comes before the order answer
  bool asksAgain;     // the fill's returns come before the trade answer: the lots are asked again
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
  bool beforeOrders = true, beforeTrades = true;
  for (simbroker::Req answer : answers) {
    beforeOrders = beforeOrders && answer != simbroker::Req::QryOrder;
    beforeTrades = beforeTrades && answer != simbroker::Req::QryTrade;
    for (const auto& [offset, volume] : offsetVolumes)
      out.push_back({answer, offset, volume, beforeOrders, beforeTrades});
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

// The broker holds back its answers to the lots asked again (`lotsQuery`:
// every query of that kind of the re-login after the first, the login's
// own, which FillBehindTheAnswer's rule may already take) until the test
// releases them: an ask that goes again at its bound is held too, so the
// login still waits.
inline void HoldTheLotsAskedAgain(simbroker::Engine& engine, std::optional<simbroker::Api> api, const FillCase& c,
                                  simbroker::Req lotsQuery) {
  if (c.answer != lotsQuery) {
    simbroker::Rule login;  // the login's own answer, as it is
    login.kind = lotsQuery;
    login.api = api;
    engine.AddRule(login);
  }
  simbroker::Rule again;
  again.kind = lotsQuery;
  again.api = api;
  again.hold = true;
  again.times = 0;
  engine.AddRule(again);
}

// Lets the adapter run (bounded) while the broker holds an answer back,
// until it sends nothing more and the broker's callbacks are done: a login
// that waits for the held answer is then still waiting. `step` moves the
// world on between looks.
inline bool SettlesWhileHeld(simbroker::Engine& engine, Zelv::Venuelink::CTradeApi& api,
                             const std::function<void()>& step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (api.GetRequestCount() == 0 && engine.WaitIdle() && api.GetRequestCount() == 0) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    step();
  }
}

// Drops the adapter's trade front (`api`: that API's connections; none:
// all) and waits (bounded) until the next login is ready and idle: its
// message 49 once more, connection status 4, API status 14, no lots asked
// again or due, the broker's callbacks done; `look` is called all along.
// With `asksAgain`, the broker holds the answer to the lots asked again
// (HoldTheLotsAskedAgain): while it is held the connection must not be
// ready, and `look` is called in that window too; then it is released.
template <class Reader>
::testing::AssertionResult Relogin(simtest::SimWorld& world, std::optional<simbroker::Api> api, Reader& reader,
                                   Zelv::Venuelink::CTradeApiProxy& proxy, bool asksAgain,
                                   const std::function<void()>& look) {
  using Zelv::Venuelink::kMsgTradeConnected;
  using Zelv::Venuelink::kMsgTradeDisconnected;
  reader.Drain();
  const std::size_t logins = reader.Count(kMsgTradeConnected);
  const std::size_t drops = reader.Count(kMsgTradeDisconnected);
  world.engine->Disconnect(0x1001, api);
  if (!reader.WaitType(kMsgTradeDisconnected, drops + 1))
    return ::testing::AssertionFailure() << "the front's loss never came";
  const auto step = [&] {
    world.clock.AdvanceMs(200);
    world.engine->Poll();
    reader.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const auto ready = [&] {
    return reader.Count(kMsgTradeConnected) > logins || proxy.GetConnStatus() == Zelv::Dealcore::csReady;
  };
  bool held = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    look();
    if (world.engine->HeldAnswers() > 0) {
      held = true;
      if (!SettlesWhileHeld(*world.engine, *proxy.GetApi(), step))
        return ::testing::AssertionFailure() << "the adapter never settled while the lots answer was held";
      reader.Drain();
      if (ready())
        return ::testing::AssertionFailure() << "the connection was ready while the lots asked again were coming";
      look();
      world.engine->ReleaseHeld();
    }
    step();
    if (reader.Count(kMsgTradeConnected) > logins && proxy.GetApiStatus() == Zelv::Dealcore::tasIdle &&
        proxy.GetConnStatus() == Zelv::Dealcore::csReady && !proxy.GetApi()->Answers().AskingOrDue() &&
        world.engine->HeldAnswers() == 0)
      break;
    if (std::chrono::steady_clock::now() > end) return ::testing::AssertionFailure() << "the re-login never ended";
  }
  if (!world.engine->WaitIdle()) return ::testing::AssertionFailure() << "the broker's callbacks never ended";
  reader.Drain();
  if (held != asksAgain)
    return ::testing::AssertionFailure() << (asksAgain ? "the lots were never asked again"
                                                        : "the lots were asked again");
  return ::testing::AssertionSuccess();
}

// The log lines (92) of a fill the book could not place on its lots.
template <class Reader>
std::vector<std::string> UnplacedFills(const Reader& reader) {
  std::vector<std::string> out;
  for (const auto& s : reader.seen)
    if (s.type == 92 && (s.text.find("未能记入持仓") != std::string::npos ||
                         s.text.find("没有找到相关的持仓") != std::string::npos))
      out.push_back(s.text);
  return out;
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

// What the re-login of a fill needs of a test: its broker and adapter, the
// adapter's lots query (the positions where the broker answers no
// details), the account and the book's fills.
struct ReloginRun {
  simtest::SimWorld& world;
  std::optional<simbroker::Api> api;  // none: every API's connections
  simbroker::Req lotsQuery;
  std::string investor;
  Zelv::Venuelink::CTradeApiProxy& proxy;
  const wincompat::AssertRecorder& asserts;
  std::function<std::vector<Zelv::Venuelink::CTradeTable>()> bookTrades;
};

// Re-logs the adapter in while the broker fills the resting order `sysId`
// behind the case's answer (`whileOrdersCome` is called at each record of
// the order answer, `look` all along, in the window of the lots asked
// again too), and checks what any adapter must: the login waits for the
// lots asked again; the broker filled the order during the re-login; every
// fill of the day is in the book once; no assertion failed and no fill
// went unplaced.
template <class Reader>
void ReloginWithTheFill(const ReloginRun& run, Reader& reader, const FillCase& c, const std::string& sysId,
                        const std::function<void()>& whileOrdersCome, const std::function<void()>& look) {
  simbroker::Engine& engine = *run.world.engine;
  const std::size_t tradesBefore = engine.Trades(run.investor).size();
  FillBehindTheAnswer(engine, run.api, c, sysId, whileOrdersCome);
  if (c.asksAgain) HoldTheLotsAskedAgain(engine, run.api, c, run.lotsQuery);
  ASSERT_TRUE(Relogin(run.world, run.api, reader, run.proxy, c.asksAgain, look));
  engine.ClearRules();
  const std::vector<simbroker::Trade> trades = engine.Trades(run.investor);
  ASSERT_EQ(tradesBefore + 1, trades.size()) << "the broker's fill";
  ASSERT_EQ(sysId, trades.back().orderSysId);
  EXPECT_TRUE(EveryFillOnce(trades, run.bookTrades()));
  for (const auto& e : run.asserts.entries())
    ADD_FAILURE() << "failed assertion " << e.condition << " at " << e.file << ":" << e.line;
  EXPECT_EQ(std::vector<std::string>{}, UnplacedFills(reader));
}

}  // namespace reloginfill
