// Two holders that nothing in the system fills or reads: they answer no
// quote and ignore ticks.
#pragma once
#include <string>
#include <vector>

#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Tickhall/HistoryDataManager.h"

namespace Zelv::Tickhall {

class CMarketDataManager {
 public:
  CMarketDataManager();
  CMarketDataManager(const CMarketDataManager&);
  CMarketDataManager& operator=(const CMarketDataManager&);
  virtual ~CMarketDataManager();

  Dealcore::CDepthMarketData* GetMarketData(std::string instrument);      // null
  std::vector<Dealcore::CDepthMarketData>* GetTickSeries(std::string instrument);  // null
  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData);               // nothing

 private:
  std::string m_strName;
  int m_nValue = 0;
};

class CMarketQuote : public Dealcore::CDataObject {
 public:
  CMarketQuote();
  CMarketQuote(const CMarketQuote&);
  CMarketQuote& operator=(const CMarketQuote&);
  ~CMarketQuote() override;

  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData);  // nothing

 private:
  int m_nValue = 0;
  std::string m_strName;
  CHistoryDataManager m_history;
  CMarketDataManager m_marketData;
};

}  // namespace Zelv::Tickhall
