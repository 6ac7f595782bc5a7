// zelv-sanitize: asan tsan
// The trades pane on the simulated broker: a manual order sent through the
// manual-order process fills and its trade shows once, in a view open
// through the fill and in one created after it (read from the account's
// trade table), also when the broker reports the fill before its order;
// a strategy's report of that same trade leaves it one row, the table's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "mfc/testing.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/PaneViews.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "PumpUntil.h"
#include "SimTerminal.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;
namespace mt = mfc::testing;

// The rows of a view that belong to an order.
int RowsOfOrder(const CZlvGridView& view, const CString& orderId) {
  int n = 0;
  for (const CZlvGridView::Row& row : view.GetRows()) n += row.cells[1] == orderId ? 1 : 0;
  return n;
}

// With the broker reporting fills before their orders, or after.
class TradesView : public ::testing::TestWithParam<bool>, protected SimTerminal {
 protected:
  TradesView() : SimTerminal("sim://tradesview") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadDefaultSetup());
    simbroker::Engine::Options options = setup_.engine->GetOptions();
    options.tradeBeforeOrder = GetParam();
    setup_.engine->SetOptions(options);
    ASSERT_NO_FATAL_FAILURE(MakeTerminal("TradesView"));
  }
  void TearDown() override { EndTerminal(); }
  void Show(CZlvGridView& view, int y) {
    ASSERT_TRUE(view.CreateView(&host_, 100 + y));
    view.MoveWindow(0, y, 900, 140);
    view.ShowWindow(SW_SHOW);
  }
  // The default account logged in, rb2510's quotes subscribed.
  void LogIn() { SimTerminal::LogIn({{"rb2510", "SHFE"}}); }
};

TEST_P(TradesView, AManualFillShowsOnceAndAStrategysReportOfItStaysOneRow) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  CQuotesView quotes(document_.get());
  COrdersView orders(document_.get());
  CTradesView open(document_.get());  // open through the fill
  Show(quotes, 0);
  Show(orders, 150);
  Show(open, 300);
  const std::size_t before = open.GetRows().size();  // the account's trades of the day, if any
  // The market where the test wants it, shown: ticks are under way.
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    if (!setup_.engine->SetMarket("rb2510", 3350, 3349, 3351)) return false;
    return PumpUntil(
        Dispatcher(),
        [&] {
          const CZlvGridView::Row* row = quotes.FindRow("rb2510");
          return row != nullptr && row->cells[1] == CString("3350.00");
        },
        1);
  }));

  // Bought from the ticket's road at the ask: it fills.
  auto* buy = new dc::COrder(trade_->GetProviderId(), -1, "rb2510", "SHFE", -1, dc::sideBuy, dc::ocOpen,
                             dc::hfSpeculation, 3351, 1, dc::optLimitPrice, "", 0, 0);
  dc::CInstrument* rb = framework_->m_pInstrumentManager->GetInstrumentBySymbol(trade_->GetProviderId(), "rb2510");
  ASSERT_NE(rb, nullptr);
  buy->m_InstrumentId = rb->m_nID;
  ASSERT_TRUE(process_->SendOrder(buy));
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    // (The orders pane's state of an order filled before its return is
    // not this test's.)
    return !orders.GetRows().empty() && (GetParam() || orders.GetRows()[0].cells[7] == CString("全部成交")) &&
           RowsOfOrder(open, orders.GetRows()[0].cells[0]) > 0;
  })) << orders.GetRows().size() << " orders, " << open.GetRows().size() << " trades, "
     << (orders.GetRows().empty() ? "" : static_cast<LPCTSTR>(orders.GetRows()[0].cells[7])) << ", "
     << (open.GetRows().empty() ? "" : open.GetRows()[0].key);
  const CString orderId = orders.GetRows()[0].cells[0];
  ASSERT_EQ(RowsOfOrder(open, orderId), 1);
  ASSERT_EQ(open.GetRows().size(), before + 1);  // no row left without its order id
  const CZlvGridView::Row fill = open.GetRows()[0];  // newest on top
  EXPECT_EQ(fill.cells[1], orderId);
  EXPECT_EQ(fill.cells[2], CString("rb2510"));
  EXPECT_EQ(fill.cells[3], CString("买"));
  EXPECT_EQ(fill.cells[4], CString("开仓"));
  EXPECT_EQ(fill.cells[5], CString("3351.00"));
  EXPECT_EQ(fill.cells[6], CString("1"));

  // A view created after the fill reads it from the table: the same row.
  CTradesView late(document_.get());
  Show(late, 450);
  ASSERT_EQ(late.GetRows().size(), open.GetRows().size());
  ASSERT_NE(late.FindRow(fill.key), nullptr);
  EXPECT_EQ(late.FindRow(fill.key)->cells, fill.cells);

  // A strategy's report of that trade (its price as the report had it), then
  // one of a trade the table does not hold: the first stays the table's row.
  dc::CExecutionReport report(0);
  report.m_order.m_nID = std::atoi(static_cast<LPCTSTR>(orderId));
  report.m_order.m_strInstrumentID = "rb2510";
  report.m_nTradeId = std::atoi(static_cast<LPCTSTR>(fill.cells[0]));
  report.m_dTradePrice = 3999;
  report.m_dTradeVolume = 1;
  framework_->m_pMsgBuffer->Dispatch(pw::NewPointerMsg(pw::mtStrategyTrade, &report));
  dc::CExecutionReport other = report;
  other.m_nTradeId = 987654;
  framework_->m_pMsgBuffer->Dispatch(pw::NewPointerMsg(pw::mtStrategyTrade, &other));
  const std::string otherKey = "987654/" + std::string(static_cast<LPCTSTR>(orderId));
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return open.FindRow(otherKey) && late.FindRow(otherKey); }));
  for (CTradesView* view : {&open, &late}) {
    EXPECT_EQ(RowsOfOrder(*view, orderId), 2);  // the fill and the other trade
    ASSERT_NE(view->FindRow(fill.key), nullptr);
    EXPECT_EQ(view->FindRow(fill.key)->cells[5], CString("3351.00"));
    EXPECT_EQ(view->GetRows()[0].key, otherKey);
  }

  for (CZlvGridView* view : std::initializer_list<CZlvGridView*>{&quotes, &orders, &open, &late}) view->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(FillReported, TradesView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("BeforeItsOrder") : std::string("AfterItsOrder");
                         });

}  // namespace
