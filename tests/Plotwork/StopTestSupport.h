// Helpers of the stop tests: a framework with a still clock, a strategy that
// is its own (always ready) trade provider and records every stop report,
// instruments, quotes and positions.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Stop.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"

namespace stop_test {

using Zelv::Plotwork::CStop;

// A strategy that is its own trade provider (always ready for ticks) and
// records (stop, status) of every report it gets.
class StopStrategy : public Zelv::Plotwork::CStrategy, public Zelv::Dealcore::CTradeProvider {
 public:
  // CConnectionProvider is a virtual base, so this most derived class has to construct it itself,
  // with the same ctCtp type that CTradeProvider gets.
  explicit StopStrategy(Zelv::Plotwork::CStrategySession* s)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CStrategy(s, "stops"), CTradeProvider(Zelv::Dealcore::ctCtp) {
    // Connect below leaves the status alone, so readiness has to be set here.
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  // Accepts every command and drops it: no order or fill report ever comes back from this
  // provider.
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return true; }
  // The qualified call picks the strategy base's version and, being non-virtual, cannot recurse
  // into this override.
  Zelv::Dealcore::CTradeProvider* GetTradeProvider() override { return CStrategy::GetTradeProvider(); }
  Zelv::Dealcore::CMarketDataProvider* GetMarketDataProvider() override { return CStrategy::GetMarketDataProvider(); }

  // The stop pointer serves only for comparison in Statuses, and the status is a copy taken at
  // report time, so later changes of the stop do not alter the record.
  struct Report {
    const CStop* stop;
    int status;
  };
  void DoStopChangeStatus(CStop* pStop) override {
    {
      std::lock_guard<std::mutex> l(m_);
      reports_.push_back({pStop, pStop->m_nStatus.load()});
    }
    // Called after the lock is released: m_ is not recursive, so a callback that uses Statuses,
    // Count or Forget would otherwise deadlock.
    if (onReport) onReport(pStop);
  }
  // Gives the statuses of one stop in the order reported, or an empty vector if it reported
  // nothing since the last Forget.
  std::vector<int> Statuses(const CStop* stop) const {
    std::lock_guard<std::mutex> l(m_);
    std::vector<int> out;
    for (auto& r : reports_)
      if (r.stop == stop) out.push_back(r.status);
    return out;
  }
  void Forget() {
    std::lock_guard<std::mutex> l(m_);
    reports_.clear();
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> l(m_);
    return reports_.size();
  }
  // Runs after each report is recorded (set before the stops exist).
  std::function<void(CStop*)> onReport;

 private:
  mutable std::mutex m_;
  std::vector<Report> reports_;
};

// A test sets the market with Quote, builds a holding with Position, and then drives the stops
// with Tick, reading the outcome from strategy_.
class StopFixture : public plotwork_test::FrameworkFixture {
 protected:
  // Each object takes a raw pointer to the one before it, and the provider and instrument are
  // registered before DoStart.
  void SetUp() override {
    MakeFramework(0);
    session_ = std::make_unique<Zelv::Plotwork::CStrategySession>(fw_.get());
    strategy_ = std::make_unique<StopStrategy>(session_.get());
    session_->AddTradeProvider(strategy_.get(), true, false);
    inst_ = NewInstrument("rb1610", 0.5);
    strategy_->AddInstrument(inst_);
    strategy_->DoStart();
  }
  // Releases in reverse order of construction: positions were built on the strategy's portfolio,
  // the strategy on the session, and the session on the framework.
  void TearDown() override {
    positions_.clear();
    strategy_.reset();
    session_.reset();
    FrameworkFixture::TearDown();
  }
  Zelv::Dealcore::CInstrument* NewInstrument(const std::string& symbol, double tickSize) {
    auto* inst = new Zelv::Dealcore::CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    inst->m_dTickSize = tickSize;
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }
  // The latest quote the stops arm from.
  void Quote(double last, double bid, double ask) {
    // TickRecord gets only the last price, so bid and ask are set afterwards.
    Zelv::Dealcore::CDepthMarketData q = plotwork_test::TickRecord(inst_->m_nID, 9, 0, 0, last);
    q.m_dBidPrice1 = bid;
    q.m_dAskPrice1 = ask;
    fw_->m_pQuoteManager->OnMarketData(&q);
  }
  // The default -2 selects inst_; any other id, -1 included, is passed on unchanged. Net position
  // is 1 for either side. The fixture owns the result, and the returned pointer stays valid while
  // positions_ grows, until TearDown.
  Zelv::Plotwork::CPortfolioPosition* Position(int longShort, int instrumentId = -2) {
    positions_.push_back(std::make_unique<Zelv::Plotwork::CPortfolioPosition>(
        strategy_->GetPortfolio(), instrumentId == -2 ? inst_->m_nID : instrumentId, 0));
    positions_.back()->m_nLongShort = longShort;
    positions_.back()->m_dOpenPrice = 100;
    positions_.back()->m_dNetPosition = 1;
    return positions_.back().get();
  }
  // A tick of the instrument through the strategy base (the stops' road).
  void Tick(double price) {
    Zelv::Dealcore::CDepthMarketData t = plotwork_test::TickRecord(inst_->m_nID, 9, 0, 1, price);
    strategy_->DoMarketData(&t);
  }
  Zelv::Tickhall::CRuntimeDateTime* Local() { return fw_->m_pLocalTime; }
  // Counts from t0_: At(5) is t0_ plus 5 * kSec.
  Zelv::Util::CTimePoint At(int seconds) { return plotwork_test::TicksAt(t0_ + seconds * plotwork_test::kSec); }

  std::unique_ptr<Zelv::Plotwork::CStrategySession> session_;
  std::unique_ptr<StopStrategy> strategy_;
  Zelv::Dealcore::CInstrument* inst_ = nullptr;
  std::vector<std::unique_ptr<Zelv::Plotwork::CPortfolioPosition>> positions_;
};

}  // namespace stop_test
