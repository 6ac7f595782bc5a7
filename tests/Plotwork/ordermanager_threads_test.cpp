// zelv-sanitize: asan tsan
// Manual orders sent and cancelled from other threads while the
// message-manager thread handles the broker's execution reports: every
// order is numbered once, kept, follows its reports and leaves the cancel
// set; no report, command or event is lost. A logout while manual orders
// are on their way waits for the calls inside the provider. Close orders built on another
// thread while ticks update the quote manager on the manager thread take
// their price from the stored quote, not from that thread's cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "Dealcore/util/MsgQueue.h"
#include "OrderTestSupport.h"
#include "Plotwork/RealTime/MsgBus.h"

using namespace order_test;
namespace dc = Zelv::Dealcore;

namespace {

class OrderThreadsTest : public OrderFixture {
 protected:
  void SetUp() override {
    OrderFixture::SetUp();
    Instrument(p_, "rb1705", "SHFE", 1);
    ag_ = Instrument(p_, "ag1705", "SHFE", 5);
    Quote(p_, ag_, "ag1705", "SHFE", 295, 300, 200, 400);
    fw_->m_pMsgBus->GetTradePipe()->AddMsgQueue(&trade_);
    // The broker answers each insert with "accepted" and each cancel with
    // "canceled", through the trade queue to the message-manager thread.
    broker_->reply = [this](const CExecutionCommond& c) {
      const bool insert = c.m_nCommondType == dc::cmdNew;
      CMsg* msg = CMsg::Emplace<CExecutionReport>(69, 0, insert ? dc::ertAccepted : dc::ertCanceled);
      COrder o(c.m_order);
      o.m_nStatus = insert ? dc::osNoTradeQueueing : dc::osCanceled;
      o.m_LeavesQty = insert ? o.m_nQty : 0;
      Zelv::Plotwork::RecordOf<CExecutionReport>(msg)->SetOrder(o);
      trade_.Push(msg);
    };
  }
  void TearDown() override {
    fw_->m_pMsgManager->Stop();
    fw_->m_pMsgBus->GetTradePipe()->DeleteMsgQueye(&trade_);
    OrderFixture::TearDown();
  }
  Zelv::Util::CMsgQueue trade_;
  int ag_ = -1;
};

TEST_F(OrderThreadsTest, ManualOrdersSentAndCancelledWhileReportsAreHandled) {
  constexpr int kThreads = 3;
  constexpr int kPerThread = 60;
  constexpr int kTotal = kThreads * kPerThread;
  std::vector<std::vector<COrder*>> sent(kThreads);
  std::atomic<int> cancels{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Every third order is a market order: its price comes from the
        // quote read of the check (5 ticks through the book).
        const bool market = i % 3 == 0;
        COrder* o = market ? NewOrder("ag1705", "SHFE", '0', '0', 0, 1, '1') : NewOrder("rb1705", "SHFE", '1', '0', 3500, 2);
        if (!Orders()->Send(o, false, true)) {
          delete o;
          continue;
        }
        sent[t].push_back(o);
        // The accept may or may not have been handled yet: the cancel goes
        // out either way (a pending-new order can be cancelled).
        if (Orders()->Cancel(o)) cancels.fetch_add(1);
        (void)Orders()->IsCancelPending(*o);
        (void)Orders()->GetKeptOrderCount();
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(cancels.load(), kTotal);
  // Each order: accepted (55), then canceled (57, 58).
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return log_.Count(57) == kTotal && trade_.Empty(); }));
  fw_->m_pMsgManager->Stop();

  EXPECT_EQ(log_.Count(53), kTotal);
  EXPECT_EQ(log_.Count(54), kTotal);
  EXPECT_EQ(log_.Count(55), kTotal);
  EXPECT_EQ(log_.Count(58), kTotal);
  EXPECT_EQ(log_.Count(62), 0);
  EXPECT_EQ(Orders()->GetKeptOrderCount(), kTotal);
  EXPECT_EQ(Orders()->GetCommandCount(), 2 * kTotal);
  EXPECT_EQ(Orders()->GetNextOrderId(), kTotal);
  std::set<int> ids;
  std::set<std::string> refs;
  for (auto& list : sent) {
    for (COrder* o : list) {
      ids.insert(o->m_nID);
      refs.insert(o->m_strOrigOrdId);
      EXPECT_EQ(o->m_nStatus, dc::osCanceled) << o->m_nID;
      EXPECT_FALSE(Orders()->IsCancelPending(*o)) << o->m_nID;
      if (o->m_strInstrumentID == "ag1705") {
        EXPECT_EQ(o->m_dPrice, 325);  // ask 300 + 5 ticks of 5 (no settings)
      }
    }
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kTotal));
  EXPECT_EQ(refs.size(), static_cast<std::size_t>(kTotal));
  EXPECT_EQ(broker_->Sent().size(), static_cast<std::size_t>(2 * kTotal));
}

TEST_F(OrderThreadsTest, LogoutDuringManualSendsWaitsForTheCallsInsideTheProvider) {
  // The broker takes a while with each call: the removal comes while the
  // senders are inside it.
  std::atomic<int> inside{0};
  broker_->answer = [&](int, const CExecutionCommond&) {
    inside.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
  };
  Zelv::Dealcore::CTradeProvider* provider = fw_->m_pTradeProviderManager->GetProviderByID(p_);
  ASSERT_NE(provider, nullptr);
  constexpr int kThreads = 3;
  std::atomic<bool> loggedOut{false};
  std::vector<int> accepted(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Until the account is gone: every order either reaches the broker or
      // is refused as not connected.
      for (int i = 0; i < 10000 && !loggedOut.load(); ++i) {
        COrder* o = NewOrder("rb1705", "SHFE", '1', '0', 3500, 1);
        if (!Orders()->Send(o, false, true)) {
          delete o;
          continue;
        }
        ++accepted[t];
        Orders()->Cancel(o);
      }
    });
  }
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return inside.load() > 20; }));
  fw_->m_pTradeProviderManager->RemoveProvider(provider);  // disconnects and deletes it
  loggedOut.store(true);
  for (auto& th : threads) th.join();
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderByID(p_), nullptr);
  int total = 0;
  for (int n : accepted) total += n;
  EXPECT_GT(total, 0);
  // A send after the logout is refused and reaches no provider.
  const std::size_t before = broker_->Sent().size();
  COrder* late = NewOrder("rb1705", "SHFE", '1', '0', 3500, 1);
  EXPECT_FALSE(Orders()->Send(late, false, true));
  delete late;
  EXPECT_EQ(broker_->Sent().size(), before);
}

TEST_F(OrderThreadsTest, CloseOrdersPricedOnAnotherThreadWhileTicksFlow) {
  Zelv::Util::CMsgQueue md;
  fw_->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
  std::atomic<bool> stop{false};
  std::atomic<int> pushed{0};
  // Ticks of ag1705 and of instruments the cache has not seen yet.
  std::thread feeder([&] {
    for (int n = 0; !stop.load(); ++n) {
      dc::CDepthMarketData d = plotwork_test::TickRecord(n % 2 == 0 ? ag_ : 1000 + n, 9, n / 60 % 60, n % 60, 250);
      d.m_strInstrumentID = "ag1705";
      d.m_dBidPrice1 = 250;
      d.m_dAskPrice1 = 255;
      md.Push(plotwork_test::TickMsg(d));
      pushed.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  CPosition pos;
  pos.m_nProviderId = p_;
  pos.m_nInstrumentId = ag_;
  pos.m_strInstrumentId = "ag1705";
  pos.m_strExchangeId = "SHFE";
  pos.m_nLongShort = dc::posLong;
  pos.m_nHedgeFlag = '1';
  pos.m_nTodayPosition = 2;
  pos.m_nTotalPosition = 2;
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return pushed.load() > 20; }));
  for (int i = 0; i < 200; ++i) {
    std::vector<COrder*> orders;
    ASSERT_TRUE(Orders()->CreateCloseOrder(&pos, false, 0, 1, orders, nullptr));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->m_dPrice, 295);  // the stored bid
    for (COrder* o : orders) delete o;
  }
  stop.store(true);
  feeder.join();
  ASSERT_TRUE(plotwork_test::WaitUntil([&] { return md.Empty(); }));
  fw_->m_pMsgManager->Stop();
  fw_->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
}

}  // namespace
