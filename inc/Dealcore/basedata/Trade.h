// Fills: one trade as the broker reports it (CTrade), the trade ids of an
// order's fills (CTradeSeries) and the running totals of the fills of one
// account, instrument, side and offset flag (CTradeStatistics).
#pragma once
#include <list>
#include <string>

#include "Dealcore/basedata/DataObject.h"

namespace Zelv::Dealcore {

class CExecutionReport;

class CTrade : public CDataObject {
 public:
  CTrade();
  CTrade(const CTrade&) = default;
  CTrade& operator=(const CTrade&) = default;
  ~CTrade() override;

  // The offset flag closes ('1' to '4').
  bool IsClose() const;
  // "成交:<code>,报单编号:<order id>,价格:<price>,数量:<volume>".
  std::string ToString() const;

  int m_nID;
  std::string m_strOrigOrdId;
  int m_nProviderId;
  int m_nInstrumentID;
  std::string m_strInstrumentID;
  int m_nOrderId;
  int m_nSide;
  int m_nOpenClose;
  int m_nHedgeFlag;
  std::string m_strTradeID;
  int m_nVolume;
  double m_dPrice;
  double m_dCommission;
  double m_dMargin;
  double m_dPremium;
  int m_nTradeType;
  std::string m_strTransactTime;
  std::string m_strTransactDate;
  std::string m_strTradingDay;
  std::string m_strConfirmId;
};

class CTradeSeries {
 public:
  CTradeSeries() = default;
  CTradeSeries(const CTradeSeries&) = default;
  CTradeSeries& operator=(const CTradeSeries&) = default;
  virtual ~CTradeSeries();

  // Appends the report's trade id when it reports a fill (part or all
  // traded); any other report is ignored.
  void Add(CExecutionReport& report);

  std::list<int> m_lstTradeId;
};

class CTradeStatistics {
 public:
  CTradeStatistics() = default;
  // The totals of the one trade (defaults for null).
  explicit CTradeStatistics(CTrade* pTrade);
  CTradeStatistics(const CTradeStatistics&) = default;
  CTradeStatistics& operator=(const CTradeStatistics&) = default;
  virtual ~CTradeStatistics();

  // Adds the trade to the totals; the average price is recomputed only while
  // the total volume is positive. Null does nothing.
  void Add(CTrade* pTrade);
  // Same provider, instrument id, side and offset flag (not the hedge flag).
  bool Contains(CTrade* pTrade) const;

  int m_nProviderId = -1;
  int m_nInstrumentId = -1;
  int m_nSide = 0;
  int m_nOpenClose = 0;
  int m_nHedgeFlag = 0;
  double m_dAmount = 0;
  int m_nCount = 0;
  double m_dAvgPrice = 0;
  int m_nVolume = 0;
  double m_dCommission = 0;
  std::string m_strInstrumentId;
};

}  // namespace Zelv::Dealcore
