// zelv-sanitize: asan tsan
// The client engine on its own: queueing, turns, stopping and the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <zmq.h>

#include "feedquay/BqApiBase.h"
#include "feedquay/BufferPool.h"
#include "support/Recorder.h"
#include "support/TestPeer.h"
#include "support/TsanSupport.h"

using feedquay::BufferPool;
using feedtest::Eventually;
using feedtest::PeerMessage;
using feedtest::ScopedLogCapture;
using feedtest::TestPeer;

namespace {

// Holds the network thread in OnOpened until opened, and records every
// request handled with the turn it was handled in.
class TestEngine : public CBqApiBase {
 public:
  // A type of -1 stands for the connection event, recorded in the same list so that its place
  // among the requests can be checked.
  struct Handled {
    int type;
    std::uint64_t turn;
    std::string payload;
  };
  // Stops the threads while this class is still whole; they use mutex_ and cv_ and call its
  // overrides, which would be gone by the time the base destructor runs. Tests that have released
  // already reach a second call here.
  ~TestEngine() { Release(); }

  // The flag is set under the lock and stays set, so a thread that starts waiting later passes
  // straight through.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // Marks the current epoch as connected without a peer, so that requests are accepted while the
  // network thread is held.
  void ForceConnected() { SetLinkFlags(Epoch(), kConnected); }
  // The encoder gets the room in length and replaces it with the bytes written. The payload is
  // captured by value, so the encoder does not depend on the caller's string.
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
  void SimulateLoss() { AdvanceEpoch(0); }
  // Holds the dispatch thread in the first response of type 9 until opened.
  void HoldResponses() { hold_responses_ = true; }
  std::atomic<int> opened{0};
  std::atomic<bool> in_opened{false};
  std::atomic<int> connected_events{0};
  std::atomic<int> responses{0};
  std::string front;  // connected to in OnOpened when set

 protected:
  // The event is recorded before the one-byte hello goes out, so a peer that has received the
  // hello can rely on the record being there. The lock is dropped before sending.
  void OnConnected(void* socket) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handled_.push_back({-1, turns_.load(), std::string()});
    }
    connected_events.fetch_add(1);
    const char hello = static_cast<char>(200);
    SendFrame(socket, &hello, 1);
  }
  void InitHandler() override {
    CBqApiBase::InitHandler();
    // Set after the base has installed its handlers, so that this one stays in slot 9. As
    // fetch_add returns the old count, just the first response can block; those after it are
    // counted and return.
    response_handlers_[9] = [this](response_t&) {
      if (responses.fetch_add(1) == 0 && hold_responses_) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
      }
    };
  }
  // Runs on the network thread. When responses are to be held, it returns early, because that
  // thread must go on reading to fill the response queue. Otherwise it parks until Open, for at
  // most 20 seconds, so a failed test cannot hang.
  void OnOpened(void* socket) override {
    if (!front.empty()) zmq_connect(socket, front.c_str());
    opened.fetch_add(1);
    in_opened.store(true);
    if (hold_responses_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void DefaultRequestHandler(request_t& entry) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size includes the leading type byte, which is left out of the recorded payload.
    handled_.push_back({entry.type, turns_.load(), std::string(entry.buffer + 1, entry.size - 1)});
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  // A plain bool, so HoldResponses must be called before Init starts the threads.
  bool hold_responses_ = false;
  std::vector<Handled> handled_;
};

TEST(FeedquayEngine, RequestWithoutFrontTakesNoBufferAndFails) {
  // The pool is shared by the whole process, so the tests compare with a starting count instead of
  // expecting zero.
  long base = BufferPool::Outstanding();
  TestEngine engine;
  bool encoder_ran = false;
  EXPECT_EQ(engine.SendWith(1, [&](char*, unsigned&) { encoder_ran = true; return 0; }), -1);
  EXPECT_FALSE(encoder_ran);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// Three ways to fail after a buffer has been taken: the encoder reports -1, it claims 4096 bytes
// where 4095 fit, or its payload is too long for the room. In each case the caller gets -1 and the
// pool count is back at base.
TEST(FeedquayEngine, FailingOrOversizedEncoderReturnsItsBuffer) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  EXPECT_EQ(engine.SendWith(1, [](char*, unsigned&) { return -1; }), -1);
  EXPECT_EQ(engine.SendWith(1, [](char*, unsigned& length) { length = 4096; return 0; }), -1);
  EXPECT_EQ(engine.Send(1, std::string(4096, 'x')), -1);  // room is 4095
  EXPECT_EQ(BufferPool::Outstanding(), base);
  // Lets the network thread out of OnOpened, so that the destructor's Release need not wait for
  // the hold to time out.
  engine.Open();
}

TEST(FeedquayEngine, TwentyRequestsGoOutInTwoTurnsOfTenInOrder) {
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  // The thread has to be parked before the requests are queued; otherwise it could drain some
  // early and the turns would not split evenly.
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(engine.Send(static_cast<std::uint8_t>(i + 1), std::to_string(i)), 0);
  engine.Open();
  ASSERT_TRUE(Eventually([&] { return engine.Requests().size() == 20; }));
  auto handled = engine.Requests();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(handled[i].type, i + 1);
    EXPECT_EQ(handled[i].payload, std::to_string(i));
    // A turn takes at most ten requests: 0 to 9 share the first turn, and 10 to 19 fall into the
    // one directly after it.
    EXPECT_EQ(handled[i].turn, handled[0].turn + (i < 10 ? 0 : 1)) << i;
  }
  // Polled, because a request is recorded inside its handler, before its buffer has gone back to
  // the pool.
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
  // Release waits for the network thread, which is still parked, so it needs a thread of its own.
  // Open follows once IsStopping is true; opening earlier would let the five requests go out.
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
  // Starts at 1, which differs from both success (0) and refusal (-1).
  std::atomic<int> result{1};
  std::thread waiter([&] { result.store(engine.Send(1, "late")); });
  std::thread releaser([&] { engine.Release(); });
  // Joined before Open, while the network thread is still parked and nothing can leave the queue.
  // Stopping is thus the one thing that can end the wait.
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
  // The type is the caller's index, so next holds the payload expected from each caller. Requests
  // of different callers may interleave freely; a lost, repeated or swapped one breaks its
  // caller's count.
  std::vector<int> next(kThreads, 0);
  for (auto& h : engine.Requests()) {
    EXPECT_EQ(h.payload, std::to_string(next[h.type])) << "caller " << h.type;
    ++next[h.type];
  }
  engine.Release();
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// A loss advances the epoch: requests queued for the lost connection are
// dropped, not sent on the next one.
TEST(FeedquayEngine, RequestsOfALostConnectionAreDropped) {
  ScopedLogCapture log;
  long base = BufferPool::Outstanding();
  TestEngine engine;
  engine.Init();
  engine.ForceConnected();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(engine.Send(1, "old"), 0);
  // With the network thread parked, the three old requests are still queued when the epoch moves
  // on. The link flags go with it, so the next Send is refused until ForceConnected marks the new
  // epoch.
  engine.SimulateLoss();
  EXPECT_EQ(engine.Send(1, "refused"), -1);
  engine.ForceConnected();
  ASSERT_EQ(engine.Send(2, "new"), 0);
  engine.Open();
  // The old requests were queued first, so had they been sent they would stand before "new" in the
  // list.
  ASSERT_TRUE(Eventually([&] { return !engine.Requests().empty(); }));
  engine.Release();
  auto handled = engine.Requests();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].payload, "new");
  int dropped = 0;
  for (auto& line : log->Lines()) dropped += line == "send req 1 dropped: stale connection";
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

// The transport comes up while the request queue is full: the monitor waits
// for room, and the event is handled after the requests queued before it.
TEST(FeedquayEngine, ConnectionEventSurvivesAFullQueue) {
  auto probe = std::make_unique<TestPeer>();
  // The probe serves to find a free port; the engine is pointed at it while nothing listens there.
  int port = probe->Port();
  std::string endpoint = probe->Endpoint();
  probe.reset();  // nobody listens until the queue is full
  TestEngine engine;
  engine.front = endpoint;
  engine.Init();
  engine.ForceConnected();
  ASSERT_TRUE(Eventually([&] { return engine.in_opened.load(); }));
  for (unsigned i = 0; i < CBqApiBase::kRequestRoom; ++i) ASSERT_EQ(engine.Send(1, "x"), 0);
  TestPeer peer(port);
  ASSERT_TRUE(peer.Bound());
  // Time for the handshake, whose event now waits for room in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  engine.Open();
  ASSERT_TRUE(Eventually([&] { return engine.connected_events.load() == 1; }));
  PeerMessage m;
  ASSERT_TRUE(peer.ReceiveType(200, m));
  engine.Release();
  auto handled = engine.Requests();
  ASSERT_EQ(engine.connected_events.load(), 1);
  // All the queued requests plus the one event. Its place at the end shows that it waited for room
  // and did not overtake them.
  ASSERT_EQ(handled.size(), CBqApiBase::kRequestRoom + 1);
  EXPECT_EQ(handled.back().type, -1);
}

// A full response queue drops what it cannot hold, counts it and says so.
TEST(FeedquayEngine, FullResponseQueueCountsItsDrops) {
  ScopedLogCapture log;
  TestPeer peer;
  ASSERT_TRUE(peer.Bound());
  TestEngine engine;
  engine.front = peer.Endpoint();
  // Must come before Init. The dispatch thread then blocks in its first response while the network
  // thread keeps filling the queue behind it.
  engine.HoldResponses();
  engine.Init();
  PeerMessage hello;
  ASSERT_TRUE(peer.Receive(hello));
  constexpr int kSent = CBqApiBase::kResponseRoom + 700;
  const std::string frame("\x09\x01", 2);
  for (int i = 0; i < kSent; ++i) ASSERT_TRUE(peer.Send(hello.identity, {frame}));
  // One response can sit in the blocked handler and kResponseRoom in the queue, so of
  // kResponseRoom + 700 sent at least 699 must be dropped.
  ASSERT_TRUE(Eventually([&] { return engine.ResponseDrops() >= kSent - CBqApiBase::kResponseRoom - 1; }, 30000));
  engine.Open();
  // Handled and dropped must add up to the number sent, so no response disappears without being
  // counted.
  ASSERT_TRUE(Eventually(
      [&] { return engine.responses.load() + static_cast<int>(engine.ResponseDrops()) == kSent; }, 30000));
  engine.Release();
  // The upper bound: the queue must really have held kResponseRoom responses before it began to
  // drop.
  EXPECT_LE(engine.ResponseDrops(), 700u);
  EXPECT_TRUE(log->Has("rsp queue full, 1 dropped"));
}

}  // namespace
