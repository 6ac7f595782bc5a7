#include <cstring>
#include <string>
#include <vector>

#include "CtpConvert.h"
#include "ctp/CtpApi.h"
#include "simbroker/Front.h"

namespace {

using ctpapi::Get;
using ctpapi::Put;
using Info = CThostFtdcRspInfoField;
using Held = simbroker::Engine::Held;

class CtpMd final : public CThostFtdcMdApi, public simbroker::FrontBase<CThostFtdcMdSpi> {
 public:
  explicit CtpMd(const char* flowPath) : FrontBase(simbroker::Api::CtpMd), flowPath_(flowPath ? flowPath : "") {}

  void Release() override {
    DoRelease([this] { delete this; });
  }
  void Init() override { DoInit(); }
  void RegisterFront(char* address) override { DoRegisterFront(address); }
  void RegisterSpi(CThostFtdcMdSpi* spi) override { DoRegisterSpi(spi); }

  int ReqUserLogin(CThostFtdcReqUserLoginField* f, int id) override {
    if (!conn()) return -1;
    CThostFtdcReqUserLoginField copy{};
    if (f) copy = *f;
    std::string password = Get(copy.Password);
    std::memset(copy.Password, 0, sizeof copy.Password);
    std::memset(copy.OneTimePassword, 0, sizeof copy.OneTimePassword);
    Held held;
    auto v = engine()->Begin(held, *conn(), simbroker::Req::Login, id, &copy, sizeof copy, "", false);
    if (v.code) return v.code;
    simbroker::LoginResult r;
    simbroker::Error err = v.error;
    if (!err) err = engine()->Login(held, *conn(), Get(copy.BrokerID), Get(copy.UserID), password, &r);
    password.assign(password.size(), '\0');
    if (!(v.rule && v.rule->silent)) {
      CThostFtdcRspUserLoginField rec = err ? CThostFtdcRspUserLoginField{} : ctpapi::ToCtp(r);
      if (err) {
        Put(rec.BrokerID, Get(copy.BrokerID));
        Put(rec.UserID, Get(copy.UserID));
      }
      PostSpi([rec, err, id](CThostFtdcMdSpi* s) mutable {
        Info i{};
        i.ErrorID = err.id;
        Put(i.ErrorMsg, err.msg);
        s->OnRspUserLogin(&rec, &i, id, true);
        simbroker::Scribble(rec);
      });
    }
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  int ReqUserLogout(CThostFtdcUserLogoutField* f, int id) override {
    if (!conn()) return -1;
    CThostFtdcUserLogoutField copy{};
    if (f) copy = *f;
    Held held;
    auto v = engine()->Begin(held, *conn(), simbroker::Req::Logout, id, &copy, sizeof copy);
    if (v.code) return v.code;
    simbroker::Error err = v.error;
    if (!err) engine()->Logout(held, *conn());
    PostSpi([copy, err, id](CThostFtdcMdSpi* s) mutable {
      Info i{};
      i.ErrorID = err.id;
      Put(i.ErrorMsg, err.msg);
      s->OnRspUserLogout(&copy, &i, id, true);
      simbroker::Scribble(copy);
    });
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  int SubscribeMarketData(char* ids[], int count) override { return Subscription(ids, count, true); }
  int UnSubscribeMarketData(char* ids[], int count) override { return Subscription(ids, count, false); }

  // ---- engine events
  void OnConnected() override {
    PostSpi([](CThostFtdcMdSpi* s) { s->OnFrontConnected(); });
  }
  void OnDisconnected(int reason) override {
    PostSpi([reason](CThostFtdcMdSpi* s) { s->OnFrontDisconnected(reason); });
  }
  void OnQuote(const simbroker::Quote& q) override {
    PostSpi([rec = ctpapi::ToCtp(q)](CThostFtdcMdSpi* s) mutable {
      s->OnRtnDepthMarketData(&rec);
      simbroker::Scribble(rec);
    });
  }
  void OnErrorPush(const simbroker::Error& err, int id) override {
    PostSpi([err, id](CThostFtdcMdSpi* s) {
      Info i{};
      i.ErrorID = err.id;
      Put(i.ErrorMsg, err.msg);
      s->OnRspError(&i, id, true);
    });
  }

 private:
  int Subscription(char* ids[], int count, bool subscribe) {
    if (!conn()) return -1;
    if (!ids || count <= 0) return -1;
    std::vector<std::string> list;
    std::string joined;
    for (int k = 0; k < count; ++k) {
      if (!ids[k]) continue;
      // An id is read up to its NUL, at most 31 characters (callers pass
      // 32-byte buffers); longer ids cannot name an instrument.
      std::string id(ids[k], strnlen(ids[k], 31));
      list.push_back(id);
      joined += id;
      joined += '\0';
    }
    Held held;
    auto v = engine()->Begin(held, *conn(), subscribe ? simbroker::Req::Subscribe : simbroker::Req::Unsubscribe, 0,
                             joined.data(), joined.size(), list.empty() ? "" : list.front());
    if (v.code) return v.code;
    for (std::size_t k = 0; k < list.size(); ++k) {
      CThostFtdcSpecificInstrumentField rec{};
      Put(rec.InstrumentID, list[k]);
      simbroker::Error err = v.error;
      bool last = k + 1 == list.size();
      PostSpi([rec, err, last, subscribe](CThostFtdcMdSpi* s) mutable {
        Info i{};
        i.ErrorID = err.id;
        Put(i.ErrorMsg, err.msg);
        if (subscribe)
          s->OnRspSubMarketData(&rec, &i, 0, last);
        else
          s->OnRspUnSubMarketData(&rec, &i, 0, last);
        simbroker::Scribble(rec);
      });
      if (err) continue;
      // The answer first, then the snapshot.
      if (subscribe)
        engine()->Subscribe(held, *conn(), {list[k]});
      else
        engine()->Unsubscribe(held, *conn(), {list[k]});
    }
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  std::string flowPath_;
};

}  // namespace

CThostFtdcMdApi* CThostFtdcMdApi::CreateFtdcMdApi(const char* pszFlowPath, const bool, const bool) {
  return new CtpMd(pszFlowPath);
}
