// zelv-sanitize: asan tsan
// The trading panes fed across threads: the framework's side writes,
// fills and frees its order and trade records while the user-interface
// thread drains the dispatcher and paints the orders and trades views;
// the views show the last state of every order and every trade, and never
// read a record the framework owns. Then a local conditional order placed
// through the framework on the simulated broker: the parked-order view
// shows it waiting, triggered by the market and cancelled, the orders
// view the order it sent, through to its fill, and the positions and funds
// views the account after it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/ParkedOrder.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "mfc/testing.h"
#include "Paneframe/PaneViews.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "PumpUntil.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;
namespace mt = mfc::testing;

class PaneViewsThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    framework_ = std::make_unique<pw::CFramework>("PaneViewsThreads", 2);
    document_ = std::make_unique<CDurozEvovarDocument>(nullptr, framework_.get());
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
  }
  void TearDown() override {
    host_.DestroyWindow();
    document_->DetachFramework();
    framework_.reset();
    document_.reset();
    mt::ResetThread();
  }
  // A view in its place on the host, shown so that it paints.
  void Show(CZlvGridView& view, int y) {
    ASSERT_TRUE(view.CreateView(&host_, 100 + y));
    view.MoveWindow(0, y, 900, 290);
    view.ShowWindow(SW_SHOW);
  }
  void Dispatch(int type, const void* record) {
    framework_->m_pMsgBuffer->Dispatch(pw::NewPointerMsg(type, record));
  }
  std::unique_ptr<pw::CFramework> framework_;
  std::unique_ptr<CDurozEvovarDocument> document_;
  CWnd host_;
};

TEST_F(PaneViewsThreads, ViewsShowTheLastStateWhileTheFrameworkWritesAndFreesItsRecords) {
  COrdersView orders(document_.get());
  CTradesView trades(document_.get());
  Show(orders, 0);
  Show(trades, 300);

  constexpr int kRounds = 40, kOrders = 6, kQty = 3;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::unique_ptr<dc::COrder>> live;
      for (int k = 0; k < kOrders; ++k) {
        auto order = std::make_unique<dc::COrder>(1, 0, "rb2601", "SHFE", 0, k % 2 ? dc::sideSell : dc::sideBuy,
                                                  dc::ocOpen, dc::hfSpeculation, 3500 + k, kQty, dc::optLimitPrice,
                                                  "", 0, 0);
        order->m_nID = round * kOrders + k;
        order->m_nStatus = dc::osPendingNew;
        Dispatch(pw::mtPendingNewOrder, order.get());
        order->m_nStatus = dc::osNoTradeQueueing;
        Dispatch(pw::mtNewOrder, order.get());
        live.push_back(std::move(order));
      }
      // Fills, one lot at a time; the report is written again for each.
      dc::CExecutionReport report(0);
      for (int lot = 1; lot <= kQty; ++lot) {
        for (auto& order : live) {
          order->m_CumQty = lot;
          order->m_nStatus = lot == kQty ? dc::osAllTraded : dc::osPartTradedQueueing;
          report.m_order = *order;
          report.m_nTradeId = order->m_nID * 10 + lot;
          report.m_dTradePrice = order->m_dPrice;
          report.m_dTradeVolume = 1;
          Dispatch(pw::mtStrategyTrade, &report);
          Dispatch(lot == kQty ? pw::mtOrderTraded : pw::mtOrderPartTraded, order.get());
        }
      }
      // The round's orders are gone at once; nothing may read them later.
    }
    done.store(true);
  });
  const std::size_t kAll = static_cast<std::size_t>(kRounds * kOrders);
  auto finished = [&] {
    if (!done.load() || orders.GetRows().size() != kAll || trades.GetRows().size() != kAll * kQty) return false;
    for (const CZlvGridView::Row& row : orders.GetRows())
      if (row.cells[7] != CString("全部成交")) return false;
    return true;
  };
  const bool shown = PumpUntil(document_->GetUIMsgDispatch(), finished);
  producer.join();
  ASSERT_TRUE(shown) << orders.GetRows().size() << " orders, " << trades.GetRows().size() << " trades";
  // Every order's last state: all lots traded; the newest order on top.
  for (std::size_t i = 0; i < kAll; ++i) {
    const CZlvGridView::Row& row = orders.GetRows()[i];
    EXPECT_EQ(row.cells[0], CString(std::to_string(kAll - 1 - i).c_str()));
    EXPECT_EQ(row.cells[6], CString(std::to_string(kQty).c_str()));
  }
  ASSERT_NE(orders.OrderOfRow(1), nullptr);
  EXPECT_EQ(orders.OrderOfRow(1)->m_CumQty, kQty);
  EXPECT_NE(trades.FindRow(std::to_string(10 * 7 + 2) + "/7"), nullptr);
  orders.DestroyWindow();
  trades.DestroyWindow();
}

TEST_F(PaneViewsThreads, ALocalConditionalOrderOnTheSimulatedBrokerWaitsTriggersAndIsCancelled) {
  // The default broker's set-up as an engine of this test alone; its prices
  // move only when the test sets them.
  std::string error;
  simbroker::Setup setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
  ASSERT_TRUE(setup.engine) << error;
  const std::string front = "sim://paneviews-parked";
  simbroker::RegisterFront(front, setup.engine);
  framework_->LoadDefaultSetting();
  auto session = std::make_unique<pw::CStrategySession>(framework_.get());
  dc::CConnectionInfo info(dc::ctCtp);
  info.SetUser("880001", "zelv-sim-880001", "");
  info.SetBrokerInfo("8000", "SimBroker");
  info.AddTradeFront(front);
  info.AddQuoteFront(front);
  info.m_nSyncConnect = 1;
  dc::CTradeProvider* trade = session->ConnectDurozEvovar(&info);
  ASSERT_NE(trade, nullptr);
  dc::CSubscribeInstrument subscribe;
  subscribe.AddSubscribe(dc::CInstrumentLongCode("rb2510", "SHFE"));
  ASSERT_NE(session->ConnectMarketDataClient(&info, &subscribe), nullptr);
  dc::CInstrument* rb = framework_->m_pInstrumentManager->GetInstrumentBySymbol(trade->GetProviderId(), "rb2510");
  ASSERT_NE(rb, nullptr);

  CQuotesView quotes(document_.get());
  COrdersView orders(document_.get());
  CParkedOrdersView parked(document_.get());
  CPositionsView positions(document_.get());
  CFundsView funds(document_.get());
  Show(quotes, 0);
  Show(orders, 120);
  Show(parked, 240);
  Show(positions, 360);
  Show(funds, 480);
  positions.OnInitShowWindow();
  funds.OnInitShowWindow();
  ASSERT_EQ(funds.GetRows().size(), 1u);  // the logged-in account
  CUIMsgDispatch* dispatch = document_->GetUIMsgDispatch();
  // A price shown in the quotes: every tick before it has been handled.
  auto market = [&](double last, double bid, double ask, int seconds = 60) {
    if (!setup.engine->SetMarket("rb2510", last, bid, ask)) return false;
    const CString shown = std::to_string(static_cast<int>(last)).append(".00").c_str();
    return PumpUntil(
        dispatch,
        [&] {
          const CZlvGridView::Row* row = quotes.FindRow("rb2510");
          return row != nullptr && row->cells[1] == shown;
        },
        seconds);
  };
  // The subscription is under way: ticks until one is shown.
  ASSERT_TRUE(PumpUntil(dispatch, [&] { return market(3350, 3349, 3351, 1); }));

  // Placed through the framework: buy 1 when the last price reaches 3360;
  // sell 1 when it falls to 3000.
  dc::COrder buy(trade->GetProviderId(), 0, "rb2510", "SHFE", 0, dc::sideBuy, dc::ocOpen, dc::hfSpeculation, 0, 1,
                 dc::optLimitPrice, "", 0, 0);
  buy.m_InstrumentId = rb->m_nID;
  dc::COrder sell = buy;
  sell.m_nSide = dc::sideSell;
  sell.m_nOpenClose = dc::ocClose;
  dc::COrderCondition up, down;
  up.m_nPriceField = down.m_nPriceField = dc::cpfLastPrice;
  up.m_nCompare = dc::ccGreaterEqual;
  up.m_dTriggerPrice = 3360;
  down.m_nCompare = dc::ccLessEqual;
  down.m_dTriggerPrice = 3000;
  ASSERT_TRUE(framework_->AddNewParkedOrder(&buy, 3, 0, &up));
  ASSERT_TRUE(framework_->AddNewParkedOrder(&sell, 3, 0, &down));
  auto state = [&](std::size_t i) { return i < parked.GetRows().size() ? parked.GetRows()[i].cells[6] : CString(); };
  ASSERT_TRUE(PumpUntil(dispatch, [&] { return parked.GetRows().size() == 2 && state(1) == CString("未发出"); }));
  EXPECT_EQ(parked.GetRows()[0].cells[0], CString("rb2510"));
  EXPECT_EQ(parked.GetRows()[0].cells[1], CString("买"));
  EXPECT_EQ(parked.GetRows()[0].cells[5].Find("当最新价"), 0) << static_cast<LPCTSTR>(parked.GetRows()[0].cells[5]);
  EXPECT_GE(parked.GetRows()[0].cells[5].Find("3360"), 0);
  EXPECT_EQ(state(0), CString("未发出"));

  // Below the condition: both wait, nothing is sent.
  ASSERT_TRUE(market(3355, 3354, 3356));
  EXPECT_EQ(state(0), CString("未发出"));
  EXPECT_TRUE(orders.GetRows().empty());
  // Met: the buy goes at its trigger price and rests; then the market comes
  // down to it and it fills.
  ASSERT_TRUE(market(3360, 3359, 3362));
  ASSERT_TRUE(PumpUntil(dispatch, [&] { return state(0) == CString("已发出") && orders.GetRows().size() == 1; }));
  EXPECT_EQ(parked.GetRows()[0].text, RGB(160, 160, 160));  // no longer watched
  EXPECT_EQ(state(1), CString("未发出"));
  EXPECT_EQ(orders.GetRows()[0].cells[1], CString("rb2510"));
  EXPECT_EQ(orders.GetRows()[0].cells[4], CString("3360.00"));
  ASSERT_TRUE(market(3359, 3358, 3360));
  EXPECT_TRUE(PumpUntil(dispatch, [&] { return orders.GetRows()[0].cells[7] == CString("全部成交"); }))
      << static_cast<LPCTSTR>(orders.GetRows()[0].cells[7]);
  // The account's 5 earlier lots and today's one, read again after the trade.
  EXPECT_TRUE(PumpUntil(dispatch, [&] {
    for (const CZlvGridView::Row& row : positions.GetRows())
      if (row.cells[0] == CString("rb2510") && row.cells[1] == CString("多") && row.cells[2] == CString("6") &&
          row.cells[3] == CString("1"))
        return true;
    return false;
  }));

  // The sent one cannot be cancelled; the waiting sell is, from its row: its
  // row goes, the sent one stays.
  CCellID sent(1, 7), waiting(2, 7);
  parked.ProcessSingleOpMsg(ID_PARKED_CANCEL, sent);
  EXPECT_EQ(parked.m_strLastResult, "该条件单已不在等待中，无法撤销");
  parked.ProcessSingleOpMsg(ID_PARKED_CANCEL, waiting);
  EXPECT_EQ(parked.m_strLastResult, "条件单已撤销");
  ASSERT_TRUE(PumpUntil(dispatch, [&] { return parked.GetRows().size() == 1; }));
  EXPECT_EQ(state(0), CString("已发出"));
  std::vector<dc::CParkedOrder> left;
  framework_->GetLocalConditionOrder(rb->m_nID, left);
  EXPECT_TRUE(left.empty());

  for (CZlvGridView* view : std::initializer_list<CZlvGridView*>{&quotes, &orders, &parked, &positions, &funds})
    view->DestroyWindow();
  session.reset();
  document_->DetachFramework();
  framework_.reset();
  simbroker::UnregisterFront(front);
}

}  // namespace
