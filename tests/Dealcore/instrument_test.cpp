// zelv-sanitize: asan
#include "Dealcore/basedata/Instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Dealcore/util/Archive.h"
#include "wincompat/AssertRecorder.h"

using Zelv::Dealcore::CCommissionRate;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentClass;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CLeg;
using Zelv::Dealcore::CMarginRate;
using Zelv::Util::CArchiveEx;

namespace {

// Checks instrument records together with what hangs on them: margin and commission rates, the
// exchange-plus-symbol key, the product class summary and the leg built from an instrument. Two
// builders supply the data, one filling a plain record of type '1' with id 5 and provider 2, the
// other attaching heap-allocated rates that the instrument then owns. The cases set public fields,
// call a method and compare the result with values written out by hand. The tests share no mutable
// state, so each can run alone.
CInstrument Futures(const char* symbol, const char* product = "") {
  CInstrument i;
  i.m_nID = 5;
  i.m_nProviderId = 2;
  i.m_nType = '1';
  i.m_strSymbol = symbol;
  i.m_strExchangeID = "SHFE";
  i.m_strProduct = product;
  i.m_dTickSize = 1;
  return i;
}

// The tests never delete these rates, so the instrument has to release them. The margin rate
// carries the contract code "rb1705" and the commission rate the product "rb", the same keys that
// RateMatching expects for a type '1' instrument.
CInstrument WithRates() {
  CInstrument i = Futures("rb1705", "rb");
  i.m_pMarginRate = new CMarginRate();
  i.m_pMarginRate->m_strInstrumentId = "rb1705";
  i.m_pMarginRate->m_dLongMarginRatioByMoney = 0.07;
  i.m_pCommissionRate = new CCommissionRate();
  i.m_pCommissionRate->m_strInstrumentId = "rb";
  i.m_pCommissionRate->m_dBuyOpenRatioByMoney = 0.0001;
  return i;
}

// Unset ids and the type are -1, while put/call starts at 0. IsMargin and IsCommission are false
// here because of provider id -1: ClassPredicates runs the same type -1 with provider 0, also
// without rate objects, and gets true from both.
TEST(Instrument, Defaults) {
  CInstrument i;
  EXPECT_EQ(i.m_nID, -1);
  EXPECT_EQ(i.m_nProviderId, -1);
  EXPECT_EQ(i.m_nType, -1);
  EXPECT_EQ(i.m_nParentId, -1);
  EXPECT_EQ(i.m_nPutCall, 0);
  EXPECT_FALSE(i.m_bIocSupported);
  EXPECT_EQ(i.GetMarginRate(), nullptr);
  EXPECT_EQ(i.GetCommissionRate(), nullptr);
  EXPECT_FALSE(i.IsMargin());
  EXPECT_FALSE(i.IsCommission());
}

TEST(Instrument, CopiesOwnTheirOwnRates) {
  CInstrument a = WithRates();
  CInstrument b(a);
  ASSERT_NE(b.GetMarginRate(), nullptr);
  ASSERT_NE(b.GetCommissionRate(), nullptr);
  // Different addresses show that the copy constructor cloned the rates. Sharing the pointers
  // would make two destructors free the same objects.
  EXPECT_NE(b.GetMarginRate(), a.GetMarginRate());
  EXPECT_NE(b.GetCommissionRate(), a.GetCommissionRate());
  EXPECT_EQ(b.GetMarginRate()->m_dLongMarginRatioByMoney, 0.07);
  EXPECT_EQ(b.GetCommissionRate()->m_strInstrumentId, "rb");
  // Writing 0.1 through b and still reading 0.07 from a proves that the clones are independent,
  // not merely equal.
  b.GetMarginRate()->m_dLongMarginRatioByMoney = 0.1;
  EXPECT_EQ(a.GetMarginRate()->m_dLongMarginRatioByMoney, 0.07);

  // Assignment frees what it overwrites and clones the source's rates.
  CInstrument c = WithRates();
  // The target holds two rates and the source none, so the assignment has to leave a null pointer
  // and not the old rate.
  c = Futures("cu1705");
  EXPECT_EQ(c.GetMarginRate(), nullptr);
  EXPECT_EQ(c.m_strSymbol, "cu1705");
  c = a;
  ASSERT_NE(c.GetCommissionRate(), nullptr);
  EXPECT_NE(c.GetCommissionRate(), a.GetCommissionRate());

  // Self-assignment keeps the record and its rates.
  CInstrument& self = c;
  // An assignment that freed the target's rates before cloning the source's would read freed
  // memory here, since both are the same object.
  c = self;
  ASSERT_NE(c.GetMarginRate(), nullptr);
  EXPECT_EQ(c.GetMarginRate()->m_dLongMarginRatioByMoney, 0.07);
  EXPECT_EQ(c.m_strSymbol, "rb1705");

  // Instruments with rates in a growing vector: every copy and move of the
  // elements keeps one owner per rate (ASan reports a double free otherwise).
  std::vector<CInstrument> many;
  for (int k = 0; k < 20; ++k) many.push_back(a);
  // Removing index 3 of 20 shifts the 16 later elements down by one, which runs the assignment
  // operator on instruments that already hold rates.
  many.erase(many.begin() + 3);
  // All the ids are 5, so there is no order to establish. The sort still has to leave 19 elements
  // that each hold a usable margin rate, even if it passes them through temporaries.
  std::sort(many.begin(), many.end(), [](const CInstrument& x, const CInstrument& y) { return x.m_nID < y.m_nID; });
  for (const auto& i : many) EXPECT_EQ(i.GetMarginRate()->m_dLongMarginRatioByMoney, 0.07);
}

// For a type '1' instrument a commission rate is matched by provider and product, a margin rate by
// provider and contract code. The same two strings, "rb" and "rb1705", are tried on both kinds of
// rate and give opposite answers.
TEST(Instrument, RateMatching) {
  CInstrument f = Futures("rb1705", "rb");
  CCommissionRate byProduct;
  byProduct.m_nProviderId = 2;
  byProduct.m_strInstrumentId = "rb";
  CCommissionRate byCode = byProduct;
  byCode.m_strInstrumentId = "rb1705";
  CCommissionRate otherProvider = byProduct;
  otherProvider.m_nProviderId = 3;
  EXPECT_TRUE(f == byProduct);
  // Same provider, and the contract's own code, yet no match: the commission comparison looks at
  // the product "rb".
  EXPECT_FALSE(f == byCode);
  EXPECT_FALSE(f == otherProvider);
  CInstrument stock = f;
  stock.m_nType = ':';
  EXPECT_TRUE(stock == byCode);  // the provider alone decides
  EXPECT_FALSE(stock == otherProvider);
  // The margin rate goes the other way round: "rb1705" matches and "rb" does not.
  CMarginRate m;
  m.m_nProviderId = 2;
  m.m_strInstrumentId = "rb1705";
  EXPECT_TRUE(f == m);
  m.m_strInstrumentId = "rb";
  EXPECT_FALSE(f == m);
}

// In this table types '7' to ';' form the stock group: no long/short, no close today and a default
// hand of 1000. The remaining types, -1 included, allow close today and have a hand of 1.
// Long/short holds for '1' to '4' only, so it cannot be derived from the stock flag: '5' and '6'
// are neither stock nor long/short.
TEST(Instrument, ClassPredicates) {
  // type -> stock, future, option, long/short, close today, default hand
  struct Case {
    int type;
    bool stock, future, option, longShort, closeToday;
    int hand;
  } cases[] = {
      {'1', false, true, false, true, true, 1},   {'2', false, false, true, true, true, 1},
      {'3', false, false, false, true, true, 1},  {'4', false, false, false, true, true, 1},
      {'5', false, false, false, false, true, 1}, {'6', false, false, true, false, true, 1},
      {'7', true, false, false, false, false, 1000}, {'8', true, false, false, false, false, 1000},
      {'9', true, false, false, false, false, 1000}, {':', true, false, false, false, false, 1000},
      {';', true, false, false, false, false, 1000}, {'<', false, false, false, false, true, 1},
      {'=', false, false, false, false, true, 1},  {-1, false, false, false, false, true, 1},
  };
  for (const Case& c : cases) {
    CInstrument i;
    i.m_nType = c.type;
    // Provider id 0 already counts as set. With the default of -1 the IsMargin and IsCommission
    // checks below would fail.
    i.m_nProviderId = 0;
    EXPECT_EQ(i.IsStock(), c.stock) << c.type;
    EXPECT_EQ(i.IsFuture(), c.future) << c.type;
    EXPECT_EQ(i.IsOption(), c.option) << c.type;
    EXPECT_EQ(i.IsLongShort(), c.longShort) << c.type;
    EXPECT_EQ(i.IsCloseToday(), c.closeToday) << c.type;
    EXPECT_EQ(i.GetDefaultHand(), c.hand) << c.type;
    EXPECT_EQ(i.IsMargin(), !c.stock) << c.type;
    EXPECT_TRUE(i.IsCommission());
    // False although IsCommission is true. The two ask different questions, and no commission rate
    // object is attached in this loop.
    EXPECT_FALSE(i.IsCommissionRate());
    EXPECT_FALSE(i.Anyprice());
  }
}

// The number of decimals comes from the tick size and drives both the formatted price and the
// format string. Ticks 0.2 and 0.5 give 1, 0.05 and 0.01 give 2, 0.001 gives 3, and the ticks 5,
// 0.0005 and 0 give 0. The prices 3500.25 and 2.5 lie exactly halfway between two results and go
// to the even digit, hence "3500.2" and "2".
TEST(Instrument, PriceFormatting) {
  struct Case {
    double tick;
    int decimals;
    double price;
    const char* text;
    const char* fmt;
    const char* signedFmt;
  } cases[] = {
      {5, 0, 3500.4, "3500", "%.0f", "%+.0f"},          {0.2, 1, 3500.25, "3500.2", "%.1f", "%+.1f"},
      {0.5, 1, 3500.5, "3500.5", "%.1f", "%+.1f"},      {0.05, 2, 3500, "3500.00", "%.2f", "%+.2f"},
      {0.01, 2, 3500, "3500.00", "%.2f", "%+.2f"},      {0.001, 3, 2.5, "2.500", "%.3f", "%+.3f"},
      {0.0005, 0, 2.5, "2", "%.0f", "%+.0f"},           {0, 0, -7.6, "-8", "%.0f", "%+.0f"},
  };
  for (const Case& c : cases) {
    CInstrument i;
    i.m_dTickSize = c.tick;
    EXPECT_EQ(i.GetDecimalLen(), c.decimals) << c.tick;
    EXPECT_EQ(i.FormatPrice(c.price), c.text) << c.tick;
    EXPECT_EQ(i.GetFmtString(false), c.fmt);
    // The signed variant differs by the plus flag, which makes printf write a sign for positive
    // numbers too.
    EXPECT_EQ(i.GetFmtString(true), c.signedFmt);
  }
}

// A type '1' symbol splits into leading letters and trailing digits, and either part may be empty:
// "rb" gives "rb" and "", "1705" gives "" and "1705". A letter after the first digit, a space or a
// dash makes the split fail, and so do types '2' and ':' whatever the symbol is.
TEST(Instrument, CodeSplitting) {
  struct Case {
    int type;
    const char* symbol;
    bool ok;
    const char* product;
    const char* yearMonth;
  } cases[] = {
      {'1', "rb1705", true, "rb", "1705"},   {'1', "IF1705", true, "IF", "1705"},
      {'1', "SR609", true, "SR", "609"},     {'1', "rb", true, "rb", ""},
      {'1', "1705", true, "", "1705"},       {'1', "", true, "", ""},
      {'1', "m1705-C-2500", false, "", ""},  {'1', "rb1705a", false, "", ""},
      {'1', "rb17a05", false, "", ""},       {'1', "r b1705", false, "", ""},
      {'2', "rb1705", false, "", ""},        {':', "600000", false, "", ""},
  };
  for (const Case& c : cases) {
    CInstrument i;
    i.m_nType = c.type;
    i.m_strSymbol = c.symbol;
    std::string product = "untouched", yearMonth = "untouched";
    EXPECT_EQ(i.GetTypeBySymbol(product, yearMonth), c.ok) << c.symbol;
    // The sentinel shows that a failed split writes neither output. "rb17a05" starts like a good
    // code, so storing parts while scanning would be caught here.
    EXPECT_EQ(product, c.ok ? c.product : "untouched") << c.symbol;
    EXPECT_EQ(yearMonth, c.ok ? c.yearMonth : "untouched") << c.symbol;
  }
  // Names follow a looser rule than symbols: the prefix may hold non-ASCII text. Digits must still
  // run to the end, so "沪深300股指1705" fails because text follows the first digit group.
  struct NameCase {
    int type;
    const char* name;
    bool ok;
    const char* prefix;
    const char* digits;
  } names[] = {
      {'1', "螺纹钢1705", true, "螺纹钢", "1705"}, {'1', "沪深300股指1705", false, "", ""},
      {'1', "IF1705", true, "IF", "1705"},         {'1', "白糖", true, "白糖", ""},
      {'1', "1705", true, "", "1705"},             {'2', "螺纹钢1705", false, "", ""},
  };
  for (const NameCase& c : names) {
    CInstrument i;
    i.m_nType = c.type;
    i.m_strName = c.name;
    std::string prefix = "untouched", digits = "untouched";
    EXPECT_EQ(i.GetTypeByName(prefix, digits), c.ok) << c.name;
    EXPECT_EQ(prefix, c.ok ? c.prefix : "untouched");
    EXPECT_EQ(digits, c.ok ? c.digits : "untouched");
  }
}

// The product id is the type's character code in decimal followed by the product: '1' is 49,
// giving "49IF", and '2' is 50, giving "50m". An empty result means that no product was stored and
// none could be split from the symbol.
TEST(Instrument, ProductId) {
  CInstrument f = Futures("IF1705");
  EXPECT_EQ(f.GetProductId(), "49IF");
  // The call has a side effect: a missing product is taken from the symbol and stored in the
  // instrument.
  EXPECT_EQ(f.m_strProduct, "IF");
  CInstrument kept = Futures("IF1705", "XX");
  // A product that is already set wins over the symbol, which would have given "IF".
  EXPECT_EQ(kept.GetProductId(), "49XX");
  CInstrument option = Futures("m1705-C-2500");
  option.m_nType = '2';
  // Type '2' symbols are not split, so the id stays empty until the product is set by hand below.
  EXPECT_EQ(option.GetProductId(), "");
  option.m_strProduct = "m";
  EXPECT_EQ(option.GetProductId(), "50m");
  CInstrument stock;
  stock.m_nType = ':';
  stock.m_strSymbol = "600000";
  EXPECT_EQ(stock.GetProductId(), "");
  CInstrument odd = Futures("rb1705a");
  EXPECT_EQ(odd.GetProductId(), "");
  // A failed split leaves the stored product empty too, so no half result such as "rb" is kept.
  EXPECT_EQ(odd.m_strProduct, "");
}

// The order is by exchange first and symbol second: "DCE" sorts before "SHFE", which puts m1705
// ahead of al1705.
TEST(Instrument, SortingAndTexts) {
  CInstrument al = Futures("al1705"), cu = Futures("cu1705"), m = Futures("m1705");
  m.m_strExchangeID = "DCE";
  std::vector<const CInstrument*> v = {&cu, &al, &m};
  std::sort(v.begin(), v.end(), CInstrument::less_second_p);
  EXPECT_EQ(v[0], &m);
  EXPECT_EQ(v[1], &al);
  EXPECT_EQ(v[2], &cu);
  // std::sort needs a strict ordering, so an element must not be less than itself.
  EXPECT_FALSE(CInstrument::less_second_p(&al, &al));
  cu.m_strName = "沪铜1705";
  EXPECT_EQ(cu.ToString(), "合约:cu1705,名称:沪铜1705");
  EXPECT_EQ(cu.GetLongCode().GetLongCode(), "SHFEcu1705");
}

// Strings are stored as four bytes followed by their characters, which puts "SHFE" at offset 4 and
// "rb1705" at offset 12. The first presence byte therefore follows at 18, and the margin rate
// starts at 19.
TEST(Instrument, SerializeRateStores) {
  CInstrument i = WithRates();
  std::stringstream stream;
  CArchiveEx store(stream, true);
  i.SerializeRate(store);
  const std::string bytes = stream.str();
  // codes, presence byte, margin rate, presence byte, commission rate
  const std::size_t margin = 4 + 6 + 4 + 0 + 4 + 32;
  const std::size_t commission = 4 + 2 + 4 + 0 + 128;
  // The margin block is 50 bytes and the commission block 138, so the whole is 18 + 1 + 50 + 1 +
  // 138 = 208 bytes.
  ASSERT_EQ(bytes.size(), 4 + 4 + 4 + 6 + 1 + margin + 1 + commission);
  EXPECT_EQ(bytes.substr(4, 4), "SHFE");
  EXPECT_EQ(bytes.substr(12, 6), "rb1705");
  EXPECT_EQ(bytes[18], 1);
  // The second presence byte sits right after the margin block, at 19 + 50 = 69.
  EXPECT_EQ(bytes[19 + margin], 1);

  CInstrument bare = Futures("rb1705");
  std::stringstream s2;
  CArchiveEx store2(s2, true);
  bare.SerializeRate(store2);
  // Without rates the two presence bytes are still written, both zero: 18 + 2 = 20 bytes.
  EXPECT_EQ(s2.str().size(), 4u + 4 + 4 + 6 + 1 + 1);
  EXPECT_EQ(s2.str()[18], 0);
  EXPECT_EQ(s2.str()[19], 0);

  // A loading archive reads the codes; the rest cannot be read back.
  wincompat::AssertRecorder rec;
  CInstrument loaded;
  // The stream was only written to so far, so reading starts at its first byte.
  CArchiveEx load(stream, false);
  loaded.SerializeRate(load);
  EXPECT_EQ(loaded.m_strExchangeID, "SHFE");
  EXPECT_EQ(loaded.m_strSymbol, "rb1705");
  EXPECT_EQ(loaded.GetMarginRate(), nullptr);
  // The attempt to load the part after the codes raises exactly one assertion, and the margin
  // pointer stays null although the stored presence byte was 1.
  EXPECT_EQ(rec.count(), 1u);
}

// The constructor takes symbol then exchange, but the key puts the exchange first. Comparison with
// a string needs the whole key: neither the shortened "SHFErb170" nor the swapped "rb1705SHFE"
// matches.
TEST(InstrumentLongCode, KeysAndComparison) {
  CInstrumentLongCode code("rb1705", "SHFE");
  EXPECT_TRUE(code.IsValid());
  EXPECT_EQ(code.GetLongCode(), "SHFErb1705");
  EXPECT_TRUE(code == std::string("SHFErb1705"));
  EXPECT_FALSE(code == std::string("SHFErb170"));
  EXPECT_FALSE(code == std::string("rb1705SHFE"));
  EXPECT_TRUE(code == CInstrumentLongCode("rb1705", "SHFE"));
  EXPECT_FALSE(code == CInstrumentLongCode("rb1705", "DCE"));
  // Two empty codes are not equal, so equality is not reflexive here and an unset code cannot
  // match another unset one.
  EXPECT_FALSE(CInstrumentLongCode() == CInstrumentLongCode());
  EXPECT_FALSE(CInstrumentLongCode("", "SHFE").IsValid());
  CInstrumentLongCode only("cu1705");
  EXPECT_EQ(only.GetLongCode(), "cu1705");
  // Assigning a string replaces the whole code: the earlier "SHFE" must go, or the key would read
  // "SHFEal1705".
  code = std::string("al1705");
  EXPECT_EQ(code.m_strExchangeID, "");
  EXPECT_EQ(code.GetLongCode(), "al1705");
}

// The class name is the non-digit beginning of the instrument's name, with the product id as the
// fallback.
TEST(InstrumentClass, FromAnInstrument) {
  CInstrument f = Futures("rb1705", "rb");
  f.m_strName = "螺纹钢1705";
  CInstrumentClass c(&f);
  EXPECT_EQ(c.m_nProviderId, 2);
  EXPECT_EQ(c.m_nProductClass, '1');
  EXPECT_EQ(c.m_strProductId, "rb");
  EXPECT_EQ(c.m_strExchangeId, "SHFE");
  EXPECT_EQ(c.m_strInstrumentId, "rb1705");
  EXPECT_EQ(c.m_strInstrumentName, "螺纹钢");
  f.m_strName = "1705";  // no non-digit beginning: the product id
  EXPECT_EQ(CInstrumentClass(&f).m_strInstrumentName, "rb");
  CInstrument stock;
  stock.m_nType = ':';
  stock.m_strProduct = "A";
  stock.m_strName = "浦发银行";
  // For type ':' the name is not used, although it contains no digits at all, and the product id
  // "A" takes its place.
  EXPECT_EQ(CInstrumentClass(&stock).m_strInstrumentName, "A");
  CInstrumentClass d;
  EXPECT_EQ(d.m_nProviderId, -1);
  // The product class defaults to 0, unlike an instrument's type, which defaults to -1.
  EXPECT_EQ(d.m_nProductClass, 0);
}

TEST(Leg, ConstructionAndCopy) {
  // The cast selects the constructor that takes a framework pointer. Null is accepted and leaves
  // the ids at -1.
  CLeg empty(static_cast<Zelv::Dealcore::CFrameworkBase*>(nullptr));
  EXPECT_EQ(empty.m_nLegId, -1);
  EXPECT_EQ(empty.m_nInstrumentId, -1);
  EXPECT_EQ(empty.m_nParentId, -1);
  EXPECT_EQ(empty.m_pInstrument, nullptr);
  CInstrument ins = Futures("rb1705");
  ins.m_nParentId = 40;
  // The leg copies the ids and codes but keeps a bare pointer to the instrument. The instrument
  // lives on the stack here, so a leg must not delete it, and copies of the leg share the same
  // pointer.
  CLeg leg(&ins, 2.0);
  EXPECT_EQ(leg.m_dWeight, 2.0);
  EXPECT_EQ(leg.m_nInstrumentId, 5);
  EXPECT_EQ(leg.m_nParentId, 40);
  EXPECT_EQ(leg.m_strSymbol, "rb1705");
  EXPECT_EQ(leg.m_strExchangeID, "SHFE");
  EXPECT_EQ(leg.m_pInstrument, &ins);
  EXPECT_EQ(leg.m_pFramework, nullptr);
  leg.m_nLegId = 3;
  leg.m_nSide = '1';
  leg.m_bMain = true;
  CLeg copy(leg);
  EXPECT_EQ(copy.m_nLegId, 3);
  EXPECT_EQ(copy.m_nSide, '1');
  EXPECT_TRUE(copy.m_bMain);
  EXPECT_EQ(copy.m_pInstrument, &ins);
  empty = leg;
  EXPECT_EQ(empty.m_nLegId, 3);
  EXPECT_EQ(empty.m_strSymbol, "rb1705");
  CLeg none(nullptr, 1.0);
  // A null instrument is allowed as well and leaves the instrument id unset.
  EXPECT_EQ(none.m_nInstrumentId, -1);
}

}  // namespace
