// zelv-sanitize: asan tsan
// The trade client and the trade-provider registry against scripted trade
// adapters: connecting (asynchronous and synchronous, with its failures),
// orders, the registry's lookups and removal rules, the idle thread's rate
// queries and the framework's provider operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "wincompat/AssertRecorder.h"

using namespace plotwork_test;
using namespace provider_fakes;
using Zelv::Dealcore::CExecutionCommond;
using Zelv::Dealcore::CTradeProvider;
using Zelv::Plotwork::CDurozEvovar;

namespace {

// The factory_ member is destroyed only after TearDown has run, so it outlives the framework and
// the clients the registry still owns at that point.
class TradeClientTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    // The timeout is a static setting shared by all clients, so the old value is kept for
    // TearDown. With 300 ms the case whose adapter stays silent ends quickly.
    prevTimeout_ = CDurozEvovar::SetSyncConnectTimeoutMs(300);
    MakeFramework(2);
  }
  void TearDown() override {
    // The framework goes first, so that no client of it is left when the shared timeout is put
    // back.
    fw_.reset();
    CDurozEvovar::SetSyncConnectTimeoutMs(prevTimeout_);
  }
  int TradeQueues() { return fw_->m_pMsgBus->GetTradePipe()->GetQueueCount(); }
  // A client connected without waiting; the registry owns it.
  CDurozEvovar* Connected(const std::string& user, const std::string& broker = "9999") {
    // The client enters the registry inside Connect, so callers must not delete the pointer they
    // get. The 0 given to NewInfo asks for a connect that does not wait; the synchronous test
    // passes 1 there.
    auto* c = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
    EXPECT_EQ(c->Connect(NewInfo(user, 0, broker)), 0);
    return c;
  }
  // The cast is unchecked: call this only while the client has an adapter, not after DisConnect.
  static FakeTrade* Api(CDurozEvovar* c) { return static_cast<FakeTrade*>(c->GetTradeApiProxy()->GetApi()); }
  bool Registered(CDurozEvovar* c) { return fw_->m_pTradeProviderManager->Contains(c); }
  long Now() { return static_cast<long>(t0_ / kSec); }

  TradeFactory factory_;
  int prevTimeout_ = 0;
};

TEST_F(TradeClientTest, ConnectRegistersAndASecondConnectDuringStartUpAddsNoAdapter) {
  // The silent adapter reports nothing by itself, so the client stays between created and logged
  // in until the test calls BecomeReady.
  TradeWorld::Get().scripts = {Script::kSilent};  // start-up still running
  const int queues = TradeQueues();
  CDurozEvovar* c = Connected("u1");
  EXPECT_TRUE(Registered(c));
  // Registration and the queue do not wait for the login: both are there while the status is still
  // tasCreated.
  EXPECT_EQ(TradeQueues(), queues + 1);
  ASSERT_NE(c->GetMsgQueue(), nullptr);
  EXPECT_EQ(c->GetApiStatus(), Zelv::Dealcore::tasCreated);

  // Both repeated connects answer 0 just as the first did, so the result cannot show whether
  // something was built. The adapter count of 1 and the unchanged queue count below do.
  EXPECT_EQ(c->Connect(c->GetConnectionInfo()), 0);
  Api(c)->BecomeReady();
  EXPECT_EQ(c->Connect(c->GetConnectionInfo()), 0);  // logged in
  EXPECT_EQ(TradeWorld::Get().created, 1);
  EXPECT_EQ(TradeQueues(), queues + 1);
  EXPECT_TRUE(c->IsWorking());
}

TEST_F(TradeClientTest, SynchronousConnectEndsAtReadyLoginFailureOrTimeout) {
  struct Case {
    Script script;
    int result;
    const char* log;  // part of the log line of a failure
  };
  // Only the ready case has no log text. It leaves the loop body by continue before k.log is used,
  // which matters because find must not be given a null pointer.
  for (Case k : {Case{Script::kReady, 0, nullptr}, Case{Script::kLoginFail, -1, "交易登录失败"},
                 Case{Script::kSilent, -1, "交易连接超时"},
                 Case{Script::kInitFail, -1,
                      "交易接口创建失败: 文件夹 /nowhere/log/u1 无法创建：没有写入权限"}}) {
    SCOPED_TRACE(static_cast<int>(k.script));
    // The scripted world and the journal are shared by the four rounds. Without clearing them, a
    // log line or counter of an earlier case could satisfy a later one.
    TradeWorld::Get().Reset();
    TradeWorld::Get().scripts = {k.script};
    journal_.Clear();
    const int queues = TradeQueues();
    auto* c = new CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
    // The 1 makes Connect wait for the outcome; the silent case comes back with -1 once the 300 ms
    // are over.
    EXPECT_EQ(c->Connect(NewInfo("u1", 1)), k.result);
    if (k.result == 0) {
      EXPECT_TRUE(Registered(c));
      EXPECT_TRUE(c->IsConnected());
      // A client that connected belongs to the registry, which deletes it here. The continue then
      // keeps the loop from reaching the delete at its end.
      fw_->m_pTradeProviderManager->RemoveProvider(c);
      continue;
    }
    // Disconnected and unregistered, but not deleted: the caller deletes it.
    EXPECT_FALSE(Registered(c));
    EXPECT_FALSE(c->HasApi());
    EXPECT_EQ(c->GetMsgQueue(), nullptr);
    EXPECT_EQ(TradeQueues(), queues);
    bool logged = false;
    // One matching line is enough for logged, while the password check applies to each line of
    // type 90.
    for (auto& s : journal_.Get()) {
      if (s.type != 90) continue;
      logged = logged || s.text.find(k.log) != std::string::npos;
      EXPECT_EQ(s.text.find("secret"), std::string::npos) << "the password reached the log";
    }
    EXPECT_TRUE(logged);
    delete c;
  }
}

TEST_F(TradeClientTest, DisConnectReleasesTheQueueAndAReconnectRegistersANewOne) {
  const int queues = TradeQueues();
  CDurozEvovar* c = Connected("u1");
  Zelv::Util::CMsgQueue* first = c->GetMsgQueue();
  // An undelivered result is freed with the queue (the leak check sees it).
  first->Push(new Zelv::Util::CMsg(49, 8, false, 0));
  c->DisConnect();
  EXPECT_EQ(TradeQueues(), queues);
  EXPECT_FALSE(c->HasApi());
  EXPECT_EQ(c->GetApiStatus(), Zelv::Dealcore::tasStopped);
  // The connection information survives DisConnect and serves for the second connect. The new
  // queue is checked only for being there, not for differing from first: that one is freed, and
  // its address may be used again.
  EXPECT_EQ(c->Connect(c->GetConnectionInfo()), 0);
  EXPECT_NE(c->GetMsgQueue(), nullptr);
  EXPECT_EQ(TradeQueues(), queues + 1);
  EXPECT_TRUE(Registered(c));
  EXPECT_EQ(TradeWorld::Get().created, 2);
}

TEST_F(TradeClientTest, SendAnswersWhatTheAdapterAccepted) {
  CDurozEvovar* c = Connected("u1");
  struct Case {
    int kind;
    int orderResult, actionResult;
    bool sent;
  };
  // Send is true only when the adapter answers 0. A new order follows orderResult and a cancel
  // follows actionResult, so each kind is tried once accepted and once refused.
  for (Case k : {Case{Zelv::Dealcore::cmdNew, 0, 0, true}, Case{Zelv::Dealcore::cmdNew, -1, 0, false},
                 Case{Zelv::Dealcore::cmdCancel, 0, 0, true}, Case{Zelv::Dealcore::cmdCancel, 0, -3, false}}) {
    TradeWorld::Get().orderResult = k.orderResult;
    TradeWorld::Get().actionResult = k.actionResult;
    CExecutionCommond cmd(68, k.kind);
    EXPECT_EQ(c->Send(&cmd), k.sent) << k.kind << " " << k.orderResult << " " << k.actionResult;
  }
  // Refused commands count too: two of the four cases are new orders and two are cancels, which
  // shows that each reached the adapter and the right call of it.
  EXPECT_EQ(Api(c)->inserts, 2);
  EXPECT_EQ(Api(c)->actions, 2);

  // Kind 7 is neither a new order nor a cancel and raises one assertion. The null command and the
  // calls after DisConnect are refused quietly, so the count is still 1 at the end.
  wincompat::AssertRecorder asserts;
  CExecutionCommond odd(68, 7);
  EXPECT_FALSE(c->Send(&odd));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_FALSE(c->Send(nullptr));
  // Without an adapter nothing reaches a broker.
  c->DisConnect();
  CExecutionCommond cmd(68, Zelv::Dealcore::cmdNew);
  EXPECT_FALSE(c->Send(&cmd));
  EXPECT_FALSE(c->Request(3, nullptr));
  EXPECT_EQ(asserts.count(), 1u);
}

// A provider of a given kind and id, to probe the registry's rules.
class ProbeProvider : public Zelv::Dealcore::CTradeProvider {
 public:
  // CConnectionProvider is a virtual base, so the most derived class has to initialise it itself;
  // the call made by CTradeProvider's constructor is ignored.
  ProbeProvider(int kind, bool* deleted) : CConnectionProvider(0), CTradeProvider(0), deleted_(deleted) {
    m_nKind = kind;
    m_pConnectionInfo = NewInfo("probe");
  }
  ~ProbeProvider() override {
    delete m_pConnectionInfo;
    // The flag lies outside the object and can be read after the deletion. It has to outlive the
    // probe, and null means nobody asks.
    if (deleted_) *deleted_ = true;
  }
  bool Send(CExecutionCommond*) override { return false; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override { ++disconnects; }
  int disconnects = 0;
  bool* deleted_;
};

TEST_F(TradeClientTest, RegistryRefusesAndKeepsTheFirstOfAnId) {
  auto& registry = *fw_->m_pTradeProviderManager;
  EXPECT_FALSE(registry.AddProvider(nullptr));
  // This client lives on the stack, so the registry must not take it: what it owns it deletes.
  CDurozEvovar bare(fw_.get(), Zelv::Dealcore::ctCtp);  // no connection information
  EXPECT_FALSE(registry.AddProvider(&bare));

  bool deletedA = false, deletedB = false;
  auto* a = new ProbeProvider(Zelv::Dealcore::pkTradeProvider, &deletedA);
  auto* b = new ProbeProvider(Zelv::Dealcore::pkTradeProvider, &deletedB);
  // Giving b the id of a forces the clash. The registry refuses b and goes on answering with a, so
  // b still belongs to the test, which deletes it.
  b->m_nProviderId = a->m_nProviderId;
  EXPECT_TRUE(registry.AddProvider(a));
  EXPECT_FALSE(registry.AddProvider(b));
  EXPECT_EQ(registry.GetProvider(a->m_nProviderId), a);
  EXPECT_EQ(registry.GetProvider(-1), nullptr);
  delete b;

  // A strategy acting as provider belongs to its scenario: dropped, not
  // deleted; a connection provider is disconnected and deleted.
  bool deletedS = false;
  auto* s = new ProbeProvider(Zelv::Dealcore::pkSellSideStrategy, &deletedS);
  EXPECT_TRUE(registry.AddProvider(s));
  registry.RemoveProvider(s);
  EXPECT_FALSE(deletedS);
  EXPECT_EQ(s->disconnects, 0);
  EXPECT_EQ(registry.GetProvider(s->m_nProviderId), nullptr);
  registry.RemoveProvider(s);  // unregistered: nothing
  delete s;
  // After this call a must not be touched, so its disconnect counter cannot be read; only deletedA
  // tells what happened.
  registry.RemoveProvider(a);
  EXPECT_TRUE(deletedA);
}

TEST_F(TradeClientTest, LookupsGoInAscendingIdOverConnectedProviders) {
  // Scripts are handed out in the order the adapters are created: c1 stays silent, c2 and c3
  // become ready. The lowest id is thus the one not connected, and the first provider is c2.
  TradeWorld::Get().scripts = {Script::kSilent, Script::kReady, Script::kReady};
  CDurozEvovar* c1 = Connected("u1");
  CDurozEvovar* c2 = Connected("u2", "8888");
  CDurozEvovar* c3 = Connected("u1", "7777");
  auto& registry = *fw_->m_pTradeProviderManager;
  EXPECT_EQ(registry.GetFirstProvider(), c2);
  EXPECT_EQ(fw_->GetFirstTradeProvider(), c2);
  // The list starts with c1, and ids below with 99, to prove that the lookups replace the old
  // content instead of adding to it.
  std::vector<CTradeProvider*> trading{c1};
  registry.GetTradingProvider(trading, true);
  EXPECT_EQ(trading, (std::vector<CTradeProvider*>{c2, c3}));
  std::vector<int> ids{99};
  fw_->GetTradingProvider(ids);
  EXPECT_EQ(ids, (std::vector<int>{c2->m_nProviderId, c3->m_nProviderId}));

  struct Case {
    std::string user, broker;
    CTradeProvider* found;
  };
  // An empty broker matches any broker, but unconnected clients are passed over: "u1" alone skips
  // c1 and finds c3, and "u1" with "9999" names exactly c1 and finds nothing. An empty user
  // matches nobody.
  for (const Case& k : {Case{"u2", "", c2}, Case{"u1", "", c3}, Case{"u1", "9999", nullptr},
                        Case{"u1", "7777", c3}, Case{"", "", nullptr}, Case{"u9", "", nullptr}})
    EXPECT_EQ(registry.GetProviderByAccount(k.user, k.broker), k.found) << k.user << "/" << k.broker;

  // Lookup by id ignores the connection state, so the silent c1 is found here.
  EXPECT_EQ(fw_->GetTradeProvider(c1->m_nProviderId), c1);
  EXPECT_EQ(fw_->GetConnInfoById(c2->m_nProviderId), c2->GetConnectionInfo());
  EXPECT_EQ(fw_->GetConnInfoById(12345), nullptr);
}

TEST_F(TradeClientTest, RemoveAllDisconnectsHighestIdFirst) {
  std::vector<int> ids;
  for (const char* u : {"u1", "u2", "u3"}) ids.push_back(Connected(u)->m_nProviderId);
  fw_->RemoveAllProvider();
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderSize(), 0);
  EXPECT_EQ(TradeWorld::Get().destroyedProviders, (std::vector<int>{ids[2], ids[1], ids[0]}));
}

TEST_F(TradeClientTest, SetModeRemovesProvidersOnlyForAnotherMode) {
  Connected("u1");
  // The framework was made with mode 2, so this changes nothing and the client stays; mode 0 is a
  // real change and empties the registry.
  fw_->SetMode(2);
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderSize(), 1);
  fw_->SetMode(0);
  EXPECT_EQ(fw_->m_pTradeProviderManager->GetProviderSize(), 0);
  EXPECT_EQ(fw_->GetMode(), 0);
}

TEST_F(TradeClientTest, IdleThreadQueriesReadyAccountsCommissionFirstAndNotWithinASecond) {
  CDurozEvovar* a = Connected("u1");
  CDurozEvovar* b = Connected("u2");
  // The age of the last request decides who may be asked: 10 seconds lets a through, while b
  // counts as having just sent one.
  Api(a)->m_tLastRequestTime = static_cast<std::int32_t>(Now() - 10);
  Api(b)->m_tLastRequestTime = static_cast<std::int32_t>(Now());  // just sent a request
  Zelv::Dealcore::CInstrument rb, cu;
  rb.m_nProviderId = a->m_nProviderId;
  rb.m_strSymbol = "rb1610";
  cu.m_nProviderId = a->m_nProviderId;
  cu.m_strSymbol = "cu1610";
  // The margin query is queued first and yet expected last. The two commission queries are
  // expected with cu1610 before rb1610, not in the order they were queued.
  fw_->AddQryMargin(&rb, '1');
  fw_->AddQryCommission(&rb);
  fw_->AddQryCommission(&cu);
  b->AddQueryCommission("ag1612");
  Zelv::Dealcore::CInstrument nobody;
  fw_->AddQryCommission(&nobody);  // no provider: nothing

  ASSERT_TRUE(WaitUntil([&] { return Api(a)->Queries().size() == 3; }));
  EXPECT_EQ(Api(a)->Queries(), (std::vector<std::string>{"C:cu1610", "C:rb1610", "M:rb1610"}));
  EXPECT_TRUE(Api(b)->Queries().empty());
  // Two seconds is past the limit. The query queued earlier now goes out, so it was held back and
  // not dropped.
  Api(b)->m_tLastRequestTime = static_cast<std::int32_t>(Now() - 2);
  ASSERT_TRUE(WaitUntil([&] { return Api(b)->Queries().size() == 1; }));
  EXPECT_EQ(Api(b)->Queries().front(), "C:ag1612");
}

TEST_F(TradeClientTest, AnAccountNotReadyGetsNoRateQueries) {
  TradeWorld::Get().scripts = {Script::kSilent};
  CDurozEvovar* a = Connected("u1");
  // An old request time rules out pacing as the reason for the silence; only the missing login is
  // left.
  Api(a)->m_tLastRequestTime = static_cast<std::int32_t>(Now() - 10);
  a->AddQueryCommission("rb1610");
  // There is no event to wait for when nothing should happen, so the idle thread is simply given
  // time to do it wrong.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_TRUE(Api(a)->Queries().empty());
  Api(a)->BecomeReady();
  EXPECT_TRUE(WaitUntil([&] { return Api(a)->Queries().size() == 1; }));
}

}  // namespace
