/*
 * Builds bars from market ticks, with one builder per instrument, bar type and size, and sends
 * them as messages through a despatch function. The factory hands each tick to the instrument's
 * builders; the tick that opens a bar sends it at once, later ones update it, and it is sent again
 * as finished when its tick count, volume or closing time is reached. Time bars get their end from
 * clock timers that the factory registers. A builder can send or ask for a timer only after the
 * factory has accepted it, which sets its back pointer.
 */
#include "Tickhall/BarFactory.h"

#include <memory>

#include "wincompat/Assert.h"

namespace Zelv::Tickhall {

using Dealcore::CBarData;
using Dealcore::CDepthMarketData;
using Util::CMsg;
using Util::CTimePoint;

// --- CBarFactoryItem ----------------------------------------------------------

CBarFactoryItem::CBarFactoryItem() : m_nInstrumentId(-1), m_nBarType(0), m_nBarSize(0) {}

CBarFactoryItem::CBarFactoryItem(int instrumentId, short barType, short barSize)
    : m_nInstrumentId(instrumentId), m_nBarType(barType), m_nBarSize(barSize) {}

// The builder owns its open bar, so a bar still in progress is dropped here without being sent.
CBarFactoryItem::~CBarFactoryItem() { delete m_pBarData; }

void CBarFactoryItem::SendBar() {
  if (m_pBarFactory == nullptr || !m_pBarFactory->HasMsgDespatchFunc()) return;
  // The copy made from a bar pointer carries the sending time as its own.
  CMsg* msg = CMsg::Emplace<CBarData>(kBarMsgType, 0, m_pBarData);
  m_pBarFactory->Despatch(msg);
}

void CBarFactoryItem::OnNewQuote(CDepthMarketData* pMarketData) {
  ZELV_ASSERT(pMarketData != NULL);
  if (pMarketData == nullptr) return;
  // Later ticks change the open bar silently; receivers hear of a bar when it opens and when it
  // finishes, not in between.
  if (m_pBarData != nullptr) {
    m_pBarData->UpdateData(pMarketData);
    return;
  }
  m_pBarData = new CBarData(m_nInstrumentId, m_nBarType, m_nBarSize);
  m_pBarData->SetData(pMarketData);
  SendBar();
}

void CBarFactoryItem::OnTimer(const CTimePoint&) {}

bool CBarFactoryItem::AddTimer(const CTimePoint& closeTime) {
  ZELV_ASSERT(m_pBarFactory);
  if (m_pBarFactory == nullptr) return false;
  return m_pBarFactory->AddTimer(this, closeTime);
}

void CBarFactoryItem::EmitBarData() {
  if (m_pBarData == nullptr) return;
  if (m_pBarFactory != nullptr && m_pBarFactory->HasMsgDespatchFunc()) {
    // The state has to be set before SendBar, because the message takes a copy of the bar as it is
    // at that moment.
    m_pBarData->m_nState = Dealcore::bsFinished;
    SendBar();
  }
  // The bar goes even if there was nobody to send it to; the null pointer is what makes the next
  // tick open a new one.
  delete m_pBarData;
  m_pBarData = nullptr;
}

// --- builders per type --------------------------------------------------------

void CTimeBarFactoryItem::OnNewQuote(CDepthMarketData* pMarketData) {
  // This must be noted before the base call, which creates the bar. Only the opening tick asks for
  // a timer; otherwise each tick would queue the builder again for the same close.
  const bool opens = m_pBarData == nullptr;
  CBarFactoryItem::OnNewQuote(pMarketData);
  if (!opens || pMarketData == nullptr) return;
  ZELV_ASSERT(m_pBarData != NULL);
  if (m_pBarData == nullptr) return;
  CTimePoint close = m_pBarData->GetBarCloseTime(pMarketData);
  // No timer for the period (its end has passed): the bar ends with its tick.
  if (!AddTimer(close)) EmitBarData();
}

void CTimeBarFactoryItem::OnTimer(const CTimePoint& t) {
  ZELV_ASSERT(m_pBarData != NULL);
  if (m_pBarData == nullptr) return;
  // The finished bar carries the timer's time, cut to whole seconds, instead of that of its last
  // tick.
  m_pBarData->m_updateTime = CTimePoint(t.GetTime_t());
  EmitBarData();
}

void CTickBarFactoryItem::OnNewQuote(CDepthMarketData* pMarketData) {
  CBarFactoryItem::OnNewQuote(pMarketData);
  // The check follows the base call, so the tick that reaches the size still belongs to the bar it
  // ends.
  if (m_pBarData != nullptr && m_pBarData->m_nTickCount == m_nBarSize) EmitBarData();
}

void CVolumeBarFactoryItem::OnNewQuote(CDepthMarketData* pMarketData) {
  CBarFactoryItem::OnNewQuote(pMarketData);
  // One tick can carry the volume past the size, hence the >=. With size 100, a bar at 95 that
  // takes a tick of 20 ends at 115; the excess is not carried into the next bar.
  if (m_pBarData != nullptr && m_pBarData->m_dBarVolume >= m_nBarSize) EmitBarData();
}

void CRangeBarFactoryItem::OnNewQuote(CDepthMarketData*) {}

// --- CBarFactory --------------------------------------------------------------

CBarFactory::CBarFactory() = default;

CBarFactory::~CBarFactory() {
  // The queued timers call back into this factory: take them off the clock.
  if (m_pRunTimeDateTime != nullptr) {
    for (auto& [second, entry] : m_pendingCloses) m_pRunTimeDateTime->RemoveTimer(entry.timerId);
  }
  m_pendingCloses.clear();
  for (auto& [id, list] : m_items) {
    for (CBarFactoryItem* item : list) delete item;
  }
  m_items.clear();
  m_despatch = nullptr;
}

void CBarFactory::SetMsgDespatchFunc(const MsgDespatchFunc& func) {
  // The first function set stays for the life of the factory; later ones are ignored.
  if (m_despatch) return;
  m_despatch = func;
}

void CBarFactory::Despatch(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  // The message belongs to this call, so it is deleted when no function is there to take it.
  if (!m_despatch) {
    delete pMsg;
    return;
  }
  m_despatch(pMsg);
}

bool CBarFactory::AddNewItem(int instrumentId, short barType, short barSize) {
  std::unique_ptr<CBarFactoryItem> item;
  switch (barType) {
    case Dealcore::btTime: item = std::make_unique<CTimeBarFactoryItem>(instrumentId, barSize); break;
    case Dealcore::btTickCount: item = std::make_unique<CTickBarFactoryItem>(instrumentId, barSize); break;
    case Dealcore::btVolume: item = std::make_unique<CVolumeBarFactoryItem>(instrumentId, barSize); break;
    case Dealcore::btRange: item = std::make_unique<CRangeBarFactoryItem>(instrumentId, barSize); break;
    default:
      ZELV_ASSERT(false);
      return false;
  }
  // A size of 0 or less: a tick-count bar would never finish, a time bar's
  // period would be empty.
  if (barSize <= 0) return false;
  if (!AddNewItem(item.get())) return false;  // the refused builder is deleted
  item.release();
  return true;
}

// On true the factory owns the builder and deletes it in its destructor; on false it stays with
// the caller.
bool CBarFactory::AddNewItem(CBarFactoryItem* pItem) {
  if (pItem == nullptr || pItem->m_nInstrumentId < 0) {
    ZELV_ASSERT(false);
    return false;
  }
  // A builder already attached to a factory is refused, since two owners would both delete it.
  if (pItem->m_pBarFactory != nullptr) return false;
  ItemList& list = m_items[pItem->m_nInstrumentId];
  for (CBarFactoryItem* have : list) {
    // Type and size together identify a builder within an instrument: time bars of sizes 1 and 5
    // can coexist, a second one of size 5 is refused.
    if (have->m_nBarType == pItem->m_nBarType && have->m_nBarSize == pItem->m_nBarSize) return false;
  }
  pItem->m_pBarFactory = this;
  list.push_back(pItem);
  return true;
}

CBarFactoryItem* CBarFactory::GetBarFactoryItem(int instrumentId, short barType, short barSize) {
  auto it = m_items.find(instrumentId);
  if (it == m_items.end()) return nullptr;
  for (CBarFactoryItem* item : it->second) {
    if (item->m_nBarType == barType && item->m_nBarSize == barSize) return item;
  }
  return nullptr;
}

CBarFactory::ItemList* CBarFactory::GetBarFactoryItemList(int instrumentId) {
  auto it = m_items.find(instrumentId);
  // An empty list is reported like a missing one, so callers that get a pointer have at least one
  // builder.
  if (it == m_items.end() || it->second.empty()) return nullptr;
  return &it->second;
}

void CBarFactory::OnMarketData(CDepthMarketData* pMarketData) {
  if (pMarketData == nullptr || pMarketData->m_nInstrumentID < 0) {
    ZELV_ASSERT(false);
    return;
  }
  auto it = m_items.find(pMarketData->m_nInstrumentID);
  if (it == m_items.end()) return;
  // A builder added while the tick is handed out gets the tick as well.
  for (CBarFactoryItem* item : it->second) item->OnNewQuote(pMarketData);
}

// Builders whose bars close in the same second share one clock timer. If a size 1 and a size 5 bar
// both end at 09:35:00, the first call queues the timer and the second only joins its entry, under
// its own size. False tells the time builder to end its bar at once.
bool CBarFactory::AddTimer(CBarFactoryItem* pItem, const CTimePoint& closeTime) {
  ZELV_ASSERT(m_pRunTimeDateTime && pItem);
  if (m_pRunTimeDateTime == nullptr || pItem == nullptr) return false;
  const std::time_t second = closeTime.GetTime_t();
  auto [it, created] = m_pendingCloses.try_emplace(second);
  ItemList& list = it->second.bySize[pItem->m_nBarSize];
  list.push_back(pItem);
  if (!created) return true;  // a timer for this second is queued already

  const int id = m_pRunTimeDateTime->AddTimer3(
      [this](CTimePoint t, CMsg* pMsg) { OnTimer(t, pMsg); }, closeTime, nullptr);
  if (id < 0) {
    m_pendingCloses.erase(it);  // only this builder was in the new entry
    return false;
  }
  // The id is kept so that the destructor can take the timer off the clock.
  it->second.timerId = id;
  return true;
}

void CBarFactory::OnTimer(const CTimePoint& t, CMsg*) {
  // The lookup uses whole seconds, the same key as in AddTimer. No entry is left if
  // ForgetPendingCloses has cleared the map, and the call then does nothing.
  auto it = m_pendingCloses.find(t.GetTime_t());
  if (it == m_pendingCloses.end()) return;
  // Out of the map before the visit: a builder may register a close for the
  // same second again while it finishes, and that gets an entry of its own.
  PendingClose entry = std::move(it->second);
  m_pendingCloses.erase(it);
  for (auto& [size, list] : entry.bySize) {
    for (CBarFactoryItem* item : list) item->OnTimer(t);
  }
}

// Discards the open bars of the builders that wait for a close, without sending them. Builders
// with no pending close, such as those for tick counts and volume, keep theirs.
void CBarFactory::ForgetPendingCloses() {
  std::map<std::time_t, PendingClose> pending;
  pending.swap(m_pendingCloses);
  for (auto& [second, entry] : pending) {
    for (auto& [size, list] : entry.bySize) {
      for (CBarFactoryItem* item : list) {
        delete item->m_pBarData;
        // The builders live on, and a stale pointer here would make their next tick update a
        // deleted bar instead of opening a new one.
        item->m_pBarData = nullptr;
      }
    }
  }
}

// --- bar slices ---------------------------------------------------------------

CBarSliceFactoryItem::~CBarSliceFactoryItem() = default;

CBarSliceFactory::~CBarSliceFactory() = default;

// Answers true for any bar, null included, as the argument is not looked at.
bool CBarSliceFactory::IsBarOpen(CBarData*) { return true; }

void CBarSliceFactory::OnBarOpen(CBarData*) {}

}  // namespace Zelv::Tickhall
