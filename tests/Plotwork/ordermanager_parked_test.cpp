// zelv-sanitize: asan tsan
// Local conditional orders on the tick road: the framework's tick handler
// lets the parked-order manager send the orders whose condition the new
// quote meets before the strategies see the tick; a triggered order that
// cannot be sent is reported once and freed; parked orders added from
// another thread while ticks flow are each sent once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Dealcore/basedata/ParkedOrder.h"
#include "Dealcore/util/MsgQueue.h"
#include "OrderTestSupport.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/Strategy/Strategy.h"

using namespace order_test;
namespace dc = Zelv::Dealcore;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::COrderCondition;
using Zelv::Dealcore::CParkedOrder;
using Zelv::Plotwork::CStrategySession;

namespace {

// Notes, for every tick it sees, how many commands the broker had by then.
class TickWatcher : public Zelv::Plotwork::CStrategy {
 public:
  TickWatcher(CStrategySession* s, std::shared_ptr<BrokerState> broker)
      : CStrategy(s, "watcher"), broker_(std::move(broker)) {}
  void DoMarketData(CDepthMarketData* d) override {
    std::lock_guard<std::mutex> l(m_);
    seen_.push_back({d->m_dPrice, broker_->Sent().size()});
  }
  struct Seen {
    double price;
    std::size_t sentBefore;
  };
  std::vector<Seen> Get() {
    std::lock_guard<std::mutex> l(m_);
    return seen_;
  }

 private:
  std::shared_ptr<BrokerState> broker_;
  std::mutex m_;
  std::vector<Seen> seen_;
};

class ParkedRoadTest : public OrderFixture {
 protected:
  void SetUp() override {
    OrderFixture::SetUp();
    rb_ = Instrument(p_, "rb1705", "SHFE", 1);
    session_ = std::make_unique<CStrategySession>(fw_.get());
    watcher_ = std::make_unique<TickWatcher>(session_.get(), broker_);
    session_->SetStrategy(watcher_.get());
    fw_->m_pStrategySessionManager->StartStrategy(session_.get());
  }
  void TearDown() override {
    fw_->m_pStrategySessionManager->StopStragegy(session_.get());
    watcher_.reset();
    session_.reset();
    OrderFixture::TearDown();
  }
  Zelv::Plotwork::CParkedOrderManager& Parked() { return *fw_->m_pParkedOrderManager; }

  // A local conditional buy of rb1705: sent when the last price is at or
  // above the trigger.
  bool Park(double trigger, int provider = -2, const std::string& symbol = "rb1705", int qty = 1) {
    std::unique_ptr<COrder> o(NewOrder(symbol, "SHFE", '0', '0', 0, qty, '2', provider));
    o->m_InstrumentId = rb_;
    COrderCondition c;
    c.m_nPriceField = dc::cpfLastPrice;
    c.m_nCompare = dc::ccGreaterEqual;
    c.m_dTriggerPrice = trigger;
    return Parked().AddNewParkedOrder(o.get(), 3, 0, &c);
  }
  CDepthMarketData TickAt(double last) {
    CDepthMarketData d = plotwork_test::TickRecord(rb_, 9, 0, 1, last);
    d.m_strInstrumentID = "rb1705";
    return d;
  }
  // The tick handled as the message-manager thread handles message 78.
  void Tick(double last) { fw_->m_pMsgManager->DispatchAndRelease(plotwork_test::TickMsg(TickAt(last))); }

  int rb_ = -1;
  std::unique_ptr<CStrategySession> session_;
  std::unique_ptr<TickWatcher> watcher_;
};

TEST_F(ParkedRoadTest, TickMeetingTheConditionSendsTheOrderBeforeStrategiesSeeIt) {
  ASSERT_TRUE(Park(100));
  ASSERT_TRUE(Park(100, offline_));  // its account is not connected: it waits
  Tick(99.5);
  EXPECT_TRUE(broker_->Sent().empty());
  EXPECT_EQ(Parked().GetLocalOrderCount(), 2);

  log_.Clear();
  Tick(100);
  auto sent = broker_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].m_order.m_nProviderId, p_);
  EXPECT_EQ(sent[0].m_order.m_dPrice, 100);  // the trigger price
  EXPECT_EQ(sent[0].m_order.m_InstrumentId, rb_);
  // The send road's events, the parked orders' change, then the tick (the
  // logger sees a message after its handler).
  EXPECT_EQ(log_.Types(), (std::vector<int>{53, 68, 54, Zelv::Plotwork::mtParkedOrderChanged, 78}));
  EXPECT_EQ(Parked().GetLocalOrderCount(), 1);
  std::vector<CParkedOrder> done;
  Parked().GetParkedOrderByType(3, done, -1, -1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].m_nProviderId, p_);
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 1);

  // Later ticks send nothing again.
  Tick(101);
  EXPECT_EQ(broker_->Sent().size(), 1u);

  auto seen = watcher_->Get();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].sentBefore, 0u);
  EXPECT_EQ(seen[1].price, 100);
  EXPECT_EQ(seen[1].sentBefore, 1u);  // already sent when the strategy saw the triggering tick
}

TEST_F(ParkedRoadTest, TriggeredOrderThatCannotBeSentIsReportedOnceAndFreed) {
  struct Case {
    const char* name;
    const char* symbol;
    bool brokerRefuses;
    const char* managerLine;  // the order manager's own line
  } cases[] = {
      {"broker refuses", "rb1705", true, "报单发送失败,"},
      {"unknown instrument", "zz9999", false, "报单合约不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    broker_->answer = [&c](int, const CExecutionCommond&) { return !c.brokerRefuses; };
    ASSERT_TRUE(Park(100, -2, c.symbol));
    log_.Clear();
    Tick(100);
    EXPECT_EQ(log_.Count(62), 1);
    auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(c.managerLine, 0), 0u);
    EXPECT_EQ(lines[1].rfind("条件单发送失败,", 0), 0u);
    // It leaves the waiting list and is not tried again.
    EXPECT_EQ(Parked().GetLocalOrderCount(), 0);
    Tick(101);
    EXPECT_EQ(log_.Count(62), 1);
    EXPECT_EQ(Orders()->GetKeptOrderCount(), 0);
  }
}

// The facade adds parked orders from its own thread while the
// message-manager thread handles ticks; each order is sent exactly once.
TEST_F(ParkedRoadTest, ParkedOrdersAddedWhileTicksFlowAreEachSentOnce) {
  Zelv::Util::CMsgQueue md;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  constexpr int kOrders = 200;
  std::atomic<bool> stop{false};
  std::thread ticks([&] {
    double last = 99;
    while (!stop.load()) {
      // A bounded backlog: the manager thread keeps up however slow it runs
      // (a sanitizer, a busy machine), so the queue drains at the end.
      if (md.GetSize() < 32) {
        last = last >= 101 ? 99 : last + 1;
        md.Push(plotwork_test::TickMsg(TickAt(last)));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  int added = 0;
  for (int i = 0; i < kOrders; ++i) {
    added += Park(100, -2, "rb1705", i + 1);
    std::vector<CParkedOrder> waiting;
    Parked().GetLocalConditionOrder(rb_, waiting);
  }
  EXPECT_EQ(added, kOrders);
  EXPECT_TRUE(plotwork_test::WaitUntil([&] { return broker_->Sent().size() >= kOrders && Parked().GetLocalOrderCount() == 0; }));
  stop.store(true);
  ticks.join();
  // Whatever is still queued is handled before the check.
  EXPECT_TRUE(plotwork_test::WaitUntil([&] { return md.Empty(); }));
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);

  auto sent = broker_->Sent();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kOrders));
  std::vector<int> qty(kOrders + 1, 0);
  for (const auto& s : sent) ++qty[s.m_order.m_nQty];
  for (int q = 1; q <= kOrders; ++q) EXPECT_EQ(qty[q], 1) << "quantity " << q;
  std::vector<CParkedOrder> done;
  Parked().GetParkedOrderByType(3, done, -1, -1);
  EXPECT_EQ(done.size(), static_cast<std::size_t>(kOrders));
}

}  // namespace
