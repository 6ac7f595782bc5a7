// Helpers of the session, scenario and module tests: providers that only
// report a status, and a strategy that records what its entry points saw.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Strategy.h"

namespace session_test {

using Zelv::Dealcore::CConnectionInfo;

// A trade provider that only reports its connection status and records the
// rate queries it was asked for.
class FakeTrade : public Zelv::Dealcore::CTradeProvider {
 public:
  // Starts connected by default: 4 is the ready status. The status is inherited, so it is assigned
  // in the body.
  explicit FakeTrade(int status = 4) : CConnectionProvider(2), CTradeProvider(2) { m_nConnStatus = status; }
  // Ignores the connection information and is ready before it returns, so tests need not wait.
  // DisConnect puts the status back to 0.
  int Connect(CConnectionInfo*) override {
    m_nConnStatus = 4;
    return 0;
  }
  void DisConnect() override { m_nConnStatus = 0; }
  // Refuses each command, so no order gets out through this provider.
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return false; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }
  // The prefix lets both kinds of query share one ordered list: id "rb1610" gives "margin rb1610".
  // The int argument is dropped.
  void AddQueryMargin(std::string id, int) override { queries.push_back("margin " + id); }
  void AddQueryCommission(std::string id) override { queries.push_back("commission " + id); }
  // Has no lock, so read it only when no other thread can be adding queries.
  std::vector<std::string> queries;
};

// Swallows subscriptions and produces no data itself; only its status changes.
class FakeMarketData : public Zelv::Dealcore::CMarketDataProvider {
 public:
  explicit FakeMarketData(int status = 4) : CConnectionProvider(2), CMarketDataProvider(2) { m_nConnStatus = status; }
  int Connect(CConnectionInfo*) override {
    m_nConnStatus = 4;
    return 0;
  }
  void DisConnect() override { m_nConnStatus = 0; }
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(Zelv::Dealcore::CInstrumentLongCode&) override {}
  void Subscribe(Zelv::Dealcore::CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
};

// Records the entry points the session manager calls (under a lock: the
// fan-out may run on several threads).
class RecordingStrategy : public Zelv::Plotwork::CStrategy {
 public:
  RecordingStrategy(Zelv::Plotwork::CStrategySession* s, std::string name) : CStrategy(s, std::move(name)) {}

  // Returns a copy, so the caller can compare it while other threads add entries.
  std::vector<std::string> Seen() const {
    std::lock_guard<std::mutex> l(m_);
    return seen_;
  }
  // Lets a test drop the start-up entries and check only what follows.
  void Forget() {
    std::lock_guard<std::mutex> l(m_);
    seen_.clear();
  }
  // Releases the lock before returning, so an entry point can call its base class afterwards, and
  // that may lead to another Note without blocking.
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> l(m_);
    seen_.push_back(what);
  }

  // Noted before the base call, so "init" precedes whatever the base sets off. StrategyInit,
  // DoStart and DoStop pass on to CStrategy, whose own handling therefore still runs.
  void StrategyInit() override {
    Note("init");
    CStrategy::StrategyInit();
  }
  void DoStart() override {
    Note("start");
    CStrategy::DoStart();
  }
  void DoStop() override {
    Note("stop");
    CStrategy::DoStop();
  }
  // From here on the overrides only record: the base handling is left out and the event argument
  // is not touched, so a test may pass null when calling them directly.
  void DoMarketData(Zelv::Dealcore::CDepthMarketData*) override { Note("tick"); }
  void DoBar(Zelv::Dealcore::CBarData*) override { Note("bar"); }
  void DoBarOpen(Zelv::Dealcore::CBarData*) override { Note("baropen"); }
  void DoExecutionReport(Zelv::Dealcore::CExecutionReport*) override { Note("report"); }
  void DoTradeConnected(Zelv::Dealcore::CAccountData*) override { Note("tradeup"); }
  void DoTradeReConnected(Zelv::Dealcore::CAccountData*) override { Note("tradere"); }
  void DoTradeDisconnected(Zelv::Dealcore::CAccountData*) override { Note("tradedown"); }
  void DoMarketDataConnected(Zelv::Dealcore::CAccountData*) override { Note("mdup"); }
  void DoMarketDataReConnected(Zelv::Dealcore::CAccountData*) override { Note("mdre"); }
  void DoMarketDataDisconnected(Zelv::Dealcore::CAccountData*) override { Note("mddown"); }
  void DoExchangeStatusChange(Zelv::Dealcore::CExchangeStatus*) override { Note("exchange"); }
  void DoInstrumentBegin(int) override { Note("instbegin"); }
  void DoInstrumentEnd(int) override { Note("instend"); }
  void OnError(Zelv::Dealcore::CErrorMsg*) override { Note("error"); }
  void DoNewOrder(Zelv::Dealcore::COrder*) override { Note("neworder"); }
  void DoSendOrder(Zelv::Dealcore::COrder*) override { Note("sendorder"); }
  // Records the previous status, not the new one: prev 3 gives "status 3".
  void DoOrderStatusChanged(Zelv::Dealcore::COrder*, int prev) override { Note("status " + std::to_string(prev)); }
  void OnOrderError(Zelv::Dealcore::COrder*) override { Note("ordererror"); }
  void DoTrade(Zelv::Dealcore::COrder*, Zelv::Dealcore::CTrade*) override { Note("trade"); }
  void DoNewReplaceOrder(Zelv::Dealcore::CReplaceOrder*) override { Note("replace"); }

 private:
  // Mutable so that the const Seen can lock it.
  mutable std::mutex m_;
  // With several threads calling, entries stand in the order in which they took the lock.
  std::vector<std::string> seen_;
};

}  // namespace session_test
