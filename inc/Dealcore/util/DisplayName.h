// Display-name tables: the Chinese (GBK) texts of the exchange APIs' one-
// character codes, as constant tables of fixed-width rows in code order.
// The tables are defined once, in Dealcore, so that their texts are GBK
// whatever character set the including library is compiled with.
#pragma once
#include <string_view>

namespace Zelv::Dealcore {

struct CDisplayNameTable {
  int nFirstCode;      // the code of row 0
  int nRowWidth;       // bytes per row, the text padded with zero bytes
  int nRowCount;
  const char* pRows;   // nRowCount * nRowWidth bytes

  // The text of a code; "" for a code outside the table (never null, never
  // read outside the rows).
  const char* Name(int code) const;
  // The code whose text equals `text` exactly; -1 when there is none.
  int Find(std::string_view text) const;
};

// Shared tables.
extern const CDisplayNameTable g_TimeConditionNames;       // '1'..'6'
extern const CDisplayNameTable g_ExchangeStatusShortNames; // '0'..'7'
extern const CDisplayNameTable g_ProductClassNames;        // '1'..'='
extern const CDisplayNameTable g_HedgeFlagNames;           // '1'..'3'
extern const CDisplayNameTable g_OptionTypeNames;          // '0' not an option, '1' call, '2' put
extern const CDisplayNameTable g_ParkedOrderStatusNames;   // '1'..'3'
extern const CDisplayNameTable g_InstrumentStatusNames;    // '0'..'7'
extern const CDisplayNameTable g_OpenCloseNames;           // '/'..'4'
extern const CDisplayNameTable g_PositionDirectionNames;   // '1'..'4'
extern const CDisplayNameTable g_VolumeConditionNames;     // '1'..'3'
extern const CDisplayNameTable g_SideNames;                // '0'..'1'

// Tables of single record classes.
extern const CDisplayNameTable g_ExecutionReportTypeNames; // 0..12
extern const CDisplayNameTable g_ExchangeCodeNames;        // 0..7, the exchange index
extern const CDisplayNameTable g_ConditionCompareNames;    // 0..3
extern const CDisplayNameTable g_ConditionPriceFieldNames; // 0..2

}  // namespace Zelv::Dealcore
