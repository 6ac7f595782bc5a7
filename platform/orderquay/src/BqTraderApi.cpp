/*
 * Implements the proxy client's factory by instantiating TraderCore over its public classes.
 */
#include "orderquay/BqTraderApi.h"
#include "TraderCore.h"

namespace {

class BqTrader final : public ctpapi::TraderCore<CBqTraderApi, CBqTraderSpi> {
 public:
  explicit BqTrader(const char* flowPath) : TraderCore(simbroker::Api::BqTrader, flowPath) {}
};

}  // namespace

// The base's protected destructor keeps callers from deleting this heap object directly.
CBqTraderApi* CBqTraderApi::CreateBqTraderApi(const char* pszFlowPath) { return new BqTrader(pszFlowPath); }
