// zelv-sanitize: asan tsan
// The market-data client and its registry against scripted market-data
// adapters: splitting subscriptions over adapters (re-subscriptions use no
// room), connecting and its failures, the combined status, disconnecting and
// the framework's Subscribe.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"
#include "Venuelink/quote/MarketDataApiProxy.h"

using namespace plotwork_test;
using namespace provider_fakes;
using Zelv::Dealcore::CSubscribeInstrument;
using Zelv::Plotwork::CMarketDataApiThread;
using Zelv::Plotwork::CMarketDataClient;

namespace {

// Clients run against scripted adapters from factory_, which the tests reach through MdWorld. A
// client that connects belongs to the framework's registry and is ended by RemoveProvider or with
// the framework; one whose Connect failed stays the test's to delete.
class MarketDataClientTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    // The timeout is shared by the clients, not held per object, so the previous value is kept and
    // put back in TearDown. 300 ms keeps the silent-adapter case short.
    prevTimeout_ = CMarketDataClient::SetSyncConnectTimeoutMs(300);
    MakeFramework(2);
  }
  void TearDown() override {
    // The framework must end here: fw_ is inherited and would otherwise outlive factory_, because
    // members of the derived class are destroyed before those of the base.
    fw_.reset();
    CMarketDataClient::SetSyncConnectTimeoutMs(prevTimeout_);
  }
  int MdQueues() { return fw_->m_pMsgBus->GetMarketDataPipe()->GetQueueCount(); }
  // With sync 0 Connect returns 0 without waiting for the login, so tests that need a ready client
  // wait for that themselves.
  CMarketDataClient* Connected(const std::string& user, int sync = 0) {
    auto* c = new CMarketDataClient(fw_.get(), Zelv::Dealcore::ctCtp);
    EXPECT_EQ(c->Connect(NewInfo(user, sync)), 0);
    return c;
  }
  // Every adapter the client opened has been created by its thread.
  static bool AllCreated(CMarketDataClient* c) {
    // Adapters are created on their own threads and a result of 0 means not finished yet. Reading
    // the proxies or MdWorld entries before this returns true would race with the creation.
    return WaitUntil([c] {
      for (CMarketDataApiThread* t : c->GetThreads())
        if (t->GetCreateResult() == 0) return false;
      return true;
    });
  }
  bool Registered(CMarketDataClient* c) { return fw_->m_pMarketDataProviderManager->Contains(c); }

  MdFactory factory_;
  int prevTimeout_ = 0;
};

// An adapter takes 2000 instruments. A subscription first uses the room left in the last adapter
// and then opens more: 1995 followed by 10 puts 5 in the first and 5 in a second. Reaching exactly
// 2000 already opens the next, empty adapter, hence {2000, 0}.
TEST_F(MarketDataClientTest, NewInstrumentsFillTheLastAdapterAndOpenFurtherOnes) {
  struct Case {
    int first, second;  // two subscriptions of fresh instruments
    std::vector<int> counts;
  };
  for (const Case& k : {Case{2500, 0, {2000, 500}}, Case{1995, 10, {2000, 5}}, Case{2000, 0, {2000, 0}},
                        Case{10, 20, {30}}}) {
    SCOPED_TRACE(k.first);
    CMarketDataClient* c = Connected("u1");
    // The second set starts where the first one ends, so the two share no instrument.
    CSubscribeInstrument a = Instruments(0, k.first), b = Instruments(k.first, k.second);
    c->Subscribe(&a);
    if (k.second > 0) c->Subscribe(&b);
    EXPECT_EQ(c->GetSubscribeCounts(), k.counts);
    ASSERT_TRUE(AllCreated(c));
    std::vector<CMarketDataApiThread*> threads = c->GetThreads();
    for (std::size_t i = 0; i < threads.size(); ++i)
      EXPECT_EQ(threads[i]->m_pDataApiProxy->GetSubscribeCount(), k.counts[i]);
    // Removing the client lets the next case connect with the same user without finding this one
    // still registered.
    fw_->m_pMarketDataProviderManager->RemoveProvider(c);
  }
}

TEST_F(MarketDataClientTest, TheWholeSetAgainAddsNoAdapterAndNoInstrumentIsHeldTwice) {
  CMarketDataClient* c = Connected("u1");
  CSubscribeInstrument all = Instruments(0, 2500);
  c->Subscribe(&all);
  ASSERT_TRUE(AllCreated(c));
  // With the first subscription this makes three passes over the same 2500 instruments.
  for (int round = 0; round < 2; ++round) c->Subscribe(&all);
  EXPECT_EQ(c->GetThreadCount(), 2);
  EXPECT_EQ(c->GetSubscribeCounts(), (std::vector<int>{2000, 500}));
  // Each adapter was handed its own instruments again, and only those.
  ASSERT_EQ(MdWorld::Get().Count(), 2u);
  FakeMd* first = MdWorld::Get().At(0);
  FakeMd* second = MdWorld::Get().At(1);
  // Handed counts repeats, so three passes give 6000 here and 1500 on the second adapter, while
  // the subscription counts above stay at 2000 and 500.
  EXPECT_EQ(first->Handed(), 3 * 2000);
  EXPECT_EQ(second->Handed(), 3 * 500);
  std::set<std::string> a(first->streaming.begin(), first->streaming.end());
  for (const std::string& id : second->streaming) EXPECT_EQ(a.count(id), 0u) << id;
  // The set drops repeats, so a total of 2000 + 500 also shows that the first adapter streams no
  // instrument twice.
  EXPECT_EQ(a.size() + second->Streaming(), 2500u);
  // A set mixing held and new instruments uses room only for the new ones.
  CSubscribeInstrument mixed = Instruments(2490, 20);
  // Instruments 2490 to 2509: ten are already held by the second adapter and ten are new, so it
  // grows from 500 to 510.
  c->Subscribe(&mixed);
  EXPECT_EQ(c->GetSubscribeCounts(), (std::vector<int>{2000, 510}));
}

TEST_F(MarketDataClientTest, ASecondAdaptersInstrumentsStreamAfterItsFirstLogin) {
  // Scripts are given to the adapters in order of creation: the first logs in, the second stays
  // silent until the test changes its status.
  MdWorld::Get().scripts = {Script::kReady, Script::kSilent};
  CMarketDataClient* c = Connected("u1");
  ASSERT_TRUE(AllCreated(c));
  ASSERT_TRUE(WaitUntil([c] { return c->GetConnStatus() == Zelv::Dealcore::csReady; }));
  CSubscribeInstrument all = Instruments(0, 2500);
  const int id = c->m_nProviderId;
  // Subscribing through the manager, not the client, makes it remember the set, which OnConnected
  // below hands out again.
  EXPECT_TRUE(fw_->m_pSubscriptionManager->AddSubscribe(id, &all));
  ASSERT_TRUE(AllCreated(c));
  FakeMd* second = MdWorld::Get().At(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Handed(), 500);
  EXPECT_EQ(second->Streaming(), 0u);  // not logged in yet
  // Its first login (message 50 hands the provider its whole set again).
  second->m_nConnStatus = Zelv::Dealcore::csReady;
  fw_->m_pSubscriptionManager->OnConnected(id);
  // The repeated set reaches the second adapter now that it is ready. The first keeps its 2000 and
  // no third adapter is opened, because instruments already assigned stay where they are.
  EXPECT_EQ(second->Streaming(), 500u);
  EXPECT_EQ(MdWorld::Get().At(0)->Streaming(), 2000u);
  EXPECT_EQ(c->GetThreadCount(), 2);
}

// The combined status is 4 when both adapters are at 4, 2 when one is at 6 and none at 4, and 3
// for the other pairs. So {4, 6} gives 3, because one adapter still works, while {6, 1} gives 2.
TEST_F(MarketDataClientTest, CombinedStatusOfTheAdapters) {
  struct Case {
    std::vector<int> statuses;
    int combined;
  };
  CMarketDataClient idle(fw_.get(), Zelv::Dealcore::ctCtp);
  EXPECT_EQ(idle.GetConnStatus(), 1);  // no adapter
  for (const Case& k : {Case{{4, 4}, 4}, Case{{4, 1}, 3}, Case{{1, 1}, 3}, Case{{4, 6}, 3}, Case{{6, 1}, 2},
                        Case{{0, 6}, 2}}) {
    // Clearing the fakes of the previous case makes entries 0 and 1 the two adapters of this
    // client.
    MdWorld::Get().Reset();
    CMarketDataClient* c = Connected("u1");
    // One instrument more than an adapter holds is the smallest set that opens a second one.
    CSubscribeInstrument all = Instruments(0, 2001);
    c->Subscribe(&all);
    ASSERT_TRUE(AllCreated(c));
    ASSERT_EQ(MdWorld::Get().Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) MdWorld::Get().At(i)->m_nConnStatus = k.statuses[i];
    EXPECT_EQ(c->GetConnStatus(), k.combined) << k.statuses[0] << "," << k.statuses[1];
    // The stored field has to agree with the computed value, so it is read after the call.
    EXPECT_EQ(c->m_nConnStatus.load(), k.combined);
    fw_->m_pMarketDataProviderManager->RemoveProvider(c);
  }
}

TEST_F(MarketDataClientTest, ConnectOnceAndRefuseMissingInformation) {
  auto* bare = new CMarketDataClient(fw_.get(), Zelv::Dealcore::ctCtp);
  EXPECT_EQ(bare->Connect(nullptr), -1);
  EXPECT_FALSE(Registered(bare));
  // A refused client was never registered, so the test deletes it itself.
  delete bare;
  const int queues = MdQueues();
  CMarketDataClient* c = Connected("u1");
  EXPECT_TRUE(Registered(c));
  EXPECT_EQ(MdQueues(), queues + 1);
  // A repeated Connect on a connected client reports success but opens no second adapter.
  EXPECT_EQ(c->Connect(c->GetConnectionInfo()), 0);
  EXPECT_EQ(c->GetThreadCount(), 1);
  EXPECT_EQ(c->m_nClientType, Zelv::Dealcore::ctCtp);

  c->DisConnect();
  EXPECT_EQ(c->GetThreadCount(), 0);
  EXPECT_EQ(MdQueues(), queues);
  // DisConnect gave back the thread and the queue but kept the connection information, so the
  // client can connect again with it.
  EXPECT_EQ(c->Connect(c->GetConnectionInfo()), 0);
  EXPECT_EQ(MdQueues(), queues + 1);
  EXPECT_EQ(c->GetThreadCount(), 1);
}

// With sync 1 Connect waits for the outcome. A failure must undo the whole attempt: no
// registration, no thread and no extra queue may remain.
TEST_F(MarketDataClientTest, SynchronousConnectEndsAtReadyLoginFailureOrTimeout) {
  struct Case {
    Script script;
    int result;
    const char* log;  // part of the log line of a failure
  };
  for (Case k : {Case{Script::kReady, 0, nullptr}, Case{Script::kLoginFail, -1, "行情登录失败"},
                 Case{Script::kSilent, -1, "行情连接超时"},
                 Case{Script::kInitFail, -1,
                      "行情接口创建失败: 文件夹 /nowhere/log/u1 无法创建：没有写入权限"}}) {
    SCOPED_TRACE(static_cast<int>(k.script));
    MdWorld::Get().Reset();
    MdWorld::Get().scripts = {k.script};
    // Log lines of the previous case would otherwise satisfy the search for this one's failure
    // text.
    journal_.Clear();
    const int queues = MdQueues();
    auto* c = new CMarketDataClient(fw_.get(), Zelv::Dealcore::ctCtp);
    EXPECT_EQ(c->Connect(NewInfo("u1", 1)), k.result);
    if (k.result == 0) {
      EXPECT_TRUE(c->IsConnected());
      EXPECT_TRUE(Registered(c));
      fw_->m_pMarketDataProviderManager->RemoveProvider(c);
      continue;
    }
    EXPECT_FALSE(Registered(c));
    EXPECT_EQ(c->GetThreadCount(), 0);
    EXPECT_EQ(MdQueues(), queues);
    bool logged = false;
    // Failures are logged as type 90. k.log is null just for the ready case, which has already
    // left through the continue above.
    for (auto& s : journal_.Get()) logged = logged || (s.type == 90 && s.text.find(k.log) != std::string::npos);
    EXPECT_TRUE(logged);
    delete c;
  }
}

TEST_F(MarketDataClientTest, RegistryFindsByEqualInformationTypeAndId) {
  CMarketDataClient* c = Connected("u1");
  ASSERT_TRUE(WaitUntil([c] { return c->IsConnected(); }));
  auto& registry = *fw_->m_pMarketDataProviderManager;
  // A separate object with equal content must find the client, so the registry compares the
  // information and not its address.
  std::unique_ptr<Zelv::Dealcore::CConnectionInfo> same(NewInfo("u1")), other(NewInfo("u2"));
  EXPECT_EQ(registry.GetMarketDataProvider(same.get()), c);
  EXPECT_EQ(registry.GetMarketDataProvider(other.get()), nullptr);
  EXPECT_EQ(registry.GetMarketDataProvider(static_cast<Zelv::Dealcore::CConnectionInfo*>(nullptr)), nullptr);
  EXPECT_EQ(registry.GetProviderByType(Zelv::Dealcore::ctCtp), c);
  EXPECT_EQ(registry.GetProviderByType(Zelv::Dealcore::ctFemas), nullptr);
  EXPECT_EQ(fw_->GetFirstMarketDataProvider(), c);
  EXPECT_EQ(fw_->GetMarketDataProvider(c->m_nProviderId), c);
  EXPECT_EQ(fw_->GetMarketDataProvider(-1), nullptr);
  // The null entry already in the vector shows the difference: appending gives 2 entries, clearing
  // first would give 1.
  std::vector<Zelv::Dealcore::CMarketDataProvider*> all{nullptr};
  registry.GetMarketDataProvider(all);
  EXPECT_EQ(all.size(), 2u);  // appended, not cleared
}

// Subscribe goes from the instrument's trade provider id to that connection's information and on
// to the market-data client with equal information. Here t and c share u1, while u2 has no
// market-data client, so lonely is refused like the unknown ids.
TEST_F(MarketDataClientTest, FrameworkSubscribeGoesToTheMarketDataProviderOfTheTradeConnection) {
  TradeFactory trade;
  auto* t = new Zelv::Plotwork::CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(t->Connect(NewInfo("u1")), 0);
  auto* lonely = new Zelv::Plotwork::CDurozEvovar(fw_.get(), Zelv::Dealcore::ctCtp);
  ASSERT_EQ(lonely->Connect(NewInfo("u2")), 0);
  CMarketDataClient* c = Connected("u1");

  Zelv::Dealcore::CInstrument rb;
  rb.m_strSymbol = "rb1610";
  rb.m_strExchangeID = "SHFE";
  struct Case {
    int provider;
    bool result;
  };
  for (Case k : {Case{-1, false}, Case{12345, false}, Case{lonely->m_nProviderId, false},
                 Case{t->m_nProviderId, true}}) {
    rb.m_nProviderId = k.provider;
    EXPECT_EQ(fw_->Subscribe(&rb), k.result) << k.provider;
  }
  EXPECT_FALSE(fw_->Subscribe(nullptr));
  // Just the accepted call reached the client; the refused ones left no instrument behind.
  EXPECT_EQ(c->GetSubscribeCounts(), (std::vector<int>{1}));
}

}  // namespace
