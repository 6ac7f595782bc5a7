// The sample strategy module: one strategy trading one instrument on its
// ticks, with a trailing stop it keeps for its whole life.
//
// Rule: when the last price has risen "Ticks" ticks in a row and nothing is
// held, buy one lot at the ask; when it has fallen "Ticks" ticks in a row, or
// the stop is hit, sell what is held at the bid. One order at a time. After
// each opening fill the stop is armed "StopTicks" price ticks under the fill
// price and trails the market up.
//
// Parameters (CStrategyParameterInfo, m_pValue points at a variable of the
// type): "Instrument" and "Exchange" (type 3, std::string; read when the
// strategy is first initialised; by default the first instrument of the
// simulated broker's default set-up, rb2510 on SHFE), "Ticks" and
// "StopTicks" (type 1, int; at least 1).
//
// Entry points (extern "C"): StrategyInfo, StrategyMain, OnLoad.
// StrategyMain given null creates the scenario, binds the framework's
// connected trade providers (the first is the default) and its market-data
// providers, and starts the strategy; given that scenario again it binds and
// starts it again. OnLoad given null creates the scenario without starting
// it. The caller owns the scenario and deletes it before the framework.
#pragma once
#include <string>

#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Samples {

enum ESampleParamType { sptInt = 1, sptDouble = 2, sptString = 3 };

class CSampleStrategy : public Plotwork::CStrategy {
 public:
  explicit CSampleStrategy(Plotwork::CStrategySession* pSession);
  ~CSampleStrategy() override;  // the stop goes with the strategy

  void OnStrategyInit() override;
  void OnStrategyStart() override;
  void OnStrategyStop() override;
  void OnMarketData(Dealcore::CDepthMarketData* pTick) override;
  void OnTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade) override;
  void OnOrderDone(Dealcore::COrder* pOrder) override;
  void OnOrderCanceled(Dealcore::COrder* pOrder) override;
  void OnOrderFailed(Dealcore::COrder* pOrder) override;
  void OnOrderError(Dealcore::COrder* pOrder) override;
  void OnPositionOpend(Plotwork::CPortfolioPosition* pPosition) override;
  void OnPositionChanged(Plotwork::CPortfolioPosition* pPosition) override;
  void OnPositionClosed(Plotwork::CPortfolioPosition* pPosition) override;
  void OnParamChange(Plotwork::CStrategyParameterInfo* pParameter) override;
  void DoStopChangeStatus(Plotwork::CStop* pStop) override;

  std::string m_strInstrument = "rb2510";
  std::string m_strExchange = "SHFE";
  int m_nTicks = 3;
  int m_nStopTicks = 10;

 private:
  // The stop on the instrument's position, made once the instrument is known.
  void EnsureStop();
  void ArmStop();
  void OpenLong(double price);
  void CloseLong(double price, const char* why);
  void OrderEnded(Dealcore::COrder* pOrder);
  double TickSize() const;

  int m_nInstrumentId = -1;
  double m_dLast = 0;
  double m_dBid = 0;
  double m_dFillPrice = 0;  // of the latest opening fill
  int m_nOwnLots = 0;       // lots this strategy opened and still holds
  int m_nRises = 0;
  int m_nFalls = 0;
  int m_nWorkingOrderId = -1;  // the order in flight, -1 for none
  Plotwork::CStop* m_pStop = nullptr;  // owned
};

class CSampleScenario : public Plotwork::CScenario {
 public:
  explicit CSampleScenario(Plotwork::CFramework* pFramework);
  // Binds the providers and starts the strategy.
  void Run() override;

 private:
  void BindProviders();
};

}  // namespace Zelv::Samples
