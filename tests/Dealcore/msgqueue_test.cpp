// zelv-sanitize: asan tsan
#include "Dealcore/util/MsgQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Util::CMsg;
using Zelv::Util::CMsgPipe;
using Zelv::Util::CMsgQueue;
using Zelv::Util::CSortMsgQueue;
using Zelv::Util::CTimePoint;

namespace {

// Checks three ways of handing messages over: a FIFO queue with a blocking pop, a queue kept
// sorted by time stamp, and a pipe that picks the earliest due message among the heads of its
// registered queues. Queues hold bare pointers and own nothing, so the tests keep messages on the
// stack or in unique_ptrs, or delete them after popping. The pipe compares stamps with the clock,
// which its fixture replaces by a fake one set to the base time. The threaded tests number each
// producer's messages so that loss, duplication or reordering shows.
constexpr std::int64_t kBase = 1462410178LL * 10'000'000;

CTimePoint TicksAt(std::int64_t ticks) { return CTimePoint(CTimePoint::TimePoint(CTimePoint::Ticks(ticks))); }

// A message of type `id` stamped `ms` milliseconds after kBase.
std::unique_ptr<CMsg> Stamped(int id, std::int64_t ms) {
  auto m = std::make_unique<CMsg>(id, 0, false, 0);
  // One millisecond is 10,000 ticks, so an offset of -30 means 300,000 ticks before the base. This
  // replaces the stamp set at construction.
  m->SetTime(TicksAt(kBase + ms * 10'000));
  return m;
}

TEST(MsgQueue, FifoAndNoOwnership) {
  CMsg a, b, c;
  CMsgQueue q;
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.GetTopMsg(), nullptr);
  q.Push(&a);
  q.Push(&b);
  q.Push(&c);
  EXPECT_EQ(q.GetSize(), 3u);
  EXPECT_EQ(q.GetTopMsg(), &a);
  EXPECT_EQ(q.Pop(), &a);
  EXPECT_EQ(q.Pop(), &b);
  // c is still queued and lives on the stack, so Clear must drop the pointer without deleting the
  // message.
  q.Clear();
  EXPECT_TRUE(q.Empty());
  // A queue destroyed while holding messages leaves them alive.
  auto* heap = new CMsg(1, 16, false, 0);
  {
    CMsgQueue doomed;
    doomed.Push(heap);
  }
  // Writing to the buffer after the queue is gone would touch freed memory if the queue had
  // deleted the message.
  std::memset(heap->GetData(), 0, 16);
  delete heap;
}

TEST(MsgQueue, WaitPopReturnsOnlyAfterPush) {
  CMsgQueue q;
  CMsg msg;
  std::atomic<CMsg*> got{nullptr};
  std::thread consumer([&] { got = q.WaitPop(); });
  // Wakes the consumer without giving it a message. A WaitPop that returned null here would leave
  // got null as well, and the last check of the test would catch it.
  q.SetCondition();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(got.load(), nullptr);  // woken but the queue is empty: waits again
  q.Push(&msg);
  consumer.join();
  EXPECT_EQ(got.load(), &msg);
}

TEST(MsgQueue, FourProducersOneConsumerExactlyOnceInOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 20000;
  CMsgQueue q;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&q, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        auto* m = new CMsg(p, sizeof(int), false, 0);
        // The sequence number is copied bytewise because the buffer is plain char storage.
        std::memcpy(m->GetData(), &i, sizeof i);
        q.Push(m);
      }
    });
  std::vector<int> next(kProducers, 0);
  int bad = 0;
  // The loop pops exactly as many messages as are pushed, 80,000, so a lost message would leave
  // WaitPop blocked.
  for (int n = 0; n < kProducers * kPerProducer; ++n) {
    CMsg* m = q.WaitPop();
    int seq;
    std::memcpy(&seq, m->GetData(), sizeof seq);
    if (seq != next[m->GetType()]) ++bad;
    // Resynchronizing on the number just seen counts one gap as one error instead of marking all
    // later messages of that producer.
    next[m->GetType()] = seq + 1;
    delete m;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
  EXPECT_TRUE(q.Empty());
}

// Equal stamps must keep their push order. For {10, 10, 5} the expected types are 2, 0, 1.
TEST(SortMsgQueue, PopOrderIsAStableSortOfPushes) {
  // The fixed seed gives the same sequence on each run.
  std::mt19937 rng(7);
  std::vector<std::vector<int>> sequences = {
      {10, 10, 5}, {1, 2, 3, 4}, {4, 3, 2, 1}, {5, 5, 5, 5}, {3, 1, 2, 1, 3, 2}, {7}, {}};
  std::vector<int> random(300);
  // 300 values drawn from 20 possible stamps guarantee many ties.
  for (int& v : random) v = static_cast<int>(rng() % 20);
  sequences.push_back(random);
  for (const auto& seq : sequences) {
    CSortMsgQueue q;
    std::vector<std::unique_ptr<CMsg>> msgs;
    for (std::size_t i = 0; i < seq.size(); ++i) {
      msgs.push_back(Stamped(static_cast<int>(i), seq[i]));
      q.Push(msgs.back().get());
      // The cached time has to follow the head after each push, also when the new message goes in
      // front.
      EXPECT_EQ(q.GetTimePoint(), q.GetTopMsg()->GetTime());
    }
    std::vector<int> expected(seq.size());
    for (std::size_t i = 0; i < seq.size(); ++i) expected[i] = static_cast<int>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return seq[a] < seq[b]; });
    std::vector<int> popped;
    while (CMsg* m = q.Pop()) popped.push_back(m->GetType());
    EXPECT_EQ(popped, expected) << "sequence of " << seq.size();
  }
}

TEST(SortMsgQueue, InsertionIndexAndCachedTime) {
  CSortMsgQueue q;
  auto a = Stamped(0, 10), b = Stamped(1, 20), c = Stamped(2, 30);
  q.Push(a.get());
  q.Push(c.get());
  auto later = Stamped(3, 40), earlier = Stamped(4, 5), between = Stamped(5, 15), equal = Stamped(6, 30);
  // GetIndex reports where a message would go without inserting it. With 10 and 30 queued, 40 goes
  // to index 2, 5 to 0 and 15 to 1; a second 30 goes to 2, behind its equal.
  EXPECT_EQ(q.GetIndex(later.get()), 2);
  EXPECT_EQ(q.GetIndex(earlier.get()), 0);
  EXPECT_EQ(q.GetIndex(between.get()), 1);
  EXPECT_EQ(q.GetIndex(equal.get()), 2);
  q.Push(b.get());
  EXPECT_EQ(q.GetTimePoint(), a->GetTime());
  EXPECT_EQ(q.Pop(), a.get());
  EXPECT_EQ(q.GetTimePoint(), b->GetTime());
  EXPECT_EQ(q.Pop(), b.get());
  EXPECT_EQ(q.Pop(), c.get());
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.GetTimePoint(), c->GetTime());  // keeps the last popped time
  q.Push(a.get());
  q.Clear();
  EXPECT_EQ(q.Pop(), nullptr);
}

class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_.Set(kBase); }
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_{&clock_};
  CMsgQueue q1_, q2_, q3_;
  // Declared after the queues, so the pipe is destroyed while the queues it points to still exist.
  CMsgPipe pipe_;
};

// The heads are at -30, -10 and -40, so d comes first and then a. Message b, at -50, is the
// earliest of all but becomes visible only once a has left its queue.
TEST_F(PipeTest, EarliestDueAcrossQueues) {
  EXPECT_EQ(pipe_.Pop(), nullptr);
  pipe_.AddMsgQueue(&q1_);
  pipe_.AddMsgQueue(&q2_);
  pipe_.AddMsgQueue(&q3_);
  auto a = Stamped(1, -30), b = Stamped(2, -50), c = Stamped(3, -10), d = Stamped(4, -40);
  q1_.Push(a.get());
  q1_.Push(b.get());  // behind a in its queue: FIFO within a queue
  q2_.Push(c.get());
  q3_.Push(d.get());
  EXPECT_FALSE(pipe_.IsEmpty());
  EXPECT_EQ(pipe_.Pop(), d.get());
  EXPECT_EQ(pipe_.Pop(), a.get());
  EXPECT_EQ(pipe_.Pop(), b.get());
  EXPECT_EQ(pipe_.Pop(), c.get());
  EXPECT_EQ(pipe_.Pop(), nullptr);
  EXPECT_TRUE(pipe_.IsEmpty());
}

// Registration order breaks the tie, not push order: the later registered queue wins both when its
// message is pushed second and when it is pushed first.
TEST_F(PipeTest, EqualTimesGoToTheLaterRegisteredQueue) {
  pipe_.AddMsgQueue(&q1_);
  pipe_.AddMsgQueue(&q2_);
  auto a = Stamped(1, -5), b = Stamped(2, -5);
  q1_.Push(a.get());
  q2_.Push(b.get());
  EXPECT_EQ(pipe_.Pop(), b.get());
  EXPECT_EQ(pipe_.Pop(), a.get());
  // Messages stamped exactly now are due.
  auto n1 = Stamped(3, 0), n2 = Stamped(4, 0);
  q2_.Push(n2.get());
  q1_.Push(n1.get());
  EXPECT_EQ(pipe_.Pop(), n2.get());
}

// At 999 ms the message is still held. At 1000 ms its stamp equals the clock and it becomes due.
TEST_F(PipeTest, FutureMessageWaitsForTheClock) {
  pipe_.AddMsgQueue(&q1_);
  auto m = Stamped(1, 1000);
  q1_.Push(m.get());
  EXPECT_EQ(pipe_.Pop(), nullptr);
  clock_.AdvanceMs(999);
  EXPECT_EQ(pipe_.Pop(), nullptr);
  clock_.AdvanceMs(1);
  EXPECT_EQ(pipe_.Pop(), m.get());
}

TEST_F(PipeTest, BackwardClockStepHoldsNothing) {
  pipe_.AddMsgQueue(&q1_);
  EXPECT_EQ(pipe_.Pop(), nullptr);  // the pipe has seen kBase
  // The clock goes back one hour, but the pipe keeps the latest time it has seen. A message
  // stamped at the base is therefore still due, while one 10 ms later is not.
  clock_.Set(kBase - 3600LL * 10'000'000);
  auto due = Stamped(1, 0), future = Stamped(2, 10);
  q1_.Push(due.get());
  q1_.Push(future.get());
  EXPECT_EQ(pipe_.Pop(), due.get());
  EXPECT_EQ(pipe_.Pop(), nullptr);  // still in the future of the pipe's now
  clock_.Set(kBase + 10 * 10'000);
  EXPECT_EQ(pipe_.Pop(), future.get());
}

TEST_F(PipeTest, RegistrationAndNullQueues) {
  pipe_.AddMsgQueue(&q1_);
  pipe_.AddMsgQueue(&q2_);
  pipe_.AddMsgQueue(&q1_);
  EXPECT_EQ(pipe_.GetQueueCount(), 3);
  EXPECT_EQ(pipe_.GetQueueByIndex(-1), nullptr);
  EXPECT_EQ(pipe_.GetQueueByIndex(3), nullptr);
  // q1_ is registered twice, and one call removes just its first entry, leaving q2_ and then q1_.
  pipe_.DeleteMsgQueye(&q1_);
  EXPECT_EQ(pipe_.GetQueueCount(), 2);
  EXPECT_EQ(pipe_.GetQueueByIndex(0), &q2_);
  EXPECT_EQ(pipe_.GetQueueByIndex(1), &q1_);
  pipe_.AddMsgQueue(nullptr);
  auto m = Stamped(1, 0);
  q2_.Push(m.get());
  {
    wincompat::AssertRecorder rec;
    EXPECT_FALSE(pipe_.IsEmpty());
    q2_.Clear();
    // A null entry counts as empty: the result is still true, with an assertion recorded within
    // this scope.
    EXPECT_TRUE(pipe_.IsEmpty());
    EXPECT_TRUE(rec.saw("false"));
  }
  q1_.Push(m.get());
  EXPECT_EQ(pipe_.Pop(), m.get());  // the null entry is skipped
  q1_.Push(m.get());
  // Clearing the pipe empties the registered queue itself. The message stays alive because m owns
  // it.
  pipe_.Clear();
  EXPECT_TRUE(q1_.Empty());
}

TEST(MsgPipe, ProducersFeedingAPipe) {
  constexpr int kPerQueue = 5000;
  CMsgQueue qa, qb;
  CMsgPipe pipe;
  pipe.AddMsgQueue(&qa);
  pipe.AddMsgQueue(&qb);
  auto produce = [](CMsgQueue* q, int type) {
    for (int i = 0; i < kPerQueue; ++i) {
      auto* m = new CMsg(type, sizeof(int), false, 0);
      std::memcpy(m->GetData(), &i, sizeof i);
      q->Push(m);
    }
  };
  std::thread ta(produce, &qa, 0), tb(produce, &qb, 1);
  int next[2] = {0, 0};
  int bad = 0;
  for (int n = 0; n < 2 * kPerQueue;) {
    CMsg* m = pipe.Pop();
    // Null means that nothing is due yet, not that the producers are finished, so n is left alone
    // and the loop tries again.
    if (m == nullptr) {
      std::this_thread::yield();
      continue;
    }
    int seq;
    std::memcpy(&seq, m->GetData(), sizeof seq);
    // The expected number goes up by one for each message, so after a gap the later messages of
    // that queue count as errors too.
    if (seq != next[m->GetType()]++) ++bad;
    delete m;
    ++n;
  }
  ta.join();
  tb.join();
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(pipe.IsEmpty());
}

}  // namespace
