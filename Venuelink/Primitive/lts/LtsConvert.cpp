#include "Venuelink/Primitive/lts/LtsConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Venuelink/Primitive/VendorFields.h"

namespace Zelv::Venuelink {

CLtsConvert::~CLtsConvert() = default;

bool CLtsConvert::ReadPrice(const char* text, std::size_t size, double* price) {
  *price = 0;
  std::string s(text, strnlen(text, size));
  const char* begin = s.c_str();
  while (*begin == ' ') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  if (end == begin || (end && *end) || !std::isfinite(v)) return false;
  *price = v;
  return true;
}

bool CLtsConvert::Convert(const CSecurityFtdcInputOrderField& s, Dealcore::COrder& d) const {
  CopyOrderInputFields(s, d);
  return ReadPrice(s.LimitPrice, sizeof s.LimitPrice, &d.m_dPrice);
}

bool CLtsConvert::Convert(const CSecurityFtdcOrderField& s, Dealcore::COrder& d) const {
  CopyOrderFields(s, d);
  bool ok = ReadPrice(s.LimitPrice, sizeof s.LimitPrice, &d.m_dPrice);
  // A market order carries no price text.
  return ok || s.LimitPrice[0] == '\0';
}

bool CLtsConvert::Convert(const CSecurityFtdcTradeField& s, Dealcore::CTrade& d) const {
  CopyTradeFields(s, d);
  return ReadPrice(s.Price, sizeof s.Price, &d.m_dPrice);
}

void CLtsConvert::Convert(const CSecurityFtdcDepthMarketDataField& s, Dealcore::CDepthMarketData& d) const {
  // The volumes come as doubles.
  CopyQuoteFields(s, d);
}

void CLtsConvert::Convert(const CSecurityFtdcInvestorPositionField& s, Dealcore::CPosition& d) const {
  CopyPositionFields(s, d);
  // The record's yesterday's position is the day's opening figure: the
  // earlier days' shares still held are the position less today's (closes
  // of earlier shares leave it as it was). A record without a position
  // total counts today's and yesterday's.
  if (s.Position > 0 && s.TodayPosition >= 0 && s.Position >= s.TodayPosition) {
    d.m_nYdPosition = s.Position - s.TodayPosition;
    d.m_nTotalPosition = s.Position;
  } else {
    d.m_nTotalPosition = s.TodayPosition + s.YdPosition;
  }
}

void CLtsConvert::Convert(const CSecurityFtdcInstrumentField& s, Dealcore::CInstrument& d) const {
  CopyInstrumentFields(s, d);
  // The LTS A-share class '6' is the system's ':'; the others are the same.
  if (s.ProductClass == '6') d.m_nType = ':';
}

void CLtsConvert::Convert(const CSecurityFtdcTradingAccountField& s, Dealcore::CTradingAccount& d) const {
  CopyAccountFields(s, d);
}

}  // namespace Zelv::Venuelink
