// The latest depth quote and the latest bar of every instrument that went
// through the framework. Only the message-manager thread calls it: no lock.
#pragma once
#include <unordered_map>

#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Tickhall/HistoryDataManager.h"

namespace Zelv::Venuelink {
class CDataBaseProxy;
}

namespace Zelv::Tickhall {

class CQuoteManager {
 public:
  // Keeps the database facade (not owned).
  explicit CQuoteManager(Venuelink::CDataBaseProxy* pDataBase);
  CQuoteManager(const CQuoteManager&) = delete;
  CQuoteManager& operator=(const CQuoteManager&) = delete;
  virtual ~CQuoteManager();

  // Stores a copy of the tick as the instrument's latest quote and returns
  // the stored copy, which stays at the same address for the manager's
  // lifetime; null for a null tick or a negative instrument id.
  Dealcore::CDepthMarketData* OnMarketData(Dealcore::CDepthMarketData* pMarketData);
  // Stores a copy of the bar as the instrument's latest bar.
  void OnBar(Dealcore::CBarData* pBar);
  // The instrument's latest quote: the stored one, else the database's
  // stored quote, else an empty quote of the database's instrument (each
  // then kept as a tick would be); null for a negative id or an instrument
  // the database does not know.
  Dealcore::CDepthMarketData* GetMarketData(int instrumentId);
  // The database's quote of the instrument; the stored quotes are not used.
  bool GetMarketData(Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote);
  // The latest stored bar, or null.
  Dealcore::CBarData* GetBarData(int instrumentId);

  Venuelink::CDataBaseProxy* GetDataBase() const { return m_pDataBase; }

 private:
  Venuelink::CDataBaseProxy* m_pDataBase;  // not owned
  CHistoryDataManager* m_pHistory;         // owned
  // Node-based: an entry never moves and is never removed.
  std::unordered_map<int, Dealcore::CDepthMarketData> m_quotes;
};

}  // namespace Zelv::Tickhall
