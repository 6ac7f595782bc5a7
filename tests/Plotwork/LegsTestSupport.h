// Helpers of the instrument and spread strategy tests: a trade provider that
// is itself a strategy (always past the tick gate) with scripted positions,
// a market-data provider, and a recording log shared by strategies.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Strategy/Strategy.h"

namespace legs_test {

using Zelv::Dealcore::CConnectionInfo;

// A trade provider that is a strategy: connected, ready, with its own
// connection information (user id given) and the positions the test sets.
class StrategyTrade : public Zelv::Plotwork::CStrategy, public Zelv::Dealcore::CTradeProvider {
 public:
  StrategyTrade(Zelv::Plotwork::CStrategySession* s, const std::string& user)
      : CConnectionProvider(Zelv::Dealcore::ctCtp),
        CStrategy(s, "trade-" + user),
        CTradeProvider(Zelv::Dealcore::ctCtp) {
    m_info.SetUser(user, "secret", "");
    m_pConnectionInfo = &m_info;
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return true; }
  bool GetPosition(std::vector<Zelv::Dealcore::CPosition>& out) override {
    out = positions;
    return !out.empty();
  }
  Zelv::Dealcore::CTradeProvider* GetTradeProvider() override { return CStrategy::GetTradeProvider(); }
  Zelv::Dealcore::CMarketDataProvider* GetMarketDataProvider() override {
    return CStrategy::GetMarketDataProvider();
  }

  CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
  std::vector<Zelv::Dealcore::CPosition> positions;
};

class Md : public Zelv::Dealcore::CMarketDataProvider {
 public:
  Md() : CConnectionProvider(Zelv::Dealcore::ctCtp), CMarketDataProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
    m_pConnectionInfo = &m_info;
  }
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  void Subscribe(Zelv::Dealcore::CSubscribeInstrument*) override {}
  void Subscribe(Zelv::Dealcore::CInstrumentLongCode&) override {}
  void Subscribe(Zelv::Dealcore::CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
  CConnectionInfo m_info{Zelv::Dealcore::ctCtp};
};

// Lines "<strategy name>:<event>[:<arg>]" under a lock (callbacks may run
// on the manager thread and on the test thread).
class Log {
 public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> l(m_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> l(m_);
    return lines_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

// A long position of the provider in the instrument.
inline Zelv::Dealcore::CPosition LongPosition(int providerId, int instrumentId, const std::string& symbol, int qty) {
  Zelv::Dealcore::CPosition p;
  p.m_nProviderId = providerId;
  p.m_nInstrumentId = instrumentId;
  p.m_strInstrumentId = symbol;
  p.m_strExchangeId = "SHFE";
  p.m_nLongShort = Zelv::Dealcore::posLong;
  p.m_nTotalPosition = qty;
  return p;
}

}  // namespace legs_test
