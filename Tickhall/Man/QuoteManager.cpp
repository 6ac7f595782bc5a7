/*
 * Caches the latest quote per instrument id and passes bars on to a history manager that it owns.
 * Live quotes enter through OnMarketData; a lookup by id that finds nothing loads from the
 * database and files the result through the same method, so the next lookup is answered from the
 * map. The lookup by long code goes straight to the database and leaves the map alone.
 */
#include "Tickhall/QuoteManager.h"

#include "Venuelink/database/DataBaseProxy.h"
#include "wincompat/Assert.h"

namespace Zelv::Tickhall {

using Dealcore::CBarData;
using Dealcore::CDepthMarketData;

CQuoteManager::CQuoteManager(Venuelink::CDataBaseProxy* pDataBase)
    : m_pDataBase(pDataBase), m_pHistory(new CHistoryDataManager) {}

CQuoteManager::~CQuoteManager() {
  delete m_pHistory;
  m_pHistory = nullptr;
  m_quotes.clear();
}

CDepthMarketData* CQuoteManager::OnMarketData(CDepthMarketData* pMarketData) {
  if (pMarketData == nullptr || pMarketData->m_nInstrumentID < 0) {
    ZELV_ASSERT(false);
    return nullptr;
  }
  // try_emplace copies the quote only for a new id. For a known id the stored one is overwritten,
  // except when the caller passes back the very pointer it got from here, where there is nothing
  // to copy.
  auto [it, created] = m_quotes.try_emplace(pMarketData->m_nInstrumentID, *pMarketData);
  if (!created && &it->second != pMarketData) it->second = *pMarketData;
  return &it->second;
}

void CQuoteManager::OnBar(CBarData* pBar) { m_pHistory->OnBar(pBar); }

CDepthMarketData* CQuoteManager::GetMarketData(int instrumentId) {
  if (instrumentId < 0) return nullptr;
  auto it = m_quotes.find(instrumentId);
  if (it != m_quotes.end()) return &it->second;
  if (m_pDataBase == nullptr) return nullptr;
  // Not ticked yet: the database's stored quote, else an empty quote of
  // the instrument.
  CDepthMarketData quote;
  if (m_pDataBase->GetMarketData(instrumentId, quote)) {
    // The requested id is forced onto the loaded quote, because OnMarketData files by the id in
    // the record and would refuse a negative one.
    quote.m_nInstrumentID = instrumentId;
    return OnMarketData(&quote);
  }
  Dealcore::CInstrument instrument;
  if (!m_pDataBase->GetInstrument(instrumentId, instrument)) return nullptr;
  CDepthMarketData empty(instrument);
  empty.m_nInstrumentID = instrumentId;
  // The local quote dies on return; what the caller gets is the address of the copy in the map.
  return OnMarketData(&empty);
}

bool CQuoteManager::GetMarketData(Dealcore::CInstrumentLongCode& code, CDepthMarketData& quote) {
  if (m_pDataBase == nullptr) return false;
  return m_pDataBase->GetMarketdata(code, quote);
}

CBarData* CQuoteManager::GetBarData(int instrumentId) { return m_pHistory->GetBarData(instrumentId); }

}  // namespace Zelv::Tickhall
