#include "Dealcore/provider/DefaultProvider.h"

#include <algorithm>
#include <cfloat>

#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/util/Common.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

namespace {

// A rate value counts when it is greater than DBL_MIN (negative ones do not).
bool Present(double v) { return v > DBL_MIN; }

// Futures: only the Buy block, by offset flag. A fee is the traded value
// times the rate by money plus the lots times the rate by volume; a rate
// that is not present adds nothing.
double FuturesCommission(const CInstrument& inst, const CCommissionRate& r, double price, double volume, int flag) {
  const double byMoney = r.GetCommissionRateByMoney(flag), byVolume = r.GetCommissionRateByVol(flag);
  double fee = 0;
  if (Present(byMoney)) fee += price * volume * inst.m_dFactor * byMoney;
  if (Present(byVolume)) fee += byVolume * volume;
  return fee;
}

// One part of a stock fee: a by-volume value of 1 or more is per share,
// otherwise a present by-money value applies to the traded value.
double StockPart(double byVolume, double byMoney, double price, double volume, double factor) {
  if (byVolume >= 1) return byVolume * volume;
  if (Present(byMoney)) return byMoney * price * volume * factor;
  return 0;
}

// Stocks: the side's block; stamp tax + transfer fee + the larger of the
// trade fee and the minimum trade fee.
double StockCommission(const CInstrument& inst, const CCommissionRate& r, double price, double volume, int side) {
  bool haveData = side == '0' ? r.HaveBuyData() : r.HaveSellData();
  if (!haveData) return 0;
  double factor = inst.m_dFactor;
  double stampTax =
      StockPart(r.GetStampTaxRateByVolume(side), r.GetStampTaxRateByMoney(side), price, volume, factor);
  double transferFee =
      StockPart(r.GetTransferFeeRateByVolume(side), r.GetTransferFeeRateByMoney(side), price, volume, factor);
  double tradeFee = StockPart(r.GetTradeFeeByVolume(side), r.GetTradeFeeByMoney(side), price, volume, factor);
  return stampTax + transferFee + std::max(tradeFee, r.GetMinTradeFee(side));
}

}  // namespace

CDefaultCommissionProvider::CDefaultCommissionProvider(int clientType) : CCommissionProvider(clientType) {}

CDefaultCommissionProvider::~CDefaultCommissionProvider() = default;

double CDefaultCommissionProvider::CalcCommission(CInstrument& inst, CCommissionRate* pCommissionRate, double price,
                                                  double volume, int flag) {
  if (Zelv::Util::IsOptionType(inst.m_nType)) return 0;
  // No rate yet is the normal case before the broker's answers arrive.
  if (pCommissionRate == nullptr) return 0;
  ZELV_ASSERT(inst.m_dFactor > 0 && pCommissionRate);
  if (Zelv::Util::IsStockType(inst.m_nType)) return StockCommission(inst, *pCommissionRate, price, volume, flag);
  return FuturesCommission(inst, *pCommissionRate, price, volume, flag);
}

CDefaultMarginProvider::CDefaultMarginProvider(int clientType) : CMarginProvider(clientType) {}

CDefaultMarginProvider::~CDefaultMarginProvider() = default;

double CDefaultMarginProvider::CalcMargin(CInstrument& /*inst*/) { return 0; }

CDefaultSlippageProvider::CDefaultSlippageProvider(int clientType) : CSlippageProvider(clientType) {}

CDefaultSlippageProvider::~CDefaultSlippageProvider() = default;

double CDefaultSlippageProvider::GetPrice(CTrade& /*trade*/) { return 0; }

}  // namespace Zelv::Dealcore
