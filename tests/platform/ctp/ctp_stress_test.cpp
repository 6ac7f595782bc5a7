// zelv-sanitize: asan tsan
// Many requests from several threads while callbacks run and the market moves.
#include <gtest/gtest.h>

#include <map>

#include "TraderRecorder.h"

using namespace simtest;

namespace {

// Sends queries, inserts and cancels from four threads while a fifth moves the market and the
// callback hook sends queries of its own. Every accepted query must come back with exactly one
// final answer, and each order must end filled or cancelled. Request ids tie answers to requests.
// The senders are joined first, then the market thread, and the counting starts after the engine
// has gone idle.
TEST(CtpStress, EveryQueryFromManyThreadsGetsExactlyOneFinalAnswer) {
  SimWorld world;
  TraderRecorder<CThostFtdcTraderSpi> spi;
  auto* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  api->RegisterSpi(&spi);
  std::string front = world.front;
  api->RegisterFront(front.data());
  api->Init();
  ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
  auto login = MakeLogin();
  ASSERT_EQ(0, api->ReqUserLogin(&login, 1));
  ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
  // Callbacks do some work of their own, as an adapter would.
  spi.SetHook([&](const Event& e) {
    if (e.name == "OnRtnOrder" && e.As<CThostFtdcOrderField>().OrderStatus == '3') {
      CThostFtdcQryTradingAccountField q{};
      api->ReqQryTradingAccount(&q, 1'000'000);
    }
  });

  constexpr int kThreads = 4, kRounds = 60;
  std::atomic<bool> stop{false};
  std::thread market([&] {
    int k = 0;
    while (!stop) {
      // The ask runs from 3501 to 3507, while the buy limits below run from 3495 to 3504. Limits
      // of 3501 and up can be filled by this market; the lower ones rest until their cancel.
      world.engine->SetMarket("rb2510", 3500 + (k % 7), 3499 + (k % 7), 3501 + (k % 7));
      world.engine->Poll();
      ++k;
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> threads;
  std::atomic<int> sent{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Each round takes four ids. Thread 0 uses 100 to 339 and thread 1 uses 1100 to 1339, so
        // no id is shared. More than 250 rounds would make the ranges overlap.
        int id = 100 + t * 1000 + i * 4;
        CThostFtdcQryInstrumentField qi{};
        if (api->ReqQryInstrument(&qi, id) == 0) ++sent;
        CThostFtdcQryInvestorPositionField qp{};
        if (api->ReqQryInvestorPosition(&qp, id + 1) == 0) ++sent;
        auto f = MakeInsert("rb2510", '0', '0', 3495 + (i % 10), 1, std::to_string(id).c_str());
        api->ReqOrderInsert(&f, id + 2);
        CThostFtdcInputOrderActionField a{};
        simbroker::Put(a.BrokerID, kBroker);
        simbroker::Put(a.InvestorID, kUser);
        simbroker::Put(a.OrderRef, std::to_string(id));
        a.FrontID = 1;
        a.SessionID = spi.Named("OnRspUserLogin")[0].As<CThostFtdcRspUserLoginField>().SessionID;
        a.ActionFlag = '0';
        api->ReqOrderAction(&a, id + 3);
      }
    });
  }
  for (auto& t : threads) t.join();
  stop = true;
  market.join();
  ASSERT_TRUE(world.engine->WaitIdle(std::chrono::milliseconds(10000)));
  // The hook uses the API, so it is removed before the release.
  spi.SetHook(nullptr);

  std::map<int, int> finals;
  for (auto& e : spi.Events())
    if ((e.name == "OnRspQryInstrument" || e.name == "OnRspQryInvestorPosition") && e.last) ++finals[e.requestId];
  EXPECT_EQ(2 * kThreads * kRounds, sent.load());
  // 4 threads times 60 rounds times 2 queries is 480. An equal number of distinct ids shows that
  // no answer was lost, and the count of 1 per id that none was finished twice.
  EXPECT_EQ(static_cast<std::size_t>(sent.load()), finals.size());
  for (auto& [id, n] : finals) EXPECT_EQ(1, n) << id;
  // Every accepted order ended filled or cancelled, and each got its returns.
  for (auto& o : world.engine->Orders(kUser)) EXPECT_TRUE(o.status == '0' || o.status == '5') << o.orderRef;
  api->RegisterSpi(nullptr);
  api->Release();
}

}  // namespace
