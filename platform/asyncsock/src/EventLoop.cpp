/*
 * Multiplexes socket events, posted functions and timers on one thread through a single epoll
 * instance. A pass waits, dispatches descriptor events, runs the posted queue, fires due timers
 * and re-arms one timerfd for the nearest due time. Post, Stop and AddTimer work from other
 * threads: a mutex or an atomic guards their state, and a write to an eventfd ends the wait. The
 * table of registrations has no lock, so it must be touched from the loop's thread only.
 */
#include "asyncsock/EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace asyncsock {
namespace {
constexpr std::uint64_t kWakeToken = 1;
constexpr std::uint64_t kTimerToken = 2;
std::atomic<std::uint32_t> g_next_timer_id{1};

// An eventfd read resets its counter, so the second read fails and ends the loop; this needs the
// descriptors non-blocking. Left undrained, the level-triggered epoll would report them again at
// once.
void Drain(int fd) {
  std::uint64_t v;
  while (::read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
  }
}
}  // namespace

std::shared_ptr<EventLoop> EventLoop::Current() {
  // The thread's holder marks the loop as ended when the thread ends.
  struct Holder {
    std::shared_ptr<EventLoop> loop{new EventLoop()};
    ~Holder() { loop->owner_ended_.store(true); }
  };
  thread_local Holder holder;
  return holder.loop;
}

EventLoop::EventLoop() : owner_(std::this_thread::get_id()) {
  epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakefd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timerfd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  ZELV_ASSERT(epfd_ >= 0 && wakefd_ >= 0 && timerfd_ >= 0);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeToken;
  ::epoll_ctl(epfd_, EPOLL_CTL_ADD, wakefd_, &ev);
  ev.data.u64 = kTimerToken;
  ::epoll_ctl(epfd_, EPOLL_CTL_ADD, timerfd_, &ev);
}

EventLoop::~EventLoop() {
  if (timerfd_ >= 0) ::close(timerfd_);
  if (wakefd_ >= 0) ::close(wakefd_);
  if (epfd_ >= 0) ::close(epfd_);
}

// Due times follow the seam's monotonic reading: a wall-clock change moves no timer.
std::int64_t EventLoop::NowMs() { return wincompat::SteadyMilliseconds(); }

void EventLoop::Run() {
  for (;;) {
    // The exchange consumes the request: a Stop made before Run ends it without a pass, and the
    // loop can be run again afterwards.
    if (stop_.exchange(false)) break;
    RunOnce(-1);
  }
}

int EventLoop::RunFor(int ms) {
  // The bound is one of real waiting, like the wait of epoll itself; timers
  // still fall due by the clock seam.
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  int handled = 0;
  for (;;) {
    if (stop_.exchange(false)) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (left < 0) left = 0;
    handled += RunOnce(static_cast<int>(left));
    // Checked after the pass, so a bound of 0 still polls once.
    if (clock::now() >= end) break;
  }
  return handled;
}

int EventLoop::RunOnce(int timeout_ms) {
  ZELV_ASSERT(IsInLoopThread());
  {
    std::lock_guard<std::mutex> l(post_mu_);
    if (!posted_.empty()) timeout_ms = 0;
  }
  if (stop_.load()) timeout_ms = 0;
  epoll_event evs[64];
  int n = ::epoll_wait(epfd_, evs, 64, timeout_ms);
  if (n < 0) n = 0;  // EINTR
  int handled = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t tok = evs[i].data.u64;
    if (tok == kWakeToken) {
      Drain(wakefd_);
      continue;
    }
    if (tok == kTimerToken) {
      Drain(timerfd_);
      continue;
    }
    auto it = regs_.find(tok);
    // Tokens count up and are not reused, so a stale event cannot reach a handler registered later
    // on the same descriptor number.
    if (it == regs_.end()) continue;  // unregistered earlier in this pass
    // The handler may unregister itself, which invalidates the iterator; it must not be used after
    // this call.
    it->second.handler->OnIoEvent(evs[i].events);
    ++handled;
  }
  handled += RunPosted();
  handled += FireDueTimers();
  ArmTimerFd();
  return handled;
}

void EventLoop::Stop() {
  stop_.store(true);
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wakefd_, &one, sizeof one);
}

void EventLoop::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> l(post_mu_);
    posted_.push_back(std::move(fn));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wakefd_, &one, sizeof one);
}

int EventLoop::RunPosted() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> l(post_mu_);
    // Running a swapped-out batch without the lock lets a function call Post; what it adds waits
    // for the next pass, so reposting cannot starve descriptors and timers.
    work.swap(posted_);
  }
  int handled = 0;
  for (auto& fn : work) {
    fn();
    ++handled;
  }
  return handled;
}

std::uint32_t EventLoop::AddTimer(std::uint32_t delay_ms, bool periodic, std::function<void()> fn) {
  std::uint32_t id = g_next_timer_id.fetch_add(1);
  if (id == 0) id = g_next_timer_id.fetch_add(1);
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    // Period 0 marks a one-shot, so a periodic timer with delay 0 gets a period of 1 ms.
    timers_[id] = Timer{NowMs() + delay_ms, periodic ? (delay_ms ? delay_ms : 1u) : 0u, std::move(fn)};
  }
  if (IsInLoopThread()) {
    ArmTimerFd();
  } else {
    std::uint64_t one = 1;  // the loop re-arms its timer at the end of the pass
    [[maybe_unused]] auto r = ::write(wakefd_, &one, sizeof one);
  }
  return id;
}

bool EventLoop::KillTimer(std::uint32_t id) {
  std::lock_guard<std::mutex> l(timer_mu_);
  // The timerfd stays armed; an early wake-up finds nothing due and re-arms.
  return timers_.erase(id) != 0;
}

std::size_t EventLoop::TimerCount() const {
  std::lock_guard<std::mutex> l(timer_mu_);
  return timers_.size();
}

int EventLoop::FireDueTimers() {
  const std::int64_t now = NowMs();
  std::vector<std::uint32_t> due;
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    for (auto& [id, t] : timers_)
      if (t.due <= now) due.push_back(id);
  }
  int handled = 0;
  for (std::uint32_t id : due) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> l(timer_mu_);
      auto it = timers_.find(id);
      if (it == timers_.end()) continue;  // killed by an earlier callback
      if (it->second.period == 0) {
        fn = std::move(it->second.fn);
        timers_.erase(it);
      } else {
        // Copied, since the callback may kill its own timer while it runs.
        fn = it->second.fn;
        it->second.due += it->second.period;
        // With period 100 and due 1000, firing at 1030 gives 1100 and keeps the rhythm; firing at
        // 1350 gives 1100, already past, so the next is 1450.
        if (it->second.due <= now) it->second.due = now + it->second.period;  // no bursts
      }
    }
    fn();
    ++handled;
  }
  return handled;
}

void EventLoop::ArmTimerFd() {
  std::int64_t next = -1;
  {
    std::lock_guard<std::mutex> l(timer_mu_);
    for (auto& [id, t] : timers_)
      if (next < 0 || t.due < next) next = t.due;
  }
  itimerspec due{};
  if (next >= 0) {
    std::int64_t wait = next - NowMs();
    // A zero it_value would disarm the timerfd, so an overdue timer waits 1 ms; a wait of 2500
    // becomes 2 s and 500,000,000 ns. With no timers the zeroed value disarms it on purpose.
    if (wait < 1) wait = 1;
    if (wait > 86'400'000) wait = 86'400'000;
    due.it_value.tv_sec = wait / 1000;
    due.it_value.tv_nsec = (wait % 1000) * 1'000'000;
  }
  ::timerfd_settime(timerfd_, 0, &due, nullptr);
}

std::uint64_t EventLoop::Register(int fd, std::uint32_t events, IoHandler* handler) {
  ZELV_ASSERT(IsInLoopThread());
  const std::uint64_t tok = next_token_++;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = tok;
  if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
  regs_[tok] = Reg{fd, handler};
  return tok;
}

void EventLoop::Modify(std::uint64_t token, std::uint32_t events) {
  auto it = regs_.find(token);
  if (it == regs_.end()) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = token;
  ::epoll_ctl(epfd_, EPOLL_CTL_MOD, it->second.fd, &ev);
}

void EventLoop::Unregister(std::uint64_t token) {
  auto it = regs_.find(token);
  if (it == regs_.end()) return;
  ::epoll_ctl(epfd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
  regs_.erase(it);
}

}  // namespace asyncsock
