// The CTP adapters' roads.
// Quotes: the market-data callback of the CTP adapter (the CTP writer stores
// the quote, links it, builds message 78) into the market-data queue, popped
// by a consumer thread, with 1 and 2,000 subscribed instruments and the
// database's recalculation timer running. Reported: ticks per second and the
// latency from the callback to the queue pop (median, 99th percentile).
// Orders (against the simulated broker in-process): SendOrder until the
// broker has taken the insert (the call returns after the broker logged it),
// and the broker's fill until message 69 is popped from the result queue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/TradeApiProxy.h"

namespace {

using namespace Zelv::Venuelink;
using namespace Zelv::Dealcore;
using Clock = std::chrono::steady_clock;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * (v.size() - 1));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

void BM_QuoteToQueue(benchmark::State& state) {
  const int instruments = static_cast<int>(state.range(0));
  CDataBase::ReleaseInstance();
  CDataBase* db = CDataBase::GetInstance();
  {
    memdb::AttachScope attach(db->GetDatabase());
    for (int i = 0; i < instruments; ++i) {
      CInstrumentTable row;
      row.m_nProviderId = 1;
      row.m_strSymbol = "x" + std::to_string(i);
      row.m_strExchangeID = "SHFE";
      db->GetDatabase().insert(row);
    }
  }
  CConnectionInfo info(ctCtp);
  info.SetUser("bench", "", "");
  info.SetBrokerInfo("9999", "b");
  CCtpMarketDataApi api;
  api.m_nProviderId = 5;
  api.m_pConnectionInfo = &info;
  CMsgQueue queue;
  api.SetMsgQueue(&queue);
  CCtpMarketDataSpiImpl spi(&api);

  constexpr int kBatch = 20000;
  std::vector<Clock::time_point> sent(kBatch);
  std::vector<double> latency;
  latency.reserve(kBatch);
  std::vector<CThostFtdcDepthMarketDataField> ticks(static_cast<std::size_t>(instruments));
  for (int i = 0; i < instruments; ++i) {
    auto& t = ticks[static_cast<std::size_t>(i)];
    std::memset(&t, 0, sizeof t);
    std::snprintf(t.InstrumentID, sizeof t.InstrumentID, "x%d", i);
    std::strcpy(t.ExchangeID, "SHFE");
    std::strcpy(t.TradingDay, "20250610");
    std::strcpy(t.UpdateTime, "10:00:00");
    t.LastPrice = 3500;
    t.BidPrice1 = 3499;
    t.AskPrice1 = 3501;
    t.PreSettlementPrice = 3480;
  }
  std::vector<double> all;
  long total = 0;
  for (auto _ : state) {
    latency.clear();
    std::atomic<int> popped{0};
    std::thread consumer([&] {
      while (popped.load() < kBatch) {
        CMsg* m = queue.Pop();
        if (!m) {
          std::this_thread::yield();
          continue;
        }
        auto now = Clock::now();
        int seq = reinterpret_cast<CDepthMarketDataTable*>(m->GetData())->m_nVolume;
        latency.push_back(std::chrono::duration<double, std::micro>(now - sent[static_cast<std::size_t>(seq)]).count());
        delete m;
        popped.fetch_add(1);
      }
    });
    for (int k = 0; k < kBatch; ++k) {
      auto& t = ticks[static_cast<std::size_t>(k % instruments)];
      t.Volume = k;
      t.LastPrice = 3500 + (k % 7);
      sent[static_cast<std::size_t>(k)] = Clock::now();
      spi.OnRtnDepthMarketData(&t);
    }
    consumer.join();
    total += kBatch;
    all.insert(all.end(), latency.begin(), latency.end());
  }
  state.SetItemsProcessed(total);
  state.counters["p50_us"] = Percentile(all, 0.5);
  state.counters["p99_us"] = Percentile(all, 0.99);
  api.SetMsgQueue(nullptr);
  CDataBase::ReleaseInstance();
}
BENCHMARK(BM_QuoteToQueue)->Arg(1)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ready CTP account on the simulated broker.
struct OrderWorld {
  simtest::SimWorld world;
  CConnectionInfo info{ctCtp};
  CMsgQueue queue;
  std::unique_ptr<CTradeApiProxy> proxy;

  OrderWorld() {
    world.engine->EditAccount(simtest::kBroker, simtest::kUser, [](simbroker::Account& a) {
      a.confirmDate = "20250610";
      a.funds.preBalance = 1e12;
    });
    info.SetUser(simtest::kUser, simtest::kPassword, "");
    info.SetBrokerInfo(simtest::kBroker, "b");
    info.AddTradeFront(world.front);
    CDataBase::ReleaseInstance();
    proxy = std::make_unique<CTradeApiProxy>(&CDataBase::GetInstance()->GetDatabase());
    TradeApiConnParam p;
    p.m_nProviderId = 3;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &queue;
    proxy->CreateApi(ctCtp, p);
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && !(proxy->GetApiStatus() == tasIdle && proxy->GetConnStatus() == csReady)) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~OrderWorld() {
    proxy->DestoryApi();
    Drain();
    CDataBase::ReleaseInstance();
  }
  void Drain() {
    while (CMsg* m = queue.Pop()) delete m;
  }
  // Pops until an execution report of one of the types; its order's
  // exchange id in sysId.
  bool WaitReport(int a, int b, std::string* sysId) {
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      CMsg* m = queue.Pop();
      if (!m) continue;
      bool hit = false;
      if (m->GetType() == kMsgExecutionReport && m->m_bObject) {
        auto* r = reinterpret_cast<CExecutionReport*>(m->GetData());
        if (r->m_nType == a || r->m_nType == b) {
          hit = true;
          if (sysId) *sysId = r->m_order.m_strConfirmId;
        }
      }
      delete m;
      if (hit) return true;
    }
    return false;
  }
  COrder NewOrder() {
    COrder o(3, 1, "rb2510", "SHFE", -1, '0', '0', '1', 3400, 1, '2', "", 0, 0);
    o.m_nTimeInForce = '3';
    o.m_nVolumeCondition = '1';
    return o;
  }
};

void BM_SendOrderToBroker(benchmark::State& state) {
  OrderWorld w;
  std::vector<double> us;
  for (auto _ : state) {
    COrder o = w.NewOrder();
    auto t0 = Clock::now();
    int r = w.proxy->SendOrder(&o);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    w.WaitReport(ertAccepted, ertAccepted, nullptr);
    state.ResumeTiming();
  }
  state.counters["p50_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
}
BENCHMARK(BM_SendOrderToBroker)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_FillToReport(benchmark::State& state) {
  OrderWorld w;
  std::vector<double> us;
  for (auto _ : state) {
    state.PauseTiming();
    COrder o = w.NewOrder();
    w.proxy->SendOrder(&o);
    std::string sysId;
    w.WaitReport(ertAccepted, ertAccepted, &sysId);
    state.ResumeTiming();
    auto t0 = Clock::now();
    w.world.engine->FillOrder(sysId, 1);
    w.WaitReport(ertAllTraded, ertPartTraded, nullptr);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["p50_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
}
BENCHMARK(BM_FillToReport)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
