/*
 * Subscribes market data for the instruments a trader holds, has open orders in, or asks for by
 * name. Run does this once through SubscribeHoldings, and SubscribeInstrument serves single
 * requests. Both walk the connected trade providers, let QuotesOf pick the quote source and
 * ExchangeOf complete the code, then pass the result to the subscription manager. ForgetFramework
 * ends this work by clearing the framework pointer that the entry points test first.
 */
#include "Hubdesk/DurozEvovarScenario.h"

#include <set>
#include <utility>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/Framework.h"

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;

// The base class takes its framework from the document; with no document it gets null, and the
// subscribing methods then return at once.
CDurozEvovarScenario::CDurozEvovarScenario(CDurozEvovarDocument* pDocument)
    : Zelv::Plotwork::CScenario(pDocument != nullptr ? pDocument->m_pFramework : nullptr), m_pDocument(pDocument) {}

CDurozEvovarScenario::~CDurozEvovarScenario() = default;

void CDurozEvovarScenario::Init() { m_bInit = true; }

void CDurozEvovarScenario::Run() {
  // The flag is set before the framework is tested, so even a run without a framework counts as
  // the one run.
  if (m_bRun) return;
  m_bRun = true;
  if (m_pFramework == nullptr) return;
  m_pFramework->AddLog("%s", "终端开始运行");
  SubscribeHoldings();
}

namespace {

// The market-data provider logged in with the trade provider's connection;
// else the first logged-in one.
dc::CMarketDataProvider* QuotesOf(pw::CFramework* fw, dc::CTradeProvider* trade) {
  if (fw->m_pMarketDataProviderManager == nullptr) return nullptr;
  // The provider paired with the trade connection is used only while it is connected; otherwise
  // the manager's first provider stands in, which can be null.
  if (dc::CConnectionInfo* info = trade->GetConnectionInfo())
    if (dc::CMarketDataProvider* md = fw->m_pMarketDataProviderManager->GetMarketDataProvider(info))
      if (md->IsConnected()) return md;
  return fw->m_pMarketDataProviderManager->GetFirstProvider();
}

// The exchange of the code: the given one, else that of the provider's
// instrument of the code (positions do not always carry it); empty when
// the provider does not know the code.
std::string ExchangeOf(pw::CFramework* fw, int provider, const std::string& symbol, const std::string& exchange) {
  if (!exchange.empty()) return exchange;
  dc::CInstrument* instrument = fw->GetInstrumentBySymbol(provider, symbol);
  return instrument != nullptr ? instrument->m_strExchangeID : std::string();
}

}  // namespace

// Returns how many AddSubscribe calls succeeded, summed over the trade providers; one without a
// quote source adds nothing.
int CDurozEvovarScenario::SubscribeHoldings() {
  if (m_pFramework == nullptr || m_pFramework->m_pTradeProviderManager == nullptr ||
      m_pFramework->m_pSubscriptionManager == nullptr)
    return 0;
  pw::CFramework::CProviderPin pin(m_pFramework);
  int count = 0;
  for (dc::CTradeProvider* trade : m_pFramework->m_pTradeProviderManager->GetTradeProviders()) {
    if (trade == nullptr || !trade->IsConnected()) continue;
    dc::CMarketDataProvider* md = QuotesOf(m_pFramework, trade);
    if (md == nullptr) continue;
    const int id = trade->GetProviderId();
    // Held positions and orders still open, each instrument once.
    std::set<std::pair<std::string, std::string>> codes;
    std::vector<dc::CPosition> positions;
    m_pFramework->GetPosition(id, positions);
    // Positions whose total is zero are passed over, as nothing is held in them any more.
    for (const dc::CPosition& p : positions)
      if (p.m_nTotalPosition > 0) codes.emplace(p.m_strInstrumentId, p.m_strExchangeId);
    std::vector<dc::COrder> orders;
    m_pFramework->GetNoTradeOrder(id, -1, orders);
    for (const dc::COrder& o : orders) codes.emplace(o.m_strInstrumentID, o.m_strExchangeID);
    for (const auto& [symbol, exchange] : codes) {
      // An empty symbol yields an empty exchange, so the next test drops it together with codes
      // the provider does not know. The lookup uses the trade provider's id, the subscription
      // below the quote provider's.
      const std::string where = symbol.empty() ? std::string() : ExchangeOf(m_pFramework, id, symbol, exchange);
      if (where.empty()) continue;
      dc::CInstrumentLongCode code(symbol, where);
      if (m_pFramework->m_pSubscriptionManager->AddSubscribe(md->GetProviderId(), code)) ++count;
    }
  }
  return count;
}

// True when at least one connected trade provider led to a successful subscription.
bool CDurozEvovarScenario::SubscribeInstrument(const std::string& symbol, const std::string& exchange) {
  if (symbol.empty() || m_pFramework == nullptr || m_pFramework->m_pTradeProviderManager == nullptr ||
      m_pFramework->m_pSubscriptionManager == nullptr)
    return false;
  pw::CFramework::CProviderPin pin(m_pFramework);
  bool any = false;
  for (dc::CTradeProvider* trade : m_pFramework->m_pTradeProviderManager->GetTradeProviders()) {
    if (trade == nullptr || !trade->IsConnected()) continue;
    const std::string where = ExchangeOf(m_pFramework, trade->GetProviderId(), symbol, exchange);
    dc::CMarketDataProvider* md = QuotesOf(m_pFramework, trade);
    if (md == nullptr || where.empty()) continue;
    dc::CInstrumentLongCode code(symbol, where);
    // The call stands left of ||, so it is made for later providers even after one has succeeded;
    // with the operands swapped, the first success would skip the rest.
    any = m_pFramework->m_pSubscriptionManager->AddSubscribe(md->GetProviderId(), code) || any;
  }
  return any;
}

void CDurozEvovarScenario::ForgetFramework() {
  m_pFramework = nullptr;
  m_pInnerFunc = nullptr;
}
