#include "wincompat/Clock.h"

#include <chrono>
#include <thread>

#include "wincompat/Sys.h"

namespace wincompat {

std::int64_t SystemClock::NowTicks() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::int64_t SystemClock::SteadyTicks() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

void SystemClock::SleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void FakeClock::SleepMs(std::uint32_t ms) {
  Advance(static_cast<std::int64_t>(ms) * kTicksPerMillisecond);
  std::this_thread::yield();
}

void FakeClock::SetLocal(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  std::time_t s = std::mktime(&t);
  Set(static_cast<std::int64_t>(s) * kTicksPerSecond + static_cast<std::int64_t>(ms) * kTicksPerMillisecond);
}

namespace {
SystemClock g_system;
std::atomic<Clock*> g_clock{&g_system};
// The calls under way on an installed clock other than the system clock:
// a clock taken out is not left to its owner (who may end it) while a
// thread still calls it.
std::atomic<int> g_calls{0};

// Runs f on the installed clock, counted when it is no system clock.
template <class F>
auto OnClock(F f) {
  for (;;) {
    Clock* c = g_clock.load();
    if (c == &g_system) return f(*c);
    g_calls.fetch_add(1);
    if (g_clock.load() == c) {
      struct Done {
        ~Done() { g_calls.fetch_sub(1); }
      } done;
      return f(*c);
    }
    g_calls.fetch_sub(1);  // replaced meanwhile: the new one
  }
}
}  // namespace

Clock* SetClock(Clock* clock) {
  Clock* prev = g_clock.exchange(clock ? clock : &g_system);
  // A call that took the old clock before the exchange counted itself
  // first: it ends before the old clock is given back.
  if (prev != &g_system)
    while (g_calls.load() != 0) std::this_thread::yield();
  return prev;
}

Clock& GetClock() { return *g_clock.load(); }

bool IsSystemClock() { return g_clock.load() == &g_system; }

std::int64_t NowTicks() {
  return OnClock([](Clock& c) { return c.NowTicks(); });
}

std::time_t NowSeconds() {
  std::int64_t t = NowTicks();
  // Floor division, so that times before 1970 round down as well.
  std::int64_t s = t / kTicksPerSecond;
  if (t % kTicksPerSecond < 0) --s;
  return static_cast<std::time_t>(s);
}

std::int64_t NowMilliseconds() {
  std::int64_t t = NowTicks();
  std::int64_t m = t / kTicksPerMillisecond;
  if (t % kTicksPerMillisecond < 0) --m;
  return m;
}

std::int64_t SteadyTicks() {
  return OnClock([](Clock& c) { return c.SteadyTicks(); });
}

std::int64_t SteadyMilliseconds() { return SteadyTicks() / kTicksPerMillisecond; }

bool LocalNow(std::tm* out) { return LocalTime(NowSeconds(), out); }

void ClockSleep(std::uint32_t ms) {
  OnClock([ms](Clock& c) { c.SleepMs(ms); });
}

}  // namespace wincompat
