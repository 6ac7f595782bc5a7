// The CTP adapters' roads.
// Quotes: the market-data callback of the CTP adapter (the CTP writer stores
// the quote, links it, builds message 78) into the market-data queue, popped
// by a consumer thread, with 1 and 2,000 subscribed instruments and the
// database's recalculation timer marking an account of 1,000 details.
// Reported: ticks per second in bursts, and the latency from the callback
// to the queue pop of ticks sent one at a time with random gaps (median,
// 99th percentile), beside a bare hand-off through the same queue.
// Orders (against the simulated broker in-process): SendOrder until the
// broker has taken the insert (the call returns after the broker logged it),
// and the broker's fill until message 69 is popped from the result queue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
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
#include "Venuelink/database/DataTable.h"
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

// The quote road's world: N instruments of provider 5, an account of 1,000
// position details on the first of them (so that the database's timer,
// which marks to market every 500 ms while quotes flow, has real work and
// holds the lock as it does in a session), the adapter, its writer and the
// market-data queue.
struct QuoteWorld {
  explicit QuoteWorld(int instruments) : info(ctCtp), ticks(static_cast<std::size_t>(instruments)) {
    CDataBase::ReleaseInstance();
    db = CDataBase::GetInstance();
    memdb::Database& m = db->GetDatabase();
    memdb::AttachScope attach(m);
    CAccountDataTable a;
    a.m_nProviderId = 5;
    a.m_tradingDay = "20250610";
    auto acc = m.insert(a);
    CTradingAccountTable f;
    f.m_nProviderId = 5;
    f.m_refAccountData = acc;
    m.insert(f);
    const int held = std::min(instruments, 50);
    for (int i = 0; i < instruments; ++i) {
      CInstrumentTable row;
      row.m_nProviderId = 5;
      row.m_strSymbol = "x" + std::to_string(i);
      row.m_strExchangeID = "SHFE";
      row.m_dFactor = 10;
      auto ir = m.insert(row);
      if (i >= held) continue;
      CMarginRateTable r;
      r.m_nProviderId = 5;
      r.m_dLongMarginRatioByMoney = r.m_dShortMarginRatioByMoney = 0.1;
      r.m_refInstrument = ir;
      m.insert(r);
      CPositionTable pos;
      pos.m_nProviderId = 5;
      pos.m_strInstrumentId = row.m_strSymbol;
      pos.m_nLongShort = '2';
      pos.m_refAccountData = acc;
      auto pr = m.insert(pos);
      for (int k = 0; k < 1000 / held; ++k) {
        CPositionDetailTable d;
        d.m_nProviderId = 5;
        d.m_strInstrumentId = row.m_strSymbol;
        d.m_nLongShort = '2';
        d.m_strTransactDate = k % 2 ? "20250610" : "20250609";
        d.m_dVolume = d.m_nOpenVolume = 1;
        d.m_dOpenPrice = 3480;
        d.m_dLastSettlementPrice = 3470;
        d.m_refPosition = pr;
        d.m_refAccountData = acc;
        m.insert(d);
      }
    }
    info.SetUser("bench", "", "");
    info.SetBrokerInfo("9999", "b");
    api.m_nProviderId = 5;
    api.m_pConnectionInfo = &info;
    api.SetMsgQueue(&queue);
    spi = std::make_unique<CCtpMarketDataSpiImpl>(&api);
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
    // Every quote row exists and is linked before anything is measured.
    for (auto& t : ticks) spi->OnRtnDepthMarketData(&t);
    while (CMsg* msg = queue.Pop()) delete msg;
  }
  ~QuoteWorld() {
    api.SetMsgQueue(nullptr);
    spi.reset();
    CDataBase::ReleaseInstance();
  }
  CThostFtdcDepthMarketDataField& Next(int k) {
    auto& t = ticks[static_cast<std::size_t>(k) % ticks.size()];
    t.Volume = k;
    t.LastPrice = 3500 + (k % 7);
    return t;
  }

  CDataBase* db;
  CConnectionInfo info;
  CCtpMarketDataApi api;
  CMsgQueue queue;
  std::unique_ptr<CCtpMarketDataSpiImpl> spi;
  std::vector<CThostFtdcDepthMarketDataField> ticks;
};

// Ticks per second: bursts of 20,000 callbacks back to back, drained by a
// consumer thread (a burst's latencies are its queueing, so none are
// reported here).
void BM_QuoteThroughput(benchmark::State& state) {
  QuoteWorld w(static_cast<int>(state.range(0)));
  constexpr int kBatch = 20000;
  long total = 0;
  for (auto _ : state) {
    std::atomic<int> popped{0};
    std::thread consumer([&] {
      while (popped.load() < kBatch) {
        CMsg* m = w.queue.Pop();
        if (!m) {
          std::this_thread::yield();
          continue;
        }
        delete m;
        popped.fetch_add(1);
      }
    });
    for (int k = 0; k < kBatch; ++k) w.spi->OnRtnDepthMarketData(&w.Next(k));
    consumer.join();
    total += kBatch;
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_QuoteThroughput)->Arg(1)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message at a time from a producer to a consumer thread polling the
// queue: the next one leaves after the last was taken and a random gap of
// 0-50 us. `send` hands message k over. Answers the latencies (us).
template <class Send>
std::vector<double> OneAtATime(CMsgQueue& queue, int count, Send send) {
  std::vector<Clock::time_point> sent(static_cast<std::size_t>(count));
  std::vector<double> us(static_cast<std::size_t>(count));
  std::atomic<int> taken{0};
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    int n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      CMsg* m = queue.Pop();
      if (!m) {
        std::this_thread::yield();
        continue;
      }
      const auto now = Clock::now();
      us[static_cast<std::size_t>(n)] =
          std::chrono::duration<double, std::micro>(now - sent[static_cast<std::size_t>(n)]).count();
      delete m;
      taken.store(++n, std::memory_order_release);
    }
  });
  std::minstd_rand rng(7);
  for (int k = 0; k < count; ++k) {
    const auto gapEnd = Clock::now() + std::chrono::microseconds(rng() % 51);
    while (Clock::now() < gapEnd) {
    }
    sent[static_cast<std::size_t>(k)] = Clock::now();
    send(k);
    while (taken.load(std::memory_order_acquire) <= k) std::this_thread::yield();
  }
  stop = true;
  consumer.join();
  return us;
}

// Tick latency: the CTP depth callback (convert, upsert, message 78) to the
// consumer's pop, one tick at a time.
void BM_QuoteLatency(benchmark::State& state) {
  QuoteWorld w(static_cast<int>(state.range(0)));
  std::vector<double> all;
  for (auto _ : state) {
    auto us = OneAtATime(w.queue, 500, [&](int k) { w.spi->OnRtnDepthMarketData(&w.Next(k)); });
    all.insert(all.end(), us.begin(), us.end());
  }
  state.counters["p50_us"] = Percentile(all, 0.5);
  state.counters["p99_us"] = Percentile(all, 0.99);
}
BENCHMARK(BM_QuoteLatency)->Arg(1)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a ready message of the same record handed through the same
// queue to the same consumer.
void BM_QueueHandOffLatency(benchmark::State& state) {
  CMsgQueue queue;
  std::vector<double> all;
  for (auto _ : state) {
    auto us = OneAtATime(queue, 500, [&](int) { queue.Push(CMsg::Emplace<CDepthMarketDataTable>(kMsgDepthMarketData, 0)); });
    all.insert(all.end(), us.begin(), us.end());
  }
  state.counters["p50_us"] = Percentile(all, 0.5);
  state.counters["p99_us"] = Percentile(all, 0.99);
}
BENCHMARK(BM_QueueHandOffLatency)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
