/*
 * Fills the program's own records from Femas records: each Convert copies the common fields first,
 * and most then set the ones that need Femas rules. Orders also get a numeric key: zero or more
 * from the exchange's order id, below zero from the local one, so the two kinds cannot clash.
 * CFemasDataBaseHelper relies on that sign to move an order from its local key to its exchange
 * key.
 */
#include "Venuelink/Primitive/femas/FemasConvert.h"

#include <cstdint>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/Primitive/VendorFields.h"

namespace Zelv::Venuelink {

namespace {
// The number of a text's leading decimal digits (after spaces; 0 for none):
// the exact value while it has at most 18 significant digits; a longer run
// is folded (FNV-1a over its digits) into the range from 10^18 up, so exact
// values never collide and a long one can meet only another long one.
std::int64_t LeadingNumber(const std::string& text, bool* hasDigits) {
  constexpr std::int64_t kExactLimit = 1000000000000000000LL;  // 10^18
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t n = 0;
  int significant = 0;
  std::uint64_t hash = 14695981039346656037ULL;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
    // Leading zeros add nothing to the value, so "000123" counts three significant digits and
    // gives 123; the hash above still includes them.
    if (significant == 0 && text[i] == '0') continue;
    ++significant;
    if (significant <= 18) n = n * 10 + (text[i] - '0');
  }
  if (hasDigits) *hasDigits = any;
  if (significant <= 18) return n;
  // The remainder keeps the sum below INT64_MAX, so LocalOrderKey can negate it without overflow.
  return kExactLimit + static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(INT64_MAX - kExactLimit));
}
}  // namespace

CFemasConvert::~CFemasConvert() = default;

// "42" becomes -43, and a text without digits gives -1, which is still negative.
std::int64_t CFemasConvert::LocalOrderKey(const std::string& localOrderId) {
  return -1 - LeadingNumber(localOrderId, nullptr);
}

std::int64_t CFemasConvert::OrderKey(const std::string& exchangeOrderId, const std::string& localOrderId) {
  bool digits = false;
  std::int64_t n = LeadingNumber(exchangeOrderId, &digits);
  // A blank exchange id means there is no number from there yet; the local key stands in.
  if (!exchangeOrderId.empty() && exchangeOrderId.find_first_not_of(' ') != std::string::npos)
    return n;
  return LocalOrderKey(localOrderId);
}

void CFemasConvert::Convert(const CUstpFtdcOrderField& s, Dealcore::COrder& d) const {
  CopyOrderFields(s, d);
  d.m_dPrice = s.LimitPrice;
  // Reads the ids that CopyOrderFields has filled in, so that call must come first.
  d.m_nSpecialKey = OrderKey(d.m_strConfirmId, d.m_strOrigOrdId);
  d.m_strReportTime = d.m_strCreateTime;
  d.m_strInsertDate = d.m_strTradingDay;
}

void CFemasConvert::Convert(const CUstpFtdcInputOrderField& s, Dealcore::COrder& d) const {
  CopyOrderInputFields(s, d);
  d.m_dPrice = s.LimitPrice;
  // An input record is keyed by its local id alone, so its key is below zero.
  d.m_nSpecialKey = LocalOrderKey(d.m_strOrigOrdId);
}

void CFemasConvert::Convert(const CUstpFtdcTradeField& s, Dealcore::CTrade& d) const {
  CopyTradeFields(s, d);
  d.m_dPrice = s.TradePrice;
  d.m_strTransactDate = d.m_strTradingDay;
}

void CFemasConvert::Convert(const CUstpFtdcDepthMarketDataField& s, Dealcore::CDepthMarketData& d) const {
  CopyQuoteFields(s, d);
  d.m_strExchangeID = kFemasExchange;
}

void CFemasConvert::Convert(const CUstpFtdcRspInvestorPositionField& s, Dealcore::CPosition& d) const {
  CopyPositionFields(s, d);
  d.m_nLongShort = Zelv::Util::BuySellToLongShort(FieldCode(s.Direction), false);
  int today = s.Position - s.YdPosition;
  // 5 held with 2 from yesterday gives 3; 2 held with 4 from yesterday gives -2, which is stored
  // as 0.
  d.m_nTodayPosition = today > 0 ? today : 0;
}

void CFemasConvert::Convert(const CUstpFtdcRspInstrumentField& s, Dealcore::CInstrument& d) const {
  CopyInstrumentFields(s, d);
  d.m_nPutCall = FieldCode(s.OptionsType);
  d.m_dStrike = s.StrikePrice;
  d.m_strUnderlying = FieldText(s.UnderlyingInstrID);
}

void CFemasConvert::Convert(const CUstpFtdcRspInvestorAccountField& s, Dealcore::CTradingAccount& d) const {
  CopyAccountFields(s, d);
}

}  // namespace Zelv::Venuelink
