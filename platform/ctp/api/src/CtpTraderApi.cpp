/*
 * Fixes the shared trader core to CTP's own API and callback classes and returns it from the
 * factory.
 */
#include "ctp/CtpApi.h"
#include "TraderCore.h"

namespace {

class CtpTrader final : public ctpapi::TraderCore<CThostFtdcTraderApi, CThostFtdcTraderSpi> {
 public:
  explicit CtpTrader(const char* flowPath) : TraderCore(simbroker::Api::CtpTrader, flowPath) {}
};

}  // namespace

CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
  return new CtpTrader(pszFlowPath);
}
