// zelv-sanitize: asan tsan
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "FeedwireFixture.h"

using namespace fwtest;
using namespace quotekit;

// Calls a quote client from threads other than the one that ran Init, and from inside its own
// callbacks, to see where the work is done and when Release takes effect. In the first three tests
// the test thread owns the loop: Pump runs it until a condition holds, and it serves both the
// other threads' calls and the spi's callbacks. In the last two, Init runs on a helper thread
// whose loop is not run again, and the calls have to finish without it.
class ThreadsTest : public FeedwireTest {};

TEST_F(ThreadsTest, CallsFromAnotherThreadRunOnTheConnectionsLoop) {
  Level20Spi spi;
  auto* api = Start<CShfeLevel20Feedwire>(spi);
  LogIn(api, spi, 20013);
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::thread worker([&] {
    SReqUserLoginField f{};
    std::strcpy(f.UserID, "w");
    for (int i = 0; i < 20; ++i) {
      api->ReqUserLogin(&f);
      // The pointer passed below refers to this round's string, which dies with the round, so the
      // call must be through with it on return.
      std::string code = "c" + std::to_string(i);
      char* codes[] = {code.data()};
      if (api->SubscribeQuoteData(codes, 1)) ++sent;
      api->RegisterSpi(&spi);
    }
    done = true;
  });
  // Meanwhile the loop thread handles data pushes that call back into the spi.
  std::string rec(504, 'x');
  for (int i = 0; i < 20; ++i) server_.Send(Level20Push({rec}));
  // Pump comes before join because this thread's loop serves the worker's calls; blocked in join
  // it would serve none. The predicate reads spi.records without a lock since the callbacks fill
  // it on this same thread.
  ASSERT_TRUE(Pump([&] { return done.load() && spi.records.size() == 20; }, 4000));
  worker.join();
  EXPECT_EQ(sent.load(), 20);
  // 20 rounds of one login request and one subscription make 40 messages; RegisterSpi adds none.
  ASSERT_TRUE(WaitClientMessages(40));
  const auto msgs = ClientMessages();
  ASSERT_EQ(msgs.size(), 40u);
  // The first number is left open; each later one must be its predecessor plus one, so a number
  // used twice or skipped shows here.
  for (size_t i = 1; i < msgs.size(); ++i) EXPECT_EQ(SeqOf(msgs[i]), SeqOf(msgs[i - 1]) + 1);

  std::thread releaser([&] { api->Release(); });
  ASSERT_TRUE(Pump([&] { return !server_.ClientOpen(); }, 4000));
  releaser.join();
}

TEST_F(ThreadsTest, ReleaseFromAnotherThreadWhileDataArrives) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  server_.Send(CodeTable(1, {{1, 0, "cu", "c"}}) + RefTable(1, {{1, 0, 0, 0}}));
  std::string burst;
  for (int i = 0; i < 50; ++i) burst += DataPush(1, {Compress(Record(1, {1, static_cast<std::uint32_t>(i)}))});
  server_.Send(burst);
  // Waits for the first quote only, so that Release can land while the other pushes are still
  // being worked off.
  ASSERT_TRUE(Pump([&] { return !spi.quotes.empty(); }));
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    api->Release();
    released = true;
  });
  ASSERT_TRUE(Pump([&] { return released.load(); }, 4000));
  releaser.join();
  const size_t n = spi.quotes.size();
  server_.Send(burst);
  Settle();
  EXPECT_EQ(spi.quotes.size(), n);  // nothing after Release returned
}

TEST_F(ThreadsTest, ReleaseInsideACallbackDefersTheDeletion) {
  struct Case {
    const char* name;
    bool in_quote;  // else in OnConnected
  } cases[] = {{"inside a quote", true}, {"inside OnConnected", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct Spi : FuturesSpi {
      CFuturesFeedwire* api = nullptr;
      bool release_on_connect = false;
      void OnConnected() override {
        FuturesSpi::OnConnected();
        if (release_on_connect) api->Release();
      }
    } spi;
    auto* api = CFuturesFeedwire::CreateApi();
    spi.api = api;
    spi.release_on_connect = !c.in_quote;
    spi.on_quote = [&](const SFuturesQuoteData&) { api->Release(); };
    api->RegisterSpi(&spi);
    api->SetServerAddress(Address(server_.Port()).c_str());
    // The server outlives the rounds and its count keeps growing, so each round compares with the
    // count before its own Init.
    const int accepted = server_.Accepted();
    api->Init();
    ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 1 && server_.Accepted() == accepted + 1; }));
    if (c.in_quote) {
      // Four records go out, three in the first push and one in the second. The first quote
      // already releases the client, so the other three must not reach the spi.
      server_.Send(CodeTable(1, {{1, 0, "cu", "c"}, {2, 0, "ag", "a"}}) + RefTable(1, {{1, 0, 0, 0}, {2, 0, 0, 0}}) +
                   DataPush(0, {Compress(Record(1, {1}) + Record(2, {2}) + Record(1, {3}))}) +
                   DataPush(1, {Compress(Record(2, {5}))}));
      ASSERT_TRUE(Pump([&] { return !spi.quotes.empty(); }));
    }
    ASSERT_TRUE(Pump([&] { return !server_.ClientOpen(); }));
    Seconds(90);
    Settle();
    EXPECT_EQ(spi.quotes.size(), c.in_quote ? 1u : 0u);
    EXPECT_EQ(spi.ev.log, std::vector<std::string>{"connected"});
  }
}

// The thread that called Init no longer runs its loop: the calls of other
// threads do their work themselves (at once when that thread has ended,
// after a bounded wait while it lives on without running the loop).
TEST_F(ThreadsTest, CallsDoTheirWorkThemselvesWhenTheInitThreadsLoopIsGone) {
  Level20Spi spi;
  auto* api = CShfeLevel20Feedwire::CreateApi();
  api->RegisterSpi(&spi);
  api->SetServerAddress(Address(server_.Port()).c_str());
  std::thread init([&] { api->Init(); });
  init.join();
  char code[] = "cu2508";
  char* codes[] = {code};
  EXPECT_FALSE(api->SubscribeQuoteData(codes, 1)) << "not connected";
  SReqUserLoginField f{};
  std::strcpy(f.UserID, "u");
  api->ReqUserLogin(&f);
  api->RegisterSpi(&spi);
  api->Release();  // frees the client (the leak check would see it otherwise)
  // With no loop run after Init, not even OnConnected may have been logged.
  EXPECT_TRUE(spi.ev.log.empty());
}

TEST_F(ThreadsTest, ReleaseReturnsWhileTheInitThreadNoLongerRunsItsLoop) {
  FuturesSpi spi;
  auto* api = CFuturesFeedwire::CreateApi();
  api->RegisterSpi(&spi);
  api->SetServerAddress(Address(server_.Port()).c_str());
  std::mutex m;
  std::condition_variable cv;
  bool initDone = false, finish = false;
  std::thread owner([&] {
    api->Init();
    std::unique_lock<std::mutex> l(m);
    initDone = true;
    cv.notify_all();
    cv.wait(l, [&] { return finish; });  // alive, its loop never run again
  });
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return initDone; }));
  }
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    api->Release();
    released = true;
  });
  // EXPECT rather than ASSERT: returning here would destroy two joinable threads, which ends the
  // process, and leave the owner waiting for finish.
  EXPECT_TRUE(Pump([&] { return released.load(); }, 2000));
  {
    std::lock_guard<std::mutex> l(m);
    finish = true;
  }
  cv.notify_all();
  owner.join();
  releaser.join();
  EXPECT_TRUE(spi.ev.log.empty());
}
