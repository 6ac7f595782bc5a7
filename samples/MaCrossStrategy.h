// The moving-average cross module: one strategy trading one instrument on
// its bars, with a trailing stop it keeps for its whole life.
//
// Rule: at each finished bar of the instrument, the average close of the
// last "Fast" bars and of the last "Slow" bars. When the fast average
// crosses above the slow one and nothing is held, buy one lot at the ask;
// when it crosses below, or the stop is hit, sell what is held at the bid.
// One order at a time. After each opening fill the stop is armed
// "StopTicks" price ticks under the fill price and trails the market up.
//
// Bars: the scenario asks for them when it runs the strategy (CScenario::
// AddBar by instrument code, through its default trade provider): type
// "BarType" (0 time bars of "BarSize" seconds, 1 bars of "BarSize" ticks),
// by default bars of 2 ticks, so that on the simulated broker (a step every
// 500 ms) a bar ends every second; the averages are of 2 and 5 bars.
//
// Parameters: those of CLongSample (SampleKit.h: "Instrument", "Exchange",
// "StopTicks"), and "BarType", "BarSize", "Fast", "Slow" (sptInt; read when
// the scenario runs; Fast at least 1, Slow above Fast).
//
// Entry points (Plotwork/Strategy/StrategyModuleApi.h): StrategyInfo,
// StrategyMain (makes the scenario when given null, binds the framework's
// connected providers, asks for the bars and starts the strategy; given the
// scenario again, starts it again), OnLoad (makes the scenario without
// starting it). The caller owns the scenario and deletes it before the
// framework.
#pragma once
#include <deque>

#include "Plotwork/Strategy/Scenario.h"
#include "SampleKit.h"

namespace Zelv::Samples {

class CMaCrossStrategy : public CLongSample {
 public:
  explicit CMaCrossStrategy(Plotwork::CStrategySession* pSession);

  void OnStrategyStart() override;
  void OnStrategyStop() override;
  void OnMarketData(Dealcore::CDepthMarketData* pTick) override;
  void OnBar(Dealcore::CBarData* pBar) override;
  void OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) override;
  // Keeps the parameters in their ranges.
  void Clamp();

  int m_nBarType = 1;  // Dealcore::btTickCount
  int m_nBarSize = 2;
  int m_nFast = 2;
  int m_nSlow = 5;

 private:
  double Average(int bars) const;

  std::deque<double> m_closes;  // the latest closes, newest last, at most Slow
  int m_nAbove = 0;             // 1 fast above slow, -1 below, 0 not known yet
};

class CMaCrossScenario : public Plotwork::CScenario {
 public:
  explicit CMaCrossScenario(Plotwork::CFramework* pFramework);
  // Binds the providers, asks for the strategy's bars (once) and starts it.
  void Run() override;

 private:
  bool m_bBarsRequested = false;
};

}  // namespace Zelv::Samples
