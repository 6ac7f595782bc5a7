#include <string>

#include "CtpConvert.h"
#include "ctp/CtpApi.h"
#include "simbroker/SessionFront.h"

namespace {

using ctpapi::Get;
using ctpapi::Put;
using Info = CThostFtdcRspInfoField;

class CtpMd final : public CThostFtdcMdApi, public simbroker::SessionFront<CThostFtdcMdSpi, Info> {
  using Spi = CThostFtdcMdSpi;

 public:
  explicit CtpMd(const char* flowPath)
      : SessionFront(simbroker::Api::CtpMd, ctpapi::kStyle), flowPath_(flowPath ? flowPath : "") {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CThostFtdcMdSpi* spi) override { DoRegisterSpi(spi); }

  int ReqUserLogin(CThostFtdcReqUserLoginField* f, int id) override {
    return DoLogin<CThostFtdcRspUserLoginField>(f, id);
  }
  int ReqUserLogout(CThostFtdcUserLogoutField* f, int id) override { return DoLogout(f, id); }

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
