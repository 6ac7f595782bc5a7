// zelv-sanitize: asan tsan
// A front nobody serves (its connection is refused): the trader and the
// market-data API say so as the vendor's API does, with a network reason
// (0x1001) on a thread of their own, and keep trying the fronts until one is
// served or the API is released. A front that is served connects as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>

#include "TraderRecorder.h"

using namespace simtest;

namespace {

class MdRecorder : public CThostFtdcMdSpi, public Recorder {
 public:
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnFrontDisconnected(int reason) override {
    Add<int, CThostFtdcRspInfoField>("OnFrontDisconnected", &reason, nullptr, 0, true);
  }
};

// An address no engine serves, new for each test.
std::string RefusedAddress() {
  static int serial = 0;
  return "tcp://127.0.0.1:1/refused-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

// The reports wait this long at most: the first comes at once, each next
// one after the API's pause between tries.
constexpr std::chrono::milliseconds kBound(3 * simbroker::kRedialMs + 5000);

TEST(RefusedFront, TheTraderApiReportsItTriesAgainAndConnectsOnceTheFrontIsServed) {
  SimWorld world;
  TraderRecorder<CThostFtdcTraderSpi> spi;
  const std::string address = RefusedAddress();
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  api->RegisterSpi(&spi);
  std::string front = address;
  api->RegisterFront(front.data());
  api->Init();
  ASSERT_TRUE(spi.WaitCount("OnFrontDisconnected", 2, kBound)) << "reported, then reported again after a try";
  const auto reports = spi.Named("OnFrontDisconnected");
  for (const Event& e : reports) {
    EXPECT_EQ(0x1001, e.As<int>());
    EXPECT_NE(std::this_thread::get_id(), e.thread);  // never on the caller's thread
  }
  EXPECT_TRUE(spi.Named("OnFrontConnected").empty());
  // The front comes up: the next try connects, and the session works.
  simbroker::RegisterFront(address, world.engine);
  ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1, kBound));
  auto login = MakeLogin();
  ASSERT_EQ(0, api->ReqUserLogin(&login, 1));
  ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
  EXPECT_EQ(0, spi.Named("OnRspUserLogin")[0].errorId);
  api->RegisterSpi(nullptr);
  api->Release();
  simbroker::UnregisterFront(address);
}

TEST(RefusedFront, TheMarketDataApiReportsItAndAReleaseEndsTheTries) {
  MdRecorder spi;
  const std::string address = RefusedAddress();
  CThostFtdcMdApi* api = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
  api->RegisterSpi(&spi);
  std::string front = address;
  api->RegisterFront(front.data());
  api->Init();
  ASSERT_TRUE(spi.WaitCount("OnFrontDisconnected", 1, kBound));
  EXPECT_EQ(0x1001, spi.Named("OnFrontDisconnected")[0].As<int>());
  api->Release();  // returns once no callback can come any more
  const std::size_t after = spi.Events().size();
  EXPECT_FALSE(spi.WaitCount("OnFrontDisconnected", after + 1, std::chrono::milliseconds(simbroker::kRedialMs + 500)))
      << "a report after the release";
}

TEST(RefusedFront, AReleaseFromInsideTheReportEndsTheApiAfterTheCallback) {
  TraderRecorder<CThostFtdcTraderSpi> spi;
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  std::promise<void> released;
  std::atomic<bool> once{false};
  spi.SetHook([&](const Event& e) {
    if (e.name != "OnFrontDisconnected" || once.exchange(true)) return;
    api->Release();  // returns at once, inside the callback
    released.set_value();
  });
  std::string front = RefusedAddress();
  api->RegisterSpi(&spi);
  api->RegisterFront(front.data());
  api->Init();
  ASSERT_EQ(std::future_status::ready, released.get_future().wait_for(kBound));
  // Its thread joined and the object destroyed, elsewhere.
  EXPECT_TRUE(simbroker::WaitDeferredIdle(std::chrono::milliseconds(10000)));
  EXPECT_EQ(1u, spi.Named("OnFrontDisconnected").size());
}

}  // namespace
