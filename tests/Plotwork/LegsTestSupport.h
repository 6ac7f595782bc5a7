// Helpers of the instrument and spread strategy tests: a trade provider that
// is itself a strategy (always past the tick gate) with scripted positions,
// a market-data provider, a recording log shared by strategies, and the
// fixture of a session with two such accounts.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Strategy.h"
#include "PlotworkTestSupport.h"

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

// A session of a mode-0 framework with the market-data provider and two
// strategy accounts (the first is the session's default). The test makes
// parent_ and sets it as the session's strategy. Tear-down stops the
// session, frees the parent, checks that every instance went with it (the
// count the test gives) and unregisters the providers.
template <class Parent>
class LegsFixture : public plotwork_test::FrameworkFixture {
 protected:
  explicit LegsFixture(const int& live) : live_(live) {}
  void SetUp() override {
    MakeFramework(0);
    session_ = std::make_unique<Zelv::Plotwork::CStrategySession>(fw_.get());
    session_->AddMarketDataProvider(&md_, false);
    for (const char* user : {"u1", "u2"}) {
      auto* t = new StrategyTrade(session_.get(), user);
      trades_.emplace_back(t);
      fw_->m_pTradeProviderManager->AddProvider(t);
      session_->AddTradeProvider(t, trades_.size() == 1, false);
    }
  }
  void TearDown() override {
    if (session_->GetSessionId() >= 0) Manager().StopStragegy(session_.get());
    parent_.reset();
    EXPECT_EQ(live_, 0);  // every instance freed with its parent
    for (auto& t : trades_) fw_->m_pTradeProviderManager->UnRegisterProvider(t.get());
    fw_->m_pMarketDataProviderManager->UnRegisterProvider(&md_);
    session_.reset();
    trades_.clear();
    FrameworkFixture::TearDown();
  }
  Zelv::Plotwork::CStrategySessionManager& Manager() { return *fw_->m_pStrategySessionManager; }
  int TradeId(int i) { return trades_[i]->GetProviderId(); }
  // An SHFE instrument of that provider, held by the instrument manager.
  Zelv::Dealcore::CInstrument* NewInstrument(const std::string& symbol, int providerId) {
    auto* inst = new Zelv::Dealcore::CInstrument;
    inst->m_strSymbol = symbol;
    inst->m_strExchangeID = "SHFE";
    inst->m_nProviderId = providerId;
    EXPECT_TRUE(fw_->m_pInstrumentManager->AddInstrument(inst));
    return inst;
  }

  Md md_;
  std::unique_ptr<Zelv::Plotwork::CStrategySession> session_;
  std::vector<std::unique_ptr<StrategyTrade>> trades_;
  Log log_;
  std::unique_ptr<Parent> parent_;
  const int& live_;
};

}  // namespace legs_test
