// zelv-sanitize: asan tsan
// The scenario: its thread, its service queue, the start parameter rule,
// bar requests by instrument code and by instrument (seen as the bars its
// strategy receives while ticks flow through the manager thread), and spread
// instruments by name.
#include "Plotwork/Strategy/Scenario.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "PlotworkTestSupport.h"
#include "LegsTestSupport.h"
#include "wincompat/AssertRecorder.h"

using namespace plotwork_test;
using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrument;
using Zelv::Plotwork::CScenario;
using Zelv::Plotwork::CSpreadInstrument;
using Zelv::Plotwork::CStrategy;
using Zelv::Plotwork::CStrategySession;

namespace {

// Keeps the bars (instrument, type, size) and counts the ticks it receives.
class BarStrategy : public CStrategy {
 public:
  explicit BarStrategy(CStrategySession* s) : CStrategy(s, "bars") {}
  using Bar = std::tuple<int, int, int>;
  void OnBar(CBarData* b) override {
    std::lock_guard<std::mutex> l(m_);
    bars_.emplace_back(b->m_nInstrumentID, b->m_nBarType, b->m_nBarSize);
  }
  void OnMarketData(CDepthMarketData*) override {
    std::lock_guard<std::mutex> l(m_);
    ++ticks_;
  }
  std::vector<Bar> Bars() const {
    std::lock_guard<std::mutex> l(m_);
    return bars_;
  }
  int Ticks() const {
    std::lock_guard<std::mutex> l(m_);
    return ticks_;
  }

 private:
  mutable std::mutex m_;
  std::vector<Bar> bars_;
  int ticks_ = 0;
};

// Notes on which thread Init and Run ran; Run starts the strategy.
class RecordingScenario : public CScenario {
 public:
  explicit RecordingScenario(Zelv::Plotwork::CFramework* fw) : CScenario(fw) {}
  void Init() override { Note("init"); }
  void Run() override {
    Note("run");
    StartStrategy(0);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> l(m_);
    return calls_;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> l(m_);
    return threads_;
  }

 private:
  void Note(const char* what) {
    std::lock_guard<std::mutex> l(m_);
    calls_.push_back(what);
    threads_.push_back(std::this_thread::get_id());
  }
  mutable std::mutex m_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
};

class ScenarioTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    tradeSession_ = std::make_unique<CStrategySession>(fw_.get());
    trade_ = std::make_unique<legs_test::StrategyTrade>(tradeSession_.get(), "u1");
    fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&ticks_);
  }
  void TearDown() override {
    delete scenario_;
    fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&ticks_);
    trade_.reset();
    tradeSession_.reset();
    FrameworkFixture::TearDown();
    while (Zelv::Util::CMsg* m = ticks_.Pop()) delete m;
  }
  // A scenario with a bar strategy; Run (from RunThread) starts it.
  RecordingScenario* MakeScenario() {
    scenario_ = new RecordingScenario(fw_.get());
    strategy_ = new BarStrategy(scenario_->GetSession());
    scenario_->m_pStrategy = strategy_;
    return scenario_;
  }
  // An SHFE instrument of the trade provider, held by the instrument manager.
  CInstrument* NewInstrument(const std::string& symbol) {
    auto* inst = new CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    inst->m_nProviderId = trade_->GetProviderId();
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }
  // Ticks of the instruments every 20 seconds from 09:00:01, each one
  // handled by the manager thread and seen by the strategy before the next,
  // until the strategy has a bar of every one (at most 20 minutes); the
  // first bar of each, in the order of the instruments.
  std::vector<BarStrategy::Bar> FirstBars(const std::vector<int>& ids) {
    for (int k = 0; k < 60; ++k) {
      const int second = 20 * k + 1;
      clock_.Set(t0_ + second * kSec);  // the local clock follows: bars close by it
      for (int id : ids) {
        const int before = strategy_->Ticks();
        ticks_.Push(TickMsg(TickRecord(id, 9, second / 60, second % 60)));
        EXPECT_TRUE(WaitUntil([&] { return strategy_->Ticks() > before; }));
      }
      std::vector<BarStrategy::Bar> first;
      for (int id : ids) {
        for (const BarStrategy::Bar& b : strategy_->Bars()) {
          if (std::get<0>(b) != id) continue;
          first.push_back(b);
          break;
        }
      }
      if (first.size() == ids.size()) return first;
    }
    return {};
  }

  // A trade provider that is a strategy: always past the strategies' tick gate.
  std::unique_ptr<CStrategySession> tradeSession_;
  std::unique_ptr<legs_test::StrategyTrade> trade_;
  Zelv::Util::CMsgQueue ticks_;
  RecordingScenario* scenario_ = nullptr;
  BarStrategy* strategy_ = nullptr;  // the scenario's
};

// RunThread(false): Init then Run on a scenario thread of its own, once
// while it lives; the thread ends with the session, so the scenario goes
// at once after a stop. RunThread(true): the same on the caller's thread,
// which it holds until the session stops.
TEST_F(ScenarioTest, RunThreadRunsInitAndRunAndWaitsForTheSessionToStop) {
  RecordingScenario* s = MakeScenario();
  s->RunThread(false);
  s->RunThread(false);  // the thread lives: nothing more
  ASSERT_TRUE(WaitUntil([&] { return s->GetStatus() == 0; }));
  EXPECT_EQ(s->Calls(), (std::vector<std::string>{"init", "run"}));
  for (std::thread::id id : s->Threads()) EXPECT_NE(id, std::this_thread::get_id());
  s->StopStrategy();
  EXPECT_EQ(s->GetStatus(), 2);
  delete scenario_;  // joins the scenario thread
  scenario_ = nullptr;

  s = MakeScenario();
  std::thread::id caller;
  std::atomic<bool> returned{false};
  std::thread t([&] {
    caller = std::this_thread::get_id();
    s->RunThread(true);
    returned.store(true);
  });
  ASSERT_TRUE(WaitUntil([&] { return s->GetStatus() == 0; }));
  EXPECT_FALSE(returned.load()) << "returned while the session runs";
  s->StopStrategy();
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
  t.join();
  EXPECT_EQ(s->Threads(), (std::vector<std::thread::id>{caller, caller}));
  EXPECT_EQ(s->m_pThread, nullptr);
}

// Two calls, one queue: the first registers it with the service pipe, the
// second finds it; what is pushed onto it is handled by the manager thread
// like any other message (the logger sees it).
TEST_F(ScenarioTest, TheServiceQueueIsRegisteredOnceAndHandledByTheManagerThread) {
  RecordingScenario* s = MakeScenario();
  Zelv::Util::CMsgQueue* q = s->GetServiceQueue();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(s->GetServiceQueue(), q);
  RecordingScenario other(fw_.get());
  EXPECT_EQ(other.GetServiceQueue(), q);
  EXPECT_EQ(fw_->m_pMsgBus->GetServicePipe()->GetQueueCount(), 1);

  auto* msg = new Zelv::Util::CMsg(90, 64, false, 0);
  std::strcpy(msg->GetData(), "through the service queue");
  q->Push(msg);
  EXPECT_TRUE(journal_.WaitFor([](const std::vector<Seen>& seen) {
    for (const Seen& e : seen)
      if (e.type == 90 && e.text == "through the service queue") return true;
    return false;
  }));
}

// The start parameter: a number above 0 becomes the session's, 0 keeps it;
// a start without a strategy does nothing; a stop of a stopped scenario
// does nothing; a stopped scenario starts again under a new session id.
TEST_F(ScenarioTest, StartsKeepOrSetTheParameterAndStartAgainAfterAStop) {
  RecordingScenario bare(fw_.get());
  bare.StartStrategy(7);
  EXPECT_EQ(bare.GetStatus(), 2) << "no strategy: nothing starts";
  EXPECT_EQ(bare.GetSession()->m_nParam, 1);
  bare.StopStrategy();
  EXPECT_EQ(bare.GetStatus(), 2);

  RecordingScenario* s = MakeScenario();
  struct Case {
    const char* name;
    std::function<void()> start;
    int param;
  } cases[] = {
      {"strategy, 0", [&] { s->StartStrategy(strategy_, 0); }, 1},
      {"strategy, 5", [&] { s->StartStrategy(strategy_, 5); }, 5},
      {"strategy", [&] { s->StartStrategy(strategy_); }, 5},
      {"number 0", [&] { s->StartStrategy(0); }, 5},
      {"number 7", [&] { s->StartStrategy(7); }, 7},
  };
  std::vector<int> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    EXPECT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetSession()->m_nParam, c.param);
    EXPECT_EQ(s->GetSession()->m_pStrategy, strategy_);
    ids.push_back(s->GetSession()->GetSessionId());
    EXPECT_GE(ids.back(), 0);
    s->StopStrategy();
    EXPECT_EQ(s->GetStatus(), 2);
    EXPECT_EQ(s->GetSession()->GetSessionId(), -1);
  }
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]) << "a new id at each start";
}

// Both bar requests, made from the test's thread while the strategy runs
// and ticks flow: by instrument code through the default trade provider,
// and by instrument; the strategy receives the bars of each (type, size).
TEST_F(ScenarioTest, BarsRequestedByCodeAndByInstrumentReachTheStrategy) {
  wincompat::AssertRecorder asserts;
  RecordingScenario* s = MakeScenario();
  CInstrument* byCode = NewInstrument("rb1610");
  CInstrument* byPointer = NewInstrument("cu1610");
  EXPECT_FALSE(s->AddBar("rb1610", "SHFE", Zelv::Dealcore::btTime, 60)) << "no default trade provider yet";
  EXPECT_FALSE(s->AddBar(nullptr, Zelv::Dealcore::btTime, 60));
  EXPECT_EQ(asserts.count(), 1u);

  s->m_pTradeProvider = trade_.get();
  s->GetSession()->AddTradeProvider(trade_.get(), true, false);
  s->RunThread(false);
  ASSERT_TRUE(WaitUntil([&] { return s->GetStatus() == 0; }));
  ASSERT_TRUE(strategy_->AddInstrument(byCode));
  ASSERT_TRUE(strategy_->AddInstrument(byPointer));

  EXPECT_TRUE(s->AddBar("rb1610", "SHFE", Zelv::Dealcore::btTime, 60));
  EXPECT_TRUE(s->AddBar(byPointer, Zelv::Dealcore::btTime, 20));
  EXPECT_EQ(FirstBars({byCode->m_nID, byPointer->m_nID}),
            (std::vector<BarStrategy::Bar>{{byCode->m_nID, Zelv::Dealcore::btTime, 60},
                                           {byPointer->m_nID, Zelv::Dealcore::btTime, 20}}));
  s->StopStrategy();
}

// By name, only a spread: the one the scenario added is found; a plain
// instrument of that symbol or an unknown name answers null.
TEST_F(ScenarioTest, SpreadInstrumentsByName) {
  RecordingScenario* s = MakeScenario();
  NewInstrument("rb1610");
  EXPECT_EQ(s->GetSpreadInstrumentByName("rb1610"), nullptr);
  EXPECT_EQ(s->GetSpreadInstrumentByName("rb1610-rb1701"), nullptr);
  CSpreadInstrument* spread = s->AddSpreadInstrument("rb1610-rb1701", 0);
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(s->GetSpreadInstrumentByName("rb1610-rb1701"), spread);
}

}  // namespace
