// What the sample strategy modules share: the text of their log lines, the
// binding of the framework's connected providers to a scenario, the lookups
// of their one instrument, a trailing stop under the strategy's long
// position, and the long-only trading that both rules drive. Compiled into
// each module (a module carries its own copy).
#pragma once
#include <string>

#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Dealcore {
class CDepthMarketData;
class COrder;
class CTrade;
}  // namespace Zelv::Dealcore
namespace Zelv::Plotwork {
class CStop;
class CStrategyInfo;
}  // namespace Zelv::Plotwork

namespace Zelv::Samples {

// The types of the samples' parameters (CStrategyParameterInfo::m_nType):
// m_pValue points at a variable of that type.
enum ESampleParamType { sptInt = 1, sptDouble = 2, sptString = 3 };

// printf into a string of at most 199 bytes.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A price a quote really carries (absent prices are 0 or DBL_MAX-like).
bool Priced(double price);

// The framework's connected trade providers join the scenario's session
// (the first one as its default, and the scenario's default for bar
// requests), and so do its market-data providers.
void BindFrameworkProviders(Plotwork::CScenario* pScenario);

// What the entry points make: a scenario of the class with a strategy of
// the class on its session; null without a framework.
template <class Scenario, class Strategy>
Plotwork::CScenario* NewScenario(Plotwork::CFramework* pFramework) {
  if (pFramework == nullptr) return nullptr;
  auto* scenario = new Scenario(pFramework);
  scenario->m_pStrategy = new Strategy(scenario->m_pStrategySession);
  return scenario;
}
// What StrategyMain does: the scenario given, or a new one, is run (its Run
// binds the providers and starts the strategy) and answered.
template <class Scenario, class Strategy>
Plotwork::CScenario* RunScenario(Plotwork::CFramework* pFramework, Plotwork::CScenario* pScenario) {
  if (pScenario == nullptr) pScenario = NewScenario<Scenario, Strategy>(pFramework);
  if (pScenario != nullptr) pScenario->Run();
  return pScenario;
}

// What OnLoad does: the scenario given, or a new one that is not started.
template <class Scenario, class Strategy>
Plotwork::CScenario* LoadScenario(Plotwork::CFramework* pFramework, Plotwork::CScenario* pScenario) {
  return pScenario != nullptr ? pScenario : NewScenario<Scenario, Strategy>(pFramework);
}
// The description StrategyInfo gives: the strategy's name and what it does.
void DescribeSample(Plotwork::CStrategyInfo* pInfo, const char* name, const char* text);

// The three entry points of a sample module (at file scope, in the one
// source file that includes Plotwork/Strategy/StrategyModuleApi.h), for its
// scenario and strategy classes, its name and its description.
#define ZELV_SAMPLE_ENTRY_POINTS(ScenarioClass, StrategyClass, name, text)                                         \
  ZELV_STRATEGY_EXPORT void StrategyInfo(Zelv::Plotwork::CStrategyInfo* pInfo) {                                   \
    Zelv::Samples::DescribeSample(pInfo, name, text);                                                              \
  }                                                                                                                \
  ZELV_STRATEGY_EXPORT Zelv::Plotwork::CScenario* StrategyMain(Zelv::Plotwork::CFramework* pFramework,             \
                                                               Zelv::Plotwork::CScenario* pScenario) {             \
    return Zelv::Samples::RunScenario<ScenarioClass, StrategyClass>(pFramework, pScenario);                       \
  }                                                                                                                \
  ZELV_STRATEGY_EXPORT Zelv::Plotwork::CScenario* OnLoad(Zelv::Plotwork::CFramework* pFramework,                   \
                                                         Zelv::Plotwork::CScenario* pScenario) {                   \
    return Zelv::Samples::LoadScenario<ScenarioClass, StrategyClass>(pFramework, pScenario);                      \
  }

// The id of the strategy's instrument of that symbol (its list also holds
// the instruments of the account's positions); -1 while it is not known.
int InstrumentIdOf(Plotwork::CStrategy* pStrategy, const std::string& symbol);
// The instrument's price tick; 1 when unknown.
double TickSizeOf(Plotwork::CStrategy* pStrategy, int instrumentId);

// A trailing stop under the strategy's long position of one instrument,
// made (not armed) once the strategy's portfolio holds that position, armed
// after an opening fill some distance under a reference price and trailing
// the market up from there. It reports through the strategy's
// DoStopChangeStatus; Hit tells that report from others.
class CLongTrailingStop {
 public:
  explicit CLongTrailingStop(Plotwork::CStrategy* pOwner) : m_pOwner(pOwner) {}
  CLongTrailingStop(const CLongTrailingStop&) = delete;
  CLongTrailingStop& operator=(const CLongTrailingStop&) = delete;
  ~CLongTrailingStop();  // the stop goes with it (it leaves the registry by itself)

  // Makes the stop when the portfolio holds the position; true when it exists.
  bool Ensure(int instrumentId);
  // Arms the stop `distance` under `reference`; false when there is no stop
  // or it watches already. The stop price is then StopPrice().
  bool Arm(double reference, double distance);
  void Cancel();
  // The report is this stop, triggered.
  bool Hit(const Plotwork::CStop* pStop) const;
  double StopPrice() const;
  double CurrentPrice() const;

 private:
  Plotwork::CStrategy* m_pOwner;
  Plotwork::CStop* m_pStop = nullptr;  // owned
};

// A long-only strategy on one instrument: one order at a time, long only in
// the lots it opened itself (the account's earlier position in the
// portfolio's broker snapshot is not its own, and only the fills of the order
// it has in flight count; a close the broker refuses because those lots are
// gone, closed by another order, ends its count with a line saying so), and
// its trailing stop armed under each opening fill and closing what it holds
// when hit. A rule (a derived class) calls OpenLong and CloseLong from its
// ticks or bars.
//
// Parameters (CStrategyParameterInfo, m_pValue points at a variable of the
// type): "Instrument" and "Exchange" (sptString; read when the strategy is
// first initialised; by default the first instrument of the simulated
// broker's default set-up, rb2510 on SHFE) and "StopTicks" (sptInt: the
// stop's distance in price ticks, at least 1).
class CLongSample : public Plotwork::CStrategy {
 public:
  CLongSample(Plotwork::CStrategySession* pSession, const char* name);

  // The instrument: not known yet at the first start (the account's
  // instrument list is still coming), it is kept pending and added when the
  // list is complete.
  void OnStrategyInit() override;
  void OnTrade(Dealcore::COrder* pOrder, Dealcore::CTrade* pTrade) override;
  void OnOrderDone(Dealcore::COrder* pOrder) override;
  void OnOrderCanceled(Dealcore::COrder* pOrder) override;
  void OnOrderFailed(Dealcore::COrder* pOrder) override;
  void OnOrderError(Dealcore::COrder* pOrder) override;
  void OnPositionOpend(Plotwork::CPortfolioPosition* pPosition) override;
  void OnPositionChanged(Plotwork::CPortfolioPosition* pPosition) override;
  void OnPositionClosed(Plotwork::CPortfolioPosition* pPosition) override;
  void DoStopChangeStatus(Plotwork::CStop* pStop) override;

  std::string m_strInstrument = "rb2510";
  std::string m_strExchange = "SHFE";
  int m_nStopTicks = 10;

 protected:
  // Takes a tick of the instrument: its id, last price, bid and ask (the
  // last price where one is absent); false for another instrument's tick or
  // one without a last price.
  bool TakeTick(Dealcore::CDepthMarketData* pTick);
  // The stop, made once the instrument and the position are known.
  void EnsureStop();
  // One lot at the price, when nothing is held or in flight.
  void OpenLong(double price);
  // What this strategy holds, at the price, as a close-today order.
  void CloseLong(double price, const char* why);
  bool Working() const { return m_nWorkingOrderId >= 0; }
  int OwnLots() const { return m_nOwnLots; }
  const char* Name() const { return m_pName; }

  int m_nInstrumentId = -1;
  double m_dLast = 0;
  double m_dBid = 0;
  double m_dAsk = 0;

 private:
  void ArmStop();
  void OrderEnded(Dealcore::COrder* pOrder);

  const char* m_pName;
  double m_dFillPrice = 0;     // of the latest opening fill
  int m_nOwnLots = 0;          // lots this strategy opened and still holds
  int m_nWorkingOrderId = -1;  // the order in flight, -1 for none
  CLongTrailingStop m_stop{this};
};

}  // namespace Zelv::Samples
