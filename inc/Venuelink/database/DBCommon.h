// The query object of the trading database: row lookups for the record
// writers (on the caller's attachment and cursor), the per-provider clears,
// the read queries behind the facade (each attaches itself and copies rows
// out as records), and the order computations: automatic open/close
// splitting, order creation, replacement orders and closable volume.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/ReplaceOrderMethod.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Venuelink/database/DataTable.h"

namespace Zelv::Venuelink {

class CDataBase;
class CTradeApi;

// Whether a commission or margin rate quoted under rateId (with its exchange
// id, empty for any) applies to the instrument: the symbol is the rate id, or the
// product is, or (without a product) the symbol is the rate id followed by
// a digit. Byte-literal comparisons.
bool RateApplies(const Dealcore::CInstrument& instrument, const std::string& rateId,
                 const std::string& rateExchangeId);

// The quote row of the symbol updated last (trading day, then update time
// and milliseconds; the later inserted of equal times), on the exchange when
// both it and the row name one. The caller is attached. One quote row links
// one instrument: another account's instrument of the same symbol is quoted
// by this row.
bool SelectLatestQuote(memdb::Database& db, const std::string& symbol, const std::string& exchangeId,
                       memdb::Cursor<CDepthMarketDataTable>& cursor);

class CDBCommon {
 public:
  explicit CDBCommon(CDataBase* pDataBase);
  virtual ~CDBCommon();
  CDBCommon(const CDBCommon&) = delete;
  CDBCommon& operator=(const CDBCommon&) = delete;

  // ---- row lookups (caller attached, caller's cursor) ----
  bool SelectAccountData(int provider, memdb::Cursor<CAccountDataTable>& cursor);
  // The same row read in place (it holds the references of all the
  // account's rows: a cursor copies them).
  bool SelectAccountData(int provider, memdb::RowCursor<CAccountDataTable>& cursor);
  bool GetAccountData(int provider, Dealcore::CAccountData& account);
  // The status row of the exchange (instrument id empty) or of one of its
  // instruments.
  bool SelectExchangeStatus(int provider, const std::string& exchangeId, const std::string& instrumentId,
                            memdb::Cursor<CExchangeStatusTable>& cursor);
  bool SelectTotalFrozen(int provider, memdb::Cursor<CTotalFrozenTable>& cursor);
  bool SelectDepthMarketData(int provider, const std::string& instrumentId, const std::string& exchangeId,
                             memdb::Cursor<CDepthMarketDataTable>& cursor);
  // The provider's (any provider for -1) instruments that a commission or
  // margin rate quoted under rateId applies to (RateApplies), in insertion
  // order.
  bool SelectInstrumentsForRate(int provider, const std::string& rateId, const std::string& exchangeId,
                                std::vector<memdb::Ref<CInstrumentTable>>& instruments);
  bool SelectInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                        memdb::Cursor<CInstrumentTable>& cursor);
  bool SelectOrderBySpecialKey(int provider, std::int64_t key, memdb::Cursor<COrderTable>& cursor);
  bool SelectPositionForTrade(int provider, const Dealcore::CTrade& trade, memdb::Cursor<CPositionTable>& cursor,
                              bool closing);
  // The same row read in place (it holds the references of all its lots).
  bool SelectPositionForTrade(int provider, const Dealcore::CTrade& trade, memdb::RowCursor<CPositionTable>& cursor,
                              bool closing);
  bool GetTradesByConfirmId(std::vector<Dealcore::CTrade>& trades, const std::string& confirmId);
  bool LinkPositionDetails(int provider, memdb::Cursor<CPositionTable>& cursor);
  bool GetExistingOrder(int provider, const Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& orders);

  // ---- per-provider clears (caller attached) ----
  bool ClearPositionDetails(int provider);
  bool ClearPositions(int provider);
  bool ClearTradingParams(int provider);
  bool ClearTradingMaxVolumes(int provider);
  bool ClearOrders(int provider);
  bool ClearTrades(int provider);
  bool ClearTradingAccounts(int provider);
  bool ClearAccountData(int provider);
  bool ClearDepthMarketData(int provider);
  bool ClearMarginRates(int provider);
  bool ClearCommissionRates(int provider);
  bool ClearExchanges(int provider);
  bool ClearInputOrders(int provider);
  bool ClearExchangeStatus(int provider);
  bool ClearOrderFrozen(int provider);
  bool ClearTotalFrozen(int provider);
  bool ClearInstrumentClasses(int provider);
  bool ClearSettlementInfo(int provider);
  bool ClearPrepareFrozen(int provider);
  void ResetInstrumentRefs(int provider);
  // Attach themselves: everything of a lost trade / market-data connection.
  // keepRates: the margin and commission rows stay (a front disconnection;
  // they go with the adapter).
  bool ClearTradeData(int provider, bool keepRates = false);
  bool ClearMarketData(int provider);

  // ---- read queries (attach themselves) ----
  bool GetPositionDetail(int provider, int instrumentId, const std::string& instrumentText,
                         std::vector<Dealcore::CPositionDetail>& details);
  bool GetPosition(int provider, int instrumentId, int direction, const std::string& instrumentText,
                   std::vector<Dealcore::CPosition>& positions);
  bool GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts);
  bool GetTradingAccount(int provider, Dealcore::CTradingAccount& account);
  // The provider's settlement text, newly allocated (the caller deletes[]),
  // or null when there is none.
  char* GetSettlementInfo(int provider);
  bool HasOrderByStratgegy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side);
  bool GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                          std::vector<Dealcore::COrder>& orders);
  // filter 1 untraded, 2 traded, 3 canceled or status 'a', else all.
  bool GetOrder(int provider, int instrumentId, const std::string& instrumentText, int status,
                std::vector<Dealcore::COrder>& orders, int filter);
  bool GetTrade(int provider, int instrumentId, const std::string& instrumentText,
                std::vector<Dealcore::CTrade>& trades);
  bool GetNoTradeOrder(int provider, int instrumentId, const std::string& instrumentText,
                       const std::string& exchangeId, int strategyId, std::vector<Dealcore::COrder>& orders);
  bool GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges);
  // The caller owns the instruments.
  bool GetInstrument(int provider, const std::string& exchangeId, std::vector<Dealcore::CInstrument*>& instruments,
                     bool withRates);
  bool GetInstrument(int instrumentId, Dealcore::CInstrument& instrument);
  // Fills the vector; answers false.
  bool GetInstrumentClass(int provider, std::vector<Dealcore::CInstrumentClass>& classes);
  bool GetInstrumentBySymbol(int provider, const std::string& symbol, Dealcore::CInstrument& instrument);
  bool GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                     Dealcore::CInstrument& instrument);
  bool GetAllInstrument(int provider, std::vector<Dealcore::CInstrumentLongCode>& codes);
  // The quote row that names the instrument id, else (another account's
  // instrument of a symbol whose quote row links the first) the latest quote
  // of its symbol, answered under the asked id.
  bool GetMarketData(int instrumentId, Dealcore::CDepthMarketData& quote);
  bool GetMarketdata(const Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote);
  int GetNextGuid(int kind);
  bool AddInstrument(Dealcore::CInstrument* pInstrument);
  bool GetOrderByRowId(long rowId, Dealcore::COrder* pOrder);

  // ---- order computations ----
  // The caller is attached.
  bool AutoOpenClose(int provider, const std::string& instrumentText, int side, int quantity, int hedgeFlag,
                     bool openRest, std::vector<Dealcore::CAutoOpenClose>& slices);
  // The new orders belong to the caller.
  bool GetAutoOpenCloseOrder(Dealcore::COrder& order, std::vector<Dealcore::COrder*>& orders);
  bool CreateOrder(std::vector<Dealcore::COrder*>& orders, int provider, const std::string& instrumentId,
                   const std::string& exchangeId, double price, int side, int quantity, int hedgeFlag, int openClose,
                   bool automatic, int priceType, const std::string& direction, int strategyId, int portfolioId,
                   double, double);
  // Belongs to the caller; null when it cannot be built.
  Dealcore::CReplaceOrder* GetReplaceOrder(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement,
                                           Dealcore::ReplaceOrderMethod* pMethod);
  // The lots a close of the offset flag may take now: of the kinds the
  // exchange's rule lets it take ('1': on SHFE and INE earlier days' only,
  // elsewhere both; '3': today's; other flags none), less those working
  // closes hold and those of closes sent but not yet answered. The caller
  // is attached.
  int GetClosePosition(int provider, int instrumentId, const std::string& instrumentText, int direction,
                       int hedgeFlag, int openClose);

 private:
  memdb::Database& Db();
  CDataBase* m_pDataBase;
};

}  // namespace Zelv::Venuelink
