// Execution messages about one order: the command from the order manager to a
// trade provider (CExecutionCommond, message 68) and the broker's report back
// (CExecutionReport, message 69). Both carry a full copy of the order and a
// flat digest of its identity and state.
#pragma once
#include <string>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Dealcore {

class CTrade;

class CExcutionMessage : public CDataObject {
 public:
  explicit CExcutionMessage(int nType);
  CExcutionMessage(const CExcutionMessage&) = default;
  CExcutionMessage& operator=(const CExcutionMessage&) = default;
  ~CExcutionMessage() override;

  // Copies the order and its digest; the time, the type and the last status
  // stay as they are.
  virtual void SetOrder(COrder& order);
  // Not for use (consumers read m_order): reports the assertion "false".
  COrder* GetOrder();

  Zelv::Util::CTimePoint m_time;
  int m_nProviderId;
  int m_nType;  // EExecutionReportType
  int m_nOrderId;
  int m_nInstrumentId;
  int m_nOpenClose;
  int m_nSide;
  int m_nHedgeFlag;
  int m_nStatus;
  int m_nPortfolioId;
  double m_dPrice;
  double m_dQty;
  int m_nLastStatus;  // -1 when not known
  int m_nTimeInForce;
  std::string m_strDirection;
  COrder m_order;
};

class CExecutionCommond : public CExcutionMessage {
 public:
  CExecutionCommond(int nType, int nCommondType);
  CExecutionCommond(const CExecutionCommond&) = default;
  CExecutionCommond& operator=(const CExecutionCommond&) = default;
  ~CExecutionCommond() override;

  // An empty string.
  std::string ToString() const;

  bool m_bReplaceExisting;
  int m_nCommondType;  // ECommondType
};

class CExecutionReport : public CExcutionMessage {
 public:
  explicit CExecutionReport(int nType);
  // The copy owns a clone of the source's trade.
  CExecutionReport(const CExecutionReport& other);
  // Clones the source's trade before releasing its own: self-assignment
  // changes nothing.
  CExecutionReport& operator=(const CExecutionReport& other);
  ~CExecutionReport() override;

  // The base digest, then the filled and open quantities.
  void SetOrder(COrder& order) override;
  // Keeps a copy of the fill (one trade object, overwritten by later calls)
  // and its commission, price and volume.
  void SetTrade(CTrade& trade);
  CTrade* GetTrade() const { return m_pTrade; }

  bool IsCanceled() const;       // type 8
  bool IsTraded() const;         // type 4 or 5
  bool IsOrderComplete() const;  // type 3, 6 or 8
  bool IsTradeComplete() const;  // type 5

  // "回报:类型:<type>,时间:<time>,OrderId:<id>,报单:<order>\r\n成交:<trade or 无>";
  // a type outside 0 to 12 shows as its number.
  std::string ToString() const;

  int m_nTradeId;
  double m_dCommission;
  double m_dTradePrice;
  double m_dTradeVolume;
  double m_dLeavesQty;
  double m_dCumQty;
  CTrade* m_pTrade;  // owned
};

}  // namespace Zelv::Dealcore
