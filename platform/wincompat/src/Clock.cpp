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
}  // namespace

Clock* SetClock(Clock* clock) {
  Clock* prev = g_clock.exchange(clock ? clock : &g_system);
  return prev;
}

Clock& GetClock() { return *g_clock.load(); }

bool IsSystemClock() { return g_clock.load() == &g_system; }

std::int64_t NowTicks() { return GetClock().NowTicks(); }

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

std::int64_t SteadyTicks() { return GetClock().SteadyTicks(); }

std::int64_t SteadyMilliseconds() { return SteadyTicks() / kTicksPerMillisecond; }

bool LocalNow(std::tm* out) { return LocalTime(NowSeconds(), out); }

void ClockSleep(std::uint32_t ms) { GetClock().SleepMs(ms); }

}  // namespace wincompat
