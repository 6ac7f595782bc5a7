// The terminal's document layer on the simulated broker's default set-up, as
// the pane tests drive it: the framework, the document and its scenario, a
// host window for the views, and the default account (880001) logged in with
// the instruments a test asks for subscribed and the manual-order process
// running. A fixture mixes it in beside its GoogleTest base.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "PumpUntil.h"
#include "mfc/testing.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"

class SimTerminal {
 protected:
  // The bound of a wait for the login, in seconds: its queries go to the
  // broker one after the other.
  static constexpr int kLoginSeconds = 30;

  explicit SimTerminal(const char* front) : front_(front) {}

  // The simulated broker's default set-up, loaded (not yet a front).
  void LoadDefaultSetup() {
    mfc::testing::ResetThread();
    std::string error;
    setup_ = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
    ASSERT_TRUE(setup_.engine) << error;
  }
  // The broker's front, the framework named name, the document, its
  // scenario and the host window.
  void MakeTerminal(const char* name) {
    simbroker::RegisterFront(front_, setup_.engine);
    framework_ = std::make_unique<Zelv::Plotwork::CFramework>(name, 2);
    framework_->LoadDefaultSetting();
    document_ = std::make_unique<CDurozEvovarDocument>(nullptr, framework_.get());
    scenario_ = std::make_unique<CDurozEvovarScenario>(document_.get());
    document_->m_pScenario = scenario_.get();
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
  }
  // Everything ended in the order the terminal ends it.
  void EndTerminal() {
    if (process_) process_->Stop();
    host_.DestroyWindow();
    session_.reset();
    process_.reset();
    if (document_) document_->DetachFramework();
    framework_.reset();
    if (scenario_) scenario_->ForgetFramework();
    if (document_) document_->m_pScenario = nullptr;
    scenario_.reset();
    document_.reset();
    simbroker::UnregisterFront(front_);
    mfc::testing::ResetThread();
  }
  // The default account logged in with the instruments (id, exchange)
  // subscribed, the manual-order process started; returns once the trade
  // provider is connected.
  void LogIn(std::initializer_list<std::pair<const char*, const char*>> instruments) {
    namespace dc = Zelv::Dealcore;
    session_ = std::make_unique<Zelv::Plotwork::CStrategySession>(framework_.get());
    dc::CConnectionInfo info(dc::ctCtp);
    info.SetUser("880001", "zelv-sim-880001", "");
    info.SetBrokerInfo("8000", "SimBroker");
    info.AddTradeFront(front_);
    info.AddQuoteFront(front_);
    info.m_nSyncConnect = 1;
    trade_ = session_->ConnectDurozEvovar(&info);
    ASSERT_NE(trade_, nullptr);
    dc::CSubscribeInstrument subscribe;
    for (const auto& [id, exchange] : instruments) subscribe.AddSubscribe(dc::CInstrumentLongCode(id, exchange));
    ASSERT_NE(session_->ConnectMarketDataClient(&info, &subscribe), nullptr);
    process_ = std::make_unique<CManualOrderProcess>(scenario_.get());
    scenario_->m_pManualOrderProcess = process_.get();
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return trade_->IsConnected(); }, kLoginSeconds));
  }
  CUIMsgDispatch* Dispatcher() { return document_->GetUIMsgDispatch(); }

  const char* front_;
  simbroker::Setup setup_;
  std::unique_ptr<Zelv::Plotwork::CFramework> framework_;
  std::unique_ptr<CDurozEvovarDocument> document_;
  std::unique_ptr<CDurozEvovarScenario> scenario_;
  std::unique_ptr<Zelv::Plotwork::CStrategySession> session_;
  std::unique_ptr<CManualOrderProcess> process_;
  Zelv::Dealcore::CTradeProvider* trade_ = nullptr;
  CWnd host_;
};
