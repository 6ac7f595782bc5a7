// zelv-sanitize: asan tsan
// The framework's trade and market-data clients end to end: the real CTP
// adapters over the simulated broker with the default set-up (one engine per
// test under a front name of its own, real time). Logins to the ready
// account, refused logins, a second connect, the market-data client's split
// per 2,000 instruments, pre-subscriptions sent at the market-data login,
// ticks reaching the quote manager, and a strategy's order the broker
// refuses (the account's earlier positions stay in the set-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"
#include "Tickhall/QuoteManager.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"

using namespace plotwork_test;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CSubscribeInstrument;
using Zelv::Plotwork::CDurozEvovar;
using Zelv::Plotwork::CFramework;
using Zelv::Plotwork::CMarketDataClient;
using Zelv::Plotwork::CStrategySession;

namespace {

// The default set-up's account.
constexpr const char* kUser = "880001";
constexpr const char* kBroker = "8000";
constexpr const char* kPassword = "zelv-sim-880001";

// The default broker's set-up as an engine of this test alone, served under
// a fresh front name. No driver thread: prices move only when the test sets
// the market, reconnections come when the test polls.
struct DefaultBroker {
  std::shared_ptr<simbroker::Engine> engine;
  std::string front;
  DefaultBroker() {
    std::string error;
    simbroker::Setup setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
    EXPECT_TRUE(setup.engine) << error;
    engine = setup.engine;
    if (!engine) return;
    auto options = engine->GetOptions();
    options.reconnectDelayMs = 200;
    engine->SetOptions(options);
    static std::atomic<int> serial{0};
    front = "sim://e2e-clients-" + std::to_string(++serial);
    simbroker::RegisterFront(front, engine);
  }
  ~DefaultBroker() {
    if (engine) simbroker::UnregisterFront(front);
  }
  // Subscribe requests the market-data front accepted, each as its ids.
  std::vector<std::vector<std::string>> AcceptedSubscriptions() const {
    std::vector<std::vector<std::string>> out;
    for (const simbroker::LogEntry& e : engine->RequestLog()) {
      if (e.api != simbroker::Api::CtpMd || e.kind != simbroker::Req::Subscribe || e.result != 0) continue;
      std::vector<std::string> ids;
      std::string cur;
      for (unsigned char c : e.record) {
        if (c == 0) {
          ids.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(static_cast<char>(c));
        }
      }
      out.push_back(ids);
    }
    return out;
  }
};

// Records, on the message-manager thread, what the quote manager holds for
// each tick's instrument right after the tick was handled.
class QuoteProbe : public Zelv::Util::CMsgLogger {
 public:
  CFramework* fw = nullptr;
  void OnMsg(Zelv::Util::CMsg* m) override {
    if (m->GetType() == 50) logins_.fetch_add(1);
    if (m->GetType() != 78 || fw == nullptr) return;
    auto* tick = reinterpret_cast<CDepthMarketData*>(m->GetData());
    CDepthMarketData* held = fw->m_pQuoteManager->GetMarketData(tick->m_nInstrumentID);
    std::lock_guard<std::mutex> l(m_);
    if (held != nullptr) held_[held->m_strInstrumentID].insert(held->m_dPrice);
  }
  void OnLog(std::string) override {}
  // The quote manager held this price of the instrument after one of its ticks.
  bool Held(const std::string& id, double price) {
    std::lock_guard<std::mutex> l(m_);
    auto it = held_.find(id);
    return it != held_.end() && it->second.count(price) != 0;
  }
  int Logins() const { return logins_.load(); }

 private:
  std::mutex m_;
  std::map<std::string, std::set<double>> held_;
  std::atomic<int> logins_{0};
};

class ClientsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.engine);
    fw_ = std::make_unique<CFramework>("DurozEvovar", 2);
    fw_->LoadDefaultSetting();
    probe_.fw = fw_.get();
    fw_->SetLogger(&probe_);
    session_ = std::make_unique<CStrategySession>(fw_.get());
  }
  void TearDown() override {
    session_.reset();
    fw_.reset();  // removes (disconnects and deletes) every client
  }
  CConnectionInfo Info(const std::string& password = kPassword, int sync = 1) {
    CConnectionInfo info(Zelv::Dealcore::ctCtp);
    info.SetUser(kUser, password, "");
    info.SetBrokerInfo(kBroker, "SimBroker");
    info.AddTradeFront(broker_.front);
    info.AddQuoteFront(broker_.front);
    info.m_nSyncConnect = sync;
    return info;
  }
  // The trade client, connected and ready (the registry owns it).
  CDurozEvovar* Trade() {
    CConnectionInfo info = Info();
    auto* client = dynamic_cast<CDurozEvovar*>(session_->ConnectDurozEvovar(&info));
    EXPECT_NE(client, nullptr);
    return client;
  }
  static std::string Fake(int n) {
    char id[16];
    std::snprintf(id, sizeof id, "a%04d", n);
    return id;
  }

  DefaultBroker broker_;
  QuoteProbe probe_;
  std::unique_ptr<CFramework> fw_;
  std::unique_ptr<CStrategySession> session_;
};

TEST_F(ClientsEndToEnd, TradeClientReachesReadyAndASecondConnectAddsNoAdapter) {
  CConnectionInfo info = Info("zelv-sim-880001", 0);
  auto* client = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(client->Connect(new CConnectionInfo(info)), 0);
  // During the start-up: the proxy has its adapter, a second connect answers
  // 0 at once (the information stays the caller's) and opens no second
  // connection to the broker.
  CConnectionInfo again(info);
  EXPECT_EQ(client->Connect(&again), 0);
  ASSERT_TRUE(WaitUntil([&] { return client->GetConnStatus() == 4 && client->GetApiStatus() == 14; }));
  EXPECT_EQ(broker_.engine->ConnectionCount(), 1u);
  EXPECT_TRUE(client->IsWorking());
  EXPECT_EQ(fw_->GetTradeProviderByAccount(kUser, kBroker), client);
  EXPECT_EQ(fw_->GetFirstTradeProvider(), client);
  // Logged in: a further connect changes nothing either.
  EXPECT_EQ(client->Connect(&again), 0);
  EXPECT_EQ(broker_.engine->ConnectionCount(), 1u);

  // Disconnecting through the session removes and deletes it.
  EXPECT_TRUE(session_->DisconnDurozEvovar(client));
  EXPECT_EQ(fw_->GetTradeProviderByAccount(kUser, kBroker), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return broker_.engine->ConnectionCount() == 0; }));
}

TEST_F(ClientsEndToEnd, SynchronousConnectReadyOrRefusedPassword) {
  // Ready: the synchronous connect answers once the account is ready.
  CDurozEvovar* trade = Trade();
  ASSERT_NE(trade, nullptr);
  EXPECT_EQ(trade->GetConnStatus(), 4);
  EXPECT_EQ(trade->GetApiStatus(), 14);

  // A wrong password: -1 from Connect, null from the session's connects; the
  // refused clients are not left in the registries.
  CConnectionInfo bad = Info("not-the-password");
  auto* direct = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
  EXPECT_EQ(direct->Connect(new CConnectionInfo(bad)), -1);
  EXPECT_FALSE(fw_->m_pTradeProviderManager->Contains(direct));
  delete direct;
  EXPECT_EQ(session_->ConnectDurozEvovar(&bad), nullptr);
  EXPECT_EQ(session_->ConnectMarketDataClient(&bad, nullptr), nullptr);
  std::vector<Zelv::Dealcore::CMarketDataProvider*> md;
  fw_->m_pMarketDataProviderManager->GetMarketDataProvider(md);
  EXPECT_TRUE(md.empty());
  // The ready account stays the only registered trade provider.
  std::vector<Zelv::Dealcore::CTradeProvider*> providers;
  fw_->GetTradeProvider(providers, false);
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0], trade);
}

TEST_F(ClientsEndToEnd, PreSubscriptionsGoOutAtLoginAndTicksReachTheQuoteManager) {
  ASSERT_NE(Trade(), nullptr);
  // Recorded before the market-data client connects.
  CSubscribeInstrument pre;
  pre.AddSubscribe(CInstrumentLongCode("rb2510", "SHFE"));
  pre.AddSubscribe(CInstrumentLongCode("m2509", "DCE"));
  CConnectionInfo info = Info();
  auto* md = dynamic_cast<CMarketDataClient*>(session_->ConnectMarketDataClient(&info, &pre));
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->GetConnStatus(), 4);
  ASSERT_TRUE(WaitUntil([&] { return probe_.Logins() >= 1; }));
  // Sent after the login: the front accepted both ids.
  ASSERT_TRUE(WaitUntil([&] {
    std::set<std::string> sent;
    for (auto& ids : broker_.AcceptedSubscriptions()) sent.insert(ids.begin(), ids.end());
    return sent.count("rb2510") && sent.count("m2509");
  }));
  ASSERT_TRUE(broker_.engine->SetMarket("rb2510", 3361, 3360, 3362));
  ASSERT_TRUE(broker_.engine->SetMarket("m2509", 2990, 2989, 2991));
  EXPECT_TRUE(WaitUntil([&] { return probe_.Held("rb2510", 3361) && probe_.Held("m2509", 2990); }));

  // A market-data reconnection: the login sends the subscriptions again and
  // ticks flow on.
  broker_.engine->Disconnect(0x1001, simbroker::Api::CtpMd);
  ASSERT_TRUE(WaitUntil([&] {
    broker_.engine->Poll();
    return probe_.Logins() >= 2;
  }));
  ASSERT_TRUE(WaitUntil([&] { return md->GetConnStatus() == 4; }));
  ASSERT_TRUE(broker_.engine->SetMarket("rb2510", 3370, 3369, 3371));
  EXPECT_TRUE(WaitUntil([&] { return probe_.Held("rb2510", 3370); }));
}

TEST_F(ClientsEndToEnd, MarketDataClientSplitsPerTwoThousand) {
  ASSERT_NE(Trade(), nullptr);
  CConnectionInfo info = Info();
  auto* md = dynamic_cast<CMarketDataClient*>(session_->ConnectMarketDataClient(&info, nullptr));
  ASSERT_NE(md, nullptr);
  ASSERT_EQ(md->GetConnStatus(), 4);
  // 2,499 instruments the broker does not list, then rb2510, the 2,500th in
  // the walk's order: it lands on the second adapter.
  CSubscribeInstrument all;
  for (int n = 0; n < 2499; ++n) all.AddSubscribe(CInstrumentLongCode(Fake(n), "SHFE"));
  all.AddSubscribe(CInstrumentLongCode("rb2510", "SHFE"));
  md->Subscribe(&all);
  EXPECT_EQ(md->GetThreadCount(), 2);
  EXPECT_EQ(md->GetSubscribeCounts(), (std::vector<int>{2000, 500}));

  // The second adapter logs in and the broker took all 2,500 ids.
  ASSERT_TRUE(WaitUntil([&] { return md->GetConnStatus() == 4; }));
  ASSERT_TRUE(WaitUntil([&] {
    std::set<std::string> sent;
    for (auto& ids : broker_.AcceptedSubscriptions()) sent.insert(ids.begin(), ids.end());
    return sent.size() == 2500;
  }));
  for (auto& ids : broker_.AcceptedSubscriptions()) EXPECT_LE(ids.size(), 2000u);
  // rb2510 streams through the second adapter after its first login.
  ASSERT_TRUE(broker_.engine->SetMarket("rb2510", 3372, 3371, 3373));
  EXPECT_TRUE(WaitUntil([&] { return probe_.Held("rb2510", 3372); }));

  // The whole set again: no adapter opened, no set grown.
  const std::size_t before = broker_.engine->ConnectionCount();
  md->Subscribe(&all);
  EXPECT_EQ(md->GetThreadCount(), 2);
  EXPECT_EQ(md->GetSubscribeCounts(), (std::vector<int>{2000, 500}));
  EXPECT_EQ(broker_.engine->ConnectionCount(), before);

  // Ten more: the second adapter has room for them.
  CSubscribeInstrument more;
  for (int n = 2500; n < 2510; ++n) more.AddSubscribe(CInstrumentLongCode(Fake(n), "DCE"));
  md->Subscribe(&more);
  EXPECT_EQ(md->GetSubscribeCounts(), (std::vector<int>{2000, 510}));
}

// The order events a strategy heard, with the order each came with.
class OrderEventStrategy : public Zelv::Plotwork::CStrategy {
 public:
  using CStrategy::CStrategy;
  struct Heard {
    std::string what;
    Zelv::Dealcore::COrder* order;
  };
  void OnOrderError(Zelv::Dealcore::COrder* o) override { Note("error", o); }
  void OnOrderFailed(Zelv::Dealcore::COrder* o) override { Note("failed", o); }
  void OnOrderCanceled(Zelv::Dealcore::COrder* o) override { Note("canceled", o); }
  void OnOrderDone(Zelv::Dealcore::COrder* o) override { Note("done", o); }
  // Status changes come with the report's copy of the order, on the manager
  // thread: the status is taken here, under the lock, not read later from
  // the kept order that thread goes on writing.
  void OnOrderStatusChanged(Zelv::Dealcore::COrder* o, int) override {
    std::lock_guard<std::mutex> l(m_);
    statuses_.push_back(o->m_nStatus);
  }
  bool HeardStatus(int status) const {
    std::lock_guard<std::mutex> l(m_);
    return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end();
  }
  std::vector<Heard> Events() const {
    std::lock_guard<std::mutex> l(m_);
    return heard_;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const Heard& h : Events()) out.push_back(h.what);
    return out;
  }

 private:
  void Note(const char* what, Zelv::Dealcore::COrder* o) {
    std::lock_guard<std::mutex> l(m_);
    heard_.push_back({what, o});
  }
  mutable std::mutex m_;
  std::vector<Heard> heard_;
  std::vector<int> statuses_;
};

TEST_F(ClientsEndToEnd, OrderTheBrokerRefusesEndsAndItsStrategyHearsOnce) {
  CDurozEvovar* trade = Trade();
  ASSERT_NE(trade, nullptr);
  ASSERT_TRUE(broker_.engine->SetMarket("rb2510", 3350, 3349, 3351));
  auto strategy = std::make_unique<OrderEventStrategy>(session_.get(), "refused");
  session_->AddTradeProvider(trade, true, false);
  session_->SetStrategy(strategy.get());
  fw_->m_pStrategySessionManager->StartStrategy(session_.get());
  ASSERT_TRUE(session_->IsRunning());

  // The account holds 5 lots of rb2510 from an earlier day: closing one as
  // today's is refused by the broker ("可平仓位不足").
  Zelv::Dealcore::COrder* refused = strategy->SellLimit("SHFE", "rb2510", 1, 3360, Zelv::Dealcore::ocCloseToday);
  ASSERT_NE(refused, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return strategy->Names().size() >= 2; }));
  ASSERT_TRUE(broker_.engine->WaitIdle());
  Zelv::Plotwork::COrderManager* orders = fw_->m_pOrderManager;
  // The kept order ended rejected: the strategy heard the error, then the
  // failure, each once and with the order it holds.
  auto heard = strategy->Events();
  ASSERT_EQ(strategy->Names(), (std::vector<std::string>{"error", "failed"}));
  EXPECT_EQ(heard[0].order, refused);
  EXPECT_EQ(heard[1].order, refused);
  EXPECT_TRUE(refused->IsFinal());
  EXPECT_TRUE(refused->IsRejected());
  EXPECT_EQ(refused->m_nSubmitStatus, Zelv::Dealcore::ossInsertRejected);
  // A cancel of it goes nowhere and leaves no key behind.
  EXPECT_FALSE(orders->Cancel(refused));
  EXPECT_FALSE(orders->IsCancelPending(*refused));

  // The lots the refused close reserved are free again: a close of all 5
  // earlier lots rests at the broker, and its cancel goes out and ends it.
  Zelv::Dealcore::COrder* close = strategy->SellLimit("SHFE", "rb2510", 5, 3400, Zelv::Dealcore::ocClose);
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return strategy->HeardStatus(Zelv::Dealcore::osNoTradeQueueing); }));
  EXPECT_TRUE(orders->Cancel(close));
  ASSERT_TRUE(WaitUntil([&] { return strategy->Names().size() >= 4; }));
  EXPECT_EQ(strategy->Names(), (std::vector<std::string>{"error", "failed", "canceled", "done"}));
  fw_->m_pStrategySessionManager->StopStragegy(session_.get());
}

}  // namespace
