// Copies the members of the CTP records into the system's records. Members
// the mapping does not name keep the value the target already has (its
// constructor's, usually). Texts are read up to their NUL and never past
// their field; single-character codes are stored unchanged as ints ('0' is
// 48).
#pragma once
#include <cstddef>
#include <string>

#include "Venuelink/Primitive/VendorFields.h"
#include "ctp/CtpRecords.h"

namespace Zelv::Dealcore {
class CPositionDetail;
class CSettlementInfo;
class CExchangeStatus;
class CTradingMaxVolume;
class CMarginRate;
class CCommissionRate;
class CTradingParam;
}  // namespace Zelv::Dealcore

namespace Zelv::Venuelink {

// A fixed-width CTP text up to its NUL (the whole field when it has none).
template <std::size_t N>
std::string CtpText(const char (&field)[N]) {
  return FieldText(field);
}

// A CTP character code as the int the records keep.
inline int CtpCode(char c) { return FieldCode(c); }

class CCtpConvert {
 public:
  CCtpConvert() = default;
  virtual ~CCtpConvert();

  void Convert(const CThostFtdcOrderField& src, Dealcore::COrder& dst) const;
  void Convert(const CThostFtdcInputOrderField& src, Dealcore::COrder& dst) const;
  void Convert(const CThostFtdcTradeField& src, Dealcore::CTrade& dst) const;
  void Convert(const CThostFtdcInstrumentField& src, Dealcore::CInstrument& dst) const;
  void Convert(const CThostFtdcInvestorPositionField& src, Dealcore::CPosition& dst) const;
  void Convert(const CThostFtdcInvestorPositionDetailField& src, Dealcore::CPositionDetail& dst) const;
  void Convert(const CThostFtdcTradingAccountField& src, Dealcore::CTradingAccount& dst) const;
  void Convert(const CThostFtdcDepthMarketDataField& src, Dealcore::CDepthMarketData& dst) const;
  void Convert(const CThostFtdcSettlementInfoField& src, Dealcore::CSettlementInfo& dst) const;
  void Convert(const CThostFtdcInstrumentStatusField& src, Dealcore::CExchangeStatus& dst) const;
  void Convert(const CThostFtdcQueryMaxOrderVolumeField& src, Dealcore::CTradingMaxVolume& dst) const;
  // The instrument id, hedge flag and the four ratios.
  void Convert(const CThostFtdcInstrumentMarginRateField& src, Dealcore::CMarginRate& dst) const;
  // The instrument id and the buy columns; the sell columns are left alone.
  void Convert(const CThostFtdcInstrumentCommissionRateField& src, Dealcore::CCommissionRate& dst) const;
  // Broker, investor, margin price type, algorithm and currency (the
  // close-profit flag is not carried).
  void Convert(const CThostFtdcBrokerTradingParamsField& src, Dealcore::CTradingParam& dst) const;

  // The leading decimal digits of a text ("09:30:00" gives 9); 0 without any.
  static int LeadingNumber(const char* text, std::size_t size);
};

}  // namespace Zelv::Venuelink
