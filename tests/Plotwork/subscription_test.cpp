// zelv-sanitize: asan tsan
// The subscription manager: what each addition records and hands to a
// connected provider, the provider's whole set again at a market-data login
// (message 50) and nothing after a drop (message 51), dropping a set with and
// without telling the provider, pre-subscriptions, the refusals, and the
// sets changed from several threads.
#include "Plotwork/Manager/SubscriptionManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "PlotworkTestSupport.h"
#include "ProviderFakes.h"

using namespace plotwork_test;
using Zelv::Dealcore::CAccountData;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CSubscribeInstrument;
using Zelv::Plotwork::CSubscriptionManager;
using Strings = std::vector<std::string>;

namespace {

// A market-data provider that notes each call, in order: "set:<ids>",
// "inst:<id>", "unset:<ids>", "unone:<id>".
class NotingProvider : public Zelv::Dealcore::CMarketDataProvider {
 public:
  // CConnectionProvider is a virtual base, so this most derived class has to construct it here.
  // The type that CMarketDataProvider's constructor passes up to it is not used for this object.
  NotingProvider()
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    // The connection information is part of the provider's identity: a login report is matched on
    // it as well as on the id, as the stranger at the end of the login test shows. Report hands
    // the same pointer on through GetConnectionInfo.
    m_pConnectionInfo = provider_fakes::NewInfo("md-user");
  }
  // The provider owns its connection information. Accounts built in Report only borrow the
  // pointer, so they must not outlive the provider.
  ~NotingProvider() override { delete m_pConnectionInfo; }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  // One call gives one note with all its ids, so a test can tell a whole set handed over once from
  // the same ids sent one by one.
  void Subscribe(CSubscribeInstrument* pSet) override {
    Strings ids;
    pSet->GetSubscribe(ids);
    Note("set:" + Join(ids));
  }
  // No test expects a "code:" note. Adding a code reaches the provider as a "set:" call, so a
  // change to this overload would fail the exact comparisons.
  void Subscribe(CInstrumentLongCode& code) override { Note("code:" + code.m_strInstrumentID); }
  void Subscribe(CInstrument* pInstrument) override { Note("inst:" + pInstrument->m_strSymbol); }
  void UnSubscribe(Strings& ids) override { Note("unset:" + Join(ids)); }
  void UnSubscribe(std::string id) override { Note("unone:" + id); }

  // Swapping under the lock returns the notes and empties the list in one step. Each expectation
  // therefore covers only what happened since the previous call, and a bare Calls() throws away
  // the notes of the preparation.
  Strings Calls() {
    std::lock_guard<std::mutex> l(m_);
    Strings out;
    out.swap(calls_);
    return out;
  }
  // Up and Down change only the status that is asked for at the time of an addition. They report
  // no login or drop; a test that wants one calls Report as well, and in the order status first,
  // message second.
  void Up() { m_nConnStatus = Zelv::Dealcore::csReady; }
  void Down() { m_nConnStatus = Zelv::Dealcore::csDisconnected; }

 private:
  static std::string Join(const Strings& ids) {
    std::string s;
    // The comma is added only once s holds something: "i0" then "i1" gives "i0,i1", and no ids
    // give an empty string, so an empty set would be noted as a bare "set:".
    for (const auto& id : ids) s += (s.empty() ? "" : ",") + id;
    return s;
  }
  // The lock is needed because the last test adds from three threads, and their requests to the
  // provider append to the same list.
  void Note(std::string s) {
    std::lock_guard<std::mutex> l(m_);
    calls_.push_back(std::move(s));
  }
  std::mutex m_;
  Strings calls_;
};

// Only symbol and exchange are filled in. The exchange matters as much as the symbol, since a
// stored code is found only under the exchange it was added with.
CInstrument Instrument(const std::string& symbol, const std::string& exchange = "SHFE") {
  CInstrument i;
  i.m_strSymbol = symbol;
  i.m_strExchangeID = exchange;
  return i;
}

// The ids go in one by one in the order given, and the tests rely on that order when they compare
// the joined notes and the stored ids.
CSubscribeInstrument SetOf(const Strings& ids, const std::string& exchange = "SHFE") {
  CSubscribeInstrument s;
  for (const auto& id : ids) s.AddSubscribe(CInstrumentLongCode(id, exchange));
  return s;
}

// Each test gets a new framework with one registered provider, so sets and ids never carry over
// from one test to the next. The sets are read through Stored, the requests through the provider's
// Calls.
class SubscriptionTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);
    provider_ = new NotingProvider;  // the registry owns it
    ASSERT_TRUE(fw_->m_pMarketDataProviderManager->AddProvider(provider_));
    id_ = provider_->m_nProviderId;
  }
  CSubscriptionManager& Subs() { return *fw_->m_pSubscriptionManager; }
  // The ids of the provider's stored set, in its order ("" without a set).
  Strings Stored(int id) {
    CSubscribeInstrument copy;
    if (!Subs().GetSubscribeMarketData(id, copy)) return {"<none>"};
    Strings ids;
    copy.GetSubscribe(ids);
    return ids;
  }
  // A market-data login (50) or drop (51) of the provider, as the adapters
  // report them, through the handler table.
  void Report(int type) {
    // Both the id and the connection information are filled in, because the id alone does not make
    // the login count. The tests look at the provider's calls right after this returns, so the
    // handlers have to run within the dispatch and not later on another thread.
    CAccountData account;
    account.m_nProviderId = id_;
    account.m_pConnectionInfo = provider_->GetConnectionInfo();
    fw_->m_pMsgManager->DispatchAndRelease(Zelv::Util::CMsg::Emplace<CAccountData>(type, 0, account));
  }

  NotingProvider* provider_ = nullptr;
  int id_ = -1;
};

// Each case starts from the recorded set i0,i1 and then makes one addition, so the notes show
// exactly what that one addition asks for: the instrument, the whole stored set or only the given
// set.
TEST_F(SubscriptionTest, EachAdditionIsRecordedAndGoesToAConnectedProvider) {
  struct Case {
    const char* name;
    bool connected;
    std::function<bool(CSubscriptionManager&, int)> add;
    Strings calls;  // what the provider is asked
  };
  // The lambdas hold these three by reference and pass their addresses, so they have to live as
  // long as the table. None of their ids is i0 or i1, so every addition really makes the stored
  // set grow.
  CInstrument rb = Instrument("rb1610");
  CInstrumentLongCode cu("cu1610", "SHFE");
  CSubscribeInstrument given = SetOf({"ag1612", "rb1610"});
  const std::vector<Case> cases = {
      {"instrument", true, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, &rb); }, {"inst:rb1610"}},
      // A code sends the whole stored set, the new code with it.
      {"code", true, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, cu); }, {"set:i0,i1,cu1610"}},
      // A set sends only the given set.
      {"set", true, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, &given); },
       {"set:ag1612,rb1610"}},
      {"instrument, offline", false, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, &rb); }, {}},
      {"code, offline", false, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, cu); }, {}},
      {"set, offline", false, [&](CSubscriptionManager& s, int id) { return s.AddSubscribe(id, &given); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the ids of earlier cases would stay: rb1610 from the first case would turn up
    // in the "set:" note of the second and spoil the counts at the end.
    Subs().Clear();
    CSubscribeInstrument start = SetOf({"i0", "i1"});
    // The previous case may have left the provider up. With it down, the starting set is recorded
    // without a request, and only the addition under test can reach a connected provider.
    provider_->Down();
    ASSERT_TRUE(Subs().AddSubscribe(id_, &start));
    provider_->Calls();
    if (c.connected) provider_->Up();
    EXPECT_TRUE(c.add(Subs(), id_));
    EXPECT_EQ(provider_->Calls(), c.calls);
    // Recorded either way: it goes out at the next login.
    const Strings stored = Stored(id_);
    // The expected size hangs on the case's name: rfind at position 0 is a prefix test, so "set"
    // and "set, offline" expect 2 + 2 = 4 ids and the others 2 + 1 = 3. A renamed case must keep
    // this prefix rule.
    EXPECT_EQ(stored.size(), std::string(c.name).rfind("set", 0) == 0 ? 4u : 3u);
  }
}

// Walks one provider through its life: added while down, logged in, extended, logged in again,
// dropped, logged in with nothing, then added to afresh. The steps build on each other, so their
// order can't be changed.
TEST_F(SubscriptionTest, ALoginHandsTheWholeSetAgainAndADropForgetsIt) {
  CInstrument rb = Instrument("rb1610");
  provider_->Down();
  ASSERT_TRUE(Subs().AddSubscribe(id_, &rb));
  EXPECT_TRUE(provider_->Calls().empty());
  provider_->Up();
  Report(50);
  EXPECT_EQ(provider_->Calls(), (Strings{"set:rb1610"}));  // once, at the login
  CInstrumentLongCode cu("cu1610", "SHFE");
  ASSERT_TRUE(Subs().AddSubscribe(id_, cu));
  EXPECT_EQ(provider_->Calls(), (Strings{"set:rb1610,cu1610"}));
  Report(50);  // every later login: the whole set again
  EXPECT_EQ(provider_->Calls(), (Strings{"set:rb1610,cu1610"}));

  // A drop forgets the set without asking the provider; the next login
  // resubscribes only what was added after the drop.
  Report(51);
  EXPECT_EQ(Stored(id_), (Strings{"<none>"}));
  // Report sends the message without calling Down, so the provider was last set to ready when the
  // drop came. An unsubscribe request would have been noted here.
  EXPECT_TRUE(provider_->Calls().empty());
  provider_->Up();
  Report(50);
  // With no set stored, a login makes no request at all, not even one with an empty set.
  EXPECT_TRUE(provider_->Calls().empty());
  provider_->Down();
  CInstrument ag = Instrument("ag1612");
  ASSERT_TRUE(Subs().AddSubscribe(id_, &ag));
  provider_->Up();
  Report(50);
  EXPECT_EQ(provider_->Calls(), (Strings{"set:ag1612"}));
  // A login of a connection that is not a market-data provider of the
  // framework changes nothing.
  provider_->Down();
  // The id is the right one, the connection information someone else's. Since ag1612 is still
  // stored and the provider is up, a match by id alone would show as a second "set:ag1612".
  CAccountData stranger;
  stranger.m_nProviderId = id_;
  // The account carries only the raw pointer, so this owner has to stay alive until the dispatch
  // below has returned.
  std::unique_ptr<Zelv::Dealcore::CConnectionInfo> other(provider_fakes::NewInfo("someone-else"));
  stranger.m_pConnectionInfo = other.get();
  provider_->Up();
  fw_->m_pMsgManager->DispatchAndRelease(Zelv::Util::CMsg::Emplace<CAccountData>(50, 0, stranger));
  EXPECT_TRUE(provider_->Calls().empty());
}

TEST_F(SubscriptionTest, OneProvidersSetStreamingTenGrowsToElevenWithACode) {
  Strings ten;
  for (int i = 0; i < 10; ++i) ten.push_back("i" + std::to_string(i));
  CSubscribeInstrument set = SetOf(ten);
  provider_->Up();
  ASSERT_TRUE(Subs().AddSubscribe(id_, &set));
  // Drops the note of the first ten ids, which went out at once because the provider was already
  // up. What follows is the request made by the code alone.
  provider_->Calls();
  CInstrumentLongCode code("rb1610", "SHFE");
  ASSERT_TRUE(Subs().AddSubscribe(id_, code));
  Strings calls = provider_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "set:i0,i1,i2,i3,i4,i5,i6,i7,i8,i9,rb1610");
  // Adding it again asks the provider again, with no duplicate in the set.
  ASSERT_TRUE(Subs().AddSubscribe(id_, code));
  // The second request equals the first, so the set sent has eleven ids and not twelve: the repeat
  // is recognised, yet the provider is still asked.
  EXPECT_EQ(provider_->Calls(), calls);
  EXPECT_EQ(Stored(id_).size(), 11u);
}

TEST_F(SubscriptionTest, RemovingInstrumentsAndDroppingTheSet) {
  CSubscribeInstrument set = SetOf({"rb1610", "cu1610", "ag1612"});
  provider_->Up();
  ASSERT_TRUE(Subs().AddSubscribe(id_, &set));
  provider_->Calls();
  CInstrument rb = Instrument("rb1610");
  CInstrumentLongCode cu("cu1610", "SHFE");
  EXPECT_TRUE(Subs().UnSubscribe(id_, &rb));
  EXPECT_TRUE(Subs().UnSubscribe(id_, cu));
  // Each removal goes through the overload for a single id ("unone"). The list overload ("unset")
  // is used only when a whole set is dropped, as in the table below.
  EXPECT_EQ(provider_->Calls(), (Strings{"unone:rb1610", "unone:cu1610"}));
  EXPECT_EQ(Stored(id_), (Strings{"ag1612"}));
  // Without a set, removing one instrument still asks a connected provider;
  // an unknown provider is asked nothing.
  CInstrument stray = Instrument("zn1610");
  Subs().Clear();
  EXPECT_TRUE(Subs().UnSubscribe(id_, &stray));
  EXPECT_EQ(provider_->Calls(), (Strings{"unone:zn1610"}));
  // No provider is registered under this id. The answer is still true, so true does not mean that
  // a provider was asked.
  EXPECT_TRUE(Subs().UnSubscribe(id_ + 1000, &stray));
  EXPECT_TRUE(provider_->Calls().empty());

  // tell is the second argument of UnSubscribe; connected and hasSet describe the state before the
  // call.
  struct Case {
    bool tell, connected, hasSet;
    bool result;
    Strings calls;
  };
  // The answer is true when there was a set and, if the provider was to be told, it was connected.
  // The second case is the one to watch: tell with a provider that is down answers false, although
  // the set is dropped all the same.
  for (const Case& c : {Case{true, true, true, true, {"unset:x1,x2"}}, Case{true, false, true, false, {}},
                        Case{false, true, true, true, {}}, Case{true, true, false, false, {}},
                        Case{false, true, false, false, {}}}) {
    SCOPED_TRACE(std::to_string(c.tell) + std::to_string(c.connected) + std::to_string(c.hasSet));
    Subs().Clear();
    if (c.hasSet) {
      CSubscribeInstrument two = SetOf({"x1", "x2"});
      provider_->Down();
      ASSERT_TRUE(Subs().AddSubscribe(id_, &two));
    }
    // Set only now, because recording x1,x2 above takes the provider down. For the cases without a
    // set this is also what replaces the status left by the previous case.
    c.connected ? provider_->Up() : provider_->Down();
    EXPECT_EQ(Subs().UnSubscribe(id_, c.tell), c.result);
    EXPECT_EQ(provider_->Calls(), c.calls);
    EXPECT_EQ(Stored(id_), (Strings{"<none>"}));  // gone in every case
  }
}

TEST_F(SubscriptionTest, ContainsLooksUnderTheExchangeItWasAddedUnder) {
  CInstrumentLongCode rb("rb1610", "SHFE");
  ASSERT_TRUE(Subs().AddSubscribe(id_, rb));
  struct Case {
    int id;
    CInstrumentLongCode code;
    bool found;
  };
  // The cases differ from the stored code in one respect each: exchange, instrument, provider id,
  // the id -1 and an empty instrument id. The second shows that rb1610 stored under SHFE is not
  // found under DCE.
  for (const Case& c : {Case{id_, {"rb1610", "SHFE"}, true}, Case{id_, {"rb1610", "DCE"}, false},
                        Case{id_, {"cu1610", "SHFE"}, false}, Case{id_ + 1000, {"rb1610", "SHFE"}, false},
                        Case{-1, {"rb1610", "SHFE"}, false}, Case{id_, {"", "SHFE"}, false}}) {
    CInstrumentLongCode code = c.code;
    EXPECT_EQ(Subs().Contains(c.id, code), c.found) << c.id << " " << code.m_strExchangeID << code.m_strInstrumentID;
  }
  // The pointer form answers null for a provider without a set, where the copying form used by
  // Stored answers false.
  EXPECT_NE(Subs().GetSubscribeMarketData(id_), nullptr);
  EXPECT_EQ(Subs().GetSubscribeMarketData(id_ + 1000), nullptr);
}

TEST_F(SubscriptionTest, PreSubscriptionsAreKeptAndNeverHandedOut) {
  CInstrument rb = Instrument("rb1610");
  CInstrumentLongCode cu("cu1610", "SHFE");
  CSubscribeInstrument set = SetOf({"ag1612", "rb1610"});
  // The provider is up on purpose: a pre-subscription that leaked out to it would be noted.
  provider_->Up();
  const int strategyId = 3;
  EXPECT_TRUE(Subs().AddPreSubscribe(strategyId, &rb));
  EXPECT_TRUE(Subs().AddPreSubscribe(strategyId, cu));
  EXPECT_TRUE(Subs().AddPreSubscribe(strategyId, &set));
  EXPECT_TRUE(provider_->Calls().empty());
  CSubscribeInstrument pre;
  ASSERT_TRUE(Subs().GetPreSubscribe(strategyId, pre));
  Strings ids;
  pre.GetSubscribe(ids);
  // The three additions merge into one set in order of arrival. The last one brings ag1612 and
  // rb1610, and rb1610 is there already, so only ag1612 is appended.
  EXPECT_EQ(ids, (Strings{"rb1610", "cu1610", "ag1612"}));
  EXPECT_FALSE(Subs().GetPreSubscribe(strategyId + 1, pre));
  // Pre-subscriptions are not provider sets.
  EXPECT_EQ(Stored(strategyId), (Strings{"<none>"}));

  // OnPreSubScribe records the set under the provider and hands it over;
  // OnSubscribe hands a set over without recording it.
  Subs().OnPreSubScribe(provider_, &set);
  EXPECT_EQ(provider_->Calls(), (Strings{"set:ag1612,rb1610"}));
  EXPECT_EQ(Stored(id_), (Strings{"ag1612", "rb1610"}));
  CSubscribeInstrument extra = SetOf({"zn1610"});
  Subs().OnSubscribe(id_, &extra);
  EXPECT_EQ(provider_->Calls(), (Strings{"set:zn1610"}));
  EXPECT_EQ(Stored(id_), (Strings{"ag1612", "rb1610"}));
  provider_->Down();
  Subs().OnSubscribe(id_, &extra);
  // OnSubscribe neither records the set nor sends it while the provider is down, so here zn1610 is
  // simply not asked for and no later login makes up for it.
  EXPECT_TRUE(provider_->Calls().empty());

  // Clear empties both kinds of sets, those kept per strategy and those kept per provider.
  Subs().Clear();
  EXPECT_FALSE(Subs().GetPreSubscribe(strategyId, pre));
  EXPECT_EQ(Stored(id_), (Strings{"<none>"}));
}

// The provider is up and nothing is stored beforehand, so a refused call that still recorded or
// requested something would show in the checks after its row.
TEST_F(SubscriptionTest, RefusalsChangeNothing) {
  provider_->Up();
  CInstrumentLongCode empty("", "SHFE");
  CInstrumentLongCode rb("rb1610", "SHFE");
  CInstrument inst = Instrument("rb1610");
  CSubscribeInstrument set = SetOf({"rb1610"});
  struct Case {
    const char* name;
    std::function<bool(CSubscriptionManager&)> call;
  };
  // The null arguments are cast because the functions are overloaded on pointer types and a bare
  // nullptr would not pick one. The row that gets a pointer compares it with null, so that false
  // means refused in every row.
  const std::vector<Case> cases = {
      {"add instrument, id -1", [&](CSubscriptionManager& s) { return s.AddSubscribe(-1, &inst); }},
      {"add null instrument", [&](CSubscriptionManager& s) { return s.AddSubscribe(id_, static_cast<CInstrument*>(nullptr)); }},
      {"add code, id -1", [&](CSubscriptionManager& s) { return s.AddSubscribe(-1, rb); }},
      {"add invalid code", [&](CSubscriptionManager& s) { return s.AddSubscribe(id_, empty); }},
      {"add set, id -1", [&](CSubscriptionManager& s) { return s.AddSubscribe(-1, &set); }},
      {"add null set", [&](CSubscriptionManager& s) { return s.AddSubscribe(id_, static_cast<CSubscribeInstrument*>(nullptr)); }},
      {"pre instrument null", [&](CSubscriptionManager& s) { return s.AddPreSubscribe(1, static_cast<CInstrument*>(nullptr)); }},
      {"pre instrument, id -1", [&](CSubscriptionManager& s) { return s.AddPreSubscribe(-1, &inst); }},
      {"pre invalid code", [&](CSubscriptionManager& s) { return s.AddPreSubscribe(1, empty); }},
      {"pre null set", [&](CSubscriptionManager& s) { return s.AddPreSubscribe(1, static_cast<CSubscribeInstrument*>(nullptr)); }},
      {"pre set, id -1", [&](CSubscriptionManager& s) { return s.AddPreSubscribe(-1, &set); }},
      {"remove instrument, id -1", [&](CSubscriptionManager& s) { return s.UnSubscribe(-1, &inst); }},
      {"remove null instrument", [&](CSubscriptionManager& s) { return s.UnSubscribe(id_, static_cast<CInstrument*>(nullptr)); }},
      {"remove invalid code", [&](CSubscriptionManager& s) { return s.UnSubscribe(id_, empty); }},
      {"drop, id -1", [&](CSubscriptionManager& s) { return s.UnSubscribe(-1, true); }},
      {"get, id -1", [&](CSubscriptionManager& s) { return s.GetSubscribeMarketData(-1) != nullptr; }},
      {"pre get, id -1", [&](CSubscriptionManager& s) { CSubscribeInstrument out; return s.GetPreSubscribe(-1, out); }},
  };
  // Nothing is cleared between rows. The pre-subscription check asks for strategy 1 because the
  // rows with a usable strategy id use that one.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call(Subs())) << c.name;
    EXPECT_TRUE(provider_->Calls().empty()) << c.name;
    EXPECT_EQ(Stored(id_), (Strings{"<none>"})) << c.name;
    CSubscribeInstrument pre;
    EXPECT_FALSE(Subs().GetPreSubscribe(1, pre)) << c.name;
  }
  // The notices that take no answer ignore what they cannot use.
  Subs().OnPreSubScribe(nullptr, &set);
  Subs().OnPreSubScribe(provider_, nullptr);
  Subs().OnSubscribe(-1, &set);
  Subs().OnSubscribe(id_, nullptr);
  Subs().OnConnected(-1);
  Subs().OnDisconnected(-1);
  EXPECT_TRUE(provider_->Calls().empty());
  EXPECT_EQ(Stored(id_), (Strings{"<none>"}));
}

// Sessions add on the manager thread while logins and the user interface
// read and drop sets: the sets are guarded and nothing is lost.
TEST_F(SubscriptionTest, SetsChangedFromSeveralThreads) {
  provider_->Up();
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        // The name carries thread and index, such as "t2-17", so no two additions are the same and
        // none is swallowed as a duplicate. The totals below depend on that.
        CInstrumentLongCode code("t" + std::to_string(t) + "-" + std::to_string(i), "SHFE");
        Subs().AddPreSubscribe(t, code);
        CInstrument inst = Instrument(code.m_strInstrumentID);
        Subs().AddSubscribe(id_, &inst);
      }
    });
  // This thread reads the provider's set while it grows. Its results are not checked, since they
  // depend on timing; it is here for the thread sanitizer and to disturb the writers.
  threads.emplace_back([this] {
    for (int i = 0; i < kEach; ++i) {
      CSubscribeInstrument copy;
      Subs().GetSubscribeMarketData(id_, copy);
      CInstrumentLongCode code("t0-0", "SHFE");
      Subs().Contains(id_, code);
      // Aimed at an id without a set, so the drop takes part in the contention but cannot remove
      // ids that are counted at the end.
      Subs().UnSubscribe(id_ + 1000, false);  // another provider's: none
    }
  });
  // All threads have to be finished before the counts are taken: 3 * 200 = 600 stored ids, and 200
  // pre-subscriptions for each of the strategy ids 0 to 2.
  for (auto& th : threads) th.join();
  EXPECT_EQ(Stored(id_).size(), 3u * kEach);
  for (int t = 0; t < 3; ++t) {
    CSubscribeInstrument pre;
    ASSERT_TRUE(Subs().GetPreSubscribe(t, pre));
    EXPECT_EQ(pre.GetCount(), kEach);
  }
  // Each instrument added to the connected provider makes one request, 600 in all. The
  // pre-subscriptions add none.
  EXPECT_EQ(provider_->Calls().size(), 3u * kEach);
}

}  // namespace
