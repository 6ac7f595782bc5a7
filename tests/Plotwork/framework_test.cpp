// zelv-sanitize: asan tsan
#include "Plotwork/RealTime/Framework.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlotworkTestSupport.h"
#include "Plotwork/Component/MsgDispatch.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/BarFactory.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "prefstore/GlobalSetting.h"

using namespace plotwork_test;
using Zelv::Plotwork::CFramework;
using Zelv::Plotwork::CMsgDispatch;

namespace {

class FrameworkRootTest : public FrameworkFixture {};

// Runs the constructor once per mode and checks the wiring it leaves. Both clocks get the same
// clock mode, which is 1 only for framework mode 1; modes 0 and 2 both give 0.
TEST_F(FrameworkRootTest, ConstructionWiresClocksBusAndThreads) {
  struct Case {
    int mode;
    int clockMode;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
    MakeFramework(c.mode);
    EXPECT_EQ(fw_->GetMode(), c.mode);
    EXPECT_EQ(fw_->GetName(), "DurozEvovar");
    // The two clocks differ in their source: the local one follows the system clock, while the
    // exchange one does not and so needs its time from elsewhere.
    EXPECT_TRUE(fw_->m_pLocalTime->FollowsSystemClock());
    EXPECT_FALSE(fw_->m_pExchangeTime->FollowsSystemClock());
    EXPECT_EQ(fw_->m_pLocalTime->GetMode(), c.clockMode);
    EXPECT_EQ(fw_->m_pExchangeTime->GetMode(), c.clockMode);
    EXPECT_EQ(fw_->m_pMsgBus->GetLocalTimerQueue(), fw_->m_pLocalTime->GetTimerQueue());
    EXPECT_EQ(fw_->m_pMsgBus->GetExchangeTimerQueue(), fw_->m_pExchangeTime->GetTimerQueue());
    EXPECT_EQ(fw_->m_pMsgManager->GetBarFactory()->m_pRunTimeDateTime, fw_->m_pLocalTime);
    EXPECT_EQ(fw_->m_nIdleState.load(), 1);
    // The idle state already reads 1 when the constructor returns, but the manager's status turns
    // 0 only once its own thread has run, so it is polled rather than read once.
    EXPECT_TRUE(WaitUntil([this] { return fw_->m_pMsgManager->GetStatus() == 0; }));
    fw_.reset();
  }
}

TEST_F(FrameworkRootTest, LoadDefaultSettingOverwritesEarlierValues) {
  MakeFramework(2);
  // Each value is first set to something other than its default, so the later reads can succeed
  // only if the defaults replaced it: true becomes false, and 3.0 becomes 10.0.
  fw_->m_pSetting->SetBoolSetting("FixPriceDirection", true);
  fw_->m_pSetting->SetBoolSetting("UseLimitPrice", true);
  fw_->m_pSetting->SetNumberSetting("MarketOrderTick", 3.0);
  fw_->LoadDefaultSetting();
  for (const char* key : {"FixPriceDirection", "UseLimitPrice"}) {
    // Starts as true so that a getter that left it untouched would fail the check for false.
    bool value = true;
    EXPECT_TRUE(fw_->m_pSetting->GetBoolSetting(key, value)) << key;
    EXPECT_FALSE(value) << key;
  }
  double tick = 0;
  EXPECT_TRUE(fw_->m_pSetting->GetNumberSetting("MarketOrderTick", tick));
  EXPECT_EQ(tick, 10.0);
}

// A log text keeps at most 254 bytes: 300 x's arrive as 254, while a text of exactly 254 arrives
// whole.
TEST_F(FrameworkRootTest, AddLogCutsAndTerminates) {
  MakeFramework(2);
  const std::string gbk = "行情";  // two double-byte characters
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {std::string(300, 'x'), std::string(254, 'x')},
      {std::string(254, 'y'), std::string(254, 'y')},
      // 'a' then 128 double-byte characters: the 254th byte would be the
      // first half of one; the cut keeps whole characters (253 bytes).
      {"a" + [&] { std::string s; for (int i = 0; i < 64; ++i) s += gbk; return s; }(),
       "a" + [&] { std::string s; for (int i = 0; i < 63; ++i) s += gbk; return s; }()},
  };
  for (const Case& c : cases) {
    journal_.Clear();
    fw_->AddLog("%s", c.text.c_str());
    auto seen = journal_.Get();
    // Asserted, not just expected, because the next lines index the first entry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 90);
    EXPECT_EQ(seen[0].text, c.expected) << c.text.size();
  }
  fw_->AddLog("%d%%-%s", 7, "k");
  EXPECT_EQ(journal_.Get().back().text, "7%-k");
}

// Logger and dispatcher share one journal, so a log line that was also dispatched would show up as
// a second entry beside the single 90.
TEST_F(FrameworkRootTest, AddLogReachesNeitherHandlersNorDispatcherAndNeedsALogger) {
  MakeFramework(2);
  RecordingDispatch dispatch(journal_);
  fw_->SetMsgDispatch(&dispatch);
  fw_->AddLog("to the logger");
  EXPECT_EQ(journal_.Types(), (std::vector<int>{90}));
  // With no logger set the line is dropped, not kept for later: the journal still holds just the
  // first 90.
  fw_->SetLogger(nullptr);
  fw_->AddLog("nobody");
  EXPECT_EQ(journal_.Types(), (std::vector<int>{90}));
  // The dispatcher is a local of this test and dies before the fixture's framework, whose
  // shut-down messages would otherwise go to a destroyed object.
  fw_->SetMsgDispatch(nullptr);
}

// Four threads write 50 lines each, so 200 entries mean that no concurrent call was lost.
TEST_F(FrameworkRootTest, AddLogFromSeveralThreads) {
  MakeFramework(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) fw_->AddLog("thread %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(journal_.Get().size(), 200u);
}

// The dispatcher notes each type negated, so one journal shows both receivers and their order: 82
// reaches the logger, then -82 the dispatcher, and likewise for 86. The order is the same for both
// values of the async flag.
TEST_F(FrameworkRootTest, DestructionSendsStopThenClearToLoggerAndDispatcher) {
  for (bool async : {false, true}) {
    journal_.Clear();
    struct Dispatch : CMsgDispatch {
      Dispatch(Journal& j, bool a) : CMsgDispatch(nullptr, a), j_(j) {}
      void OnNewMsg(Zelv::Util::CMsg* m) override {
        j_.Add(-m->GetType());
        CMsgDispatch::OnNewMsg(m);
      }
      Journal& j_;
    } dispatch(journal_, async);
    MakeFramework(2);
    fw_->SetMsgDispatch(&dispatch);
    // Destroyed here, while the dispatcher declared in this loop pass is still alive to receive 82
    // and 86.
    fw_.reset();
    EXPECT_EQ(journal_.Types(), (std::vector<int>{82, -82, 86, -86})) << async;
  }
}

TEST_F(FrameworkRootTest, GetLocalAndExchangeTime) {
  MakeFramework(2);
  EXPECT_EQ(TicksOf(fw_->GetLocalTime()), t0_);
  // No market data has arrived, so exchange time is still zero, while local time starts at the
  // test clock's value and moves with it.
  EXPECT_EQ(TicksOf(fw_->GetExchangeTime()), 0);
  clock_.Advance(5 * kSec);
  EXPECT_EQ(TicksOf(fw_->GetLocalTime()), t0_ + 5 * kSec);
  EXPECT_EQ(fw_->GetMarketData(-1), nullptr);
  EXPECT_EQ(fw_->GetBarData(3, 0), nullptr);
}

// Over an empty database the list lookups leave their vectors empty, and the lookups for a single
// record, like the order check, answer false.
TEST_F(FrameworkRootTest, DatabaseForwardsAnswerFromAnEmptyDatabase) {
  using namespace Zelv::Dealcore;
  MakeFramework(2);
  ASSERT_NE(fw_->GetDataBaseProxy(), nullptr);
  EXPECT_EQ(fw_->m_pQuoteManager->GetDataBase(), fw_->GetDataBaseProxy());
  CTradingAccount account;
  std::vector<CTradingAccount> accounts;
  std::vector<CPosition> positions;
  std::vector<CPositionDetail> details;
  std::vector<COrder> orders;
  std::vector<CTrade> trades;
  std::vector<CExchange> exchanges;
  std::vector<CInstrument*> instruments;
  CInstrument instrument;
  EXPECT_FALSE(fw_->GetTradingAccount(0, account));
  fw_->GetTradingAccount(0, accounts);
  fw_->GetPosition(0, positions);
  fw_->GetPosition(0, 1, '2', positions);
  fw_->GetPositionDetail(0, details);
  fw_->GetPositionDetail(0, 1, details);
  fw_->GetOrder(0, -1, -1, orders, 0);
  fw_->GetTrade(0, -1, trades);
  fw_->GetNoTradeOrder(0, -1, orders);
  fw_->GetExchange(0, exchanges);
  fw_->GetInstrument(0, "", instruments, false);
  EXPECT_TRUE(accounts.empty() && positions.empty() && details.empty() && orders.empty() && trades.empty() &&
              exchanges.empty() && instruments.empty());
  EXPECT_FALSE(fw_->GetInstrument(0, "rb1610", "SHFE", instrument));
  EXPECT_FALSE(fw_->HasOrderByStrategy(1, -1, false, -1, -1));
  CInstrumentLongCode code("rb1610", "SHFE");
  CDepthMarketData quote;
  EXPECT_FALSE(fw_->GetMarketData(code, quote));
}

}  // namespace
