// The texts are GBK: this library is compiled with the GBK execution charset.
#include "Dealcore/util/DisplayName.h"

#include <cstring>

namespace Zelv::Dealcore {

// The row is the code's distance from nFirstCode, widened to 64 bits so that extreme codes cannot
// overflow. With first code '1' (49), '3' (51) gives row 2, 当日有效 in kTimeCondition. A code outside
// the table gives an empty string, not null.
const char* CDisplayNameTable::Name(int code) const {
  long long row = static_cast<long long>(code) - nFirstCode;
  if (row < 0 || row >= nRowCount) return "";
  return pRows + row * nRowWidth;
}

// Scans from row 0, so the first of several equal texts wins: 集合中 fills rows 3 to 5 of
// kExchangeStatusShort, and Find gives '3' for it, though Name also returns it for '4' and '5'.
int CDisplayNameTable::Find(std::string_view text) const {
  for (int row = 0; row < nRowCount; ++row) {
    const char* p = pRows + static_cast<long long>(row) * nRowWidth;
    // strnlen stops at the padding or at the row's end, so a shorter text that merely begins a row
    // does not match.
    if (std::string_view(p, ::strnlen(p, static_cast<std::size_t>(nRowWidth))) == text) return nFirstCode + row;
  }
  return -1;
}

namespace {

// Every row keeps at least one terminating zero byte: a text that does not fit
// its row width fails to compile.
template <std::size_t W, std::size_t N>
constexpr CDisplayNameTable MakeTable(int first, const char (&rows)[N][W]) {
  // The table keeps a pointer to the rows, not a copy, so the array must live as long as the table
  // does; the arrays below have static storage.
  return CDisplayNameTable{first, static_cast<int>(W), static_cast<int>(N), &rows[0][0]};
}

// A text's position is its code, so inserting or reordering rows shifts every code after it. The
// longest text here takes 18 bytes in GBK plus the terminator, within 20.
const char kTimeCondition[][20] = {"立即完成，否则撤销", "本节有效", "当日有效", "指定日期前有效", "撤销前有效", "集合竞价有效"};
const char kExchangeStatusShort[][20] = {"开盘前", "非交易", "交易中", "集合中", "集合中", "集合中", "已收盘", "未知"};
// Thirteen rows from '1' run past '9' in character order: 证券A股 is ':' and 自定义价差 is '='.
const char kProductClass[][12] = {"期货", "期货期权", "组合",   "即期", "期转现", "现货期权", "证券B股",
                                  "ETF",  "ETF申赎",  "证券A股", "债券", "合成",   "自定义价差"};
const char kHedgeFlag[][6] = {"投机", "套利", "套保"};
const char kOptionType[][10] = {"非期权", "看涨期权", "看跌期权"};
const char kParkedOrderStatus[][8] = {"未发出", "已发出", "已删除"};
const char kInstrumentStatus[][20] = {"开盘前",       "非交易",       "连续交易", "集合竞价报单",
                                      "集合竞价价格平衡", "集合竞价撮合", "收盘",     "未知状态"};
const char kOpenClose[][10] = {"自动开平", "开仓", "平仓", "强平", "平今", "平昨"};
const char kPositionDirection[][8] = {"净持仓", "多头", "空头", "备兑"};
const char kVolumeCondition[][10] = {"任何数量", "最小数量", "全部数量"};
const char kSide[][6] = {"买", "卖"};
const char kExecutionReportType[][16] = {"报单未发出", "报单未回报", "报单被接受", "报单被拒绝", "报单部分成交",
                                         "报单全部成交", "报单已过期", "撤单未回报", "撤单成功", "改单未回报",
                                         "改单成功",   "撤单被拒绝", "改单被拒绝"};
const char kExchangeCode[][10] = {"shfe", "dce", "czce", "cffex", "ine", "sse", "sze", "simex"};
const char kConditionCompare[][8] = {">", "≧", "<", "≦"};
const char kConditionPriceField[][8] = {"最新价", "买一价", "卖一价"};

}  // namespace

const CDisplayNameTable g_TimeConditionNames = MakeTable('1', kTimeCondition);
const CDisplayNameTable g_ExchangeStatusShortNames = MakeTable('0', kExchangeStatusShort);
const CDisplayNameTable g_ProductClassNames = MakeTable('1', kProductClass);
const CDisplayNameTable g_HedgeFlagNames = MakeTable('1', kHedgeFlag);
const CDisplayNameTable g_OptionTypeNames = MakeTable('0', kOptionType);
const CDisplayNameTable g_ParkedOrderStatusNames = MakeTable('1', kParkedOrderStatus);
const CDisplayNameTable g_InstrumentStatusNames = MakeTable('0', kInstrumentStatus);
// '/' is the character just before '0', so 自动开平 is '/', 开仓 is '0' and 平昨 is '4'.
const CDisplayNameTable g_OpenCloseNames = MakeTable('/', kOpenClose);
const CDisplayNameTable g_PositionDirectionNames = MakeTable('1', kPositionDirection);
const CDisplayNameTable g_VolumeConditionNames = MakeTable('1', kVolumeCondition);
const CDisplayNameTable g_SideNames = MakeTable('0', kSide);
// From here the codes are plain integers from 0, not digit characters: '0' is 48 and lies beyond
// these tables.
const CDisplayNameTable g_ExecutionReportTypeNames = MakeTable(0, kExecutionReportType);
const CDisplayNameTable g_ExchangeCodeNames = MakeTable(0, kExchangeCode);
const CDisplayNameTable g_ConditionCompareNames = MakeTable(0, kConditionCompare);
const CDisplayNameTable g_ConditionPriceFieldNames = MakeTable(0, kConditionPriceField);

}  // namespace Zelv::Dealcore
