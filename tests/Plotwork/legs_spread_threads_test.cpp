// zelv-sanitize: asan tsan
// Spread instances added on the test thread while the legs' ticks arrive on
// the message-manager thread: each instance sees init, then start, then
// ticks (none before its start), and all of it is freed with the parent.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/MsgQueue.h"
#include "LegsTestSupport.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/SpreadStrategy.h"
#include "PlotworkTestSupport.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CLeg;

// Each instance keeps its own lines under the log's lock.
class Arb : public CSpreadInstrumentStrategyImpl {
 public:
  Arb(CStrategySession* s, std::string name) : CSpreadInstrumentStrategyImpl(s, std::move(name)) {}
  CSpreadInstrumentStrategy* CreateInstance(CStrategySession* s, std::string name) override {
    return new Arb(s, std::move(name));
  }
  void OnStrategyInit() override { log.Add("init"); }
  void OnStrategyStart() override { log.Add("start"); }
  void OnLegMarketData(CLeg* leg, Zelv::Dealcore::CDepthMarketData*) override {
    // The line is written before the counter rises, so whoever reads ticks >= 2 can count on two
    // tick lines being in the log.
    log.Add("tick:" + std::to_string(leg->m_nLegId.load()));
    ticks.fetch_add(1);
  }
  legs_test::Log log;
  // Raised on the message-manager thread and polled by the test thread, hence atomic.
  std::atomic<int> ticks{0};
};

class SpreadThreadsTest : public plotwork_test::FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    // Connects queue_ to the market data pipe, the way by which the feeder's ticks reach the
    // strategies.
    fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&queue_);
    session_ = std::make_unique<CStrategySession>(fw_.get());
    session_->AddMarketDataProvider(&md_, false);
    trade_ = std::make_unique<legs_test::StrategyTrade>(session_.get(), "u1");
    fw_->m_pTradeProviderManager->AddProvider(trade_.get());
    session_->AddTradeProvider(trade_.get(), true, false);
  }
  // The message manager stops first, so its thread no longer reads queue_ or calls a strategy
  // while these are taken apart. The queue and both providers are then detached while they still
  // exist, and the base comes last because the lines before it use the framework.
  void TearDown() override {
    fw_->m_pMsgManager->Stop();
    fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&queue_);
    fw_->m_pTradeProviderManager->UnRegisterProvider(trade_.get());
    fw_->m_pMarketDataProviderManager->UnRegisterProvider(&md_);
    session_.reset();
    trade_.reset();
    FrameworkFixture::TearDown();
  }
  CInstrument* NewInstrument(const std::string& symbol) {
    auto* inst = new CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    // Both legs name the one trade provider, so each spread in the test is served by the same
    // account.
    inst->m_nProviderId = trade_->GetProviderId();
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }

  Zelv::Util::CMsgQueue queue_;
  legs_test::Md md_;
  std::unique_ptr<CStrategySession> session_;
  std::unique_ptr<legs_test::StrategyTrade> trade_;
};

TEST_F(SpreadThreadsTest, InstancesAddedWhileLegTicksFlow) {
  CInstrument* a = NewInstrument("rb1610");
  CInstrument* b = NewInstrument("rb1701");
  auto parent = std::make_unique<Arb>(session_.get(), "Arb");
  session_->SetStrategy(parent.get());
  // Started without any instance, so every AddInstance below meets a running parent and has to run
  // init and start itself while ticks are arriving.
  fw_->m_pStrategySessionManager->StartStrategy(session_.get());
  ASSERT_TRUE(parent->IsRunning());

  std::atomic<bool> stop{false};
  // Captures the test's locals by reference, so it must be joined before they go out of scope.
  std::thread feeder([&] {
    // The last TickRecord argument cycles from 1 to 50: 0 gives 1, 49 gives 50, and 50 gives 1
    // again.
    int second = 0;
    while (!stop.load()) {
      for (CInstrument* leg : {a, b})
        queue_.Push(plotwork_test::TickMsg(plotwork_test::TickRecord(leg->m_nID, 9, 0, (second % 50) + 1)));
      ++second;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<Arb*> instances;
  // All twelve spreads share the same two legs, so once three are added a single tick of a is due
  // to three instances. The number in the symbol keeps the spreads apart.
  for (int i = 0; i < 12; ++i) {
    auto* spread = new CSpreadInstrument(fw_.get(), "rb1610-rb1701#" + std::to_string(i));
    ASSERT_TRUE(spread->AddLeg(a, 1, true, '0'));
    ASSERT_TRUE(spread->AddLeg(b, -1, false, '1'));
    ASSERT_TRUE(fw_->m_pInstrumentManager->AddInstrument(spread));
    auto* instance = new Arb(session_.get(), "i" + std::to_string(i));
    // On success the parent owns the instance; the vector below only borrows it.
    ASSERT_TRUE(parent->AddInstance(instance, spread));
    instances.push_back(instance);
    // Leaves time for up to about ten feeder rounds of 200 microseconds, so additions fall between
    // and during deliveries.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Must come before the feeder stops, or the last instances added might never see a tick.
  for (Arb* instance : instances)
    EXPECT_TRUE(plotwork_test::WaitUntil([&] { return instance->ticks.load() >= 2; })) << instance->GetName();
  stop.store(true);
  // After the join nothing is pushed any more, and only then is the session stopped.
  feeder.join();
  fw_->m_pStrategySessionManager->StopStragegy(session_.get());
  for (Arb* instance : instances) {
    SCOPED_TRACE(instance->GetName());
    std::vector<std::string> lines = instance->log.Get();
    // Ends the test before lines[0] and lines[1] could be read out of range. Init, start and two
    // awaited ticks make at least four lines.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "init");
    EXPECT_EQ(lines[1], "start");
    // rfind with position 0 matches only at the beginning of the line, so a second init or start,
    // or one arriving after a tick, fails here.
    for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("tick:", 0), 0u) << lines[i];
  }
  // Only after the loop above, because the pointers in instances and the logs inside them end
  // here.
  parent.reset();  // the instances go with it
}

}  // namespace
