// Field mapping from the LTS securities broker records to the system's
// records. Texts are read up to their terminator and never past the field;
// prices that come as text keep their decimals.
#pragma once
#include <cstddef>
#include <string>

#include "Venuelink/Primitive/VendorFields.h"
#include "lts/LtsApi.h"

namespace Zelv::Venuelink {

class CLtsConvert {
 public:
  CLtsConvert() = default;
  virtual ~CLtsConvert();

  // Each answers false when a price text was not a number (the price is
  // then 0); everything else is converted either way.
  bool Convert(const CSecurityFtdcOrderField& src, Dealcore::COrder& dst) const;
  bool Convert(const CSecurityFtdcInputOrderField& src, Dealcore::COrder& dst) const;
  bool Convert(const CSecurityFtdcTradeField& src, Dealcore::CTrade& dst) const;
  void Convert(const CSecurityFtdcDepthMarketDataField& src, Dealcore::CDepthMarketData& dst) const;
  void Convert(const CSecurityFtdcInvestorPositionField& src, Dealcore::CPosition& dst) const;
  void Convert(const CSecurityFtdcInstrumentField& src, Dealcore::CInstrument& dst) const;
  void Convert(const CSecurityFtdcTradingAccountField& src, Dealcore::CTradingAccount& dst) const;

  // A decimal price text of a field of `size` bytes read with strtod:
  // "10.25" gives 10.25; an empty or non-numeric text gives 0 and false.
  static bool ReadPrice(const char* text, std::size_t size, double* price);
};

}  // namespace Zelv::Venuelink
