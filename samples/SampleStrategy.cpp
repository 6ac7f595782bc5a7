#include "SampleStrategy.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Stop.h"
#include "Plotwork/Strategy/StrategyInfo.h"

namespace Zelv::Samples {

using Dealcore::CDepthMarketData;
using Dealcore::COrder;
using Dealcore::CTrade;
using Plotwork::CFramework;
using Plotwork::CPortfolioPosition;
using Plotwork::CScenario;
using Plotwork::CStop;
using Plotwork::CStrategyParameterInfo;

namespace {

constexpr const char* kName = "SampleStrategy";

bool Priced(double p) { return p > DBL_MIN; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

// --- the strategy ---------------------------------------------------------------

CSampleStrategy::CSampleStrategy(Plotwork::CStrategySession* pSession) : CStrategy(pSession, kName) {
  AddParameter("Instrument", sptString, &m_strInstrument, "instrument id");
  AddParameter("Exchange", sptString, &m_strExchange, "exchange id");
  AddParameter("Ticks", sptInt, &m_nTicks, "rises (falls) in a row that open (close)");
  AddParameter("StopTicks", sptInt, &m_nStopTicks, "trailing stop distance in price ticks");
}

CSampleStrategy::~CSampleStrategy() {
  delete m_pStop;  // leaves the registry by itself
  m_pStop = nullptr;
}

void CSampleStrategy::OnStrategyInit() {
  // Not known yet (the account's instrument list is still coming): kept
  // pending and added when the list is complete.
  AddInstrument(m_strInstrument, m_strExchange);
}

void CSampleStrategy::OnStrategyStart() {
  m_dLast = 0;
  m_nRises = m_nFalls = 0;
  EnsureStop();
  PrintLine(Format("%s started: %s.%s, %d ticks in a row, stop %d ticks", kName, m_strExchange.c_str(),
                   m_strInstrument.c_str(), m_nTicks, m_nStopTicks));
}

void CSampleStrategy::OnStrategyStop() { PrintLine(Format("%s stopped", kName)); }

void CSampleStrategy::EnsureStop() {
  if (m_pStop != nullptr) return;
  if (m_nInstrumentId < 0) {
    // The strategy's instrument list may also hold the instruments of the
    // account's positions: the one whose symbol is this strategy's.
    CFramework* fw = GetFramework();
    Plotwork::CInstrumentManager* instruments = fw != nullptr ? fw->m_pInstrumentManager : nullptr;
    if (instruments == nullptr) return;
    for (int id : GetStrategyInstrument()->m_vecInstrumentId) {
      Dealcore::CInstrument* instrument = instruments->GetInstrumentById(id);
      if (instrument != nullptr && instrument->m_strSymbol == m_strInstrument) m_nInstrumentId = id;
    }
    if (m_nInstrumentId < 0) return;
  }
  CPortfolioPosition* position = GetPortfolio() != nullptr ? GetPortfolio()->GetPosition(m_nInstrumentId) : nullptr;
  if (position == nullptr) return;
  // Not armed: it takes no part until the first opening fill arms it.
  m_pStop = new CStop(this, position);
  AddStop(m_pStop);
}

double CSampleStrategy::TickSize() const {
  CFramework* fw = GetFramework();
  Dealcore::CInstrument* instrument =
      fw != nullptr && fw->m_pInstrumentManager != nullptr ? fw->m_pInstrumentManager->GetInstrumentById(m_nInstrumentId)
                                                           : nullptr;
  return instrument != nullptr && Priced(instrument->m_dTickSize) ? instrument->m_dTickSize : 1.0;
}

void CSampleStrategy::OnMarketData(CDepthMarketData* pTick) {
  if (pTick == nullptr || pTick->m_strInstrumentID != m_strInstrument) return;
  m_nInstrumentId = pTick->m_nInstrumentID;
  EnsureStop();
  const double last = pTick->m_dPrice;
  if (!Priced(last)) return;
  if (Priced(m_dLast)) {
    if (last > m_dLast) {
      ++m_nRises;
      m_nFalls = 0;
    } else if (last < m_dLast) {
      ++m_nFalls;
      m_nRises = 0;
    }
  }
  m_dLast = last;
  m_dBid = Priced(pTick->m_dBidPrice1) ? pTick->m_dBidPrice1 : last;
  if (m_nWorkingOrderId >= 0) return;
  const int n = m_nTicks < 1 ? 1 : m_nTicks;
  if (m_nOwnLots <= 0) {
    if (m_nRises >= n) OpenLong(Priced(pTick->m_dAskPrice1) ? pTick->m_dAskPrice1 : last);
  } else if (m_nFalls >= n) {
    CloseLong(m_dBid, "falling");
  }
}

void CSampleStrategy::OpenLong(double price) {
  m_nRises = 0;
  COrder* order = BuyLimit(m_strExchange, m_strInstrument, 1, price, Dealcore::ocOpen, kName);
  if (order == nullptr) {
    PrintLine(Format("%s: buy %s at %.2f refused", kName, m_strInstrument.c_str(), price));
    return;
  }
  m_nWorkingOrderId = order->m_nID;
  PrintLine(Format("%s: buy 1 %s at %.2f", kName, m_strInstrument.c_str(), price));
}

void CSampleStrategy::CloseLong(double price, const char* why) {
  m_nFalls = 0;
  // Only the lots this strategy opened: the account's earlier position
  // (yesterday's lots in the portfolio's broker snapshot) is not its own.
  const double held = m_nOwnLots;
  if (held <= 0 || m_nWorkingOrderId >= 0) return;
  // Opened today by this strategy: a close-today order (the order manager
  // makes it a plain close where the exchange has no close-today).
  COrder* order = SellLimit(m_strExchange, m_strInstrument, held, price, Dealcore::ocCloseToday, kName);
  if (order == nullptr) {
    PrintLine(Format("%s: sell %s at %.2f refused", kName, m_strInstrument.c_str(), price));
    return;
  }
  m_nWorkingOrderId = order->m_nID;
  PrintLine(Format("%s: sell %.0f %s at %.2f (%s)", kName, held, m_strInstrument.c_str(), price, why));
}

void CSampleStrategy::OnTrade(COrder* pOrder, CTrade* pTrade) {
  if (pOrder == nullptr || pTrade == nullptr) return;
  PrintLine(Format("%s: filled %s %d at %.2f", kName, pOrder->m_nSide == Dealcore::sideBuy ? "buy" : "sell",
                   pTrade->m_nVolume, pTrade->m_dPrice));
  if (pOrder->m_nOpenClose == Dealcore::ocOpen) {
    m_nOwnLots += pTrade->m_nVolume;
    m_dFillPrice = pTrade->m_dPrice;
    ArmStop();
  } else {
    m_nOwnLots = m_nOwnLots > pTrade->m_nVolume ? m_nOwnLots - pTrade->m_nVolume : 0;
    if (m_nOwnLots == 0) {
      m_dFillPrice = 0;
      if (m_pStop != nullptr) m_pStop->Cancel();
    }
  }
}

void CSampleStrategy::OnPositionOpend(CPortfolioPosition* pPosition) { OnPositionChanged(pPosition); }

void CSampleStrategy::OnPositionChanged(CPortfolioPosition* pPosition) {
  if (pPosition != nullptr && pPosition->m_nInstrumentId == m_nInstrumentId) ArmStop();
}

void CSampleStrategy::ArmStop() {
  // Once the position is long and while the stop is not watching it yet:
  // under the opening fill's price (the last price when the fill's event has
  // not come yet); it trails up from there.
  if (m_pStop == nullptr || m_pStop->m_nStatus == CStop::stActive || m_nOwnLots <= 0) return;
  const double reference = Priced(m_dFillPrice) ? m_dFillPrice : m_dLast;
  m_pStop->m_nLongShort = Dealcore::posLong;
  m_pStop->m_nType = CStop::tpTrailing;
  m_pStop->m_nMode = CStop::mdAmount;
  m_pStop->m_dAmount = (m_nStopTicks < 1 ? 1 : m_nStopTicks) * TickSize();
  m_pStop->m_dLatestPrice = m_pStop->m_dCurrentPrice = reference;
  m_pStop->m_dStopPrice = m_pStop->GetStopPrice();
  m_pStop->Connect();
  PrintLine(Format("%s: stop at %.2f", kName, m_pStop->m_dStopPrice));
}

void CSampleStrategy::DoStopChangeStatus(CStop* pStop) {
  CStrategy::DoStopChangeStatus(pStop);
  if (pStop != m_pStop || pStop->m_nStatus != 2) return;
  PrintLine(Format("%s: stop hit at %.2f (stop %.2f)", kName, pStop->m_dCurrentPrice, pStop->m_dStopPrice));
  CloseLong(Priced(m_dBid) ? m_dBid : pStop->m_dCurrentPrice, "stop");
}

void CSampleStrategy::OnPositionClosed(CPortfolioPosition* pPosition) {
  if (pPosition == nullptr || pPosition->m_nInstrumentId != m_nInstrumentId) return;
  m_dFillPrice = 0;
  if (m_pStop != nullptr) m_pStop->Cancel();
}

void CSampleStrategy::OrderEnded(COrder* pOrder) {
  if (pOrder != nullptr && pOrder->m_nID == m_nWorkingOrderId) m_nWorkingOrderId = -1;
}
void CSampleStrategy::OnOrderDone(COrder* pOrder) { OrderEnded(pOrder); }
void CSampleStrategy::OnOrderCanceled(COrder* pOrder) { OrderEnded(pOrder); }
void CSampleStrategy::OnOrderFailed(COrder* pOrder) { OrderEnded(pOrder); }
void CSampleStrategy::OnOrderError(COrder* pOrder) { OrderEnded(pOrder); }

void CSampleStrategy::OnParamChange(CStrategyParameterInfo* pParameter) {
  if (pParameter == nullptr) return;
  if (m_nTicks < 1) m_nTicks = 1;
  if (m_nStopTicks < 1) m_nStopTicks = 1;
  PrintLine(Format("%s: parameter %s changed", kName, pParameter->m_strName.c_str()));
}

// --- the scenario ---------------------------------------------------------------

CSampleScenario::CSampleScenario(CFramework* pFramework) : CScenario(pFramework) {}

void CSampleScenario::BindProviders() {
  if (m_pFramework == nullptr) return;
  Plotwork::CStrategySession* session = m_pStrategySession;
  if (m_pFramework->m_pTradeProviderManager != nullptr) {
    std::vector<Dealcore::CTradeProvider*> trade;
    m_pFramework->m_pTradeProviderManager->GetTradingProvider(trade, false);
    for (Dealcore::CTradeProvider* provider : trade)
      session->AddTradeProvider(provider, session->GetDefaultTradeProvider() == nullptr, false);
    if (m_pTradeProvider == nullptr && !trade.empty()) m_pTradeProvider = trade.front();
  }
  if (m_pFramework->m_pMarketDataProviderManager != nullptr) {
    std::vector<Dealcore::CMarketDataProvider*> md;
    m_pFramework->m_pMarketDataProviderManager->GetMarketDataProvider(md);
    for (Dealcore::CMarketDataProvider* provider : md) session->AddMarketDataProvider(provider, false);
    if (m_pMarketDataProvider == nullptr && !md.empty()) m_pMarketDataProvider = md.front();
  }
}

void CSampleScenario::Run() {
  BindProviders();
  StartStrategy(0);
}

namespace {

CScenario* NewScenario(CFramework* pFramework) {
  if (pFramework == nullptr) return nullptr;
  auto* scenario = new CSampleScenario(pFramework);
  scenario->m_pStrategy = new CSampleStrategy(scenario->m_pStrategySession);
  return scenario;
}

}  // namespace

}  // namespace Zelv::Samples

// --- entry points ------------------------------------------------------------------

using Zelv::Plotwork::CFramework;
using Zelv::Plotwork::CScenario;
using Zelv::Plotwork::CStrategyInfo;

extern "C" void StrategyInfo(CStrategyInfo* pInfo) {
  if (pInfo == nullptr) return;
  pInfo->m_strName = Zelv::Samples::kName;
  pInfo->m_strText1 = "buys after N rising ticks, sells after N falling ticks or at its trailing stop";
}

extern "C" CScenario* StrategyMain(CFramework* pFramework, CScenario* pScenario) {
  if (pScenario == nullptr) pScenario = Zelv::Samples::NewScenario(pFramework);
  if (pScenario != nullptr) pScenario->Run();
  return pScenario;
}

extern "C" CScenario* OnLoad(CFramework* pFramework, CScenario* pScenario) {
  return pScenario != nullptr ? pScenario : Zelv::Samples::NewScenario(pFramework);
}
