// Speed of the per-tick and per-order record operations.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrument;

namespace {

// A quote stamped with the clock's local time, on a trading day `dayOffset`
// days from today.
CDepthMarketData LiveQuote(int dayOffset) {
  std::tm tm{};
  wincompat::LocalNow(&tm);
  // The date and the time of day part ways here: only this copy is shifted, while tm keeps the
  // present hour, minute and second for the update time.
  std::tm day = tm;
  // The sum may run past the end of the month; mktime normalises it, so the 30th of April plus 3
  // gives day 33, which becomes the 3rd of May.
  day.tm_mday += dayOffset;
  // With -1, mktime works out daylight saving for the shifted date instead of carrying over
  // today's flag.
  day.tm_isdst = -1;
  std::time_t t = std::mktime(&day);
  std::tm d{};
  localtime_r(&t, &d);
  char date[32], time[48];
  std::snprintf(date, sizeof date, "%04d%02d%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  CDepthMarketData q;
  q.m_strInstrumentID = "rb1705";
  q.m_strExchangeID = "SHFE";
  q.m_strInstrumentName = "螺纹钢1705";
  q.m_strTradingDay = date;
  q.m_strUpdateTime = time;
  q.m_nUpdateMillisec = 500;
  q.m_dPrice = 3500;
  return q;
}

void BM_GetTimePoint_LiveTick(benchmark::State& state) {
  // The quote is stamped once, before the loop, so its time falls further behind the clock as the
  // run goes on.
  CDepthMarketData q = LiveQuote(0);
  for (auto _ : state) benchmark::DoNotOptimize(q.GetTimePoint());
}
BENCHMARK(BM_GetTimePoint_LiveTick);

void BM_GetTimePoint_NightTick(benchmark::State& state) {
  CDepthMarketData q = LiveQuote(3);  // a Friday night tick of Monday's trading day
  for (auto _ : state) benchmark::DoNotOptimize(q.GetTimePoint());
}
BENCHMARK(BM_GetTimePoint_NightTick);

void BM_GetTimePoint_RecordedTick(benchmark::State& state) {
  CDepthMarketData q;
  // Fixed date and time, so the input is the same whenever the benchmark runs.
  q.m_strTradingDay = "20160505";
  q.m_strUpdateTime = "09:02:58";
  q.m_nUpdateMillisec = 500;
  for (auto _ : state) benchmark::DoNotOptimize(q.GetTimePoint());
}
BENCHMARK(BM_GetTimePoint_RecordedTick);

void BM_GetProductId(benchmark::State& state) {
  CInstrument ins;
  ins.m_nType = '1';
  ins.m_strSymbol = "rb1705";
  ins.m_strExchangeID = "SHFE";
  for (auto _ : state) benchmark::DoNotOptimize(ins.GetProductId());
}
BENCHMARK(BM_GetProductId);

void BM_GetProductId_Stock(benchmark::State& state) {
  CInstrument ins;
  ins.m_nType = ':';
  ins.m_strSymbol = "600000";
  // Here the product is filled in and the exchange left unset, the reverse of BM_GetProductId.
  ins.m_strProduct = "A";
  for (auto _ : state) benchmark::DoNotOptimize(ins.GetProductId());
}
BENCHMARK(BM_GetProductId_Stock);

void BM_CopyDepthMarketData(benchmark::State& state) {
  CDepthMarketData q = LiveQuote(0);
  for (auto _ : state) {
    // The copy dies at the end of each pass, so its destruction is timed along with its
    // construction.
    CDepthMarketData copy(q);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(BM_CopyDepthMarketData);

void BM_AssignDepthMarketData(benchmark::State& state) {
  CDepthMarketData q = LiveQuote(0);
  // The target is already filled, so each assignment overwrites a populated record instead of an
  // empty one.
  CDepthMarketData target = LiveQuote(0);
  for (auto _ : state) {
    target = q;
    benchmark::DoNotOptimize(&target);
  }
}
BENCHMARK(BM_AssignDepthMarketData);

}  // namespace

BENCHMARK_MAIN();
