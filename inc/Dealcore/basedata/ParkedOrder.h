// Parked orders: orders held back locally until they are released or their
// price condition holds.
#pragma once
#include <cstdint>
#include <string>

namespace Zelv::Dealcore {

class CDepthMarketData;
class CInstrument;
class COrder;
class CParkedOrder;

// m_nStatus of a parked order.
enum EParkedOrderStatus { posNotSent = '1', posSent = '2', posDeleted = '3' };

// The price a condition watches; -1 unset.
enum EConditionPriceField { cpfLastPrice = 0, cpfBidPrice1 = 1, cpfAskPrice1 = 2 };

// The comparison of a condition; -1 unset.
enum EConditionCompare { ccGreater = 0, ccGreaterEqual = 1, ccLess = 2, ccLessEqual = 3 };

class COrderCondition {
 public:
  COrderCondition() = default;
  COrderCondition(const COrderCondition&) = default;
  COrderCondition& operator=(const COrderCondition&) = default;
  virtual ~COrderCondition();

  // The parked order's condition holds for the quote (this object's own
  // fields are not used). False without a quote or an order.
  bool Match(CDepthMarketData* pData, CParkedOrder* pOrder);
  // This object's price field, comparison and trigger price against the quote.
  bool Match(CDepthMarketData* pData);
  // "当<price field><comparison><trigger price>时发出"; empty when either
  // pointer is null.
  std::string ToString(CInstrument* pInstrument, CParkedOrder* pOrder);

  int m_nPriceField = 0;
  int m_nCompare = 0;
  double m_dTriggerPrice = 0;
  bool m_bCondition = false;
};

class CParkedOrder {
 public:
  CParkedOrder();
  // From an order: its ids, terms, price and codes; status '1', created now.
  explicit CParkedOrder(COrder* pOrder);
  // Every field except the lent quote, which the copy does not hold.
  CParkedOrder(const CParkedOrder& other);
  CParkedOrder& operator=(const CParkedOrder& other);
  virtual ~CParkedOrder();

  // Same id and same instrument.
  bool operator==(const CParkedOrder& other) const;
  // Types 3 and 4 carry a price condition.
  void SetParkedOrderType(int nType);
  // The condition's comparison, price field and trigger price (which
  // replaces m_dPrice); the order then carries a condition.
  void SetCondition(COrderCondition* pCondition);
  // The parked order can be sent.
  bool Check() const;
  // A new order to send (the caller owns it); null when Check fails.
  COrder* GetOrder() const;

  int m_nID;
  int m_nEntrustID;
  int m_nStrategyID;
  int m_nProviderId;
  int m_nPortfolioId;
  int m_InstrumentId;
  int m_nOrderPriceType;
  int m_nQty;
  int m_nStatus;
  int m_nOpenClose;
  int m_nSide;
  int m_nHedgeFlag;
  int m_nVolumeCondition;
  double m_dPrice;
  double m_dStopPx;
  std::string m_strInstrumentID;
  std::string m_strExchangeID;
  std::int32_t m_nCreateTime;
  int m_nCompare;
  int m_nPriceField;
  int m_nParkedOrderType;
  bool m_bCondition;
  CDepthMarketData* m_pMarketData;  // lent, never copied
};

}  // namespace Zelv::Dealcore
