// The send road of an order: from a strategy's order call (or the order
// manager's Send) to the moment the trade adapter's insert call is entered —
// numbering, message 53, the instrument lookup, the checks, the kept command
// (68) and message 54 on the sending thread. Median and 99th percentile in
// microseconds; and the memory the manager keeps per order sent (the order
// and its command stay for the day), for 100,000 orders.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"

using Zelv::Dealcore::CExecutionCommond;
using Zelv::Dealcore::COrder;
using Zelv::Plotwork::CFramework;

namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A trade adapter that notes when its insert call was entered and stamps
// the order's reference, as a broker adapter does.
class InsertStamp : public Zelv::Dealcore::CTradeProvider {
 public:
  InsertStamp() : CConnectionProvider(2), CTradeProvider(2), info_(2) {
    info_.m_strUserID = "bench";
    m_pConnectionInfo = &info_;
    m_nConnStatus.store(Zelv::Dealcore::csReady);
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  bool Send(CExecutionCommond* pCommond) override {
    entered_ns = NowNs();
    char ref[16];
    std::snprintf(ref, sizeof ref, "%012d", ++next_ref);
    pCommond->m_order.m_strOrigOrdId = ref;
    pCommond->m_order.m_nSessionId = 1;
    pCommond->m_order.m_nFrontId = 1;
    return true;
  }
  bool Replace(COrder*, COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override { return false; }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }

  std::int64_t entered_ns = 0;  // the sending thread only
  int next_ref = 0;

 private:
  Zelv::Dealcore::CConnectionInfo info_;
};

// A framework with one connected fake account, one instrument and one
// running strategy.
struct Road {
  Road() : fw("DurozEvovar", 2) {
    adapter = new InsertStamp;  // the registry owns it
    fw.m_pTradeProviderManager->AddProvider(adapter);
    provider = adapter->GetProviderId();
    memdb::Database& db = Zelv::Venuelink::CDataBase::PeekInstance()->GetDatabase();
    Zelv::Venuelink::CInstrumentTable row;
    row.m_nProviderId = provider;
    row.m_strSymbol = "rb1705";
    row.m_strExchangeID = "SHFE";
    row.m_dTickSize = 1;
    row.m_nType = '1';
    {
      memdb::AttachScope attach(db);
      db.insert(row);
    }
    fw.m_pInstrumentManager->GetInstrumentBySymbol(provider, "rb1705");  // held from now on
    session = std::make_unique<Zelv::Plotwork::CStrategySession>(&fw);
    strategy = std::make_unique<Zelv::Plotwork::CStrategy>(session.get(), "bench");
    session->SetStrategy(strategy.get());
    fw.m_pStrategySessionManager->StartStrategy(session.get());
  }
  ~Road() {
    fw.m_pStrategySessionManager->StopStragegy(session.get());
    strategy.reset();
    session.reset();
  }
  COrder* NewOrder(int n) const {
    return new COrder(provider, -1, "rb1705", "SHFE", -1, '0', '0', '1', 3500 + (n % 50), 1, '2', std::string(), 0, 0);
  }

  CFramework fw;
  InsertStamp* adapter = nullptr;
  int provider = -1;
  std::unique_ptr<Zelv::Plotwork::CStrategySession> session;
  std::unique_ptr<Zelv::Plotwork::CStrategy> strategy;
};

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// COrderManager::Send to the adapter's insert call.
void BM_SendRoad_OrderManager(benchmark::State& state) {
  Road road;
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  int n = 0;
  for (auto _ : state) {
    COrder* order = road.NewOrder(++n);
    const std::int64_t t0 = NowNs();
    if (!road.fw.m_pOrderManager->Send(order, false, true)) {
      delete order;
      state.SkipWithError("send refused");
      break;
    }
    const double latency = static_cast<double>(road.adapter->entered_ns - t0) / 1000.0;
    us.push_back(latency);
    state.SetIterationTime(latency / 1e6);
  }
  Percentiles(state, us);
}
BENCHMARK(BM_SendRoad_OrderManager)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A strategy's BuyLimit (the order built by the strategy, its frame, the
// manager's road) to the adapter's insert call.
void BM_SendRoad_StrategyBuyLimit(benchmark::State& state) {
  Road road;
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  int n = 0;
  for (auto _ : state) {
    const double price = 3500 + (++n % 50);
    const std::int64_t t0 = NowNs();
    COrder* order = road.strategy->BuyLimit("SHFE", "rb1705", 1, price, '0', "", road.provider);
    if (order == nullptr) {
      state.SkipWithError("send refused");
      break;
    }
    const double latency = static_cast<double>(road.adapter->entered_ns - t0) / 1000.0;
    us.push_back(latency);
    state.SetIterationTime(latency / 1e6);
  }
  Percentiles(state, us);
}
BENCHMARK(BM_SendRoad_StrategyBuyLimit)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

// What the manager keeps per order sent: heap in use before and after
// 100,000 kept orders (the order, its index entry and its command).
void BM_KeptMemoryPerOrder(benchmark::State& state) {
  constexpr int kOrders = 100000;
  for (auto _ : state) {
    Road road;
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    for (int n = 0; n < kOrders; ++n) {
      COrder* order = road.NewOrder(n);
      if (!road.fw.m_pOrderManager->Send(order, false, true)) {
        delete order;
        state.SkipWithError("send refused");
        return;
      }
    }
    const std::size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_order"] = static_cast<double>(after - before) / kOrders;
    state.counters["kept_orders"] = road.fw.m_pOrderManager->GetKeptOrderCount();
    state.counters["commands"] = road.fw.m_pOrderManager->GetCommandCount();
  }
}
BENCHMARK(BM_KeptMemoryPerOrder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
