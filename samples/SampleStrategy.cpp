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
  AddParameter("Ticks", sptInt, &m_nTicks, "rises (falls) in a row that open (close)");
}

void CSampleStrategy::OnStrategyStart() {
  m_dLast = 0;
  m_nRises = m_nFalls = 0;
  EnsureStop();
  PrintLine(Format("%s started: %s.%s, %d ticks in a row, stop %d ticks", kName, m_strExchange.c_str(),
                   m_strInstrument.c_str(), m_nTicks, m_nStopTicks));
}

void CSampleStrategy::OnStrategyStop() { PrintLine(Format("%s stopped", kName)); }

void CSampleStrategy::OnMarketData(Dealcore::CDepthMarketData* pTick) {
  const double previous = m_dLast;
  if (!TakeTick(pTick)) return;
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
    m_nRises = 0;
    OpenLong(m_dAsk);
  } else if (m_nFalls >= n) {
    m_nFalls = 0;
    CloseLong(m_dBid, "falling");
  }
}

void CSampleStrategy::OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) {
  if (pParameter == nullptr) return;
  if (m_nTicks < 1) m_nTicks = 1;
  if (m_nStopTicks < 1) m_nStopTicks = 1;
  PrintLine(Format("%s: parameter %s changed", kName, pParameter->m_strName.c_str()));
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
                         "buys after N rising ticks, sells after N falling ticks or at its trailing stop")
