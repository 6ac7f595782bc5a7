// The callback thread of one API object: tasks run one at a time, first in
// first out, on a thread of their own. Posting never runs a task on the
// caller's thread and never waits for the callback thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace simbroker {

class Dispatcher {
 public:
  Dispatcher() = default;
  ~Dispatcher();  // stops (discarding what is left) and joins
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Starts the thread (once).
  void Start();
  // Queues a task; returns its ticket (1, 2, ...), 0 when stopped.
  std::uint64_t Post(std::function<void()> task);
  // True on the dispatcher's own thread.
  bool OnThread() const;

  // Holds the thread: queued tasks wait until Resume. A task already
  // running finishes.
  void Hold();
  void Resume();

  // Stops taking and running tasks and discards the undelivered ones. From
  // any thread but its own: joins the thread before returning. From its own
  // thread (inside a task): returns at once; the thread ends after the task,
  // and `after` runs on another thread once it has been joined.
  void Stop(std::function<void()> after = nullptr);

  // Waits (at most `bound`) until every task posted so far has run.
  bool WaitIdle(std::chrono::milliseconds bound);
  // Waits (at most `bound`) until the task with this ticket has run.
  bool WaitDone(std::uint64_t ticket, std::chrono::milliseconds bound);
  // The number of tasks waiting to run.
  std::size_t Pending() const;

 private:
  void Run();

  mutable std::mutex mu_;
  std::condition_variable cv_;       // wakes the thread
  std::condition_variable doneCv_;   // wakes waiters for progress
  std::deque<std::function<void()>> tasks_;
  std::thread thread_;
  std::thread::id threadId_;
  std::uint64_t posted_ = 0;    // tickets handed out
  std::uint64_t done_ = 0;      // tickets run or discarded
  bool started_ = false;
  bool stopping_ = false;
  bool held_ = false;
};

// Runs a function on a process-wide helper thread (used to join a callback
// thread that was stopped from inside its own task).
void RunDeferred(std::function<void()> fn);
// Waits (at most `bound`) until every deferred function has run.
bool WaitDeferredIdle(std::chrono::milliseconds bound);

}  // namespace simbroker
