// Money formulas of the trading database.
#include "Venuelink/database/SettleHelper.h"

#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/FrozenHelper.h"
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

bool IsPricePresent(double price) {
  return !Zelv::Util::Is_nan(price) && std::fabs(price) > DBL_MIN && std::fabs(price) <= kPriceBound;
}

double MarkedPriceOf(int longShort, double base, double profit, int volume, double multiplier) {
  const double scale = volume * multiplier;
  if (profit == 0 || scale == 0) return base;
  const double moved = profit / scale;
  const double last = longShort == Dealcore::posLong ? base + moved : base - moved;
  return IsPricePresent(last) ? last : base;
}

bool MarginPriceOf(const CPositionDetailTable& lot, bool today, bool quoted, double last, double multiplier,
                   double& price) {
  // Without a multiplier the margin by money is no margin: the lot keeps
  // the one it has.
  if (!(multiplier > 0)) return false;
  if (!today) {
    price = lot.m_dLastSettlementPrice;
    return true;
  }
  if (IsPricePresent(last)) {
    price = last;
    return true;
  }
  // A quote without a usable last price (none yet, or a bad tick) marks
  // nothing: the lot weighs the price its profit by date was marked at, its
  // open price (the price the broker margined it at) before any; without a
  // quote at all it is marked at nothing (its profit by date is 0).
  if (!IsPricePresent(lot.m_dOpenPrice)) return false;
  price = quoted ? MarkedPriceOf(lot.m_nLongShort, lot.m_dOpenPrice, lot.m_dPositionProfitByDate, lot.m_dVolume,
                                 multiplier)
                 : lot.m_dOpenPrice;
  return true;
}

bool IsFigure(double value, EFigure kind) {
  if (!std::isfinite(value)) return false;
  switch (kind) {
    case EFigure::Amount: return value >= 0 && value <= kMoneyBound;
    case EFigure::SignedAmount: return std::fabs(value) <= kMoneyBound;
    case EFigure::Price: return value >= 0 && value <= kPriceBound;
    case EFigure::Multiplier: return value >= 0 && value <= kMultiplierBound;
  }
  return false;
}

bool IsNonNegativeNumber(double value) { return IsFigure(value, EFigure::Amount); }

namespace {

struct CFigure {
  const char* name;
  double& value;
  EFigure kind;
};

// Each figure that is none becomes 0; answers their names.
std::string TakeFigures(std::initializer_list<CFigure> figures) {
  std::string absent;
  for (const CFigure& f : figures) {
    if (IsFigure(f.value, f.kind)) continue;
    if (!absent.empty()) absent += ',';
    absent += f.name;
    f.value = 0;
  }
  return absent;
}

#define ZELV_FIGURE(rec, member, kind) CFigure{#member, rec.member, EFigure::kind}

}  // namespace

std::string TakeFundsFigures(Dealcore::CTradingAccount& a) {
  return TakeFigures({
      ZELV_FIGURE(a, m_dFuturesCloseProfit, SignedAmount), ZELV_FIGURE(a, m_dOptionsCloseProfit, SignedAmount),
      ZELV_FIGURE(a, m_dUseCommission, Amount),            ZELV_FIGURE(a, m_dUseMargin, Amount),
      ZELV_FIGURE(a, m_dPremium, SignedAmount),            ZELV_FIGURE(a, m_dCredit, Amount),
      ZELV_FIGURE(a, m_dDeposit, Amount),                  ZELV_FIGURE(a, m_dFrozenCash, Amount),
      ZELV_FIGURE(a, m_dFrozenCommission, Amount),         ZELV_FIGURE(a, m_dFrozenMargin, Amount),
      ZELV_FIGURE(a, m_dFrozenPremium, Amount),            ZELV_FIGURE(a, m_dInterest, SignedAmount),
      ZELV_FIGURE(a, m_dInterestBase, SignedAmount),       ZELV_FIGURE(a, m_dMortgage, Amount),
      ZELV_FIGURE(a, m_dPositionProfit, SignedAmount),     ZELV_FIGURE(a, m_dFloatProfit, SignedAmount),
      ZELV_FIGURE(a, m_dPreBalance, SignedAmount),         ZELV_FIGURE(a, m_dPreCredit, Amount),
      ZELV_FIGURE(a, m_dPreMortgage, Amount),              ZELV_FIGURE(a, m_dWithdraw, Amount),
      ZELV_FIGURE(a, m_dWithdrawQuota, SignedAmount),      ZELV_FIGURE(a, m_dOptionsMarketValue, SignedAmount),
      ZELV_FIGURE(a, m_dBalance, SignedAmount),            ZELV_FIGURE(a, m_dCloseProfit, SignedAmount),
      ZELV_FIGURE(a, m_dStaticEquity, SignedAmount),       ZELV_FIGURE(a, m_dDynamicEquity, SignedAmount),
      ZELV_FIGURE(a, m_dAvailable, SignedAmount),          ZELV_FIGURE(a, m_dRisk, SignedAmount),
  });
}

std::string TakePositionFigures(Dealcore::CPosition& p) {
  return TakeFigures({
      ZELV_FIGURE(p, m_dOpenAmount, Amount),      ZELV_FIGURE(p, m_dOpenCost, Amount),
      ZELV_FIGURE(p, m_dPositionCost, Amount),    ZELV_FIGURE(p, m_dCloseProfit, SignedAmount),
      ZELV_FIGURE(p, m_dCloseAmount, Amount),     ZELV_FIGURE(p, m_dPositionAmount, Amount),
      ZELV_FIGURE(p, m_dPositionProfit, SignedAmount), ZELV_FIGURE(p, m_dCommission, Amount),
      ZELV_FIGURE(p, m_dMargin, Amount),          ZELV_FIGURE(p, m_dPremium, SignedAmount),
      ZELV_FIGURE(p, m_dAvePrice, Price),         ZELV_FIGURE(p, m_dLastSettlementPrice, Price),
  });
}

std::string TakeLotFigures(Dealcore::CPositionDetail& d) {
  std::string absent = TakeFigures({
      ZELV_FIGURE(d, m_dOpenPrice, Price),                ZELV_FIGURE(d, m_dOpenAmount, Amount),
      ZELV_FIGURE(d, m_dCloseAmount, Amount),             ZELV_FIGURE(d, m_dMargin, Amount),
      ZELV_FIGURE(d, m_dPremium, SignedAmount),           ZELV_FIGURE(d, m_dLastSettlementPrice, Price),
      ZELV_FIGURE(d, m_dCloseProfitByDate, SignedAmount), ZELV_FIGURE(d, m_dCloseProfitByTrade, SignedAmount),
      ZELV_FIGURE(d, m_dPositionProfitByDate, SignedAmount), ZELV_FIGURE(d, m_dPositionProfitByTrade, SignedAmount),
  });
  if (!IsPricePresent(d.m_dOpenPrice) && IsPricePresent(d.m_dLastSettlementPrice))
    d.m_dOpenPrice = d.m_dLastSettlementPrice;
  return absent;
}

std::string TakeInstrumentFigures(Dealcore::CInstrument& i) {
  return TakeFigures({ZELV_FIGURE(i, m_dFactor, Multiplier), ZELV_FIGURE(i, m_dTickSize, Price)});
}

#undef ZELV_FIGURE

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
  // Read in place: the account row holds the references of all its rows.
  memdb::RowCursor<CAccountDataTable> account(db);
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
  // What no rate of the book's prices yet, the broker's figures freeze.
  CFrozenHelper::FreezeWithoutRates(order, instrument);
}

double CSettleHelper::CalcDetailMargin(Cursor<CPositionDetailTable>& detail, Cursor<CInstrumentTable>& instrument) {
  if (detail.isEmpty() || instrument.isEmpty()) {
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return 0;
  }
  CPositionDetailTable& d = *detail;
  const bool today = d.IsToday(detail.database());
  QuotePrices quote;
  const bool quoted = today && QuoteOf(instrument, quote);
  double price;
  if (!MarginPriceOf(d, today, quoted, quote.last, instrument->m_dFactor, price)) return d.m_dMargin;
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
  // Without a last price or a price to mark from (for earlier lots the
  // previous settlement, for today's the open price) the lot is not marked:
  // a price of 0 would book the whole contract value.
  const double base = today ? d.m_dOpenPrice : quote.preSettlement;
  if (!IsPricePresent(last) || !IsPricePresent(base)) return d.m_dPositionProfitByDate;
  d.m_dPositionProfitByDate = ProfitByDateOf(d.m_nLongShort, last, base, d.m_dVolume, instrument->m_dFactor);
  return d.m_dPositionProfitByDate;
}

CFrozenMoney FrozenMoneyOf(const Dealcore::COrder& order) {
  if (!order.IsNoTrade()) return {};
  // Every close holds what it froze, whichever lots it takes.
  if (order.m_nOpenClose != Dealcore::ocOpen && !Zelv::Util::IsClose(order.m_nOpenClose)) return {};
  return {order.m_dFrozenMargin, order.m_dFroZenCommision};
}

double PositionsMarginOf(memdb::Database& db, const CAccountDataTable& account) {
  double margin = 0;
  for (const auto& ref : account.m_arrRefPosition) {
    double m = 0;
    if (db.readColumn(ref, &CPositionTable::m_dMargin, m)) margin += m;
  }
  return margin;
}

namespace {

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The funds row of an account: the one it names (of its provider), else its
// provider's first.
bool FundsRowOf(memdb::Database& db, const CAccountDataTable& a, Cursor<CTradingAccountTable>& funds) {
  if (a.m_refTradingAccount && funds.setCurrent(a.m_refTradingAccount) && funds->m_nProviderId == a.m_nProviderId)
    return true;
  Query<CTradingAccountTable> q;
  q.eq(&CTradingAccountTable::m_nProviderId, a.m_nProviderId);
  return funds.select(q) > 0;
}

}  // namespace

void CSettleHelper::RecalcAccountFrozen(Cursor<CAccountDataTable>& account, bool reprice) {
  CAccountDataTable* a = account.get();
  if (a == nullptr || !a->m_refTradingAccount) {
    wincompat::ReportAssert("false", __FILE__, __LINE__);
    return;
  }
  memdb::Database& db = account.database();
  SumFrozen(db, account.currentId(), *a, reprice ? a->GetMarginPriceType(db) : '4', reprice);
}

void CSettleHelper::SumFrozen(memdb::Database& db, memdb::Ref<CAccountDataTable> account, const CAccountDataTable& a,
                              int marginPriceType, bool reprice) {
  Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
  if (!funds.setCurrent(a.m_refTradingAccount)) {
    m_frozen.erase(account.id());
    return;
  }
  // The totals of what the rows hold are kept; repriced ones are written
  // (the next change of an order goes from what the rows hold).
  CFrozenTotals kept;
  CExactSum margin, commission;
  memdb::RowCursor<COrderTable> orders(db);
  Cursor<CInstrumentTable> instrument(db);
  for (const auto& ref : a.m_arrRefOrder) {
    if (!orders.setCurrent(ref)) continue;
    const CFrozenMoney held = FrozenMoneyOf(*orders);
    kept.margin.Add(held.margin);
    kept.commission.Add(held.commission);
    if (!reprice || !orders->IsNoTrade()) continue;
    COrderTable o(*orders);
    if (o.GetInstrument(instrument)) CalcOrderFrozen(marginPriceType, o, instrument);
    const CFrozenMoney now = FrozenMoneyOf(o);
    margin.Add(now.margin);
    commission.Add(now.commission);
  }
  const CExactSum& written = reprice ? margin : kept.margin;
  const CExactSum& writtenFee = reprice ? commission : kept.commission;
  funds->m_dFrozenMargin = written.Value();
  funds->m_dFrozenCommission = writtenFee.Value();
  funds->m_dFrozenCash = funds->m_dFrozenCommission + funds->m_dFrozenMargin;
  // The available funds follow the frozen ones at once.
  funds->Calc();
  funds.update();
  if (!kept.margin.Kept() || !kept.commission.Kept() || !written.Kept() || !writtenFee.Kept()) {
    // Beyond the range of doubles (no money): summed anew each time.
    m_frozen.erase(account.id());
    return;
  }
  kept.funds = funds.currentId();
  kept.writtenMargin = funds->m_dFrozenMargin;
  kept.writtenCommission = funds->m_dFrozenCommission;
  m_frozen[account.id()] = std::move(kept);
}

void CSettleHelper::ApplyToFunds(memdb::Database& db, memdb::Ref<CAccountDataTable> account,
                                 const CFundsChange& change) {
  memdb::RowCursor<CAccountDataTable> a(db);
  if (!a.setCurrent(account)) return;
  Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
  const bool haveFunds = FundsRowOf(db, *a, funds);
  // The broker's funds answer counts the fees of the fills before it; a
  // fill that comes later is paid from the funds now and its lots are
  // valued at once, and the funds' margin is its positions' (as the marking
  // pass makes it), whatever the figure before.
  const double fee = change.commission;
  const double profit = change.lotsAfter.profit - change.lotsBefore.profit;
  const bool paid = std::isfinite(fee) && fee > 0;
  const bool marked = std::isfinite(profit) && profit != 0;
  bool lots = marked;
  if (haveFunds) {
    if (paid) funds->m_dUseCommission += fee;
    if (marked) funds->m_dPositionProfit += profit;
    if (change.fill) {
      const double margin = PositionsMarginOf(db, *a);
      lots = lots || funds->m_dUseMargin != margin;
      funds->m_dUseMargin = margin;
    }
  }
  // The frozen totals move by the one order while they are kept for this
  // funds row as it was last written.
  auto totals = m_frozen.find(account.id());
  bool moved = false;
  if (totals != m_frozen.end() && haveFunds && a->m_refTradingAccount == funds.currentId()) {
    CFrozenTotals& t = totals->second;
    if (t.funds == funds.currentId() && SameBits(t.writtenMargin, funds->m_dFrozenMargin) &&
        SameBits(t.writtenCommission, funds->m_dFrozenCommission)) {
      t.margin.Remove(change.frozenBefore.margin);
      t.margin.Add(change.frozenAfter.margin);
      t.commission.Remove(change.frozenBefore.commission);
      t.commission.Add(change.frozenAfter.commission);
      moved = t.margin.Kept() && t.commission.Kept();
      if (moved) {
        funds->m_dFrozenMargin = t.writtenMargin = t.margin.Value();
        funds->m_dFrozenCommission = t.writtenCommission = t.commission.Value();
        funds->m_dFrozenCash = funds->m_dFrozenCommission + funds->m_dFrozenMargin;
      }
    }
  }
  if (haveFunds && (paid || lots || moved)) {
    funds->Calc();
    funds.update();
  }
  if (moved) return;
  // No funds row of the account yet (a fill between the order answer and
  // the funds answer): the funds answer sums the orders.
  if (!a->m_refTradingAccount) return;
  SumFrozen(db, account, *a, '4', false);
}

void CSettleHelper::ForgetFrozen(memdb::Ref<CAccountDataTable> account) { m_frozen.erase(account.id()); }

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
  if (position->Recalc(db)) {
    position.update();
    m_lotSums[position.currentId().id()] = position->m_arrRefPositionDetail.size();
  } else {
    m_lotSums.erase(position.currentId().id());
  }
  return LotMoneyOf(position);
}

bool CSettleHelper::HoldsLotSums(const memdb::RowCursor<CPositionTable>& position) const {
  if (position.isEmpty()) return false;
  auto it = m_lotSums.find(position.currentId().id());
  return it != m_lotSums.end() && it->second == position->m_arrRefPositionDetail.size();
}

bool CSettleHelper::MarkLot(memdb::Database& db, memdb::Ref<CPositionDetailTable> lot) {
  Cursor<CPositionDetailTable> detail(db, Access::ForUpdate);
  Cursor<CInstrumentTable> instrument(db);
  if (!detail.setCurrent(lot) || !detail->GetInstrument(instrument)) return false;
  CalcDetailMargin(detail, instrument);
  CalcPositionProfitByDate(detail, instrument);
  return detail.update();
}

void CSettleHelper::MoveLotSums(memdb::Database& db, memdb::Ref<CPositionTable> position,
                                const Dealcore::CPosition& figures,
                                const std::vector<CClosedLot>& was, memdb::Ref<CPositionDetailTable> added,
                                CLotMoney& before, CLotMoney& after) {
  before = after = {};
  memdb::RowCursor<CPositionTable> row(db, Access::ForUpdate);
  if (!row.setCurrent(position)) return;
  CPositionTable sums;
  static_cast<Dealcore::CPosition&>(sums) = figures;
  Cursor<CInstrumentTable> instrument(db);
  if (!sums.GetInstrument(instrument)) {
    m_lotSums.erase(position.id());  // summed by MarkPosition at its next fill
    return;
  }
  const double factor = instrument->m_dFactor;
  // Each touched lot: what it was goes out, what it is now comes in.
  Cursor<CPositionDetailTable> lot(db);
  auto join = [&](memdb::Ref<CPositionDetailTable> ref) {
    if (!MarkLot(db, ref) || !lot.setCurrent(ref)) return;
    sums.AddDetailSums(*lot, lot->IsToday(db), factor);
    after.profit += lot->m_dPositionProfitByDate;
    after.margin += lot->m_dMargin;
  };
  for (const CClosedLot& c : was) {
    CPositionDetailTable old(c.m_before);
    sums.SubDetailSums(old, old.IsToday(db), factor);
    before.profit += old.m_dPositionProfitByDate;
    before.margin += old.m_dMargin;
    join(c.m_ref);
  }
  if (added) join(added);
  sums.EndDetailSums(factor);
  sums.WriteSums(row);
  m_lotSums[position.id()] = row->m_arrRefPositionDetail.size();
}

void CSettleHelper::ForgetPosition(memdb::Ref<CPositionTable> position) { m_lotSums.erase(position.id()); }

void CSettleHelper::ForgetLotSums() { m_lotSums.clear(); }

}  // namespace Zelv::Venuelink
