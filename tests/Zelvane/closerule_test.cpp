// The close rule by exchange through the whole terminal on the simulated
// broker's default account (yesterday's rb2510 long 5, SHFE, settled at
// 3350): the trader's opens and closes leave the terminal's book, its
// positions pane and its close profit as the broker holds them; a fill that
// the book cannot place is said in the log pane and the status bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "SimTerminal.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "ZelvaneDlg.h"
#include "controls/CommStatusBar.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;
using PM = CZlvDurozEvovarPaneManager;

// The bound of a wait for what the broker answers at once (a fill, the book
// and the panes following it), in seconds.
constexpr int kAnswerSeconds = 10;

// Lots of rb2510 long and the close profit, as one side holds them.
struct Lots {
  int today = -1, earlier = -1, total = -1;
  double closeProfit = 0;
  bool operator==(const Lots&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Lots& l) {
  return os << "today " << l.today << ", earlier " << l.earlier << ", total " << l.total << ", close profit "
            << l.closeProfit;
}

class CloseRule : public ::testing::Test, protected SimTerminal {
 protected:
  CloseRule() : SimTerminal("sim://closerule") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadDefaultSetup());
    ASSERT_NO_FATAL_FAILURE(MakeTerminal("CloseRule"));
    ASSERT_NO_FATAL_FAILURE(LogIn({{"rb2510", "SHFE"}}));
    // The positions come with the login's queries.
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return Book().total == 5; }, kLoginSeconds)) << Book();
    ASSERT_TRUE(PumpUntil(
        Dispatcher(), [&] { return setup_.engine->SetMarket("rb2510", 3340, 3339, 3341); }, kAnswerSeconds));
  }
  void TearDown() override { EndTerminal(); }

  Lots Broker() const {
    Lots l{0, 0, 0, 0};
    for (const simbroker::PositionDetail& d : setup_.engine->PositionDetails("880001"))
      if (d.instrument == "rb2510" && d.direction == '0') (d.today ? l.today : l.earlier) += d.volume;
    l.total = l.today + l.earlier;
    l.closeProfit = setup_.engine->GetFunds("880001")->closeProfit;
    return l;
  }
  Lots Book() {
    Lots l{0, 0, 0, 0};
    pw::CFramework::CProviderPin pin(framework_.get());
    std::vector<dc::CPosition> positions;
    framework_->m_pDataBaseProxy->GetPosition(trade_->GetProviderId(), positions);
    for (const dc::CPosition& p : positions)
      if (p.m_strInstrumentId == "rb2510" && p.m_nLongShort == dc::posLong) {
        l.today += p.m_nTodayPosition;
        l.earlier += p.m_nYdPosition;
        l.total += p.m_nTotalPosition;
      }
    dc::CTradingAccount account;
    trade_->GetTradingAccount(account);
    l.closeProfit = account.m_dFuturesCloseProfit;
    return l;
  }
  // One lot of rb2510 sent as the ticket sends it: a buy at the ask, a sell
  // at the bid; true once the broker filled it.
  bool Trade(int side, int offset) {
    const std::size_t before = setup_.engine->Trades("880001").size();
    const double price = side == dc::sideBuy ? 3341 : 3339;
    if (!process_->SendOrder(new dc::COrder(trade_->GetProviderId(), -1, "rb2510", "SHFE", -1, side, offset,
                                            dc::hfSpeculation, price, 1, dc::optLimitPrice, "", 0, 0)))
      return false;
    return PumpUntil(
        Dispatcher(), [&] { return setup_.engine->Trades("880001").size() == before + 1; }, kAnswerSeconds);
  }
};

TEST_F(CloseRule, AnOpenACloseAndACloseTodayLeaveTheBookAsTheBrokerHoldsIt) {
  CPositionsView positions(document_.get());
  ASSERT_TRUE(positions.CreateView(&host_, 1));
  positions.MoveWindow(0, 0, 900, 140);
  positions.ShowWindow(SW_SHOW);
  positions.OnInitShowWindow();
  struct Step {
    const char* what;
    int side, offset;
    Lots after;  // at the broker: a plain close on SHFE takes yesterday's lot
  } steps[] = {
      {"buy open 1", dc::sideBuy, dc::ocOpen, {1, 5, 6, 0}},
      {"sell close 1", dc::sideSell, dc::ocClose, {1, 4, 5, (3339 - 3350) * 10.0}},
      {"sell close today 1", dc::sideSell, dc::ocCloseToday, {0, 4, 4, (3339 - 3350) * 10.0 + (3339 - 3341) * 10.0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(Trade(s.side, s.offset));
    ASSERT_EQ(Broker(), s.after);
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return Book() == s.after; }, kAnswerSeconds)) << "book " << Book();
  }
  auto row = [&]() -> const CZlvGridView::Row* {
    for (const CZlvGridView::Row& r : positions.GetRows())
      if (r.cells[0] == "rb2510") return &r;
    return nullptr;
  };
  EXPECT_TRUE(PumpUntil(Dispatcher(), [&] { return row() && row()->cells[2] == CString("4"); }, kAnswerSeconds))
      << (row() ? static_cast<LPCTSTR>(row()->cells[2]) : "no row");
  positions.DestroyWindow();
}

TEST_F(CloseRule, AFillTheBookCannotPlaceIsShownInTheLogPaneAndTheStatusBar) {
  CZelvaneDlg main(scenario_.get());
  ASSERT_TRUE(main.Create(CZelvaneDlg::IDD, nullptr));
  main.ShowWindow(SW_SHOW);
  PM* panes = main.GetPaneManager();
  ASSERT_NE(panes, nullptr);
  panes->ShowPane(PM::kLog);
  auto* log = dynamic_cast<CLogView*>(panes->GetPaneView(PM::kLog));
  ASSERT_NE(log, nullptr);
  // A lot of today's the terminal has not heard of: the broker closes it,
  // the book holds no lot of today's to place the fill on.
  simbroker::PositionDetail unknown;
  unknown.instrument = "rb2510";
  unknown.direction = '0';
  unknown.volume = 1;
  unknown.openPrice = 3341;
  unknown.today = true;
  setup_.engine->AddPositionDetail("8000", "880001", unknown);
  ASSERT_TRUE(Trade(dc::sideSell, dc::ocCloseToday));
  const std::string said = "rb2510 平仓成交 1 手未能记入持仓";
  auto shows = [&](const CString& text) { return std::string(static_cast<LPCTSTR>(text)).find(said) != std::string::npos; };
  EXPECT_TRUE(PumpUntil(
      Dispatcher(), [&] { return !log->GetRows().empty() && shows(log->GetRows().back().cells[0]); }, kAnswerSeconds))
      << (log->GetRows().empty() ? "" : static_cast<LPCTSTR>(log->GetRows().back().cells[0]));
  EXPECT_TRUE(PumpUntil(
      Dispatcher(), [&] { return shows(main.GetStatusBar().GetPaneTextById(CCommStatusBar::kPaneLog)); },
      kAnswerSeconds))
      << static_cast<LPCTSTR>(main.GetStatusBar().GetPaneTextById(CCommStatusBar::kPaneLog));
  EXPECT_EQ(Book().total, 5) << "the book keeps its own lots";
  main.DestroyWindow();
}

}  // namespace
