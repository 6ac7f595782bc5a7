// Scripted broker adapters for the trade and market-data client tests,
// installed through the proxies' adapter factories, and connection
// information helpers.
#pragma once
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "Venuelink/trade/TradeApi.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "../Venuelink/QuietTradeApi.h"

namespace provider_fakes {

using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CSubscribeInstrument;

// How a fake adapter behaves at Init.
enum class Script {
  kReady,      // connection status 4 (trade: API status 14)
  kLoginFail,  // trade: API status -2; market data: connection status 6
  kSilent,     // nothing happens
  kInitFail,   // Init answers -1, with kInitError as its reason
};
// The adapters' reasons are UTF-8 (the folder texts of the user folders),
// whatever the narrow literals of the test are; the log reads GBK.
inline const char* const kInitError = reinterpret_cast<const char*>(u8"文件夹 /nowhere/log/u1 无法创建：没有写入权限");

// A connection information record for a user of broker "9999" (CTP).
inline CConnectionInfo* NewInfo(const std::string& user, int sync = 0, const std::string& broker = "9999") {
  auto* info = new CConnectionInfo(Zelv::Dealcore::ctCtp);
  info->SetUser(user, "secret", "");
  info->SetBrokerInfo(broker, "SimBroker");
  info->m_nSyncConnect = sync;
  return info;
}

// --- trade -------------------------------------------------------------------

class FakeTrade;

// What the fake trade adapters did, across adapters (guarded).
struct TradeWorld {
  std::mutex m;
  std::vector<Script> scripts;  // by creation index; kReady beyond
  std::vector<FakeTrade*> live;
  std::vector<int> destroyedProviders;  // Destory, in order
  int created = 0;
  int orderResult = 0;
  int actionResult = 0;

  static TradeWorld& Get() {
    static TradeWorld w;
    return w;
  }
  void Reset() {
    std::lock_guard<std::mutex> l(m);
    scripts.clear();
    live.clear();
    destroyedProviders.clear();
    created = 0;
    orderResult = actionResult = 0;
  }
};

class FakeTrade : public vt::QuietTradeApi {
 public:
  explicit FakeTrade(Script s) : QuietTradeApi(Zelv::Dealcore::ctCtp), script(s) {}
  ~FakeTrade() override {
    StopThread();
    TradeWorld& w = TradeWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    w.live.erase(std::remove(w.live.begin(), w.live.end(), this), w.live.end());
  }

  int Init(Zelv::Venuelink::TradeApiConnParam& p) override {
    m_pConnectionInfo = p.m_pConnInfo;
    SetResultQueue(p.m_pMsgQueue);
    switch (script) {
      case Script::kReady:
        m_nConnStatus = Zelv::Dealcore::csReady;
        SetApiStatus(Zelv::Dealcore::tasIdle);
        break;
      case Script::kLoginFail: SetApiStatus(Zelv::Dealcore::tasLoginFailed); break;
      case Script::kSilent: break;
      case Script::kInitFail: p.m_strError = kInitError; return -1;
    }
    return 0;
  }
  void Destory() override {
    TradeWorld& w = TradeWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    w.destroyedProviders.push_back(m_nProviderId);
  }
  int ReqQryInstrumentMarginRate(std::string id, char) override { return Note("M:" + id); }
  int ReqQryInstrumentCommissionRate(std::string id) override { return Note("C:" + id); }
  int ReqOrderInsert(COrder* pOrder) override {
    TradeWorld& w = TradeWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    ++inserts;
    if (pOrder != nullptr) orders.push_back(*pOrder);
    return w.orderResult;
  }
  int ReqOrderAction(COrder&) override {
    TradeWorld& w = TradeWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    ++actions;
    return w.actionResult;
  }

  int Note(std::string what) {
    std::lock_guard<std::mutex> l(qm);
    queries.push_back(std::move(what));
    return 0;
  }
  std::vector<std::string> Queries() {
    std::lock_guard<std::mutex> l(qm);
    return queries;
  }
  // Connection status 4 and API status 14, as at the end of start-up.
  void BecomeReady() {
    m_nConnStatus = Zelv::Dealcore::csReady;
    SetApiStatus(Zelv::Dealcore::tasIdle);
  }

  Script script;
  std::mutex qm;
  std::vector<std::string> queries;  // rate queries sent, in order
  int inserts = 0;                   // guarded by the world's mutex
  std::vector<COrder> orders;        // each order insert as handed; guarded by the world's mutex
  int actions = 0;
};

inline Zelv::Venuelink::CTradeApi* MakeFakeTrade(int type) {
  if (type != Zelv::Dealcore::ctCtp) return nullptr;
  TradeWorld& w = TradeWorld::Get();
  std::lock_guard<std::mutex> l(w.m);
  Script s = w.created < static_cast<int>(w.scripts.size()) ? w.scripts[w.created] : Script::kReady;
  ++w.created;
  auto* api = new FakeTrade(s);
  w.live.push_back(api);
  return api;
}

// Installs the fake trade adapters for the life of the object.
struct TradeFactory {
  TradeFactory() {
    TradeWorld::Get().Reset();
    prev = Zelv::Venuelink::CTradeApiProxy::SetAdapterFactory(&MakeFakeTrade);
  }
  ~TradeFactory() { Zelv::Venuelink::CTradeApiProxy::SetAdapterFactory(prev); }
  Zelv::Venuelink::CTradeApiProxy::AdapterFactory prev;
};

// --- market data ----------------------------------------------------------------

class FakeMd;

struct MdWorld {
  std::mutex m;
  std::vector<Script> scripts;  // by creation index; kReady beyond
  std::vector<FakeMd*> created;  // in creation order; entries nulled when deleted
  static MdWorld& Get() {
    static MdWorld w;
    return w;
  }
  void Reset() {
    std::lock_guard<std::mutex> l(m);
    scripts.clear();
    created.clear();
  }
  FakeMd* At(std::size_t i) {
    std::lock_guard<std::mutex> l(m);
    return i < created.size() ? created[i] : nullptr;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> l(m);
    return created.size();
  }
};

class FakeMd : public Zelv::Venuelink::CMarketDataApi {
 public:
  explicit FakeMd(Script s) : CMarketDataApi(Zelv::Dealcore::ctCtp), script(s) {}
  ~FakeMd() override {
    MdWorld& w = MdWorld::Get();
    std::lock_guard<std::mutex> l(w.m);
    for (auto& p : w.created)
      if (p == this) p = nullptr;
  }
  int Init(Zelv::Venuelink::MarketDataApiConnParam& p) override {
    m_pConnectionInfo = p.m_pConnInfo;
    switch (script) {
      case Script::kReady: m_nConnStatus = Zelv::Dealcore::csReady; break;
      case Script::kLoginFail: m_nConnStatus = Zelv::Dealcore::csDisconnected; break;
      case Script::kSilent: break;
      case Script::kInitFail: p.m_strError = kInitError; return -1;
    }
    return 0;
  }
  void Destory() override {}
  int ReqUserLogin() override { return 0; }
  int ReqUserLogOut() override { return 0; }
  // A vendor API takes subscriptions only once logged in.
  bool SubscribeMarketData(std::vector<std::string>& ids) override {
    std::lock_guard<std::mutex> l(sm);
    for (auto& id : ids) {
      ++handed;
      if (m_nConnStatus.load() == Zelv::Dealcore::csReady &&
          std::find(streaming.begin(), streaming.end(), id) == streaming.end())
        streaming.push_back(id);
    }
    return true;
  }
  bool UnSubscribeMarketData(std::vector<std::string>&) override { return true; }
  bool Subscribe(CSubscribeInstrument* pSet) override {
    std::vector<std::string> ids;
    pSet->GetSubscribe(ids);
    return SubscribeMarketData(ids);
  }
  std::size_t Streaming() {
    std::lock_guard<std::mutex> l(sm);
    return streaming.size();
  }
  int Handed() {
    std::lock_guard<std::mutex> l(sm);
    return handed;
  }

  Script script;
  std::mutex sm;
  std::vector<std::string> streaming;  // ids the vendor took while logged in
  int handed = 0;                      // ids handed over, repeats included
};

inline Zelv::Venuelink::CMarketDataApi* MakeFakeMd(int type) {
  if (type != Zelv::Dealcore::ctCtp) return nullptr;
  MdWorld& w = MdWorld::Get();
  std::lock_guard<std::mutex> l(w.m);
  std::size_t i = w.created.size();
  Script s = i < w.scripts.size() ? w.scripts[i] : Script::kReady;
  auto* api = new FakeMd(s);
  w.created.push_back(api);
  return api;
}

struct MdFactory {
  MdFactory() {
    MdWorld::Get().Reset();
    prev = Zelv::Venuelink::CMarketDataApiProxy::SetAdapterFactory(&MakeFakeMd);
  }
  ~MdFactory() { Zelv::Venuelink::CMarketDataApiProxy::SetAdapterFactory(prev); }
  Zelv::Venuelink::CMarketDataApiProxy::AdapterFactory prev;
};

// A set of n instruments "i0000".. under exchange "SHFE".
inline CSubscribeInstrument Instruments(int from, int n, const std::string& exchange = "SHFE") {
  CSubscribeInstrument set;
  for (int i = from; i < from + n; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "i%04d", i);
    set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode(id, exchange));
  }
  return set;
}

}  // namespace provider_fakes
