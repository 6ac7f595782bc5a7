/*
 * Trades a moving-average crossover on bar closes, holding long positions only. The scenario
 * requests the bars once and starts the strategy; OnMarketData keeps the quotes that orders are
 * priced at, and OnBar keeps the latest closes, compares the two averages and acts when their
 * order flips. m_nAbove carries the last known order from bar to bar: 1 for fast above slow, -1
 * for below, 0 for not yet known.
 */
#include "MaCrossStrategy.h"

#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "Plotwork/Strategy/StrategyModuleApi.h"

namespace Zelv::Samples {

using Plotwork::CFramework;
using Plotwork::CScenario;

namespace {

constexpr const char* kName = "MaCross";

}  // namespace

// --- the strategy ---------------------------------------------------------------

CMaCrossStrategy::CMaCrossStrategy(Plotwork::CStrategySession* pSession) : CLongSample(pSession, kName) {
  AddParameter("BarType", sptInt, &m_nBarType, "0：每根 BarSize 秒的时间 K 线，1：每根 BarSize 笔行情的 K 线");
  AddParameter("BarSize", sptInt, &m_nBarSize, "每根 K 线的秒数或行情笔数");
  AddParameter("Fast", sptInt, &m_nFast, "快速均线的 K 线根数");
  AddParameter("Slow", sptInt, &m_nSlow, "慢速均线的 K 线根数");
}

void CMaCrossStrategy::Clamp() {
  // Any value other than btTime is treated as a tick-count bar.
  if (m_nBarType != Dealcore::btTime) m_nBarType = Dealcore::btTickCount;
  if (m_nBarSize < 1) m_nBarSize = 1;
  if (m_nFast < 1) m_nFast = 1;
  // The slow average must span more bars than the fast one: fast 10 with slow 5 makes slow 11.
  if (m_nSlow <= m_nFast) m_nSlow = m_nFast + 1;
  if (m_nStopTicks < 1) m_nStopTicks = 1;
}

void CMaCrossStrategy::OnStrategyStart() {
  Clamp();
  // A restart gathers a full window again, so closes from an earlier run can't cause a trade.
  m_closes.clear();
  m_nAbove = 0;
  EnsureStop();
  PrintLine(Format("%s 已启动：%s.%s，每根 K 线 %d %s，均线 %d 根与 %d 根，止损 %d 跳", kName,
                   m_strExchange.c_str(), m_strInstrument.c_str(), m_nBarSize,
                   m_nBarType == Dealcore::btTime ? "秒" : "笔", m_nFast, m_nSlow, m_nStopTicks));
}

void CMaCrossStrategy::OnStrategyStop() { PrintLine(Format("%s 已停止", kName)); }

// The quotes an order is priced at.
void CMaCrossStrategy::OnMarketData(Dealcore::CDepthMarketData* pTick) { TakeTick(pTick); }

double CMaCrossStrategy::Average(int bars) const {
  double sum = 0;
  // Counts back from the newest close, so m_closes must hold at least this many. Surplus old
  // closes, left when the slow length is lowered, don't affect the result.
  for (auto it = m_closes.end() - bars; it != m_closes.end(); ++it) sum += *it;
  return sum / bars;
}

void CMaCrossStrategy::OnBar(Dealcore::CBarData* pBar) {
  // Tries again while the instrument ID is still unknown; the filter below needs it.
  if (m_nInstrumentId < 0) EnsureStop();
  if (pBar == nullptr || pBar->m_nInstrumentID != m_nInstrumentId || pBar->m_nBarType != m_nBarType ||
      pBar->m_nBarSize != m_nBarSize || !Priced(pBar->m_dClosePrice))
    return;
  m_closes.push_back(pBar->m_dClosePrice);
  if (static_cast<int>(m_closes.size()) > m_nSlow) m_closes.pop_front();
  if (static_cast<int>(m_closes.size()) < m_nSlow) return;
  const double fast = Average(m_nFast), slow = Average(m_nSlow);
  // Equal averages keep the previous side, so touching without crossing is no signal. With lengths
  // 2 and 3, closes 10, 11, 12 give 11.5 against 11, hence 1.
  const int above = fast > slow ? 1 : fast < slow ? -1 : m_nAbove;
  const int before = m_nAbove;
  m_nAbove = above;
  // The first known side is a starting point, not a cross, so nothing is traded on it.
  if (before == 0) {
    PrintLine(Format("%s：均线已就绪，快线 %.2f，慢线 %.2f", kName, fast, slow));
    return;
  }
  if (above == before || Working()) return;
  if (above > 0 && OwnLots() <= 0) {
    PrintLine(Format("%s：快线 %.2f 上穿慢线 %.2f", kName, fast, slow));
    // Without a usable ask quote, the bar's close serves as the price.
    OpenLong(Priced(m_dAsk) ? m_dAsk : pBar->m_dClosePrice);
  } else if (above < 0 && OwnLots() > 0) {
    PrintLine(Format("%s：快线 %.2f 下穿慢线 %.2f", kName, fast, slow));
    CloseLong(Priced(m_dBid) ? m_dBid : pBar->m_dClosePrice, "均线下穿");
  }
}

void CMaCrossStrategy::OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) {
  if (pParameter == nullptr) return;
  // An edit may break the rule between the two lengths, so the limits are applied again at once.
  Clamp();
  PrintLine(Format("%s：参数 %s 已修改", kName, pParameter->m_strName.c_str()));
}

// --- the scenario ---------------------------------------------------------------

CMaCrossScenario::CMaCrossScenario(CFramework* pFramework) : CScenario(pFramework) {}

void CMaCrossScenario::Run() {
  BindFrameworkProviders(this);
  auto* strategy = static_cast<CMaCrossStrategy*>(m_pStrategy);
  if (!m_bBarsRequested && strategy != nullptr) {
    // Once for the scenario's life: a second request would build the same
    // bars twice.
    strategy->Clamp();
    // The values are clamped beforehand because OnBar drops bars whose type or size differs from
    // the strategy's own.
    m_bBarsRequested = AddBar(strategy->m_strInstrument, strategy->m_strExchange,
                              static_cast<short>(strategy->m_nBarType), static_cast<short>(strategy->m_nBarSize));
    if (!m_bBarsRequested)
      strategy->PrintLine(Format("%s：没有 K 线（没有交易接口，或合约 %s 未知）", kName,
                                 strategy->m_strInstrument.c_str()));
  }
  StartStrategy(0);
}

}  // namespace Zelv::Samples

// --- entry points ------------------------------------------------------------------

ZELV_SAMPLE_ENTRY_POINTS(Zelv::Samples::CMaCrossScenario, Zelv::Samples::CMaCrossStrategy, Zelv::Samples::kName,
                         "K 线收盘价的快速均线上穿慢速均线时买入，下穿或触及跟踪止损时卖出")
