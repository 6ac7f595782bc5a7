// The tables of the trading database "Trader": the records of the trading
// day with the database's reference members added, the operations the
// writers, the queries and the recalculation run on them, and the names of
// the tables (their columns in stored order, relations and hash indexes are
// declared in DataTableSchema.cpp).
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
#include "closerule/CloseRule.h"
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
  // instrument's commission rate; false without either. A close pays by the
  // lots it took: `nClosedToday` of today's at the close-today rate, the rest
  // of its volume (earlier days' lots) at the close rate; given as -1 (the
  // lots are not known, as for the rows of the trade query) any close but a
  // close-today counts none as today's; a close-today's are all today's.
  bool CalcCommission(memdb::Database& db, CTradeApi* pApi, int nClosedToday = -1);

  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

// A detail a close took lots from (or removed once empty): its row and the
// row as it was before.
struct CClosedLot;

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
  // Closes the trade's volume against the details: the lots of each kind
  // that `pPlan` names (what the working closes leave the fill, as the
  // book's close holdings plan it), or, without a plan, by the close rule of
  // the instrument's exchange over all the lots. Within a kind the most
  // recently linked detail goes first. This object must be the position
  // cursor's current record. True when a detail was closed; volume no
  // detail could take stays unclosed and is counted in `pUnplaced` when
  // given, the lots of today's it closed in `pClosedToday`. Its time is in
  // proportion to the details it walks: the walk ends once the volume is
  // placed; the position and funds rows are written once and the emptied
  // details leave in one pass. The details it closed or removed are added
  // to `pClosed` when given, as they were before.
  bool CloseByTrade(Dealcore::CTrade* pTrade, memdb::Cursor<CPositionTable>& positions,
                    const std::string& tradingDay, int* pUnplaced = nullptr, int* pClosedToday = nullptr,
                    const closerule::Lots* pPlan = nullptr, std::vector<CClosedLot>* pClosed = nullptr);
  // The exchange and multiplier of the position's instrument record (the
  // close rule and the price of a lot); false without the record.
  bool GetCloseRule(memdb::Database& db, std::string* exchange, double* factor);
  // The open lots of the details by kind (today's: opened on the trading
  // day of the detail's account).
  closerule::Lots OpenLots(memdb::Database& db);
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
  // Takes a detail that AddDetailSums added out of the sums again.
  void SubDetailSums(const CPositionDetailTable& d, bool today, double factor);
  void EndDetailSums(double factor);
  // Writes the figures the sums make (those InitData clears) into the
  // row in place, column by column (its lists of lots are not read).
  void WriteSums(memdb::RowCursor<CPositionTable>& row) const;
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
  // The same with the instrument's multiplier given.
  bool CloseLots(const Dealcore::CTrade& trade, int n, bool isToday, double factor, double& byDate,
                 double& byTrade);

  memdb::Ref<CPositionTable> m_refPosition;
  memdb::Ref<CAccountDataTable> m_refAccountData;
  memdb::Ref<CInstrumentTable> m_refCachedInstrument;  // not a column
};

struct CClosedLot {
  memdb::Ref<CPositionDetailTable> m_ref;
  CPositionDetailTable m_before;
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

// ---- the tables (their columns, relations and indexes: DataTableSchema.cpp)

MEMDB_DECLARE_TABLE(CAccountDataTable);
MEMDB_DECLARE_TABLE(CTradingAccountTable);
MEMDB_DECLARE_TABLE(CTradingParamTable);
MEMDB_DECLARE_TABLE(CTradingMaxVolumeTable);
MEMDB_DECLARE_TABLE(CInstrumentTable);
MEMDB_DECLARE_TABLE(CInstrumentClassTable);
MEMDB_DECLARE_TABLE(CMarginRateTable);
MEMDB_DECLARE_TABLE(CCommissionRateTable);
MEMDB_DECLARE_TABLE(CDepthMarketDataTable);
MEMDB_DECLARE_TABLE(CExchangeTable);
MEMDB_DECLARE_TABLE(CExchangeStatusTable);
MEMDB_DECLARE_TABLE(COrderTable);
MEMDB_DECLARE_TABLE(CInputOrderTable);
MEMDB_DECLARE_TABLE(CTradeTable);
MEMDB_DECLARE_TABLE(CPositionTable);
MEMDB_DECLARE_TABLE(CPositionDetailTable);
MEMDB_DECLARE_TABLE(COrderFrozenTable);
MEMDB_DECLARE_TABLE(CTotalFrozenTable);
MEMDB_DECLARE_TABLE(CPrepareForzen);
MEMDB_DECLARE_TABLE(CSettlementInfoTable);
MEMDB_DECLARE_TABLE(CErrorMsgTable);
MEMDB_DECLARE_TABLE(CPrimaryKey);

}  // namespace Zelv::Venuelink
