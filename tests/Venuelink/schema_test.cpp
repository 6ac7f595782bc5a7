// zelv-sanitize: asan
// The tables of the trading database: columns in stored order with their
// kinds, hash indexes and autoincrement columns; the relation pairs kept on
// both sides; the key sequence; members that are not columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "TradingFixture.h"

namespace {

using namespace vt;
using memdb::detail::Kind;

// One row of the expected schema. Names within a string are parted by exactly one space and
// compared as one whole string, so order, spacing and a missing trailing space all count.
struct Expected {
  const char* table;
  const char* columns;  // in stored order
  // Holds one letter per column, in the order of the columns string, so a new column needs its
  // letter at the same place. Describe can also yield 'c', 'R', 'A' or '?', which no row here
  // expects; a column that turns into one of those fails its table.
  const char* kinds;    // i int, b bool, d double, s string, r reference, a array of references
  // Spaces part the indexes, so "m_strSymbol m_strName m_nProviderId+m_strSymbol m_nID" is four
  // indexes, the third over two columns. An empty string expects no index at all.
  const char* hashes;   // hash indexes; '+' joins the columns of one index
  // A column named m_nID is not counted up by that name alone: CTradeTable lists it here, while
  // COrderTable and CInputOrderTable have the column with an empty string.
  const char* autos;    // autoincrement columns
};

// Rows are matched by position with the type list in the first test, not looked up by name. A new
// table must go into both lists at the same place.
const Expected kTables[] = {
    {"CAccountDataTable",
     "m_nProviderId m_nClientType m_nApiType m_tradingDay m_strInvestorID m_strBrokerID m_strLogintime m_strUserID m_nApiData m_refTradingAccount m_refTradingParam m_arrRefPositionDetail m_arrRefPosition m_arrRefOrder m_arrRefTrade",
     "iiisssssirraaaa", "m_nProviderId", ""},
    {"CTradingAccountTable",
     "m_nProviderId m_dFuturesCloseProfit m_dOptionsCloseProfit m_dUseCommission m_dUseMargin m_dPremium m_dCredit m_dDeposit m_dFrozenCash m_dFrozenCommission m_dFrozenMargin m_dFrozenPremium m_dInterest m_dInterestBase m_dMortgage m_dPositionProfit m_dFloatProfit m_dPreBalance m_dPreCredit m_dPreMortgage m_dWithdraw m_dWithdrawQuota m_dOptionsMarketValue m_dBalance m_dCloseProfit m_dStaticEquity m_dDynamicEquity m_dAvailable m_dRisk m_refAccountData",
     "iddddddddddddddddddddddddddddr", "m_nProviderId", ""},
    {"CTradingParamTable",
     "m_nProviderId m_strBrokerID m_strInvestorID m_nMarginPriceType m_nAlgorithm m_strCurrencyID m_nAvailIncludeCloseProfit m_refAccountData",
     "issiisir", "m_nProviderId m_strBrokerID m_strInvestorID", ""},
    {"CTradingMaxVolumeTable",
     "m_nProviderId m_strBrokerID m_strInvestorID m_strInstrumentId m_nSide m_nOpenClose m_nHedgeFlag m_nMaxVolume",
     "isssiiii", "m_nProviderId m_strInstrumentId", ""},
    {"CInstrumentTable",
     "m_nID m_nProviderId m_strSymbol m_strExchangeID m_strName m_strProduct m_nPutCall m_dStrike m_dFactor m_strOffering m_strMaturity m_nType m_dTickSize m_bIocSupported m_strUnderlying m_nParentId m_nMarketOrderMax m_nMarketOrderMin m_nLimitOrderMax m_nLimitOrderMin m_refMarketData m_refMarginRate m_refCommissionRate",
     "iissssiddssidbsiiiiirrr", "m_strSymbol m_strName m_nProviderId+m_strSymbol m_nID", "m_nID"},
    {"CInstrumentClassTable",
     "m_nProviderId m_nProductClass m_strProductId m_strExchangeId m_strInstrumentId m_strInstrumentName",
     "iissss", "", ""},
    {"CMarginRateTable",
     "m_nProviderId m_nInstrumentId m_strInstrumentId m_nHedgeFlag m_dLongMarginRatioByMoney m_dLongMarginRatioByVolume m_dShortMarginRatioByMoney m_dShortMarginRatioByVolume m_refInstrument",
     "iisiddddr", "m_nProviderId m_nInstrumentId", ""},
    {"CCommissionRateTable",
     "m_nProviderId m_strInstrumentId m_strExchangeId m_dBuyOpenRatioByMoney m_dBuyOpenRatioByVolume m_dBuyCloseRatioByMoney m_dBuyCloseRatioByVolume m_dBuyCloseTodayRatioByMoney m_dBuyCloseTodayRatioByVolume m_dBuyReserve1 m_dBuyReserve2 m_dSellOpenRatioByMoney m_dSellOpenRatioByVolume m_dSellCloseRatioByMoney m_dSellCloseRatioByVolume m_dSellCloseTodayRatioByMoney m_dSellCloseTodayRatioByVolume m_dSellReserve1 m_dSellReserve2 m_refInstrument",
     "issdddddddddddddddda", "m_nProviderId", ""},
    {"CDepthMarketDataTable",
     "m_nProviderId m_nInstrumentID m_strInstrumentID m_strInstrumentName m_strExchangeID m_strTradingDay m_strUpdateTime m_nUpdateMillisec m_dPrice m_nVolume m_dAmount m_dBidPrice1 m_nBidVolume1 m_dAskPrice1 m_nAskVolume1 m_dBidPrice2 m_nBidVolume2 m_dAskPrice2 m_nAskVolume2 m_dBidPrice3 m_nBidVolume3 m_dAskPrice3 m_nAskVolume3 m_dBidPrice4 m_nBidVolume4 m_dAskPrice4 m_nAskVolume4 m_dBidPrice5 m_nBidVolume5 m_dAskPrice5 m_nAskVolume5 m_dAveragePrice m_dPreClosePrice m_dPreSettlementPrice m_dPreOpenInterest m_dOpen m_dHigh m_dLow m_dOpenInterest m_dUpperLimitPrice m_dLowerLimitPrice m_dChange m_dChangePercent m_dAvePrice m_refInstrument",
     "iisssssididdididididididididididddddddddddddr", "m_nInstrumentID m_strInstrumentID", ""},
    {"CExchangeTable",
     "m_nID m_nProviderId m_strExchangeID m_strExchangeName",
     "iiss", "", "m_nID"},
    {"CExchangeStatusTable",
     "m_nProviderId m_strExchangeId m_strInstrumentId m_nStatus m_nEnterTime m_nEnterReason",
     "issiii", "m_nProviderId m_strExchangeId", ""},
    {"COrderTable",
     "m_nID m_nEntrustID m_nStrategyID m_nProviderId m_nPortfolioId m_InstrumentId m_nSpecialKey m_dPrice m_nOrderPriceType m_dAvgPrice m_nActionType m_nErrorId m_dFrozenMargin m_dFroZenCommision m_dFrozenPremium m_dStopPx m_nQty m_CumQty m_LeavesQty m_nStatus m_StatusMsg m_strExchangeID m_strInstrumentID m_strDirection m_nTimeInForce m_nOpenClose m_nSide m_nHedgeFlag m_nVolumeCondition m_strOrigOrdId m_strConfirmId m_strCreateTime m_strReportTime m_strInsertDate m_strTradingDay m_nSessionId m_nFrontId m_nSubmitStatus m_strLastTradeTime m_refAccountData",
     "iiiiiiididiiddddiiiissssiiiiissssssiiisr", "m_nID m_nEntrustID m_strConfirmId m_strOrigOrdId m_nProviderId+m_nSpecialKey", ""},
    {"CInputOrderTable",
     "m_nID m_nEntrustID m_nStrategyID m_nProviderId m_nPortfolioId m_InstrumentId m_nSpecialKey m_dPrice m_nOrderPriceType m_dAvgPrice m_nActionType m_dFrozenMargin m_dFroZenCommision m_dFrozenPremium m_dStopPx m_nQty m_CumQty m_LeavesQty m_nStatus m_StatusMsg m_strExchangeID m_strInstrumentID m_strDirection m_nTimeInForce m_nOpenClose m_nSide m_nHedgeFlag m_nVolumeCondition m_strOrigOrdId m_strConfirmId m_strCreateTime m_strReportTime m_strInsertDate m_strTradingDay m_nSessionId m_nFrontId m_nSubmitStatus m_strLastTradeTime",
     "iiiiiiidididdddiiiissssiiiiissssssiiis", "m_nID m_nEntrustID m_strConfirmId m_strOrigOrdId", ""},
    {"CTradeTable",
     "m_nID m_strOrigOrdId m_nProviderId m_nInstrumentID m_strInstrumentID m_nOrderId m_strTradeID m_nVolume m_dPrice m_nTradeType m_nSide m_dCommission m_dMargin m_dPremium m_nOpenClose m_nHedgeFlag m_strTransactTime m_strTransactDate m_strTradingDay m_strConfirmId m_refAccountData",
     "isiisisidiidddiissssr", "m_nID m_strOrigOrdId m_nInstrumentID m_strTradeID m_strConfirmId", "m_nID"},
    {"CPositionTable",
     "m_nProviderId m_nInstrumentId m_strInstrumentId m_strExchangeId m_nLongShort m_nHedgeFlag m_nTodayPosition m_nYdPosition m_nTotalPosition m_nOpenVolume m_dOpenAmount m_dOpenCost m_dPositionCost m_dCloseProfit m_dCloseAmount m_dCloseVolume m_dPositionAmount m_dPositionProfit m_dCommission m_dMargin m_dPremium m_dAvePrice m_dLastSettlementPrice m_strPositionDate m_strTradingDay m_arrRefPositionDetail m_refAccountData",
     "iissiiiiiidddddidddddddssar", "m_nProviderId+m_strInstrumentId", ""},
    {"CPositionDetailTable",
     "m_nProviderId m_nInstrumentId m_strInstrumentId m_strTransactDate m_nLongShort m_nHedgeFlag m_strTradingDay m_strTradeID m_dOpenPrice m_nOpenVolume m_dOpenAmount m_nCloseVolume m_dCloseAmount m_dMargin m_dPremium m_dVolume m_dLastSettlementPrice m_dCloseProfitByDate m_dCloseProfitByTrade m_dPositionProfitByDate m_dPositionProfitByTrade m_refPosition m_refAccountData",
     "iissiissdididddidddddrr", "m_nProviderId+m_strInstrumentId", ""},
    {"COrderFrozenTable",
     "m_nProviderId m_nOrderId m_dFrozenMargin m_dFrozenCommission m_dFrozenPremium",
     "iiddd", "m_nOrderId", ""},
    {"CTotalFrozenTable",
     "m_nProviderId m_dFrozenMargin m_dFrozenCommission m_dFrozenPremium m_dUseMargin m_dUseCommission m_dUsePremium",
     "idddddd", "", ""},
    {"CPrepareForzen",
     "m_nProviderId m_nOrderId m_nInstrumentId m_nSpeculationBuyNumber m_nSpeculationSellNumber m_nArbitrageBuyNumber m_nArbitrageSellNumber m_nHedgeBuyNumber m_nHedgeSellNumber",
     "iiiiiiiii", "", ""},
    {"CSettlementInfoTable",
     "m_nProviderId m_nSequence m_nSettleId m_strTradingDay m_strContent",
     "iiiss", "", ""},
    {"CErrorMsgTable",
     "m_nErrorID m_nProviderId m_time m_nType m_nApiType m_strErrorMsg",
     "iiiiis", "", ""},
    {"CPrimaryKey",
     "m_nNextKey m_nType",
     "ii", "m_nNextKey", "m_nNextKey"},
};

// Turns the live definition of T into the same string forms as Expected, so that the two can be
// compared as text. The name, columns, hashes and autos are assigned, but kinds is appended to, so
// the caller must pass it in empty.
template <class T>
void Describe(std::string& name, std::string& columns, std::string& kinds, std::string& hashes, std::string& autos) {
  const memdb::TableDef<T>& def = memdb::detail::DefOf<T>();
  name = def.name();
  // Each stream's tellp() doubles as the test for "something written already": it is 0 before the
  // first name, so the separator goes between names and never in front.
  std::ostringstream c, h, a;
  for (const auto& col : def.columns()) {
    c << (c.tellp() > 0 ? " " : "") << col.name;
    // The switch has no default. A kind it does not list leaves the '?', which matches no expected
    // letter and so shows up as a failure.
    char k = '?';
    switch (col.kind) {
      case Kind::Int: k = 'i'; break;
      case Kind::Double: k = 'd'; break;
      case Kind::Text: k = 's'; break;
      case Kind::Chars: k = 'c'; break;
      // The case of the letter tells whether the reference belongs to a relation pair. The
      // expected strings hold only 'r' and 'a', so a reference column that loses its relation
      // turns into 'R' or 'A' and fails, although its kind is unchanged.
      case Kind::Ref: k = col.relation ? 'r' : 'R'; break;
      case Kind::RefArray: k = col.relation ? 'a' : 'A'; break;
    }
    kinds += k;
    // The bit is masked out, so other flags on the same column do not disturb the check.
    if (col.flags & memdb::kAutoIncrement) a << (a.tellp() > 0 ? " " : "") << col.name;
  }
  // An index is a list of positions in def.columns(), not of names. In CInstrumentTable the
  // positions 1 and 2 come out as "m_nProviderId+m_strSymbol".
  for (const auto& ix : def.indexes()) {
    h << (h.tellp() > 0 ? " " : "");
    for (std::size_t i = 0; i < ix.size(); ++i) h << (i ? "+" : "") << def.columns()[ix[i]].name;
  }
  columns = c.str();
  hashes = h.str();
  autos = a.str();
}

// Entry n of the result belongs to the n-th type of the list, because the fold over the comma
// operator runs the lambda for the types from left to right. Each entry holds five strings: name,
// columns, kinds, hashes and autos.
template <class... T>
std::vector<std::vector<std::string>> DescribeAll() {
  std::vector<std::vector<std::string>> out;
  (
      [&] {
        // Five new empty strings for each type; reusing one vector would carry the kinds of the
        // previous table into the next, since Describe appends to them.
        std::vector<std::string> d(5);
        Describe<T>(d[0], d[1], d[2], d[3], d[4]);
        out.push_back(d);
      }(),
      ...);
  return out;
}

TEST(TradingSchema, EveryTableHasItsColumnsInOrderWithKindsIndexesAndCounters) {
  // This order must be the order of kTables, as the loop below pairs the two by index.
  const auto all =
      DescribeAll<CAccountDataTable, CTradingAccountTable, CTradingParamTable, CTradingMaxVolumeTable,
                  CInstrumentTable, CInstrumentClassTable, CMarginRateTable, CCommissionRateTable,
                  CDepthMarketDataTable, CExchangeTable, CExchangeStatusTable, COrderTable, CInputOrderTable,
                  CTradeTable, CPositionTable, CPositionDetailTable, COrderFrozenTable, CTotalFrozenTable,
                  CPrepareForzen, CSettlementInfoTable, CErrorMsgTable, CPrimaryKey>();
  // Has to stop the test, not just report: the loop runs to all.size() and would read beyond
  // kTables if the type list were the longer one.
  ASSERT_EQ(all.size(), std::size(kTables));
  for (std::size_t t = 0; t < all.size(); ++t) {
    const Expected& e = kTables[t];
    // The checks below do not end the loop on a failure, so several tables can fail in one run;
    // the trace puts the table's name on each message.
    SCOPED_TRACE(e.table);
    // Works on a copy, as the expected text is a constant literal. Only CInstrumentTable has a
    // 'b', for m_bIocSupported: "iissssiddssidbsiiiiirrr" is compared as
    // "iissssiddssidisiiiiirrr".
    std::string kinds = e.kinds;
    for (char& k : kinds)
      if (k == 'b') k = 'i';  // a bool is stored as an integer
    // The left side is a std::string, so text is compared and not pointers. Two types swapped in
    // the list show up here first.
    EXPECT_EQ(all[t][0], e.table);
    EXPECT_EQ(all[t][1], e.columns);
    EXPECT_EQ(all[t][2], kinds);
    EXPECT_EQ(all[t][3], e.hashes);
    EXPECT_EQ(all[t][4], e.autos);
  }
}

// Adds nothing to TradingDb; the type of its own gives the tests below their suite name.
// GoogleTest builds a new fixture object for each of them.
class Schema : public TradingDb {};

// The letter 'i' in the schema says nothing about width, as even a bool has it, so the width is
// checked with a value. 0x7f12345678ab takes 47 bits; a 32-bit column would give back 0x345678ab.
TEST_F(Schema, TheAdapterOfAnAccountRowIsStoredWhole) {
  // Checked at compile time, since a member narrower than a pointer would cut the value before the
  // database ever saw it.
  static_assert(sizeof(CAccountDataTable::m_nApiData) == sizeof(void*));
  CAccountDataTable a;
  a.m_nProviderId = 1;
  a.m_nApiData = static_cast<std::intptr_t>(0x7f12345678ab);
  const auto row = db_.insert(a);
  EXPECT_EQ(Read(row).m_nApiData, static_cast<std::intptr_t>(0x7f12345678ab));
}

// Rows of different m_nType share one counter. If each type counted for itself, the first key of
// type 2 could equal the first of type 1 and the EXPECT_GT would fail. Gaps are allowed: the keys
// must rise, not follow each other by one.
TEST_F(Schema, KeysOfAnyKindComeFromOneIncreasingSequence) {
  CPrimaryKey k;
  k.m_nType = 1;
  k.m_nNextKey = 77;  // overridden by the database
  // The key is taken from the row read back, because the number the database assigned is in the
  // stored row, whatever k itself holds.
  const int first = Read(db_.insert(k)).m_nNextKey;
  k.m_nType = 2;
  const int second = Read(db_.insert(k)).m_nNextKey;
  EXPECT_NE(first, 77);
  EXPECT_GT(second, first);

  CInstrumentTable i;
  i.m_strSymbol = "rb2505";
  // The constructed id is negative, so an id above 0 in the stored row can only have been assigned
  // on insert.
  EXPECT_EQ(i.m_nID, -1);
  // The same object goes in twice and must give two rows with ids of their own; the hash index on
  // m_strSymbol does not refuse the duplicate. The two initializers run from left to right, which
  // is why i2 must have the larger id.
  const auto i1 = db_.insert(i), i2 = db_.insert(i);
  EXPECT_GT(Read(i1).m_nID, 0);
  EXPECT_GT(Read(i2).m_nID, Read(i1).m_nID);
}

// Each part sets a member that the columns string of its table does not name, inserts the object
// and reads the row back. The result must match a newly constructed object, so code that needs
// such a member has to fill it again after a fetch.
TEST_F(Schema, AFetchedRowKeepsMembersThatAreNotColumnsAsConstructed) {
  auto acc = Account(1);
  auto ins = Instrument(1, "cu2503", 5);
  CPositionTable p;
  p.m_nProviderId = 1;
  p.m_strInstrumentId = "cu2503";
  p.m_refAccountData = acc;
  p.m_refCachedInstrument = ins;  // not a column
  const auto pos = db_.insert(p);
  // The instrument row still exists at this point, so the null reference comes from the member not
  // being stored and not from a removed target.
  EXPECT_TRUE(Read(pos).m_refCachedInstrument.isNull());

  CExchangeStatusTable s;
  s.m_strExchangeId = "SHFE";
  // The default is asked of the class instead of being written as a number. Adding 5 then makes
  // the value set differ from it whatever the default is, so the check cannot pass by coincidence.
  const int constructed = CExchangeStatusTable().m_nExchangeIndex;
  s.m_nExchangeIndex = constructed + 5;
  EXPECT_EQ(Read(db_.insert(s)).m_nExchangeIndex, constructed);

  CAccountDataTable a;
  a.m_arrExchangeTime[0] = "09:00:00";
  EXPECT_EQ(Read(db_.insert(a)).m_arrExchangeTime[0], "");

  CInstrumentTable i;
  i.m_pMarginRate = new Zelv::Dealcore::CMarginRate();
  const auto row = db_.insert(i);
  // This raw pointer is separate from m_refMarginRate, which is a column. Had it been stored, the
  // address set above would come back.
  EXPECT_EQ(Read(row).m_pMarginRate, nullptr);
}

// Uses three values that a detour through text or a normalizing step could easily lose. The
// settlement tests also feed NaN and the largest double as prices that are not present, so they
// have to survive storage.
TEST_F(Schema, DoublesAreStoredBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CDepthMarketDataTable q;
  q.m_dPrice = nan;
  q.m_dUpperLimitPrice = std::numeric_limits<double>::max();
  q.m_dLowerLimitPrice = -0.0;
  const auto row = db_.insert(q);
  const auto back = Read(row);
  // NaN compares unequal even to itself, so EXPECT_EQ could not be used here.
  EXPECT_TRUE(std::isnan(back.m_dPrice));
  EXPECT_EQ(back.m_dUpperLimitPrice, std::numeric_limits<double>::max());
  // -0.0 == 0.0 is true, so only the sign bit shows whether the minus was kept.
  EXPECT_TRUE(std::signbit(back.m_dLowerLimitPrice));
}

// Each of the ten pairs: linking from the referencing side shows in the
// inverse member, and removing the referencing row clears it.
TEST_F(Schema, RelationPairsAreKeptOnBothSides) {
  auto acc = Account(1);
  // The second instrument is there for the commission rate, the one row here that serves several
  // instruments.
  auto ins = Instrument(1, "IF2503", 300);
  auto ins2 = Instrument(1, "IF2506", 300);

  auto margin = Margin(ins, 0.12, 0, 0.12, 0);
  EXPECT_EQ(Read(ins).m_refMarginRate, margin);
  auto quote = Quote(ins, 3500, 3490);
  EXPECT_EQ(Read(ins).m_refMarketData, quote);
  // One rate lists many instruments: m_refInstrument is an array ('a') in CCommissionRateTable
  // despite its name, while each instrument holds a single m_refCommissionRate. Both instruments
  // must therefore show the same row.
  auto rate = Commission("IF", {ins, ins2});
  EXPECT_EQ(Read(ins).m_refCommissionRate, rate);
  EXPECT_EQ(Read(ins2).m_refCommissionRate, rate);

  auto funds = Funds(acc, 1);
  auto params = Params(acc, 1, '1');
  EXPECT_EQ(Read(acc).m_refTradingAccount, funds);
  EXPECT_EQ(Read(acc).m_refTradingParam, params);

  // The position comes before its details, which refer to it. Each detail refers to the account as
  // well and so has to appear in two arrays.
  auto pos = Position(acc, 1, "IF2503", '2');
  auto d1 = Detail(pos, acc, 1, "IF2503", '2', {kDay, 1, 3500, 0});
  auto d2 = Detail(pos, acc, 1, "IF2503", '2', {kDay, 2, 3500, 0});
  auto order = Order(acc, 1, "IF2503", '3', '0', '0', 3500, 1);
  // Only the account reference is set. That is enough for the trade to show up in m_arrRefTrade,
  // as the link hangs on the reference and not on matching ids or names.
  CTradeTable t;
  t.m_refAccountData = acc;
  auto trade = db_.insert(t);

  // Read once all the rows are in. The checks after the removals read the account again, because
  // this result shows the state before them.
  const auto a = Read(acc);
  EXPECT_EQ(a.m_arrRefPosition, (memdb::RefArray<CPositionTable>{pos}));
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma in {d1, d2} would otherwise split the macro's arguments.
  EXPECT_EQ(a.m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d1, d2}));
  EXPECT_EQ(a.m_arrRefOrder, (memdb::RefArray<COrderTable>{order}));
  EXPECT_EQ(a.m_arrRefTrade, (memdb::RefArray<CTradeTable>{trade}));
  EXPECT_EQ(Read(pos).m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d1, d2}));

  // Removing a margin-rate row leaves its instrument without one; removing a
  // detail takes it out of its position's and its account's arrays.
  {
    // The cursor must stand on the row before remove(), hence the ASSERT on setCurrent. The block
    // ends the cursor's life before the instrument is read again.
    Cursor<CMarginRateTable> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(margin));
    ASSERT_TRUE(c.remove());
  }
  EXPECT_TRUE(Read(ins).m_refMarginRate.isNull());
  {
    Cursor<CPositionDetailTable> c(db_, Access::ForUpdate);
    // The first of two details is removed, so the checks can tell taking out one entry from
    // emptying the array: {d1, d2} must become {d2} on both the position and the account.
    ASSERT_TRUE(c.setCurrent(d1));
    ASSERT_TRUE(c.remove());
  }
  EXPECT_EQ(Read(pos).m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d2}));
  EXPECT_EQ(Read(acc).m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d2}));
  {
    // A single removal has to reach every instrument the rate lists, so both are checked; clearing
    // only the first would leave ins2 pointing at a row that is gone.
    Cursor<CCommissionRateTable> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(rate));
    ASSERT_TRUE(c.remove());
  }
  EXPECT_TRUE(Read(ins).m_refCommissionRate.isNull());
  EXPECT_TRUE(Read(ins2).m_refCommissionRate.isNull());
}

}  // namespace
