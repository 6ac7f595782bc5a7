// zelv-sanitize: asan tsan
// The sample strategy module, loaded by absolute path like any module: its
// entry points make a scenario bound to the framework's trade client, and its
// strategy trades on scripted ticks by its rule and parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Stop.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::COrder;

// A connected market-data provider that takes subscriptions and does nothing.
class FakeMdProvider : public Zelv::Dealcore::CMarketDataProvider {
 public:
  FakeMdProvider()
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
    m_pConnectionInfo = &m_info;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(Zelv::Dealcore::CInstrumentLongCode&) override {}
  void Subscribe(Zelv::Dealcore::CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
  Zelv::Dealcore::CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
};

class SampleModuleTest : public plotwork_test::FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    client_ = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);  // the registry's once connected
    ASSERT_EQ(client_->Connect(provider_fakes::NewInfo("u1")), 0);
    ASSERT_TRUE(plotwork_test::WaitUntil([&] { return client_->IsConnected(); }));
    ASSERT_TRUE(fw_->m_pMarketDataProviderManager->AddProvider(new FakeMdProvider));  // the registry's
    rb_ = InstrumentRow(client_->GetProviderId(), "rb2510", "SHFE", 1);
    module_ = manager_.LoadCPPStrategy(SAMPLE_MODULE);
    ASSERT_NE(module_, nullptr) << manager_.GetLastError();
    manager_.AddModule(module_, module_->GetStrategyInfo()->m_strName);
  }
  void TearDown() override {
    manager_.FreeAll();  // before the scenarios: their code stays
    delete scenario_;
    FrameworkFixture::TearDown();
  }
  static int InstrumentRow(int provider, const std::string& symbol, const std::string& exchange, double tick) {
    auto& db = Zelv::Venuelink::CDataBase::PeekInstance()->GetDatabase();
    Zelv::Venuelink::CInstrumentTable row;
    row.m_nProviderId = provider;
    row.m_strSymbol = symbol;
    row.m_strExchangeID = exchange;
    row.m_dTickSize = tick;
    row.m_nType = '1';
    memdb::AttachScope attach(db);
    memdb::Cursor<Zelv::Venuelink::CInstrumentTable> c(db);
    c.setCurrent(db.insert(row));
    return c->m_nID;
  }
  // A tick of rb2510 through the message manager's handler, as the manager
  // thread hands it on; the ask one tick above the last price.
  void Tick(double last) {
    auto d = plotwork_test::TickRecord(rb_, 9, 0, ++second_, last);
    d.m_strInstrumentID = "rb2510";
    d.m_dAskPrice1 = last + 1;
    d.m_dBidPrice1 = last - 1;
    fw_->m_pMsgManager->DispatchAndRelease(plotwork_test::TickMsg(d));
  }
  // The broker's full fill of the order at the price (report type 5), or a
  // fill that leaves the order working (type 4, still queued).
  void Fill(const COrder& order, double price, bool whole = true) {
    Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<Zelv::Dealcore::CExecutionReport>(
        mtExecutionReport, 0, whole ? Zelv::Dealcore::ertAllTraded : Zelv::Dealcore::ertPartTraded);
    auto* r = RecordOf<Zelv::Dealcore::CExecutionReport>(msg);
    COrder o(order);
    o.m_nStatus = whole ? '0' : '1';
    o.m_CumQty = whole ? o.m_nQty : 0;
    o.m_LeavesQty = whole ? 0 : o.m_nQty;
    r->SetOrder(o);
    Zelv::Dealcore::CTrade t;
    t.m_nProviderId = o.m_nProviderId;
    t.m_nInstrumentID = o.m_InstrumentId;
    t.m_strInstrumentID = o.m_strInstrumentID;
    t.m_nOrderId = o.m_nID;
    t.m_nSide = o.m_nSide;
    t.m_nOpenClose = o.m_nOpenClose;
    t.m_nHedgeFlag = o.m_nHedgeFlag;
    t.m_nVolume = o.m_nQty;
    t.m_dPrice = price;
    r->SetTrade(t);
    fw_->m_pMsgManager->DispatchAndRelease(msg);
  }
  // The order inserts the broker adapter was handed.
  std::vector<COrder> Sent() {
    auto& w = provider_fakes::TradeWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    return w.live.empty() ? std::vector<COrder>{} : w.live.front()->orders;
  }
  int Inserts() { return static_cast<int>(Sent().size()); }
  // The strategy's log lines that hold the text.
  int TimesLogged(const std::string& part) {
    int times = 0;
    for (auto& s : journal_.Get())
      if (s.type == 90 && s.text.find(part) != std::string::npos) ++times;
    return times;
  }
  bool Logged(const std::string& part) { return TimesLogged(part) > 0; }
  // The broker's refusal of the order's insert, with its reason, as the
  // adapter hands it on.
  void Refuse(const COrder& order, const std::string& reason) {
    Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<COrder>(mtOrderInsertRejected, 0, order);
    auto* o = RecordOf<COrder>(msg);
    o->m_StatusMsg = reason;
    o->m_nStatus = Zelv::Dealcore::osCanceled;
    o->m_nSubmitStatus = Zelv::Dealcore::ossInsertRejected;
    fw_->m_pMsgManager->DispatchAndRelease(msg);
  }

  provider_fakes::TradeFactory factory_;
  CStrategyModuleManager manager_;
  CDurozEvovar* client_ = nullptr;
  CCPPStrategyModule* module_ = nullptr;
  CScenario* scenario_ = nullptr;
  int rb_ = -1;
  int second_ = 0;
};

TEST_F(SampleModuleTest, DescribesItselfAndStartsBoundToTheTradeClient) {
  EXPECT_EQ(module_->m_strName, "SampleStrategy");
  ASSERT_NE(module_->m_pfnOnLoad, nullptr);
  scenario_ = module_->m_pfnStrategyMain(fw_.get(), nullptr);
  ASSERT_NE(scenario_, nullptr);
  EXPECT_EQ(scenario_->GetStatus(), 0);
  EXPECT_EQ(scenario_->m_pTradeProvider.load(), client_);
  CStrategy* s = scenario_->m_pStrategy;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetTradeProvider(), client_);
  EXPECT_EQ(s->GetStrategyInstrument()->m_vecInstrumentId, std::vector<int>{rb_});
  EXPECT_EQ(s->m_mapStop[rb_].size(), 1u);  // the stop, kept for the strategy's life
  EXPECT_TRUE(Logged("SampleStrategy 已启动：SHFE.rb2510，连续 3 笔"));
  scenario_->StopStrategy();
  EXPECT_EQ(scenario_->GetStatus(), 2);
  EXPECT_EQ(module_->m_pfnStrategyMain(fw_.get(), scenario_), scenario_);
  EXPECT_EQ(scenario_->GetStatus(), 0);
  EXPECT_EQ(s->m_mapStop[rb_].size(), 1u);  // the same stop, not a second
}

// "Ticks" rises in a row open one lot at the ask; a flat tick neither counts
// nor breaks the run; a fall breaks it; one order at a time.
TEST_F(SampleModuleTest, BuysAfterTheParameterNumberOfRises) {
  const struct Case {
    int ticks;
    std::vector<double> prices;
    int orderAfter;  // index of the tick that sends the order, -1 for none
  } cases[] = {
      {3, {3350, 3351, 3352, 3353, 3354, 3355}, 3},
      {2, {3350, 3351, 3350, 3351, 3351, 3352}, 5},
      {2, {3350, 3349, 3348, 3347}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    CScenario* scenario = module_->m_pfnOnLoad(fw_.get(), nullptr);
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->GetStatus(), 2);  // loaded, not started
    CStrategyParameterInfo* p = scenario->m_pStrategy->GetParameter("Ticks");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_nType, 1);
    *static_cast<int*>(p->m_pValue) = c.ticks;
    ASSERT_EQ(module_->m_pfnStrategyMain(fw_.get(), scenario), scenario);
    ASSERT_EQ(scenario->GetStatus(), 0);
    const int before = Inserts();
    for (std::size_t i = 0; i < c.prices.size(); ++i) {
      Tick(c.prices[i]);
      const int expected = c.orderAfter >= 0 && static_cast<int>(i) >= c.orderAfter ? 1 : 0;
      EXPECT_EQ(Inserts() - before, expected) << "tick " << i;
    }
    const std::vector<COrder> sent = Sent();
    if (c.orderAfter >= 0 && Inserts() == before + 1) {
      const COrder& o = sent.back();
      EXPECT_EQ(o.m_nSide, Zelv::Dealcore::sideBuy);
      EXPECT_EQ(o.m_nOpenClose, Zelv::Dealcore::ocOpen);
      EXPECT_EQ(o.m_dPrice, c.prices[c.orderAfter] + 1);  // the ask
      EXPECT_EQ(o.m_nQty, 1);
      EXPECT_EQ(o.m_strInstrumentID, "rb2510");
      EXPECT_EQ(o.m_nStrategyID, scenario->m_pStrategy->GetStrategyId());
    }
    delete scenario;  // stops it
  }
}

// The opening fill arms the strategy's stop under the fill price; a tick at
// the stop closes the position although the rule's falls were not reached.
TEST_F(SampleModuleTest, ArmsItsStopOnTheFillAndClosesWhenItIsHit) {
  scenario_ = module_->m_pfnStrategyMain(fw_.get(), nullptr);
  ASSERT_NE(scenario_, nullptr);
  CStrategy* s = scenario_->m_pStrategy;
  for (double p : {3350, 3351, 3352, 3353}) Tick(p);
  ASSERT_EQ(Inserts(), 1);
  const COrder open = Sent().back();
  ASSERT_EQ(s->m_mapStop[rb_].size(), 1u);
  CStop* stop = s->m_mapStop[rb_].front();
  EXPECT_EQ(stop->m_nStatus, CStop::stNew);

  Fill(open, 3354);
  EXPECT_DOUBLE_EQ(s->GetLongPosition(rb_), 1);
  EXPECT_EQ(stop->m_nStatus, CStop::stActive);
  EXPECT_DOUBLE_EQ(stop->m_dStopPrice, 3344);  // 10 ticks of 1 under the fill
  const int before = Inserts();
  Tick(3360);  // the stop trails up to 3350
  EXPECT_DOUBLE_EQ(stop->m_dStopPrice, 3350);
  Tick(3351);
  EXPECT_EQ(Inserts(), before);
  Tick(3350);  // one fall only: the stop closes
  EXPECT_EQ(stop->m_nStatus, CStop::stTriggered);
  ASSERT_EQ(Inserts(), before + 1);
  const COrder close = Sent().back();
  EXPECT_EQ(close.m_nSide, Zelv::Dealcore::sideSell);
  EXPECT_EQ(close.m_nOpenClose, Zelv::Dealcore::ocCloseToday);
  EXPECT_EQ(close.m_dPrice, 3349);  // the bid
  EXPECT_EQ(close.m_nQty, 1);
  EXPECT_TRUE(Logged("SampleStrategy：触及止损，最新价 3350.00"));
}

// Its lots are the fills of the orders it sent: a fill of an order it did
// not send, though the order carries its strategy and portfolio ids, of its
// instrument or of another, is not its own: the stop stays unarmed and the
// rule's falls sell nothing.
TEST_F(SampleModuleTest, CountsOnlyTheFillsOfTheOrdersItSent) {
  scenario_ = module_->m_pfnStrategyMain(fw_.get(), nullptr);
  ASSERT_NE(scenario_, nullptr);
  CStrategy* s = scenario_->m_pStrategy;
  const int cu = InstrumentRow(client_->GetProviderId(), "cu2508", "SHFE", 10);
  Tick(3350);
  ASSERT_EQ(s->m_mapStop[rb_].size(), 1u);
  const CStop* stop = s->m_mapStop[rb_].front();
  const struct Case {
    const char* symbol;
    int instrument;
    double price;
  } cases[] = {{"rb2510", rb_, 3351}, {"cu2508", cu, 78010}};
  int id = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    COrder other(client_->GetProviderId(), s->GetStrategyId(), c.symbol, "SHFE", s->GetPortfolioId(),
                 Zelv::Dealcore::sideBuy, Zelv::Dealcore::ocOpen, Zelv::Dealcore::hfSpeculation, c.price, 1,
                 Zelv::Dealcore::optLimitPrice, "", 0, 0);
    other.m_nID = ++id;
    other.m_InstrumentId = c.instrument;
    Fill(other, c.price);
    EXPECT_EQ(stop->m_nStatus, CStop::stNew);
  }
  const int before = Inserts();
  for (double p : {3349, 3348, 3347, 3346}) Tick(p);
  EXPECT_EQ(Inserts(), before);
}

// While its own order is working, a fill that is not of that order in its
// instrument is no lot of its: another order's in rb2510, one that names its
// order's id in another instrument, and a late fill of an order that has
// already ended while a newer one is in flight. Its own order's fill, last,
// does count: the stop is armed under it.
TEST_F(SampleModuleTest, WhileItsOrderWorksCountsOnlyThatOrdersFills) {
  scenario_ = module_->m_pfnStrategyMain(fw_.get(), nullptr);
  ASSERT_NE(scenario_, nullptr);
  CStrategy* s = scenario_->m_pStrategy;
  const int cu = InstrumentRow(client_->GetProviderId(), "cu2508", "SHFE", 10);
  ASSERT_EQ(s->m_mapStop[rb_].size(), 1u);
  const CStop* stop = s->m_mapStop[rb_].front();
  auto rise = [&](double from) {
    for (double p = from; p < from + 4; ++p) Tick(p);
  };
  auto cancel = [&](const COrder& order) {
    Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<Zelv::Dealcore::CExecutionReport>(
        mtExecutionReport, 0, Zelv::Dealcore::ertCanceled);
    COrder o(order);
    o.m_nStatus = '5';
    o.m_LeavesQty = 0;
    RecordOf<Zelv::Dealcore::CExecutionReport>(msg)->SetOrder(o);
    fw_->m_pMsgManager->DispatchAndRelease(msg);
  };
  // The first order goes and is cancelled unfilled; the second is in flight.
  rise(3350);
  ASSERT_EQ(Inserts(), 1);
  const COrder first = Sent().back();
  cancel(first);
  rise(3360);
  ASSERT_EQ(Inserts(), 2);
  const COrder working = Sent().back();
  ASSERT_NE(working.m_nID, first.m_nID);

  COrder other(working);
  other.m_nID = working.m_nID + 100;
  COrder elsewhere(working);
  elsewhere.m_strInstrumentID = "cu2508";
  elsewhere.m_InstrumentId = cu;
  const struct Case {
    const char* what;
    const COrder* order;
  } cases[] = {{"another order", &other}, {"its order's id in another instrument", &elsewhere},
               {"a late fill of its ended order", &first}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(*c.order, c.order->m_dPrice, false);
    EXPECT_EQ(stop->m_nStatus, CStop::stNew);
  }

  Fill(working, working.m_dPrice);
  EXPECT_EQ(stop->m_nStatus, CStop::stActive);
}

// A close the broker refuses because the lots are gone (the trader closed
// them by hand) ends the strategy's count of them, said once, and the close
// is not sent again: the next falls sell nothing, and the next rises open
// anew. Any other refusal leaves its lot: the next falls close it again.
TEST_F(SampleModuleTest, AfterACloseRefusedForWantOfLotsItHoldsNothingOfItsOwn) {
  const struct Case {
    const char* reason;
    bool lotsGone;
  } cases[] = {{"可平仓位不足", true}, {"报单价格超出涨跌停板", false}};
  const std::string said = "SampleStrategy：平仓被拒绝（可平仓位不足），不再计入本策略持仓 1 手";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    CScenario* scenario = module_->m_pfnStrategyMain(fw_.get(), nullptr);
    ASSERT_NE(scenario, nullptr);
    const int first = Inserts();
    for (double p : {3350, 3351, 3352, 3353}) Tick(p);
    ASSERT_EQ(Inserts(), first + 1);
    Fill(Sent().back(), 3354);
    for (double p : {3352, 3351, 3350}) Tick(p);
    ASSERT_EQ(Inserts(), first + 2);
    const COrder close = Sent().back();
    ASSERT_EQ(close.m_nOpenClose, Zelv::Dealcore::ocCloseToday);
    const int saidBefore = TimesLogged(said);
    Refuse(close, c.reason);

    for (double p : {3349, 3348, 3347}) Tick(p);
    if (c.lotsGone) {
      EXPECT_EQ(Inserts(), first + 2) << "the same close again";
      for (double p : {3348, 3349, 3350}) Tick(p);
      ASSERT_EQ(Inserts(), first + 3);
      EXPECT_EQ(Sent().back().m_nOpenClose, Zelv::Dealcore::ocOpen);
    } else {
      ASSERT_EQ(Inserts(), first + 3);
      EXPECT_EQ(Sent().back().m_nOpenClose, Zelv::Dealcore::ocCloseToday);
      EXPECT_EQ(Sent().back().m_nQty, 1);
    }
    EXPECT_EQ(TimesLogged(said) - saidBefore, c.lotsGone ? 1 : 0);
    delete scenario;  // stops it
  }
}

}  // namespace
