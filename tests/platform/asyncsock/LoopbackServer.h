// A TCP server on 127.0.0.1 for tests, running its own event loop on a
// thread of its own. It accepts connections, records what each one sends and
// sends what a test gives it. It stops by itself when destroyed.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "asyncsock/EventLoop.h"

namespace asyncsock_test {

class LoopbackServer {
 public:
  // Listens on an ephemeral port of 127.0.0.1 (or the given one).
  explicit LoopbackServer(unsigned port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  unsigned Port() const { return port_; }
  int Accepted() const;           // connections accepted so far
  bool ClientOpen() const;        // the latest connection is open
  std::string Received() const;   // everything the latest connection sent
  std::size_t ReceivedSize() const;
  void ClearReceived();
  // Sends to the latest connection (queued on the server's loop, in order).
  void Send(std::string bytes);
  // Closes the latest connection (after what was queued for it).
  void Drop();
  // Closes the listener (connects are refused) and opens it again.
  void StopListening();
  void StartListening();
  // Bytes queued but not yet handed to the kernel.
  std::size_t Unsent() const;

 private:
  class Listener;
  class Conn;
  friend class Listener;
  friend class Conn;
  void Exec(std::function<void()> fn);  // runs fn on the server loop and waits

  std::thread thread_;
  std::shared_ptr<asyncsock::EventLoop> loop_;
  unsigned port_ = 0;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  int accepted_ = 0;
  bool open_ = false;
  std::string received_;
  std::size_t unsent_ = 0;

  // Server-loop only.
  std::unique_ptr<Listener> listener_;
  std::vector<std::unique_ptr<Conn>> conns_;
};

// Runs one pass of the loop at a time (each waiting at most slice_ms) until
// pred holds, or max_passes passes have handled nothing (about max_passes *
// slice_ms of waiting for anything to happen), or two minutes have gone by.
// Returns pred().
bool PumpUntil(asyncsock::EventLoop& loop, const std::function<bool()>& pred, int max_passes = 1000,
               int slice_ms = 5);

}  // namespace asyncsock_test
