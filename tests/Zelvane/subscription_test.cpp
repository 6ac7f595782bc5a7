// zelv-sanitize: asan tsan
// What the terminal subscribes on the simulated broker's default account:
// after the login, the instruments of the account's positions (yesterday's
// rb2510 long and m2509 short) stream into the quotes pane and no other
// instrument does; an order sent from the ticket subscribes its instrument,
// and so does the instrument chosen in the ladder manager, whose ladder
// fills. The quotes pane is read through its grid.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "PumpUntil.h"
#include "mfc/testing.h"
#include "Paneframe/LadderManagerDlg.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"

namespace {

namespace pw = Zelv::Plotwork;
namespace dc = Zelv::Dealcore;
using PM = CZlvDurozEvovarPaneManager;

// Ticks per instrument as the user-interface thread receives them.
class TickTally : public CUIMsgSink {
 public:
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override {
    if (const auto* md = pw::RecordOf<dc::CDepthMarketData>(pMsg)) ++ticks[md->m_strInstrumentID];
  }
  int Of(const std::string& id) const {
    auto it = ticks.find(id);
    return it == ticks.end() ? 0 : it->second;
  }
  std::map<std::string, int> ticks;
};

CUIMsgDispatch* current = nullptr;

// The shell's loop until cond holds (at most a minute).
bool WaitPumping(const std::function<bool()>& cond) { return current != nullptr && PumpUntil(current, cond); }

// The instruments in the quotes pane's grid (row 0 is the header).
std::set<std::string> QuotedIn(CQuotesView& view) {
  std::set<std::string> out;
  for (int r = 1; r < view.GetRowCount(); ++r) out.insert(static_cast<const char*>(view.GetItemText(r, 0)));
  return out;
}

class Subscriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    mfc::testing::ResetThread();
    framework_ = new pw::CFramework("DurozEvovar", 2);
    framework_->LoadDefaultSetting();
    document_ = new CDurozEvovarDocument(nullptr, framework_);
    scenario_ = new CDurozEvovarScenario(document_);
    document_->m_pScenario = scenario_;
    current = document_->GetUIMsgDispatch();
    current->Subscribe(&tally_, {pw::mtDepthMarketData});
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
  }
  void TearDown() override {
    if (process_ != nullptr) process_->Stop();
    current->Unsubscribe(&tally_);
    if (manager_ != nullptr) manager_->DestroyWindow();
    host_.DestroyWindow();
    delete framework_;  // the providers with it
    delete manager_;
    delete process_;
    scenario_->ForgetFramework();
    delete scenario_;
    current = nullptr;
    delete document_;
    mfc::testing::ResetThread();
  }
  // The login of the default account, trade then market data, as the login
  // dialog does it.
  void LogIn() {
    dc::CConnectionInfo info(dc::ctCtp);
    info.SetUser("880001", "zelv-sim-880001", "");
    info.SetBrokerInfo("8000", "SimBroker");
    info.AddTradeFront("tcp://127.0.0.1:41205");
    info.AddQuoteFront("tcp://127.0.0.1:41213");
    info.m_nSyncConnect = 1;
    auto* trade = new pw::CDurozEvovar(framework_, dc::ctCtp);
    ASSERT_EQ(0, trade->Connect(new dc::CConnectionInfo(info)));
    auto* md = new pw::CMarketDataClient(framework_, dc::ctCtp);
    ASSERT_EQ(0, md->Connect(new dc::CConnectionInfo(info)));
    ASSERT_TRUE(WaitPumping([&] { return trade->IsConnected() && md->IsConnected(); }));
  }
  void MakePanes() {
    manager_ = new PM(document_);
    manager_->Init();
    ASSERT_TRUE(manager_->CreatePanes(nullptr, &host_, "", 506, 0));
    quotes_ = dynamic_cast<CQuotesView*>(manager_->GetPaneView(PM::kQuotes));
    ASSERT_NE(nullptr, quotes_);
  }

  pw::CFramework* framework_ = nullptr;
  CDurozEvovarDocument* document_ = nullptr;
  CDurozEvovarScenario* scenario_ = nullptr;
  CManualOrderProcess* process_ = nullptr;
  PM* manager_ = nullptr;
  CQuotesView* quotes_ = nullptr;
  CWnd host_;
  TickTally tally_;
};

TEST_F(Subscriptions, AfterTheLoginTheHeldInstrumentsStreamIntoTheQuotesPaneAndNoOthers) {
  ASSERT_NO_FATAL_FAILURE(MakePanes());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  scenario_->Run();
  // Several ticks of each held instrument: every instrument of the broker
  // moves at least that often, so one subscribed by mistake would show.
  ASSERT_TRUE(WaitPumping([&] { return tally_.Of("rb2510") >= 4 && tally_.Of("m2509") >= 4; }))
      << "rb2510 " << tally_.Of("rb2510") << ", m2509 " << tally_.Of("m2509");
  EXPECT_EQ(2u, tally_.ticks.size());
  EXPECT_EQ((std::set<std::string>{"m2509", "rb2510"}), QuotedIn(*quotes_));
}

TEST_F(Subscriptions, TheTicketsAndTheLaddersInstrumentsAreSubscribed) {
  ASSERT_NO_FATAL_FAILURE(MakePanes());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  process_ = new CManualOrderProcess(scenario_);
  scenario_->m_pManualOrderProcess = process_;
  // An order for cu2508, typed without its exchange: the exchange comes
  // from the account's instrument.
  auto* ticket = dynamic_cast<COrderTicketView*>(manager_->GetPaneView(PM::kOrderTicket));
  ASSERT_NE(nullptr, ticket);
  ticket->SetFields("cu2508", "", 0, 0, "78000", "1");
  EXPECT_TRUE(ticket->SendTicket());
  // The ladder manager's instrument: its ladder fills.
  CLadderManagerDlg ladders(manager_, &host_);
  ASSERT_TRUE(ladders.OpenLadder("i2509"));
  auto* ladder = dynamic_cast<CLadderView*>(manager_->GetPaneView(PM::kLadder));
  ASSERT_NE(nullptr, ladder);
  ASSERT_TRUE(WaitPumping([&] { return tally_.Of("cu2508") >= 2 && !ladder->GetRows().empty(); }))
      << "cu2508 " << tally_.Of("cu2508") << ", i2509 " << tally_.Of("i2509");
  EXPECT_EQ(1u, QuotedIn(*quotes_).count("cu2508"));
  EXPECT_EQ(1u, QuotedIn(*quotes_).count("i2509"));
  EXPECT_EQ(0, tally_.Of("rb2510"));  // nothing held was subscribed without Run
  // An instrument the account does not know is refused.
  EXPECT_FALSE(scenario_->SubscribeInstrument("zz9999"));
  EXPECT_FALSE(scenario_->SubscribeInstrument("", "SHFE"));
}

TEST_F(Subscriptions, WithoutALoginNothingIsSubscribed) {
  scenario_->Run();
  EXPECT_EQ(0, scenario_->SubscribeHoldings());
  EXPECT_FALSE(scenario_->SubscribeInstrument("rb2510", "SHFE"));
}

}  // namespace
