// Operations of the trading database's table records.
#include "Venuelink/database/DataTable.h"

#include <algorithm>
#include <cctype>

#include "Dealcore/basedata/CloseRule.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/database/SettleHelper.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using memdb::Access;
using memdb::Cursor;
using memdb::Query;

namespace {

// A lookup that caches the row it finds: the cached reference when set (a
// reference that names no live row fails), else the query, whose first row
// is cached. A cached row that is not the one the object names (another
// instrument or provider) is reported and looked up again.
template <class T, class Ok, class MakeQuery>
bool CachedLookup(memdb::Ref<T>& cache, Cursor<T>& cursor, Ok ok, MakeQuery make) {
  if (cache) {
    if (!cursor.setCurrent(cache)) return false;
    if (ok(*cursor)) return true;
    wincompat::ReportAssert("the cached row is the row the record names", __FILE__, __LINE__);
    cache = memdb::Ref<T>();
  }
  Query<T> q;
  make(q);
  if (cursor.select(q) == 0) return false;
  cache = cursor.currentId();
  return true;
}

// An eight-digit date ("yyyymmdd") before the trading day.
bool IsEarlierDate(const std::string& date, const std::string& tradingDay) {
  if (date.size() != 8 || tradingDay.size() != 8) return false;
  for (unsigned char c : date)
    if (!std::isdigit(c)) return false;
  return date < tradingDay;
}

}  // namespace

CAccountDataTable::~CAccountDataTable() = default;
CTradingAccountTable::~CTradingAccountTable() = default;
CTradingParamTable::~CTradingParamTable() = default;
CTradingMaxVolumeTable::~CTradingMaxVolumeTable() = default;
CInstrumentTable::~CInstrumentTable() = default;
CInstrumentClassTable::~CInstrumentClassTable() = default;
CMarginRateTable::~CMarginRateTable() = default;
CCommissionRateTable::~CCommissionRateTable() = default;
CDepthMarketDataTable::~CDepthMarketDataTable() = default;
CExchangeTable::~CExchangeTable() = default;
CExchangeStatusTable::~CExchangeStatusTable() = default;
COrderTable::~COrderTable() = default;
CInputOrderTable::~CInputOrderTable() = default;
CTradeTable::~CTradeTable() = default;
CPositionTable::~CPositionTable() = default;
CPositionDetailTable::~CPositionDetailTable() = default;
COrderFrozenTable::~COrderFrozenTable() = default;
CTotalFrozenTable::~CTotalFrozenTable() = default;
CSettlementInfoTable::~CSettlementInfoTable() = default;
CErrorMsgTable::~CErrorMsgTable() = default;

// ---- accounts ---------------------------------------------------------------

bool CAccountDataTable::GetTradingParam(Cursor<CTradingParamTable>& cursor) {
  const int provider = m_nProviderId;
  return CachedLookup(
      m_refTradingParam, cursor, [&](const CTradingParamTable& r) { return r.m_nProviderId == provider; },
      [&](Query<CTradingParamTable>& q) { q.eq(&CTradingParamTable::m_nProviderId, provider); });
}

bool CAccountDataTable::GetTradingAccount(Cursor<CTradingAccountTable>& cursor) {
  const int provider = m_nProviderId;
  return CachedLookup(
      m_refTradingAccount, cursor, [&](const CTradingAccountTable& r) { return r.m_nProviderId == provider; },
      [&](Query<CTradingAccountTable>& q) { q.eq(&CTradingAccountTable::m_nProviderId, provider); });
}

int CAccountDataTable::GetMarginPriceType(memdb::Database& db) {
  Cursor<CTradingParamTable> params(db);
  return GetTradingParam(params) ? params->m_nMarginPriceType : '4';
}

// ---- instruments ------------------------------------------------------------

void CInstrumentTable::CopyRates(memdb::Database& db, Dealcore::CInstrument* pInstrument) const {
  if (pInstrument == nullptr) return;
  if (m_refCommissionRate) {
    Cursor<CCommissionRateTable> rate(db);
    if (rate.setCurrent(m_refCommissionRate)) {
      auto* copy = new Dealcore::CCommissionRate(*rate);
      delete pInstrument->m_pCommissionRate;
      pInstrument->m_pCommissionRate = copy;
    }
  }
  if (m_refMarginRate) {
    Cursor<CMarginRateTable> rate(db);
    if (rate.setCurrent(m_refMarginRate)) {
      auto* copy = new Dealcore::CMarginRate(*rate);
      delete pInstrument->m_pMarginRate;
      pInstrument->m_pMarginRate = copy;
    }
  }
}

// ---- orders -----------------------------------------------------------------

bool COrderTable::GetInstrument(Cursor<CInstrumentTable>& cursor) {
  const int provider = m_nProviderId;
  const std::string& symbol = m_strInstrumentID;
  const bool found = CachedLookup(
      m_refCachedInstrument, cursor,
      [&](const CInstrumentTable& r) { return r.m_strSymbol == symbol && (provider < 0 || r.m_nProviderId == provider); },
      [&](Query<CInstrumentTable>& q) {
        q.eq(&CInstrumentTable::m_strSymbol, symbol);
        if (provider >= 0) q.eq(&CInstrumentTable::m_nProviderId, provider);
      });
  if (found) m_InstrumentId = cursor->m_nID;
  return found;
}

int COrderTable::GetMarginPriceType(memdb::Database& db) {
  // The account row holds the references of all its orders: it is read in
  // place, and its parameters looked up as its row object does.
  memdb::RowCursor<CAccountDataTable> account(db);
  if (!m_refAccountData || !account.setCurrent(m_refAccountData)) return '4';
  CAccountDataTable lookup;
  lookup.m_nProviderId = account->m_nProviderId;
  lookup.m_refTradingParam = account->m_refTradingParam;
  return lookup.GetMarginPriceType(db);
}

bool COrderTable::CalcFrozen(memdb::Database& db) {
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  if (IsNoTrade()) {
    CSettleHelper settle(nullptr, nullptr);
    settle.CalcOrderFrozen(GetMarginPriceType(db), *this, instrument);
  } else {
    m_dFrozenMargin = 0;
    m_dFroZenCommision = 0;
    m_dFrozenPremium = 0;
  }
  return true;
}

bool CInputOrderTable::GetInstrument(Cursor<CInstrumentTable>& cursor) {
  const std::string& symbol = m_strInstrumentID;
  const bool found = CachedLookup(
      m_refCachedInstrument, cursor, [&](const CInstrumentTable& r) { return r.m_strSymbol == symbol; },
      [&](Query<CInstrumentTable>& q) { q.eq(&CInstrumentTable::m_strSymbol, symbol); });
  if (found) m_InstrumentId = cursor->m_nID;
  return found;
}

// ---- trades -----------------------------------------------------------------

bool CTradeTable::GetInstrument(Cursor<CInstrumentTable>& cursor) {
  const int provider = m_nProviderId;
  const std::string& symbol = m_strInstrumentID;
  const bool found = CachedLookup(
      m_refCachedInstrument, cursor,
      [&](const CInstrumentTable& r) { return r.m_strSymbol == symbol && r.m_nProviderId == provider; },
      [&](Query<CInstrumentTable>& q) {
        q.eq(&CInstrumentTable::m_strSymbol, symbol).eq(&CInstrumentTable::m_nProviderId, provider);
      });
  if (found) m_nInstrumentID = cursor->m_nID;
  return found;
}

bool CTradeTable::SelectOrder(Cursor<COrderTable>& cursor) {
  // An empty confirm id names no order (orders the exchange has not
  // confirmed yet all have one).
  if (m_strConfirmId.empty()) return false;
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, m_nProviderId).eq(&COrderTable::m_strConfirmId, m_strConfirmId);
  // An exchange order id is unique only within its exchange.
  if (!m_strInstrumentID.empty()) q.eq(&COrderTable::m_strInstrumentID, m_strInstrumentID);
  if (cursor.select(q) == 0) return false;
  while (cursor.next()) {
  }  // the last inserted of equal keys
  return true;
}

bool CTradeTable::CalcCommission(memdb::Database& db, CTradeApi* pApi, int nClosedToday) {
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  Dealcore::CCommissionProvider* calc = GetTradeApiCommissionProvider(pApi);
  if (calc == nullptr) return false;
  Cursor<CCommissionRateTable> rate(db);
  if (!instrument->m_refCommissionRate || !rate.setCurrent(instrument->m_refCommissionRate)) return false;
  if (!Util::IsClose(m_nOpenClose)) {
    m_dCommission = calc->CalcCommission(*instrument, rate.get(), m_dPrice, m_nVolume, m_nOpenClose);
    return true;
  }
  // A close: today's lots at the close-today rate, earlier days' at the
  // close rate, whatever the offset flag said.
  // A close-today takes today's lots only, placed in the book or not.
  if (nClosedToday < 0 || m_nOpenClose == Dealcore::ocCloseToday)
    nClosedToday = m_nOpenClose == Dealcore::ocCloseToday ? m_nVolume : 0;
  const int today = std::clamp(nClosedToday, 0, std::max(0, m_nVolume));
  const int earlier = std::max(0, m_nVolume) - today;
  m_dCommission = 0;
  if (today > 0) m_dCommission += calc->CalcCommission(*instrument, rate.get(), m_dPrice, today, Dealcore::ocCloseToday);
  if (earlier > 0) m_dCommission += calc->CalcCommission(*instrument, rate.get(), m_dPrice, earlier, Dealcore::ocClose);
  return true;
}

// ---- position details -------------------------------------------------------

bool CPositionDetailTable::GetAccountData(Cursor<CAccountDataTable>& cursor) {
  const int provider = m_nProviderId;
  return CachedLookup(
      m_refAccountData, cursor, [&](const CAccountDataTable& r) { return r.m_nProviderId == provider; },
      [&](Query<CAccountDataTable>& q) { q.eq(&CAccountDataTable::m_nProviderId, provider); });
}

bool CPositionDetailTable::GetInstrument(Cursor<CInstrumentTable>& cursor) {
  const int provider = m_nProviderId;
  const std::string& symbol = m_strInstrumentId;
  const bool found = CachedLookup(
      m_refCachedInstrument, cursor,
      [&](const CInstrumentTable& r) { return r.m_strSymbol == symbol && r.m_nProviderId == provider; },
      [&](Query<CInstrumentTable>& q) {
        q.eq(&CInstrumentTable::m_nProviderId, provider).eq(&CInstrumentTable::m_strSymbol, symbol);
      });
  if (found) m_nInstrumentId = cursor->m_nID;
  return found;
}

bool CPositionDetailTable::IsToday(memdb::Database& db) {
  // The linked account's trading day is read alone: the account row holds
  // the references of all its details and is costly to fetch per lot.
  if (m_refAccountData) {
    int provider = -1;
    if (!db.readColumn(m_refAccountData, &CAccountDataTable::m_nProviderId, provider)) return false;
    if (provider == m_nProviderId) {
      std::string tradingDay;
      db.readColumn(m_refAccountData, &CAccountDataTable::m_tradingDay, tradingDay);
      return IsTodayPosition(tradingDay);
    }
  }
  Cursor<CAccountDataTable> account(db);
  if (!GetAccountData(account)) return false;
  return IsTodayPosition(account->m_tradingDay);
}

bool CPositionDetailTable::Close(memdb::Database& db, Dealcore::CTrade* pTrade, int n, bool isToday, double& byDate,
                                 double& byTrade) {
  byDate = 0;
  byTrade = 0;
  if (pTrade == nullptr) return false;
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  return CloseLots(*pTrade, n, isToday, instrument->m_dFactor, byDate, byTrade);
}

bool CPositionDetailTable::CloseLots(const Dealcore::CTrade& trade, int n, bool isToday, double factor,
                                     double& byDate, double& byTrade) {
  byDate = 0;
  byTrade = 0;
  if (n < 0 || m_dVolume < n) {
    wincompat::ReportAssert("m_dVolume >= n", __FILE__, __LINE__);
    return false;  // closing more than is open would corrupt the lot
  }
  const double price = trade.m_dPrice;
  // The lots closed take their share of the lot's margin with them (the
  // broker's, until the instrument's margin rate prices the lot anew).
  // So do they their share of its profit by date (a quote without a usable
  // last price marks the rest from it).
  if (m_dVolume > 0) {
    m_dMargin = m_dMargin / m_dVolume * (m_dVolume - n);
    m_dPositionProfitByDate = m_dPositionProfitByDate / m_dVolume * (m_dVolume - n);
  }
  m_dVolume -= n;
  m_nCloseVolume += n;
  const double base = isToday ? m_dOpenPrice : m_dLastSettlementPrice;
  // A fill or a lot without a price books no profit by it (0 would book the
  // whole contract value).
  if (!IsPricePresent(price)) return true;
  m_dCloseAmount += price * n;
  if (!IsPricePresent(base)) return true;
  const double m = factor;
  if (trade.m_nSide == Dealcore::sideSell) {  // a sell closes a long
    byDate = (price - base) * n * m;
    byTrade = (price - m_dOpenPrice) * n * m;
  } else {  // a buy closes a short
    byDate = (base - price) * n * m;
    byTrade = (m_dOpenPrice - price) * n * m;
  }
  m_dCloseProfitByDate += byDate;
  m_dCloseProfitByTrade += byTrade;
  return true;
}

// ---- positions --------------------------------------------------------------

bool CPositionTable::GetInstrument(Cursor<CInstrumentTable>& cursor) {
  const std::string& symbol = m_strInstrumentId;
  return CachedLookup(
      m_refCachedInstrument, cursor, [&](const CInstrumentTable& r) { return r.m_strSymbol == symbol; },
      [&](Query<CInstrumentTable>& q) { q.eq(&CInstrumentTable::m_strSymbol, symbol); });
}

bool CPositionTable::GetTradingAccount(Cursor<CTradingAccountTable>& cursor) {
  if (!m_refAccountData) return false;
  // The account row holds the references of all the account's lots, orders
  // and trades: its funds reference is read alone.
  memdb::Ref<CTradingAccountTable> funds;
  if (!cursor.database().readColumn(m_refAccountData, &CAccountDataTable::m_refTradingAccount, funds)) return false;
  if (funds) return cursor.setCurrent(funds);
  Cursor<CAccountDataTable> account(cursor.database());
  if (!account.setCurrent(m_refAccountData)) return false;
  return account->GetTradingAccount(cursor);
}

bool CPositionTable::GetCloseRule(memdb::Database& db, std::string* exchange, double* factor) {
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  if (exchange) *exchange = instrument->m_strExchangeID;
  if (factor) *factor = instrument->m_dFactor;
  return true;
}

namespace {

// Whether a detail is today's: by the trading day of the position's account
// (read once by the caller) when the detail is that account's, else by its
// own account's.
class CTodayOf {
 public:
  CTodayOf(memdb::Database& db, const CPositionTable& position) : m_db(db), m_position(position) {
    m_bOwnDay = position.m_refAccountData &&
                db.readColumn(position.m_refAccountData, &CAccountDataTable::m_tradingDay, m_tradingDay);
  }
  bool operator()(const CPositionDetailTable& d, memdb::Ref<CPositionDetailTable> ref) {
    if (m_bOwnDay && d.m_refAccountData == m_position.m_refAccountData &&
        d.m_nProviderId == m_position.m_nProviderId)
      return d.IsTodayPosition(m_tradingDay);
    return m_other.setCurrent(ref) && m_other->IsToday(m_db);
  }

 private:
  memdb::Database& m_db;
  const CPositionTable& m_position;
  bool m_bOwnDay = false;
  std::string m_tradingDay;
  Cursor<CPositionDetailTable> m_other{m_db};
};

}  // namespace

closerule::Lots CPositionTable::OpenLots(memdb::Database& db) {
  closerule::Lots lots;
  CTodayOf todayOf(db, *this);
  memdb::RowCursor<CPositionDetailTable> d(db);
  for (const auto& ref : m_arrRefPositionDetail) {
    if (!d.setCurrent(ref) || d->m_dVolume <= 0) continue;
    (todayOf(*d, ref) ? lots.today : lots.earlier) += d->m_dVolume;
  }
  return lots;
}

bool CPositionTable::CloseByTrade(Dealcore::CTrade* pTrade, Cursor<CPositionTable>& positions,
                                  const std::string& tradingDay, int* pUnplaced, int* pClosedToday,
                                  const closerule::Lots* pPlan, std::vector<CClosedLot>* pClosed) {
  if (pUnplaced) *pUnplaced = pTrade ? std::max(0, pTrade->m_nVolume) : 0;
  if (pClosedToday) *pClosedToday = 0;
  if (pTrade == nullptr || tradingDay.empty()) return false;
  if (positions.get() != this) {
    wincompat::ReportAssert("positions.get() == this", __FILE__, __LINE__);
    return false;
  }
  memdb::Database& db = positions.database();
  // The funds take the close profit; a fill before the login's funds
  // answer (no funds row yet) still closes its lots: that answer counts it.
  Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
  const bool haveFunds = GetTradingAccount(funds);
  // The exchange of the instrument record decides which lots the close
  // takes; its multiplier prices them. Without the record no lot closes.
  std::string exchange;
  double factor = 0;
  if (!GetCloseRule(db, &exchange, &factor)) return false;
  const closerule::Steps steps = closerule::StepsOf(exchange, pTrade->m_nOpenClose);
  const int volume = std::max(0, pTrade->m_nVolume);

  const std::size_t count = m_arrRefPositionDetail.size();
  std::vector<char> emptied(count, 0);
  std::vector<memdb::Ref<CPositionDetailTable>> gone;
  std::size_t firstGone = count;
  int placed = 0, closedToday = 0;
  CTodayOf todayOf(db, *this);
  memdb::RowCursor<CPositionDetailTable> details(db, Access::ForUpdate);
  // Closes up to `wanted` lots of the current detail (entry i) in place.
  auto closeHere = [&](std::size_t i, bool today, int& wanted) {
    if (pClosed && (details->m_dVolume > 0 ? wanted > 0 : !emptied[i]))
      pClosed->push_back({details.currentId(), *details});
    if (details->m_dVolume > 0 && wanted > 0) {
      const int n = std::min(wanted, details->m_dVolume);
      double byDate = 0, byTrade = 0;
      bool closed = false;
      details.modify([&](CPositionDetailTable& d) { closed = d.CloseLots(*pTrade, n, today, factor, byDate, byTrade); });
      if (!closed) return;
      wanted -= n;
      placed += n;
      if (today) {
        m_nTodayPosition -= n;
        closedToday += n;
      } else {
        m_nYdPosition -= n;
      }
      m_dCloseVolume += n;
      m_dCloseAmount += n * pTrade->m_dPrice;
      m_dCloseProfit += byDate;
      if (haveFunds) funds->m_dFuturesCloseProfit += byDate;
    }
    if (details->m_dVolume <= 0 && !emptied[i]) {
      emptied[i] = 1;
      firstGone = std::min(firstGone, i);
      gone.push_back(details.currentId());
    }
  };

  if (!pPlan) {
    // By the rule over all the lots, in one walk, newest first, that ends
    // once the volume is placed (the lots are not counted first: a one-lot
    // close of a long position reads a few details). The first kind's lots
    // close as they come; the second kind's are noted (no more than the
    // volume could need) and close after the walk as far as the first kind
    // fell short.
    int first = steps.count > 0 ? volume : 0;
    int noted = 0;
    std::vector<std::size_t> second;
    for (std::size_t i = count; i-- > 0 && first > 0;) {
      if (!details.setCurrent(m_arrRefPositionDetail[i])) continue;
      const bool today = todayOf(*details, m_arrRefPositionDetail[i]);
      if (today == steps.today[0]) {
        closeHere(i, today, first);
      } else if (steps.count > 1 && noted < volume) {
        second.push_back(i);
        noted += std::max(0, details->m_dVolume);
      }
    }
    int rest = volume - placed;
    for (std::size_t i : second) {
      if (rest <= 0) break;
      if (details.setCurrent(m_arrRefPositionDetail[i])) closeHere(i, steps.today[1], rest);
    }
  } else {
    // The lots of each kind the plan names, in one walk, newest first.
    closerule::Lots want{std::max(0, pPlan->today), std::max(0, pPlan->earlier)};
    for (std::size_t i = count; i-- > 0 && want.Total() > 0;) {
      if (!details.setCurrent(m_arrRefPositionDetail[i])) continue;
      const bool today = todayOf(*details, m_arrRefPositionDetail[i]);
      int& wanted = today ? want.today : want.earlier;
      if (wanted > 0) closeHere(i, today, wanted);
    }
  }
  m_nTotalPosition = m_nYdPosition + m_nTodayPosition;

  if (!gone.empty()) {
    // The rows go first (out of the stored arrays too), then the position's
    // own list follows them.
    db.remove(gone);
    // The entries before the first emptied lot stay where they are.
    std::size_t k = firstGone;
    auto& refs = m_arrRefPositionDetail;
    for (std::size_t i = firstGone; i < count; ++i)
      if (!emptied[i]) refs[k++] = refs[i];
    refs.resize(k);
  }
  if (placed > 0) {
    // The position's figures, written in place: its list of details is the
    // stored one already.
    memdb::RowCursor<CPositionTable> row(db, Access::ForUpdate);
    if (row.setCurrent(positions.currentId())) {
      row.set(&CPositionTable::m_nTodayPosition, m_nTodayPosition);
      row.set(&CPositionTable::m_nYdPosition, m_nYdPosition);
      row.set(&CPositionTable::m_nTotalPosition, m_nTotalPosition);
      row.set(&CPositionTable::m_dCloseVolume, m_dCloseVolume);
      row.set(&CPositionTable::m_dCloseAmount, m_dCloseAmount);
      row.set(&CPositionTable::m_dCloseProfit, m_dCloseProfit);
    }
    if (haveFunds) funds.update();
  }
  if (pUnplaced) *pUnplaced = volume - placed;
  if (pClosedToday) *pClosedToday = closedToday;
  return placed > 0;
}

bool CPositionTable::AddDetail(Cursor<CPositionDetailTable>& details) {
  CPositionDetailTable* detail = details.get();
  if (detail == nullptr) return false;
  Cursor<CInstrumentTable> instrument(details.database());
  if (!detail->GetInstrument(instrument)) return false;
  m_dPositionProfit += detail->m_dPositionProfitByDate;
  m_dCloseProfit += detail->m_dCloseProfitByDate;
  m_dMargin += detail->m_dMargin;
  m_dPremium += detail->m_dPremium;
  m_nOpenVolume += detail->m_dVolume;
  m_dOpenAmount += detail->m_dVolume * detail->m_dOpenPrice;
  m_nTodayPosition += detail->m_dVolume;
  m_nTotalPosition = m_nYdPosition + m_nTodayPosition;
  return true;
}

bool CPositionTable::RemoveDetail(Cursor<CPositionDetailTable>& details) {
  if (details.isEmpty() || m_arrRefPositionDetail.empty()) return false;
  const auto current = details.currentId();
  auto it = std::find(m_arrRefPositionDetail.begin(), m_arrRefPositionDetail.end(), current);
  if (it == m_arrRefPositionDetail.end()) return false;
  const auto at = it - m_arrRefPositionDetail.begin();
  if (!details.remove()) return false;
  m_arrRefPositionDetail.erase(m_arrRefPositionDetail.begin() + at);
  return true;
}

bool CPositionTable::Recalc(memdb::Database& db) {
  // A position that came without details (some brokers report none) keeps
  // the broker's figures.
  if (m_arrRefPositionDetail.empty()) return false;
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  const double factor = instrument->m_dFactor;
  InitData();
  Cursor<CPositionDetailTable> details(db);
  for (const auto& ref : m_arrRefPositionDetail) {
    if (!details.setCurrent(ref)) continue;
    CPositionDetailTable& d = *details;
    AddDetailSums(d, d.IsToday(db), factor);
  }
  EndDetailSums(factor);
  return true;
}

namespace {

// A detail's part of the sums of its position, added (sign 1) or taken out
// (-1): each term is the same either way.
void DetailSums(CPositionTable& p, const CPositionDetailTable& d, bool today, double factor, int sign) {
  p.m_dPositionProfit += sign * d.m_dPositionProfitByDate;
  p.m_nOpenVolume += sign * d.m_nOpenVolume;
  p.m_dCloseVolume += sign * d.m_nCloseVolume;
  p.m_dCloseProfit += sign * d.m_dCloseProfitByDate;
  p.m_dMargin += sign * d.m_dMargin;
  p.m_dPremium += sign * d.m_dPremium;
  double amount;
  if (today) {
    p.m_nTodayPosition += sign * d.m_dVolume;
    amount = d.m_dVolume * d.m_dOpenPrice;
  } else {
    p.m_nYdPosition += sign * d.m_dVolume;
    amount = d.m_dVolume * d.m_dLastSettlementPrice;
  }
  p.m_dPositionCost += sign * (amount * factor);
}

}  // namespace

void CPositionTable::AddDetailSums(const CPositionDetailTable& d, bool today, double factor) {
  DetailSums(*this, d, today, factor, 1);
}

void CPositionTable::SubDetailSums(const CPositionDetailTable& d, bool today, double factor) {
  DetailSums(*this, d, today, factor, -1);
}

void CPositionTable::EndDetailSums(double factor) {
  m_nTotalPosition = m_nTodayPosition + m_nYdPosition;
  m_dAvePrice = m_nTotalPosition != 0 && factor != 0 ? m_dPositionCost / m_nTotalPosition / factor : 0;
}

void CPositionTable::WriteSums(memdb::RowCursor<CPositionTable>& row) const {
  row.set(&CPositionTable::m_nTodayPosition, m_nTodayPosition);
  row.set(&CPositionTable::m_nYdPosition, m_nYdPosition);
  row.set(&CPositionTable::m_nTotalPosition, m_nTotalPosition);
  row.set(&CPositionTable::m_nOpenVolume, m_nOpenVolume);
  row.set(&CPositionTable::m_dOpenAmount, m_dOpenAmount);
  row.set(&CPositionTable::m_dOpenCost, m_dOpenCost);
  row.set(&CPositionTable::m_dPositionCost, m_dPositionCost);
  row.set(&CPositionTable::m_dCloseProfit, m_dCloseProfit);
  row.set(&CPositionTable::m_dCloseAmount, m_dCloseAmount);
  row.set(&CPositionTable::m_dCloseVolume, m_dCloseVolume);
  row.set(&CPositionTable::m_dPositionAmount, m_dPositionAmount);
  row.set(&CPositionTable::m_dPositionProfit, m_dPositionProfit);
  row.set(&CPositionTable::m_dCommission, m_dCommission);
  row.set(&CPositionTable::m_dMargin, m_dMargin);
  row.set(&CPositionTable::m_dPremium, m_dPremium);
  row.set(&CPositionTable::m_dAvePrice, m_dAvePrice);
  row.set(&CPositionTable::m_dLastSettlementPrice, m_dLastSettlementPrice);
}

bool CPositionTable::CreateDetails(memdb::Database& db, std::vector<CPositionDetailTable>& details) {
  if (m_nTotalPosition <= 0) return false;
  // The cost includes the multiplier: the open price needs it.
  Cursor<CInstrumentTable> instrument(db);
  if (!GetInstrument(instrument)) return false;
  const double factor = instrument->m_dFactor;
  if (!(factor > 0)) return false;
  // The slices are dated by the account's trading day.
  Cursor<CAccountDataTable> account(db);
  bool haveAccount = m_refAccountData && account.setCurrent(m_refAccountData);
  if (!haveAccount) {
    Query<CAccountDataTable> q;
    q.eq(&CAccountDataTable::m_nProviderId, m_nProviderId);
    haveAccount = account.select(q) > 0;
  }
  if (!haveAccount) return false;
  const std::string tradingDay = account->m_tradingDay;

  CPositionDetailTable d;
  d.m_nProviderId = m_nProviderId;
  d.m_nInstrumentId = instrument->m_nID;
  d.m_strInstrumentId = m_strInstrumentId;
  d.m_nLongShort = m_nLongShort;
  d.m_nHedgeFlag = m_nHedgeFlag;
  d.m_strTradingDay = m_strTradingDay;
  // The price a lot of the position was opened at: its cost's; where the
  // broker gave none (an absent cost), its open cost's, else its last
  // settlement price (the price its lots are marked from), else none.
  d.m_dOpenPrice = 0;
  for (double price : {m_dPositionCost / m_nTotalPosition / factor, m_dOpenCost / m_nTotalPosition / factor,
                       m_dLastSettlementPrice}) {
    if (!IsPricePresent(price)) continue;
    d.m_dOpenPrice = price;
    break;
  }
  d.m_nOpenVolume = m_nOpenVolume;
  d.m_dOpenAmount = m_dOpenAmount;
  d.m_nCloseVolume = m_dCloseVolume;
  d.m_dCloseAmount = m_dCloseAmount;
  d.m_dLastSettlementPrice = m_dLastSettlementPrice;
  // The slices share the broker's margin of the position by their volumes:
  // it stands for theirs until the instrument's margin rate comes.
  const int yd = std::max(m_nYdPosition, 0), held = yd + std::max(m_nTodayPosition, 0);
  const double ydMargin = m_nTodayPosition > 0 ? m_dMargin * yd / held : m_dMargin;
  if (yd > 0) {
    CPositionDetailTable& slice = details.emplace_back(d);
    slice.m_dVolume = yd;
    slice.m_dMargin = ydMargin;
    slice.m_strTransactDate = IsEarlierDate(m_strPositionDate, tradingDay) ? m_strPositionDate : std::string();
  }
  if (m_nTodayPosition > 0) {
    CPositionDetailTable& today = details.emplace_back(d);
    today.m_dVolume = m_nTodayPosition;
    today.m_dMargin = m_dMargin - ydMargin;
    today.m_strTransactDate = tradingDay;
  }
  return !details.empty();
}

// ---- lots promised to closing orders ------------------------------------------

CPrepareForzen::CPrepareForzen(Dealcore::COrder* pOrder) {
  if (pOrder == nullptr) {
    wincompat::ReportAssert("pOrder", __FILE__, __LINE__);
    return;
  }
  m_nProviderId = pOrder->m_nProviderId;
  m_nInstrumentId = pOrder->m_InstrumentId;
  m_nOrderId = pOrder->m_nID;
  const bool buy = pOrder->m_nSide == Dealcore::sideBuy;
  const bool sell = pOrder->m_nSide == Dealcore::sideSell;
  if (!buy && !sell) return;
  switch (pOrder->m_nHedgeFlag) {
    case Dealcore::hfSpeculation: (buy ? m_nSpeculationBuyNumber : m_nSpeculationSellNumber) = pOrder->m_nQty; break;
    case Dealcore::hfArbitrage: (buy ? m_nArbitrageBuyNumber : m_nArbitrageSellNumber) = pOrder->m_nQty; break;
    case Dealcore::hfHedge: (buy ? m_nHedgeBuyNumber : m_nHedgeSellNumber) = pOrder->m_nQty; break;
    default: break;
  }
}

}  // namespace Zelv::Venuelink
