// zelv-sanitize: asan tsan
// The framework root's order of construction and destruction, seen through
// what each step leaves behind: every member exists once the constructor
// returns; at shut-down a scenario deleted first stops its strategy, then
// the idle thread has ended before message 82, the bus is cleared and
// stopped at 82 while the providers are still registered, the market-data
// providers are disconnected and deleted before the trade providers, and
// message 86 comes last while the manager thread is still there to be
// joined.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/InnerFunc.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"
#include "prefstore/GlobalSetting.h"

using namespace plotwork_test;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Plotwork::CFramework;
using Zelv::Util::CMsg;

namespace {

// Connection providers that note their disconnection and deletion.
class ProbeTrade : public Zelv::Dealcore::CTradeProvider {
 public:
  ProbeTrade(Journal& j, std::string name)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CTradeProvider(Zelv::Dealcore::ctCtp), j_(j), name_(std::move(name)) {
    m_pConnectionInfo = provider_fakes::NewInfo(name_);
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  ~ProbeTrade() override {
    j_.Add(0, name_ + " deleted");
    delete m_pConnectionInfo;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {
    j_.Add(0, name_ + " disconnect");
    m_nConnStatus = 0;
  }
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return false; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }

 private:
  Journal& j_;
  std::string name_;
};

class ProbeMarketData : public Zelv::Dealcore::CMarketDataProvider {
 public:
  ProbeMarketData(Journal& j, std::string name)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp), j_(j),
        name_(std::move(name)) {
    m_pConnectionInfo = provider_fakes::NewInfo(name_);
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  ~ProbeMarketData() override {
    j_.Add(0, name_ + " deleted");
    delete m_pConnectionInfo;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {
    j_.Add(0, name_ + " disconnect");
    m_nConnStatus = 0;
  }
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(Zelv::Dealcore::CInstrumentLongCode&) override {}
  void Subscribe(Zelv::Dealcore::CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}

 private:
  Journal& j_;
  std::string name_;
};

// Notes, at messages 82 and 86, the state of the framework's members.
class StateLogger : public Zelv::Util::CMsgLogger {
 public:
  StateLogger(Journal& j, CFramework* fw) : j_(j), fw_(fw) {}
  void OnMsg(CMsg* pMsg) override {
    const int type = pMsg->GetType();
    if (type != 82 && type != 86) return;
    char text[160];
    std::snprintf(text, sizeof text, "%d idle=%d/%d manager=%d thread=%d timers=%d md=%d trade=%d", type,
                  fw_->m_nIdleState.load(), fw_->m_pIdleThread != nullptr ? 1 : 0, fw_->m_pMsgManager->GetStatus(),
                  fw_->m_pMsgManager->GetThreadState(), fw_->m_pLocalTime->GetTimerQueue()->Empty() ? 0 : 1,
                  fw_->m_pMarketDataProviderManager->GetProviderSize(), fw_->m_pTradeProviderManager->GetProviderSize());
    j_.Add(type, text);
  }
  void OnLog(std::string) override {}

 private:
  Journal& j_;
  CFramework* fw_;
};

class JournalStrategy : public Zelv::Plotwork::CStrategy {
 public:
  JournalStrategy(Zelv::Plotwork::CStrategySession* s, Journal& j) : CStrategy(s, "s"), j_(j) {}
  ~JournalStrategy() override { j_.Add(0, "strategy deleted"); }
  void DoStart() override {
    j_.Add(0, "strategy start");
    CStrategy::DoStart();
  }
  void DoStop() override {
    j_.Add(0, "strategy stop");
    CStrategy::DoStop();
  }

 private:
  Journal& j_;
};

class IdleScenario : public Zelv::Plotwork::CScenario {
 public:
  using CScenario::CScenario;
  void Run() override {}
};

std::vector<std::string> Texts(const std::vector<Seen>& seen) {
  std::vector<std::string> out;
  for (const Seen& s : seen) out.push_back(s.text);
  return out;
}

class FrameworkOrderTest : public FrameworkFixture {};

TEST_F(FrameworkOrderTest, ConstructionLeavesEveryMemberInPlace) {
  MakeFramework(2);
  CFramework& fw = *fw_;
  const void* members[] = {fw.m_pSetting,        fw.m_pMsgBus,           fw.m_pLocalTime,
                           fw.m_pExchangeTime,   fw.m_pMsgBuffer,        fw.m_pMsgManager,
                           fw.m_pDataBaseProxy,  fw.m_pTradeProviderManager, fw.m_pMarketDataProviderManager,
                           fw.m_pQuoteManager,   fw.m_pStrategySessionManager, fw.m_pSubscriptionManager,
                           fw.m_pOrderManager,   fw.m_pParkedOrderManager, fw.m_pInstrumentManager,
                           fw.m_pPortfolioManager, fw.m_pInnerFunc,     fw.m_pIdleThread};
  for (std::size_t i = 0; i < sizeof members / sizeof members[0]; ++i) EXPECT_NE(members[i], nullptr) << i;
  // The clocks' queues were handed to the bus, the facade to the quote
  // manager, the framework to the inner functions.
  EXPECT_EQ(fw.m_pMsgBus->GetLocalTimerQueue(), fw.m_pLocalTime->GetTimerQueue());
  EXPECT_EQ(fw.m_pMsgBus->GetExchangeTimerQueue(), fw.m_pExchangeTime->GetTimerQueue());
  EXPECT_EQ(fw.m_pQuoteManager->GetDataBase(), fw.m_pDataBaseProxy);
  EXPECT_EQ(fw.m_pInnerFunc->m_pFramework, &fw);
  EXPECT_EQ(fw.m_pInnerFunc->GetCollectMode(), -1);
  // Both threads run: the idle thread from the start, the manager thread
  // once it has taken its first turn.
  EXPECT_EQ(fw.m_nIdleState.load(), 1);
  EXPECT_TRUE(WaitUntil([&] { return fw.m_pMsgManager->GetStatus() == 0; }));
  EXPECT_EQ(fw.m_pMsgManager->GetThreadState(), 1);
}

TEST_F(FrameworkOrderTest, ShutDownRunsInItsFixedOrder) {
  MakeFramework(2);
  CFramework* fw = fw_.get();
  StateLogger logger(journal_, fw);
  fw->SetLogger(&logger);

  // Providers of both kinds, registered as logins register them.
  auto* md = new ProbeMarketData(journal_, "md");
  auto* trade = new ProbeTrade(journal_, "trade");
  ASSERT_TRUE(fw->m_pMarketDataProviderManager->AddProvider(md));
  ASSERT_TRUE(fw->m_pTradeProviderManager->AddProvider(trade));
  // A timer still pending at shut-down is freed with the bus.
  auto token = std::make_shared<int>(0);
  ASSERT_GE(fw->m_pLocalTime->AddTimer3([token](Zelv::Util::CTimePoint, CMsg*) {}, TicksAt(t0_ + 3600 * kSec),
                                        nullptr),
            0);
  // A scenario running a strategy that holds the trade provider; the
  // program deletes its scenarios before the framework.
  auto* scenario = new IdleScenario(fw);
  scenario->GetSession()->AddTradeProvider(trade, true, false);
  scenario->StartStrategy(new JournalStrategy(scenario->GetSession(), journal_));
  ASSERT_EQ(scenario->GetStatus(), 0);
  delete scenario;
  fw_.reset();

  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(Texts(journal_.Get()), (std::vector<std::string>{
                                       "strategy start",
                                       "strategy stop",
                                       "strategy deleted",
                                       "82 idle=-1/0 manager=3 thread=1 timers=0 md=1 trade=1",
                                       "md disconnect",
                                       "md deleted",
                                       "trade disconnect",
                                       "trade deleted",
                                       "86 idle=-1/0 manager=3 thread=1 timers=0 md=0 trade=0",
                                   }));
}

// Constructing and at once destroying the framework returns, whether the
// stop reaches the manager and idle threads before or after their first
// statement, and still sends 82 then 86.
TEST_F(FrameworkOrderTest, ConstructedAndAtOnceDestroyed) {
  for (int i = 0; i < 20; ++i) {
    journal_.Clear();
    {
      CFramework fw("DurozEvovar", i % 3);
      fw.SetLogger(&logger_);
    }
    EXPECT_EQ(journal_.Types(), (std::vector<int>{82, 86})) << i;
  }
}

}  // namespace
