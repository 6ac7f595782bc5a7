// Money formulas of the trading database.
#include "Venuelink/database/SettleHelper.h"

#include <atomic>
#include <cfloat>
#include <cmath>

#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using memdb::Access;
using memdb::Cursor;
using memdb::Query;

namespace {

std::atomic<TradeApiCommissionReader> g_commissionReader{nullptr};

}  // namespace

void SetTradeApiCommissionReader(TradeApiCommissionReader reader) { g_commissionReader.store(reader); }

Dealcore::CCommissionProvider* GetTradeApiCommissionProvider(const CTradeApi* pApi) {
  if (pApi == nullptr) return nullptr;
  if (TradeApiCommissionReader reader = g_commissionReader.load()) return reader(pApi);
  return pApi->m_pCommissionProvider;
}

bool QuotePricesOf(memdb::Database& db, const CInstrumentTable& instrument, QuotePrices& quote) {
  if (instrument.m_refMarketData) {
    return db.readColumn(instrument.m_refMarketData, &CDepthMarketDataTable::m_dPrice, quote.last) &&
           db.readColumn(instrument.m_refMarketData, &CDepthMarketDataTable::m_dPreSettlementPrice,
                         quote.preSettlement);
  }
  // One quote row links one instrument: another account's instrument of the
  // same symbol is marked by the most recently updated quote of the symbol.
  Cursor<CDepthMarketDataTable> q(db);
  if (!SelectLatestQuote(db, instrument.m_strSymbol, instrument.m_strExchangeID, q)) return false;
  quote.last = q->m_dPrice;
  quote.preSettlement = q->m_dPreSettlementPrice;
  return true;
}

namespace {

bool QuoteOf(Cursor<CInstrumentTable>& instrument, QuotePrices& quote) {
  if (instrument.isEmpty()) return false;
  return QuotePricesOf(instrument.database(), *instrument, quote);
}

}  // namespace

bool MarginRatiosOf(memdb::Database& db, const CInstrumentTable& instrument, int direction, double& byMoney,
                    double& byVolume) {
  if (!instrument.m_refMarginRate) return false;
  const auto ref = instrument.m_refMarginRate;
  const bool isLong = direction == Dealcore::posLong;
  const auto money = isLong ? &CMarginRateTable::m_dLongMarginRatioByMoney : &CMarginRateTable::m_dShortMarginRatioByMoney;
  const auto perLot = isLong ? &CMarginRateTable::m_dLongMarginRatioByVolume : &CMarginRateTable::m_dShortMarginRatioByVolume;
  byMoney = 0;
  byVolume = 0;
  return db.readColumn(ref, money, byMoney) && db.readColumn(ref, perLot, byVolume);
}

double MarginOf(double price, double volume, double factor, double byMoney, double byVolume) {
  return price * volume * factor * byMoney + volume * byVolume;
}

double ProfitByDateOf(int longShort, double last, double base, int volume, double multiplier) {
  if (longShort == Dealcore::posLong) return (last - base) * volume * multiplier;
  return (base - last) * volume * multiplier;
}

bool IsPricePresent(double price) { return !Zelv::Util::Is_nan(price) && std::fabs(price) > DBL_MIN; }

bool IsNonNegativeNumber(double value) { return std::isfinite(value) && value >= 0 && value != DBL_MAX; }

CSettleHelper::CSettleHelper(CDataBase* pDataBase, CDBCommon* pDBCommon)
    : m_pDataBase(pDataBase), m_pDBCommon(pDBCommon) {}

CSettleHelper::~CSettleHelper() = default;

double CSettleHelper::CalcMargin(int direction, double price, double volume, Cursor<CInstrumentTable>& instrument) {
  if (instrument.isEmpty()) return 0;
  // The two ratios of the direction are read alone.
  double byMoney = 0, byVolume = 0;
  if (!MarginRatiosOf(instrument.database(), *instrument, direction, byMoney, byVolume)) return 0;
  return MarginOf(price, volume, instrument->m_dFactor, byMoney, byVolume);
}

double CSettleHelper::GetMarginPrice(int marginPriceType, Cursor<CInstrumentTable>& instrument, double givenPrice,
                                     double defaultPrice) {
  switch (marginPriceType) {
    case '3': return givenPrice > DBL_MIN ? givenPrice : defaultPrice;
    case '4': return defaultPrice;
    default: break;
  }
  QuotePrices quote;
  if (!QuoteOf(instrument, quote)) return defaultPrice;
  // A quote before the day's first trade has no last price (and one without
  // a settlement no previous settlement): such a price is not used.
  const double price = marginPriceType == '2' ? quote.last : quote.preSettlement;
  return IsPricePresent(price) ? price : defaultPrice;
}

double CSettleHelper::CalcFrozenMargin(int marginPriceType, int direction, Cursor<CInstrumentTable>& instrument,
                                       int offsetFlag, double defaultPrice, double volume, double givenPrice) {
  if (instrument.isEmpty() || volume < DBL_MIN) return 0;
  if (Zelv::Util::IsOptionType(instrument->m_nType) || Zelv::Util::IsStockType(instrument->m_nType)) return 0;
  if (Zelv::Util::IsClose(offsetFlag)) return 0;
  return CalcMargin(direction, GetMarginPrice(marginPriceType, instrument, givenPrice, defaultPrice), volume,
                    instrument);
}

double CSettleHelper::CalcOrderFrozenMargin(int marginPriceType, Dealcore::COrder& order,
                                            Cursor<CInstrumentTable>& instrument) {
  if (order.m_nOpenClose != Dealcore::ocOpen) return 0;
  return CalcFrozenMargin(marginPriceType, Zelv::Util::BuySellToLongShort(order.m_nSide, false), instrument,
                          Dealcore::ocOpen, order.m_dPrice, order.m_LeavesQty, order.m_dAvgPrice);
}

double CSettleHelper::CalcCommission(int providerId, Cursor<CInstrumentTable>& instrument, int offsetFlag,
                                     double price, double volume) {
  memdb::Database& db = instrument.database();
  Cursor<CAccountDataTable> account(db);
  Query<CAccountDataTable> q;
  q.eq(&CAccountDataTable::m_nProviderId, providerId);
  if (account.select(q) == 0) return 0;
  if (account->m_nApiData == 0) {
    // The account row of a trade connection always names its adapter.
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return 0;
  }
  Dealcore::CCommissionProvider* calc =
      GetTradeApiCommissionProvider(reinterpret_cast<const CTradeApi*>(account->m_nApiData));
  if (calc == nullptr) return 0;
  if (instrument.isEmpty() || !instrument->m_refCommissionRate) return 0;
  Cursor<CCommissionRateTable> rate(db);
  if (!rate.setCurrent(instrument->m_refCommissionRate)) return 0;
  return calc->CalcCommission(*instrument, rate.get(), price, volume, offsetFlag);
}

void CSettleHelper::CalcOrderFrozen(int marginPriceType, Dealcore::COrder& order,
                                    Cursor<CInstrumentTable>& instrument) {
  if (instrument.isEmpty() || order.m_LeavesQty <= 0) return;
  // A force close is a close: it freezes the fee of one (the rate records
  // hold no rate of its own for it).
  const int feeFlag = order.m_nOpenClose == Dealcore::ocForceClose ? Dealcore::ocClose : order.m_nOpenClose;
  order.m_dFroZenCommision =
      CalcCommission(order.m_nProviderId, instrument, feeFlag, order.m_dPrice, order.m_LeavesQty);
  order.m_dFrozenMargin =
      order.m_nOpenClose == Dealcore::ocOpen ? CalcOrderFrozenMargin(marginPriceType, order, instrument) : 0;
}

double CSettleHelper::CalcDetailMargin(Cursor<CPositionDetailTable>& detail, Cursor<CInstrumentTable>& instrument) {
  if (detail.isEmpty() || instrument.isEmpty()) {
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return 0;
  }
  CPositionDetailTable& d = *detail;
  double price;
  if (d.IsToday(detail.database())) {
    QuotePrices quote;
    if (!QuoteOf(instrument, quote)) return 0;
    if (!IsPricePresent(quote.last)) return d.m_dMargin;
    price = quote.last;
  } else {
    price = d.m_dLastSettlementPrice;
  }
  // Until its instrument's margin rate comes, a lot keeps the margin the
  // broker gave it.
  double byMoney = 0, byVolume = 0;
  if (!MarginRatiosOf(detail.database(), *instrument, d.m_nLongShort, byMoney, byVolume)) return d.m_dMargin;
  d.m_dMargin = MarginOf(price, d.m_dVolume, instrument->m_dFactor, byMoney, byVolume);
  return d.m_dMargin;
}

double CSettleHelper::CalcPositionProfitByDate(Cursor<CPositionDetailTable>& detail,
                                               Cursor<CInstrumentTable>& instrument) {
  if (detail.isEmpty() || instrument.isEmpty()) {
    if (!detail.isEmpty()) detail->m_dPositionProfitByDate = 0;
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return 0;
  }
  CPositionDetailTable& d = *detail;
  QuotePrices quote;
  if (!QuoteOf(instrument, quote)) {
    d.m_dPositionProfitByDate = 0;
    return 0;
  }
  const bool today = d.IsToday(detail.database());
  const double last = quote.last;
  // Without a last price (or, for earlier lots, a previous settlement) the
  // lot is not marked: a price of 0 would book the whole contract value.
  if (!IsPricePresent(last) || (!today && !IsPricePresent(quote.preSettlement))) return d.m_dPositionProfitByDate;
  const double base = today ? d.m_dOpenPrice : quote.preSettlement;
  d.m_dPositionProfitByDate = ProfitByDateOf(d.m_nLongShort, last, base, d.m_dVolume, instrument->m_dFactor);
  return d.m_dPositionProfitByDate;
}

void CSettleHelper::RecalcAccountFrozen(Cursor<CAccountDataTable>& account, bool reprice) {
  CAccountDataTable* a = account.get();
  if (a == nullptr || !a->m_refTradingAccount) {
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return;
  }
  memdb::Database& db = account.database();
  Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
  if (!funds.setCurrent(a->m_refTradingAccount)) return;
  const int marginPriceType = a->GetMarginPriceType(db);

  double openMargin = 0, openCommission = 0, closeMargin = 0, closeCommission = 0;
  Cursor<COrderTable> orders(db);
  Cursor<CInstrumentTable> instrument(db);
  for (const auto& ref : a->m_arrRefOrder) {
    if (!orders.setCurrent(ref)) continue;
    COrderTable& o = *orders;
    if (!o.IsNoTrade()) continue;
    if (reprice && o.GetInstrument(instrument)) CalcOrderFrozen(marginPriceType, o, instrument);
    // Every close holds what it froze, whichever lots it takes.
    if (o.m_nOpenClose == Dealcore::ocOpen) {
      openMargin += o.m_dFrozenMargin;
      openCommission += o.m_dFroZenCommision;
    } else if (Zelv::Util::IsClose(o.m_nOpenClose)) {
      closeMargin += o.m_dFrozenMargin;
      closeCommission += o.m_dFroZenCommision;
    }
  }
  funds->m_dFrozenMargin = closeMargin + openMargin;
  funds->m_dFrozenCommission = closeCommission + openCommission;
  funds->m_dFrozenCash = funds->m_dFrozenCommission + funds->m_dFrozenMargin;
  // The available funds follow the frozen ones at once.
  funds->Calc();
  funds.update();
}

CLotMoney CSettleHelper::LotMoneyOf(Cursor<CPositionTable>& position) {
  CLotMoney money;
  if (position.isEmpty()) return money;
  memdb::Database& db = position.database();
  money.margin = position->m_dMargin;
  for (const auto& ref : position->m_arrRefPositionDetail) {
    double profit = 0;
    if (db.readColumn(ref, &CPositionDetailTable::m_dPositionProfitByDate, profit)) money.profit += profit;
  }
  return money;
}

CLotMoney CSettleHelper::MarkPosition(Cursor<CPositionTable>& position) {
  if (position.isEmpty()) return {};
  memdb::Database& db = position.database();
  Cursor<CPositionDetailTable> detail(db, Access::ForUpdate);
  Cursor<CInstrumentTable> instrument(db);
  for (const auto& ref : position->m_arrRefPositionDetail) {
    if (!detail.setCurrent(ref) || !detail->GetInstrument(instrument)) continue;
    CalcDetailMargin(detail, instrument);
    CalcPositionProfitByDate(detail, instrument);
    detail.update();
  }
  position.setCurrent(position.currentId());
  if (position->Recalc(db)) position.update();
  return LotMoneyOf(position);
}

}  // namespace Zelv::Venuelink
