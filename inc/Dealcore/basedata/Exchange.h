// Exchanges and the small records of the trading day: exchange and
// instrument trading status, broker errors, settlement statement pieces,
// trading codes and parameters, maximum order volumes, the fill totals of
// one order (CTransaction) and CEntrust.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/basedata/Order.h"

namespace Zelv::Dealcore {

class CExecutionReport;

class CExchange : public CDataObject {
 public:
  CExchange();
  CExchange(const CExchange&) = default;
  CExchange& operator=(const CExchange&) = default;
  ~CExchange() override;

  // "市场:<code>,名称:<name>".
  std::string ToString() const;

  int m_nID;
  int m_nProviderId;
  std::string m_strExchangeID;
  std::string m_strExchangeName;
};

class CExchangeStatus {
 public:
  CExchangeStatus();
  CExchangeStatus(const CExchangeStatus&) = default;
  CExchangeStatus& operator=(const CExchangeStatus&) = default;
  virtual ~CExchangeStatus();

  // A status is known: not '7' and an enter time greater than 0.
  bool HaveStatus() const;
  // The index of the exchange code in the exchange-code table (lower-cased),
  // cached once found; -1 without a code or for an unknown one (not cached).
  int GetExchangeIndex();

  int m_nProviderId;
  std::string m_strExchangeId;
  std::string m_strInstrumentId;
  int m_nStatus;  // EInstrumentStatus
  int m_nEnterTime;
  int m_nEnterReason;
  int m_nExchangeIndex;
};

class CErrorMsg : public CDataObject {
 public:
  // Stamped with the current time (clock seam), type 2.
  CErrorMsg();
  CErrorMsg(const CErrorMsg&) = default;
  CErrorMsg& operator=(const CErrorMsg&) = default;
  ~CErrorMsg() override;

  std::int32_t m_time;
  int m_nProviderId;
  int m_nErrorID;
  int m_nType;  // EClientType
  int m_nApiType;
  std::string m_strErrorMsg;
};

class CSettlementInfo {
 public:
  CSettlementInfo() = default;
  CSettlementInfo(const CSettlementInfo&) = default;
  CSettlementInfo& operator=(const CSettlementInfo&) = default;
  virtual ~CSettlementInfo();

  int m_nProviderId = -1;
  int m_nSequence = 0;
  int m_nSettleId = 0;
  std::string m_strTradingDay;
  std::string m_strContent;
};

class CTradingCode : public CDataObject {
 public:
  CTradingCode() = default;
  CTradingCode(const CTradingCode&) = default;
  CTradingCode& operator=(const CTradingCode&) = default;
  ~CTradingCode() override;
};

class CTradingParam : public CDataObject {
 public:
  CTradingParam() = default;
  CTradingParam(const CTradingParam&) = default;
  CTradingParam& operator=(const CTradingParam&) = default;
  ~CTradingParam() override;

  int m_nProviderId = -1;
  std::string m_strBrokerID;
  std::string m_strInvestorID;
  int m_nMarginPriceType = 0;
  int m_nAlgorithm = 0;
  std::string m_strCurrencyID;
  int m_nAvailIncludeCloseProfit = 0;
};

class CTradingMaxVolume : public CDataObject {
 public:
  CTradingMaxVolume() = default;
  CTradingMaxVolume(const CTradingMaxVolume&) = default;
  CTradingMaxVolume& operator=(const CTradingMaxVolume&) = default;
  ~CTradingMaxVolume() override;

  int m_nProviderId = -1;
  std::string m_strBrokerID;
  std::string m_strInvestorID;
  std::string m_strInstrumentId;
  int m_nSide = 0;
  int m_nOpenClose = 0;
  int m_nHedgeFlag = 0;
  int m_nMaxVolume = 0;
};

class CTransaction : public CDataObject {
 public:
  CTransaction() = default;
  // The order's ids and side from the report's digest, then Add(report).
  explicit CTransaction(CExecutionReport& report);
  CTransaction(const CTransaction&) = default;
  CTransaction& operator=(const CTransaction&) = default;
  ~CTransaction() override;

  // Adds the report's fill (its trade id whatever its type); the average
  // price is recomputed only while the volume is positive.
  void Add(CExecutionReport& report);

  double m_dVolume = 0;
  double m_dAvgPrice = 0;
  double m_dLastPrice = 0;
  double m_dAmount = 0;
  double m_dCommission = 0;
  bool m_bComplete = false;
  int m_nOrderId = 0;
  int m_nInstrumentId = 0;
  int m_nSide = 0;
  std::list<int> m_lstTradeId;
};

// Nothing in the system uses it.
class CEntrust {
 public:
  CEntrust() = default;
  CEntrust(const CEntrust&) = default;
  CEntrust& operator=(const CEntrust&) = default;
  virtual ~CEntrust();

  int m_nEntrustID = 0;
  int m_nProviderId = 0;
  int m_nStrategyID = 0;
  std::list<COrder> m_lstOrder;
};

}  // namespace Zelv::Dealcore
