/*
 * Offers multimedia-style timers on top of EventLoop, with callbacks run on the loop's thread. A
 * registry maps ids to loops, so a kill needs the id alone; its weak pointers keep no loop alive.
 */
#include "asyncsock/Timers.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "asyncsock/EventLoop.h"
#include "wincompat/Clock.h"

namespace asyncsock {
namespace {
// Which loop each live timer is on, so that timeKillEvent works by id alone.
std::mutex g_mu;
std::unordered_map<unsigned, std::weak_ptr<EventLoop>>& Registry() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static auto* r = new std::unordered_map<unsigned, std::weak_ptr<EventLoop>>();
  return *r;
}
void Forget(unsigned id) {
  std::lock_guard<std::mutex> l(g_mu);
  Registry().erase(id);
}
}  // namespace

unsigned timeSetEventOn(EventLoop& loop, unsigned delay_ms, unsigned resolution,
                        LPTIMECALLBACK callback, std::uintptr_t user, unsigned flags) {
  if (!callback) return 0;
  const bool periodic = (flags & TIME_PERIODIC) != 0;
  // The id is known only once the timer exists; the callback reads it from here.
  auto id_box = std::make_shared<unsigned>(0);
  std::lock_guard<std::mutex> l(g_mu);
  unsigned id = loop.AddTimer(delay_ms, periodic, [callback, user, periodic, id_box] {
    const unsigned id = *id_box;
    // A one-shot leaves the registry before its callback, so killing it from there returns
    // MMSYSERR_INVALPARAM.
    if (!periodic) Forget(id);
    callback(id, 0, user, 0, 0);
  });
  *id_box = id;
  Registry()[id] = loop.weak_from_this();
  return id;
}

unsigned timeSetEvent(unsigned delay_ms, unsigned resolution, LPTIMECALLBACK callback,
                      std::uintptr_t user, unsigned flags) {
  return timeSetEventOn(*EventLoop::Current(), delay_ms, resolution, callback, user, flags);
}

unsigned timeKillEvent(unsigned id) {
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard<std::mutex> l(g_mu);
    auto it = Registry().find(id);
    if (it == Registry().end()) return MMSYSERR_INVALPARAM;
    // The shared pointer keeps the loop alive through KillTimer, which runs after g_mu is
    // released.
    loop = it->second.lock();
    Registry().erase(it);
  }
  if (!loop || !loop->KillTimer(id)) return MMSYSERR_INVALPARAM;
  return TIMERR_NOERROR;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across one wrap.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(wincompat::SteadyMilliseconds()); }

std::int64_t Time32() { return static_cast<std::int64_t>(wincompat::NowSeconds()); }

}  // namespace asyncsock
