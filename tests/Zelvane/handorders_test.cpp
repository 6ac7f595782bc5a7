// zelv-sanitize: asan tsan
// The trader's own orders beside a running strategy: the sample strategy
// module runs on rb2510 on the simulated broker's default account
// (yesterday's rb2510 long 5 and m2509 short 3) and is the first strategy
// of the process; a buy of another instrument sent from the order ticket
// fills. The strategy takes no part in it: its book, its orders and its
// log stay as they were, it sends nothing, and the trading database holds
// the order under no strategy and no portfolio.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Paneframe/PaneViews.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "SimTerminal.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "wincompat/Assert.h"
#include "wincompat/Codepage.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;

// What reaches the user-interface thread: the latest tick price of each
// instrument, the orders done, and the log lines.
class Watch : public CUIMsgSink {
 public:
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override {
    if (pMsg->GetType() == pw::mtDepthMarketData) {
      if (const auto* tick = pw::RecordOf<dc::CDepthMarketData>(pMsg)) last[tick->m_strInstrumentID] = tick->m_dPrice;
    } else if (const auto* order = pw::RecordOf<dc::COrder>(pMsg)) {
      if (pMsg->GetType() == pw::mtOrderDone) done.push_back(order->m_nID);
    }
  }
  void OnUILog(const std::string& line) override { log.push_back(line); }
  bool Done(int id) const {
    for (int d : done)
      if (d == id) return true;
    return false;
  }
  std::map<std::string, double> last;
  std::vector<int> done;
  std::vector<std::string> log;
};

// The framework's assertions on any thread (none is expected).
std::atomic<int> g_asserts{0};
void CountAssert(const char*, const char*, int) { ++g_asserts; }

class HandOrders : public ::testing::Test, protected SimTerminal {
 protected:
  HandOrders() : SimTerminal("sim://handorders") {}
  void SetUp() override {
    previous_ = wincompat::SetAssertHandler(&CountAssert);
    ASSERT_NO_FATAL_FAILURE(LoadDefaultSetup());
    ASSERT_NO_FATAL_FAILURE(MakeTerminal("HandOrders"));
    ASSERT_NO_FATAL_FAILURE(LogIn({{"rb2510", "SHFE"}, {"cu2508", "SHFE"}}));
    Dispatcher()->Subscribe(&watch_, {pw::mtDepthMarketData, pw::mtOrderDone});
    modules_ = std::make_unique<pw::CStrategyModuleManager>(framework_.get());
    module_ = modules_->LoadCPPStrategy(ZELV_SAMPLE_MODULE);
    ASSERT_NE(module_, nullptr) << modules_->GetLastError();
    modules_->AddModule(module_, "sample");
  }
  void TearDown() override {
    if (scenario_) scenario_->StopStrategy();
    delete scenario_;  // before the framework, as every host of a module scenario does
    if (document_) Dispatcher()->Unsubscribe(&watch_);
    EndTerminal();
    if (modules_) modules_->FreeAll();
    wincompat::SetAssertHandler(previous_);
  }
  // The market of the instrument set until the user-interface thread has
  // seen its tick at that last price: every handler of the framework,
  // strategies included, has taken it by then.
  bool Market(const char* id, double last, double bid, double ask) {
    auto seen = [&] {
      auto it = watch_.last.find(id);
      return it != watch_.last.end() && it->second == last;
    };
    return PumpUntil(Dispatcher(),
                     [&] { return setup_.engine->SetMarket(id, last, bid, ask) && PumpUntil(Dispatcher(), seen, 1); });
  }
  // The order inserts the broker was asked for.
  std::size_t Inserts() const {
    std::size_t n = 0;
    for (const simbroker::LogEntry& e : setup_.engine->RequestLog()) n += e.kind == simbroker::Req::OrderInsert;
    return n;
  }
  // The strategy's log lines (UTF-8, as a failure shows them).
  std::vector<std::string> StrategyLines() const {
    std::vector<std::string> lines;
    for (const std::string& l : watch_.log)
      if (l.find("SampleStrategy") != std::string::npos) lines.push_back(wincompat::GbkToUtf8(l));
    return lines;
  }

  wincompat::AssertHandler previous_ = nullptr;
  Watch watch_;
  std::unique_ptr<pw::CStrategyModuleManager> modules_;
  pw::CCPPStrategyModule* module_ = nullptr;
  pw::CScenario* scenario_ = nullptr;
};

TEST_F(HandOrders, AFillOfAnotherInstrumentFromTheTicketLeavesARunningStrategyAlone) {
  // The strategy started as the terminal starts one; it sees rb2510 at a
  // flat price (its rule buys after rises only).
  scenario_ = module_->m_pfnStrategyMain(framework_.get(), nullptr);
  ASSERT_NE(scenario_, nullptr);
  pw::CStrategy* strategy = scenario_->m_pStrategy;
  ASSERT_NE(strategy, nullptr);
  ASSERT_TRUE(Market("rb2510", 3350, 3349, 3351));
  ASSERT_TRUE(Market("cu2508", 78000, 77990, 78010));
  const int provider = trade_->GetProviderId();
  auto idOf = [&](const char* symbol) {
    const dc::CInstrument* i = framework_->m_pInstrumentManager->GetInstrumentBySymbol(provider, symbol);
    return i ? i->m_nID : -1;
  };
  const int rb = idOf("rb2510"), cu = idOf("cu2508");
  ASSERT_GE(rb, 0);
  ASSERT_GE(cu, 0);
  auto book = [&] {
    const std::unique_lock<std::mutex> turn = framework_->m_pMsgManager->HoldTurn();
    return std::vector<double>{strategy->GetLongPosition(rb), strategy->GetShortPosition(rb),
                               strategy->GetLongPosition(cu), strategy->GetShortPosition(cu)};
  };
  const std::vector<double> bookBefore = book();
  const std::vector<std::string> linesBefore = StrategyLines();
  ASSERT_FALSE(linesBefore.empty());  // its start
  const std::size_t insertsBefore = Inserts();

  // Bought by hand at the ask: it fills at once.
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  ticket.SetFields("cu2508", "SHFE", 0, 0, "78010", "1");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    return ticket.GetFollowedOrder() >= 0 && watch_.Done(ticket.GetFollowedOrder());
  })) << wincompat::GbkToUtf8(static_cast<LPCTSTR>(ticket.GetResultText()));
  const int hand = ticket.GetFollowedOrder();
  // The ticks after it reach the strategy.
  ASSERT_TRUE(Market("rb2510", 3349, 3348, 3350));
  ASSERT_TRUE(Market("rb2510", 3350, 3349, 3351));

  // Only the hand order went to the broker; the strategy's book and log are
  // as they were.
  EXPECT_EQ(Inserts(), insertsBefore + 1);
  EXPECT_EQ(book(), bookBefore);
  EXPECT_EQ(StrategyLines(), linesBefore);
  // The database holds the hand order under no strategy and no portfolio,
  // filled; the strategy has no order.
  std::vector<dc::COrder> orders;
  ASSERT_TRUE(framework_->m_pDataBaseProxy->GetOrder(provider, cu, -1, orders, 0));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].m_nID, hand);
  EXPECT_EQ(orders[0].m_nStrategyID, -1);
  EXPECT_EQ(orders[0].m_nPortfolioId, -1);
  EXPECT_EQ(orders[0].m_nStatus, dc::osAllTraded);
  std::vector<dc::COrder> own;
  EXPECT_FALSE(framework_->m_pDataBaseProxy->GetOrderByStrategy(strategy->GetStrategyId(), -1, false, 0, 0, own));
  EXPECT_TRUE(own.empty());
  // Nothing of the framework took the order's -1 for an index.
  EXPECT_EQ(g_asserts.load(), 0);
  ticket.DestroyWindow();
}

}  // namespace
