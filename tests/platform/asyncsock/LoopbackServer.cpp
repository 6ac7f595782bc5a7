/*
 * Runs a small TCP server on a thread with its own event loop, so that a test can drive a client
 * against it. Sockets are touched on the loop thread only: calls from the test are posted there,
 * either without waiting (Send) or through Exec, which waits. Results travel back through counters
 * and buffers guarded by mu_. Accepted connections are kept until the thread ends, but the last
 * one accepted is the one that is sent to, recorded and reported as open.
 */
#include "LoopbackServer.h"

#include <chrono>

#include "asyncsock/AsyncSocketEx.h"

namespace asyncsock_test {

using asyncsock::CAsyncSocketEx;

class LoopbackServer::Conn : public CAsyncSocketEx {
 public:
  explicit Conn(LoopbackServer* s) : s_(s) {}
  void Queue(std::string bytes) {
    // Appending behind bytes still unsent keeps the order of the Send calls.
    out_ += bytes;
    Flush();
  }
  void CloseWhenSent() {
    close_when_sent_ = true;
    Flush();
  }
  void Flush() {
    // A send may take only part of the bytes, so the sent part is cut off and the rest tried
    // again. When nothing more is accepted the loop ends, and OnSend resumes it later.
    while (!out_.empty() && IsOpen()) {
      int n = Send(out_.data(), static_cast<int>(out_.size()));
      if (n <= 0) break;
      out_.erase(0, static_cast<size_t>(n));
    }
    {
      // The lock ends with this block because Shut below takes the same mutex, which is not
      // recursive.
      std::lock_guard<std::mutex> l(s_->mu_);
      s_->unsent_ = out_.size();
    }
    if (out_.empty() && close_when_sent_ && IsOpen()) Shut();
  }
  void Shut() {
    Close();
    std::lock_guard<std::mutex> l(s_->mu_);
    // An older connection that closes late must not mark its successor as closed.
    if (s_->conns_.back().get() == this) s_->open_ = false;
  }

 protected:
  void OnReceive(int) override {
    char buf[65536];
    int n = Receive(buf, sizeof buf);
    if (n <= 0) return;
    std::lock_guard<std::mutex> l(s_->mu_);
    if (s_->conns_.back().get() == this) s_->received_.append(buf, static_cast<size_t>(n));
  }
  void OnSend(int) override { Flush(); }
  void OnClose(int) override { Shut(); }

 private:
  LoopbackServer* s_;
  std::string out_;
  bool close_when_sent_ = false;
};

class LoopbackServer::Listener : public CAsyncSocketEx {
 public:
  explicit Listener(LoopbackServer* s) : s_(s) {}

 protected:
  void OnAccept(int) override {
    auto c = std::make_unique<Conn>(s_);
    if (!Accept(*c)) return;
    std::lock_guard<std::mutex> l(s_->mu_);
    // The list, count, flag and cleared buffer change under one lock, so a test that sees the new
    // count does not read the previous connection's bytes.
    s_->conns_.push_back(std::move(c));
    ++s_->accepted_;
    s_->open_ = true;
    s_->received_.clear();
    s_->cv_.notify_all();
  }

 private:
  LoopbackServer* s_;
};

LoopbackServer::LoopbackServer(unsigned port) {
  thread_ = std::thread([this, port] {
    auto loop = asyncsock::EventLoop::Current();
    auto lis = std::make_unique<Listener>(this);
    // Stays 0 when creating or listening fails, and Port() then returns 0.
    unsigned got = 0;
    if (lis->Create(port, SOCK_STREAM, asyncsock::FD_ALL_EVENTS, "127.0.0.1") && lis->Listen(16)) {
      std::string addr;
      lis->GetSockName(addr, got);
    }
    listener_ = std::move(lis);
    {
      std::lock_guard<std::mutex> l(mu_);
      loop_ = loop;
      port_ = got;
      ready_ = true;
    }
    cv_.notify_all();
    loop->Run();
    // The sockets are destroyed on the loop thread that used them, once Run has returned.
    conns_.clear();
    listener_.reset();
  });
  std::unique_lock<std::mutex> l(mu_);
  // Waiting for ready_ ensures that loop_ and port_ are set before the constructor returns, so the
  // other methods can read them without the lock.
  cv_.wait(l, [this] { return ready_; });
}

LoopbackServer::~LoopbackServer() {
  loop_->Stop();
  thread_.join();
}

// Must not be called on the loop thread, which would wait for a post that only it can run. fn runs
// without mu_ held, because functions such as Conn::Flush lock it themselves.
void LoopbackServer::Exec(std::function<void()> fn) {
  auto done = std::make_shared<bool>(false);
  loop_->Post([this, fn, done] {
    fn();
    std::lock_guard<std::mutex> l(mu_);
    *done = true;
    cv_.notify_all();
  });
  std::unique_lock<std::mutex> l(mu_);
  cv_.wait(l, [&] { return *done; });
}

int LoopbackServer::Accepted() const {
  std::lock_guard<std::mutex> l(mu_);
  return accepted_;
}
bool LoopbackServer::ClientOpen() const {
  std::lock_guard<std::mutex> l(mu_);
  return open_;
}
std::string LoopbackServer::Received() const {
  std::lock_guard<std::mutex> l(mu_);
  return received_;
}
std::size_t LoopbackServer::ReceivedSize() const {
  std::lock_guard<std::mutex> l(mu_);
  return received_.size();
}
void LoopbackServer::ClearReceived() {
  std::lock_guard<std::mutex> l(mu_);
  received_.clear();
}
std::size_t LoopbackServer::Unsent() const {
  std::lock_guard<std::mutex> l(mu_);
  return unsent_;
}

void LoopbackServer::Send(std::string bytes) {
  loop_->Post([this, b = std::move(bytes)]() mutable {
    if (!conns_.empty()) conns_.back()->Queue(std::move(b));
  });
}

void LoopbackServer::Drop() {
  Exec([this] {
    // Drop returns once the close is requested; if bytes are still queued, the connection closes
    // later, when Flush has emptied them.
    if (!conns_.empty()) conns_.back()->CloseWhenSent();
  });
}

void LoopbackServer::StopListening() {
  Exec([this] { listener_->Close(); });
}

void LoopbackServer::StartListening() {
  Exec([this] {
    if (listener_->IsOpen()) return;
    // Reuses the port found at the start, so clients can reconnect to the same address.
    if (listener_->Create(port_, SOCK_STREAM, asyncsock::FD_ALL_EVENTS, "127.0.0.1")) listener_->Listen(16);
  });
}

bool PumpUntil(asyncsock::EventLoop& loop, const std::function<bool()>& pred, int max_passes, int slice_ms) {
  // Only passes that handle nothing count: a long stream of bytes keeps the
  // loop busy for as many passes as it takes, however slow the machine is.
  // Beside that one bound on the whole wait, so that a stream that never
  // ends cannot hold the test either.
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::seconds(120);
  for (int idle = 0; idle < max_passes && clock::now() < end;) {
    if (pred()) return true;
    if (loop.RunOnce(slice_ms) == 0) ++idle;
  }
  // Asks once more, because the last pass may have been the one that made pred true.
  return pred();
}

}  // namespace asyncsock_test
