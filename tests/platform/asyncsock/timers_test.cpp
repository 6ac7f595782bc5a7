// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <vector>

#include "asyncsock/EventLoop.h"
#include "asyncsock/Timers.h"
#include "wincompat/Clock.h"

using namespace asyncsock;

namespace {
struct Fired {
  std::vector<unsigned> ids;
  std::vector<std::int64_t> at_ms;
};
// The user argument carries the address of a Fired, so that object must outlive the timer it was
// given to.
void Record(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* f = reinterpret_cast<Fired*>(user);
  f->ids.push_back(id);
  f->at_ms.push_back(wincompat::SteadyMilliseconds());
}

class TimersTest : public ::testing::Test {
 protected:
  // Declared before scope_, which is given its address: members are destroyed in reverse order, so
  // the clock outlives the scope.
  wincompat::FakeClock clock_{1'700'000'000LL * wincompat::kTicksPerSecond};
  wincompat::ScopedClock scope_{&clock_};
  std::shared_ptr<EventLoop> loop_ = EventLoop::Current();

  // Advances the virtual clock in steps, one loop pass after each.
  void Step(const std::vector<int>& steps_ms) {
    // With one pass per step, a timer fires at the end of a step, not at the moment it falls due.
    for (int s : steps_ms) {
      clock_.AdvanceMs(s);
      loop_->RunOnce(0);
    }
  }
};
}  // namespace

struct TimerCase {
  const char* name;
  unsigned delay;
  unsigned flags;
  std::vector<int> steps;
  std::vector<int> fired_at;  // virtual ms after the start
};

TEST_F(TimersTest, FireByTheVirtualClock) {
  // With steps 600, 600 and 5000, a timer due at 1000 is first seen at 1200 and records that time;
  // the last step adds nothing. A jump of 61'000 gives a periodic timer one call instead of 61,
  // and the next comes a full period later, at 62'000.
  const TimerCase cases[] = {
      {"one-shot not yet due", 1000, TIME_ONESHOT, {999}, {}},
      {"one-shot due exactly", 1000, TIME_ONESHOT, {1000}, {1000}},
      {"one-shot fires once", 1000, TIME_ONESHOT, {600, 600, 5000}, {1200}},
      {"periodic every second", 1000, TIME_PERIODIC, {1000, 1000, 500, 500}, {1000, 2000, 3000}},
      {"periodic after a jump does not burst", 1000, TIME_PERIODIC, {61'000, 500, 500}, {61'000, 62'000}},
      {"zero delay fires at the next pass", 0, TIME_ONESHOT, {0, 0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fired f;
    const std::int64_t t0 = wincompat::SteadyMilliseconds();
    unsigned id = timeSetEvent(c.delay, 100, &Record, reinterpret_cast<std::uintptr_t>(&f), c.flags);
    ASSERT_NE(id, 0u);
    Step(c.steps);
    std::vector<int> rel;
    for (auto t : f.at_ms) rel.push_back(static_cast<int>(t - t0));
    EXPECT_EQ(rel, c.fired_at);
    for (unsigned got : f.ids) EXPECT_EQ(got, id);
    // The result is ignored because a one-shot that fired is already gone. The others must be
    // removed before f goes out of scope, since they hold its address.
    timeKillEvent(id);
    EXPECT_EQ(loop_->TimerCount(), 0u);
  }
}

TEST_F(TimersTest, KillStopsATimerAndReportsUnknownIds) {
  Fired f;
  unsigned id = timeSetEvent(500, 100, &Record, reinterpret_cast<std::uintptr_t>(&f), TIME_PERIODIC);
  Step({500});
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  // These passes reach 1000 and 1500 ms, where the timer would have fired again.
  Step({500, 500});
  EXPECT_EQ(f.ids.size(), 1u);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);
}

TEST_F(TimersTest, AFinishedOneShotIsForgotten) {
  Fired f;
  unsigned id = timeSetEvent(10, 0, &Record, reinterpret_cast<std::uintptr_t>(&f), TIME_ONESHOT);
  Step({10});
  EXPECT_EQ(f.ids.size(), 1u);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

namespace {
struct SelfKill {
  unsigned other = 0;
  int calls = 0;
};
void KillSelfAndOther(unsigned id, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* s = reinterpret_cast<SelfKill*>(user);
  ++s->calls;
  timeKillEvent(id);
  if (s->other) timeKillEvent(s->other);
}
}  // namespace

TEST_F(TimersTest, ACallbackMayKillItselfAndATimerDueInTheSamePass) {
  SelfKill a, b;
  unsigned ida = timeSetEvent(100, 0, &KillSelfAndOther, reinterpret_cast<std::uintptr_t>(&a), TIME_PERIODIC);
  unsigned idb = timeSetEvent(100, 0, &KillSelfAndOther, reinterpret_cast<std::uintptr_t>(&b), TIME_PERIODIC);
  ASSERT_LT(ida, idb);  // a fires first and kills b before it runs
  // Set only now because idb was not known when a was created; no pass has run yet. b.other stays
  // 0, so b would kill only itself.
  a.other = idb;
  Step({100, 100, 100});
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(loop_->TimerCount(), 0u);
}

TEST_F(TimersTest, ClocksFollowTheSeam) {
  clock_.SetSeconds(1'700'000'123);
  EXPECT_EQ(Time32(), 1'700'000'123);
  const std::uint32_t t = GetTickCount();
  clock_.AdvanceMs(1500);
  // Unsigned subtraction keeps the difference right even if the 32-bit count wraps in between.
  EXPECT_EQ(GetTickCount() - t, 1500u);
  // 123 s plus 1.5 s is 124.5 s, and the fraction is dropped.
  EXPECT_EQ(Time32(), 1'700'000'124);
}
