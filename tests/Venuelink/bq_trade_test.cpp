// zelv-sanitize: asan tsan
// The proxy trade adapter (client type 1) over the trading proxy client and
// the simulated broker: its own start-up chain in its variants, orders with
// fills and a cancel bringing the status back to 14, a refused login that is
// final, a disconnection with reconnection; a resting order that fills
// while a re-login's answers arrive is on the lots once, and the order
// pre-check never counts a lot the broker does not free meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "CtpKit.h"
#include "reloginfill_kit.h"
#include "Dealcore/basedata/Order.h"
#include "Venuelink/Primitive/bq/BqDataBaseHelper.h"
#include "Venuelink/Primitive/bq/BqTradeApi.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/SafeName.h"

using namespace ctptest;
using namespace Zelv::Dealcore;

namespace {

std::vector<int> Runs(const std::vector<int>& types) {
  std::vector<int> out;
  for (int t : types)
    if (out.empty() || out.back() != t) out.push_back(t);
  return out;
}

std::size_t CountRequests(simbroker::Engine& e, simbroker::Req kind) {
  std::size_t n = 0;
  for (auto& l : e.RequestLog()) n += l.kind == kind && l.result == 0;
  return n;
}

class BqTrade : public ::testing::Test {
 protected:
  void SetUp() override { world.AddDetail("rb2510", '0', 2, 3400, false); }
  void TearDown() override {
    if (proxy) proxy->DestoryApi();
  }

  void EditAccount(const std::function<void(simbroker::Account&)>& edit) {
    ASSERT_TRUE(world.engine->EditAccount(simtest::kBroker, simtest::kUser, edit));
  }
  bool Connect() {
    proxy = std::make_unique<CTradeApiProxy>(&fresh.Db());
    TradeApiConnParam p;
    p.m_nProviderId = 4;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    return proxy->CreateApi(ctProxy, p);
  }
  bool WaitReady(std::size_t connected = 1) {
    return reader.WaitFor([&](const std::vector<Seen>& s) {
      return QueueReader::Count(s, kMsgTradeConnected) >= connected && proxy->GetApiStatus() == tasIdle;
    });
  }
  CBqTradeApiImpl* Api() { return dynamic_cast<CBqTradeApiImpl*>(proxy->GetApi()); }
  static COrder Buy(int qty, double price = 3400) {
    COrder order(4, 1, "rb2510", "SHFE", -1, '0', '0', '1', price, qty, '2', "", 0, 0);
    order.m_nTimeInForce = '3';
    order.m_nVolumeCondition = '1';
    return order;
  }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  CConnectionInfo info = [this] {
    CConnectionInfo c(ctProxy);
    c.SetUser(simtest::kUser, simtest::kPassword, "");
    c.SetBrokerInfo(simtest::kBroker, "SimBroker");
    c.AddTradeFront(world.front);
    return c;
  }();
  QueueReader reader;
  std::unique_ptr<CTradeApiProxy> proxy;
};

struct ChainCase {
  const char* name;
  std::function<void(simbroker::Account&)> edit;
  bool userConfirms;      // the chain stops after 33 until request type 8
  std::vector<int> runs;  // message types (runs) until ready
  std::size_t params;     // trading-parameter rows
};

TEST_F(BqTrade, StartUpChainVariantsReachReady) {
  const std::vector<int> head = {25, 41, 28, 29, 30, 31, 33};
  auto with = [&](std::vector<int> h, std::vector<int> tail) {
    h.insert(h.end(), tail.begin(), tail.end());
    return h;
  };
  std::vector<ChainCase> cases = {
      {"confirmed today", [](simbroker::Account& a) { a.confirmDate = "20250610"; }, false,
       with(head, {36, 37, 49}), 1},
      {"never confirmed: automatic", [](simbroker::Account& a) { a.settlementText = "day text"; }, false,
       with(head, {35, 36, 37, 49}), 1},
      {"earlier day: stops after 33, the user confirms", [](simbroker::Account& a) { a.confirmDate = "20250606"; },
       true, with(head, {35, 36, 37, 49}), 1},
      {"no trading parameters: no message, no row",
       [](simbroker::Account& a) {
         a.confirmDate = "20250610";
         a.tradingParams.reset();
       },
       false, {25, 41, 29, 30, 31, 33, 36, 37, 49}, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditAccount([&](simbroker::Account& a) {
      a.confirmDate.clear();
      a.settlementText.clear();
      a.tradingParams = simbroker::TradingParams{};
      c.edit(a);
    });
    ASSERT_TRUE(Connect());
    ASSERT_NE(nullptr, Api());
    if (c.userConfirms) {
      ASSERT_TRUE(reader.WaitType(33));
      ASSERT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasSettlementInfo; }));
      ASSERT_TRUE(world.engine->WaitIdle());
      reader.Drain();
      EXPECT_EQ(0u, reader.Count(36));  // no further start-up query
      EXPECT_EQ(csLoggedIn, proxy->GetConnStatus());
      EXPECT_TRUE(proxy->Request(8, nullptr));
    }
    ASSERT_TRUE(WaitReady()) << ::testing::PrintToString(reader.ChainTypes());
    EXPECT_EQ(c.runs, Runs(reader.ChainTypes()));
    EXPECT_EQ(csReady, proxy->GetConnStatus());
    auto accounts = fresh.Rows<CAccountDataTable>(4);
    ASSERT_EQ(1u, accounts.size());
    EXPECT_EQ(ctProxy, accounts[0].m_nClientType);
    EXPECT_EQ("20250610", accounts[0].m_tradingDay);
    EXPECT_EQ(3u, fresh.Rows<CInstrumentTable>(4).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionDetailTable>(4).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionTable>(4).size());
    EXPECT_EQ(1u, fresh.Rows<CTradingAccountTable>(4).size());
    EXPECT_EQ(c.params, fresh.Rows<CTradingParamTable>(4).size());
    EXPECT_EQ(0u, CountRequests(*world.engine, simbroker::Req::QryExchange));
    proxy->DestoryApi();
    proxy.reset();
    reader.Clear();
    fresh.Reset();
  }
}

TEST_F(BqTrade, FlowFolderIsTheUserIdAsASafeName) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  const std::string tail = "log/" + wincompat::SafeFileName(simtest::kUser) + "/";
  const std::string path = Api()->GetFlowPath();
  ASSERT_GE(path.size(), tail.size());
  EXPECT_EQ(tail, path.substr(path.size() - tail.size()));
  EXPECT_NE(nullptr, Api()->GetBqTraderApi());
  ASSERT_TRUE(WaitReady());
}

// ---- orders ------------------------------------------------------------------

struct OrderCase {
  const char* name;
  simbroker::Rule rule;
  int qty;
  bool cancel;
  std::vector<int> reports;  // execution-report types, in order
  bool insertError;          // 24 and 48 instead of reports
};

simbroker::Rule InsertRule(std::function<void(simbroker::Rule&)> edit) {
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  edit(r);
  return r;
}

TEST_F(BqTrade, OrdersFillsAndCancelReturnTo14) {
  EditAccount([](simbroker::Account& a) {
    a.confirmDate = "20250610";
    a.maxOrderRef = 41;
  });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  std::vector<OrderCase> cases = {
      {"accepted, then canceled", InsertRule([](simbroker::Rule&) {}), 2, true, {2, 8}, false},
      {"two partial fills, then all traded", InsertRule([](simbroker::Rule& r) { r.fills = {1, 2}; }), 3, false,
       {2, 4, 5}, false},
      {"trade return before the order return", InsertRule([](simbroker::Rule& r) {
         r.fills = {2};
         r.tradeFirst = true;
       }),
       2, false, {2, 5}, false},
      {"rejected in the answer", InsertRule([](simbroker::Rule& r) { r.reject = simbroker::Reject::Answer; }), 1,
       false, {}, true},
  };
  long expectRef = 41;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    reader.Clear();
    world.engine->ClearRules();
    world.engine->AddRule(c.rule);
    COrder order = Buy(c.qty);
    // The framework numbers its orders: returns and fills find their order
    // row by this id.
    order.m_nID = static_cast<int>(expectRef);
    ASSERT_EQ(0, proxy->SendOrder(&order));
    char ref[24];
    std::snprintf(ref, sizeof ref, "%012ld", expectRef++);
    EXPECT_EQ(ref, order.m_strOrigOrdId);
    if (c.insertError) {
      ASSERT_TRUE(reader.WaitType(kMsgOrderInsertError));
      EXPECT_GE(reader.Count(kMsgErrorRsp), 1u);
      EXPECT_EQ(order.m_nID, reader.Find(kMsgOrderInsertError)->number);
      EXPECT_EQ(1, reader.Find(kMsgOrderInsertError)->strategy);
      EXPECT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasIdle; }));
      continue;
    }
    ASSERT_TRUE(reader.WaitType(kMsgExecutionReport, c.cancel ? 1 : c.reports.size()));
    if (c.cancel) {
      COrderTable row;
      for (auto& r : fresh.Rows<COrderTable>(4))
        if (r.m_strOrigOrdId == ref) row = r;
      ASSERT_FALSE(row.m_strConfirmId.empty());
      ASSERT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasIdle; }));
      EXPECT_EQ(0, proxy->SendOrderAction(row));
      ++expectRef;
      ASSERT_TRUE(reader.WaitType(kMsgExecutionReport, c.reports.size()));
    }
    ASSERT_TRUE(world.engine->WaitIdle());
    reader.Drain();
    std::vector<int> got;
    for (auto& e : reader.seen)
      if (e.type == kMsgExecutionReport) got.push_back(e.number);
    EXPECT_EQ(c.reports, got);
    // Every answer and return on the ready connection leaves the road at 14.
    EXPECT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasIdle; }));
  }
  // The fills of the buys: 3 + 2 lots over the 2 held.
  auto positions = fresh.Rows<CPositionTable>(4);
  ASSERT_EQ(1u, positions.size());
  EXPECT_EQ(7, positions[0].m_nTotalPosition);
  EXPECT_EQ(3u, fresh.Rows<CTradeTable>(4).size());
}

// ---- connection ----------------------------------------------------------------

TEST_F(BqTrade, DisconnectionThenReconnectionSkipsInstruments) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  world.engine->Disconnect();
  ASSERT_TRUE(reader.WaitType(kMsgTradeDisconnected));
  EXPECT_EQ(csDisconnected, proxy->GetConnStatus());
  EXPECT_EQ(tasFrontDisconnected, proxy->GetApiStatus());
  reader.Clear();
  world.engine->ClearRequestLog();
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(WaitReady());
  EXPECT_EQ(1u, CountRequests(*world.engine, simbroker::Req::Login));
  EXPECT_EQ(0u, CountRequests(*world.engine, simbroker::Req::QryInstrument));
  EXPECT_EQ((std::vector<int>{25, 41, 28, 33, 36, 37, 49}), Runs(reader.ChainTypes()));
  EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(4).size());
  EXPECT_EQ(3u, fresh.Rows<CInstrumentTable>(4).size());
  // Orders go out on the new session.
  COrder order = Buy(1);
  ASSERT_EQ(0, proxy->SendOrder(&order));
  ASSERT_TRUE(reader.WaitType(kMsgExecutionReport));
}

TEST_F(BqTrade, RefusedLoginIsFinalUntilTheNextConnect) {
  info.SetUser(simtest::kUser, "wrong-password", "");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgErrorRsp));
  ASSERT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasLoginFailed; }));
  world.engine->Disconnect();
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(world.engine->WaitIdle());
  EXPECT_EQ(tasLoginFailed, proxy->GetApiStatus());
  std::size_t logins = 0;
  for (auto& l : world.engine->RequestLog()) logins += l.kind == simbroker::Req::Login;
  EXPECT_EQ(1u, logins);
  EXPECT_EQ(0u, reader.Count(kMsgUserLogin));
}

// ---- the proxy writers -----------------------------------------------------------

TEST_F(BqTrade, ProxyWritersDifferFromTheCtpOnes) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  CBqDataBaseHelper* helper = CBqDataBaseHelper::Of(fresh.db);
  ASSERT_NE(nullptr, helper);
  EXPECT_EQ(nullptr, helper->WriteTradingParams(Api(), nullptr));
  CThostFtdcTradeField trade{};
  std::strcpy(trade.TradeID, "T-1");
  EXPECT_EQ(nullptr, helper->WriteTrade(Api(), &trade, true, true));
  EXPECT_TRUE(fresh.Rows<CTradeTable>(4).empty());
  // The database is not left attached by the skipped record.
  EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(4).size());
}

// ---- a fill while the re-login's answers arrive ----------------------------------

// An order of this terminal (a close of lots the account holds, or an open)
// rests at the broker; the front drops and, during the re-login, the broker
// fills it right behind one of the login's answers (its returns behind that
// answer's last record).
class BqRelogin : public BqTrade, public ::testing::WithParamInterface<reloginfill::FillCase> {
 protected:
  void SetUp() override {
    BqTrade::SetUp();  // 2 long lots of an earlier day
    world.AddDetail("rb2510", '0', 2, 3405, true);
    ASSERT_TRUE(world.engine->SetMarket("rb2510", 3400, 3399, 3401));
    EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  }
};

TEST_P(BqRelogin, TheFillIsOnTheLotsOnceAndThePreCheckNeverCountsLotsTheBrokerHolds) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  ReloginWithAFillOnShfe(world, *proxy, reader, fresh, asserts, 4, GetParam());
}

// The re-login's answers, in their order (the instrument list is complete
// from the first login): funds, trading parameters, the confirmation,
// position details, positions, combined details, orders, trades.
INSTANTIATE_TEST_SUITE_P(Answers, BqRelogin,
                         ::testing::ValuesIn(ShfeFillCases(
                             {simbroker::Req::QryTradingAccount, simbroker::Req::QryBrokerTradingParams,
                              simbroker::Req::QrySettlementInfoConfirm, simbroker::Req::QryPositionDetail,
                              simbroker::Req::QryPosition, simbroker::Req::QryPositionCombineDetail,
                              simbroker::Req::QryOrder, simbroker::Req::QryTrade})),
                         ShfeFillCaseName);

}  // namespace
