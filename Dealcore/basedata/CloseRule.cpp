#include "Dealcore/basedata/CloseRule.h"

#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Common.h"

namespace Zelv::Dealcore {

bool KeepsTodayApart(const std::string& exchangeId) {
  return Util::StringCompareIgnoreCase(exchangeId, "SHFE") == 0 || Util::StringCompareIgnoreCase(exchangeId, "INE") == 0;
}

CCloseOrder CloseOrderOf(const std::string& exchangeId, int openClose) {
  CCloseOrder order;
  auto take = [&order](bool today) { order.m_bToday[order.m_nCount++] = today; };
  switch (openClose) {
    case ocCloseToday:
      take(true);
      break;
    case ocCloseYesterday:
      take(false);
      break;
    case ocClose:
    case ocForceClose:
      if (KeepsTodayApart(exchangeId)) {
        take(false);
      } else if (Util::StringCompareIgnoreCase(exchangeId, "CFFEX") == 0) {
        take(true);
        take(false);
      } else {
        take(false);
        take(true);
      }
      break;
    default:
      break;
  }
  return order;
}

}  // namespace Zelv::Dealcore
