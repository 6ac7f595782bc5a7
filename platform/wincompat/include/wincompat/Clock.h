// The one clock seam: every read of the current time and every sleep of a
// polling loop goes through the installed clock. Tests install a FakeClock.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>

namespace wincompat {

// Time is counted in 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowTicks() = 0;
  // A monotonic reading in 100-ns ticks from an arbitrary origin: never goes
  // back, whatever happens to the wall clock (for timeouts and heartbeats).
  virtual std::int64_t SteadyTicks() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// The system clock: real time and real sleeps.
class SystemClock : public Clock {
 public:
  std::int64_t NowTicks() override;
  std::int64_t SteadyTicks() override;
  void SleepMs(std::uint32_t ms) override;
};

// A settable clock. A sleep advances it by the amount and returns at once.
// Its steady reading moves only with Advance and sleeps, never with Set.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::int64_t ticks = 0) : ticks_(ticks) {}
  std::int64_t NowTicks() override { return ticks_.load(); }
  std::int64_t SteadyTicks() override { return steady_.load(); }
  void SleepMs(std::uint32_t ms) override;
  void Set(std::int64_t ticks) { ticks_.store(ticks); }
  void SetSeconds(std::time_t utc) { ticks_.store(static_cast<std::int64_t>(utc) * kTicksPerSecond); }
  // Sets the clock to a local (TZ) calendar time with milliseconds.
  void SetLocal(int year, int month, int day, int hour, int minute, int second, int ms = 0);
  void Advance(std::int64_t ticks) {
    ticks_.fetch_add(ticks);
    if (ticks > 0) steady_.fetch_add(ticks);
  }
  void AdvanceMs(std::int64_t ms) { Advance(ms * kTicksPerMillisecond); }

 private:
  std::atomic<std::int64_t> ticks_;
  std::atomic<std::int64_t> steady_{0};
};

// Installs a clock (null restores the system clock); returns the previous one
// once no call through the shorthands below is still under way on it, so its
// owner may end it then. The caller keeps ownership; the clock must outlive
// its installation.
Clock* SetClock(Clock* clock);
Clock& GetClock();
// The system clock is installed (no test clock): a bounded wait may then
// wait on a condition in real time instead of sleeping through the clock.
bool IsSystemClock();

// Installs a clock for the lifetime of the object and restores the previous.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : prev_(SetClock(clock)) {}
  ~ScopedClock() { SetClock(prev_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* prev_;
};

// Shorthands over the installed clock.
std::int64_t NowTicks();
std::time_t NowSeconds();               // whole seconds (UTC time_t)
std::int64_t NowMilliseconds();         // milliseconds since 1970
std::int64_t SteadyTicks();             // monotonic 100-ns ticks
std::int64_t SteadyMilliseconds();      // monotonic milliseconds
bool LocalNow(std::tm* out);            // local calendar time of the clock
void ClockSleep(std::uint32_t ms);      // a polling loop's sleep

}  // namespace wincompat

// The Windows sleep, through the clock seam.
inline void Sleep(std::uint32_t ms) { wincompat::ClockSleep(ms); }
