/*
 * Lets a strategy stand as a provider between other strategies and a real trade provider.
 * CSellSideStrategy passes queries down to that provider and routes commands to its On...Commond
 * hooks. CSellSideInstrumentStrategy keeps one instance per user spread, found by spread id in a
 * map under m_spreadMutex; Subscribe fills the map and Send reads it, so a spread has to be
 * subscribed before its commands are taken. CSellSideInstrumentStragegyImpl follows the legs'
 * ticks, combines them into a quote for the spread and sends it out through the framework's
 * message buffer.
 */
#include "Plotwork/Strategy/SellSideStrategy.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <list>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

using Dealcore::CConnectionInfo;
using Dealcore::CDepthMarketData;
using Dealcore::CExecutionCommond;
using Dealcore::CInstrument;
using Dealcore::CLeg;
using Dealcore::CMarketDataProvider;
using Dealcore::CProvider;
using Dealcore::CTradeProvider;
using Util::CMsg;

namespace {

// A price the feed really sent: not a vendor non-value, magnitude above
// DBL_MIN.
bool Present(double v) { return !Util::Is_nan(v) && std::fabs(v) > DBL_MIN; }

// A provider of a sell-side strategy is used when it is connected and is not
// itself a sell-side strategy.
bool Usable(CProvider* p) {
  // Leaving out sell-side providers also stops a loop: a strategy set as its own provider would
  // otherwise forward a query such as GetPosition to itself without end.
  return p != nullptr && p->IsConnected() && p->m_nClientType != Dealcore::ctSellSide;
}

// The three-way choice of a command on the strategy that handles it.
bool Route(CSellSideStrategy* pTarget, CExecutionCommond* pCommond) {
  // The hooks of CSellSideStrategy answer false, so a command type that a subclass does not handle
  // is refused in the same way as an unknown one.
  switch (pCommond->m_nCommondType) {
    case Dealcore::cmdNew: return pTarget->OnSendCommond(pCommond);
    case Dealcore::cmdCancel: return pTarget->OnCancelCommond(pCommond);
    case Dealcore::cmdReplace: return pTarget->OnReplaceCommond(pCommond);
    default: return false;
  }
}

}  // namespace

// --- CSellSideStrategy ----------------------------------------------------------------

CSellSideStrategy::CSellSideStrategy(CStrategySession* pStrategySession, std::string name)
    : Dealcore::CConnectionProvider(Dealcore::ctSellSide),
      CStrategy(pStrategySession, std::move(name)),
      Dealcore::CMarketDataProvider(Dealcore::ctSellSide),
      Dealcore::CTradeProvider(Dealcore::ctSellSide) {
  m_nKind = Dealcore::pkSellSideStrategy;
  // There is no outside link to wait for, so the provider is ready from construction; Connect only
  // restores this status after a DisConnect.
  m_nConnStatus.store(Dealcore::csReady);
  m_pConnectionInfo = new CConnectionInfo(Dealcore::ctSellSide);
}

CSellSideStrategy::~CSellSideStrategy() {
  // Strategies that use this one as their provider must not keep it.
  CProvider* self = static_cast<CTradeProvider*>(this);
  // The strategy may be registered with both managers, one or neither, so each is asked before the
  // removal.
  if (m_pFramework != nullptr) {
    if (CTradeProviderManager* trade = m_pFramework->m_pTradeProviderManager; trade != nullptr && trade->Contains(self))
      trade->RemoveProvider(self);
    if (CMarketDataProviderManager* md = m_pFramework->m_pMarketDataProviderManager;
        md != nullptr && md->Contains(self))
      md->RemoveProvider(self);
  }
  // The connection info is freed after the removals, because managers look providers up by it and
  // may still read it until then.
  delete m_pConnectionInfo;
  m_pConnectionInfo = nullptr;
}

// The check is made on each call, so a provider that loses its connection is left out from the
// next query on. The forwarding queries below then return false and leave the caller's output as
// it was.
CTradeProvider* CSellSideStrategy::GetTradeProvider() {
  CTradeProvider* p = OwnTradeProvider();
  return Usable(p) ? p : nullptr;
}

CMarketDataProvider* CSellSideStrategy::GetMarketDataProvider() {
  CMarketDataProvider* p = OwnMarketDataProvider();
  return Usable(p) ? p : nullptr;
}

void CSellSideStrategy::OnSubscribe(CInstrument*) {}
bool CSellSideStrategy::OnSendCommond(CExecutionCommond*) { return false; }
bool CSellSideStrategy::OnCancelCommond(CExecutionCommond*) { return false; }
bool CSellSideStrategy::OnReplaceCommond(CExecutionCommond*) { return false; }

// The caller gives up pMsg in either case: it is deleted when there is no buffer and handed to
// Dispatch otherwise, so it must not be touched after the call.
void CSellSideStrategy::EmitNewMarketData(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  if (m_pFramework == nullptr || m_pFramework->m_pMsgBuffer == nullptr) {
    DeleteMsg(pMsg);
    return;
  }
  m_pFramework->m_pMsgBuffer->Dispatch(pMsg);
}

// The qualified name makes reports take this class's road even when a subclass overrides
// EmitNewMarketData.
void CSellSideStrategy::EmitExecutionReport(CMsg* pMsg) { CSellSideStrategy::EmitNewMarketData(pMsg); }

// Subscribing by record or by code is not supported here; the form that takes a CInstrument is the
// one CSellSideInstrumentStrategy overrides.
void CSellSideStrategy::Subscribe(Dealcore::CSubscribeInstrument*) { ZELV_ASSERT(false); }
void CSellSideStrategy::Subscribe(Dealcore::CInstrumentLongCode&) { ZELV_ASSERT(false); }
void CSellSideStrategy::Subscribe(CInstrument*) {}
void CSellSideStrategy::UnSubscribe(std::vector<std::string>&) {}
void CSellSideStrategy::UnSubscribe(std::string) {}

bool CSellSideStrategy::Send(CExecutionCommond* pCommond) {
  if (pCommond == nullptr) return false;
  return Route(this, pCommond);
}

// A replacement reaches the strategy as a cmdReplace command through Send, so this form refuses.
bool CSellSideStrategy::Replace(Dealcore::COrder*, Dealcore::COrder*, Dealcore::ReplaceOrderMethod*) { return false; }
int CSellSideStrategy::GetMaxHand(int, bool) { return 0; }
bool CSellSideStrategy::Request(int, char*) { return false; }

bool CSellSideStrategy::GetTradingAccount(Dealcore::CTradingAccount& account) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetTradingAccount(account);
}

bool CSellSideStrategy::GetPosition(int instrumentId, int direction, std::vector<Dealcore::CPosition>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetPosition(instrumentId, direction, out);
}

bool CSellSideStrategy::GetPosition(std::vector<Dealcore::CPosition>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetPosition(out);
}

bool CSellSideStrategy::GetPositionDetail(int instrumentId, std::vector<Dealcore::CPositionDetail>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetPositionDetail(instrumentId, out);
}

bool CSellSideStrategy::GetPositionDetail(std::vector<Dealcore::CPositionDetail>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetPositionDetail(out);
}

bool CSellSideStrategy::GetOrder(int instrumentId, int status, std::vector<Dealcore::COrder>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetOrder(instrumentId, status, out);
}

bool CSellSideStrategy::GetTrade(int instrumentId, std::vector<Dealcore::CTrade>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetTrade(instrumentId, out);
}

bool CSellSideStrategy::GetNoTradeOrder(int instrumentId, std::vector<Dealcore::COrder>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetNoTradeOrder(instrumentId, out);
}

bool CSellSideStrategy::GetExchange(std::vector<Dealcore::CExchange>& out) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetExchange(out);
}

bool CSellSideStrategy::GetInstrument(std::string instrumentId, std::vector<CInstrument*>& out, bool bAll) {
  CTradeProvider* p = GetTradeProvider();
  return p != nullptr && p->GetInstrument(std::move(instrumentId), out, bAll);
}

int CSellSideStrategy::Connect(CConnectionInfo*) {
  m_nConnStatus.store(Dealcore::csReady);
  return 0;
}

// Only the status changes. Spread instances and their map entries stay as they are.
void CSellSideStrategy::DisConnect() { m_nConnStatus.store(Dealcore::csDisconnected); }

// --- CSellSideInstrumentStrategy ------------------------------------------------------

CSellSideInstrumentStrategy::CSellSideInstrumentStrategy(CStrategySession* pStrategySession, std::string name)
    : Dealcore::CConnectionProvider(Dealcore::ctSellSide),
      CSellSideStrategy(pStrategySession, std::move(name)),
      m_pSpreadInstrument(nullptr) {}

CSellSideInstrumentStrategy::~CSellSideInstrumentStrategy() {
  std::lock_guard<std::mutex> lock(m_spreadMutex);
  m_mapSpreadStrategy.clear();  // the instances are deleted as children
}

// The lock covers the lookup, not the use of the result: the pointer is good only as long as the
// instance stays a child of this strategy.
CStrategyBase* CSellSideInstrumentStrategy::GetSpreadStrategy(int nSpreadId) const {
  std::lock_guard<std::mutex> lock(m_spreadMutex);
  auto it = m_mapSpreadStrategy.find(nSpreadId);
  return it != m_mapSpreadStrategy.end() ? it->second : nullptr;
}

std::size_t CSellSideInstrumentStrategy::GetSpreadStrategyCount() const {
  std::lock_guard<std::mutex> lock(m_spreadMutex);
  return m_mapSpreadStrategy.size();
}

// The order's instrument id must be the spread's; the id of a leg finds no instance and gives
// false. Route calls the instance's hooks directly, because the instance's own Send would search
// its own map instead of handling the command.
bool CSellSideInstrumentStrategy::Send(CExecutionCommond* pCommond) {
  if (pCommond == nullptr || pCommond->m_order.m_InstrumentId < 0) return false;
  auto* instance = dynamic_cast<CSellSideStrategy*>(GetSpreadStrategy(pCommond->m_order.m_InstrumentId));
  if (instance == nullptr) return false;
  return Route(instance, pCommond);
}

// Brings a spread, or a leg of one, to the spread's instance and makes that instance on first use.
// For a leg 7 whose parent is spread 12, the instance of 12 is told if it exists; otherwise the
// method calls itself with spread 12. That goes one level deep, since the parent was checked to be
// a user spread.
void CSellSideInstrumentStrategy::Subscribe(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return;
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;

  if (pInstrument->m_nType != Dealcore::pcUserSpread) {
    // A leg of a spread: the spread's instance.
    if (pInstrument->m_nParentId < 0 || manager == nullptr) return;
    CInstrument* parent = manager->GetInstrumentById(pInstrument->m_nParentId);
    if (parent == nullptr || parent->m_nType != Dealcore::pcUserSpread) return;
    if (auto* instance = dynamic_cast<CSellSideStrategy*>(GetSpreadStrategy(parent->m_nID)))
      instance->OnSubscribe(parent);
    else
      Subscribe(parent);
    return;
  }

  auto* spread = dynamic_cast<CSpreadInstrument*>(pInstrument);
  if (spread == nullptr || manager == nullptr) {
    ZELV_ASSERT(false);
    return;
  }
  // A spread that already has its instance: that instance's OnSubscribe and
  // nothing else.
  if (spread->m_nID >= 0) {
    if (auto* instance = dynamic_cast<CSellSideStrategy*>(GetSpreadStrategy(spread->m_nID))) {
      instance->OnSubscribe(spread);
      return;
    }
  }

  // For a strategy named S and a spread A-B the instance is called S(A-B). It is made before the
  // spread goes to the instrument manager, so a failed creation leaves the manager unchanged.
  CStrategyBase* pSpreadStrategy = CreateInstance(m_pStrategySession, m_strName + "(" + spread->m_strSymbol + ")");
  if (pSpreadStrategy == NULL) {
    ZELV_ASSERT(pSpreadStrategy != NULL);
    return;
  }
  auto* instance = dynamic_cast<CSellSideInstrumentStrategy*>(pSpreadStrategy);
  // An instance that is no sell-side instrument strategy, or a spread the
  // instrument manager does not take, binds nothing: the instance is freed.
  if (instance == nullptr) {
    ZELV_ASSERT(false);
    delete pSpreadStrategy;
    return;
  }
  if (!manager->AddInstrument(spread) || spread->m_nID < 0) {
    delete instance;
    return;
  }
  // Orders for the spread name this strategy as their provider: the order
  // road looks the spread up under this strategy's provider id.
  if (spread->m_nProviderId < 0) {
    spread->m_nProviderId = GetProviderId();
    manager->AddSymbolToMap(spread);
  }
  {
    // Two threads can both miss the lookup above and each build an instance; emplace keeps the
    // first entry and the later thread then drops its own. The lock is released before the hooks
    // run, because a hook that looks up a spread would lock the same non-recursive mutex again.
    std::lock_guard<std::mutex> lock(m_spreadMutex);
    auto [it, inserted] = m_mapSpreadStrategy.emplace(spread->m_nID, instance);
    if (!inserted) pSpreadStrategy = it->second;
  }
  if (pSpreadStrategy != instance) {
    // Another thread made the spread's instance meanwhile.
    delete instance;
    if (auto* other = dynamic_cast<CSellSideStrategy*>(pSpreadStrategy)) other->OnSubscribe(spread);
    return;
  }
  // Until this pointer is set the instance ignores ticks, as OnMarketData returns on a null
  // spread.
  instance->m_pSpreadInstrument = spread;
  // The instance gets the providers that are usable at this moment, which can be null.
  instance->SetTradeProvider(GetTradeProvider());
  instance->SetMarketDataProvider(GetMarketDataProvider());
  // OnSubscribe fills the instance's set with the legs, and DoStart relies on that set for the
  // position sync and the leg subscriptions, so it has to come before the start.
  instance->OnSubscribe(spread);
  // DoStart calls OnStrategyStart only for an enabled strategy, so the flag is set ahead of it.
  instance->m_bEnabled = true;
  // Init once, then start once: made before this strategy was initialised,
  // its OnStrategyInit comes with this strategy's and its start with this
  // strategy's DoStart.
  if (!IsRunning()) {
    if (m_bInitialized) instance->StrategyInit();
    AddStrategy(instance, false);
    return;
  }
  // This strategy runs: the instance is initialised and started before it
  // is entered for its legs' ticks, so no tick reaches it before its start.
  instance->StrategyInit();
  instance->m_pStrategySession = m_pStrategySession;
  // The parent is set before DoStart because the instance enters itself with its parent while it
  // subscribes its legs there.
  instance->m_pParent = this;
  instance->DoStart();
  StrategySubscribe(instance, instance->m_pStrategyInstrument, instance->m_nStrategyId);
}

// --- CSellSideInstrumentStragegyImpl ------------------------------------------------

CSellSideInstrumentStragegyImpl::CSellSideInstrumentStragegyImpl(CStrategySession* pStrategySession, std::string name)
    : Dealcore::CConnectionProvider(Dealcore::ctSellSide),
      CSellSideInstrumentStrategy(pStrategySession, std::move(name)),
      m_bAllLegQuoted(false) {}

CSellSideInstrumentStragegyImpl::~CSellSideInstrumentStragegyImpl() { m_mapLegTime.clear(); }

void CSellSideInstrumentStragegyImpl::OnSubscribe(CInstrument* pInstrument) {
  // The set is rebuilt from nothing on each call, so subscribing again does not pile up old legs,
  // and a null instrument leaves it empty.
  m_pStrategyInstrument->Clear();
  if (pInstrument == nullptr) return;
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  if (manager == nullptr) return;
  if (pInstrument->m_nType == Dealcore::pcUserSpread) {
    auto* spread = dynamic_cast<CSpreadInstrument*>(pInstrument);
    if (spread == nullptr) return;
    // The ids are collected first so that AddInstrument does not run while the spread's own leg
    // list is being walked.
    std::vector<int> legIds;
    for (CLeg* leg : spread->GetLegs()) legIds.push_back(leg->m_nInstrumentId);
    for (int id : legIds) {
      CInstrument* leg = manager->GetInstrumentById(id);
      if (leg == nullptr) {
        ZELV_ASSERT(false);
        continue;
      }
      AddInstrument(leg);
    }
    return;
  }
  // The instrument held by the manager under this id is added, not the pointer passed in.
  if (CInstrument* held = manager->GetInstrumentById(pInstrument->m_nID))
    AddInstrument(held);
  else
    ZELV_ASSERT(false);
}

// Unlike instance_life::Start, this also subscribes the strategy's own instruments, the legs. The
// status is set first so that OnStrategyStart already finds a running strategy, and the positions
// come before it so that it can read them.
void CSellSideInstrumentStragegyImpl::DoStart() {
  m_nStatus.store(rsRunning);
  SyncOwnPositions();
  if (m_bEnabled) OnStrategyStart();
  // The legs are subscribed (and this instance entered with its parent for
  // their ticks) once the instance has started.
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  // A copy, so that a subscription that changes the set does not disturb the loop.
  const std::vector<int> ids = m_pStrategyInstrument->m_vecInstrumentId;
  for (int id : ids) {
    CInstrument* instrument = manager != nullptr ? manager->GetInstrumentById(id) : nullptr;
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    StrategySubscribe(instrument);
  }
  for (CStrategyBase* child : GetChildren()) {
    StrategySubscribe(child, child->m_pStrategyInstrument, child->m_nStrategyId);
    child->DoStart();
  }
}

void CSellSideInstrumentStragegyImpl::SyncOwnPositions() {
  // GetTradeProvider returns only a connected provider, so no further connection check is needed.
  CTradeProvider* provider = GetTradeProvider();
  if (provider == nullptr || m_pPortfolio == nullptr) return;
  std::vector<Dealcore::CPosition> positions;
  provider->GetPosition(positions);
  // The broker's answer replaces what an earlier one said, for the legs only.
  m_pPortfolio->BeginSnapshot(static_cast<CProvider*>(provider)->GetProviderId());
  for (Dealcore::CPosition& position : positions)
    if (m_pStrategyInstrument->Contains(position.m_nInstrumentId)) m_pPortfolio->OnPosition(&position, false, false);
}

// These hooks accept a command without sending anything to the legs; a subclass that trades the
// legs overrides them.
bool CSellSideInstrumentStragegyImpl::OnSendCommond(CExecutionCommond*) { return true; }
bool CSellSideInstrumentStragegyImpl::OnCancelCommond(CExecutionCommond*) { return true; }
bool CSellSideInstrumentStragegyImpl::OnReplaceCommond(CExecutionCommond*) { return true; }

// Turns a tick of one leg into a quote for the whole spread. Nothing goes out until each leg has
// ticked once: with legs 7 and 8, ticks of 7 alone stop at the check, the first tick of 8 passes
// it, and from then on a tick of either leg builds a new quote.
void CSellSideInstrumentStragegyImpl::OnMarketData(CDepthMarketData* pTick) {
  CSpreadInstrument* spread = m_pSpreadInstrument;
  if (pTick == nullptr || spread == nullptr) return;
  const std::list<CLeg*>& legs = spread->GetLegs();
  if (legs.empty()) return;
  bool isLeg = false;
  for (CLeg* leg : legs) isLeg = isLeg || leg->m_nInstrumentId == pTick->m_nInstrumentID;
  if (!isLeg) return;
  // The quote check below uses only whether a leg has an entry here, not how old its time is.
  m_mapLegTime[pTick->m_nInstrumentID] = pTick->GetTimePoint();
  if (!m_bAllLegQuoted) {
    for (CLeg* x : legs) {
      ZELV_ASSERT(x->m_nInstrumentId >= 0);
      if (m_mapLegTime.count(x->m_nInstrumentId) == 0) return;
    }
    // The flag stays set, so later ticks skip the walk over the legs.
    m_bAllLegQuoted = true;
  }
  CMsg* msg = CMsg::Emplace<CDepthMarketData>(mtDepthMarketData, 0);
  CDepthMarketData* record = RecordOf<CDepthMarketData>(msg);
  // The provider, day and time are those of the tick that set this off, while id, symbol and
  // exchange are the spread's. Prices of the other legs may be older than the time shown.
  record->m_nProviderId = pTick->m_nProviderId;
  record->m_nInstrumentID = spread->m_nID;
  record->m_strInstrumentID = spread->m_strSymbol;
  record->m_strExchangeID = spread->m_strExchangeID;
  record->m_strTradingDay = pTick->m_strTradingDay;
  record->m_strUpdateTime = pTick->m_strUpdateTime;
  record->m_nUpdateMillisec = pTick->m_nUpdateMillisec;
  // The message has to end on one of the two roads: EmitNewMarketData takes it over, and a message
  // without a full quote is deleted here.
  if (MakeSpreadQuote(record))
    EmitNewMarketData(msg);
  else
    DeleteMsg(msg);
}

// Sums the legs' prices by weight and takes the smallest leg volume. On false the record may hold
// partial sums, so the caller must throw it away.
bool CSellSideInstrumentStragegyImpl::MakeSpreadQuote(CDepthMarketData* pRecord) {
  CSpreadInstrument* spread = m_pSpreadInstrument;
  if (pRecord == nullptr || spread == nullptr) return false;
  // INT_MAX is the start for the minimum and would remain for a spread without legs; OnMarketData
  // returns before this point when there are none.
  pRecord->m_nVolume = INT_MAX;
  pRecord->m_nBidVolume1 = INT_MAX;
  pRecord->m_nAskVolume1 = INT_MAX;
  pRecord->m_dPrice = 0;
  pRecord->m_dBidPrice1 = 0;
  pRecord->m_dAskPrice1 = 0;
  for (CLeg* leg : spread->GetLegs()) {
    CDepthMarketData* quote = spread->GetMarketData(leg);
    // A leg without its latest tick, or one whose prices are not all there,
    // leaves no spread quote at all (a partial sum would be a wrong price).
    if (quote == nullptr) {
      ZELV_ASSERT(false);
      return false;
    }
    // A price of exactly 0 counts as missing, so a leg with an empty bid or ask side gives no
    // spread quote. Negative prices pass, because Present tests the magnitude.
    if (!Present(quote->m_dPrice) || !Present(quote->m_dBidPrice1) || !Present(quote->m_dAskPrice1)) return false;
    const double w = leg->m_dWeight;
    if (w > 0) {
      pRecord->m_dAskPrice1 += w * quote->m_dAskPrice1;
      pRecord->m_dBidPrice1 += w * quote->m_dBidPrice1;
      pRecord->m_nAskVolume1 = std::min(pRecord->m_nAskVolume1, quote->m_nAskVolume1);
      pRecord->m_nBidVolume1 = std::min(pRecord->m_nBidVolume1, quote->m_nBidVolume1);
    } else {
      // Buying the spread sells a leg of negative weight, so its bid goes into the spread's ask
      // and its ask into the bid. With weight 1 on a leg at 100/101 and -1 on one at 40/41, the
      // ask is 101 - 40 = 61 and the bid 100 - 41 = 59. A weight of 0 also comes here: it adds
      // nothing to the prices but still limits the volumes.
      pRecord->m_dAskPrice1 += w * quote->m_dBidPrice1;
      pRecord->m_dBidPrice1 += w * quote->m_dAskPrice1;
      // The volumes cross over with the prices: the spread's ask is limited by what the market
      // bids for this leg.
      pRecord->m_nAskVolume1 = std::min(pRecord->m_nAskVolume1, quote->m_nBidVolume1);
      pRecord->m_nBidVolume1 = std::min(pRecord->m_nBidVolume1, quote->m_nAskVolume1);
    }
    pRecord->m_dPrice += w * quote->m_dPrice;
    pRecord->m_nVolume = std::min(pRecord->m_nVolume, quote->m_nVolume);
  }
  return true;
}

}  // namespace Zelv::Plotwork
