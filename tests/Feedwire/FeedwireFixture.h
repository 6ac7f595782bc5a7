// A quote client against the loopback test server, on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Feedwire/FeedwireApi.h"
#include "LoopbackServer.h"
#include "QuoteServerKit.h"
#include "asyncsock/EventLoop.h"
#include "wincompat/Clock.h"

namespace fwtest {

struct Events {
  std::vector<std::string> log;
  std::vector<SRspInfoField> logins;
  int Count(const std::string& e) const { return static_cast<int>(std::count(log.begin(), log.end(), e)); }
};

class FuturesSpi : public CFuturesQuoteSpi {
 public:
  Events ev;
  std::vector<SFuturesQuoteData> quotes;
  std::function<void(const SFuturesQuoteData&)> on_quote;
  void OnConnected() override { ev.log.push_back("connected"); }
  void OnConnectError() override { ev.log.push_back("connect-error"); }
  void OnDisconnected() override { ev.log.push_back("disconnected"); }
  void OnRspUserLogin(SRspInfoField* info) override {
    ev.log.push_back(info->ErrorID == 0 ? "login-ok" : "login-refused");
    ev.logins.push_back(*info);
  }
  void OnRtnRealtimeQuoteData(SFuturesQuoteData* q) override {
    quotes.push_back(*q);
    if (on_quote) on_quote(*q);
  }
};

class Level20Spi : public CShfeLevel20QuoteSpi {
 public:
  Events ev;
  std::vector<SLevel20QuoteData> records;
  void OnConnected() override { ev.log.push_back("connected"); }
  void OnConnectError() override { ev.log.push_back("connect-error"); }
  void OnDisconnected() override { ev.log.push_back("disconnected"); }
  void OnRspUserLogin(SRspInfoField* info) override {
    ev.log.push_back(info->ErrorID == 0 ? "login-ok" : "login-refused");
    ev.logins.push_back(*info);
  }
  void OnRtnRealtimeQuoteData(SLevel20QuoteData* q) override { records.push_back(*q); }
};

inline std::string Address(unsigned port) { return "tcp://127.0.0.1:" + std::to_string(port); }

class FeedwireTest : public ::testing::Test {
 protected:
  wincompat::FakeClock clock_{1'700'000'000LL * wincompat::kTicksPerSecond};
  wincompat::ScopedClock scope_{&clock_};
  std::shared_ptr<asyncsock::EventLoop> loop_ = asyncsock::EventLoop::Current();
  asyncsock_test::LoopbackServer server_;

  bool Pump(const std::function<bool()>& pred, int max_passes = 1000) {
    return asyncsock_test::PumpUntil(*loop_, pred, max_passes);
  }
  // Moves the virtual clock by whole seconds, one loop pass per second.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock_.AdvanceMs(1000);
      loop_->RunOnce(0);
    }
  }
  // Lets the loop settle: passes until nothing more happens for a while.
  void Settle() { loop_->RunFor(30); }
  // Sends to the client and waits until the client's loop has handled the
  // bytes (its next pass that handles anything: nothing else is pending).
  void ServerSends(const std::string& bytes) {
    server_.Send(bytes);
    Pump([&] { return server_.Unsent() == 0; });
    for (int i = 0; i < 200 && loop_->RunOnce(20) == 0; ++i) {
    }
  }
  std::vector<std::string> ClientMessages() { return quotekit::Messages(server_.Received()); }
  bool WaitClientMessages(std::size_t n) {
    return Pump([&] { return ClientMessages().size() >= n; });
  }

  template <class Api, class Spi>
  Api* Start(Spi& spi) {
    Api* api = Api::CreateApi();
    api->RegisterSpi(&spi);
    api->SetServerAddress(Address(server_.Port()).c_str());
    const int before = server_.Accepted();
    api->Init();
    // The server holds this connection as its latest.
    EXPECT_TRUE(Pump([&] { return spi.ev.Count("connected") >= 1 && server_.Accepted() == before + 1 && server_.ClientOpen(); }));
    return api;
  }
  // Login and negotiation, answered by the server.
  template <class Api, class Spi>
  void LogIn(Api* api, Spi& spi, std::uint32_t service) {
    server_.ClearReceived();
    SReqUserLoginField f{};
    std::strcpy(f.UserID, "trader");
    std::strcpy(f.Password, "pw");
    api->ReqUserLogin(&f);
    ASSERT_TRUE(WaitClientMessages(1));
    const int before = spi.ev.Count("login-ok");
    server_.Send(quotekit::LoginReply(0) + quotekit::Offer({service}));
    ASSERT_TRUE(Pump([&] { return spi.ev.Count("login-ok") == before + 1; }));
    ASSERT_TRUE(WaitClientMessages(3));  // login, chosen services, start
    server_.ClearReceived();
  }
};

}  // namespace fwtest
