// Instrument strategies: one instance of a strategy per instrument. The
// strategy a module creates is the parent; its instrument set names the
// instruments to trade. When it is initialised it asks its derived class for
// one new instance per instrument (CreateInstance), binds each instance to
// its instrument and to that instrument's account, and adopts it as a child.
// Each instance then receives the events of its own instrument through the
// parent.
//
// Life of an instance: OnStrategyInit once, then OnStrategyStart once. An
// instance made before the parent runs starts at the parent's DoStart; one
// made while the parent runs starts right after its OnStrategyInit.
//
// The position sync of a start takes only the positions of instruments in
// the strategy's own set and adds no instrument.
//
// Instances are owned by the parent and deleted with it; an instance that
// could not be bound is freed at once. Not copyable.
#pragma once
#include <string>

#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Dealcore {
class CInstrument;
}

namespace Zelv::Plotwork {

class CInstrumentStrategy : public CStrategy {
 public:
  CInstrumentStrategy(CStrategySession* pStrategySession, std::string name);
  CInstrumentStrategy(const CInstrumentStrategy&) = delete;
  CInstrumentStrategy& operator=(const CInstrumentStrategy&) = delete;
  ~CInstrumentStrategy() override;

  // Parent: one instance per id of the instrument set, in order; an unknown
  // id, a null instance or an instrument without trade or market-data
  // provider raises an assertion and gives no instance (a made but unbound
  // instance is freed). The parent's own OnStrategyInit is not called.
  void StrategyInit() override;
  // Run state 0, the position sync (own instruments only), OnStrategyStart
  // when enabled, then each child subscribed (its instrument set) and
  // started. The strategy's own instruments are not subscribed here.
  void DoStart() override;
  // The trade provider of m_pInstrument's account when the framework holds
  // it; otherwise the strategy-base rule.
  Dealcore::CTradeProvider* GetTradeProvider() override;
  // The market-data provider of m_pInstrument's account when there is one;
  // otherwise the strategy-base rule.
  Dealcore::CMarketDataProvider* GetMarketDataProvider() override;

  // The derived class creates a new, unbound instance of its strategy class.
  virtual CInstrumentStrategy* CreateInstance() = 0;

  // Adds an instance later. The instance is the parent's from the call on:
  // a null instrument or one without id raises the assertion "false", the
  // instance is freed and the answer is false. An instance that already has
  // a parent, or this strategy itself, is refused (false) and left alone.
  // Otherwise the instance is bound to the instrument, adopted, sees
  // OnStrategyInit and, when the parent runs, is subscribed and started;
  // the instrument's id joins the parent's set. Answers true. While the
  // parent runs, call it on the message-manager thread (from a callback):
  // the parent's instrument set is read there and is not guarded.
  bool AddInstance(CInstrumentStrategy* pInstance, Dealcore::CInstrument* pInstrument);

  // The instrument an instance works on (lent); null in the parent.
  Dealcore::CInstrument* m_pInstrument;
};

}  // namespace Zelv::Plotwork
