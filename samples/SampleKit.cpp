/*
 * Supplies the trading that a rule in a derived class drives. A tick passes through TakeTick,
 * which refreshes the prices and makes the stop when it can; the rule then calls OpenLong or
 * CloseLong, and the id of the order sent is remembered. Fills of that order reach OnTrade, which
 * counts lots and arms or cancels the stop, and OrderEnded clears the id so that the next order
 * may go out. A stop that is hit comes back through DoStopChangeStatus and closes the lots. Fills
 * must arrive before the order's end event, since OnTrade matches them by the remembered id.
 */
#include "SampleKit.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Stop.h"
#include "Plotwork/Strategy/StrategyInfo.h"

namespace Zelv::Samples {

using Plotwork::CFramework;
using Plotwork::CStop;

std::string Format(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// DBL_MIN is the smallest normal positive double, not a negative number, so 0 and negative prices
// fail along with DBL_MAX. NaN fails too, as its comparisons are false. 3120.0 passes.
bool Priced(double price) { return price > DBL_MIN && price < DBL_MAX; }

void DescribeSample(Plotwork::CStrategyInfo* pInfo, const char* name, const char* text) {
  if (pInfo == nullptr) return;
  pInfo->m_strName = name;
  pInfo->m_strText1 = text;
}

void BindFrameworkProviders(Plotwork::CScenario* pScenario) {
  CFramework* fw = pScenario != nullptr ? pScenario->m_pFramework : nullptr;
  if (fw == nullptr) return;
  Plotwork::CStrategySession* session = pScenario->m_pStrategySession;
  if (fw->m_pTradeProviderManager != nullptr) {
    std::vector<Dealcore::CTradeProvider*> trade;
    fw->m_pTradeProviderManager->GetTradingProvider(trade, false);
    // The default flag is worked out anew for each provider. A session that already has a default,
    // from an earlier run for example, keeps it.
    for (Dealcore::CTradeProvider* provider : trade)
      session->AddTradeProvider(provider, session->GetDefaultTradeProvider() == nullptr, false);
    if (pScenario->m_pTradeProvider == nullptr && !trade.empty()) pScenario->m_pTradeProvider = trade.front();
  }
  if (fw->m_pMarketDataProviderManager != nullptr) {
    std::vector<Dealcore::CMarketDataProvider*> md;
    fw->m_pMarketDataProviderManager->GetMarketDataProvider(md);
    for (Dealcore::CMarketDataProvider* provider : md) session->AddMarketDataProvider(provider, false);
    if (pScenario->m_pMarketDataProvider == nullptr && !md.empty()) pScenario->m_pMarketDataProvider = md.front();
  }
}

namespace {
// A null strategy, framework or manager comes out as one null, so both lookups below need a single
// test.
Plotwork::CInstrumentManager* Instruments(Plotwork::CStrategy* pStrategy) {
  CFramework* fw = pStrategy != nullptr ? pStrategy->GetFramework() : nullptr;
  return fw != nullptr ? fw->m_pInstrumentManager : nullptr;
}
}  // namespace

int InstrumentIdOf(Plotwork::CStrategy* pStrategy, const std::string& symbol) {
  Plotwork::CInstrumentManager* instruments = Instruments(pStrategy);
  if (instruments == nullptr) return -1;
  int found = -1;
  // The search does not stop at the first match: of several ids with this symbol, the last one
  // listed is answered.
  for (int id : pStrategy->GetStrategyInstrument()->m_vecInstrumentId) {
    Dealcore::CInstrument* instrument = instruments->GetInstrumentById(id);
    if (instrument != nullptr && instrument->m_strSymbol == symbol) found = id;
  }
  return found;
}

double TickSizeOf(Plotwork::CStrategy* pStrategy, int instrumentId) {
  Plotwork::CInstrumentManager* instruments = Instruments(pStrategy);
  Dealcore::CInstrument* instrument = instruments != nullptr ? instruments->GetInstrumentById(instrumentId) : nullptr;
  // Priced also rejects a tick size of 0 or DBL_MAX, which would put the stop at the reference
  // price itself or out of all range.
  return instrument != nullptr && Priced(instrument->m_dTickSize) ? instrument->m_dTickSize : 1.0;
}

CLongTrailingStop::~CLongTrailingStop() {
  delete m_pStop;
  m_pStop = nullptr;
}

// Called on each tick of the instrument, so it returns at once when the stop exists. False means
// that something is not there yet, and a later call tries again.
bool CLongTrailingStop::Ensure(int instrumentId) {
  if (m_pStop != nullptr) return true;
  if (instrumentId < 0 || m_pOwner->GetPortfolio() == nullptr) return false;
  Plotwork::CPortfolioPosition* position = m_pOwner->GetPortfolio()->GetPosition(instrumentId);
  if (position == nullptr) return false;
  // Not armed: it takes no part until Arm.
  m_pStop = new CStop(m_pOwner, position);
  m_pOwner->AddStop(m_pStop);
  return true;
}

// One stop object serves successive positions: after it has triggered or been cancelled it can be
// armed again. While it is active a new call changes nothing, so a second partial fill does not
// move it.
bool CLongTrailingStop::Arm(double reference, double distance) {
  if (m_pStop == nullptr || m_pStop->m_nStatus == CStop::stActive) return false;
  m_pStop->m_nLongShort = Dealcore::posLong;
  m_pStop->m_nType = CStop::tpTrailing;
  m_pStop->m_nMode = CStop::mdAmount;
  m_pStop->m_dAmount = distance;
  // Both prices restart from the reference, so that nothing of the previous trade is left in them.
  // GetStopPrice takes no arguments and has to find the fields set; Connect comes last, when the
  // stop is complete.
  m_pStop->m_dLatestPrice = m_pStop->m_dCurrentPrice = reference;
  m_pStop->m_dStopPrice = m_pStop->GetStopPrice();
  m_pStop->Connect();
  return true;
}

void CLongTrailingStop::Cancel() {
  if (m_pStop != nullptr) m_pStop->Cancel();
}

// The pointer is compared before the status, so other stops of the strategy are turned away
// whatever their state.
bool CLongTrailingStop::Hit(const CStop* pStop) const {
  return pStop != nullptr && pStop == m_pStop && pStop->m_nStatus == CStop::stTriggered;
}

double CLongTrailingStop::StopPrice() const { return m_pStop != nullptr ? m_pStop->m_dStopPrice : 0; }
double CLongTrailingStop::CurrentPrice() const { return m_pStop != nullptr ? m_pStop->m_dCurrentPrice : 0; }

// --- the long-only strategy ----------------------------------------------------

CLongSample::CLongSample(Plotwork::CStrategySession* pSession, const char* name)
    : CStrategy(pSession, name), m_pName(name) {
  // The parameters hold the addresses of these members. The name is kept as a bare pointer, so it
  // must live as long as the strategy, as a string literal does.
  AddParameter("Instrument", sptString, &m_strInstrument, "合约代码");
  AddParameter("Exchange", sptString, &m_strExchange, "交易所代码");
  AddParameter("StopTicks", sptInt, &m_nStopTicks, "跟踪止损的距离（最小变动价位的个数）");
}

void CLongSample::OnStrategyInit() { AddInstrument(m_strInstrument, m_strExchange); }

// The id and the stop are dealt with before the price test, so even a tick without a last price
// helps to set them up. Such a tick leaves the earlier prices as they were.
bool CLongSample::TakeTick(Dealcore::CDepthMarketData* pTick) {
  if (pTick == nullptr || pTick->m_strInstrumentID != m_strInstrument) return false;
  m_nInstrumentId = pTick->m_nInstrumentID;
  EnsureStop();
  const double last = pTick->m_dPrice;
  if (!Priced(last)) return false;
  m_dLast = last;
  // With last 3120, bid 3119 and ask 0, the bid becomes 3119 and the ask 3120.
  m_dBid = Priced(pTick->m_dBidPrice1) ? pTick->m_dBidPrice1 : last;
  m_dAsk = Priced(pTick->m_dAskPrice1) ? pTick->m_dAskPrice1 : last;
  return true;
}

void CLongSample::EnsureStop() {
  // Looked up only while no tick has given the id.
  if (m_nInstrumentId < 0) m_nInstrumentId = InstrumentIdOf(this, m_strInstrument);
  m_stop.Ensure(m_nInstrumentId);
}

void CLongSample::OpenLong(double price) {
  // A signal that comes while an order is in flight is dropped, not queued.
  if (m_nOwnLots > 0 || Working()) return;
  Dealcore::COrder* order = BuyLimit(m_strExchange, m_strInstrument, 1, price, Dealcore::ocOpen, m_pName);
  // No id is stored here, so a later signal may try again.
  if (order == nullptr) {
    PrintLine(Format("%s：买入 %s 未能下单（价格 %.2f）", m_pName, m_strInstrument.c_str(), price));
    return;
  }
  // From here until OrderEnded, Working() is true and both OpenLong and CloseLong return at once.
  m_nWorkingOrderId = order->m_nID;
  PrintLine(Format("%s：买入 1 手 %s，价格 %.2f", m_pName, m_strInstrument.c_str(), price));
}

void CLongSample::CloseLong(double price, const char* why) {
  const double held = m_nOwnLots;
  if (held <= 0 || Working()) return;
  // Opened today by this strategy: a close-today order (the order manager
  // makes it a plain close where the exchange has no close-today).
  Dealcore::COrder* order = SellLimit(m_strExchange, m_strInstrument, held, price, Dealcore::ocCloseToday, m_pName);
  if (order == nullptr) {
    PrintLine(Format("%s：卖出 %s 未能下单（价格 %.2f）", m_pName, m_strInstrument.c_str(), price));
    return;
  }
  m_nWorkingOrderId = order->m_nID;
  PrintLine(Format("%s：卖出 %.0f 手 %s，价格 %.2f（%s）", m_pName, held, m_strInstrument.c_str(), price, why));
}

void CLongSample::OnTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade) {
  if (pOrder == nullptr || pTrade == nullptr) return;
  // Only a fill of the order in flight, the one this strategy sent, in its
  // instrument is its own (its fill comes before the order's done event).
  // Any other order reaching it with its ids, the trader's or another's, is
  // no lot of its to count, nor one to sell.
  if (!Working() || pOrder->m_nID != m_nWorkingOrderId || pOrder->m_strInstrumentID != m_strInstrument)
    return;
  PrintLine(Format("%s：%s成交 %d 手，价格 %.2f", m_pName, pOrder->m_nSide == Dealcore::sideBuy ? "买入" : "卖出",
                   pTrade->m_nVolume, pTrade->m_dPrice));
  if (pOrder->m_nOpenClose == Dealcore::ocOpen) {
    // The lots and the fill price are set before ArmStop, which returns on zero lots and takes the
    // fill price as its reference.
    m_nOwnLots += pTrade->m_nVolume;
    m_dFillPrice = pTrade->m_dPrice;
    ArmStop();
  } else {
    // Held at 0 or above: 3 held and 1 filled leaves 2, while 1 held and 2 filled leaves 0 rather
    // than -1.
    m_nOwnLots = m_nOwnLots > pTrade->m_nVolume ? m_nOwnLots - pTrade->m_nVolume : 0;
    // A partial close leaves the fill price and the stop in place for the remaining lots.
    if (m_nOwnLots == 0) {
      m_dFillPrice = 0;
      m_stop.Cancel();
    }
  }
}

void CLongSample::OnPositionOpend(Plotwork::CPortfolioPosition* pPosition) { OnPositionChanged(pPosition); }

void CLongSample::OnPositionChanged(Plotwork::CPortfolioPosition* pPosition) {
  // Arming is tried here as well as in OnTrade. Whichever succeeds first counts, since Arm refuses
  // an active stop, and the lot test in ArmStop ignores positions this strategy did not open.
  if (pPosition != nullptr && pPosition->m_nInstrumentId == m_nInstrumentId) ArmStop();
}

void CLongSample::OnPositionClosed(Plotwork::CPortfolioPosition* pPosition) {
  if (pPosition == nullptr || pPosition->m_nInstrumentId != m_nInstrumentId) return;
  // The lot count is left alone; it changes only in OnTrade and OrderEnded.
  m_dFillPrice = 0;
  m_stop.Cancel();
}

void CLongSample::ArmStop() {
  // Once the position is long and while the stop is not watching it yet:
  // under the opening fill's price (the last price when the fill's event has
  // not come yet); it trails up from there.
  if (m_nOwnLots <= 0) return;
  const double reference = Priced(m_dFillPrice) ? m_dFillPrice : m_dLast;
  // A StopTicks below 1 counts as 1. With 10 ticks of size 1 and a fill at 3120, the distance is
  // 10 and the stop starts at 3110. The line below is printed only when this call did the arming.
  if (!m_stop.Arm(reference, (m_nStopTicks < 1 ? 1 : m_nStopTicks) * TickSizeOf(this, m_nInstrumentId))) return;
  PrintLine(Format("%s：止损价 %.2f", m_pName, m_stop.StopPrice()));
}

void CLongSample::DoStopChangeStatus(CStop* pStop) {
  CStrategy::DoStopChangeStatus(pStop);
  if (!m_stop.Hit(pStop)) return;
  PrintLine(Format("%s：触及止损，最新价 %.2f（止损价 %.2f）", m_pName, m_stop.CurrentPrice(), m_stop.StopPrice()));
  // Sells at the latest bid, or at the stop's own current price when no tick has given a bid yet.
  CloseLong(Priced(m_dBid) ? m_dBid : m_stop.CurrentPrice(), "止损");
}

namespace {
// The broker's reason for refusing a close whose lots the account no longer
// holds (another order, the trader's by hand for one, closed them).
constexpr const char* kNoLotsToClose = "可平仓位不足";

// The reason is searched for inside the status message, so text around it does no harm. An opening
// order is excluded, as its refusal says nothing about lots held.
bool RefusedForWantOfLots(const Dealcore::COrder& order) {
  return order.m_nSubmitStatus == Dealcore::ossInsertRejected && order.m_nOpenClose != Dealcore::ocOpen &&
         order.m_StatusMsg.find(kNoLotsToClose) != std::string::npos;
}
}  // namespace

void CLongSample::OrderEnded(Dealcore::COrder* pOrder) {
  // A second end event for the same order finds the id already cleared and does nothing.
  if (pOrder == nullptr || pOrder->m_nID != m_nWorkingOrderId) return;
  m_nWorkingOrderId = -1;
  // Its close refused because the lots are gone: they are its no more, and
  // the same close is not sent again. Other refusals leave its lots as they
  // are (the next close may go through).
  if (m_nOwnLots > 0 && RefusedForWantOfLots(*pOrder)) {
    // Printed before the count is cleared, because the line names the lots given up.
    PrintLine(Format("%s：平仓被拒绝（%s），不再计入本策略持仓 %d 手", m_pName, kNoLotsToClose, m_nOwnLots));
    m_nOwnLots = 0;
    m_dFillPrice = 0;
    m_stop.Cancel();
  }
}
// These four events end an order alike. One that did not clear the id would leave Working() true
// and block further orders.
void CLongSample::OnOrderDone(Dealcore::COrder* pOrder) { OrderEnded(pOrder); }
void CLongSample::OnOrderCanceled(Dealcore::COrder* pOrder) { OrderEnded(pOrder); }
void CLongSample::OnOrderFailed(Dealcore::COrder* pOrder) { OrderEnded(pOrder); }
void CLongSample::OnOrderError(Dealcore::COrder* pOrder) { OrderEnded(pOrder); }

}  // namespace Zelv::Samples
