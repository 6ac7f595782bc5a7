// The default commission, margin and slippage rules that every trade
// provider starts with.
#pragma once
#include "Dealcore/provider/Provider.h"

namespace Zelv::Dealcore {

// Commission by the instrument's product class: stocks by the stock rule
// (stamp tax + transfer fee + the larger of trade fee and minimum trade fee,
// by the side's block), options 0, everything else by the futures rule (the
// Buy block by offset flag, by money or by volume). No rate gives 0.
class CDefaultCommissionProvider : public CCommissionProvider {
 public:
  explicit CDefaultCommissionProvider(int clientType);
  CDefaultCommissionProvider(const CDefaultCommissionProvider&) = default;
  CDefaultCommissionProvider& operator=(const CDefaultCommissionProvider&) = default;
  ~CDefaultCommissionProvider() override;

  double CalcCommission(CInstrument& inst, CCommissionRate* pCommissionRate, double price, double volume,
                        int flag) override;
};

// Margin 0.
class CDefaultMarginProvider : public CMarginProvider {
 public:
  explicit CDefaultMarginProvider(int clientType);
  CDefaultMarginProvider(const CDefaultMarginProvider&) = default;
  CDefaultMarginProvider& operator=(const CDefaultMarginProvider&) = default;
  ~CDefaultMarginProvider() override;

  double CalcMargin(CInstrument& inst) override;
};

// Price 0.
class CDefaultSlippageProvider : public CSlippageProvider {
 public:
  explicit CDefaultSlippageProvider(int clientType);
  CDefaultSlippageProvider(const CDefaultSlippageProvider&) = default;
  CDefaultSlippageProvider& operator=(const CDefaultSlippageProvider&) = default;
  ~CDefaultSlippageProvider() override;

  double GetPrice(CTrade& trade) override;
};

}  // namespace Zelv::Dealcore
