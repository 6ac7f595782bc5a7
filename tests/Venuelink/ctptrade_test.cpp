// zelv-sanitize: asan tsan
// The CTP trade adapter against the simulated broker: the start-up chain in
// its variants, orders with their returns and rows, a disconnection in the
// middle of an answer; a resting order that fills while a re-login's
// answers arrive is on the lots once, and the order pre-check never counts
// a lot the broker does not free meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "CtpKit.h"
#include "Dealcore/basedata/Order.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/UserFolders.h"

using namespace ctptest;
using namespace Zelv::Dealcore;

namespace {

// The message types seen, each run of one type once.
std::vector<int> Runs(const std::vector<int>& types) {
  std::vector<int> out;
  for (int t : types)
    if (out.empty() || out.back() != t) out.push_back(t);
  return out;
}

class CtpTrade : public ::testing::Test {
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
    p.m_nProviderId = 3;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    return proxy->CreateApi(ctCtp, p);
  }
  bool WaitReady(std::size_t connected = 1) {
    return reader.WaitFor([&](const std::vector<Seen>& s) {
      return QueueReader::Count(s, kMsgTradeConnected) >= connected && proxy->GetApiStatus() == tasIdle;
    });
  }
  CCtpTradeApi* Api() { return static_cast<CCtpTradeApi*>(proxy->GetApi()); }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  CConnectionInfo info = MakeConnection(world.front);
  QueueReader reader;
  std::unique_ptr<CTradeApiProxy> proxy;
};

struct ChainCase {
  const char* name;
  std::function<void(simbroker::Account&)> edit;
  bool userConfirms;           // message 34, then the confirmation through Request(8)
  std::vector<int> runs;       // message types (runs) until ready
  int marginPriceType;         // of the stored trading parameters
};

TEST_F(CtpTrade, StartUpChainVariantsReachReady) {
  const std::vector<int> tail = {36, 37, 41, 32, 49};
  auto with = [&](std::vector<int> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<ChainCase> cases = {
      {"confirmed today", [](simbroker::Account& a) { a.confirmDate = "20250610"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"never confirmed: automatic", [](simbroker::Account& a) { a.settlementText = "day text"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"earlier day: the user confirms",
       [](simbroker::Account& a) {
         a.confirmDate = "20250606";
         a.settlementText = std::string(700, 'x') + "end";
       },
       true, with({25, 28, 29, 30, 31, 34}), '1'},
      {"earlier day, empty text: goes on", [](simbroker::Account& a) { a.confirmDate = "20250606"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"no trading parameters",
       [](simbroker::Account& a) {
         a.confirmDate = "20250610";
         a.tradingParams.reset();
       },
       false, with({25, 28, 29, 30, 31}), '4'},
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
    if (c.userConfirms) {
      ASSERT_TRUE(reader.WaitType(kMsgSettlementText));
      ASSERT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasSettlementInfo; }));
      EXPECT_EQ(std::string(700, 'x') + "end", reader.Find(kMsgSettlementText)->text);
      EXPECT_EQ(csLoggedIn, proxy->GetConnStatus());
      EXPECT_TRUE(proxy->Request(8, nullptr));
    }
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(c.runs, Runs(reader.ChainTypes()));
    EXPECT_EQ(csReady, proxy->GetConnStatus());
    EXPECT_EQ(tasIdle, proxy->GetApiStatus());
    EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(3).size());
    EXPECT_EQ(3u, fresh.Rows<CInstrumentTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionDetailTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CTradingAccountTable>(3).size());
    EXPECT_EQ(3u, fresh.Rows<CExchangeTable>(3).size());
    auto params = fresh.Rows<CTradingParamTable>(3);
    ASSERT_EQ(1u, params.size());
    EXPECT_EQ(c.marginPriceType, params[0].m_nMarginPriceType);
    auto accounts = fresh.Rows<CAccountDataTable>(3);
    EXPECT_EQ("20250610", accounts[0].m_tradingDay);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Api()), accounts[0].m_nApiData);
    proxy->DestoryApi();
    proxy.reset();
    reader.Clear();
    fresh.Reset();
  }
}


// ---- orders ------------------------------------------------------------------

struct OrderCase {
  const char* name;
  simbroker::Rule rule;   // kind Any: no rule
  int side, openClose;
  double price;
  int qty;
  bool cancel;            // cancel once accepted
  int sendResult;
  std::vector<int> reports;  // execution-report types, in order
  std::size_t trades;        // trade rows afterwards
};

simbroker::Rule InsertRule(std::function<void(simbroker::Rule&)> edit) {
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  edit(r);
  return r;
}

TEST_F(CtpTrade, OrdersReportsAndRows) {
  EditAccount([](simbroker::Account& a) {
    a.confirmDate = "20250610";
    a.maxOrderRef = 100;
  });
  info.m_strExtra2.clear();
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  std::vector<OrderCase> cases = {
      {"accepted (returns before the call returns), then canceled",
       InsertRule([](simbroker::Rule& r) { r.deliverBeforeReturn = true; }), '0', '0', 3400, 2, true, 0, {2, 8}, 0},
      {"two partial fills, then all traded", InsertRule([](simbroker::Rule& r) { r.fills = {1, 2}; }), '0', '0',
       3400, 3, false, 0, {2, 4, 5}, 2},
      {"trade return before the order return", InsertRule([](simbroker::Rule& r) {
         r.fills = {2};
         r.tradeFirst = true;
       }),
       '0', '0', 3400, 2, false, 0, {2, 5}, 3},
      {"rejected by a return", InsertRule([](simbroker::Rule& r) { r.reject = simbroker::Reject::Return; }), '0',
       '0', 3400, 1, false, 0, {3}, 3},
      {"rejected in the answer", InsertRule([](simbroker::Rule& r) { r.reject = simbroker::Reject::Answer; }), '0',
       '0', 3400, 1, false, 0, {}, 3},
      {"refused closing order", InsertRule([](simbroker::Rule& r) { r.refuse = -2; }), '1', '1', 3600, 1, false,
       -2, {}, 3},
  };
  long expectRef = 100;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    reader.Clear();
    world.engine->ClearRules();
    world.engine->AddRule(c.rule);
    world.engine->ClearRequestLog();
    COrder order(3, 1, "rb2510", "SHFE", -1, c.side, c.openClose, '1', c.price, c.qty, '2', "", 0, 0);
    order.m_nTimeInForce = '3';
    order.m_nVolumeCondition = '1';
    order.m_nID = static_cast<int>(expectRef);
    EXPECT_EQ(c.sendResult, proxy->SendOrder(&order));
    char ref[24];
    std::snprintf(ref, sizeof ref, "%012ld", expectRef++);
    EXPECT_EQ(ref, order.m_strOrigOrdId);
    auto sent = world.engine->RequestLog();
    ASSERT_FALSE(sent.empty());
    auto input = sent.front().As<CThostFtdcInputOrderField>();
    EXPECT_STREQ(ref, input.OrderRef);
    EXPECT_STREQ(simtest::kUser, input.UserID);
    if (c.sendResult != 0) {
      // The refused insert left no rows behind and the road is ready again
      // (once the previous order's return, which may still be on its way,
      // has brought the status back from 15).
      EXPECT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasIdle; }));
      auto inputs = fresh.Rows<CInputOrderTable>(3);
      EXPECT_TRUE(std::none_of(inputs.begin(), inputs.end(),
                               [&](const CInputOrderTable& r) { return r.m_strOrigOrdId == ref; }));
      EXPECT_TRUE(fresh.Rows<CPrepareForzen>(3).empty());
      continue;
    }
    if (c.reports.empty()) {
      ASSERT_TRUE(reader.WaitType(kMsgOrderInsertError));
      EXPECT_GE(reader.Count(kMsgErrorRsp), 1u);
      EXPECT_EQ(0u, reader.Count(kMsgExecutionReport));
      // The refused order names the order as it was sent, so that the
      // framework can end it and tell its strategy.
      const Seen* rejected = reader.Find(kMsgOrderInsertError);
      EXPECT_EQ(ref, rejected->text);
      EXPECT_EQ(order.m_nID, rejected->number);
      EXPECT_EQ(1, rejected->strategy);
      continue;
    }
    std::size_t before = c.cancel ? 1 : c.reports.size();
    ASSERT_TRUE(reader.WaitType(kMsgExecutionReport, before)) << ::testing::PrintToString(reader.Types()) << (reader.Find(24) ? reader.Find(24)->text : "");
    if (c.cancel) {
      COrderTable row;
      for (auto& r : fresh.Rows<COrderTable>(3))
        if (r.m_strOrigOrdId == ref) row = r;
      ASSERT_FALSE(row.m_strConfirmId.empty());
      world.engine->ClearRequestLog();
      EXPECT_EQ(0, proxy->SendOrderAction(row));
      ++expectRef;  // a cancel takes a reference too
      auto action = world.engine->RequestLog().front().As<CThostFtdcInputOrderActionField>();
      EXPECT_EQ(expectRef - 1, action.OrderActionRef);
      EXPECT_STREQ(ref, action.OrderRef);
      ASSERT_TRUE(reader.WaitType(kMsgExecutionReport, c.reports.size()));
      EXPECT_EQ(tasIdle, proxy->GetApiStatus());
    }
    ASSERT_TRUE(world.engine->WaitIdle());
    reader.Drain();
    std::vector<int> got;
    for (auto& e : reader.seen)
      if (e.type == kMsgExecutionReport) {
        got.push_back(e.number);
        EXPECT_EQ(ref, e.text);
      }
    EXPECT_EQ(c.reports, got);
    EXPECT_EQ(c.trades, fresh.Rows<CTradeTable>(3).size());
  }
  // Fills of the buys: the position grew by 5 lots (3 + 2) over the 2 held.
  auto positions = fresh.Rows<CPositionTable>(3);
  ASSERT_EQ(1u, positions.size());
  EXPECT_EQ(7, positions[0].m_nTotalPosition);
}

TEST_F(CtpTrade, OrderPlacedElsewhereReportsItsFillOnce) {
  // Each fill's trade return comes before the order return that counts it.
  auto options = world.engine->GetOptions();
  options.tradeBeforeOrder = true;
  world.engine->SetOptions(options);
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(world.engine->SetMarket("rb2510", 3400, 3399, 3401));
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Clear();
  // Another terminal of the account buys 2 lots at the ask: they fill at once.
  simbroker::OrderInput outside;
  outside.instrument = "rb2510";
  outside.exchange = "SHFE";
  outside.limitPrice = 3401;
  outside.volume = 2;
  ASSERT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, outside));
  ASSERT_TRUE(reader.WaitFor([](const std::vector<Seen>& s) {
    return std::any_of(s.begin(), s.end(), [](const Seen& e) { return e.type == kMsgExecutionReport && e.number == 5; });
  }));
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Drain();
  std::vector<int> reports;
  for (auto& e : reader.seen)
    if (e.type == kMsgExecutionReport) reports.push_back(e.number);
  // Accepted, then one fill report: the order return after the fill does
  // not deliver it again.
  EXPECT_EQ((std::vector<int>{2, 5}), reports);
  auto orders = fresh.Rows<COrderTable>(3);
  ASSERT_EQ(1u, orders.size());
  EXPECT_EQ(-1, orders[0].m_nID) << "not sent by this process";
  auto trades = fresh.Rows<CTradeTable>(3);
  ASSERT_EQ(1u, trades.size());
  EXPECT_EQ(-1, trades[0].m_nOrderId) << "joined to its order row";
}

TEST_F(CtpTrade, OrderUserIdIsTheFourthTextWhenSet) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  info.m_strExtra2 = "trader-2";
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  world.engine->ClearRequestLog();
  COrder order(3, 1, "rb2510", "SHFE", -1, '0', '0', '1', 3400, 1, '2', "", 0, 0);
  order.m_nTimeInForce = '3';
  order.m_nVolumeCondition = '1';
  proxy->SendOrder(&order);
  auto log = world.engine->RequestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_STREQ("trader-2", log.front().As<CThostFtdcInputOrderField>().UserID);
}


// ---- disconnections ------------------------------------------------------------

std::size_t CountRequests(simbroker::Engine& e, simbroker::Req kind) {
  std::size_t n = 0;
  for (auto& l : e.RequestLog()) n += l.kind == kind && l.result == 0;
  return n;
}

TEST_F(CtpTrade, DisconnectInTheMiddleOfAnAnswerThenReconnection) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  simbroker::Rule cut;
  cut.kind = simbroker::Req::QryInstrument;
  cut.cutAfter = 1;
  world.engine->AddRule(cut);
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgTradeDisconnected));
  EXPECT_EQ(csDisconnected, proxy->GetConnStatus());
  EXPECT_EQ(tasFrontDisconnected, proxy->GetApiStatus());
  // The database is not left attached by the cut answer.
  EXPECT_TRUE(fresh.Rows<CAccountDataTable>(3).empty());

  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(WaitReady());
  EXPECT_EQ(2u, CountRequests(*world.engine, simbroker::Req::Login));  // one per connection
  EXPECT_EQ(2u, CountRequests(*world.engine, simbroker::Req::QryInstrument));
  EXPECT_EQ(3u, fresh.Rows<CInstrumentTable>(3).size());
  EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(3).size());
  EXPECT_EQ(1u, fresh.Rows<CPositionDetailTable>(3).size());
}

TEST_F(CtpTrade, ReconnectionAfterFullStartUpSkipsInstrumentsAndTakesAFillDuringTheChain) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  // A margin rate, as the framework's idle thread would ask for it.
  proxy->QueryNextMargin();
  ASSERT_TRUE(Eventually([&] { return !fresh.Rows<CMarginRateTable>(3).empty(); }));
  const std::size_t rates = fresh.Rows<CMarginRateTable>(3).size();
  COrder order(3, 1, "rb2510", "SHFE", -1, '0', '0', '1', 3400, 2, '2', "", 0, 0);
  order.m_nTimeInForce = '3';
  order.m_nVolumeCondition = '1';
  ASSERT_EQ(0, proxy->SendOrder(&order));
  ASSERT_TRUE(reader.WaitType(kMsgExecutionReport));
  std::string sysId;
  for (auto& r : fresh.Rows<COrderTable>(3)) sysId = r.m_strConfirmId;
  ASSERT_FALSE(sysId.empty());

  world.engine->Disconnect();
  ASSERT_TRUE(reader.WaitType(kMsgTradeDisconnected));
  EXPECT_EQ(rates, fresh.Rows<CMarginRateTable>(3).size());  // rates survive a front disconnection
  reader.Clear();
  world.engine->ClearRequestLog();
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  // The order fills while the chain reads the day again.
  ASSERT_TRUE(Eventually([&] { return CountRequests(*world.engine, simbroker::Req::QryTrade) > 0; }));
  ASSERT_TRUE(world.engine->FillOrder(sysId, 1));
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(reader.WaitType(kMsgExecutionReport));
  EXPECT_EQ(0u, CountRequests(*world.engine, simbroker::Req::QryInstrument));
  EXPECT_EQ((std::vector<int>{25, 28, 36, 37, 39, 41, 32, 49}), Runs([&] {
              std::vector<int> t;
              for (int x : reader.ChainTypes())
                if (x != kMsgExecutionReport && x != kMsgTrade) t.push_back(x);
              return t;
            }()));
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Drain();
  auto trades = fresh.Rows<CTradeTable>(3);
  ASSERT_EQ(1u, trades.size());  // once, from the answer or from the return
  EXPECT_EQ(rates, fresh.Rows<CMarginRateTable>(3).size());
  auto orders = fresh.Rows<COrderTable>(3);
  ASSERT_EQ(1u, orders.size());
  EXPECT_EQ(1, orders[0].m_CumQty);
}

// A request queued at the moment the front goes (the broker has dropped the
// session; the adapter hears of it a moment later) belongs to the lost
// session: it never reaches the front after the reconnection.
TEST_F(CtpTrade, ARequestQueuedAtAFrontDisconnectionIsNotSentOnTheNextSession) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  world.engine->HoldCallbacks(true);  // the adapter does not know yet
  world.engine->Disconnect();
  // Refused by the lost front, again and again: it stays at the head of the
  // queue until the disconnection is heard.
  ASSERT_TRUE(proxy->Request(rtQryNotice, nullptr));
  world.engine->HoldCallbacks(false);
  ASSERT_TRUE(reader.WaitType(kMsgTradeDisconnected));
  world.engine->ClearRequestLog();

  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(WaitReady(2));
  ASSERT_TRUE(world.engine->WaitIdle());
  EXPECT_EQ(0u, CountRequests(*world.engine, simbroker::Req::QryNotice));
  EXPECT_EQ(1u, CountRequests(*world.engine, simbroker::Req::Login));  // the new session's
}

TEST_F(CtpTrade, TearDownWhileTheRequestThreadIsInsideAVendorCall) {
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  simbroker::Rule slow;
  slow.kind = simbroker::Req::QryInvestor;
  slow.deliverBeforeReturn = true;  // the call waits for its callbacks ...
  world.engine->AddRule(slow);
  world.engine->HoldCallbacks(true);  // ... which are held
  proxy->Request(22, nullptr);
  ASSERT_TRUE(Eventually([&] { return CountRequests(*world.engine, simbroker::Req::QryInvestor) > 0; }));
  std::thread resume([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    world.engine->HoldCallbacks(false);
  });
  EXPECT_TRUE(proxy->DestoryApi());
  resume.join();
  EXPECT_EQ(tasStopped, proxy->GetApiStatus());
}

// UTF-8 text whatever the narrow literals are (the reasons are UTF-8).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A flow folder that cannot be made (a file stands where it goes) stops the
// trade and the market-data adapter before they start, and their reason
// names the folder and the cause.
TEST_F(CtpTrade, AFlowFolderThatCannotBeMadeIsNamedWithTheCause) {
  const std::string user = "blocked-" + std::to_string(::getpid());
  // The flow folders live in the user's state folder.
  const std::string trade = wincompat::UserStateFolder() + "log/" + user;
  const std::string md = wincompat::UserStateFolder() + "log/md/" + user;
  ASSERT_TRUE(wincompat::CreateDirectories(wincompat::UserStateFolder() + "log/md"));
  for (const std::string& f : {trade, md}) std::ofstream(f) << "not a folder\n";
  info.SetUser(user, simtest::kPassword, "");

  proxy = std::make_unique<CTradeApiProxy>(&fresh.Db());
  TradeApiConnParam t;
  t.m_nProviderId = 3;
  t.m_pConnInfo = &info;
  t.m_pMsgQueue = &reader.queue;
  EXPECT_FALSE(proxy->CreateApi(ctCtp, t));
  EXPECT_EQ(t.m_strError, U8(u8"文件夹 ") + trade + U8(u8" 无法创建：路径上有同名的文件"));

  CMarketDataApiProxy quotes;
  MarketDataApiConnParam q;
  q.m_nProviderId = 4;
  q.m_pConnInfo = &info;
  q.m_pMsgQueue = &reader.queue;
  EXPECT_FALSE(quotes.CreateApi(ctCtp, q));
  EXPECT_EQ(q.m_strError, U8(u8"文件夹 ") + md + U8(u8" 无法创建：路径上有同名的文件"));
  std::remove(trade.c_str());
  std::remove(md.c_str());
}

// ---- a fill while the re-login's answers arrive ----------------------------------

// An order of this terminal (a close of lots the account holds, or an open)
// rests at the broker; the front drops and, during the re-login, the broker
// fills it right behind one of the login's answers (its returns behind that
// answer's last record).
class CtpRelogin : public CtpTrade, public ::testing::WithParamInterface<reloginfill::FillCase> {
 protected:
  void SetUp() override {
    CtpTrade::SetUp();  // 2 long lots of an earlier day
    world.AddDetail("rb2510", '0', 2, 3405, true);
    ASSERT_TRUE(world.engine->SetMarket("rb2510", 3400, 3399, 3401));
    EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  }
};

TEST_P(CtpRelogin, TheFillIsOnTheLotsOnceAndThePreCheckNeverCountsLotsTheBrokerHolds) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  ReloginWithAFillOnShfe(world, *proxy, reader, fresh, asserts, 3, GetParam());
}

// The re-login's answers, in their order (the instrument list is complete
// from the first login, the settlement confirmed): trading parameters, the
// confirmation, position details, positions, combined details, orders,
// trades, funds, exchanges.
INSTANTIATE_TEST_SUITE_P(Answers, CtpRelogin,
                         ::testing::ValuesIn(ShfeFillCases(
                             {simbroker::Req::QryBrokerTradingParams, simbroker::Req::QrySettlementInfoConfirm,
                              simbroker::Req::QryPositionDetail, simbroker::Req::QryPosition,
                              simbroker::Req::QryPositionCombineDetail, simbroker::Req::QryOrder,
                              simbroker::Req::QryTrade, simbroker::Req::QryTradingAccount,
                              simbroker::Req::QryExchange})),
                         ShfeFillCaseName);

// ---- a fill the book cannot place ------------------------------------------------

// The login's answers miss lots the broker holds (rb2510's earlier days'
// lots, or all its lots); another terminal of the account then closes one
// of the earlier days' lots. The book cannot place that fill: it asks the
// broker for its lots again, and while that answer is coming (the broker
// holds it back) the pre-check counts none of the position free; once it
// is in, the book's lots and the pre-check are the broker's.
class CtpUnplacedFill : public CtpTrade, public ::testing::WithParamInterface<bool> {};

TEST_P(CtpUnplacedFill, AsksForTheLotsAgainAndCountsNoneFreeUntilTheyAreIn) {
  const bool allMissing = GetParam();
  world.AddDetail("rb2510", '0', 2, 3405, true);  // and 2 of an earlier day (SetUp)
  ASSERT_TRUE(world.engine->SetMarket("rb2510", 3400, 3399, 3401));
  EditAccount([](simbroker::Account& a) { a.confirmDate = "20250610"; });
  // The login's details and positions answers, with the lots missing.
  simbroker::Rule details;
  details.kind = simbroker::Req::QryPositionDetail;
  details.editRecord = [allMissing](void* record, std::size_t) {
    auto* d = static_cast<CThostFtdcInvestorPositionDetailField*>(record);
    if (std::string(d->InstrumentID) == "rb2510" && (allMissing || std::string(d->OpenDate) != "20250610"))
      d->Volume = 0;
  };
  simbroker::Rule positions;
  positions.kind = simbroker::Req::QryPosition;
  positions.editRecord = [allMissing](void* record, std::size_t) {
    auto* p = static_cast<CThostFtdcInvestorPositionField*>(record);
    if (std::string(p->InstrumentID) == "rb2510" && (allMissing || p->PositionDate != '1'))
      p->Position = p->YdPosition = p->TodayPosition = 0;
  };
  simbroker::Rule again;  // the next details queries: the lots asked again (and again at their bound)
  again.kind = simbroker::Req::QryPositionDetail;
  again.hold = true;
  again.times = 0;
  for (const simbroker::Rule& r : {details, positions, again}) world.engine->AddRule(r);
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitReady());
  CDataBaseProxy precheck;
  const auto book = [&] {
    return std::pair{precheck.GetClosePosition(3, -1, "rb2510", posLong, hfSpeculation, ocClose),
                     precheck.GetClosePosition(3, -1, "rb2510", posLong, hfSpeculation, ocCloseToday)};
  };
  const auto broker = [&] {
    return std::pair{world.engine->ClosableVolume(simtest::kUser, "rb2510", '1', '1', ocClose),
                     world.engine->ClosableVolume(simtest::kUser, "rb2510", '1', '1', ocCloseToday)};
  };
  ASSERT_EQ(std::pair(0, allMissing ? 0 : 2), book()) << "the login's answers as the broker gave them";

  simbroker::OrderInput in;
  in.orderRef = "900000000001";  // the other terminal's own reference
  in.instrument = "rb2510";
  in.exchange = "SHFE";
  in.direction = '1';
  in.offset = ocClose;
  in.limitPrice = 3399;
  in.volume = 1;
  ASSERT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in));
  ASSERT_TRUE(Eventually([&] { return world.engine->HeldAnswers() > 0; })) << "the lots were never asked again";
  ASSERT_TRUE(reloginfill::SettlesWhileHeld(*world.engine, *proxy->GetApi(),
                                            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
  reader.Drain();
  EXPECT_EQ(1u, reloginfill::UnplacedFills(reader).size()) << "the fill the book could not place";
  EXPECT_EQ(std::pair(0, 0), book()) << "while the lots asked again are coming";

  world.engine->ReleaseHeld();
  ASSERT_TRUE(Eventually([&] { return !proxy->GetApi()->Answers().AskingOrDue(); }));
  ASSERT_TRUE(world.engine->WaitIdle());
  EXPECT_EQ(std::pair(1, 2), broker());
  EXPECT_EQ(broker(), book()) << "once the lots are in";
  EXPECT_EQ(1u, reloginfill::UnplacedFills(reader).size());
}

INSTANTIATE_TEST_SUITE_P(LotsMissing, CtpUnplacedFill, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AllOfThePosition" : "TheEarlierDays");
                         });

}  // namespace
