// The event loop of one thread: socket events, timers and posted work, all
// handled on the thread that owns the loop (it stands for the hidden
// notification window and the message loop of that thread).
//
// A program drives the loop of its thread with Run (until Stop), RunFor (for
// a while) or RunOnce (one pass). Timers fall due by the clock seam
// (wincompat/Clock.h): with a FakeClock installed, advancing the clock and
// running one pass fires every timer that is due, without real waiting.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace asyncsock {

// Receives the readiness events (EPOLLIN, EPOLLOUT, ...) of a registered descriptor.
class IoHandler {
 public:
  virtual void OnIoEvent(std::uint32_t events) = 0;

 protected:
  ~IoHandler() = default;
};

class EventLoop : public std::enable_shared_from_this<EventLoop> {
 public:
  // The loop of the calling thread, made on its first use. It lives as long
  // as the thread or anything that holds it.
  static std::shared_ptr<EventLoop> Current();

  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool IsInLoopThread() const { return std::this_thread::get_id() == owner_; }
  // True once the owning thread has ended: nothing will run this loop again
  // (it lives on while something holds it).
  bool OwnerEnded() const { return owner_ended_.load(); }

  // Handles events until Stop is called (from any thread, also from a callback).
  void Run();
  // Handles events for about ms milliseconds of real waiting, or until Stop.
  // Returns the number of events, posted tasks and timers handled.
  int RunFor(int ms);
  // One pass: waits at most timeout_ms (negative: without bound) for an event
  // unless work is already pending, handles everything ready, posted work and
  // due timers. Returns how many were handled.
  int RunOnce(int timeout_ms = 0);
  // Makes Run or RunFor return after the current pass. Any thread.
  void Stop();

  // A descriptor that polls readable whenever the loop has something to do
  // (a registered descriptor is ready, work was posted, a timer fell due),
  // so that another event loop can wait for this one and then call
  // RunOnce(0). It belongs to the loop: never read, close or register it.
  int PollDescriptor() const { return epfd_; }

  // Runs fn on the loop thread at its next pass. Any thread.
  void Post(std::function<void()> fn);

  // Timers on this loop. A timer falls due delay_ms after now (clock seam);
  // a periodic one then every period. Returns a non-zero id. Loop thread or any.
  std::uint32_t AddTimer(std::uint32_t delay_ms, bool periodic, std::function<void()> fn);
  // Removes a timer; false when it is not (or no longer) on this loop.
  bool KillTimer(std::uint32_t id);
  std::size_t TimerCount() const;

  // Descriptor registration (loop thread only). The handler stays valid until
  // Unregister; events of a descriptor unregistered in the middle of a pass
  // are dropped.
  std::uint64_t Register(int fd, std::uint32_t events, IoHandler* handler);
  void Modify(std::uint64_t token, std::uint32_t events);
  void Unregister(std::uint64_t token);

 private:
  EventLoop();
  struct Timer {
    std::int64_t due;
    std::uint32_t period;  // 0: one-shot
    std::function<void()> fn;
  };
  struct Reg {
    int fd;
    IoHandler* handler;
  };
  int RunPosted();
  int FireDueTimers();
  void ArmTimerFd();
  static std::int64_t NowMs();

  std::thread::id owner_;
  int epfd_ = -1;
  int wakefd_ = -1;
  int timerfd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> owner_ended_{false};

  std::mutex post_mu_;
  std::deque<std::function<void()>> posted_;

  mutable std::mutex timer_mu_;
  std::map<std::uint32_t, Timer> timers_;

  std::unordered_map<std::uint64_t, Reg> regs_;
  std::uint64_t next_token_ = 16;
};

}  // namespace asyncsock
