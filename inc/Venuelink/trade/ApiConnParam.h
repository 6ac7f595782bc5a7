// What the framework hands an adapter at connection.
#pragma once
#include <string>

namespace Zelv::Dealcore {
class CConnectionInfo;
class CCommissionProvider;
}  // namespace Zelv::Dealcore
namespace Zelv::Util {
class CMsgQueue;
class CMsgLogger;
}  // namespace Zelv::Util

namespace Zelv::Venuelink {

struct TradeApiConnParam {
  int m_nProviderId = -1;
  Dealcore::CConnectionInfo* m_pConnInfo = nullptr;   // required; not owned
  Util::CMsgQueue* m_pMsgQueue = nullptr;             // result queue; not owned
  Util::CMsgLogger* m_pLogger = nullptr;
  Dealcore::CCommissionProvider* m_pCommissionProvider = nullptr;  // not owned
  std::string m_strError;  // set by an adapter that cannot start: why (its flow folder, ...)
};

struct MarketDataApiConnParam {
  int m_nProviderId = -1;
  Dealcore::CConnectionInfo* m_pConnInfo = nullptr;  // required; not owned
  Util::CMsgQueue* m_pMsgQueue = nullptr;            // market-data queue; not owned
  std::string m_strError;  // set by an adapter that cannot start: why (its flow folder, ...)
};

}  // namespace Zelv::Venuelink
