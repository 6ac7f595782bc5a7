// The sample strategy module: one strategy trading one instrument on its
// ticks, with a trailing stop it keeps for its whole life.
//
// Rule: when the last price has risen "Ticks" ticks in a row and nothing is
// held, buy one lot at the ask; when it has fallen "Ticks" ticks in a row, or
// the stop is hit, sell what is held at the bid. One order at a time. After
// each opening fill the stop is armed "StopTicks" price ticks under the fill
// price and trails the market up.
//
// Parameters: those of CLongSample (SampleKit.h: "Instrument", "Exchange",
// "StopTicks") and "Ticks" (sptInt, at least 1).
//
// Entry points (Plotwork/Strategy/StrategyModuleApi.h): StrategyInfo,
// StrategyMain, OnLoad. StrategyMain given null creates the scenario, binds
// the framework's connected trade providers (the first is the default) and
// its market-data providers, and starts the strategy; given that scenario
// again it binds and starts it again. OnLoad given null creates the scenario
// without starting it. The caller owns the scenario and deletes it before
// the framework.
#pragma once
#include "Plotwork/Strategy/Scenario.h"
#include "SampleKit.h"

namespace Zelv::Samples {

class CSampleStrategy : public CLongSample {
 public:
  explicit CSampleStrategy(Plotwork::CStrategySession* pSession);

  void OnStrategyStart() override;
  void OnStrategyStop() override;
  void OnMarketData(Dealcore::CDepthMarketData* pTick) override;
  void OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) override;

  int m_nTicks = 3;

 private:
  int m_nRises = 0;
  int m_nFalls = 0;
};

class CSampleScenario : public Plotwork::CScenario {
 public:
  explicit CSampleScenario(Plotwork::CFramework* pFramework);
  // Binds the providers and starts the strategy.
  void Run() override;
};

}  // namespace Zelv::Samples
