// zelv-sanitize: asan
#include "Dealcore/basedata/CommissionMarginRate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <sstream>
#include <string>

#include "Dealcore/util/Archive.h"

using Zelv::Dealcore::CCommissionRate;
using Zelv::Dealcore::CMarginRate;
using Zelv::Dealcore::CQueryCommissionRateItem;
using Zelv::Dealcore::CQueryMarginRateItem;
using Zelv::Util::CArchiveEx;
using Zelv::Util::CArchiveExceptionEx;

namespace {

// The sixteen values in field order.
double* Values(CCommissionRate& r, int i) {
  // The pointers lead into r, so writing through the result changes r itself. i must lie in 0..15,
  // since nothing checks it. This order gives the indexes in the other tests their meaning: open,
  // close and close-today pairs with by money on the even index and by volume on the odd one, then
  // two reserves, first for Buy and then for Sell.
  double* v[] = {&r.m_dBuyOpenRatioByMoney,        &r.m_dBuyOpenRatioByVolume,       &r.m_dBuyCloseRatioByMoney,
                 &r.m_dBuyCloseRatioByVolume,      &r.m_dBuyCloseTodayRatioByMoney,  &r.m_dBuyCloseTodayRatioByVolume,
                 &r.m_dBuyReserve1,                &r.m_dBuyReserve2,                &r.m_dSellOpenRatioByMoney,
                 &r.m_dSellOpenRatioByVolume,      &r.m_dSellCloseRatioByMoney,      &r.m_dSellCloseRatioByVolume,
                 &r.m_dSellCloseTodayRatioByMoney, &r.m_dSellCloseTodayRatioByVolume, &r.m_dSellReserve1,
                 &r.m_dSellReserve2};
  return v[i];
}

TEST(CommissionRate, DefaultsAndCopy) {
  CCommissionRate r;
  EXPECT_EQ(r.m_nProviderId, -1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(*Values(r, i), 0);
  r.m_nProviderId = 4;
  r.m_strInstrumentId = "rb";
  // A different value in each field makes a swapped or dropped field visible after the copy.
  // Halves are exact in binary, so plain equality is enough.
  for (int i = 0; i < 16; ++i) *Values(r, i) = i + 0.5;
  CCommissionRate c(r);
  EXPECT_EQ(c.m_nProviderId, 4);
  EXPECT_EQ(c.m_strInstrumentId, "rb");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(*Values(c, i), i + 0.5);
  CMarginRate m;
  EXPECT_EQ(m.m_nProviderId, -1);
  EXPECT_EQ(m.m_nInstrumentId, 0);
  m.m_nProviderId = 9;
  m.m_dShortMarginRatioByVolume = 3;
  CMarginRate mc;
  // Assigns onto an object that was already built, where CCommissionRate above was copied by its
  // constructor.
  mc = m;
  EXPECT_EQ(mc.m_nProviderId, 9);
  EXPECT_EQ(mc.m_dShortMarginRatioByVolume, 3);
}

TEST(CommissionRate, BlocksAndHowTheFeeIsComputed) {
  // index of the values set (in field order, Buy block 0-7, Sell 8-15) ->
  // have buy data, by money, have sell data, sell by money
  struct Case {
    const char* name;
    // Indexes into Values. Each listed field gets the same value and the others keep their default
    // of 0.
    std::initializer_list<int> set;
    double value;
    bool haveBuy, buyByMoney, haveSell, sellByMoney;
  } cases[] = {
      {"nothing", {}, 1, false, false, false, false},
      {"close by volume only", {3}, 1, true, false, false, false},
      {"open by volume decides before close by money", {1, 2}, 1, true, false, false, false},
      {"open by money", {0, 1}, 1, true, true, false, false},
      {"close today by money", {4}, 1, true, true, false, false},
      {"reserves are not looked at", {6, 7, 14, 15}, 1, false, false, false, false},
      {"negative values are not present", {0, 3, 8}, -0.5, false, false, false, false},
      {"DBL_MIN is not present", {0}, DBL_MIN, false, false, false, false},
      {"sell block", {9, 10}, 1, false, false, true, false},
      {"sell block by money", {12}, 1, false, false, true, true},
  };
  for (const Case& c : cases) {
    CCommissionRate r;
    // Whether a value counts as present depends on its size: 1 does, while 0, -0.5 and DBL_MIN do
    // not.
    for (int i : c.set) *Values(r, i) = c.value;
    EXPECT_EQ(r.HaveBuyData(), c.haveBuy) << c.name;
    // The first pair holding a value decides. With {1, 2} the open pair has only a by-volume
    // value, so the answer is false although index 2 holds a close ratio by money. With {4} the
    // open and close pairs are empty, and close today by money gives true.
    EXPECT_EQ(r.BuyCalcByMoney(), c.buyByMoney) << c.name;
    EXPECT_EQ(r.HaveSellData(), c.haveSell) << c.name;
    EXPECT_EQ(r.SellCalcByMoney(), c.sellByMoney) << c.name;
  }
}

TEST(CommissionRate, Getters) {
  CCommissionRate r;
  // The value names its source: a getter that answers 103 has read index 3.
  for (int i = 0; i < 16; ++i) *Values(r, i) = 100 + i;
  struct Case {
    // '1' and '4' share the close pair and '3' reads the close-today pair. '2', '/' (the character
    // just before '0') and 0 have no pair and give 0 for both getters.
    int flag;
    double byMoney, byVolume;
  } futures[] = {{'0', 100, 101}, {'1', 102, 103}, {'4', 102, 103}, {'3', 104, 105}, {'2', 0, 0}, {'/', 0, 0}, {0, 0, 0}};
  for (const Case& c : futures) {
    // All expected values lie in 100..105, so these getters read the Buy block even for the
    // closing flags.
    EXPECT_EQ(r.GetCommissionRateByMoney(c.flag), c.byMoney) << c.flag;
    EXPECT_EQ(r.GetCommissionRateByVol(c.flag), c.byVolume) << c.flag;
  }
  // Stock getters: '0' reads the Buy block, any other side the Sell block.
  for (int side : {int{'0'}, int{'1'}, 0}) {
    // The Sell block starts eight fields later, hence 108. The integer 0 is not the character '0'
    // and therefore selects Sell.
    const double base = side == '0' ? 100 : 108;
    EXPECT_EQ(r.GetStampTaxRateByMoney(side), base + 0);
    EXPECT_EQ(r.GetStampTaxRateByVolume(side), base + 1);
    EXPECT_EQ(r.GetTransferFeeRateByMoney(side), base + 2);
    EXPECT_EQ(r.GetTransferFeeRateByVolume(side), base + 3);
    EXPECT_EQ(r.GetTradeFeeByMoney(side), base + 4);
    EXPECT_EQ(r.GetTradeFeeByVolume(side), base + 5);
    // For stocks the two reserve fields carry data: the first is the margin ratio by money and the
    // second the minimum trade fee. They cannot be treated as spare.
    EXPECT_EQ(r.GetMarginByMoney(side), base + 6);
    EXPECT_EQ(r.GetMinTradeFee(side), base + 7);
  }
}

TEST(CommissionRate, ArchiveForm) {
  CCommissionRate r;
  r.m_nProviderId = 5;
  r.m_strInstrumentId = "IF1606";
  r.m_strExchangeId = "CFFEX";
  for (int i = 0; i < 16; ++i) *Values(r, i) = 0.25 * (i + 1);
  std::stringstream stream;
  CArchiveEx store(stream, true);
  r.Serialize(store);
  const std::string bytes = stream.str();
  // Each text is a 4-byte length and its characters: (4 + 6) + (4 + 5) = 19 bytes. Sixteen doubles
  // add 128, which makes 147 and leaves no room for the provider id.
  ASSERT_EQ(bytes.size(), 147u);
  std::int32_t n;
  // memcpy is used because the fields are packed without padding, so later ones such as the double
  // at offset 19 are not aligned.
  std::memcpy(&n, bytes.data(), 4);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(bytes.substr(4, 6), "IF1606");
  std::memcpy(&n, bytes.data() + 10, 4);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(bytes.substr(14, 5), "CFFEX");
  double first, last;
  std::memcpy(&first, bytes.data() + 19, 8);
  // The last double starts at 19 + 15 * 8 = 139.
  std::memcpy(&last, bytes.data() + 139, 8);
  EXPECT_EQ(first, 0.25);
  EXPECT_EQ(last, 4.0);

  CCommissionRate back;
  // A marker that differs from both the default -1 and the stored object's 5. It has to survive,
  // because loading does not touch the provider id.
  back.m_nProviderId = 77;
  // Reads the same stream from its start: str() above only copied the bytes and did not move the
  // read position.
  CArchiveEx load(stream, false);
  back.Serialize(load);
  EXPECT_EQ(back.m_nProviderId, 77);
  EXPECT_EQ(back.m_strInstrumentId, "IF1606");
  EXPECT_EQ(back.m_strExchangeId, "CFFEX");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(*Values(back, i), 0.25 * (i + 1));
}

TEST(CommissionRate, TruncatedArchiveThrows) {
  CCommissionRate r;
  r.m_strInstrumentId = "IF1606";
  r.m_strExchangeId = "CFFEX";
  std::stringstream full;
  CArchiveEx store(full, true);
  r.Serialize(store);
  // The cuts fall before the first length, between the two texts, between the texts and the first
  // double, and one byte before the end of the last double.
  for (std::size_t cut : {0u, 10u, 19u, 146u}) {
    std::stringstream part(full.str().substr(0, cut));
    CArchiveEx load(part, false);
    CCommissionRate back;
    EXPECT_THROW(back.Serialize(load), CArchiveExceptionEx) << cut;
  }
}

TEST(MarginRate, ArchiveForm) {
  CMarginRate m;
  m.m_nProviderId = 3;
  m.m_nInstrumentId = 12;
  m.m_strInstrumentId = "rb1705";
  m.m_strExchangeId = "SHFE";
  m.m_nHedgeFlag = '1';
  m.m_dLongMarginRatioByMoney = 0.07;
  m.m_dLongMarginRatioByVolume = 1;
  m.m_dShortMarginRatioByMoney = 0.08;
  m.m_dShortMarginRatioByVolume = 2;
  std::stringstream stream;
  CArchiveEx store(stream, true);
  m.Serialize(store);
  // Two texts with their lengths, 4 bytes for the hedge flag and four doubles: 54 bytes. Neither
  // of the two ids is written.
  EXPECT_EQ(stream.str().size(), 4u + 6 + 4 + 4 + 4 + 32);
  CMarginRate back;
  CArchiveEx load(stream, false);
  back.Serialize(load);
  // The stored object had 3 and 12 here. The loaded one keeps its defaults, as the ids are not
  // part of the archive form.
  EXPECT_EQ(back.m_nProviderId, -1);
  EXPECT_EQ(back.m_nInstrumentId, 0);
  EXPECT_EQ(back.m_strInstrumentId, "rb1705");
  EXPECT_EQ(back.m_strExchangeId, "SHFE");
  EXPECT_EQ(back.m_nHedgeFlag, '1');
  // 0.07 has no exact binary form, but the stored double comes back unchanged, so no tolerance is
  // needed.
  EXPECT_EQ(back.m_dLongMarginRatioByMoney, 0.07);
  EXPECT_EQ(back.m_dLongMarginRatioByVolume, 1);
  EXPECT_EQ(back.m_dShortMarginRatioByMoney, 0.08);
  EXPECT_EQ(back.m_dShortMarginRatioByVolume, 2);
}

TEST(QueryRateItem, BoundedCodesAndOrder) {
  CQueryMarginRateItem empty;
  // Checks the whole buffer, not just the first character.
  for (char c : empty.m_szInstrumentId) EXPECT_EQ(c, 0);
  EXPECT_EQ(empty.m_nHedgeFlag, 0);
  CQueryMarginRateItem a("rb1705", '1');
  EXPECT_STREQ(a.m_szInstrumentId, "rb1705");
  EXPECT_EQ(a.m_nHedgeFlag, '1');
  const std::string longCode(60, 'x');
  CQueryMarginRateItem tooLong(longCode, '3');
  // A code of 60 characters is cut to 39 and still ends with a terminator, without which strlen
  // would run on.
  EXPECT_EQ(std::strlen(tooLong.m_szInstrumentId), 39u);
  CQueryCommissionRateItem c(longCode);
  EXPECT_EQ(std::strlen(c.m_szInstrumentId), 39u);
  // Same code, other hedge flag: the same item.
  CQueryMarginRateItem b("rb1705", '3');
  // Neither item is less than the other, so an ordered set or map using this operator would treat
  // both as one key.
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(CQueryMarginRateItem("cu1705", '1') < a);
  // A code that is a prefix of another sorts before it.
  EXPECT_TRUE(CQueryCommissionRateItem("rb") < CQueryCommissionRateItem("rb1705"));
  // Bytes compare unsigned: a GBK byte sorts after ASCII.
  EXPECT_TRUE(CQueryCommissionRateItem("z") < CQueryCommissionRateItem("\xb0\xa1"));
  CQueryMarginRateItem copy;
  copy = b;
  EXPECT_STREQ(copy.m_szInstrumentId, "rb1705");
  // The flag takes no part in the ordering, but assignment still copies it.
  EXPECT_EQ(copy.m_nHedgeFlag, '3');
}

}  // namespace
