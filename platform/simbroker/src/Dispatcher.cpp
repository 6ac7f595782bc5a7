/*
 * Runs callbacks one after another, each dispatcher on a thread of its own, and lets other threads
 * pause, drain or stop that work. Tasks enter a queue under mu_ and leave it one at a time to run
 * unlocked, while the counters posted_ and done_ tell waiters how far the work has come. One
 * shared helper thread takes what a dispatcher's thread cannot do itself: joining that thread when
 * a task stops its own dispatcher.
 */
#include "simbroker/Dispatcher.h"

#include <memory>

namespace simbroker {

namespace {

// One helper thread that runs deferred functions in order; joined at exit.
class Deferred {
 public:
  ~Deferred() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    // Functions still queued run before this join returns, because Run leaves only on an empty
    // queue.
    if (thread_.joinable()) thread_.join();
  }
  bool WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mu_);
    // An empty queue is not enough, since a popped function may still be running.
    return idleCv_.wait_for(lock, bound, [this] { return queue_.empty() && !running_; });
  }
  void Push(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(std::move(fn));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    cv_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and nothing left
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      fn();
      // Captures are released unlocked and before running_ drops, so their destructors may push
      // more work and WaitIdle returns only after they are gone.
      fn = nullptr;
      lock.lock();
      running_ = false;
      idleCv_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable idleCv_;
  bool running_ = false;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
  bool stop_ = false;
};

Deferred& DeferredRunner() {
  static Deferred runner;
  return runner;
}

}  // namespace

void RunDeferred(std::function<void()> fn) { DeferredRunner().Push(std::move(fn)); }

bool WaitDeferredIdle(std::chrono::milliseconds bound) { return DeferredRunner().WaitIdle(bound); }

Dispatcher::~Dispatcher() { Stop(); }

void Dispatcher::Start() {
  std::lock_guard<std::mutex> lock(mu_);
  if (started_ || stopping_) return;
  started_ = true;
  // Make sure the deferred runner exists before any dispatcher, so that it
  // is destroyed after them.
  DeferredRunner();
  // Run blocks on mu_ until Start returns, so threadId_ is set before the first task can call
  // OnThread.
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
}

std::uint64_t Dispatcher::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mu_);
  // Ticket 0 marks a refused task; WaitDone on it succeeds at once.
  if (stopping_) return 0;
  tasks_.push_back(std::move(task));
  ++posted_;
  cv_.notify_all();
  return posted_;
}

bool Dispatcher::OnThread() const {
  std::lock_guard<std::mutex> lock(mu_);
  return started_ && std::this_thread::get_id() == threadId_;
}

void Dispatcher::Hold() {
  std::lock_guard<std::mutex> lock(mu_);
  held_ = true;
}

void Dispatcher::Resume() {
  std::lock_guard<std::mutex> lock(mu_);
  held_ = false;
  cv_.notify_all();
}

void Dispatcher::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // A hold only stops new tasks from being taken: one already running finishes, and Stop ends
    // the loop even while held.
    cv_.wait(lock, [this] { return stopping_ || (!held_ && !tasks_.empty()); });
    if (stopping_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // the task's captures go before the next one runs
    lock.lock();
    ++done_;
    doneCv_.notify_all();
  }
}

void Dispatcher::Stop(std::function<void()> after) {
  std::unique_lock<std::mutex> lock(mu_);
  bool own = started_ && std::this_thread::get_id() == threadId_;
  stopping_ = true;
  // Dropped tasks count as done, or waiters would sit out their bound: with 7 posted, 4 done, 1
  // running and 2 queued, done_ becomes 6 here and 7 when the running task returns.
  done_ += tasks_.size();
  std::deque<std::function<void()>> dropped;
  dropped.swap(tasks_);
  cv_.notify_all();
  doneCv_.notify_all();
  lock.unlock();
  dropped.clear();  // captures released outside the lock
  if (own) {
    // The thread cannot join itself: hand the thread to the helper, which
    // joins it once the running task has returned, then runs `after`.
    auto t = std::make_shared<std::thread>(std::move(thread_));
    RunDeferred([t, after = std::move(after)] {
      if (t->joinable()) t->join();
      if (after) after();
    });
    return;
  }
  if (thread_.joinable()) thread_.join();
  if (after) after();
}

bool Dispatcher::WaitIdle(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mu_);
  // The target is fixed now, so tasks posted during the wait do not prolong it.
  std::uint64_t target = posted_;
  return doneCv_.wait_for(lock, bound, [&] { return done_ >= target; });
}

bool Dispatcher::WaitDone(std::uint64_t ticket, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mu_);
  return doneCv_.wait_for(lock, bound, [&] { return done_ >= ticket; });
}

std::size_t Dispatcher::Pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tasks_.size();
}

}  // namespace simbroker
