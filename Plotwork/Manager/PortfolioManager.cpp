/*
 * Turns execution reports and position answers into transactions and positions, and raises the
 * trade and position events. CPortfolioManager finds a report's portfolio by id and marks it in
 * use; the portfolio records the transaction, then carries the trade up its chain of parents, each
 * level updating its own position. A position keeps one book per provider, a snapshot plus the
 * fills since, from which Recompute derives the totals. The manager's mutex guards its own maps
 * and in-use list, and is not held while a report is processed. Portfolios are not owned by the
 * manager.
 */
#include "Plotwork/Manager/PortfolioManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "wincompat/Assert.h"
#include "wincompat/Interlocked.h"

namespace Zelv::Plotwork {

using Dealcore::CExecutionReport;
using Dealcore::CInstrument;
using Dealcore::CPosition;
using Dealcore::CTransaction;

namespace {

// A fill quantity from outside: a negative or non-finite one counts as 0.
double SaneQty(double q) { return (std::isfinite(q) && q > 0) ? q : 0.0; }

CInstrument* FindInstrument(CFramework* pFramework, int nInstrumentId) {
  if (pFramework == nullptr || pFramework->m_pInstrumentManager == nullptr || nInstrumentId < 0) return nullptr;
  return pFramework->m_pInstrumentManager->GetInstrumentById(nInstrumentId);
}

CMsgBuffer* BufferOf(CFramework* pFramework) {
  return pFramework != nullptr ? pFramework->m_pMsgBuffer : nullptr;
}

// Parent chains are short; a chain longer than this is a cycle.
constexpr int kMaxDepth = 1024;

}  // namespace

// --- CPortfolioPosition -----------------------------------------------------

void CPortfolioPosition::Init(CPortfolio* pPortfolio) {
  m_pPortfolio = pPortfolio;
  m_openTime = Util::CTimePoint(static_cast<std::time_t>(0));
  // A flat position counts as short, here and in Recompute, so the side means something only while
  // m_dPosition is above zero.
  m_nLongShort = Dealcore::posShort;
  CInstrument* instrument =
      FindInstrument(pPortfolio != nullptr ? pPortfolio->m_pFramework : nullptr, m_nInstrumentId);
  if (instrument != nullptr) {
    m_strInstrumentId = instrument->m_strSymbol;
    m_strExchangeId = instrument->m_strExchangeID;
  }
}

CPortfolioPosition::CPortfolioPosition(CPortfolio* pPortfolio, CExecutionReport& report) {
  m_nProviderId = report.m_nProviderId;
  m_nInstrumentId = report.m_nInstrumentId;
  // The ids must be set before this, as Init looks the instrument up by id. Init also resets the
  // open time, so the report's time is stored after it.
  Init(pPortfolio);
  m_openTime = report.m_time;
  m_dOpenPrice = report.m_dTradePrice;
  m_dOpenVolume = report.m_dTradeVolume;
  // The open price and volume only record the first trade; the quantities held come from Add.
  Add(report);
}

CPortfolioPosition::CPortfolioPosition(CPortfolio* pPortfolio, CPosition& position) {
  m_nProviderId = position.m_nProviderId;
  m_nInstrumentId = position.m_nInstrumentId;
  m_pPortfolio = pPortfolio;
  m_strInstrumentId = position.m_strInstrumentId;
  m_strExchangeId = position.m_strExchangeId;
  m_nLongShort = Dealcore::posShort;
  m_openTime = Util::CTimePoint(static_cast<std::time_t>(position.GetPositionTime()));
  // A snapshot row brings no trade price here, so the last settlement price stands in as the open
  // price.
  m_dOpenPrice = position.m_dLastSettlementPrice;
  m_dOpenVolume = position.m_nTotalPosition;
  Add(position);
}

CPortfolioPosition::CPortfolioPosition(CPortfolio* pPortfolio, int nInstrumentId, int nProviderId) {
  m_nProviderId = nProviderId;
  m_nInstrumentId = nInstrumentId;
  Init(pPortfolio);
}

CPortfolioPosition::~CPortfolioPosition() = default;

// Rebuilds all totals from the books after each change. Snapshot 5 plus fills 2 long at one
// provider and 3 short at another give long 7, short 3, net 4, size 4 and the long side.
void CPortfolioPosition::Recompute() {
  double dLong = 0;
  double dShort = 0;
  for (const auto& [provider, book] : m_mapProviderBook) {
    dLong += std::max(0.0, book.m_dSnapshotLong + book.m_dFillLong);
    dShort += std::max(0.0, book.m_dSnapshotShort + book.m_dFillShort);
  }
  m_dLongPosition = dLong;
  m_dShortPosition = dShort;
  m_nLongShort = dLong > dShort ? Dealcore::posLong : Dealcore::posShort;
  m_dNetPosition = dLong - dShort;
  // The size is the absolute net, so long 3 against short 3 counts as no position although both
  // sides are held.
  m_dPosition = std::fabs(m_dNetPosition);
}

void CPortfolioPosition::Add(CExecutionReport& report) {
  // Kept so that ProcessPosition can tell whether the position has just opened or closed.
  m_dPrevPosition = m_dPosition;
  m_arrTradeId.push_back(report.m_nTradeId);
  const double q = SaneQty(report.m_dTradeVolume);
  CProviderBook& book = m_mapProviderBook[report.m_nProviderId];
  if (report.m_nOpenClose == Dealcore::ocOpen) {
    if (report.m_nSide == Dealcore::sideBuy)
      book.m_dFillLong += q;
    else
      book.m_dFillShort += q;
  } else if (report.m_nSide == Dealcore::sideBuy) {
    // A closing buy reduces the short side, never below zero. The snapshot stays as it was and the
    // fill part takes up the difference: snapshot 5 and fills 2 make 7, a close of 4 leaves 3, so
    // the fill part becomes -2.
    const double now = std::max(0.0, book.m_dSnapshotShort + book.m_dFillShort);
    book.m_dFillShort = std::max(0.0, now - q) - book.m_dSnapshotShort;
  } else if (report.m_nSide == Dealcore::sideSell) {
    // The same for a closing sell on the long side. Closing 10 when snapshot 5 and fills 2 are
    // held stops at zero, with the fill part at -5.
    const double now = std::max(0.0, book.m_dSnapshotLong + book.m_dFillLong);
    book.m_dFillLong = std::max(0.0, now - q) - book.m_dSnapshotLong;
  }
  Recompute();
}

void CPortfolioPosition::Add(CPosition& position) {
  m_dPrevPosition = m_dPosition;
  // An empty row leaves the totals alone and creates no book.
  if (position.m_nTotalPosition <= 0) return;
  CProviderBook& book = m_mapProviderBook[position.m_nProviderId];
  // A net position counts as long. Rows add up instead of replacing each other, so several rows of
  // one answer for the same instrument are summed; BeginSnapshot is what clears the old figures.
  if (position.m_nLongShort == Dealcore::posLong || position.m_nLongShort == Dealcore::posNet)
    book.m_dSnapshotLong += position.m_nTotalPosition;
  else
    book.m_dSnapshotShort += position.m_nTotalPosition;
  Recompute();
}

// Drops the provider's snapshot and its fills together, while other providers keep theirs. Since
// rows add up, a repeated answer of 5 would otherwise show as 10.
void CPortfolioPosition::BeginSnapshot(int nProviderId) {
  m_dPrevPosition = m_dPosition;
  m_mapProviderBook.erase(nProviderId);
  Recompute();
}

CStrategyBase* CPortfolioPosition::GetStrategy() const {
  return m_pPortfolio != nullptr ? m_pPortfolio->m_pStrategy : nullptr;
}

std::string CPortfolioPosition::ToString() const {
  char text[256];
  std::snprintf(text, sizeof text, "持仓数量:%.0f,多头数量:%.0f,空头数量:%.0f,净持仓%.0f", m_dPosition,
                m_dLongPosition, m_dShortPosition, m_dNetPosition);
  return text;
}

// --- CPortfolio --------------------------------------------------------------

CPortfolio::CPortfolio(CFramework* pFramework, CStrategyBase* pStrategy)
    : m_pTradeSeries(new Dealcore::CTradeSeries), m_pFramework(pFramework), m_pStrategy(pStrategy) {}

CPortfolio::~CPortfolio() {
  // Links are cut in both directions before anything is freed, so neither the parent nor a child
  // keeps a pointer to this portfolio. Children are not deleted; they become roots.
  if (m_pParent != nullptr) m_pParent->m_lstChild.remove(this);
  m_pParent = nullptr;
  for (CPortfolio* child : m_lstChild) child->m_pParent = nullptr;
  m_lstChild.clear();
  delete m_pTradeSeries;
  m_pTradeSeries = nullptr;
  RemoveAllPosition();
  RemoveAllTransaction();
}

CPortfolioPosition* CPortfolio::GetPosition(int nInstrumentId) {
  auto it = m_mapPosition.find(nInstrumentId);
  return it != m_mapPosition.end() ? it->second : nullptr;
}

CTransaction* CPortfolio::GetTransaction(int nOrderId) {
  auto it = m_mapTransaction.find(nOrderId);
  return it != m_mapTransaction.end() ? it->second : nullptr;
}

// Tests the absolute net, so equal long and short quantities give false.
bool CPortfolio::HasPositionById(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr && p->m_dPosition > 0;
}

bool CPortfolio::HasLongPositionById(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr && p->m_dPosition > 0 && p->IsLongPosition();
}

// The size test matters here, because a flat position is marked as short.
bool CPortfolio::HasShortPositionById(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr && p->m_dPosition > 0 && p->IsShortPosition();
}

// An unknown instrument gives 0, the same as a flat position.
double CPortfolio::GetNetPosition(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr ? p->m_dNetPosition : 0.0;
}

double CPortfolio::GetLongPosition(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr ? p->m_dLongPosition : 0.0;
}

double CPortfolio::GetShortPosition(int nInstrumentId) {
  CPortfolioPosition* p = GetPosition(nInstrumentId);
  return p != nullptr ? p->m_dShortPosition : 0.0;
}

void CPortfolio::OnExecutionReport(CExecutionReport* pReport) {
  if (pReport != nullptr) ProcessExecutionReport(pReport, false);
}

// An order's completion only closes its transaction, a trade updates transaction and positions,
// and other reports are ignored. With two fills of one order, the first creates the transaction
// and the second is added to it.
void CPortfolio::ProcessExecutionReport(CExecutionReport* pReport, bool bHold) {
  if (pReport == nullptr) return;
  if (pReport->IsOrderComplete()) {
    // An order that completes without a trade has no transaction, and then nothing is recorded.
    if (CTransaction* t = GetTransaction(pReport->m_nOrderId)) t->m_bComplete = true;
    return;
  }
  if (!pReport->IsTraded()) return;
  CTransaction* t = GetTransaction(pReport->m_nOrderId);
  if (t != nullptr) {
    t->Add(*pReport);
  } else {
    t = new CTransaction(*pReport);
    m_mapTransaction[pReport->m_nOrderId] = t;
  }
  ProcessTrade(pReport, bHold);
  if (pReport->IsTradeComplete()) t->m_bComplete = true;
}

// Walks from this portfolio up to the root. With a parent and a grandparent, one trade raises one
// trade event but updates three positions, each with its own position events.
void CPortfolio::ProcessTrade(CExecutionReport* pReport, bool bHold) {
  if (pReport == nullptr) return;
  int depth = 0;
  for (CPortfolio* p = this; p != nullptr && depth < kMaxDepth; p = p->m_pParent, ++depth) {
    p->m_pTradeSeries->Add(*pReport);
    // The trade event goes to the order's strategy once, not once per level.
    if (p == this) {
      if (CMsgBuffer* buffer = BufferOf(m_pFramework)) buffer->EmitTrade(pReport, bHold);
    }
    // A negative provider or instrument id gives null here: the trade is in the series but moves
    // no position.
    CPortfolioPosition* position =
        p->CreatePosition(pReport->m_nProviderId, pReport->m_nInstrumentId, pReport, nullptr);
    if (position != nullptr) p->ProcessPosition(position, bHold);
  }
}

void CPortfolio::BeginSnapshot(int nProviderId) {
  // Covers each instrument held, not just that of the row at hand, so a position the new answer no
  // longer mentions loses this provider's quantity.
  for (CPortfolioPosition* position : m_lstPosition) position->BeginSnapshot(nProviderId);
}

// Applies one row of a provider's position answer. bOpensAnswer marks the first row, at which the
// provider's old figures are cleared on each level the walk reaches.
void CPortfolio::OnPosition(CPosition* pPosition, bool bProcess, bool bHold, bool bOpensAnswer) {
  if (pPosition == nullptr) return;
  int depth = 0;
  for (CPortfolio* p = this; p != nullptr && depth < kMaxDepth; p = p->m_pParent, ++depth) {
    CPortfolioPosition* existing = p->GetPosition(pPosition->m_nInstrumentId);
    const double before = existing != nullptr ? existing->m_dPosition : 0.0;
    if (bOpensAnswer) p->BeginSnapshot(pPosition->m_nProviderId);
    CPortfolioPosition* position =
        p->CreatePosition(pPosition->m_nProviderId, pPosition->m_nInstrumentId, nullptr, pPosition);
    // BeginSnapshot and Add both overwrite the previous size, so the one from before the clearing
    // is put back. If 5 are held and the opening row again says 5, ProcessPosition would otherwise
    // see 0 to 5 and raise an opened event.
    if (position != nullptr) position->m_dPrevPosition = before;
    // Without bProcess the row stays at this level: parents are not updated and no position event
    // is raised.
    if (!bProcess) break;
    if (position != nullptr) p->ProcessPosition(position, bHold);
  }
}

// There is one position per instrument, and providers differ only in its books. A report is
// preferred if both sources are given; with neither, an existing position is returned unchanged
// and a new one starts flat.
CPortfolioPosition* CPortfolio::CreatePosition(int nProviderId, int nInstrumentId, CExecutionReport* pReport,
                                               CPosition* pPosition) {
  if (nProviderId < 0 || nInstrumentId < 0) return nullptr;
  // Notes each instrument once per provider, which is how DeleteByProviderId knows what to take
  // out.
  std::vector<int>& instruments = m_mapProviderInstrument[nProviderId];
  if (std::find(instruments.begin(), instruments.end(), nInstrumentId) == instruments.end())
    instruments.push_back(nInstrumentId);
  if (CPortfolioPosition* existing = GetPosition(nInstrumentId)) {
    if (pReport != nullptr)
      existing->Add(*pReport);
    else if (pPosition != nullptr)
      existing->Add(*pPosition);
    return existing;
  }
  // The constructors taking a report or a row call Add themselves, so applying it again here would
  // count it twice.
  CPortfolioPosition* position;
  if (pReport != nullptr)
    position = new CPortfolioPosition(this, *pReport);
  else if (pPosition != nullptr)
    position = new CPortfolioPosition(this, *pPosition);
  else
    position = new CPortfolioPosition(this, nInstrumentId, nProviderId);
  // The list owns the position; the map only finds it by instrument.
  m_lstPosition.push_back(position);
  m_mapPosition[nInstrumentId] = position;
  return position;
}

CPortfolioPosition* CPortfolio::CreatePosition(CExecutionReport* pReport) {
  if (pReport == nullptr) return nullptr;
  return CreatePosition(pReport->m_nProviderId, pReport->m_nInstrumentId, pReport, nullptr);
}

void CPortfolio::ProcessPosition(CPortfolioPosition* pPosition, bool bHold) {
  if (pPosition == nullptr) return;
  // DBL_MIN is the smallest normal positive double, so in practice anything above zero is open. As
  // sizes are absolute, going from long 2 to short 1 is neither an opening nor a closing.
  const bool wasOpen = pPosition->m_dPrevPosition >= DBL_MIN;
  const bool isOpen = pPosition->m_dPosition >= DBL_MIN;
  // Events tell the change since the last processing.
  pPosition->m_dPrevPosition = pPosition->m_dPosition;
  CMsgBuffer* buffer = BufferOf(m_pFramework);
  if (buffer == nullptr) return;
  // The changed event comes first and goes out on each call. From 0 to 3 an opened event follows,
  // from 3 to 5 nothing more, and from 5 to 0 a closed event.
  buffer->EmitPositionChanged(pPosition, bHold);
  if (!wasOpen && isOpen)
    buffer->EmitPositionOpened(pPosition, bHold);
  else if (wasOpen && !isOpen)
    buffer->EmitPositionClosed(pPosition, bHold);
}

// Works on this portfolio and its parents. The positions leave the map but stay in m_lstPosition,
// so pointers to them remain valid until RemoveAllPosition; a later trade in the instrument
// creates a new one.
void CPortfolio::DeleteByProviderId(int nProviderId) {
  int depth = 0;
  for (CPortfolio* p = this; p != nullptr && depth < kMaxDepth; p = p->m_pParent, ++depth) {
    auto it = p->m_mapProviderInstrument.find(nProviderId);
    if (it == p->m_mapProviderInstrument.end()) continue;
    for (int instrument : it->second) p->m_mapPosition.erase(instrument);
    p->m_mapProviderInstrument.erase(it);
  }
}

void CPortfolio::RemoveAllPosition() {
  // Frees through the list and not the map, because DeleteByProviderId takes positions out of the
  // map without freeing them.
  for (CPortfolioPosition* position : m_lstPosition) delete position;
  m_lstPosition.clear();
  m_mapPosition.clear();
  m_mapProviderInstrument.clear();
}

void CPortfolio::RemoveAllTransaction() {
  for (auto& [order, transaction] : m_mapTransaction) delete transaction;
  m_mapTransaction.clear();
}

void CPortfolio::SetParent(CPortfolio* pParent) {
  if (pParent == m_pParent) return;
  // A parent that is this portfolio or one of its descendants would make the
  // ancestor walks endless.
  int depth = 0;
  for (CPortfolio* p = pParent; p != nullptr && depth < kMaxDepth; p = p->m_pParent, ++depth) {
    if (p == this) {
      ZELV_ASSERT(p != this);
      return;
    }
  }
  // The old parent's child list and the new one's change together with m_pParent, since the
  // destructor relies on both directions agreeing. A null parent makes this portfolio a root.
  if (m_pParent != nullptr) m_pParent->m_lstChild.remove(this);
  m_pParent = pParent;
  if (pParent != nullptr) pParent->m_lstChild.push_back(this);
}

std::string CPortfolio::ToString() const {
  std::string positions;
  for (const auto& [instrument, position] : m_mapPosition) {
    positions += "合约";
    positions += position->m_strInstrumentId;
    positions += ":";
    positions += position->ToString();
    positions += "\r\n";
  }
  std::string text = "上级组合:";
  text += m_pParent != nullptr ? "有" : "无";
  text += ",下级组合:数量";
  text += std::to_string(m_lstChild.size());
  text += ",持仓:";
  text += positions;
  text += "\r\n";
  return text;
}

// --- CPortfolioManager -------------------------------------------------------

CPortfolioManager::CPortfolioManager(CFramework* pFramework) : m_pFramework(pFramework) {}

// Frees no portfolio; the map only borrows them.
CPortfolioManager::~CPortfolioManager() = default;

void CPortfolioManager::Add(CPortfolio* pPortfolio) {
  if (pPortfolio == nullptr) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // An id is given once. Remove does not reset it, so a removed portfolio passed in again is
  // ignored.
  if (pPortfolio->m_nPortfolioId >= 0) return;
  pPortfolio->m_nPortfolioId = InterlockedIncrement(&m_nNextPortfolioId) - 1;
  m_mapPortfolio[pPortfolio->m_nPortfolioId] = pPortfolio;
}

// Returns false at once for an unknown id. After true, no other thread is still processing a
// report in the portfolio through this manager.
bool CPortfolioManager::Remove(int nId) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto it = m_mapPortfolio.find(nId);
  if (it == m_mapPortfolio.end()) return false;
  CPortfolio* portfolio = it->second;
  // Erased before the wait, so no new report can find the portfolio and the entries of other
  // threads can only run out.
  m_mapPortfolio.erase(it);
  // A report of another thread still inside this portfolio finishes first
  // (the caller frees the portfolio next); the processing thread itself
  // does not wait for its own report.
  const std::thread::id self = std::this_thread::get_id();
  // The wait gives up the mutex while it sleeps, which lets Release remove its entry. A wake-up
  // may concern another portfolio, so the whole list is checked each time.
  m_cvInUse.wait(lock, [&] {
    for (const auto& [p, thread] : m_inUse)
      if (p == portfolio && thread != self) return false;
    return true;
  });
  return true;
}

CPortfolio* CPortfolioManager::GetPortfolioById(int nId) {
  if (nId < 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapPortfolio.find(nId);
  return it != m_mapPortfolio.end() ? it->second : nullptr;
}

void CPortfolioManager::OnExecutionReport(CExecutionReport* pReport) {
  if (pReport == nullptr) return;
  // Processed outside the lock (the report's events reach strategy code),
  // marked in use so that Remove on another thread waits for it.
  if (pReport->m_nPortfolioId < 0) return;
  CPortfolio* portfolio = nullptr;
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapPortfolio.find(pReport->m_nPortfolioId);
    if (it == m_mapPortfolio.end()) return;
    portfolio = it->second;
    // Lookup and marking happen under one lock, so Remove either sees this entry or has already
    // taken the portfolio out of the map.
    m_inUse.emplace_back(portfolio, self);
  }
  // Takes the mark off when the function ends, also when an exception leaves it. Only one matching
  // entry goes, because an event may bring the same thread into the same portfolio again, and the
  // outer call still needs its own.
  struct Release {
    CPortfolioManager* manager;
    CPortfolio* portfolio;
    std::thread::id self;
    ~Release() {
      {
        std::lock_guard<std::mutex> lock(manager->m_mutex);
        auto& v = manager->m_inUse;
        for (auto it = v.begin(); it != v.end(); ++it)
          if (it->first == portfolio && it->second == self) {
            v.erase(it);
            break;
          }
      }
      // Notified after the lock is released, so a woken thread does not block on it straight away.
      manager->m_cvInUse.notify_all();
    }
  } release{this, portfolio, self};
  portfolio->ProcessExecutionReport(pReport, false);
}

// Forgets the portfolios without freeing them and, unlike Remove, does not wait for reports in
// progress.
void CPortfolioManager::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapPortfolio.clear();
}

// Tells whether a row is the first of a provider's answer. Three rows with bLast false, false,
// true return true, false, false, and the row after them opens the next answer.
bool CPortfolioManager::OpensPositionAnswer(int nProviderId, bool bLast) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A provider seen for the first time gets a false entry here, so its first row opens an answer.
  bool& inAnswer = m_mapInAnswer[nProviderId];
  const bool opens = !inAnswer;
  inAnswer = !bLast;
  return opens;
}

// An answer cut off before its last row leaves the flag set. Without this reset the first row
// after login would pass for a continuation and be added to the old quantities.
void CPortfolioManager::OnProviderLogin(int nProviderId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapInAnswer[nProviderId] = false;
}

}  // namespace Zelv::Plotwork
