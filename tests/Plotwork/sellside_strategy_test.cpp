// zelv-sanitize: asan tsan
// Sell-side strategies: the provider set-up and rules, a spread served to
// another strategy (subscription through the sell-side strategy, synthetic
// spread quotes arriving as ticks of the spread, orders reaching the
// instance), the quote rules, and a report emitted inside another report's
// handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/SellSideStrategy.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CExecutionCommond;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::COrder;
using V = std::vector<std::string>;

// A market-data provider that records the instruments it was asked for.
class RecordingMd : public Zelv::Dealcore::CMarketDataProvider {
 public:
  RecordingMd() : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
    m_pConnectionInfo = &m_info;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(CInstrumentLongCode&) override {}
  void Subscribe(CInstrument* p) override {
    std::lock_guard<std::mutex> l(m);
    symbols.push_back(p->m_strSymbol);
  }
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
  V Symbols() {
    std::lock_guard<std::mutex> l(m);
    return symbols;
  }
  Zelv::Dealcore::CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
  std::mutex m;
  V symbols;
};

// One shared journal of what every strategy saw (under a lock: spread ticks
// may come from the message-manager thread).
struct Log {
  std::mutex m;
  V lines;
  void Add(std::string s) {
    std::lock_guard<std::mutex> l(m);
    lines.push_back(std::move(s));
  }
  V Take() {
    std::lock_guard<std::mutex> l(m);
    V out;
    out.swap(lines);
    return out;
  }
};

// The instance of one spread: records its life and the commands routed to it.
class Instance : public CSellSideInstrumentStragegyImpl {
 public:
  Instance(CStrategySession* s, std::string name, Log& log)
      : CConnectionProvider(Zelv::Dealcore::ctSellSide), CSellSideInstrumentStragegyImpl(s, std::move(name)), log_(log) {}
  CStrategyBase* CreateInstance(CStrategySession*, std::string) override { return nullptr; }
  void OnStrategyInit() override { log_.Add(GetName() + ":init"); }
  void OnStrategyStart() override { log_.Add(GetName() + ":start"); }
  bool OnSendCommond(CExecutionCommond* c) override {
    log_.Add("send:" + std::to_string(c->m_order.m_InstrumentId));
    return CSellSideInstrumentStragegyImpl::OnSendCommond(c);
  }
  bool OnCancelCommond(CExecutionCommond* c) override {
    log_.Add("cancel:" + std::to_string(c->m_order.m_InstrumentId));
    return CSellSideInstrumentStragegyImpl::OnCancelCommond(c);
  }
  Log& log_;
};

// The sell-side strategy: one Instance per spread (or none when told).
class Quoter : public CSellSideInstrumentStrategy {
 public:
  Quoter(CStrategySession* s, Log& log)
      : CConnectionProvider(Zelv::Dealcore::ctSellSide), CSellSideInstrumentStrategy(s, "quoter"), log_(log) {}
  CStrategyBase* CreateInstance(CStrategySession* s, std::string name) override {
    ++created;
    if (refuse) return nullptr;
    return new Instance(s, std::move(name), log_);
  }
  Log& log_;
  int created = 0;
  bool refuse = false;
};

// The strategy that uses the sell-side strategy as its broker.
class Client : public CStrategy {
 public:
  Client(CStrategySession* s, Log& log) : CStrategy(s, "client"), log_(log) {}
  void OnMarketData(CDepthMarketData* t) override {
    char text[160];
    std::snprintf(text, sizeof text, "tick:%d %s %g/%g %d/%d v%d", t->m_nInstrumentID, t->m_strInstrumentID.c_str(),
                  t->m_dBidPrice1, t->m_dAskPrice1, t->m_nBidVolume1, t->m_nAskVolume1, t->m_nVolume);
    log_.Add(text);
  }
  Log& log_;
};

class SellSideTest : public plotwork_test::FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(0);
    sessionS_ = std::make_unique<CStrategySession>(fw_.get());
    sessionC_ = std::make_unique<CStrategySession>(fw_.get());
    // The session connects the client with a copy of the info.
    std::unique_ptr<Zelv::Dealcore::CConnectionInfo> info(provider_fakes::NewInfo("u1"));
    client_ = sessionS_->ConnectDurozEvovar(info.get());
    ASSERT_NE(client_, nullptr);
    ASSERT_TRUE(plotwork_test::WaitUntil([&] { return client_->IsConnected(); }));
    const int pid = client_->GetProviderId();
    a_ = NewInstrument("a1", pid);
    b_ = NewInstrument("b1", pid);
    spread_ = fw_->m_pInstrumentManager->GetSpreadInstrument(pid, "a1-b1", 1, Zelv::Dealcore::sideBuy, true);
    ASSERT_NE(spread_, nullptr);
    md_ = new RecordingMd;  // the registry owns it once set
    quoter_ = new Quoter(sessionS_.get(), log_);
    quoter_->SetTradeProvider(client_);
    quoter_->SetMarketDataProvider(md_);
    sessionS_->SetStrategy(quoter_);
    consumer_ = new Client(sessionC_.get(), log_);
    consumer_->SetTradeProvider(quoter_);
    consumer_->SetMarketDataProvider(quoter_);
    consumer_->AddInstrument(spread_);
    sessionC_->SetStrategy(consumer_);
  }
  void TearDown() override {
    fw_->m_pStrategySessionManager->StopStragegy(sessionC_.get());
    fw_->m_pStrategySessionManager->StopStragegy(sessionS_.get());
    delete consumer_;
    delete quoter_;  // its instances with it
    sessionC_.reset();
    sessionS_.reset();
    FrameworkFixture::TearDown();
  }
  CInstrument* NewInstrument(const std::string& symbol, int providerId) {
    auto* inst = new CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    inst->m_nProviderId = providerId;
    inst->m_dTickSize = 1;
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }
  void StartBoth(bool quoterFirst) {
    if (quoterFirst) fw_->m_pStrategySessionManager->StartStrategy(sessionS_.get());
    fw_->m_pStrategySessionManager->StartStrategy(sessionC_.get());
    if (!quoterFirst) fw_->m_pStrategySessionManager->StartStrategy(sessionS_.get());
  }
  // A leg tick handled as the message-manager thread handles message 78.
  void LegTick(CInstrument* leg, int s, double bid, double ask, int bidVol, int askVol, int vol,
               double last = -1) {
    CDepthMarketData d = plotwork_test::TickRecord(leg->m_nID, 9, 0, s, last < 0 ? (bid + ask) / 2 : last, vol);
    d.m_nProviderId = client_->GetProviderId();
    d.m_strInstrumentID = leg->m_strSymbol;
    d.m_dBidPrice1 = bid;
    d.m_dAskPrice1 = ask;
    d.m_nBidVolume1 = bidVol;
    d.m_nAskVolume1 = askVol;
    fw_->m_pMsgManager->DispatchAndRelease(plotwork_test::TickMsg(d));
  }
  std::string SpreadTick(const std::string& prices) {
    return "tick:" + std::to_string(spread_->m_nID) + " a1-b1 " + prices;
  }

  provider_fakes::TradeFactory tradeFactory_;
  Log log_;
  std::unique_ptr<CStrategySession> sessionS_, sessionC_;
  Zelv::Dealcore::CTradeProvider* client_ = nullptr;  // owned by the registry
  RecordingMd* md_ = nullptr;
  CInstrument *a_ = nullptr, *b_ = nullptr;
  CSpreadInstrument* spread_ = nullptr;
  Quoter* quoter_ = nullptr;
  Client* consumer_ = nullptr;
};

TEST_F(SellSideTest, ProviderSetUpAndRules) {
  wincompat::AssertRecorder asserts;
  Zelv::Dealcore::CProvider* p = static_cast<Zelv::Dealcore::CTradeProvider*>(quoter_);
  EXPECT_EQ(p->m_nClientType, Zelv::Dealcore::ctSellSide);
  EXPECT_EQ(p->m_nKind, Zelv::Dealcore::pkSellSideStrategy);
  EXPECT_TRUE(p->IsConnected());
  EXPECT_FALSE(p->IsConnectionProvider());
  ASSERT_NE(p->GetConnectionInfo(), nullptr);
  EXPECT_EQ(p->GetConnectionInfo()->GetAccountType(), -1);
  EXPECT_EQ(static_cast<Zelv::Dealcore::CMarketDataProvider*>(quoter_)->GetProviderId(), p->GetProviderId());
  EXPECT_EQ(quoter_->GetTradeProvider(), client_);
  EXPECT_EQ(quoter_->GetMarketDataProvider(), md_);

  // Commands of an unknown kind, for an instrument without instance, or
  // without instrument: false. Replace, GetMaxHand, Request answer nothing.
  CExecutionCommond command(68, 7);
  command.m_order.m_InstrumentId = spread_->m_nID;
  EXPECT_FALSE(quoter_->Send(&command));
  command.m_nCommondType = Zelv::Dealcore::cmdNew;
  EXPECT_FALSE(quoter_->Send(&command));
  command.m_order.m_InstrumentId = -1;
  EXPECT_FALSE(quoter_->Send(&command));
  EXPECT_FALSE(quoter_->Send(static_cast<CExecutionCommond*>(nullptr)));
  EXPECT_FALSE(quoter_->Replace(nullptr, nullptr, nullptr));
  EXPECT_EQ(quoter_->GetMaxHand(spread_->m_nID, true), 0);
  EXPECT_FALSE(quoter_->Request(1, nullptr));

  // Subscription by set or by code is not served.
  Zelv::Dealcore::CSubscribeInstrument set;
  quoter_->Subscribe(&set);
  CInstrumentLongCode code("a1", "SHFE");
  quoter_->Subscribe(code);
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_TRUE(asserts.saw("false"));
  EXPECT_EQ(quoter_->GetSpreadStrategyCount(), 0u);

  // A sell-side strategy whose own provider is another sell-side strategy
  // has none; the forwarded queries then answer false.
  Quoter other(sessionS_.get(), log_);
  other.m_pTradeProvider = quoter_;
  other.m_pMarketDataProvider = quoter_;
  EXPECT_EQ(other.GetTradeProvider(), nullptr);
  EXPECT_EQ(other.GetMarketDataProvider(), nullptr);
  std::vector<Zelv::Dealcore::CPosition> positions;
  EXPECT_FALSE(other.GetPosition(positions));
  Zelv::Dealcore::CTradingAccount account;
  EXPECT_FALSE(other.GetTradingAccount(account));

  p->m_nConnStatus = 0;
  EXPECT_EQ(quoter_->Connect(nullptr), 0);
  EXPECT_TRUE(p->IsConnected());
  quoter_->DisConnect();
  EXPECT_EQ(p->GetConnStatus(), Zelv::Dealcore::csDisconnected);
  quoter_->Connect(nullptr);
}

// The other strategy subscribes the spread through the sell-side strategy:
// one instance (init, then start, once), its legs subscribed at the real
// feed; spread ticks only once both legs ticked, then one per leg tick; an
// order for the spread reaches the instance.
TEST_F(SellSideTest, ServesSpreadToAnotherStrategy) {
  for (bool quoterFirst : {true, false}) {
    SCOPED_TRACE(quoterFirst);
    if (!quoterFirst) {
      TearDown();
      SetUp();
    }
    wincompat::AssertRecorder asserts;
    StartBoth(quoterFirst);
    ASSERT_EQ(quoter_->created, 1);
    ASSERT_EQ(quoter_->GetSpreadStrategyCount(), 1u);
    auto* instance = dynamic_cast<Instance*>(quoter_->GetSpreadStrategy(spread_->m_nID));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetName(), "quoter(a1-b1)");
    EXPECT_EQ(instance->GetParent(), quoter_);
    EXPECT_EQ(instance->m_pSpreadInstrument, spread_);
    EXPECT_TRUE(instance->IsRunning());
    EXPECT_EQ(log_.Take(), (V{"quoter(a1-b1):init", "quoter(a1-b1):start"}));
    EXPECT_EQ(instance->GetStrategyInstrument()->m_vecInstrumentId, (std::vector<int>{a_->m_nID, b_->m_nID}));
    V legs = md_->Symbols();
    EXPECT_EQ(std::count(legs.begin(), legs.end(), "a1"), 1);
    EXPECT_EQ(std::count(legs.begin(), legs.end(), "b1"), 1);

    // A leg alone makes no spread tick.
    LegTick(a_, 1, 10, 11, 3, 4, 100);
    LegTick(a_, 2, 10, 11, 3, 4, 100);
    EXPECT_TRUE(log_.Take().empty());
    // Weights 1 and -1: bid 10 - 6, ask 11 - 5; the volumes of the matching
    // sides; the traded volume is the smaller leg volume.
    LegTick(b_, 3, 5, 6, 7, 2, 40);
    EXPECT_EQ(log_.Take(), V{SpreadTick("4/6 2/4 v40")});
    LegTick(a_, 4, 12, 13, 1, 9, 30);
    LegTick(b_, 5, 5, 6, 7, 8, 50);
    EXPECT_EQ(log_.Take(), (V{SpreadTick("6/8 1/7 v30"), SpreadTick("6/8 1/7 v30")}));
    EXPECT_EQ(asserts.count(), 0u);

    // An order for the spread takes the send road to the sell-side strategy
    // and reaches the instance; so does its cancel.
    COrder* order = consumer_->BuyLimit(spread_->m_nID, 1, 5, Zelv::Dealcore::ocOpen);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->m_nProviderId, static_cast<Zelv::Dealcore::CTradeProvider*>(quoter_)->GetProviderId());
    EXPECT_EQ(log_.Take(), V{"send:" + std::to_string(spread_->m_nID)});
    EXPECT_TRUE(consumer_->Cancel(order));
    EXPECT_EQ(log_.Take(), V{"cancel:" + std::to_string(spread_->m_nID)});

    // Subscribing the spread again, or one of its legs, creates nothing new.
    quoter_->Subscribe(static_cast<CInstrument*>(spread_));
    quoter_->Subscribe(a_);
    EXPECT_EQ(quoter_->created, 1);
    EXPECT_EQ(instance->GetStrategyInstrument()->m_vecInstrumentId, (std::vector<int>{a_->m_nID, b_->m_nID}));
    EXPECT_TRUE(log_.Take().empty());
  }
}

// Subscribing a leg of a spread that has no instance yet creates the
// spread's instance.
TEST_F(SellSideTest, LegSubscriptionCreatesSpreadInstance) {
  fw_->m_pStrategySessionManager->StartStrategy(sessionS_.get());
  quoter_->Subscribe(b_);
  EXPECT_EQ(quoter_->created, 1);
  EXPECT_NE(quoter_->GetSpreadStrategy(spread_->m_nID), nullptr);
  quoter_->Subscribe(b_);
  EXPECT_EQ(quoter_->created, 1);
}

// An instance that CreateInstance does not make is an assertion and nothing
// is entered; a plain instrument is not served.
TEST_F(SellSideTest, NoInstanceEntersNothing) {
  wincompat::AssertRecorder asserts;
  quoter_->refuse = true;
  fw_->m_pStrategySessionManager->StartStrategy(sessionS_.get());
  quoter_->Subscribe(static_cast<CInstrument*>(spread_));
  EXPECT_TRUE(asserts.saw("pSpreadStrategy != NULL"));
  EXPECT_EQ(quoter_->GetSpreadStrategyCount(), 0u);
  EXPECT_TRUE(quoter_->GetChildren().empty());
  CInstrument plain;
  plain.m_nID = 12345;
  quoter_->Subscribe(&plain);
  EXPECT_EQ(quoter_->created, 1);
}

// The quote rules: no spread tick while a leg's last, bid 1 or ask 1 price
// is not present; legs with weight <= 0 have their sides swapped; volumes
// are the smallest of the legs.
TEST_F(SellSideTest, QuoteRuleTable) {
  fw_->m_pStrategySessionManager->StartStrategy(sessionS_.get());
  fw_->m_pStrategySessionManager->StartStrategy(sessionC_.get());
  const double kNone = 0;
  const double kVendorNone = 1.7976931348623157e308;  // DBL_MAX, a vendor non-value
  const struct {
    const char* what;
    double bidB, askB, lastB;
    const char* expected;  // null: no spread tick
  } rows[] = {
      {"both legs priced", 5, 6, 5.5, "4/6 2/4 v40"},
      {"leg bid missing", kNone, 6, 5.5, nullptr},
      {"leg ask missing", 5, kNone, 5.5, nullptr},
      {"leg last missing", 5, 6, kNone, nullptr},
      {"leg ask a vendor non-value", 5, kVendorNone, 5.5, nullptr},
      {"negative prices count", -3, -2, -2.5, "12/14 2/4 v40"},
  };
  LegTick(a_, 1, 10, 11, 3, 4, 100);
  log_.Take();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CDepthMarketData d = plotwork_test::TickRecord(b_->m_nID, 9, 0, 2, row.lastB, 40);
    d.m_nProviderId = client_->GetProviderId();
    d.m_strInstrumentID = "b1";
    d.m_dBidPrice1 = row.bidB;
    d.m_dAskPrice1 = row.askB;
    d.m_nBidVolume1 = 7;
    d.m_nAskVolume1 = 2;
    fw_->m_pMsgManager->DispatchAndRelease(plotwork_test::TickMsg(d));
    EXPECT_EQ(log_.Take(), row.expected ? V{SpreadTick(row.expected)} : V{});
  }
}

// A report the sell-side strategy emits while the report of its own broker
// order is being handled delivers its events at once, and leaves the outer
// report's order events held until the outer handling ends.
TEST_F(SellSideTest, NestedReportFlushesOnlyItsOwnEvents) {
  class Hedger : public CSellSideStrategy {
   public:
    Hedger(CStrategySession* s, Log& log) : CConnectionProvider(Zelv::Dealcore::ctSellSide), CSellSideStrategy(s, "hedger"), log_(log) {}
    bool OnSendCommond(CExecutionCommond* c) override {
      received = *c;
      return true;
    }
    void OnOrderTraded(COrder* o) override { log_.Add("hedger:traded " + std::to_string(o->m_nStrategyID)); }
    void OnExecutionReport(Zelv::Dealcore::CExecutionReport*) override {
      log_.Add("hedger:report begins");
      // The client's order is filled: its report goes out on this thread.
      Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<Zelv::Dealcore::CExecutionReport>(
          mtExecutionReport, 0, Zelv::Dealcore::ertAllTraded);
      Zelv::Dealcore::CExecutionReport* r = RecordOf<Zelv::Dealcore::CExecutionReport>(msg);
      COrder o(received.m_order);
      o.m_nStatus = Zelv::Dealcore::osAllTraded;
      o.m_CumQty = o.m_nQty;
      o.m_LeavesQty = 0;
      r->SetOrder(o);
      EmitExecutionReport(msg);
      log_.Add("hedger:report ends");
    }
    Log& log_;
    CExecutionCommond received{68, 0};
  };
  class Buyer : public CStrategy {
   public:
    Buyer(CStrategySession* s, Log& log) : CStrategy(s, "buyer"), log_(log) {}
    void OnOrderTraded(COrder* o) override { log_.Add("buyer:traded " + std::to_string(o->m_nStrategyID)); }
    Log& log_;
  };

  // The hedger trades a1 on the broker; the buyer trades a1 through the
  // hedger.
  CStrategySession sessionH(fw_.get()), sessionB(fw_.get());
  auto* hedger = new Hedger(&sessionH, log_);
  std::unique_ptr<CStrategyBase> hold(hedger);
  hedger->SetTradeProvider(client_);
  sessionH.SetStrategy(hedger);
  Buyer buyer(&sessionB, log_);
  buyer.SetTradeProvider(hedger);
  sessionB.SetStrategy(&buyer);
  fw_->m_pStrategySessionManager->StartStrategy(&sessionH);
  fw_->m_pStrategySessionManager->StartStrategy(&sessionB);
  const int hedgerPid = static_cast<Zelv::Dealcore::CTradeProvider*>(hedger)->GetProviderId();
  // The buyer's orders for a1 name the hedger: its symbol is known there.
  a_->m_nProviderId = hedgerPid;
  fw_->m_pInstrumentManager->AddSymbolToMap(a_);
  COrder* buyerOrder = buyer.BuyLimit(a_->m_nID, 2, 10, Zelv::Dealcore::ocOpen);
  ASSERT_NE(buyerOrder, nullptr);
  a_->m_nProviderId = client_->GetProviderId();
  COrder* hedge = hedger->BuyLimit(a_->m_nID, 2, 10, Zelv::Dealcore::ocOpen);
  ASSERT_NE(hedge, nullptr);
  log_.Take();

  // The broker fills the hedge order.
  Zelv::Util::CMsg* msg =
      Zelv::Util::CMsg::Emplace<Zelv::Dealcore::CExecutionReport>(mtExecutionReport, 0, Zelv::Dealcore::ertAllTraded);
  COrder filled(*hedge);
  filled.m_nStatus = Zelv::Dealcore::osAllTraded;
  filled.m_CumQty = filled.m_nQty;
  filled.m_LeavesQty = 0;
  RecordOf<Zelv::Dealcore::CExecutionReport>(msg)->SetOrder(filled);
  fw_->m_pMsgManager->DispatchAndRelease(msg);
  const std::string b = std::to_string(buyer.GetStrategyId()), h = std::to_string(hedger->GetStrategyId());
  EXPECT_EQ(log_.Take(),
            (V{"hedger:report begins", "buyer:traded " + b, "hedger:report ends", "hedger:traded " + h}));
  EXPECT_EQ(fw_->m_pMsgBuffer->GetHeldCount(), 0u);
  fw_->m_pStrategySessionManager->StopStragegy(&sessionB);
  fw_->m_pStrategySessionManager->StopStragegy(&sessionH);
}

// Leg ticks arrive on the message-manager thread while another thread sends
// orders for the spread through the sell-side strategy and has it serve a
// second spread: every spread tick reaches the other strategy, every order
// reaches the instance.
TEST_F(SellSideTest, TicksOnTheManagerThreadWhileOrdersAndSubscriptionsComeFromAnother) {
  StartBoth(true);
  log_.Take();
  CSpreadInstrument* second =
      fw_->m_pInstrumentManager->GetSpreadInstrument(client_->GetProviderId(), "b1-a1", 1, Zelv::Dealcore::sideBuy, true);
  ASSERT_NE(second, nullptr);
  Zelv::Util::CMsgQueue feed;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&feed);
  constexpr int kTicks = 200, kOrders = 40;
  std::thread feeder([&] {
    for (int i = 0; i < kTicks; ++i) {
      CInstrument* leg = i % 2 == 0 ? a_ : b_;
      CDepthMarketData d = plotwork_test::TickRecord(leg->m_nID, 9, i / 60, i % 60, 10 + i, 5);
      d.m_nProviderId = client_->GetProviderId();
      d.m_strInstrumentID = leg->m_strSymbol;
      d.m_dBidPrice1 = 10 + i;
      d.m_dAskPrice1 = 11 + i;
      d.m_nBidVolume1 = d.m_nAskVolume1 = 1;
      feed.Push(plotwork_test::TickMsg(d));
      if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int accepted = 0;
  for (int i = 0; i < kOrders; ++i) {
    if (consumer_->BuyLimit(spread_->m_nID, 1, 5, Zelv::Dealcore::ocOpen) != nullptr) ++accepted;
    if (i == kOrders / 2) quoter_->Subscribe(static_cast<CInstrument*>(second));
  }
  feeder.join();
  const std::string tick = "tick:" + std::to_string(spread_->m_nID) + " ";
  V seen;
  int ticks = 0, sends = 0;
  EXPECT_TRUE(plotwork_test::WaitUntil([&] {
    for (std::string& line : log_.Take()) {
      ticks += line.rfind(tick, 0) == 0;
      sends += line.rfind("send:", 0) == 0;
      seen.push_back(std::move(line));
    }
    return ticks == kTicks - 1;
  }));
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&feed);
  fw_->m_pMsgManager->WaitTurn();
  EXPECT_EQ(ticks, kTicks - 1);
  EXPECT_EQ(accepted, kOrders);
  EXPECT_EQ(sends, kOrders);
  EXPECT_EQ(quoter_->GetSpreadStrategyCount(), 2u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "quoter(b1-a1):start"), 1);
}

}  // namespace
