// Cost of storing one tick as the latest quote of its instrument (100
// instruments, quotes carrying codes, names and a trading day).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Tickhall/QuoteManager.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Tickhall::CQuoteManager;

namespace {

void BM_QuoteManager_OnMarketData(benchmark::State& state) {
  std::vector<CDepthMarketData> ticks;
  for (int i = 0; i < 100; ++i) {
    CDepthMarketData md;
    md.m_nInstrumentID = i;
    md.m_strInstrumentID = "rb" + std::to_string(1700 + i);
    md.m_strInstrumentName = "instrument " + std::to_string(i);
    md.m_strExchangeID = "SHFE";
    md.m_strTradingDay = "20160505";
    md.m_strUpdateTime = "09:00:01";
    md.m_dPrice = 3500 + i;
    ticks.push_back(md);
  }
  CQuoteManager qm(nullptr);
  std::size_t i = 0;
  for (auto _ : state) {
    CDepthMarketData& t = ticks[i];
    t.m_nVolume++;
    benchmark::DoNotOptimize(qm.OnMarketData(&t));
    if (++i == ticks.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteManager_OnMarketData);

}  // namespace

BENCHMARK_MAIN();
