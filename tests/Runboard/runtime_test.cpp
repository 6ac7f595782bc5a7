// zelv-sanitize: asan
// The strategy runtime manager and its instances: adding, removing, starting
// and stopping, and what reaches the scenario's strategy. Modules are made in
// the test (their entry points are the test's functions) or loaded from the
// loader tests' module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"

namespace {

using namespace Zelv::Plotwork;

// What the entry points were called with.
struct Calls {
  // Main and OnLoadFn append to all three lists together, so the same index in each belongs to the
  // same call. Info leaves no trace here.
  std::vector<std::string> log;
  std::vector<CFramework*> frameworks;
  std::vector<CScenario*> given;
};
// Global because the entry points are plain functions without a context argument. SetUp empties it
// for each test, and some tests do so again midway.
Calls g_calls;

class TestStrategy : public CStrategy {
 public:
  explicit TestStrategy(CStrategySession* s) : CStrategy(s, "TestStrategy") {}
};
class TestScenario : public CScenario {
 public:
  explicit TestScenario(CFramework* f) : CScenario(f) {}
  void Run() override {}
};

// The strategy is created on the scenario's own session, so the scenario has to exist first. A
// TestScenario made without this function has a null m_pStrategy, a state the provider test uses.
CScenario* MakeScenario(CFramework* f) {
  auto* s = new TestScenario(f);
  s->m_pStrategy = new TestStrategy(s->m_pStrategySession);
  return s;
}

// Stands in for a module's main function and covers both ways of being called: null means make a
// scenario, anything else means restart that one. The argument is logged before null is replaced,
// so the log tells the two apart.
CScenario* Main(CFramework* f, CScenario* s) {
  g_calls.log.push_back("main");
  g_calls.frameworks.push_back(f);
  g_calls.given.push_back(s);
  if (s == nullptr) s = MakeScenario(f);
  s->StartStrategy(0);
  return s;
}
// Unlike Main, this leaves the strategy unstarted: a scenario that comes from loading alone is not
// running yet.
CScenario* OnLoadFn(CFramework* f, CScenario* s) {
  g_calls.log.push_back("onload");
  g_calls.frameworks.push_back(f);
  g_calls.given.push_back(s);
  return s != nullptr ? s : MakeScenario(f);
}
void Info(CStrategyInfo* info) { info->m_strName = "Named"; }

// Providers that only report a ready connection.
class ReadyTrade : public Zelv::Dealcore::CTradeProvider {
 public:
  ReadyTrade() : CConnectionProvider(Zelv::Dealcore::ctCtp), CTradeProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override { m_nConnStatus = 0; }
  // The fakes refuse or ignore every request. The tests check only that a provider arrives at the
  // strategy and the session, never what it does with an order or a subscription.
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return false; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }
};
class ReadyMarketData : public Zelv::Dealcore::CMarketDataProvider {
 public:
  ReadyMarketData() : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override { m_nConnStatus = 0; }
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(Zelv::Dealcore::CInstrumentLongCode&) override {}
  void Subscribe(Zelv::Dealcore::CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
};

// Each flag decides whether one entry point is present, which is what selects the branch in Load
// and StartScenario. The caller keeps the module; instances and managers only get the raw pointer.
std::unique_ptr<CCPPStrategyModule> Module(bool withMain, bool withOnLoad, bool withInfo = true) {
  auto m = std::make_unique<CCPPStrategyModule>();
  if (withMain) m->m_pfnStrategyMain = &Main;
  if (withOnLoad) m->m_pfnOnLoad = &OnLoadFn;
  if (withInfo) m->m_pfnStrategyInfo = &Info;
  return m;
}

// Scenarios made during a test are collected through Keep and deleted in TearDown. Instances and
// managers are locals of the tests and are gone by then, so neither may be relied on to free a
// scenario.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = {}; }
  void TearDown() override {
    for (CScenario* s : scenarios_) delete s;  // before the framework
    scenarios_.clear();
  }
  CScenario* Keep(CScenario* s) {
    // The same scenario often comes back more than once, for example from StartScenario and again
    // from m_pScenario. The search keeps it from being listed, and so deleted, twice; null is
    // passed through for the caller to check.
    if (s != nullptr && std::find(scenarios_.begin(), scenarios_.end(), s) == scenarios_.end()) scenarios_.push_back(s);
    return s;
  }
  // Handed to instances: kept by the test (a provider without connection
  // information stays out of the framework's registries), past the
  // scenarios and the frameworks.
  ReadyTrade trade_;
  ReadyMarketData marketData_;
  // Two frameworks are needed to tell the one given to an instance's constructor from the one
  // passed to StartScenario.
  CFramework framework_{"RunboardTest", 2};
  CFramework other_{"Other", 2};
  std::vector<CScenario*> scenarios_;  // deleted before the frameworks
};

TEST_F(Runtime, AddInstanceAnswersByModuleAndKind) {
  CStrategyRuntimeManager manager(nullptr, &framework_);
  auto native = Module(true, true);
  CPythonStrategyModule script;  // kind 2
  // The answers are -2 for null, -1 for a module already listed and 0 otherwise. The script module
  // also gets 0 although no instance is made, so 0 alone does not prove that the list grew.
  EXPECT_EQ(-2, manager.AddInstance(nullptr));
  EXPECT_EQ(0, manager.AddInstance(&script));
  EXPECT_TRUE(manager.m_arrInstance.empty());
  EXPECT_EQ(0, manager.AddInstance(native.get()));
  ASSERT_EQ(1u, manager.m_arrInstance.size());
  EXPECT_EQ(-1, manager.AddInstance(native.get()));
  EXPECT_EQ(1u, manager.m_arrInstance.size());
  // The new instance was loaded with the manager's framework and null.
  auto* instance = dynamic_cast<CCPPStrategyInstance*>(manager.m_arrInstance[0]);
  // The list holds base pointers; the cast proves that a native instance was made for the native
  // module and gives access to its scenario.
  ASSERT_NE(nullptr, instance);
  // A single "onload" and no "main": adding an instance loads it but does not start it, although
  // this module has both entry points.
  EXPECT_EQ((std::vector<std::string>{"onload"}), g_calls.log);
  EXPECT_EQ(&framework_, g_calls.frameworks[0]);
  EXPECT_EQ(nullptr, g_calls.given[0]);
  EXPECT_NE(nullptr, Keep(instance->m_pScenario));
  EXPECT_EQ(1, instance->m_nStrategyType);
  EXPECT_EQ(CString("Named"), instance->m_strName);
  EXPECT_EQ(native.get(), instance->m_pStrategyModule);
}

// OnLoad runs only for an instance without a scenario: one that has one
// (from an earlier Load or from StrategyMain) keeps it.
TEST_F(Runtime, LoadKeepsAScenarioTheInstanceHasAlready) {
  struct Case {
    const char* what;
    bool startFirst;
  };
  // Both ways leave exactly one logged call, "onload" in the first case and "main" in the second.
  // The second Load must leave that count at one and the scenario pointer unchanged.
  for (const Case c : {Case{"loaded before", false}, Case{"started before", true}}) {
    SCOPED_TRACE(c.what);
    g_calls = {};
    auto m = Module(true, true);
    CCPPStrategyInstance instance(&framework_, m.get());
    if (c.startFirst)
      Keep(instance.StartScenario(&framework_));
    else
      instance.Load();
    CScenario* held = Keep(instance.m_pScenario);
    ASSERT_NE(nullptr, held);
    const std::size_t calls = g_calls.log.size();
    instance.Load();
    EXPECT_EQ(held, instance.m_pScenario);
    EXPECT_EQ(calls, g_calls.log.size());  // OnLoad was not called again
    // In the second case the strategy is running, and it is stopped here before TearDown deletes
    // its scenario.
    instance.StopScenario();
  }
}

// The module has StrategyMain but no OnLoad. The empty log shows that Load does not fall back on
// StrategyMain to get a scenario.
TEST_F(Runtime, LoadWithoutOnLoadKeepsNoScenario) {
  auto m = Module(true, false, false);
  CCPPStrategyInstance instance(&framework_, m.get());
  instance.Load();
  EXPECT_EQ(nullptr, instance.m_pScenario);
  EXPECT_TRUE(instance.m_strName.IsEmpty());  // no strategy information
  EXPECT_TRUE(g_calls.log.empty());
}

TEST_F(Runtime, StartScenarioByState) {
  // Without StrategyMain: the scenario as it is, no call.
  {
    auto m = Module(false, true);
    CCPPStrategyInstance instance(&framework_, m.get());
    instance.Load();
    CScenario* loaded = Keep(instance.m_pScenario);
    // Load has just logged "onload". Emptying the log here makes the check below speak of
    // StartScenario only.
    g_calls = {};
    EXPECT_EQ(loaded, instance.StartScenario(&other_));
    EXPECT_TRUE(g_calls.log.empty());
  }
  // Without OnLoad the instance begins with no scenario, so the three states below follow one
  // another on one instance: none, running, stopped.
  auto m = Module(true, false);
  CCPPStrategyInstance instance(&framework_, m.get());
  // Without scenario: StrategyMain(the argument, null).
  CScenario* first = Keep(instance.StartScenario(&framework_));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, instance.m_pScenario);
  // Status 0 is what a started strategy reports and 2 what a stopped one reports. StartScenario
  // goes by this to choose between leaving the scenario alone and calling StrategyMain again.
  EXPECT_EQ(0, first->GetStatus());
  ASSERT_EQ(1u, g_calls.log.size());
  EXPECT_EQ(nullptr, g_calls.given[0]);
  // Running: left as it is, no call.
  EXPECT_EQ(first, instance.StartScenario(&framework_));
  EXPECT_EQ(1u, g_calls.log.size());
  // Stopped: StrategyMain(the argument, that scenario).
  instance.StopScenario();
  EXPECT_EQ(2, first->GetStatus());
  // The restart gives back the same object: Main receives the stopped scenario, starts it and
  // returns it. A new scenario here would lose the state of the old one.
  EXPECT_EQ(first, instance.StartScenario(&framework_));
  ASSERT_EQ(2u, g_calls.log.size());
  EXPECT_EQ(first, g_calls.given[1]);
  EXPECT_EQ(&framework_, g_calls.frameworks[1]);
  EXPECT_EQ(0, first->GetStatus());
  instance.StopScenario();
}

// The instance is built with framework_ but started with other_, once without a scenario and once
// with a stopped one, since both paths call StrategyMain.
TEST_F(Runtime, TheFrameworkArgumentIsPassedNotTheMember) {
  auto m = Module(true, false);
  CCPPStrategyInstance instance(&framework_, m.get());
  CScenario* s = Keep(instance.StartScenario(&other_));
  ASSERT_EQ(1u, g_calls.frameworks.size());
  EXPECT_EQ(&other_, g_calls.frameworks[0]);
  instance.StopScenario();
  EXPECT_EQ(s, instance.StartScenario(&other_));
  ASSERT_EQ(2u, g_calls.frameworks.size());
  EXPECT_EQ(&other_, g_calls.frameworks[1]);
  EXPECT_EQ(s, g_calls.given[1]);
  instance.StopScenario();
}

TEST_F(Runtime, RemoveInstanceOfOneNotListedDeletesNothing) {
  CStrategyRuntimeManager manager(nullptr, &framework_);
  auto a = Module(true, false), b = Module(true, false), c = Module(true, false);
  ASSERT_EQ(0, manager.AddInstance(a.get()));
  ASSERT_EQ(0, manager.AddInstance(b.get()));
  ASSERT_EQ(0, manager.AddInstance(c.get()));
  // It shares module a with the first listed instance but was never added, so a search by module
  // alone would wrongly remove that one. Nothing may change for it or for null.
  CCPPStrategyInstance stranger(&framework_, a.get());
  EXPECT_EQ(0, manager.RemoveInstance(&stranger));
  EXPECT_EQ(0, manager.RemoveInstance(nullptr));
  ASSERT_EQ(3u, manager.m_arrInstance.size());
  // The middle one is taken so that the check on the rest covers both neighbours: a and c stay, in
  // their old order. The pointer is not used again after the removal.
  CStrategyInstanceBase* middle = manager.m_arrInstance[1];
  EXPECT_EQ(1, manager.RemoveInstance(middle));
  ASSERT_EQ(2u, manager.m_arrInstance.size());
  EXPECT_EQ(a.get(), manager.m_arrInstance[0]->m_pStrategyModule);
  EXPECT_EQ(c.get(), manager.m_arrInstance[1]->m_pStrategyModule);
  // Answers 0 and not -1, because only the instances listed now count as duplicates, not ones
  // removed earlier.
  EXPECT_EQ(0, manager.AddInstance(b.get()));  // b may come back
  manager.RemoveAll();
  EXPECT_TRUE(manager.m_arrInstance.empty());
}

// The module has no OnLoad, so the scenario comes from StartScenario alone and is already running
// when its instance is removed.
TEST_F(Runtime, RemovingAnInstanceLeavesItsScenarioRunning) {
  CStrategyRuntimeManager manager(nullptr, &framework_);
  auto m = Module(true, false);
  ASSERT_EQ(0, manager.AddInstance(m.get()));
  auto* instance = static_cast<CCPPStrategyInstance*>(manager.m_arrInstance[0]);
  CScenario* s = Keep(instance->StartScenario(&framework_));
  ASSERT_EQ(0, s->GetStatus());
  EXPECT_EQ(1, manager.RemoveInstance(instance));
  EXPECT_EQ(0, s->GetStatus());
  // The instance is out of the manager, so the strategy is stopped through the scenario itself,
  // before TearDown deletes it.
  s->StopStrategy();
}

TEST_F(Runtime, ProvidersAndInstrumentsNeedAScenarioAndStrategy) {
  auto m = Module(true, false);
  CCPPStrategyInstance instance(&framework_, m.get());
  Zelv::Dealcore::CInstrumentLongCode code("rb2510", "SHFE");
  // Nothing to hand them to: no crash, nothing made.
  instance.AddInstrument(code);
  instance.AddTradeProvider(nullptr);
  instance.AddMarketDataProvider(nullptr);
  instance.PauseScenario();
  instance.StopScenario();
  EXPECT_EQ(nullptr, instance.m_pScenario);
  // A scenario without strategy: still nothing, and nothing made.
  auto* bare = new TestScenario(&framework_);
  // Kept at once, because the instance's pointer is overwritten with another scenario further down
  // and would no longer lead to this one.
  Keep(bare);
  instance.m_pScenario = bare;
  instance.AddInstrument(code);
  EXPECT_EQ(nullptr, bare->m_pStrategy);
  // With its strategy: the instrument reaches it (unknown yet, so pending
  // under its long code), the providers too.
  CScenario* full = Keep(MakeScenario(&framework_));
  instance.m_pScenario = full;
  instance.AddInstrument(code);
  // The instrument is not known to the framework, so it waits in this map with its long code as
  // the value. Both the id and the exchange have to survive the way through instance and strategy.
  const auto pending = full->m_pStrategy->GetPendingInstruments();
  ASSERT_EQ(1u, pending.size());
  EXPECT_EQ("rb2510", pending.begin()->second.m_strInstrumentID);
  EXPECT_EQ("SHFE", pending.begin()->second.m_strExchangeID);
  // The providers become the strategy's own and enter the scenario's
  // session.
  ReadyTrade* trade = &trade_;
  ReadyMarketData* marketData = &marketData_;
  instance.AddTradeProvider(trade);
  instance.AddMarketDataProvider(marketData);
  EXPECT_EQ(trade, full->m_pStrategy->GetTradeProvider());
  EXPECT_EQ(marketData, full->m_pStrategy->GetMarketDataProvider());
  // The session is asked by provider id, which shows that the provider was entered there and not
  // merely set as the strategy's own.
  EXPECT_EQ(trade, full->m_pStrategySession->GetTradeProvider(trade->GetProviderId()));
  EXPECT_EQ(marketData, full->m_pStrategySession->GetMarketDataProvider(marketData->GetProviderId()));
}

// The operator compares an instance with a pointer to another. x and y share module and name and
// are equal until y is renamed; z differs in its module only.
TEST_F(Runtime, EqualityNeedsModuleKindAndName) {
  auto a = Module(true, false), b = Module(true, false);
  CCPPStrategyInstance x(&framework_, a.get()), y(&framework_, a.get()), z(&framework_, b.get());
  EXPECT_TRUE(x == &y);
  EXPECT_FALSE(x == &z);
  EXPECT_FALSE(x == nullptr);
  y.m_strName = "Other";
  EXPECT_FALSE(x == &y);
  CCPPStrategyInstance none(&framework_, nullptr);
  CCPPStrategyInstance none2(&framework_, nullptr);
  // Two instances without a module are not equal even though everything else about them matches: a
  // null module never counts as the same module.
  EXPECT_FALSE(none == &none2);
}

#ifdef RUNBOARD_TEST_MODULE
// Built only when RUNBOARD_TEST_MODULE is defined, since its value is the path of the library to
// load. This takes the real loader through the same add, start and stop steps as the tests above.
TEST_F(Runtime, ALoadedNativeModuleRunsThroughItsEntryPoints) {
  CStrategyModuleManager modules(&framework_);
  CCPPStrategyModule* module = modules.LoadCPPStrategy(RUNBOARD_TEST_MODULE);
  ASSERT_NE(nullptr, module) << modules.GetLastError();
  modules.AddModule(module, "FullModule");
  {
    // The manager and its instance point to the module, so their scope ends before FreeAll lets
    // the module go.
    CStrategyRuntimeManager manager(nullptr, &framework_);
    ASSERT_EQ(0, manager.AddInstance(module));
    auto* instance = static_cast<CCPPStrategyInstance*>(manager.m_arrInstance[0]);
    EXPECT_EQ(CString("FullModule"), instance->m_strName);
    CScenario* s = Keep(instance->StartScenario(&framework_));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->GetStatus());
    instance->StopScenario();
    EXPECT_EQ(2, s->GetStatus());
  }
  modules.FreeAll();
}
#endif

}  // namespace
