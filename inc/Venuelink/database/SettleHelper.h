// The money formulas of the trading database: the mark-to-market profit and
// the margin of a position detail, the margin and commission of a pending
// order, the price an order's margin is frozen at, the frozen totals of an
// account, and what a fill changes in a position and the funds. Every call
// runs inside the caller's attachment to the database and works on the rows
// its cursors hold (a cursor without a current row is "empty").
//
// Kept between calls, under the database lock: the exact frozen totals of
// each account, so that one order's return changes them by what it changed
// (a walk of the account's orders makes them anew where they are not kept),
// and which positions hold the sums of their lots, so that a fill changes
// them by the lots it touched (the others are summed by a walk first).
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/ExactSum.h"

namespace Zelv::Dealcore {
class CCommissionProvider;
}

namespace Zelv::Venuelink {

class CDataBase;
class CDBCommon;

// The commission calculator a trade adapter keeps for the settlement (its
// m_pCommissionProvider). The account row of a trade connection names its
// adapter (m_nApiData). A reader installed in place of the adapter's field is
// the seam by which tests stand in an adapter of their own; null restores
// the field.
using TradeApiCommissionReader = Dealcore::CCommissionProvider* (*)(const CTradeApi* pApi);
void SetTradeApiCommissionReader(TradeApiCommissionReader reader);
Dealcore::CCommissionProvider* GetTradeApiCommissionProvider(const CTradeApi* pApi);

// The bounds of the broker's figures the book takes: beyond them a figure is
// none (the vendors' "no value" DBL_MAX among them), and below them every
// product and sum the book makes of them stays a finite number.
constexpr double kMoneyBound = 1e15;       // an amount of money, a rate
constexpr double kPriceBound = 1e9;        // a price
constexpr double kMultiplierBound = 1e7;   // a contract's multiplier

// Whether a price is one the vendors really sent: a number of a magnitude
// above DBL_MIN and not beyond kPriceBound (NaN, the infinities and DBL_MAX
// are none).
bool IsPricePresent(double price);
// Whether a rate value or a broker's margin is one: a number from 0 to
// kMoneyBound.
bool IsNonNegativeNumber(double value);

// What a figure of the broker's may be.
enum class EFigure {
  Amount,        // money that cannot be negative (a margin, a fee, a deposit): 0 to kMoneyBound
  SignedAmount,  // money of either sign (a profit, a balance): up to kMoneyBound either way
  Price,         // 0 to kPriceBound
  Multiplier,    // 0 to kMultiplierBound
};
bool IsFigure(double value, EFigure kind);

// The figures of a broker's record as they enter the book: each one that is
// not a figure of its kind counts as absent (0, the record's "none"; the
// writers give some their own meaning of absent, below). Each answers the
// names of the figures it found absent, joined by ",", empty when all were
// figures.
//
// Funds: every figure may be absent; a derived one is worked again from the
// others.
std::string TakeFundsFigures(Dealcore::CTradingAccount& funds);
// A position: its money and its last settlement price.
std::string TakePositionFigures(Dealcore::CPosition& position);
// A lot: its money and prices. An open price that is absent is the lot's
// last settlement price when that is one (the price it is marked from),
// else absent: the lot is then marked from no price and its closes book no
// profit by it.
std::string TakeLotFigures(Dealcore::CPositionDetail& lot);
// An instrument: its multiplier (absent: the instrument has none; its lots
// keep the margin they have) and its price tick.
std::string TakeInstrumentFigures(Dealcore::CInstrument& instrument);

// The last price and previous settlement of the instrument's quote row: the
// row it links, else the symbol's most recently updated one (read alone,
// not fetched); false without a quote row.
struct QuotePrices {
  double last = 0;
  double preSettlement = 0;
};
bool QuotePricesOf(memdb::Database& db, const CInstrumentTable& instrument, QuotePrices& quote);
// The margin ratios of a direction ('2' long, else short) of the
// instrument's margin rate row; false without one.
bool MarginRatiosOf(memdb::Database& db, const CInstrumentTable& instrument, int direction, double& byMoney,
                    double& byVolume);
// The price a lot is margined at: an earlier one at its last settlement;
// today's at the last price (`last`) when that is present, else at the
// price a usable last price marked it at, as its profit by date holds it
// (MarkedPriceOf): a quote without a usable last price moves no margin, and
// a lot no usable price has marked yet (`quoted` false: its instrument has
// no quote) weighs its open price. False when there is none (the lot keeps
// its margin; so does a lot of an instrument without a multiplier).
bool MarginPriceOf(const CPositionDetailTable& lot, bool today, bool quoted, double last, double multiplier,
                   double& price);
// price x volume x multiplier x ratio by money + volume x ratio by volume.
double MarginOf(double price, double volume, double factor, double byMoney, double byVolume);
// A lot's profit marked from `base` to `last` ('2' long, else short).
double ProfitByDateOf(int longShort, double last, double base, int volume, double multiplier);
// The last price a profit by date was marked at from `base` (the inverse of
// ProfitByDateOf); `base` itself for a profit of 0 (not marked yet, or
// marked at it) and where the lot's volume or multiplier is 0, and where
// the profit gives no price (a figure of the broker's that does not fit).
double MarkedPriceOf(int longShort, double base, double profit, int volume, double multiplier);

// What a position's lots weigh in its account's funds: the position profit
// of its details and the position's margin.
struct CLotMoney {
  double profit = 0;
  double margin = 0;
};

// What an order holds frozen in its account's funds: its frozen margin and
// commission while it has not traded (opens and closes of every offset
// flag), nothing otherwise.
struct CFrozenMoney {
  double margin = 0;
  double commission = 0;
};
CFrozenMoney FrozenMoneyOf(const Dealcore::COrder& order);

// What one return changes in its account's funds: a fill's fee, the money
// of the lots it touched (before and after; `fill`: the funds' margin is
// then the positions' sum anew), and the amounts one order holds frozen
// (before and after; an order row of another account holds none here).
struct CFundsChange {
  double commission = 0;
  bool fill = false;
  CLotMoney lotsBefore, lotsAfter;
  CFrozenMoney frozenBefore, frozenAfter;
};

// The sum of the margins of the account's positions: the funds' margin.
double PositionsMarginOf(memdb::Database& db, const CAccountDataTable& account);

class CSettleHelper {
 public:
  // Neither is owned.
  CSettleHelper(CDataBase* pDataBase, CDBCommon* pDBCommon);
  virtual ~CSettleHelper();
  CSettleHelper(const CSettleHelper&) = delete;
  CSettleHelper& operator=(const CSettleHelper&) = delete;

  // price x volume x multiplier x ratio by money + volume x ratio by volume,
  // with the long ratios for direction '2' and the short ones otherwise; 0
  // without the instrument or its margin rate.
  double CalcMargin(int direction, double price, double volume, memdb::Cursor<CInstrumentTable>& instrument);
  // '1' (and any type outside '1' to '4') the quote's previous settlement,
  // '2' its last price (the default price without a quote or when the price
  // is not present), '3' the given price when above DBL_MIN, '4' the default.
  double GetMarginPrice(int marginPriceType, memdb::Cursor<CInstrumentTable>& instrument, double givenPrice,
                        double defaultPrice);
  // The margin an opening order freezes; 0 for closing offsets, options and
  // stocks.
  double CalcFrozenMargin(int marginPriceType, int direction, memdb::Cursor<CInstrumentTable>& instrument,
                          int offsetFlag, double defaultPrice, double volume, double givenPrice);
  double CalcOrderFrozenMargin(int marginPriceType, Dealcore::COrder& order,
                               memdb::Cursor<CInstrumentTable>& instrument);
  // The commission through the provider's adapter and the instrument's
  // commission rate; 0 when any of them is missing.
  double CalcCommission(int providerId, memdb::Cursor<CInstrumentTable>& instrument, int offsetFlag, double price,
                        double volume);
  // Fills the frozen commission and margin of an order with volume left.
  void CalcOrderFrozen(int marginPriceType, Dealcore::COrder& order, memdb::Cursor<CInstrumentTable>& instrument);
  // The detail's margin (stored in its m_dMargin) at the last price for
  // today's lots (at their open price before the day's first price), at its
  // last settlement price for earlier ones; until the instrument has a
  // margin rate, the margin the lot has (the broker's).
  double CalcDetailMargin(memdb::Cursor<CPositionDetailTable>& detail, memdb::Cursor<CInstrumentTable>& instrument);
  // The detail's profit marked to the day (stored in m_dPositionProfitByDate).
  double CalcPositionProfitByDate(memdb::Cursor<CPositionDetailTable>& detail,
                                  memdb::Cursor<CInstrumentTable>& instrument);
  // Sums the frozen margin and commission of the account's pending orders
  // (FrozenMoneyOf each) into its funds row, repricing them first when asked
  // (the rows keep what they hold), and recomputes the derived funds. The
  // sums are exact; the account's totals are kept from here on.
  void RecalcAccountFrozen(memdb::Cursor<CAccountDataTable>& account, bool reprice);
  // The account's funds row takes one return's change and the derived funds
  // follow (one write): a fill's fee and the change of its lots' profit,
  // and the positions' margin (PositionsMarginOf). The frozen totals move by the change of the one
  // order while they are kept (as RecalcAccountFrozen without repricing
  // would sum them, whatever the number of orders); otherwise the account's
  // orders are summed anew.
  void ApplyToFunds(memdb::Database& db, memdb::Ref<CAccountDataTable> account, const CFundsChange& change);
  // The account's orders were written by other roads (an order query): its
  // frozen totals are summed anew at their next change.
  void ForgetFrozen(memdb::Ref<CAccountDataTable> account);

  // The position's lots as they stand (null row: nothing).
  CLotMoney LotMoneyOf(memdb::Cursor<CPositionTable>& position);
  // Marks every lot of the position as the recalculation pass does (its
  // margin, then its profit by date) and recomputes the position from its
  // lots, writing both; answers the position's new money. The cursor is for
  // update. The position holds the sums of its lots from here on.
  CLotMoney MarkPosition(memdb::Cursor<CPositionTable>& position);
  // Whether the cursor's position holds the sums of its lots as they stand
  // (summed by MarkPosition, then kept by the fills): a fill then moves it
  // by the lots it touched.
  bool HoldsLotSums(const memdb::RowCursor<CPositionTable>& position) const;
  // Marks a lot as MarkPosition does (its margin, then its profit by date),
  // writing it; false without its row or instrument.
  bool MarkLot(memdb::Database& db, memdb::Ref<CPositionDetailTable> lot);
  // A fill touched lots of a position that holds the sums of its lots
  // (HoldsLotSums): `was` are the rows a close took lots from as they were,
  // `added` a lot it opened; `figures` are the position's figures before
  // the fill. Marks the touched lots that are still there (MarkLot) and
  // moves the figures by what the lots were and what they are now (a lot
  // that went is taken out, as CPositionTable::Recalc would leave it out),
  // written in place; answers the money of the touched lots before and
  // after. The position holds the sums of its lots still.
  void MoveLotSums(memdb::Database& db, memdb::Ref<CPositionTable> position, const Dealcore::CPosition& figures,
                   const std::vector<CClosedLot>& was, memdb::Ref<CPositionDetailTable> added, CLotMoney& before,
                   CLotMoney& after);
  // The position's row went.
  void ForgetPosition(memdb::Ref<CPositionTable> position);
  // Positions and lots were written by other roads (a position or detail
  // query): every position is summed from its lots at its next fill.
  void ForgetLotSums();

 private:
  // An account's frozen totals: the exact sums of what its pending orders
  // hold, and what was last written to its funds row (the row and its
  // figures; a row written since by anything else is summed anew).
  struct CFrozenTotals {
    memdb::Ref<CTradingAccountTable> funds;
    CExactSum margin, commission;
    double writtenMargin = 0, writtenCommission = 0;
  };
  void SumFrozen(memdb::Database& db, memdb::Ref<CAccountDataTable> account, const CAccountDataTable& a,
                 int marginPriceType, bool reprice);

  CDataBase* m_pDataBase;
  CDBCommon* m_pDBCommon;
  std::unordered_map<memdb::Oid, CFrozenTotals> m_frozen;  // by account row
  std::unordered_map<memdb::Oid, std::size_t> m_lotSums;   // by position row: its number of lots
};

}  // namespace Zelv::Venuelink
