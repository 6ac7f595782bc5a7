// zelv-sanitize: asan tsan
// Removing providers that a running strategy and its session hold while
// ticks flow: ticks come from a feeder thread inside a market-data adapter
// of a real market-data client, the strategy touches its providers at every
// tick, and the test thread removes the trade client (while the idle thread
// is inside a rate query of it) and then the market-data client (while the
// manager thread is inside a tick that uses it). Each is deleted only after
// that thread's turn, and nothing holds it afterwards. A provider that is a
// strategy is let go of but not deleted. Sessions that are stopped (not in
// the session manager) and scenario defaults let go of removed providers as
// well, while sessions and scenarios come and go on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"

using namespace plotwork_test;
using namespace provider_fakes;
using Zelv::Dealcore::CMarketDataProvider;
using Zelv::Dealcore::CProvider;
using Zelv::Dealcore::CTradeProvider;
using Zelv::Plotwork::CDurozEvovar;
using Zelv::Plotwork::CMarketDataClient;
using Zelv::Plotwork::CStrategySession;

namespace {

constexpr int kInstrument = 7;

// A one-shot gate: the thread that reaches it waits until the test opens it
// (at most 10 s).
class Gate {
 public:
  void Arm() { armed_.store(true); }
  // Called by the thread to be held.
  void PassIfArmed() {
    if (!armed_.exchange(false)) return;
    std::unique_lock<std::mutex> l(m_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait_for(l, std::chrono::seconds(10), [this] { return open_; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(10), [this] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::atomic<bool> armed_{false};
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};

std::atomic<int> g_liveMd{0};
std::atomic<int> g_liveTrade{0};
Gate* g_rateGate = nullptr;  // set by the test while the adapters live

// A market-data adapter whose vendor thread pushes a tick every 200 us from
// its start until it is destroyed.
class FeedingMd : public FakeMd {
 public:
  FeedingMd() : FakeMd(Script::kReady) { ++g_liveMd; }
  ~FeedingMd() override {
    Halt();
    --g_liveMd;
  }
  int Init(Zelv::Venuelink::MarketDataApiConnParam& p) override {
    const int r = FakeMd::Init(p);
    feeder_ = std::thread([this] {
      double price = 100;
      while (!stop_.load()) {
        AddMarketDataMsg(TickMsg(TickRecord(kInstrument, 9, 0, 0, price)));
        price += 1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    return r;
  }
  void Destory() override { Halt(); }

 private:
  void Halt() {
    stop_.store(true);
    if (feeder_.joinable()) feeder_.join();
  }
  std::atomic<bool> stop_{false};
  std::thread feeder_;
};

// A ready trade adapter whose rate query can hold the idle thread.
class GateTrade : public FakeTrade {
 public:
  GateTrade() : FakeTrade(Script::kReady) { ++g_liveTrade; }
  ~GateTrade() override { --g_liveTrade; }
  int ReqQryInstrumentCommissionRate(std::string id) override {
    if (g_rateGate != nullptr) g_rateGate->PassIfArmed();
    return FakeTrade::ReqQryInstrumentCommissionRate(id);
  }
};

Zelv::Venuelink::CMarketDataApi* MakeFeedingMd(int type) {
  return type == Zelv::Dealcore::ctCtp ? new FeedingMd : nullptr;
}
Zelv::Venuelink::CTradeApi* MakeGateTrade(int type) {
  return type == Zelv::Dealcore::ctCtp ? new GateTrade : nullptr;
}

// At every tick: looks its providers up and uses them; when its gate is
// armed, waits inside the tick and uses the market-data provider it looked
// up once more.
class HoldingStrategy : public Zelv::Plotwork::CStrategy {
 public:
  explicit HoldingStrategy(CStrategySession* s) : CStrategy(s, "holder") {}
  void DoMarketData(Zelv::Dealcore::CDepthMarketData* pTick) override {
    CMarketDataProvider* md = GetMarketDataProvider();
    CTradeProvider* trade = GetTradeProvider();
    if (md != nullptr) md->GetConnStatus();
    if (trade != nullptr) static_cast<CProvider*>(trade)->GetConnStatus();
    if (md != nullptr) tickGate.PassIfArmed();
    if (md != nullptr) md->GetConnStatus();
    ticks.fetch_add(1);
    if (md != nullptr) ticksWithMd.fetch_add(1);
    CStrategy::DoMarketData(pTick);
  }
  Gate tickGate;
  std::atomic<int> ticks{0};
  std::atomic<int> ticksWithMd{0};
};

// A provider that is a strategy (kind 9): it belongs to its scenario.
class StrategyProvider : public CTradeProvider {
 public:
  explicit StrategyProvider(bool* deleted)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CTradeProvider(Zelv::Dealcore::ctCtp), deleted_(deleted) {
    m_nKind = Zelv::Dealcore::pkSellSideStrategy;
    m_pConnectionInfo = NewInfo("sellside");
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  ~StrategyProvider() override {
    delete m_pConnectionInfo;
    *deleted_ = true;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override { ++disconnects; }
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return false; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }
  int disconnects = 0;

 private:
  bool* deleted_;
};

// Runs fn on a thread of its own; Done tells whether it has returned.
class Background {
 public:
  explicit Background(std::function<void()> fn) : t_([this, fn] {
    fn();
    done_.store(true);
  }) {}
  ~Background() { Join(); }
  bool Done() const { return done_.load(); }
  void Join() {
    if (t_.joinable()) t_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread t_;
};

class ProviderRemovalTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    prevMd_ = Zelv::Venuelink::CMarketDataApiProxy::SetAdapterFactory(&MakeFeedingMd);
    prevTrade_ = Zelv::Venuelink::CTradeApiProxy::SetAdapterFactory(&MakeGateTrade);
    g_rateGate = &rateGate_;
    MakeFramework(2);
    session_ = std::make_unique<CStrategySession>(fw_.get());
    strategy_ = std::make_unique<HoldingStrategy>(session_.get());
    session_->SetStrategy(strategy_.get());
  }
  void TearDown() override {
    if (session_->GetSessionId() >= 0) fw_->m_pStrategySessionManager->StopStragegy(session_.get());
    strategy_.reset();
    session_.reset();
    fw_.reset();
    g_rateGate = nullptr;
    Zelv::Venuelink::CMarketDataApiProxy::SetAdapterFactory(prevMd_);
    Zelv::Venuelink::CTradeApiProxy::SetAdapterFactory(prevTrade_);
    EXPECT_EQ(g_liveMd.load(), 0);
    EXPECT_EQ(g_liveTrade.load(), 0);
  }
  // The strategy has seen n more ticks with its market-data provider.
  bool SeesTicks(int n) {
    const int from = strategy_->ticksWithMd.load();
    return WaitUntil([&] { return strategy_->ticksWithMd.load() >= from + n; });
  }

  Gate rateGate_;
  std::unique_ptr<CStrategySession> session_;
  std::unique_ptr<HoldingStrategy> strategy_;
  Zelv::Venuelink::CMarketDataApiProxy::AdapterFactory prevMd_ = nullptr;
  Zelv::Venuelink::CTradeApiProxy::AdapterFactory prevTrade_ = nullptr;
};

TEST_F(ProviderRemovalTest, ConnectionProvidersLeaveEveryHolderAndDieAfterTheThreadsTurns) {
  auto* trade = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(trade->Connect(NewInfo("u1")), 0);
  auto* md = new CMarketDataClient(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(md->Connect(NewInfo("u1")), 0);
  ASSERT_TRUE(WaitUntil([md] { return md->IsConnected(); }));
  const int tradeId = trade->m_nProviderId, mdId = md->m_nProviderId;
  CSubscribeInstrument set = Instruments(0, 3);
  ASSERT_TRUE(fw_->m_pSubscriptionManager->AddSubscribe(mdId, &set));
  session_->AddTradeProvider(trade, true, false);
  session_->AddMarketDataProvider(md, false);
  strategy_->SetTradeProvider(trade);
  strategy_->SetMarketDataProvider(md);
  fw_->m_pStrategySessionManager->StartStrategy(session_.get());
  ASSERT_TRUE(SeesTicks(50));

  // The idle thread is held inside a rate query of the trade client.
  auto* tradeApi = static_cast<FakeTrade*>(trade->GetTradeApiProxy()->GetApi());
  tradeApi->m_tLastRequestTime = static_cast<std::int32_t>(t0_ / kSec - 10);
  rateGate_.Arm();
  trade->AddQueryCommission("rb1610");
  ASSERT_TRUE(rateGate_.WaitEntered());
  {
    Background remove([&] { fw_->m_pTradeProviderManager->RemoveProvider(trade); });
    // Ticks go on; the client is let go of but lives while the idle thread
    // is inside its turn.
    ASSERT_TRUE(WaitUntil([&] { return session_->GetDefaultTradeProvider() == nullptr; }));
    ASSERT_TRUE(SeesTicks(20));
    EXPECT_FALSE(remove.Done());
    EXPECT_EQ(g_liveTrade.load(), 1);
    rateGate_.Open();
    remove.Join();
  }
  EXPECT_EQ(g_liveTrade.load(), 0);
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(tradeId), nullptr);
  EXPECT_FALSE(session_->ContainTradeProvider(tradeId));
  EXPECT_EQ(session_->GetTradeProvider(-1), nullptr);
  EXPECT_EQ(strategy_->m_pTradeProvider, nullptr);
  EXPECT_EQ(strategy_->GetTradeProvider(), nullptr);

  // The manager thread is held inside a tick that uses the market-data
  // client.
  ASSERT_TRUE(SeesTicks(20));
  strategy_->tickGate.Arm();
  ASSERT_TRUE(strategy_->tickGate.WaitEntered());
  {
    Background remove([&] { fw_->m_pMarketDataProviderManager->RemoveProvider(md); });
    ASSERT_TRUE(WaitUntil([&] { return !session_->ContainMarketDataProvider(mdId); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(remove.Done());
    EXPECT_EQ(g_liveMd.load(), 1);  // its adapter still feeds
    strategy_->tickGate.Open();
    remove.Join();
  }
  EXPECT_EQ(g_liveMd.load(), 0);
  EXPECT_EQ(fw_->m_pMarketDataProviderManager->GetProviderById(mdId), nullptr);
  EXPECT_EQ(fw_->m_pMarketDataProviderManager->GetProviderSize(), 0);
  EXPECT_EQ(session_->GetMarketDataProvider(-1), nullptr);
  EXPECT_EQ(strategy_->m_pMarketDataProvider, nullptr);
  EXPECT_EQ(strategy_->GetMarketDataProvider(), nullptr);
  // Its subscriptions are forgotten with it.
  EXPECT_EQ(fw_->m_pSubscriptionManager->GetSubscribeMarketData(mdId), nullptr);
  // No tick reaches the strategy with a provider any more.
  const int seen = strategy_->ticksWithMd.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(strategy_->ticksWithMd.load(), seen);
}

TEST_F(ProviderRemovalTest, AStrategyProviderIsLetGoOfButNotDeleted) {
  bool deleted = false;
  auto sellSide = std::make_unique<StrategyProvider>(&deleted);
  const int id = sellSide->m_nProviderId;
  session_->AddTradeProvider(sellSide.get(), true, false);
  strategy_->SetTradeProvider(sellSide.get());  // registers it too
  ASSERT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(id), sellSide.get());
  fw_->m_pStrategySessionManager->StartStrategy(session_.get());

  fw_->m_pTradeProviderManager->RemoveProvider(sellSide.get());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(sellSide->disconnects, 0);
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(id), nullptr);
  EXPECT_FALSE(session_->ContainTradeProvider(id));
  EXPECT_EQ(session_->GetDefaultTradeProvider(), nullptr);
  EXPECT_EQ(strategy_->m_pTradeProvider, nullptr);
  // Removing it again, or removing everything, does not reach it.
  fw_->m_pTradeProviderManager->RemoveProvider(sellSide.get());
  fw_->RemoveAllProvider();
  EXPECT_FALSE(deleted);
  sellSide.reset();
  EXPECT_TRUE(deleted);
}

class IdleScenario : public Zelv::Plotwork::CScenario {
 public:
  using CScenario::CScenario;
  void Run() override {}
};

TEST_F(ProviderRemovalTest, StoppedSessionsAndScenarioDefaultsLetGoToo) {
  bool deleted = false;
  auto sellSide = std::make_unique<StrategyProvider>(&deleted);
  const int id = sellSide->m_nProviderId;
  fw_->m_pTradeProviderManager->AddProvider(sellSide.get());
  // The fixture's session was never started; a second one ran and stopped.
  session_->AddTradeProvider(sellSide.get(), true, false);
  strategy_->SetTradeProvider(sellSide.get());
  CStrategySession stopped(fw_.get());
  HoldingStrategy stoppedStrategy(&stopped);
  stopped.SetStrategy(&stoppedStrategy);
  stopped.AddTradeProvider(sellSide.get(), true, false);
  stoppedStrategy.SetTradeProvider(sellSide.get());
  fw_->m_pStrategySessionManager->StartStrategy(&stopped);
  fw_->m_pStrategySessionManager->StopStragegy(&stopped);
  ASSERT_EQ(stopped.GetStatus(), 2);
  CMarketDataClient md(fw_.get(), Zelv::Dealcore::ctCtp);  // never connected
  IdleScenario scenario(fw_.get());
  scenario.m_pTradeProvider = sellSide.get();
  scenario.m_pMarketDataProvider = &md;

  // Sessions and scenarios of this framework come and go meanwhile.
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      CStrategySession s(fw_.get());
      s.AddTradeProvider(sellSide.get(), true, false);
      IdleScenario sc(fw_.get());
      sc.m_pTradeProvider = sellSide.get();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fw_->m_pTradeProviderManager->RemoveProvider(sellSide.get());
  stop.store(true);
  churn.join();

  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(id), nullptr);
  for (CStrategySession* s : {session_.get(), &stopped}) {
    EXPECT_FALSE(s->ContainTradeProvider(id));
    EXPECT_EQ(s->GetDefaultTradeProvider(), nullptr);
  }
  EXPECT_EQ(strategy_->m_pTradeProvider, nullptr);
  EXPECT_EQ(stoppedStrategy.m_pTradeProvider, nullptr);
  EXPECT_EQ(scenario.m_pTradeProvider.load(), nullptr);
  EXPECT_EQ(scenario.GetTradeProvider(-1), nullptr);
  // Another provider stays the scenario's default.
  EXPECT_EQ(scenario.m_pMarketDataProvider.load(), &md);
  EXPECT_FALSE(deleted);
}

}  // namespace
