// Field mapping from the Femas broker records to the system's records.
// Texts are read up to their terminator and never past the field.
#pragma once
#include <cstdint>
#include <string>

#include "Venuelink/Primitive/VendorFields.h"
#include "femas/FemasApi.h"

namespace Zelv::Venuelink {

// The one exchange the Femas adapter serves.
constexpr const char* kFemasExchange = "CFFEX";

class CFemasConvert {
 public:
  CFemasConvert() = default;
  virtual ~CFemasConvert();

  // The order's row key. Orders with an exchange order id are keyed by it
  // (read as a decimal number); an order still waiting for the exchange is
  // keyed by its local order id, as a negative number so that it can never
  // share a row with an order the exchange numbered (see OrderKey).
  void Convert(const CUstpFtdcOrderField& src, Dealcore::COrder& dst) const;
  // A refused insert: the order as it was sent, keyed by its local order id.
  void Convert(const CUstpFtdcInputOrderField& src, Dealcore::COrder& dst) const;
  void Convert(const CUstpFtdcTradeField& src, Dealcore::CTrade& dst) const;
  // Exchange id "CFFEX" always.
  void Convert(const CUstpFtdcDepthMarketDataField& src, Dealcore::CDepthMarketData& dst) const;
  // Today's position is the position minus yesterday's, never below 0.
  void Convert(const CUstpFtdcRspInvestorPositionField& src, Dealcore::CPosition& dst) const;
  void Convert(const CUstpFtdcRspInstrumentField& src, Dealcore::CInstrument& dst) const;
  void Convert(const CUstpFtdcRspInvestorAccountField& src, Dealcore::CTradingAccount& dst) const;

  // The row key of an order: the exchange order id as a number when there
  // is one (0 when it has no digits), else -1 - (local id as a number). The
  // whole 64-bit value is kept (ids of up to 18 digits are exact).
  static std::int64_t OrderKey(const std::string& exchangeOrderId, const std::string& localOrderId);
  // The key an order had while it waited for the exchange.
  static std::int64_t LocalOrderKey(const std::string& localOrderId);
};

}  // namespace Zelv::Venuelink
