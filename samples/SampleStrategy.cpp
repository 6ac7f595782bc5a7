/*
 * Turns runs of rising or falling last prices into orders for one instrument. Each tick moves the
 * run counters first, and only then does the strategy decide whether an order may go out, so
 * counting goes on while an order is working. A rising run opens when nothing is held, and a
 * falling run closes what is held. OnStrategyStart clears the price and both counters, so a
 * restart begins with no run. The scenario binds the framework's providers before it starts the
 * strategy.
 */
#include "SampleStrategy.h"

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "Plotwork/Strategy/StrategyModuleApi.h"

namespace Zelv::Samples {

using Plotwork::CFramework;
using Plotwork::CScenario;

namespace {

constexpr const char* kName = "SampleStrategy";

}  // namespace

// --- the strategy ---------------------------------------------------------------

CSampleStrategy::CSampleStrategy(Plotwork::CStrategySession* pSession) : CLongSample(pSession, kName) {
  AddParameter("Ticks", sptInt, &m_nTicks, "连续上涨（下跌）多少笔时开仓（平仓）");
}

void CSampleStrategy::OnStrategyStart() {
  m_dLast = 0;
  m_nRises = m_nFalls = 0;
  EnsureStop();
  PrintLine(Format("%s 已启动：%s.%s，连续 %d 笔上涨买入、下跌卖出，止损 %d 跳", kName, m_strExchange.c_str(),
                   m_strInstrument.c_str(), m_nTicks, m_nStopTicks));
}

void CSampleStrategy::OnStrategyStop() { PrintLine(Format("%s 已停止", kName)); }

void CSampleStrategy::OnMarketData(Dealcore::CDepthMarketData* pTick) {
  // Read before TakeTick, because the comparison below needs m_dLast from both before and after
  // that call.
  const double previous = m_dLast;
  if (!TakeTick(pTick)) return;
  // An unchanged price touches neither counter: 10, 11, 11, 12, 13 still makes three rises.
  if (Priced(previous)) {
    if (m_dLast > previous) {
      ++m_nRises;
      m_nFalls = 0;
    } else if (m_dLast < previous) {
      ++m_nFalls;
      m_nRises = 0;
    }
  }
  if (Working()) return;
  const int n = m_nTicks < 1 ? 1 : m_nTicks;
  if (OwnLots() <= 0) {
    if (m_nRises < n) return;
    // Cleared before ordering, so another buy needs a fresh run.
    m_nRises = 0;
    OpenLong(m_dAsk);
  } else if (m_nFalls >= n) {
    m_nFalls = 0;
    CloseLong(m_dBid, "连续下跌");
  }
}

void CSampleStrategy::OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) {
  if (pParameter == nullptr) return;
  if (m_nTicks < 1) m_nTicks = 1;
  if (m_nStopTicks < 1) m_nStopTicks = 1;
  PrintLine(Format("%s：参数 %s 已修改", kName, pParameter->m_strName.c_str()));
}

// --- the scenario ---------------------------------------------------------------

CSampleScenario::CSampleScenario(CFramework* pFramework) : CScenario(pFramework) {}

void CSampleScenario::Run() {
  BindFrameworkProviders(this);
  StartStrategy(0);
}

}  // namespace Zelv::Samples

// --- entry points ------------------------------------------------------------------

ZELV_SAMPLE_ENTRY_POINTS(Zelv::Samples::CSampleScenario, Zelv::Samples::CSampleStrategy, Zelv::Samples::kName,
                         "连续 N 笔上涨后买入，连续 N 笔下跌或触及跟踪止损时卖出")
