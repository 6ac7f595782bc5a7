// An HTTP server on 127.0.0.1 for tests and benchmarks. Each connection is
// served on a thread of its own: the request head (up to the empty line) is
// read and recorded, then the reply scripted for its target is played step by
// step, and the connection is closed. It can also speak TLS, with a
// certificate for the address 127.0.0.1 (not the name localhost) that it
// makes itself and that nobody trusts unless told to. It stops by itself
// when destroyed.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"

namespace inet_test {

// A scripted reply: the steps played in order once the request head is in.
class Reply {
 public:
  struct Step {
    enum Kind { kSend, kDelay, kGate, kHold, kReset } kind;
    std::string bytes;
    int ms = 0;
  };
  Reply& Send(std::string bytes);
  Reply& Delay(int ms);  // a pause of the server (never of the test)
  Reply& Gate();         // waits until the test opens the gate
  Reply& Hold();         // keeps the connection open, silent, until the peer closes it
  Reply& Reset();        // ends the connection with a reset instead of a close
  const std::vector<Step>& Steps() const { return steps_; }

  // "HTTP/1.1 <code> <reason>" with Content-Length, Connection: close and the
  // extra header lines (each ending in "\r\n"), then the body.
  static Reply Status(int code, const std::string& body, const std::string& extra = "");
  static Reply Ok(const std::string& body, const std::string& extra = "") { return Status(200, body, extra); }
  // 200 without a length: the body ends when the connection does.
  static Reply UntilClose(const std::string& body);
  // 200 with the body in chunks of the given sizes (the rest in one chunk).
  static Reply Chunked(const std::string& body, std::size_t chunk);
  // A redirect to the location.
  static Reply Redirect(int code, const std::string& location);

 private:
  std::vector<Step> steps_;
};

// A port of 127.0.0.1 on which nothing listens.
using asyncsock_test::ClosedPort;
// A body of n bytes that is not the same byte over and over.
std::string Pattern(std::size_t n);

class HttpTestServer {
 public:
  explicit HttpTestServer(bool tls = false);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  unsigned Port() const { return port_; }
  // "http://127.0.0.1:<port><target>" (https for a TLS server).
  std::string Url(const std::string& target) const;
  // The reply for a request target (path and query, exactly); every other
  // target gets 404.
  void Route(const std::string& target, Reply reply);

  std::vector<std::string> Requests() const;  // request heads in arrival order
  std::string LastRequest() const;
  int Connections() const;
  // Waits (bounded by real time) until at least n request heads have arrived.
  bool WaitForRequests(int n, int timeout_ms = 10'000) const;
  // Waits until every connection has been served and closed.
  bool WaitIdle(int timeout_ms = 10'000) const;
  // Lets every connection waiting at a gate go on (and later ones pass).
  void OpenGate();
  // The PEM file of the TLS certificate (empty for a plain server).
  const std::string& CertFile() const { return cert_file_; }

 private:
  struct Tls;
  void AcceptLoop();
  void Serve(int fd);

  int listen_fd_ = -1;
  unsigned port_ = 0;
  std::unique_ptr<Tls> tls_;
  std::string cert_file_;
  std::thread acceptor_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stopping_ = false;
  bool gate_open_ = false;
  int active_ = 0;
  int connections_ = 0;
  std::map<std::string, Reply> routes_;
  std::vector<std::string> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
};

}  // namespace inet_test
