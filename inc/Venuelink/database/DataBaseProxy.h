// The one way the bar and quote service and the strategy framework read the
// trading database. Facades are counted: the first one creates the
// database, the last one destroyed releases it.
#pragma once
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

namespace Zelv::Venuelink {

// Only a pointer to it is held below, so the declaration is enough, and includers need neither the
// query object's header nor memdb.
class CDBCommon;

// Answers leave as Dealcore records instead of table rows or cursors, so callers handle no
// database types. The default visibility keeps the class linkable from other modules even when the
// library is built with hidden symbols.
class __attribute__((visibility("default"))) CDataBaseProxy {
 public:
  // Constructing a facade can create the database. With two facades alive, destroying one leaves
  // it running; destroying the second releases it with its rows, and the next facade starts from
  // an empty one. Keep one alive for as long as the data is needed.
  CDataBaseProxy();
  // A copy is destroyed on its own, so it needs a count of its own; a memberwise copy would let
  // the database go while a facade is still in use.
  CDataBaseProxy(const CDataBaseProxy& other);
  // Both sides exist already and hold their counts, so the number of facades does not change here.
  CDataBaseProxy& operator=(const CDataBaseProxy& other);
  virtual ~CDataBaseProxy();

  int GetNextGuid(int kind);
  // Takes the same five conditions as GetOrderByStrategy but hands back no orders. The spelling is
  // part of the exported symbol: renaming it breaks callers that are already built.
  bool HasOrderByStratgegy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side);
  bool GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                          std::vector<Dealcore::COrder>& orders);
  // Unlike the overloads below it reports no success, so the caller has only the vector to go by.
  void GetPosition(std::vector<Dealcore::CPosition>& positions, const std::string& instrumentText);
  bool GetPosition(int provider, std::vector<Dealcore::CPosition>& positions);
  // Three ints in a row: a swapped provider, instrument id or direction still compiles.
  bool GetPosition(int provider, int instrumentId, int direction, std::vector<Dealcore::CPosition>& positions);
  bool GetPositionDetail(int provider, std::vector<Dealcore::CPositionDetail>& details);
  bool GetPositionDetail(int provider, int instrumentId, std::vector<Dealcore::CPositionDetail>& details);
  bool GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                     Dealcore::CInstrument& instrument);
  // The first int is the instrument id here, while in the other overloads it is the provider.
  bool GetInstrument(int instrumentId, Dealcore::CInstrument& instrument);
  // The caller owns the instruments.
  bool GetInstrument(int provider, const std::string& exchangeId, std::vector<Dealcore::CInstrument*>& instruments,
                     bool withRates);
  // Without an exchange, the arguments cannot tell apart one symbol listed on two exchanges.
  bool GetInstrumentBySymbol(int provider, const std::string& symbol, Dealcore::CInstrument& instrument);
  bool GetInstrumentClass(int provider, std::vector<Dealcore::CInstrumentClass>& classes);
  // The caller owns the orders.
  bool GetAutoOpenCloseOrder(Dealcore::COrder& order, std::vector<Dealcore::COrder*>& orders);
  // The slices are values, so unlike the orders of GetAutoOpenCloseOrder there is nothing to
  // delete.
  bool AutoOpenClose(int provider, const std::string& instrumentText, int side, int quantity, int hedgeFlag,
                     bool openRest, std::vector<Dealcore::CAutoOpenClose>& slices);
  bool GetTradingAccount(int provider, Dealcore::CTradingAccount& account);
  bool GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts);
  bool GetOrder(int provider, int instrumentId, int status, std::vector<Dealcore::COrder>& orders, int filter);
  bool GetTrade(int provider, int instrumentId, std::vector<Dealcore::CTrade>& trades);
  bool GetNoTradeOrder(int provider, const std::string& instrumentText, const std::string& exchangeId,
                       int strategyId, std::vector<Dealcore::COrder>& orders);
  bool GetNoTradeOrder(int provider, int instrumentId, std::vector<Dealcore::COrder>& orders);
  bool GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges);
  // Belongs to the caller, or null.
  Dealcore::CReplaceOrder* GetReplaceOrder(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement,
                                           Dealcore::ReplaceOrderMethod* pMethod);
  // The caller owns the orders.
  bool CreateOrder(std::vector<Dealcore::COrder*>& orders, int provider, const std::string& instrumentId,
                   const std::string& exchangeId, double price, int side, int quantity, int hedgeFlag, int openClose,
                   bool automatic, int priceType, const std::string& direction, int strategyId, int portfolioId,
                   double unused1, double unused2);
  int GetForzenQty(int instrumentId, int side, int hedgeFlag);
  bool GetExistingOrder(Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& orders);
  int GetClosePosition(int provider, int instrumentId, const std::string& instrumentText, int direction,
                       int hedgeFlag, int openClose);
  bool AddInstrument(Dealcore::CInstrument* pInstrument);
  // A row id belongs to the running database; do not keep it beyond the last facade's release.
  bool GetOrderByRowId(long rowId, Dealcore::COrder* pOrder);
  bool GetMarketData(int instrumentId, Dealcore::CDepthMarketData& quote);
  // Differs from GetMarketData in the case of one letter, so it is a separate function and not an
  // overload.
  bool GetMarketdata(const Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote);

 private:
  // The query object belongs to the database, not to the facade; the pointer stays good only while
  // a counted facade keeps the database alive.
  CDBCommon* m_pDBCommon;
};

}  // namespace Zelv::Venuelink
