// Order records: the request (CInputOrder), the live order (COrder), the pair
// of a pending replacement (CReplaceOrder) and one slice of an automatic
// open/close split (CAutoOpenClose).
#pragma once
#include <cstdint>
#include <string>

#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Util {
class CMsg;
}

namespace Zelv::Dealcore {

class CExcutionMessage;
class CExecutionReport;

// Order status (m_nStatus): the local values 0 (new), 1 (sent, no answer
// yet), 2 (cancel sent, no answer yet) and the broker's character codes.
enum EOrderStatus {
  osNew = 0,
  osPendingNew = 1,
  osPendingCancel = 2,
  osAllTraded = '0',
  osPartTradedQueueing = '1',
  osPartTradedNotQueueing = '2',
  osNoTradeQueueing = '3',
  osNoTradeNotQueueing = '4',
  osCanceled = '5',
  osUnknown = 'a',
  osNotTouched = 'b',
  osTouched = 'c',
};

// Submit status (m_nSubmitStatus).
enum EOrderSubmitStatus {
  ossNone = 0,
  ossInsertHanded = 'n',
  ossCancelHanded = 'o',
  ossRefused = 'p',
  ossInsertSubmitted = '0',
  ossCancelSubmitted = '1',
  ossModifySubmitted = '2',
  ossAccepted = '3',
  ossInsertRejected = '4',
  ossCancelRejected = '5',
  ossModifyRejected = '6',
};

// Offset flag (m_nOpenClose).
enum EOpenClose {
  ocAutoOpenClose = '/',
  ocOpen = '0',
  ocClose = '1',
  ocForceClose = '2',
  ocCloseToday = '3',
  ocCloseYesterday = '4',
};

enum ESide { sideBuy = '0', sideSell = '1' };

enum EHedgeFlag { hfSpeculation = '1', hfArbitrage = '2', hfHedge = '3' };

enum EOrderPriceType { optAnyPrice = '1', optLimitPrice = '2' };

enum EVolumeCondition { vcAny = '1', vcMin = '2', vcAll = '3' };

enum ETimeCondition { tcIOC = '1', tcGFS = '2', tcGFD = '3', tcGTD = '4', tcGTC = '5', tcGFA = '6' };

class CInputOrder : public CDataObject {
 public:
  CInputOrder();
  CInputOrder(const CInputOrder&) = default;
  CInputOrder& operator=(const CInputOrder&) = default;
  ~CInputOrder() override;

  // The broker identity: session id, front id and order reference written
  // one after the other without separators ("%d%d%s").
  std::string GetKey() const;

  int m_nID;
  int m_nEntrustID;
  int m_nStrategyID;
  int m_nProviderId;
  int m_nPortfolioId;
  int m_InstrumentId;
  std::int64_t m_nSpecialKey;  // the broker's order key (a 64-bit exchange order id for some)
  int m_nOrderPriceType;
  int m_nQty;
  int m_nStatus;
  int m_nOpenClose;
  int m_nSide;
  int m_nHedgeFlag;
  int m_nVolumeCondition;
  int m_nSessionId;
  int m_nFrontId;
  int m_nSubmitStatus;
  int m_nTimeInForce;
  int m_nActionType;
  int m_nErrorId;
  double m_dPrice;
  std::string m_strInstrumentID;
  std::string m_strExchangeID;
  std::string m_strOrigOrdId;
  std::string m_strDirection;
  std::string m_strCreateTime;
};

class COrder : public CInputOrder {
 public:
  COrder();
  // A default order with these fields; the last argument is not kept.
  COrder(int providerId, int strategyId, std::string instrumentId, std::string exchangeId, int portfolioId,
         int side, int openClose, int hedgeFlag, double price, int qty, int orderPriceType, std::string text,
         double stopPrice, double unused);
  // Not supported: a default order, and the assertion "false".
  explicit COrder(CExcutionMessage* pMessage);
  COrder(const COrder&) = default;
  COrder& operator=(const COrder&) = default;
  ~COrder() override;

  bool IsBuy() const;
  bool IsPending() const;
  bool IsTraded() const;
  bool IsNoTrade() const;
  bool IsClose() const;
  bool IsFinal() const;
  bool IsRejected() const;
  bool IsCanceled() const;

  // The order is new again: status, submit status and action type 0.
  void Reset();
  // Ids of the other order: id, instrument id, entrust id, strategy, portfolio.
  void CopyIDFrom(const COrder& other);
  // A new order (status 0) becomes refused before sending (submit status 'p').
  void SetOrderRejected();
  bool Equals(COrder* pOther) const;
  CInstrumentLongCode GetLongCode() const;
  std::string ToString() const;

  void ProcessExecutionReport(CExecutionReport* pReport);
  void ProcessExecutionCommond(Zelv::Util::CMsg* pMsg);

  double m_dAvgPrice;
  double m_dFrozenMargin;
  double m_dFroZenCommision;
  double m_dFrozenPremium;
  double m_dStopPx;
  int m_CumQty;
  int m_LeavesQty;
  std::string m_StatusMsg;
  std::string m_strConfirmId;
  std::string m_strReportTime;
  std::string m_strTradingDay;
  std::string m_strInsertDate;
  std::string m_strLastTradeTime;
};

// The two orders of one replacement.
class CReplaceOrder {
 public:
  CReplaceOrder() = default;
  CReplaceOrder(const CReplaceOrder&) = default;
  CReplaceOrder& operator=(const CReplaceOrder&) = default;
  virtual ~CReplaceOrder();

  COrder m_oldOrder;
  COrder m_newOrder;
};

// One slice of an automatic open/close order.
class CAutoOpenClose {
 public:
  CAutoOpenClose() = default;
  CAutoOpenClose(const CAutoOpenClose&) = default;
  CAutoOpenClose& operator=(const CAutoOpenClose&) = default;
  virtual ~CAutoOpenClose();

  int m_nProviderId = 0;
  int m_nOpenClose = -1;  // unset
  int m_nVolume = 0;
};

}  // namespace Zelv::Dealcore
