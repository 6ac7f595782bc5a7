/*
 * Gives callers a value-like handle on the shared trading database and hides whether that database
 * is there. Constructing or copying a handle acquires a facade on CDataBase and destroying it
 * releases one, so the acquires and releases must stay paired. Most calls go straight to the query
 * object cached at construction, with shorter overloads filling in the arguments they lack. A few
 * calls instead look up the current database each time, check that it is open and hold an attach
 * object while they work. Either way a missing database yields a plain fallback value, not an
 * error.
 */
#include "Venuelink/database/DataBaseProxy.h"

#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/FrozenHelper.h"

namespace Zelv::Venuelink {

using Dealcore::COrder;

// The query object is fetched once and kept as long as the handle lives. It may be null, and the
// handle is still usable, since the forwarding methods test for that.
CDataBaseProxy::CDataBaseProxy() : m_pDBCommon(CDataBase::AcquireFacade()->GetDBCommon()) {}

// A compiler-generated copy would share the pointer without acquiring, yet its destructor would
// still release, leaving the count one short for each copy.
CDataBaseProxy::CDataBaseProxy(const CDataBaseProxy& other) : m_pDBCommon(other.m_pDBCommon) {
  // Counts the copy; the database is the one the other facade uses.
  CDataBase::AcquireFacade();
}

// Both handles already hold their own acquire from construction, so assignment moves the pointer
// alone. Acquiring here would add a count that no destructor gives back. Self-assignment changes
// nothing.
CDataBaseProxy& CDataBaseProxy::operator=(const CDataBaseProxy& other) {
  m_pDBCommon = other.m_pDBCommon;
  return *this;
}

// One release per handle, whichever constructor made it and even when the cached pointer is null.
CDataBaseProxy::~CDataBaseProxy() { CDataBase::ReleaseFacade(); }

// Without a query object (the database could not be opened) the forwarding
// operations answer as for no rows.
#define ZELV_DB_OR(fallback) \
  if (m_pDBCommon == nullptr) return fallback

int CDataBaseProxy::GetNextGuid(int kind) {
  // The macro hides an early return from the method, so the line after it can dereference the
  // pointer. It has to come first in each method that uses the cached pointer.
  ZELV_DB_OR(-1);
  return m_pDBCommon->GetNextGuid(kind);
}
bool CDataBaseProxy::HasOrderByStratgegy(int strategyId, int instrumentId, bool untradedOnly, int openClose,
                                         int side) {
  ZELV_DB_OR(false);
  return m_pDBCommon->HasOrderByStratgegy(strategyId, instrumentId, untradedOnly, openClose, side);
}
// When the fallback is taken the output vector is not touched: entries it held before the call are
// still there, so test the result before reading it.
bool CDataBaseProxy::GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                                        std::vector<COrder>& orders) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetOrderByStrategy(strategyId, instrumentId, untradedOnly, openClose, side, orders);
}
void CDataBaseProxy::GetPosition(std::vector<Dealcore::CPosition>& positions, const std::string& text) {
  // The empty argument makes the macro expand to a bare return, which a void method needs.
  ZELV_DB_OR();
  // The result is dropped here, so the caller has just the vector to go by. The three -1 values
  // fill the provider, instrument and direction places.
  m_pDBCommon->GetPosition(-1, -1, -1, text, positions);
}
bool CDataBaseProxy::GetPosition(int provider, std::vector<Dealcore::CPosition>& positions) {
  ZELV_DB_OR(false);
  // Same query as the longer overload, with -1 for the instrument and the direction and an empty
  // text.
  return m_pDBCommon->GetPosition(provider, -1, -1, std::string(), positions);
}
bool CDataBaseProxy::GetPosition(int provider, int instrumentId, int direction,
                                 std::vector<Dealcore::CPosition>& positions) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetPosition(provider, instrumentId, direction, std::string(), positions);
}
bool CDataBaseProxy::GetPositionDetail(int provider, std::vector<Dealcore::CPositionDetail>& details) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetPositionDetail(provider, -1, std::string(), details);
}
bool CDataBaseProxy::GetPositionDetail(int provider, int instrumentId,
                                       std::vector<Dealcore::CPositionDetail>& details) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetPositionDetail(provider, instrumentId, std::string(), details);
}
bool CDataBaseProxy::GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                                   Dealcore::CInstrument& instrument) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetInstrument(provider, symbol, exchangeId, instrument);
}
bool CDataBaseProxy::GetInstrument(int instrumentId, Dealcore::CInstrument& instrument) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetInstrument(instrumentId, instrument);
}
bool CDataBaseProxy::GetInstrument(int provider, const std::string& exchangeId,
                                   std::vector<Dealcore::CInstrument*>& instruments, bool withRates) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetInstrument(provider, exchangeId, instruments, withRates);
}
bool CDataBaseProxy::GetInstrumentBySymbol(int provider, const std::string& symbol,
                                           Dealcore::CInstrument& instrument) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetInstrumentBySymbol(provider, symbol, instrument);
}
bool CDataBaseProxy::GetInstrumentClass(int provider, std::vector<Dealcore::CInstrumentClass>& classes) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetInstrumentClass(provider, classes);
}
bool CDataBaseProxy::GetAutoOpenCloseOrder(COrder& order, std::vector<COrder*>& orders) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetAutoOpenCloseOrder(order, orders);
}
bool CDataBaseProxy::AutoOpenClose(int provider, const std::string& text, int side, int quantity, int hedgeFlag,
                                   bool openRest, std::vector<Dealcore::CAutoOpenClose>& slices) {
  // Peeks at the current instance on each call instead of using the cached pointer, so a handle
  // built earlier still works against the database as it is now.
  CDataBase* db = CDataBase::PeekInstance();
  if (db == nullptr || !db->IsOpen()) return false;
  // The attach object is a named local so that it lives until the return value has been computed.
  // As an unnamed temporary it would be gone before the query ran.
  CDatabaseAttach attach(db);
  return db->GetDBCommon()->AutoOpenClose(provider, text, side, quantity, hedgeFlag, openRest, slices);
}
bool CDataBaseProxy::GetTradingAccount(int provider, Dealcore::CTradingAccount& account) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetTradingAccount(provider, account);
}
bool CDataBaseProxy::GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetTradingAccount(provider, accounts);
}
bool CDataBaseProxy::GetOrder(int provider, int instrumentId, int status, std::vector<COrder>& orders, int filter) {
  ZELV_DB_OR(false);
  // The argument order changes on the way: an empty text goes in before the status, and the filter
  // moves behind the output vector.
  return m_pDBCommon->GetOrder(provider, instrumentId, std::string(), status, orders, filter);
}
bool CDataBaseProxy::GetTrade(int provider, int instrumentId, std::vector<Dealcore::CTrade>& trades) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetTrade(provider, instrumentId, std::string(), trades);
}
bool CDataBaseProxy::GetNoTradeOrder(int provider, const std::string& text, const std::string& exchangeId,
                                     int strategyId, std::vector<COrder>& orders) {
  ZELV_DB_OR(false);
  // Searches by text, exchange and strategy, so -1 takes the instrument's place. The other
  // overload does the reverse, passing the instrument with empty strings and strategy -1.
  return m_pDBCommon->GetNoTradeOrder(provider, -1, text, exchangeId, strategyId, orders);
}
bool CDataBaseProxy::GetNoTradeOrder(int provider, int instrumentId, std::vector<COrder>& orders) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetNoTradeOrder(provider, instrumentId, std::string(), std::string(), -1, orders);
}
bool CDataBaseProxy::GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetExchange(provider, exchanges);
}
Dealcore::CReplaceOrder* CDataBaseProxy::GetReplaceOrder(COrder* pOrder, COrder* pReplacement,
                                                         Dealcore::ReplaceOrderMethod* pMethod) {
  ZELV_DB_OR(nullptr);
  return m_pDBCommon->GetReplaceOrder(pOrder, pReplacement, pMethod);
}
// The instrument is a string here, unlike the integer id most other methods take. The last two
// parameters are forwarded despite their names, so their values do reach the query object.
bool CDataBaseProxy::CreateOrder(std::vector<COrder*>& orders, int provider, const std::string& instrumentId,
                                 const std::string& exchangeId, double price, int side, int quantity, int hedgeFlag,
                                 int openClose, bool automatic, int priceType, const std::string& direction,
                                 int strategyId, int portfolioId, double unused1, double unused2) {
  ZELV_DB_OR(false);
  return m_pDBCommon->CreateOrder(orders, provider, instrumentId, exchangeId, price, side, quantity, hedgeFlag,
                                  openClose, automatic, priceType, direction, strategyId, portfolioId, unused1,
                                  unused2);
}
int CDataBaseProxy::GetForzenQty(int instrumentId, int side, int hedgeFlag) {
  CDataBase* db = CDataBase::PeekInstance();
  // Answers 0 without an open database, which a caller cannot tell from a computed quantity of 0.
  if (db == nullptr || !db->IsOpen()) return 0;
  CDatabaseAttach attach(db);
  return db->GetPrepareFrozenHelper()->GetPrepareFrozenQty(instrumentId, side, hedgeFlag);
}
bool CDataBaseProxy::GetExistingOrder(COrder* pOrder, std::vector<COrder>& orders) {
  // Tested before the database is looked up, because the provider id is read from the order below.
  // Provider 0 passes; -1 is refused.
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  CDataBase* db = CDataBase::PeekInstance();
  if (db == nullptr || !db->IsOpen()) return false;
  CDatabaseAttach attach(db);
  return db->GetDBCommon()->GetExistingOrder(pOrder->m_nProviderId, pOrder, orders);
}
int CDataBaseProxy::GetClosePosition(int provider, int instrumentId, const std::string& text, int direction,
                                     int hedgeFlag, int openClose) {
  CDataBase* db = CDataBase::PeekInstance();
  if (db == nullptr || !db->IsOpen()) return 0;
  CDatabaseAttach attach(db);
  return db->GetDBCommon()->GetClosePosition(provider, instrumentId, text, direction, hedgeFlag, openClose);
}
bool CDataBaseProxy::AddInstrument(Dealcore::CInstrument* pInstrument) {
  ZELV_DB_OR(false);
  return m_pDBCommon->AddInstrument(pInstrument);
}
bool CDataBaseProxy::GetOrderByRowId(long rowId, COrder* pOrder) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetOrderByRowId(rowId, pOrder);
}
bool CDataBaseProxy::GetMarketData(int instrumentId, Dealcore::CDepthMarketData& quote) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetMarketData(instrumentId, quote);
}
// Keyed by long code instead of integer id. The name differs from GetMarketData in the case of one
// letter, so the two are separate methods, not overloads.
bool CDataBaseProxy::GetMarketdata(const Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote) {
  ZELV_DB_OR(false);
  return m_pDBCommon->GetMarketdata(code, quote);
}

#undef ZELV_DB_OR

}  // namespace Zelv::Venuelink
