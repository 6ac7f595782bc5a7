// zelv-sanitize: asan tsan
// The client engine on its own: queueing, turns, stopping and the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "feedquay/BqApiBase.h"
#include "feedquay/BufferPool.h"
#include "support/Recorder.h"

using feedquay::BufferPool;
using feedtest::Eventually;

namespace {

// Holds the network thread in OnOpened until opened, and records every
// request handled with the turn it was handled in.
class TestEngine : public CBqApiBase {
 public:
  struct Handled {
    int type;
    std::uint64_t turn;
    std::string payload;
  };
  ~TestEngine() { Release(); }

  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void ForceConnected() { SetLinkFlags(Epoch(), kConnected); }
  int Send(std::uint8_t type, const std::string& payload) {
    return SendRequest(type, [payload](char* p, unsigned& length) {
      if (payload.size() > length) return -1;
      std::memcpy(p, payload.data(), payload.size());
      length = static_cast<unsigned>(payload.size());
      return 0;
    });
  }
  int SendWith(std::uint8_t type, const encoder_t& encoder) { return SendRequest(type, encoder); }
  std::vector<Handled> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
  }
  std::atomic<int> opened{0};
  std::atomic<bool> in_opened{false};

 protected:
  void OnOpened(void*) override {
    opened.fetch_add(1);
    in_opened.store(true);
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void DefaultRequestHandler(request_t& entry) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handled_.push_back({entry.type, turns_.load(), std::string(entry.buffer + 1, entry.size - 1)});
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  std::vector<Handled> handled_;
};

TEST(FeedquayEngine, RequestWithoutFrontTakesNoBufferAndFails) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  bool encoder_ran = false;
  EXPECT_EQ(engine.SendWith(1, [&](char*, unsigned&) { encoder_ran = true; return 0; }), -1);
  EXPECT_FALSE(encoder_ran);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

TEST(FeedquayEngine, FailingOrOversizedEncoderReturnsItsBuffer) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  EXPECT_EQ(engine.SendWith(1, [](char*, unsigned&) { return -1; }), -1);
  EXPECT_EQ(engine.SendWith(1, [](char*, unsigned& length) { length = 4096; return 0; }), -1);
  EXPECT_EQ(engine.Send(1, std::string(4096, 'x')), -1);  // room is 4095
  EXPECT_EQ(BufferPool::Outstanding(), base);
  engine.Open();
}

TEST(FeedquayEngine, TwentyRequestsGoOutInTwoTurnsOfTenInOrder) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(engine.Send(static_cast<std::uint8_t>(i + 1), std::to_string(i)), 0);
  engine.Open();
  ASSERT_TRUE(Eventually([&] { return engine.Requests().size() == 20; }));
  auto handled = engine.Requests();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(handled[i].type, i + 1);
    EXPECT_EQ(handled[i].payload, std::to_string(i));
    EXPECT_EQ(handled[i].turn, handled[0].turn + (i < 10 ? 0 : 1)) << i;
  }
  ASSERT_TRUE(Eventually([&] { return BufferPool::Outstanding() == base; }));
}

TEST(FeedquayEngine, InitTwiceStartsOneThreadAndJoinBeforeInitReturnsAtOnce) {
  TestEngine engine;
  EXPECT_EQ(engine.Join(), 0);
  engine.Init();
  engine.Init();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  engine.Open();
  engine.Release();
  EXPECT_EQ(engine.opened.load(), 1);
}

TEST(FeedquayEngine, RequestsQueuedAtReleaseAreNeverSentAndTheirBuffersReturn) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(engine.Send(1, "x"), 0);
  EXPECT_EQ(BufferPool::Outstanding(), base + 5);
  std::thread releaser([&] { engine.Release(); });
  ASSERT_TRUE(Eventually([&] { return engine.IsStopping(); }));
  engine.Open();
  releaser.join();
  EXPECT_TRUE(engine.Requests().empty());
  EXPECT_FALSE(engine.IsConnected());
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// A caller waiting for room in a full request queue gives up once the client
// is stopping.
TEST(FeedquayEngine, SendOnFullQueueGivesUpWhenStopping) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (unsigned i = 0; i < CBqApiBase::kRequestRoom; ++i) ASSERT_EQ(engine.Send(1, "x"), 0);
  std::atomic<int> result{1};
  std::thread waiter([&] { result.store(engine.Send(1, "late")); });
  std::thread releaser([&] { engine.Release(); });
  waiter.join();
  EXPECT_EQ(result.load(), -1);
  engine.Open();
  releaser.join();
  EXPECT_TRUE(engine.Requests().empty());
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// Callers on several threads while the network thread drains: every request
// goes out once, each caller's in its own order.
TEST(FeedquayEngine, ConcurrentCallersLoseNothing) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  engine.Open();
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_EQ(engine.Send(static_cast<std::uint8_t>(t), std::to_string(i)), 0);
    });
  for (auto& c : callers) c.join();
  ASSERT_TRUE(Eventually([&] { return engine.Requests().size() == kThreads * kEach; }));
  std::vector<int> next(kThreads, 0);
  for (auto& h : engine.Requests()) {
    EXPECT_EQ(h.payload, std::to_string(next[h.type])) << "caller " << h.type;
    ++next[h.type];
  }
  engine.Release();
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

}  // namespace
