// The tables of the trading database "Trader": the records of the trading
// day with the database's reference members added, the operations the
// writers, the queries and the recalculation run on them, and the table
// declarations (columns in stored order, relations, hash indexes).
//
// Every row carries the provider id of the connection that wrote it. The
// operations work on objects that are the current record of a cursor and
// are written back by that cursor's update; they run inside the caller's
// attachment to the database.
//
// Index kinds: a column the lookups hit by equality has a hash index (the
// hot lookups also have one over their column pair); ordering, range and
// prefix conditions scan in insertion order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "memdb/Memdb.h"

namespace Zelv::Venuelink {

class CTradeApi;

class CAccountDataTable;
class CTradingAccountTable;
class CTradingParamTable;
class CTradingMaxVolumeTable;
class CInstrumentTable;
class CInstrumentClassTable;
class CMarginRateTable;
class CCommissionRateTable;
class CDepthMarketDataTable;
class CExchangeTable;
class CExchangeStatusTable;
class COrderTable;
class CInputOrderTable;
class CTradeTable;
class CPositionTable;
class CPositionDetailTable;
class COrderFrozenTable;
class CTotalFrozenTable;
struct CPrepareForzen;
class CSettlementInfoTable;
class CErrorMsgTable;
struct CPrimaryKey;

// One row per logged-in connection.
class CAccountDataTable : public Dealcore::CAccountData {
 public:
  CAccountDataTable() = default;
  CAccountDataTable(const CAccountDataTable&) = default;
  CAccountDataTable& operator=(const CAccountDataTable&) = default;
  ~CAccountDataTable() override;

  // Position the cursor on the account's trading-parameter / funds row: the
  // cached reference when set, else the provider's first row (cached here).
  bool GetTradingParam(memdb::Cursor<CTradingParamTable>& cursor);
  bool GetTradingAccount(memdb::Cursor<CTradingAccountTable>& cursor);
  // The trading parameters' margin price type; '4' without a row.
  int GetMarginPriceType(memdb::Database& db);

  memdb::Ref<CTradingAccountTable> m_refTradingAccount;
  memdb::Ref<CTradingParamTable> m_refTradingParam;
  memdb::RefArray<CPositionDetailTable> m_arrRefPositionDetail;
  memdb::RefArray<CPositionTable> m_arrRefPosition;
  memdb::RefArray<COrderTable> m_arrRefOrder;
  memdb::RefArray<CTradeTable> m_arrRefTrade;
};

// The funds of an account.
class CTradingAccountTable : public Dealcore::CTradingAccount {
 public:
  CTradingAccountTable() = default;
  CTradingAccountTable(const CTradingAccountTable&) = default;
  CTradingAccountTable& operator=(const CTradingAccountTable&) = default;
  ~CTradingAccountTable() override;

  memdb::Ref<CAccountDataTable> m_refAccountData;
};

class CTradingParamTable : public Dealcore::CTradingParam {
 public:
  CTradingParamTable() = default;
  CTradingParamTable(const CTradingParamTable&) = default;
  CTradingParamTable& operator=(const CTradingParamTable&) = default;
  ~CTradingParamTable() override;

  memdb::Ref<CAccountDataTable> m_refAccountData;
};

class CTradingMaxVolumeTable : public Dealcore::CTradingMaxVolume {
 public:
  CTradingMaxVolumeTable() = default;
  CTradingMaxVolumeTable(const CTradingMaxVolumeTable&) = default;
  CTradingMaxVolumeTable& operator=(const CTradingMaxVolumeTable&) = default;
  ~CTradingMaxVolumeTable() override;
};

class CInstrumentTable : public Dealcore::CInstrument {
 public:
  CInstrumentTable() = default;
  CInstrumentTable(const CInstrumentTable&) = default;
  CInstrumentTable& operator=(const CInstrumentTable&) = default;
  ~CInstrumentTable() override;

  // The given instrument's commission and margin rate objects become copies
  // of the rows this instrument references (each left as it was when its
  // reference names no row).
  void CopyRates(memdb::Database& db, Dealcore::CInstrument* pInstrument) const;

  memdb::Ref<CDepthMarketDataTable> m_refMarketData;
  memdb::Ref<CMarginRateTable> m_refMarginRate;
  memdb::Ref<CCommissionRateTable> m_refCommissionRate;
};

class CInstrumentClassTable : public Dealcore::CInstrumentClass {
 public:
  CInstrumentClassTable() = default;
  CInstrumentClassTable(const CInstrumentClassTable&) = default;
  CInstrumentClassTable& operator=(const CInstrumentClassTable&) = default;
  ~CInstrumentClassTable() override;
};

class CMarginRateTable : public Dealcore::CMarginRate {
 public:
  CMarginRateTable() = default;
  CMarginRateTable(const CMarginRateTable&) = default;
  CMarginRateTable& operator=(const CMarginRateTable&) = default;
  ~CMarginRateTable() override;

  memdb::Ref<CInstrumentTable> m_refInstrument;
};

// A rate quoted for an instrument or a product: one row, many instruments.
class CCommissionRateTable : public Dealcore::CCommissionRate {
 public:
  CCommissionRateTable() = default;
  CCommissionRateTable(const CCommissionRateTable&) = default;
  CCommissionRateTable& operator=(const CCommissionRateTable&) = default;
  ~CCommissionRateTable() override;

  memdb::RefArray<CInstrumentTable> m_refInstrument;
};

// The latest quote per provider and instrument.
class CDepthMarketDataTable : public Dealcore::CDepthMarketData {
 public:
  CDepthMarketDataTable() = default;
  CDepthMarketDataTable(const CDepthMarketDataTable&) = default;
  CDepthMarketDataTable& operator=(const CDepthMarketDataTable&) = default;
  ~CDepthMarketDataTable() override;

  memdb::Ref<CInstrumentTable> m_refInstrument;
};

class CExchangeTable : public Dealcore::CExchange {
 public:
  CExchangeTable() = default;
  CExchangeTable(const CExchangeTable&) = default;
  CExchangeTable& operator=(const CExchangeTable&) = default;
  ~CExchangeTable() override;
};

class CExchangeStatusTable : public Dealcore::CExchangeStatus {
 public:
  CExchangeStatusTable() = default;
  CExchangeStatusTable(const CExchangeStatusTable&) = default;
  CExchangeStatusTable& operator=(const CExchangeStatusTable&) = default;
  ~CExchangeStatusTable() override;
};

// Orders as the broker reports them.
class COrderTable : public Dealcore::COrder {
 public:
  COrderTable() = default;
  COrderTable(const COrderTable&) = default;
  COrderTable& operator=(const COrderTable&) = default;
  ~COrderTable() override;

  // The order's instrument: by code, and by provider when the provider is 0
  // or more; sets m_InstrumentId.
  bool GetInstrument(memdb::Cursor<CInstrumentTable>& cursor);
  // The margin price type of the order's account; '4' without one.
  int GetMarginPriceType(memdb::Database& db);
  // Frozen margin and commission of a pending order, 0 for any other; false
  // without the instrument.
  bool CalcFrozen(memdb::Database& db);

  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

// Orders as sent from this process.
class CInputOrderTable : public Dealcore::COrder {
 public:
  CInputOrderTable() = default;
  CInputOrderTable(const CInputOrderTable&) = default;
  CInputOrderTable& operator=(const CInputOrderTable&) = default;
  ~CInputOrderTable() override;

  // By code, any provider; sets m_InstrumentId.
  bool GetInstrument(memdb::Cursor<CInstrumentTable>& cursor);

  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

class CTradeTable : public Dealcore::CTrade {
 public:
  CTradeTable() = default;
  CTradeTable(const CTradeTable&) = default;
  CTradeTable& operator=(const CTradeTable&) = default;
  ~CTradeTable() override;

  // By code and provider; sets m_nInstrumentID.
  bool GetInstrument(memdb::Cursor<CInstrumentTable>& cursor);
  // The order that traded: same provider, confirm id and instrument code,
  // the last inserted of them current. False for an empty confirm id.
  bool SelectOrder(memdb::Cursor<COrderTable>& cursor);
  // m_dCommission from the adapter's commission calculator and the
  // instrument's commission rate; false without either.
  bool CalcCommission(memdb::Database& db, CTradeApi* pApi);

  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

// A position per instrument, direction and hedge flag.
class CPositionTable : public Dealcore::CPosition {
 public:
  CPositionTable() = default;
  explicit CPositionTable(Dealcore::CTrade* pTrade) : CPosition(pTrade) {}
  CPositionTable(const CPositionTable&) = default;
  CPositionTable& operator=(const CPositionTable&) = default;
  ~CPositionTable() override;

  // By code, any provider.
  bool GetInstrument(memdb::Cursor<CInstrumentTable>& cursor);
  // The funds row of the position's account.
  bool GetTradingAccount(memdb::Cursor<CTradingAccountTable>& cursor);
  // Closes the trade's volume against the details by the close rule of the
  // instrument's exchange (the classes of lots, today's or earlier days', in
  // the rule's order; within a class the most recently linked detail first);
  // this object must be the position cursor's current record. True when a
  // detail was closed; volume no detail could take stays unclosed and is
  // counted in `pUnplaced` when given.
  bool CloseByTrade(Dealcore::CTrade* pTrade, memdb::Cursor<CPositionTable>& positions,
                    const std::string& tradingDay, int* pUnplaced = nullptr);
  // An opening detail's amounts join the position (the caller links it).
  bool AddDetail(memdb::Cursor<CPositionDetailTable>& details);
  // Takes the cursor's current detail out of the position and removes its row.
  bool RemoveDetail(memdb::Cursor<CPositionDetailTable>& details);
  // Recomputes the position from its details; a position without detail
  // references is left as it is (false).
  bool Recalc(memdb::Database& db);
  // The sums Recalc makes after InitData: one detail joins them (today: it
  // was opened on the trading day), then the totals and the average price
  // follow (factor: the instrument's multiplier).
  void AddDetailSums(const CPositionDetailTable& d, bool today, double factor);
  void EndDetailSums(double factor);
  // The details of a position that came without any: the earlier-day slice
  // first, then today's.
  bool CreateDetails(memdb::Database& db, std::vector<CPositionDetailTable>& details);

  memdb::RefArray<CPositionDetailTable> m_arrRefPositionDetail;
  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

// One open lot.
class CPositionDetailTable : public Dealcore::CPositionDetail {
 public:
  CPositionDetailTable() = default;
  CPositionDetailTable(const CPositionDetailTable&) = default;
  CPositionDetailTable& operator=(const CPositionDetailTable&) = default;
  ~CPositionDetailTable() override;

  // The provider's account row (cached in m_refAccountData).
  bool GetAccountData(memdb::Cursor<CAccountDataTable>& cursor);
  // By provider and code; sets m_nInstrumentId.
  bool GetInstrument(memdb::Cursor<CInstrumentTable>& cursor);
  // Opened on the account's trading day; false without the account row.
  bool IsToday(memdb::Database& db);
  // Closes n lots against a closing trade; byDate and byTrade receive the
  // close profit marked to the day and against the open price.
  bool Close(memdb::Database& db, Dealcore::CTrade* pTrade, int n, bool isToday, double& byDate,
             double& byTrade);

  memdb::Ref<CPositionTable> m_refPosition;
  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

class COrderFrozenTable : public Dealcore::COrderFrozen {
 public:
  COrderFrozenTable() = default;
  COrderFrozenTable(const COrderFrozenTable&) = default;
  COrderFrozenTable& operator=(const COrderFrozenTable&) = default;
  ~COrderFrozenTable() override;
};

class CTotalFrozenTable : public Dealcore::CTotalFrozen {
 public:
  CTotalFrozenTable() = default;
  CTotalFrozenTable(const CTotalFrozenTable&) = default;
  CTotalFrozenTable& operator=(const CTotalFrozenTable&) = default;
  ~CTotalFrozenTable() override;
};

// The lots promised to a closing order in flight, in the counter of its
// hedge flag and side.
struct CPrepareForzen {
  CPrepareForzen() = default;
  explicit CPrepareForzen(Dealcore::COrder* pOrder);

  int m_nProviderId = -1;
  int m_nOrderId = -1;
  int m_nInstrumentId = -1;
  int m_nSpeculationBuyNumber = 0;
  int m_nSpeculationSellNumber = 0;
  int m_nArbitrageBuyNumber = 0;
  int m_nArbitrageSellNumber = 0;
  int m_nHedgeBuyNumber = 0;
  int m_nHedgeSellNumber = 0;
};

class CSettlementInfoTable : public Dealcore::CSettlementInfo {
 public:
  CSettlementInfoTable() = default;
  CSettlementInfoTable(const CSettlementInfoTable&) = default;
  CSettlementInfoTable& operator=(const CSettlementInfoTable&) = default;
  ~CSettlementInfoTable() override;
};

class CErrorMsgTable : public Dealcore::CErrorMsg {
 public:
  CErrorMsgTable() = default;
  CErrorMsgTable(const CErrorMsgTable&) = default;
  CErrorMsgTable& operator=(const CErrorMsgTable&) = default;
  ~CErrorMsgTable() override;
};

// The key sequence: the database numbers m_nNextKey on insert.
struct CPrimaryKey {
  int m_nNextKey = 0;
  int m_nType = 0;
};

// ---- table declarations (columns in stored order) -------------------------

MEMDB_TABLE(CAccountDataTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nClientType),
    MEMDB_FIELD(m_nApiType),
    MEMDB_FIELD(m_tradingDay),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strLogintime),
    MEMDB_FIELD(m_strUserID),
    MEMDB_FIELD(m_nApiData),
    MEMDB_RELATION(m_refTradingAccount, m_refAccountData),
    MEMDB_RELATION(m_refTradingParam, m_refAccountData),
    MEMDB_RELATION(m_arrRefPositionDetail, m_refAccountData),
    MEMDB_RELATION(m_arrRefPosition, m_refAccountData),
    MEMDB_RELATION(m_arrRefOrder, m_refAccountData),
    MEMDB_RELATION(m_arrRefTrade, m_refAccountData),
    MEMDB_HASH(m_nProviderId))

MEMDB_TABLE(CTradingAccountTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_dFuturesCloseProfit),
    MEMDB_FIELD(m_dOptionsCloseProfit),
    MEMDB_FIELD(m_dUseCommission),
    MEMDB_FIELD(m_dUseMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dCredit),
    MEMDB_FIELD(m_dDeposit),
    MEMDB_FIELD(m_dFrozenCash),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_FIELD(m_dInterest),
    MEMDB_FIELD(m_dInterestBase),
    MEMDB_FIELD(m_dMortgage),
    MEMDB_FIELD(m_dPositionProfit),
    MEMDB_FIELD(m_dFloatProfit),
    MEMDB_FIELD(m_dPreBalance),
    MEMDB_FIELD(m_dPreCredit),
    MEMDB_FIELD(m_dPreMortgage),
    MEMDB_FIELD(m_dWithdraw),
    MEMDB_FIELD(m_dWithdrawQuota),
    MEMDB_FIELD(m_dOptionsMarketValue),
    MEMDB_FIELD(m_dBalance),
    MEMDB_FIELD(m_dCloseProfit),
    MEMDB_FIELD(m_dStaticEquity),
    MEMDB_FIELD(m_dDynamicEquity),
    MEMDB_FIELD(m_dAvailable),
    MEMDB_FIELD(m_dRisk),
    MEMDB_RELATION(m_refAccountData, m_refTradingAccount),
    MEMDB_HASH(m_nProviderId))

MEMDB_TABLE(CTradingParamTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_nMarginPriceType),
    MEMDB_FIELD(m_nAlgorithm),
    MEMDB_FIELD(m_strCurrencyID),
    MEMDB_FIELD(m_nAvailIncludeCloseProfit),
    MEMDB_RELATION(m_refAccountData, m_refTradingParam),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strBrokerID),
    MEMDB_HASH(m_strInvestorID))

MEMDB_TABLE(CTradingMaxVolumeTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nSide),
    MEMDB_FIELD(m_nOpenClose),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_nMaxVolume),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strInstrumentId))

MEMDB_TABLE(CInstrumentTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strSymbol),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strName),
    MEMDB_FIELD(m_strProduct),
    MEMDB_FIELD(m_nPutCall),
    MEMDB_FIELD(m_dStrike),
    MEMDB_FIELD(m_dFactor),
    MEMDB_FIELD(m_strOffering),
    MEMDB_FIELD(m_strMaturity),
    MEMDB_FIELD(m_nType),
    MEMDB_FIELD(m_dTickSize),
    MEMDB_FIELD(m_bIocSupported),
    MEMDB_FIELD(m_strUnderlying),
    MEMDB_FIELD(m_nParentId),
    MEMDB_FIELD(m_nMarketOrderMax),
    MEMDB_FIELD(m_nMarketOrderMin),
    MEMDB_FIELD(m_nLimitOrderMax),
    MEMDB_FIELD(m_nLimitOrderMin),
    MEMDB_RELATION(m_refMarketData, m_refInstrument),
    MEMDB_RELATION(m_refMarginRate, m_refInstrument),
    MEMDB_RELATION(m_refCommissionRate, m_refInstrument),
    MEMDB_HASH(m_strSymbol),
    MEMDB_HASH(m_strName),
    MEMDB_HASH(m_nProviderId, m_strSymbol),
    MEMDB_HASH(m_nID))

MEMDB_TABLE(CInstrumentClassTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nProductClass),
    MEMDB_FIELD(m_strProductId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strInstrumentName))

MEMDB_TABLE(CMarginRateTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_dLongMarginRatioByMoney),
    MEMDB_FIELD(m_dLongMarginRatioByVolume),
    MEMDB_FIELD(m_dShortMarginRatioByMoney),
    MEMDB_FIELD(m_dShortMarginRatioByVolume),
    MEMDB_RELATION(m_refInstrument, m_refMarginRate),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_nInstrumentId))

MEMDB_TABLE(CCommissionRateTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_dBuyOpenRatioByMoney),
    MEMDB_FIELD(m_dBuyOpenRatioByVolume),
    MEMDB_FIELD(m_dBuyCloseRatioByMoney),
    MEMDB_FIELD(m_dBuyCloseRatioByVolume),
    MEMDB_FIELD(m_dBuyCloseTodayRatioByMoney),
    MEMDB_FIELD(m_dBuyCloseTodayRatioByVolume),
    MEMDB_FIELD(m_dBuyReserve1),
    MEMDB_FIELD(m_dBuyReserve2),
    MEMDB_FIELD(m_dSellOpenRatioByMoney),
    MEMDB_FIELD(m_dSellOpenRatioByVolume),
    MEMDB_FIELD(m_dSellCloseRatioByMoney),
    MEMDB_FIELD(m_dSellCloseRatioByVolume),
    MEMDB_FIELD(m_dSellCloseTodayRatioByMoney),
    MEMDB_FIELD(m_dSellCloseTodayRatioByVolume),
    MEMDB_FIELD(m_dSellReserve1),
    MEMDB_FIELD(m_dSellReserve2),
    MEMDB_RELATION(m_refInstrument, m_refCommissionRate),
    MEMDB_HASH(m_nProviderId))

MEMDB_TABLE(CDepthMarketDataTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentID),
    MEMDB_FIELD(m_strInstrumentID),
    MEMDB_FIELD(m_strInstrumentName),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strUpdateTime),
    MEMDB_FIELD(m_nUpdateMillisec),
    MEMDB_FIELD(m_dPrice),
    MEMDB_FIELD(m_nVolume),
    MEMDB_FIELD(m_dAmount),
    MEMDB_FIELD(m_dBidPrice1),
    MEMDB_FIELD(m_nBidVolume1),
    MEMDB_FIELD(m_dAskPrice1),
    MEMDB_FIELD(m_nAskVolume1),
    MEMDB_FIELD(m_dBidPrice2),
    MEMDB_FIELD(m_nBidVolume2),
    MEMDB_FIELD(m_dAskPrice2),
    MEMDB_FIELD(m_nAskVolume2),
    MEMDB_FIELD(m_dBidPrice3),
    MEMDB_FIELD(m_nBidVolume3),
    MEMDB_FIELD(m_dAskPrice3),
    MEMDB_FIELD(m_nAskVolume3),
    MEMDB_FIELD(m_dBidPrice4),
    MEMDB_FIELD(m_nBidVolume4),
    MEMDB_FIELD(m_dAskPrice4),
    MEMDB_FIELD(m_nAskVolume4),
    MEMDB_FIELD(m_dBidPrice5),
    MEMDB_FIELD(m_nBidVolume5),
    MEMDB_FIELD(m_dAskPrice5),
    MEMDB_FIELD(m_nAskVolume5),
    MEMDB_FIELD(m_dAveragePrice),
    MEMDB_FIELD(m_dPreClosePrice),
    MEMDB_FIELD(m_dPreSettlementPrice),
    MEMDB_FIELD(m_dPreOpenInterest),
    MEMDB_FIELD(m_dOpen),
    MEMDB_FIELD(m_dHigh),
    MEMDB_FIELD(m_dLow),
    MEMDB_FIELD(m_dOpenInterest),
    MEMDB_FIELD(m_dUpperLimitPrice),
    MEMDB_FIELD(m_dLowerLimitPrice),
    MEMDB_FIELD(m_dChange),
    MEMDB_FIELD(m_dChangePercent),
    MEMDB_FIELD(m_dAvePrice),
    MEMDB_RELATION(m_refInstrument, m_refMarketData),
    MEMDB_HASH(m_nInstrumentID),
    MEMDB_HASH(m_strInstrumentID))

MEMDB_TABLE(CExchangeTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strExchangeName))

MEMDB_TABLE(CExchangeStatusTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nStatus),
    MEMDB_FIELD(m_nEnterTime),
    MEMDB_FIELD(m_nEnterReason),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strExchangeId))

// The two order tables store the same columns in the same order; the broker's
// orders also keep the error code between the action type and the frozen
// amounts, and both tables index the same lookups.
#define ZELV_ORDER_COLUMNS_HEAD \
    MEMDB_FIELD(m_nID), \
    MEMDB_FIELD(m_nEntrustID), \
    MEMDB_FIELD(m_nStrategyID), \
    MEMDB_FIELD(m_nProviderId), \
    MEMDB_FIELD(m_nPortfolioId), \
    MEMDB_FIELD(m_InstrumentId), \
    MEMDB_FIELD(m_nSpecialKey), \
    MEMDB_FIELD(m_dPrice), \
    MEMDB_FIELD(m_nOrderPriceType), \
    MEMDB_FIELD(m_dAvgPrice), \
    MEMDB_FIELD(m_nActionType)
#define ZELV_ORDER_COLUMNS_TAIL \
    MEMDB_FIELD(m_dFrozenMargin), \
    MEMDB_FIELD(m_dFroZenCommision), \
    MEMDB_FIELD(m_dFrozenPremium), \
    MEMDB_FIELD(m_dStopPx), \
    MEMDB_FIELD(m_nQty), \
    MEMDB_FIELD(m_CumQty), \
    MEMDB_FIELD(m_LeavesQty), \
    MEMDB_FIELD(m_nStatus), \
    MEMDB_FIELD(m_StatusMsg), \
    MEMDB_FIELD(m_strExchangeID), \
    MEMDB_FIELD(m_strInstrumentID), \
    MEMDB_FIELD(m_strDirection), \
    MEMDB_FIELD(m_nTimeInForce), \
    MEMDB_FIELD(m_nOpenClose), \
    MEMDB_FIELD(m_nSide), \
    MEMDB_FIELD(m_nHedgeFlag), \
    MEMDB_FIELD(m_nVolumeCondition), \
    MEMDB_FIELD(m_strOrigOrdId), \
    MEMDB_FIELD(m_strConfirmId), \
    MEMDB_FIELD(m_strCreateTime), \
    MEMDB_FIELD(m_strReportTime), \
    MEMDB_FIELD(m_strInsertDate), \
    MEMDB_FIELD(m_strTradingDay), \
    MEMDB_FIELD(m_nSessionId), \
    MEMDB_FIELD(m_nFrontId), \
    MEMDB_FIELD(m_nSubmitStatus), \
    MEMDB_FIELD(m_strLastTradeTime)
#define ZELV_ORDER_HASHES \
    MEMDB_HASH(m_nID), \
    MEMDB_HASH(m_nEntrustID), \
    MEMDB_HASH(m_strConfirmId)

MEMDB_TABLE(COrderTable,
    ZELV_ORDER_COLUMNS_HEAD,
    MEMDB_FIELD(m_nErrorId),
    ZELV_ORDER_COLUMNS_TAIL,
    MEMDB_RELATION(m_refAccountData, m_arrRefOrder),
    ZELV_ORDER_HASHES,
    MEMDB_HASH(m_nProviderId, m_nSpecialKey))

MEMDB_TABLE(CInputOrderTable,
    ZELV_ORDER_COLUMNS_HEAD,
    ZELV_ORDER_COLUMNS_TAIL,
    ZELV_ORDER_HASHES)

MEMDB_TABLE(CTradeTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_strOrigOrdId),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentID),
    MEMDB_FIELD(m_strInstrumentID),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_strTradeID),
    MEMDB_FIELD(m_nVolume),
    MEMDB_FIELD(m_dPrice),
    MEMDB_FIELD(m_nTradeType),
    MEMDB_FIELD(m_nSide),
    MEMDB_FIELD(m_dCommission),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_nOpenClose),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_strTransactTime),
    MEMDB_FIELD(m_strTransactDate),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strConfirmId),
    MEMDB_RELATION(m_refAccountData, m_arrRefTrade),
    MEMDB_HASH(m_nID),
    MEMDB_HASH(m_strOrigOrdId),
    MEMDB_HASH(m_nInstrumentID),
    MEMDB_HASH(m_strTradeID))

MEMDB_TABLE(CPositionTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_nLongShort),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_nTodayPosition),
    MEMDB_FIELD(m_nYdPosition),
    MEMDB_FIELD(m_nTotalPosition),
    MEMDB_FIELD(m_nOpenVolume),
    MEMDB_FIELD(m_dOpenAmount),
    MEMDB_FIELD(m_dOpenCost),
    MEMDB_FIELD(m_dPositionCost),
    MEMDB_FIELD(m_dCloseProfit),
    MEMDB_FIELD(m_dCloseAmount),
    MEMDB_FIELD(m_dCloseVolume),
    MEMDB_FIELD(m_dPositionAmount),
    MEMDB_FIELD(m_dPositionProfit),
    MEMDB_FIELD(m_dCommission),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dAvePrice),
    MEMDB_FIELD(m_dLastSettlementPrice),
    MEMDB_FIELD(m_strPositionDate),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_RELATION(m_arrRefPositionDetail, m_refPosition),
    MEMDB_RELATION(m_refAccountData, m_arrRefPosition),
    MEMDB_HASH(m_nProviderId, m_strInstrumentId))

MEMDB_TABLE(CPositionDetailTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strTransactDate),
    MEMDB_FIELD(m_nLongShort),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strTradeID),
    MEMDB_FIELD(m_dOpenPrice),
    MEMDB_FIELD(m_nOpenVolume),
    MEMDB_FIELD(m_dOpenAmount),
    MEMDB_FIELD(m_nCloseVolume),
    MEMDB_FIELD(m_dCloseAmount),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dVolume),
    MEMDB_FIELD(m_dLastSettlementPrice),
    MEMDB_FIELD(m_dCloseProfitByDate),
    MEMDB_FIELD(m_dCloseProfitByTrade),
    MEMDB_FIELD(m_dPositionProfitByDate),
    MEMDB_FIELD(m_dPositionProfitByTrade),
    MEMDB_RELATION(m_refPosition, m_arrRefPositionDetail),
    MEMDB_RELATION(m_refAccountData, m_arrRefPositionDetail),
    MEMDB_HASH(m_nProviderId, m_strInstrumentId))

MEMDB_TABLE(COrderFrozenTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_HASH(m_nOrderId))

MEMDB_TABLE(CTotalFrozenTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_FIELD(m_dUseMargin),
    MEMDB_FIELD(m_dUseCommission),
    MEMDB_FIELD(m_dUsePremium))

MEMDB_TABLE(CPrepareForzen,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_nSpeculationBuyNumber),
    MEMDB_FIELD(m_nSpeculationSellNumber),
    MEMDB_FIELD(m_nArbitrageBuyNumber),
    MEMDB_FIELD(m_nArbitrageSellNumber),
    MEMDB_FIELD(m_nHedgeBuyNumber),
    MEMDB_FIELD(m_nHedgeSellNumber))

MEMDB_TABLE(CSettlementInfoTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nSequence),
    MEMDB_FIELD(m_nSettleId),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strContent))

MEMDB_TABLE(CErrorMsgTable,
    MEMDB_FIELD(m_nErrorID),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_time),
    MEMDB_FIELD(m_nType),
    MEMDB_FIELD(m_nApiType),
    MEMDB_FIELD(m_strErrorMsg))

MEMDB_TABLE(CPrimaryKey,
    MEMDB_FIELD(m_nNextKey, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nType),
    MEMDB_HASH(m_nNextKey))

#undef ZELV_ORDER_COLUMNS_HEAD
#undef ZELV_ORDER_COLUMNS_TAIL
#undef ZELV_ORDER_HASHES

}  // namespace Zelv::Venuelink
