// How a replacement order is priced when no replacement is given.
#pragma once

namespace Zelv::Dealcore {

class ReplaceOrderMethod {
 public:
  int m_nKind = 0;    // 0 from the last price, 1 from the order's price
  int m_nEnable = 0;  // kind 0 applies only when positive
  int m_nTicks = 0;   // ticks added for a buy, taken off for a sell
};

}  // namespace Zelv::Dealcore
