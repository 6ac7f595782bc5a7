// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Dealcore/util/DisplayName.h"
#include "wincompat/Codepage.h"

using namespace Zelv::Dealcore;

namespace {

// This file is compiled to GBK like the library, so the literals compare
// byte for byte.
TEST(DisplayName, KnownCodes) {
  // Codes are plain ints because some tables are keyed by characters and others by small numbers.
  // '1' here means 49, while the execution report, exchange code and condition tables count from
  // 0.
  struct Case {
    const CDisplayNameTable* table;
    int code;
    const char* text;
  } cases[] = {
      {&g_TimeConditionNames, '1', "立即完成，否则撤销"},
      {&g_TimeConditionNames, '6', "集合竞价有效"},
      {&g_ExchangeStatusShortNames, '0', "开盘前"},
      {&g_ExchangeStatusShortNames, '3', "集合中"},
      {&g_ExchangeStatusShortNames, '4', "集合中"},
      {&g_ExchangeStatusShortNames, '5', "集合中"},
      {&g_ExchangeStatusShortNames, '7', "未知"},
      {&g_ProductClassNames, '1', "期货"},
      {&g_ProductClassNames, '7', "证券B股"},
      {&g_ProductClassNames, '8', "ETF"},
      {&g_ProductClassNames, ';', "债券"},
      {&g_ProductClassNames, '=', "自定义价差"},
      {&g_HedgeFlagNames, '1', "投机"},
      {&g_HedgeFlagNames, '3', "套保"},
      {&g_OptionTypeNames, '0', "非期权"},
      {&g_OptionTypeNames, '1', "看涨期权"},
      {&g_OptionTypeNames, '2', "看跌期权"},
      {&g_ParkedOrderStatusNames, '1', "未发出"},
      {&g_ParkedOrderStatusNames, '3', "已删除"},
      {&g_InstrumentStatusNames, '2', "连续交易"},
      {&g_InstrumentStatusNames, '4', "集合竞价价格平衡"},
      {&g_InstrumentStatusNames, '7', "未知状态"},
      {&g_OpenCloseNames, '/', "自动开平"},
      {&g_OpenCloseNames, '0', "开仓"},
      {&g_OpenCloseNames, '1', "平仓"},
      {&g_OpenCloseNames, '2', "强平"},
      {&g_OpenCloseNames, '3', "平今"},
      {&g_OpenCloseNames, '4', "平昨"},
      {&g_PositionDirectionNames, '1', "净持仓"},
      {&g_PositionDirectionNames, '2', "多头"},
      {&g_PositionDirectionNames, '4', "备兑"},
      {&g_VolumeConditionNames, '1', "任何数量"},
      {&g_VolumeConditionNames, '3', "全部数量"},
      {&g_SideNames, '0', "买"},
      {&g_SideNames, '1', "卖"},
      {&g_ExecutionReportTypeNames, 0, "报单未发出"},
      {&g_ExecutionReportTypeNames, 4, "报单部分成交"},
      {&g_ExecutionReportTypeNames, 8, "撤单成功"},
      {&g_ExecutionReportTypeNames, 12, "改单被拒绝"},
      {&g_ExchangeCodeNames, 0, "shfe"},
      {&g_ExchangeCodeNames, 3, "cffex"},
      {&g_ExchangeCodeNames, 7, "simex"},
      {&g_ConditionCompareNames, 0, ">"},
      {&g_ConditionCompareNames, 1, "≧"},
      {&g_ConditionCompareNames, 3, "≦"},
      {&g_ConditionPriceFieldNames, 0, "最新价"},
      {&g_ConditionPriceFieldNames, 2, "卖一价"},
  };
  // Several codes may share one text ('3', '4' and '5' of the short exchange status do), so a
  // lookup by code is exact but the text alone does not tell the code.
  for (auto& c : cases) EXPECT_STREQ(c.table->Name(c.code), c.text) << c.code;
  // The texts are GBK: the same as UTF-8 texts converted with iconv.
  auto gbk = [](const char8_t* utf8) { return wincompat::Utf8ToGbk(reinterpret_cast<const char*>(utf8)); };
  // A u8 literal stays UTF-8 whatever charset the compiler writes narrow literals in. The loop
  // above would still pass if test and library were both built with the same wrong charset; these
  // conversions would not.
  EXPECT_EQ(g_OpenCloseNames.Name('0'), gbk(u8"开仓"));
  EXPECT_EQ(g_ConditionCompareNames.Name(1), gbk(u8"≧"));
  EXPECT_EQ(g_ConditionCompareNames.Name(3), gbk(u8"≦"));
  EXPECT_EQ(g_TimeConditionNames.Name('1'), gbk(u8"立即完成，否则撤销"));
}

// A table covers one unbroken run of codes, from nFirstCode up to but not including nFirstCode +
// nRowCount. Outside it Name must give an empty string and not a null pointer, so a result can be
// used as text without a check.
TEST(DisplayName, CodesOutsideEveryTableGiveEmptyText) {
  const CDisplayNameTable* tables[] = {
      &g_TimeConditionNames,     &g_ExchangeStatusShortNames, &g_ProductClassNames,     &g_HedgeFlagNames,
      &g_OptionTypeNames,        &g_ParkedOrderStatusNames,   &g_InstrumentStatusNames, &g_OpenCloseNames,
      &g_PositionDirectionNames, &g_VolumeConditionNames,     &g_SideNames,             &g_ExecutionReportTypeNames,
      &g_ExchangeCodeNames,      &g_ConditionCompareNames,    &g_ConditionPriceFieldNames,
  };
  for (auto* t : tables) {
    // The first two probes are the nearest misses on either side, -1 and 13 for the execution
    // report types. INT_MIN matters because subtracting a first code such as '0' (48) from it
    // overflows int, so a range check must not rest on that difference.
    const int outside[] = {t->nFirstCode - 1, t->nFirstCode + t->nRowCount, 0, -1, 'z', INT_MIN, INT_MAX};
    for (int code : outside) {
      if (code >= t->nFirstCode && code < t->nFirstCode + t->nRowCount) continue;  // 0 is a code of some tables
      const char* name = t->Name(code);
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, "") << "first " << t->nFirstCode << " code " << code;
    }
    // Every row inside holds a text that ends inside its row.
    for (int row = 0; row < t->nRowCount; ++row) {
      const char* name = t->Name(t->nFirstCode + row);
      // Rows between the known codes need a text too, so an empty result means that the code lies
      // outside the table and not that a row was left blank.
      EXPECT_GT(std::strlen(name), 0u);
      // Strictly less leaves room for the terminator: a three-character GBK text takes 6 bytes and
      // needs a row of at least 7.
      EXPECT_LT(std::strlen(name), static_cast<std::size_t>(t->nRowWidth));
    }
  }
  // The number 0 is not the character '0' (48), which is a valid code here. A zeroed field
  // therefore shows as empty and not as an opening trade.
  EXPECT_STREQ(g_OpenCloseNames.Name(0), "");
  EXPECT_STREQ(g_OpenCloseNames.Name(-1), "");
  EXPECT_STREQ(g_ExecutionReportTypeNames.Name(-1), "");
  EXPECT_STREQ(g_ExecutionReportTypeNames.Name(13), "");
}

// Find matches the whole text with case, and answers -1 for a miss, including the empty text that
// Name gives for unknown codes.
TEST(DisplayName, FindGivesTheCode) {
  struct Case {
    const CDisplayNameTable* table;
    const char* text;
    int code;
  } cases[] = {
      {&g_ExchangeCodeNames, "shfe", 0}, {&g_ExchangeCodeNames, "cffex", 3}, {&g_ExchangeCodeNames, "simex", 7},
      {&g_ExchangeCodeNames, "CFFEX", -1}, {&g_ExchangeCodeNames, "cffe", -1}, {&g_ExchangeCodeNames, "", -1},
      {&g_ExchangeStatusShortNames, "集合中", '3'}, {&g_OpenCloseNames, "平今", '3'},
  };
  // With duplicate texts the lowest code wins: Name('5') and Name('3') are the same text, and Find
  // turns it back into '3'. So Name followed by Find does not always return the code it began
  // with.
  for (auto& c : cases) EXPECT_EQ(c.table->Find(c.text), c.code) << c.text;
}

}  // namespace
