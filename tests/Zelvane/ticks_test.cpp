// zelv-sanitize: tsan asan
// Starting and stopping a strategy instance on the user-interface thread
// while ticks flow: the framework's manager thread walks the strategy
// sessions meanwhile, and the dispatcher hands the ticks over. Then the
// teardown with an instance still running stops it before the framework
// goes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "mfc/testing.h"

namespace {

namespace pw = Zelv::Plotwork;
namespace dc = Zelv::Dealcore;

class TickCounter : public CUIMsgSink {
 public:
  void OnUIMsg(Zelv::Util::CMsg*) override { ++ticks; }
  int ticks = 0;
};

CUIMsgDispatch* current = nullptr;

bool WaitPumping(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg{};
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_FRAMEWORK_MSG) {
        // what the shell's PreTranslateMessage does
        if (CUIMsgDispatch* d = current) d->ProcessMsg(reinterpret_cast<Zelv::Util::CMsg*>(msg.wParam));
      }
    }
    std::this_thread::yield();
  }
  return true;
}
TEST(Ticks, StartAndStopWhileTicksFlowThenTeardownStopsTheRunningInstance) {
  auto* framework = new pw::CFramework("DurozEvovar", 2);
  framework->LoadDefaultSetting();
  auto* document = new CDurozEvovarDocument(nullptr, framework);
  current = document->GetUIMsgDispatch();
  TickCounter counter;
  current->Subscribe(&counter, {pw::mtDepthMarketData});

  dc::CConnectionInfo info(dc::ctCtp);
  info.SetUser("880001", "zelv-sim-880001", "");
  info.SetBrokerInfo("8000", "SimBroker");
  info.AddTradeFront("tcp://127.0.0.1:41205");
  info.AddQuoteFront("tcp://127.0.0.1:41213");
  info.m_nSyncConnect = 1;
  auto* trade = new pw::CDurozEvovar(framework, dc::ctCtp);
  ASSERT_EQ(0, trade->Connect(new dc::CConnectionInfo(info)));
  auto* md = new pw::CMarketDataClient(framework, dc::ctCtp);
  ASSERT_EQ(0, md->Connect(new dc::CConnectionInfo(info)));

  pw::CStrategyModuleManager modules(framework);
  pw::CCPPStrategyModule* module = modules.LoadCPPStrategy(ZELV_SAMPLE_MODULE);
  ASSERT_NE(nullptr, module) << modules.GetLastError();
  modules.AddModule(module, "sample");
  auto* runtime = new CStrategyRuntimeManager(document, framework);
  ASSERT_EQ(0, runtime->AddInstance(module));
  auto* instance = static_cast<CCPPStrategyInstance*>(runtime->m_arrInstance[0]);

  pw::CScenario* scenario = instance->StartScenario(framework);
  ASSERT_NE(nullptr, scenario);
  ASSERT_TRUE(WaitPumping([&] { return counter.ticks > 0; })) << "no tick reached the user-interface thread";
  for (int round = 0; round < 5; ++round) {
    const int seen = counter.ticks;
    instance->StopScenario();
    EXPECT_EQ(2, scenario->GetStatus());
    ASSERT_TRUE(WaitPumping([&] { return counter.ticks > seen; }));
    EXPECT_EQ(scenario, instance->StartScenario(framework));
    EXPECT_EQ(0, scenario->GetStatus());
    const int again = counter.ticks;
    ASSERT_TRUE(WaitPumping([&] { return counter.ticks > again; }));
  }
  // The teardown's order: running instances are stopped while the
  // framework lives, then the framework goes, then the runtime manager and
  // the document; the scenario the module made is its host's to delete.
  for (CStrategyInstanceBase* i : runtime->m_arrInstance) static_cast<CCPPStrategyInstance*>(i)->StopScenario();
  EXPECT_EQ(2, scenario->GetStatus());
  delete scenario;  // before the framework, as every host of a module scenario does
  current->Unsubscribe(&counter);
  delete framework;
  delete runtime;
  current = nullptr;
  delete document;
  modules.FreeAll();
}

}  // namespace
