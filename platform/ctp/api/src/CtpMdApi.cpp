/*
 * Serves CTP market data from the simulated broker: the factory at the end hands out a CtpMd, both
 * subscribe calls share one helper, and a quote event is converted to a CTP record and posted to
 * the client's callback.
 */
#include <string>

#include "CtpConvert.h"
#include "ctp/CtpApi.h"
#include "simbroker/SessionFront.h"

namespace {

class CtpMd final : public simbroker::ApiFront<CThostFtdcMdApi, CThostFtdcMdSpi, ctpapi::CtpSession> {
  using Spi = CThostFtdcMdSpi;

 public:
  // A null path becomes an empty text, since a std::string must not be built from null.
  explicit CtpMd(const char* flowPath)
      : ApiFront(simbroker::Api::CtpMd, ctpapi::kStyle), flowPath_(flowPath ? flowPath : "") {}

  int SubscribeMarketData(char* ids[], int count) override { return Subscription(ids, count, true); }
  int UnSubscribeMarketData(char* ids[], int count) override { return Subscription(ids, count, false); }

  // ---- engine events
  void OnQuote(const simbroker::Quote& q) override { PostReturn(ctpapi::ToCtp(q), &Spi::OnRtnDepthMarketData); }

 private:
  int Subscription(char* ids[], int count, bool subscribe) {
    return DoSubscription<CThostFtdcSpecificInstrumentField>(ids, count, subscribe, "", false);
  }

  std::string flowPath_;
};

}  // namespace

CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char* pszFlowPath, const bool, const bool) {
  return new CtpMd(pszFlowPath);
}
