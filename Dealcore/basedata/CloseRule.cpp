/*
 * Forwards exchange-specific closing questions to the closerule functions and copies the resulting
 * steps, a count with one today flag per step, into a CCloseOrder.
 */
#include "Dealcore/basedata/CloseRule.h"

#include "closerule/CloseRule.h"

namespace Zelv::Dealcore {

bool KeepsTodayApart(const std::string& exchangeId) { return closerule::KeepsTodayApart(exchangeId); }

CCloseOrder CloseOrderOf(const std::string& exchangeId, int openClose) {
  const closerule::Steps steps = closerule::StepsOf(exchangeId, openClose);
  CCloseOrder order;
  order.m_nCount = steps.count;
  for (int i = 0; i < steps.count; ++i) order.m_bToday[i] = steps.today[i];
  return order;
}

}  // namespace Zelv::Dealcore
