/*
 * Looks up, copies out and clears the rows a provider has in the in-memory database, and works out
 * from them what an order can open or close. The Select methods leave the caller's cursor on a row
 * and do not attach; many Get methods attach by themselves and hand out copies. RateApplies and
 * SelectLatestQuote match rates and quotes to instruments. For orders, AutoOpenClose splits a
 * quantity into closing and opening slices, and GetClosePosition sets the lots of a position
 * against what CCloseHoldings and the unanswered closes hold.
 */
#include "Venuelink/database/DBCommon.h"

#include <algorithm>
#include <cstring>

#include "Dealcore/util/Common.h"
#include "Venuelink/database/CloseHoldings.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/FrozenHelper.h"
#include "Venuelink/database/SettleHelper.h"
#include "Venuelink/trade/TradeApi.h"
#include "closerule/CloseRule.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using Dealcore::CAutoOpenClose;
using Dealcore::COrder;
using memdb::Access;
using memdb::Cursor;
using memdb::Query;

namespace {

// Copies every selected row out as its record type.
template <class Row, class Rec>
std::size_t AppendAll(Cursor<Row>& c, const Query<Row>& q, std::vector<Rec>& out) {
  // Appends without clearing out first, so earlier contents stay. The cast to Rec leaves the
  // table's own members behind and copies just the record part.
  const std::size_t n = c.select(q);
  if (n == 0) return 0;
  // A successful select already stands on its first row, hence do-while: calling next first would
  // skip it. The other loops here rely on the same.
  do {
    out.push_back(static_cast<const Rec&>(*c));
  } while (c.next());
  return n;
}

template <class Row>
bool ClearProvider(memdb::Database& db, int provider) {
  Cursor<Row> c(db, Access::ForUpdate);
  Query<Row> q;
  q.eq(&Row::m_nProviderId, provider);
  if (c.select(q) == 0) return false;
  c.removeAllSelected();
  return true;
}

void CopyInstrument(memdb::Database& db, Cursor<CInstrumentTable>& c, Dealcore::CInstrument& out) {
  // The assignment replaces the whole record, so the rates have to be filled in after it; the
  // other way round they would be overwritten.
  out = static_cast<const Dealcore::CInstrument&>(*c);
  c->CopyRates(db, &out);
}

}  // namespace

// Tells whether a rate filed under rateId covers the instrument. An exact symbol match is enough;
// otherwise a known product code decides alone, and the symbol's prefix is examined just for
// instruments without one. With rateId cu and no product, cu2405 matches because a digit follows
// the prefix, while cuf2405 does not.
bool RateApplies(const Dealcore::CInstrument& instrument, const std::string& rateId,
                 const std::string& rateExchangeId) {
  if (rateId.empty()) return false;
  if (!rateExchangeId.empty() && !closerule::SameExchange(instrument.m_strExchangeID, rateExchangeId)) return false;
  if (instrument.m_strSymbol == rateId) return true;
  if (!instrument.m_strProduct.empty()) return instrument.m_strProduct == rateId;
  const std::string& s = instrument.m_strSymbol;
  // The size test is strict, so the character after the prefix exists when it is read.
  return s.size() > rateId.size() && s.compare(0, rateId.size(), rateId) == 0 && s[rateId.size()] >= '0' &&
         s[rateId.size()] <= '9';
}

// Finds the newest quote of a symbol across providers, by day, then time, then milliseconds, and
// puts the caller's cursor on it. When nothing fits, the cursor is left alone.
bool SelectLatestQuote(memdb::Database& db, const std::string& symbol, const std::string& exchangeId,
                       Cursor<CDepthMarketDataTable>& cursor) {
  if (symbol.empty()) return false;
  Query<CDepthMarketDataTable> byCode;
  byCode.eq(&CDepthMarketDataTable::m_strInstrumentID, symbol);
  Cursor<CDepthMarketDataTable> q(db);
  if (q.select(byCode) == 0) return false;
  memdb::Ref<CDepthMarketDataTable> best;
  std::string bestDay, bestTime;
  int bestMs = 0;
  do {
    // Rows stored without an exchange pass, as do the symbol's other rows when the caller names no
    // exchange.
    if (!exchangeId.empty() && !q->m_strExchangeID.empty() && !closerule::SameExchange(q->m_strExchangeID, exchangeId))
      continue;
    // Days and times are compared as text, which gives time order as long as they have a fixed
    // width, like 09:30:01 before 10:00:00. On a full tie >= lets the row read later win.
    const bool later = !best || q->m_strTradingDay > bestDay ||
                       (q->m_strTradingDay == bestDay &&
                        (q->m_strUpdateTime > bestTime ||
                         (q->m_strUpdateTime == bestTime && q->m_nUpdateMillisec >= bestMs)));
    if (!later) continue;
    best = q.currentId();
    bestDay = q->m_strTradingDay;
    bestTime = q->m_strUpdateTime;
    bestMs = q->m_nUpdateMillisec;
  } while (q.next());
  return best && cursor.setCurrent(best);
}

CDBCommon::CDBCommon(CDataBase* pDataBase) : m_pDataBase(pDataBase) {}
CDBCommon::~CDBCommon() = default;

memdb::Database& CDBCommon::Db() { return m_pDataBase->GetDatabase(); }

// ---- row lookups -----------------------------------------------------------

namespace {
Query<CAccountDataTable> AccountOf(int provider) {
  Query<CAccountDataTable> q;
  q.eq(&CAccountDataTable::m_nProviderId, provider);
  return q;
}
}  // namespace

bool CDBCommon::SelectAccountData(int provider, Cursor<CAccountDataTable>& cursor) {
  return cursor.select(AccountOf(provider)) > 0;
}

bool CDBCommon::SelectAccountData(int provider, memdb::RowCursor<CAccountDataTable>& cursor) {
  return cursor.select(AccountOf(provider)) > 0;
}

// Does not attach; LoadCommissionMargin, for one, attaches before it calls. account is written
// just when a row was found.
bool CDBCommon::GetAccountData(int provider, Dealcore::CAccountData& account) {
  Cursor<CAccountDataTable> c(Db());
  if (!SelectAccountData(provider, c)) return false;
  account = static_cast<const Dealcore::CAccountData&>(*c);
  return true;
}

bool CDBCommon::SelectExchangeStatus(int provider, const std::string& exchangeId, const std::string& instrumentId,
                                     Cursor<CExchangeStatusTable>& cursor) {
  if (exchangeId.empty()) return false;
  // The exchange is compared without regard to case, the instrument exactly. An empty instrumentId
  // is a condition too: it finds the row stored without an instrument.
  Query<CExchangeStatusTable> q;
  q.eq(&CExchangeStatusTable::m_nProviderId, provider)
      .eqAnyCase(&CExchangeStatusTable::m_strExchangeId, exchangeId)
      .eq(&CExchangeStatusTable::m_strInstrumentId, instrumentId);
  return cursor.select(q) > 0;
}

// A lookup that creates: when the provider has no totals yet, a row of zeros is inserted and the
// cursor put on it. Callers therefore need no first-time case, but they must be in a state where
// inserting is allowed.
bool CDBCommon::SelectTotalFrozen(int provider, Cursor<CTotalFrozenTable>& cursor) {
  Query<CTotalFrozenTable> q;
  q.eq(&CTotalFrozenTable::m_nProviderId, provider);
  if (cursor.select(q) > 0) return true;
  CTotalFrozenTable row;
  row.m_nProviderId = provider;
  row.m_dFrozenMargin = row.m_dFrozenCommission = row.m_dFrozenPremium = 0;
  row.m_dUseMargin = row.m_dUseCommission = row.m_dUsePremium = 0;
  cursor.setCurrent(cursor.database().insert(row));
  return true;
}

bool CDBCommon::SelectDepthMarketData(int provider, const std::string& instrumentId, const std::string& exchangeId,
                                      Cursor<CDepthMarketDataTable>& cursor) {
  // Looks for a quote by code, with a negative provider meaning any. When an exchange is given,
  // rows of that exchange come first and rows without one are the second choice.
  Query<CDepthMarketDataTable> q;
  q.eq(&CDepthMarketDataTable::m_strInstrumentID, instrumentId);
  if (provider >= 0) q.eq(&CDepthMarketDataTable::m_nProviderId, provider);
  if (exchangeId.empty()) return cursor.select(q) > 0;
  // A copy, so that q stays free of the exchange condition and can take the empty one for the
  // retry.
  Query<CDepthMarketDataTable> withExchange(q);
  withExchange.eqAnyCase(&CDepthMarketDataTable::m_strExchangeID, exchangeId);
  if (cursor.select(withExchange) > 0) return true;
  // The retry takes only rows stored without an exchange: another
  // exchange's instrument of the same code is a different instrument.
  q.eq(&CDepthMarketDataTable::m_strExchangeID, std::string());
  return cursor.select(q) > 0;
}

// Collects references to the instruments a rate covers, in two passes: symbols that begin with
// rateId, then instruments whose product is rateId. RateApplies has the last word in both, since
// the prefix search alone would let a rate for c take cu2405.
bool CDBCommon::SelectInstrumentsForRate(int provider, const std::string& rateId, const std::string& exchangeId,
                                         std::vector<memdb::Ref<CInstrumentTable>>& instruments) {
  if (rateId.empty()) return false;
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  q.startsWith(&CInstrumentTable::m_strSymbol, rateId);
  if (provider >= 0) q.eq(&CInstrumentTable::m_nProviderId, provider);
  // Marks where this call's entries begin. The result and the duplicate check look from here on,
  // so what the caller collected earlier neither counts nor is compared.
  const std::size_t before = instruments.size();
  if (c.select(q) > 0) {
    do {
      if (RateApplies(*c, rateId, exchangeId)) instruments.push_back(c.currentId());
    } while (c.next());
  }
  // A product code need not begin the symbol.
  Query<CInstrumentTable> byProduct;
  byProduct.eq(&CInstrumentTable::m_strProduct, rateId);
  if (provider >= 0) byProduct.eq(&CInstrumentTable::m_nProviderId, provider);
  if (c.select(byProduct) > 0) {
    do {
      bool seen = false;
      // An instrument such as au2406 with product au is found by both passes and must be listed
      // once.
      for (std::size_t i = before; i < instruments.size(); ++i) seen = seen || instruments[i] == c.currentId();
      if (!seen && RateApplies(*c, rateId, exchangeId)) instruments.push_back(c.currentId());
    } while (c.next());
  }
  return instruments.size() > before;
}

// Symbol and provider match exactly, the exchange without regard to case. A negative provider or
// an empty exchange drops that condition, and the cursor then stands on the first of possibly
// several rows.
bool CDBCommon::SelectInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                                 Cursor<CInstrumentTable>& cursor) {
  Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_strSymbol, symbol);
  if (provider >= 0) q.eq(&CInstrumentTable::m_nProviderId, provider);
  if (!exchangeId.empty()) q.eqAnyCase(&CInstrumentTable::m_strExchangeID, exchangeId);
  return cursor.select(q) > 0;
}

bool CDBCommon::SelectOrderBySpecialKey(int provider, std::int64_t key, Cursor<COrderTable>& cursor) {
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, provider).eq(&COrderTable::m_nSpecialKey, key);
  return cursor.select(q) > 0;
}

namespace {
// The position a trade opens or closes lots of.
Query<CPositionTable> PositionOf(int provider, const Dealcore::CTrade& trade, bool closing) {
  // The side alone does not name the position: a buy that opens adds to the long position, a buy
  // that closes takes from the short one. closing tells BuySellToLongShort which of the two
  // applies.
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider)
      .eq(&CPositionTable::m_strInstrumentId, trade.m_strInstrumentID)
      .eq(&CPositionTable::m_nLongShort, Util::BuySellToLongShort(trade.m_nSide, closing))
      .eq(&CPositionTable::m_nHedgeFlag, trade.m_nHedgeFlag);
  return q;
}
}  // namespace

bool CDBCommon::SelectPositionForTrade(int provider, const Dealcore::CTrade& trade, Cursor<CPositionTable>& cursor,
                                       bool closing) {
  return cursor.select(PositionOf(provider, trade, closing)) > 0;
}

bool CDBCommon::SelectPositionForTrade(int provider, const Dealcore::CTrade& trade,
                                       memdb::RowCursor<CPositionTable>& cursor, bool closing) {
  return cursor.select(PositionOf(provider, trade, closing)) > 0;
}

bool CDBCommon::GetTradesByConfirmId(std::vector<Dealcore::CTrade>& trades, const std::string& confirmId) {
  if (confirmId.empty()) return false;
  trades.clear();
  Cursor<CTradeTable> c(Db());
  Query<CTradeTable> q;
  q.eq(&CTradeTable::m_strConfirmId, confirmId);
  AppendAll(c, q, trades);
  return !trades.empty();
}

// Points the details that share the position's provider, instrument, direction and hedge flag at
// the position row. False means that the cursor stands on no row; a position without details still
// gives true.
bool CDBCommon::LinkPositionDetails(int provider, Cursor<CPositionTable>& cursor) {
  if (cursor.isEmpty()) return false;
  Cursor<CPositionDetailTable> d(cursor.database(), Access::ForUpdate);
  Query<CPositionDetailTable> q;
  q.eq(&CPositionDetailTable::m_nProviderId, provider)
      .eq(&CPositionDetailTable::m_strInstrumentId, cursor->m_strInstrumentId)
      .eq(&CPositionDetailTable::m_nLongShort, cursor->m_nLongShort)
      .eq(&CPositionDetailTable::m_nHedgeFlag, cursor->m_nHedgeFlag);
  if (d.select(q) > 0) {
    // Taken before the loop, because the cursor has to be put back on this same row after each
    // detail update.
    const memdb::Ref<CPositionTable> position = cursor.currentId();
    do {
      d->m_refPosition = position;
      d.update();
      // The inverse array changed under the position: read it back first.
      cursor.setCurrent(position);
      cursor.update();
    } while (d.next());
  }
  return true;
}

// Looks for orders like pOrder that IsNoTrade accepts; price, quantity and exchange are not
// compared. The result tells whether the list has anything in it, so start with an empty one to
// get an answer about this call.
bool CDBCommon::GetExistingOrder(int provider, const COrder* pOrder, std::vector<COrder>& orders) {
  if (pOrder == nullptr) return false;
  Cursor<COrderTable> c(Db());
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, provider)
      .eq(&COrderTable::m_strInstrumentID, pOrder->m_strInstrumentID)
      .eq(&COrderTable::m_nOpenClose, pOrder->m_nOpenClose)
      .eq(&COrderTable::m_nSide, pOrder->m_nSide)
      .eq(&COrderTable::m_nHedgeFlag, pOrder->m_nHedgeFlag);
  if (c.select(q) > 0) {
    do {
      if (c->IsNoTrade()) orders.push_back(static_cast<const COrder&>(*c));
    } while (c.next());
  }
  return !orders.empty();
}

// ---- clears ------------------------------------------------------------------

bool CDBCommon::ClearPositionDetails(int p) { return ClearProvider<CPositionDetailTable>(Db(), p); }
bool CDBCommon::ClearPositions(int p) { return ClearProvider<CPositionTable>(Db(), p); }
bool CDBCommon::ClearTradingParams(int p) { return ClearProvider<CTradingParamTable>(Db(), p); }
bool CDBCommon::ClearTradingMaxVolumes(int p) { return ClearProvider<CTradingMaxVolumeTable>(Db(), p); }
bool CDBCommon::ClearOrders(int p) {
  // The lots the provider's working closes held go with their rows.
  if (CCloseHoldings* holdings = m_pDataBase->GetCloseHoldings()) {
    // CCloseHoldings asserts that the database is attached, so the attachment is made here rather
    // than expected from the caller. It ends with this block.
    CDatabaseAttach attach(m_pDataBase);
    holdings->ClearProvider(p);
  }
  return ClearProvider<COrderTable>(Db(), p);
}
bool CDBCommon::ClearTrades(int p) { return ClearProvider<CTradeTable>(Db(), p); }
bool CDBCommon::ClearTradingAccounts(int p) { return ClearProvider<CTradingAccountTable>(Db(), p); }
bool CDBCommon::ClearAccountData(int p) { return ClearProvider<CAccountDataTable>(Db(), p); }
bool CDBCommon::ClearDepthMarketData(int p) { return ClearProvider<CDepthMarketDataTable>(Db(), p); }
bool CDBCommon::ClearMarginRates(int p) { return ClearProvider<CMarginRateTable>(Db(), p); }
bool CDBCommon::ClearCommissionRates(int p) { return ClearProvider<CCommissionRateTable>(Db(), p); }
bool CDBCommon::ClearExchanges(int p) { return ClearProvider<CExchangeTable>(Db(), p); }
bool CDBCommon::ClearInputOrders(int p) { return ClearProvider<CInputOrderTable>(Db(), p); }
bool CDBCommon::ClearExchangeStatus(int p) { return ClearProvider<CExchangeStatusTable>(Db(), p); }
bool CDBCommon::ClearOrderFrozen(int p) { return ClearProvider<COrderFrozenTable>(Db(), p); }
bool CDBCommon::ClearTotalFrozen(int p) { return ClearProvider<CTotalFrozenTable>(Db(), p); }
bool CDBCommon::ClearInstrumentClasses(int p) { return ClearProvider<CInstrumentClassTable>(Db(), p); }
bool CDBCommon::ClearSettlementInfo(int p) { return ClearProvider<CSettlementInfoTable>(Db(), p); }
bool CDBCommon::ClearPrepareFrozen(int p) { return ClearProvider<CPrepareForzen>(Db(), p); }

void CDBCommon::ResetInstrumentRefs(int provider) {
  // The references of the provider's instruments are kept by the database:
  // removing a quote or rate row clears the references to it.
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_nProviderId, provider);
  c.select(q);
}

// Removes a provider's trading rows under one attachment. Quotes are left to ClearMarketData,
// instrument rows stay, and keepRates spares the margin and commission rates. The result is true
// even when the database is closed and nothing was removed.
bool CDBCommon::ClearTradeData(int provider, bool keepRates) {
  CDatabaseAttach attach(m_pDataBase);
  if (!m_pDataBase->IsOpen()) return true;
  ClearPositionDetails(provider);
  ClearPositions(provider);
  ClearTradingParams(provider);
  ClearTradingMaxVolumes(provider);
  // Goes through ClearOrders so that the lots in CCloseHoldings are released together with the
  // order rows; removing the rows directly would leave those lots held.
  ClearOrders(provider);
  ClearTrades(provider);
  ClearTradingAccounts(provider);
  ResetInstrumentRefs(provider);
  ClearAccountData(provider);
  ClearInstrumentClasses(provider);
  if (!keepRates) {
    ClearMarginRates(provider);
    ClearCommissionRates(provider);
  }
  ClearExchanges(provider);
  ClearInputOrders(provider);
  ClearExchangeStatus(provider);
  ClearOrderFrozen(provider);
  ClearTotalFrozen(provider);
  ClearPrepareFrozen(provider);
  ClearSettlementInfo(provider);
  return true;
}

bool CDBCommon::ClearMarketData(int provider) {
  CDatabaseAttach attach(m_pDataBase);
  if (m_pDataBase->IsOpen()) ClearDepthMarketData(provider);
  return true;
}

// ---- read queries --------------------------------------------------------------

bool CDBCommon::GetPositionDetail(int provider, int instrumentId, const std::string& text,
                                  std::vector<Dealcore::CPositionDetail>& details) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CPositionDetailTable> c(Db());
  Query<CPositionDetailTable> q;
  if (provider >= 0) q.eq(&CPositionDetailTable::m_nProviderId, provider);
  // The text code counts just when no instrument id is given. With neither, the details of the
  // provider are returned, or of all providers when that is negative too.
  if (instrumentId >= 0) {
    q.eq(&CPositionDetailTable::m_nInstrumentId, instrumentId);
  } else if (!text.empty()) {
    q.eq(&CPositionDetailTable::m_strInstrumentId, text);
  }
  return AppendAll(c, q, details) > 0;
}

bool CDBCommon::GetPosition(int provider, int instrumentId, int direction, const std::string& text,
                            std::vector<Dealcore::CPosition>& positions) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CPositionTable> c(Db());
  Query<CPositionTable> q;
  if (provider >= 0) q.eq(&CPositionTable::m_nProviderId, provider);
  if (instrumentId >= 0) q.eq(&CPositionTable::m_nInstrumentId, instrumentId);
  if (direction >= 0) {
    q.eq(&CPositionTable::m_nLongShort, direction);
  } else if (!text.empty()) {
    q.eq(&CPositionTable::m_strInstrumentId, text);
  }
  return AppendAll(c, q, positions) > 0;
}

bool CDBCommon::GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CTradingAccountTable> c(Db());
  Query<CTradingAccountTable> q;
  if (provider >= 0) q.eq(&CTradingAccountTable::m_nProviderId, provider);
  AppendAll(c, q, accounts);
  return !accounts.empty();
}

bool CDBCommon::GetTradingAccount(int provider, Dealcore::CTradingAccount& account) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CTradingAccountTable> c(Db());
  Query<CTradingAccountTable> q;
  q.eq(&CTradingAccountTable::m_nProviderId, provider);
  if (c.select(q) == 0) return false;
  account = static_cast<const Dealcore::CTradingAccount&>(*c);
  return true;
}

// Joins the stored pieces of the settlement text into one string. The caller owns the returned
// array and must free it with delete[]; null means that there is no text.
char* CDBCommon::GetSettlementInfo(int provider) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CSettlementInfoTable> c(Db());
  Query<CSettlementInfoTable> q;
  // The sequence matters: the pieces are appended just as the cursor delivers them.
  q.eq(&CSettlementInfoTable::m_nProviderId, provider).orderBy(&CSettlementInfoTable::m_nSequence);
  std::string text;
  if (c.select(q) > 0) {
    do {
      text += c->m_strContent;
    } while (c.next());
  }
  if (text.empty()) return nullptr;
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// A negative instrument id means any, while openClose and side use 0 for that. Providers are not
// told apart: the strategy id alone says whose orders are meant.
bool CDBCommon::HasOrderByStratgegy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side) {
  if (strategyId < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> c(Db());
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nStrategyID, strategyId);
  if (openClose != 0) q.eq(&COrderTable::m_nOpenClose, openClose);
  if (instrumentId >= 0) q.eq(&COrderTable::m_InstrumentId, instrumentId);
  if (side != 0) q.eq(&COrderTable::m_nSide, side);
  if (c.select(q) == 0) return false;
  if (!untradedOnly) return true;
  do {
    if (c->IsNoTrade()) return true;
  } while (c.next());
  return false;
}

// The filters are those of HasOrderByStratgegy, but the matching orders are copied out. The result
// tells whether orders holds anything at the end, counting what the caller had put in.
bool CDBCommon::GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                                   std::vector<COrder>& orders) {
  if (strategyId < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> c(Db());
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nStrategyID, strategyId);
  if (instrumentId >= 0) q.eq(&COrderTable::m_InstrumentId, instrumentId);
  if (openClose != 0) q.eq(&COrderTable::m_nOpenClose, openClose);
  if (side != 0) q.eq(&COrderTable::m_nSide, side);
  if (c.select(q) == 0) return false;
  do {
    if (!untradedOnly || c->IsNoTrade()) orders.push_back(static_cast<const COrder&>(*c));
  } while (c.next());
  return !orders.empty();
}

bool CDBCommon::GetOrder(int provider, int instrumentId, const std::string& text, int status,
                         std::vector<COrder>& orders, int filter) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> c(Db());
  Query<COrderTable> q;
  if (provider >= 0) q.eq(&COrderTable::m_nProviderId, provider);
  if (instrumentId >= 0) {
    q.eq(&COrderTable::m_InstrumentId, instrumentId);
  } else if (!text.empty()) {
    q.eq(&COrderTable::m_strInstrumentID, text);
  }
  if (status >= 0) q.eq(&COrderTable::m_nStatus, status);
  if (c.select(q) == 0) return false;
  bool any = false;
  do {
    bool keep = true;
    // These filters rest on the record's own state tests, so they are applied row by row after the
    // select. 1 keeps what IsNoTrade accepts, 2 what IsTraded accepts, 3 cancelled orders and
    // those of unknown status; other values keep the selected rows as they are.
    switch (filter) {
      case 1: keep = c->IsNoTrade(); break;
      case 2: keep = c->IsTraded(); break;
      case 3: keep = c->IsCanceled() || c->m_nStatus == Dealcore::osUnknown; break;
      default: break;
    }
    if (keep) {
      orders.push_back(static_cast<const COrder&>(*c));
      any = true;
    }
  } while (c.next());
  return any;
}

bool CDBCommon::GetTrade(int provider, int instrumentId, const std::string& text,
                         std::vector<Dealcore::CTrade>& trades) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CTradeTable> c(Db());
  Query<CTradeTable> q;
  if (provider >= 0) q.eq(&CTradeTable::m_nProviderId, provider);
  if (instrumentId >= 0) {
    q.eq(&CTradeTable::m_nInstrumentID, instrumentId);
  } else if (!text.empty()) {
    q.eq(&CTradeTable::m_strInstrumentID, text);
  }
  return AppendAll(c, q, trades) > 0;
}

bool CDBCommon::GetNoTradeOrder(int provider, int instrumentId, const std::string& text,
                                const std::string& exchangeId, int strategyId, std::vector<COrder>& orders) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> c(Db());
  Query<COrderTable> q;
  if (provider >= 0) q.eq(&COrderTable::m_nProviderId, provider);
  if (instrumentId < 0) {
    if (!text.empty()) q.eq(&COrderTable::m_strInstrumentID, text);
    if (!exchangeId.empty()) q.eqAnyCase(&COrderTable::m_strExchangeID, exchangeId);
  } else {
    // An instrument id settles the instrument by itself, so code and exchange are left out of the
    // query.
    q.eq(&COrderTable::m_InstrumentId, instrumentId);
  }
  if (strategyId >= 0) q.eq(&COrderTable::m_nStrategyID, strategyId);
  bool any = false;
  if (c.select(q) > 0) {
    do {
      if (c->IsNoTrade()) {
        orders.push_back(static_cast<const COrder&>(*c));
        any = true;
      }
    } while (c.next());
  }
  return any;
}

bool CDBCommon::GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CExchangeTable> c(Db());
  Query<CExchangeTable> q;
  if (provider >= 0) q.eq(&CExchangeTable::m_nProviderId, provider);
  return AppendAll(c, q, exchanges) > 0;
}

bool CDBCommon::GetInstrument(int provider, const std::string& exchangeId,
                              std::vector<Dealcore::CInstrument*>& instruments, bool withRates) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  if (provider >= 0) q.eq(&CInstrumentTable::m_nProviderId, provider);
  if (!exchangeId.empty()) q.eqAnyCase(&CInstrumentTable::m_strExchangeID, exchangeId);
  if (c.select(q) == 0) return false;
  do {
    // The copy is allocated here and belongs to the caller, who has to delete it; the list
    // receives plain pointers.
    auto* copy = new Dealcore::CInstrument(static_cast<const Dealcore::CInstrument&>(*c));
    if (withRates) c->CopyRates(Db(), copy);
    instruments.push_back(copy);
  } while (c.next());
  return true;
}

bool CDBCommon::GetInstrument(int instrumentId, Dealcore::CInstrument& instrument) {
  if (instrumentId < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_nID, instrumentId);
  if (c.select(q) == 0) return false;
  CopyInstrument(Db(), c, instrument);
  return true;
}

bool CDBCommon::GetInstrumentClass(int provider, std::vector<Dealcore::CInstrumentClass>& classes) {
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentClassTable> c(Db());
  Query<CInstrumentClassTable> q;
  q.eq(&CInstrumentClassTable::m_nProviderId, provider < 0 ? 99999 : provider);
  AppendAll(c, q, classes);
  return false;
}

// A symbol alone can match rows of several providers or exchanges; the first selected one is
// taken. The overload with an exchange narrows that.
bool CDBCommon::GetInstrumentBySymbol(int provider, const std::string& symbol, Dealcore::CInstrument& instrument) {
  if (symbol.empty()) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_strSymbol, symbol);
  if (provider >= 0) q.eq(&CInstrumentTable::m_nProviderId, provider);
  if (c.select(q) == 0) return false;
  CopyInstrument(Db(), c, instrument);
  return true;
}

bool CDBCommon::GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                              Dealcore::CInstrument& instrument) {
  // Prefers the provider's own instrument and falls back to the same code of another provider, so
  // a found instrument need not belong to the provider asked for.
  if (provider < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> any;
  any.eq(&CInstrumentTable::m_strSymbol, symbol);
  if (!exchangeId.empty()) any.eqAnyCase(&CInstrumentTable::m_strExchangeID, exchangeId);
  // Copied before the provider is added, so any keeps the wider condition for the second select.
  Query<CInstrumentTable> own(any);
  own.eq(&CInstrumentTable::m_nProviderId, provider);
  if (c.select(own) == 0 && c.select(any) == 0) return false;
  CopyInstrument(Db(), c, instrument);
  return true;
}

bool CDBCommon::GetAllInstrument(int provider, std::vector<Dealcore::CInstrumentLongCode>& codes) {
  ZELV_ASSERT(codes.empty());
  if (provider < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CInstrumentTable> c(Db());
  Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_nProviderId, provider);
  if (c.select(q) > 0) {
    do {
      codes.emplace_back(c->m_strSymbol, c->m_strExchangeID);
    } while (c.next());
  }
  return !codes.empty();
}

// Looks first for a quote stored under this instrument id, then for the newest quote of the same
// code, whichever provider it is stored under.
bool CDBCommon::GetMarketData(int instrumentId, Dealcore::CDepthMarketData& quote) {
  if (instrumentId < 0) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CDepthMarketDataTable> c(Db());
  Query<CDepthMarketDataTable> q;
  q.eq(&CDepthMarketDataTable::m_nInstrumentID, instrumentId);
  if (c.select(q) > 0) {
    quote = static_cast<const Dealcore::CDepthMarketData&>(*c);
    return true;
  }
  Cursor<CInstrumentTable> inst(Db());
  Query<CInstrumentTable> byId;
  byId.eq(&CInstrumentTable::m_nID, instrumentId);
  if (inst.select(byId) == 0 || !SelectLatestQuote(Db(), inst->m_strSymbol, inst->m_strExchangeID, c)) return false;
  quote = static_cast<const Dealcore::CDepthMarketData&>(*c);
  // The borrowed quote may bear another instrument id, so it is relabelled with the one the caller
  // asked for.
  quote.m_nInstrumentID = instrumentId;
  return true;
}

bool CDBCommon::GetMarketdata(const Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote) {
  if (!code.IsValid()) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CDepthMarketDataTable> c(Db());
  // -1 accepts a quote of any provider. The exchange rule of SelectDepthMarketData still holds, so
  // with an exchange in the code a quote of a different one is not returned.
  if (!SelectDepthMarketData(-1, code.m_strInstrumentID, code.m_strExchangeID, c)) return false;
  quote = static_cast<const Dealcore::CDepthMarketData&>(*c);
  return true;
}

int CDBCommon::GetNextGuid(int kind) {
  CDatabaseAttach attach(m_pDataBase);
  CPrimaryKey key;
  key.m_nType = kind;
  Cursor<CPrimaryKey> c(Db());
  // The number is read from the stored row through the cursor, not from key, whose own m_nNextKey
  // was not set here. A call therefore inserts a row, and -1 means that the insert gave none to
  // stand on.
  if (!c.setCurrent(Db().insert(key))) return -1;
  return c->m_nNextKey;
}

bool CDBCommon::AddInstrument(Dealcore::CInstrument* pInstrument) {
  if (pInstrument == nullptr || pInstrument->m_nID >= 0) {
    ZELV_ASSERT(pInstrument && pInstrument->m_nID < 0);
    return false;
  }
  CDatabaseAttach attach(m_pDataBase);
  CInstrumentTable row;
  static_cast<Dealcore::CInstrument&>(row) = *pInstrument;
  Cursor<CInstrumentTable> c(Db());
  if (!c.setCurrent(Db().insert(row))) return false;
  // The id comes from the stored row and is handed back, so the caller's object can be used for
  // lookups by id from now on.
  pInstrument->m_nID = c->m_nID;
  return true;
}

bool CDBCommon::GetOrderByRowId(long rowId, COrder* pOrder) {
  if (rowId < 0 || pOrder == nullptr) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> c(Db());
  if (!c.setCurrent(memdb::Ref<COrderTable>(rowId))) return false;
  *pOrder = static_cast<const COrder&>(*c);
  return true;
}

// ---- order computations ----------------------------------------------------------

bool CDBCommon::AutoOpenClose(int provider, const std::string& text, int side, int quantity, int hedgeFlag,
                              bool openRest, std::vector<CAutoOpenClose>& slices) {
  // Splits a quantity into closing slices against the opposite position and an opening rest.
  // Selling 10 with 4 lots from yesterday and 3 from today gives close 4, close today 3 and, with
  // openRest, open 3. The caller must be attached, as GetAutoOpenCloseOrder and CreateOrder are.
  slices.clear();
  if (text.empty() || quantity < 1) return false;
  const int dir = Util::BuySellToLongShort(side, true);
  Cursor<CPositionTable> c(Db());
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider)
      .eq(&CPositionTable::m_strInstrumentId, text)
      .eq(&CPositionTable::m_nLongShort, dir)
      .eq(&CPositionTable::m_nHedgeFlag, hedgeFlag)
      .gt(&CPositionTable::m_nTotalPosition, 0);
  int taken = 0;
  auto add = [&](int flag, int v) {
    CAutoOpenClose s;
    s.m_nProviderId = provider;
    s.m_nOpenClose = flag;
    s.m_nVolume = v;
    slices.push_back(s);
    taken += v;
  };
  if (c.select(q) > 0) {
    do {
      // Yesterday's lots of a row go first, as ocClose. Today's need a flag of their own,
      // ocCloseToday, and hence a separate slice. The min against quantity - taken keeps the
      // slices together within the quantity asked for.
      if (c->m_nYdPosition > 0) {
        const int v = std::min(quantity - taken, c->m_nYdPosition);
        if (v > 0) add(Dealcore::ocClose, v);
      }
      if (c->m_nTodayPosition > 0) {
        const int v = std::min(quantity - taken, c->m_nTodayPosition);
        if (v > 0) add(Dealcore::ocCloseToday, v);
      }
    } while (c.next());
  }
  // With nothing to close the whole quantity opens, even when openRest is false; openRest matters
  // just after at least one closing slice.
  if (slices.empty()) {
    add(Dealcore::ocOpen, quantity);
  } else if (openRest && quantity - taken > 0) {
    add(Dealcore::ocOpen, quantity - taken);
  }
  return true;
}

// Turns the slices into orders. Each is a copy of order with its own flag and quantity, allocated
// here and owned by the caller; order itself is not changed.
bool CDBCommon::GetAutoOpenCloseOrder(COrder& order, std::vector<COrder*>& orders) {
  CDatabaseAttach attach(m_pDataBase);
  std::vector<CAutoOpenClose> slices;
  AutoOpenClose(order.m_nProviderId, order.m_strInstrumentID, order.m_nSide, order.m_nQty, order.m_nHedgeFlag, true,
                slices);
  for (const auto& s : slices) {
    auto* part = new COrder(order);
    part->m_nID = -1;
    part->m_nOpenClose = s.m_nOpenClose;
    part->m_nQty = s.m_nVolume;
    orders.push_back(part);
  }
  return !orders.empty();
}

bool CDBCommon::CreateOrder(std::vector<COrder*>& orders, int provider, const std::string& instrumentId,
                            const std::string& exchangeId, double price, int side, int quantity, int hedgeFlag,
                            int openClose, bool automatic, int priceType, const std::string& direction,
                            int strategyId, int portfolioId, double, double) {
  CDatabaseAttach attach(m_pDataBase);
  // Orders are built here but not stored, and the new objects belong to the caller. Without an
  // instrument, an exchange or a positive quantity nothing is built.
  if (instrumentId.empty() || exchangeId.empty() || quantity <= 0) return false;
  // In automatic mode openClose is ignored, as the slices bring their own flags, and one request
  // can become several orders.
  if (automatic) {
    std::vector<CAutoOpenClose> slices;
    AutoOpenClose(provider, instrumentId, side, quantity, hedgeFlag, true, slices);
    for (const auto& s : slices) {
      orders.push_back(new COrder(s.m_nProviderId, strategyId, instrumentId, exchangeId, portfolioId, side,
                                  s.m_nOpenClose, hedgeFlag, price, s.m_nVolume, priceType, direction, 0, 0));
    }
  } else {
    orders.push_back(new COrder(provider, strategyId, instrumentId, exchangeId, portfolioId, side, openClose,
                                hedgeFlag, price, quantity, priceType, direction, 0, 0));
  }
  return !orders.empty();
}

// Pairs the old order with its replacement in an object the caller has to delete. A given
// replacement is taken as it is; otherwise pMethod says how to price a copy of the old order. Null
// means that an input, the instrument or a usable price was missing.
Dealcore::CReplaceOrder* CDBCommon::GetReplaceOrder(COrder* pOrder, COrder* pReplacement,
                                                    Dealcore::ReplaceOrderMethod* pMethod) {
  if (pOrder == nullptr) return nullptr;
  if (pReplacement != nullptr) {
    auto* r = new Dealcore::CReplaceOrder;
    r->m_oldOrder = *pOrder;
    r->m_newOrder = *pReplacement;
    return r;
  }
  if (pMethod == nullptr) return nullptr;
  Dealcore::CInstrument instrument;
  if (!GetInstrument(pOrder->m_InstrumentId, instrument)) return nullptr;
  COrder replacement(*pOrder);
  const bool buy = replacement.IsBuy();
  const double tick = instrument.m_dTickSize;
  const int n = pMethod->m_nTicks;
  // Kind 0 prices from the last trade, kind 1 from the order's own price. With tick 0.5 and n 2, a
  // base price of 100 becomes 101 for a buy and 99 for a sell, nearer to a fill in both cases.
  // When neither branch applies, the copy keeps the old price.
  if (pMethod->m_nKind == 0 && pMethod->m_nEnable > 0) {
    Dealcore::CDepthMarketData quote;
    if (!GetMarketData(pOrder->m_InstrumentId, quote)) return nullptr;
    const double last = quote.GetLastPrice();
    // Without a real last price there is nothing to price from: a price of
    // a few ticks (or a negative one) must not go out.
    if (!IsPricePresent(last)) return nullptr;
    replacement.m_dPrice = buy ? last + n * tick : last - n * tick;
  } else if (pMethod->m_nKind == 1 && n > 0) {
    replacement.m_dPrice = buy ? pOrder->m_dPrice + n * tick : pOrder->m_dPrice - n * tick;
  }
  auto* r = new Dealcore::CReplaceOrder;
  r->m_oldOrder = *pOrder;
  r->m_newOrder = replacement;
  return r;
}

// Counts the lots a new close can still take: what the position has of the kinds the flag covers,
// less those held by working closes, less those reserved by closes not yet answered. If 5 lots are
// free of working closes and 2 are reserved, 3 remain; if 7 are reserved, the result is 0.
int CDBCommon::GetClosePosition(int provider, int instrumentId, const std::string& text, int direction,
                                int hedgeFlag, int openClose) {
  if (instrumentId < 0 && text.empty()) return 0;
  {
    // While a login's answers are not all in, the lots may hold what the
    // working closes hold (their order rows are not there yet) or lots the
    // broker sold meanwhile: none counts free.
    memdb::RowCursor<CAccountDataTable> account(Db());
    // The account type is tested before the cast, since m_nApiData is read as a CTradeApi pointer
    // and that has a meaning just for a trade account. When it is zero there is no adapter to ask,
    // and the lots are counted without this check.
    if (SelectAccountData(provider, account) && account->m_nApiType == Dealcore::atTrade &&
        account->m_nApiData != 0 && !reinterpret_cast<const CTradeApi*>(account->m_nApiData)->LotsSettled())
      return 0;
  }
  Cursor<CPositionTable> c(Db());
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider);
  if (instrumentId >= 0) {
    q.eq(&CPositionTable::m_nInstrumentId, instrumentId);
  } else {
    q.eq(&CPositionTable::m_strInstrumentId, text);
  }
  q.eq(&CPositionTable::m_nLongShort, direction).eq(&CPositionTable::m_nHedgeFlag, hedgeFlag);
  int sum = 0;
  std::vector<int> ids;  // instrument ids of the matched rows
  const CCloseHoldings* holdings = m_pDataBase->GetCloseHoldings();
  if (c.select(q) > 0) {
    do {
      int id = c->m_nInstrumentId;
      Cursor<CInstrumentTable> inst(Db());
      const bool known = c->GetInstrument(inst);
      // A position named by code: its instrument's id.
      if (id < 0 && known) id = inst->m_nID;
      // Kept free of duplicates, because the reserved counters are added up once per id; a repeat
      // would subtract the same lots twice.
      if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      // Other flags add nothing, so the sum stays 0 and the method returns 0 after the loop.
      if (openClose != Dealcore::ocClose && openClose != Dealcore::ocCloseToday) continue;
      // The lots of the kinds the close takes by its exchange's rule that no
      // working close holds.
      const std::string exchange = known ? inst->m_strExchangeID : std::string();
      const closerule::Lots lots{c->m_nTodayPosition, c->m_nYdPosition};
      // Has to be composed like the key given to Follow. A difference in one field would miss the
      // queue, and lots held by a working close would count as free.
      const CCloseHoldings::CKey key{provider, c->m_strInstrumentId, c->m_nLongShort, c->m_nHedgeFlag};
      // Without holdings the plain count by the exchange's steps is used, the same one Closable
      // falls back to when a position has no queue.
      sum += holdings ? holdings->Closable(key, exchange, openClose, lots)
                      : closerule::Count(closerule::StepsOf(exchange, openClose), lots);
    } while (c.next());
  }
  if (sum <= 0) return 0;
  if (ids.empty() && instrumentId >= 0) ids.push_back(instrumentId);
  // The counters are looked up by the side of the close, which is opposite to the position:
  // selling closes long lots.
  const int closingSide = direction == Dealcore::posLong ? Dealcore::sideSell : Dealcore::sideBuy;
  // The lots this provider's closes sent and not yet answered hold for
  // those instruments, however the position named its instrument.
  int reserved = 0;
  Cursor<CPrepareForzen> frozen(Db());
  for (int id : ids) {
    Query<CPrepareForzen> fq;
    fq.eq(&CPrepareForzen::m_nProviderId, provider).eq(&CPrepareForzen::m_nInstrumentId, id);
    if (frozen.select(fq) == 0) continue;
    do {
      // A null pointer means that there is no counter to add for this side and hedge flag. A
      // negative counter is taken as 0, so that it cannot cancel out what other rows reserve.
      if (int* counter = PrepareFrozenCounter(*frozen, closingSide, hedgeFlag)) reserved += std::max(0, *counter);
    } while (frozen.next());
  }
  // Never below nothing, never above the free lots.
  return std::clamp(sum - reserved, 0, sum);
}

}  // namespace Zelv::Venuelink
