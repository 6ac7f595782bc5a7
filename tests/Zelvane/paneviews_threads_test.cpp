// zelv-sanitize: asan tsan
// The trading panes fed across threads: the framework's side writes,
// fills and frees its order and trade records while the user-interface
// thread drains the dispatcher and paints the orders and trades views;
// the views show the last state of every order and every trade, and never
// read a record the framework owns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "hubdesk/DurozEvovarDocument.h"
#include "hubdesk/UIMsgDispatch.h"
#include "mfc/testing.h"
#include "paneframe/PaneViews.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;
namespace mt = mfc::testing;

// What the shell's loop does: framework wake-ups to the dispatcher, the
// rest (paints included) to the windows; until cond holds (60 s at most).
bool PumpUntil(CUIMsgDispatch* dispatch, const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    MSG msg{};
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_FRAMEWORK_MSG && msg.hwnd == nullptr) {
        dispatch->ProcessMsg(reinterpret_cast<Zelv::Util::CMsg*>(msg.wParam));
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
}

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

}  // namespace
