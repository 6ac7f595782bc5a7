/*
 * Plays scripted HTTP replies to clients on the loopback address, plain or over TLS. A reply is a
 * list of steps built ahead of time and stored by target; an accept thread hands connections to
 * workers, each of which records the request head, copies the matching reply and plays it. Routes,
 * requests, open sockets, counters and the stop and gate flags are shared between the test and
 * these threads under one mutex, and one condition variable wakes those waiting. A route has to be
 * set before its request arrives, since an unknown target gets 404. Destruction wakes and joins
 * the threads.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "TestTemp.h"

namespace inet_test {

// ---- replies ----
Reply& Reply::Send(std::string bytes) {
  steps_.push_back({Step::kSend, std::move(bytes), 0});
  return *this;
}
Reply& Reply::Delay(int ms) {
  steps_.push_back({Step::kDelay, {}, ms});
  return *this;
}
Reply& Reply::Gate() {
  steps_.push_back({Step::kGate, {}, 0});
  return *this;
}
Reply& Reply::Hold() {
  steps_.push_back({Step::kHold, {}, 0});
  return *this;
}
Reply& Reply::Reset() {
  steps_.push_back({Step::kReset, {}, 0});
  return *this;
}

namespace {
const char* Reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Whatever";
  }
}
}  // namespace

Reply Reply::Status(int code, const std::string& body, const std::string& extra) {
  Reply r;
  r.Send("HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
  return r;
}

Reply Reply::UntilClose(const std::string& body) {
  Reply r;
  r.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
  return r;
}

Reply Reply::Chunked(const std::string& body, std::size_t chunk) {
  std::string s = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Sizes go out in hexadecimal: a body of 30 bytes with chunk 26 gives "1a", then "4", then the
  // closing "0". chunk must not be zero, as the loop advances by it.
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::size_t n = std::min(chunk, body.size() - at);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    s += size;
    s.append(body, at, n);
    s += "\r\n";
  }
  s += "0\r\n\r\n";
  Reply r;
  r.Send(s);
  return r;
}

Reply Reply::Redirect(int code, const std::string& location) {
  return Status(code, "moved", "Location: " + location + "\r\n");
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  // A fixed seed makes the text repeatable, and a shorter pattern is the start of a longer one.
  // The seed must not be zero: the shifts and xors would keep it there.
  std::uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>('a' + x % 26);
  }
  return s;
}

// ---- TLS ----
struct HttpTestServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

namespace {
// A self-signed certificate for the address 127.0.0.1 only (not for the
// name localhost), usable as its own trust anchor.
void MakeCertificate(SSL_CTX* ctx, const std::string& pem_path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  // The field counts from zero, so 2 means version 3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  // The address goes in as an IP entry because clients check it there when connecting by address.
  // CA:TRUE and keyCertSign let the certificate vouch for itself as a trust anchor.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, key, EVP_sha256());
  SSL_CTX_use_certificate(ctx, x);
  SSL_CTX_use_PrivateKey(ctx, key);
  if (FILE* f = std::fopen(pem_path.c_str(), "w")) {
    PEM_write_X509(f, x);
    std::fclose(f);
  }
  X509_free(x);
  EVP_PKEY_free(key);
}

// Reads or writes on a plain or a TLS connection.
struct Io {
  int fd;
  SSL* ssl;
  int Read(char* p, int n) { return ssl ? SSL_read(ssl, p, n) : static_cast<int>(::recv(fd, p, n, 0)); }
  bool WriteAll(const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
      // The cap of 1 MiB keeps the length within int, and the loop carries on after a short write.
      // MSG_NOSIGNAL turns a closed peer into a failed write instead of a SIGPIPE.
      const int n = static_cast<int>(std::min<std::size_t>(s.size() - at, 1 << 20));
      const int w = ssl ? SSL_write(ssl, s.data() + at, n)
                        : static_cast<int>(::send(fd, s.data() + at, static_cast<std::size_t>(n), MSG_NOSIGNAL));
      if (w <= 0) return false;
      at += static_cast<std::size_t>(w);
    }
    return true;
  }
};
}  // namespace

// ---- the server ----
HttpTestServer::HttpTestServer(bool tls) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
      ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("test server: cannot listen");
  // The address was bound with port 0, so the kernel chose a free port; this reads it back.
  socklen_t len = sizeof sin;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sin), &len);
  port_ = ntohs(sin.sin_port);
  if (tls) {
    // OpenSSL writes with write(): a client that gives up on the handshake
    // would end the process by SIGPIPE instead of failing the write.
    std::signal(SIGPIPE, SIG_IGN);
    tls_ = std::make_unique<Tls>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    std::string path = testtemp::Root() + "/zelv-test-cert-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) ::close(fd);
    cert_file_ = fd >= 0 ? path : "";
    MakeCertificate(tls_->ctx, cert_file_);
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
    // This frees workers blocked in a read or write. A worker removes its descriptor from the list
    // and closes it under the same lock, so a reused number cannot be hit.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Once the acceptor has ended, no more workers can be added. The listening socket is closed only
  // after that, so accept4 never sees a stale descriptor.
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> l(mu_);
    workers.swap(workers_);
  }
  // Joined outside the lock, since each worker takes mu_ in order to finish.
  for (auto& t : workers) t.join();
  if (!cert_file_.empty()) ::unlink(cert_file_.c_str());
}

std::string HttpTestServer::Url(const std::string& target) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

void HttpTestServer::Route(const std::string& target, Reply reply) {
  std::lock_guard<std::mutex> l(mu_);
  // A second call for a target replaces its reply; connections already being served play their own
  // copy.
  routes_[target] = std::move(reply);
}

std::vector<std::string> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> l(mu_);
  return requests_;
}

std::string HttpTestServer::LastRequest() const {
  std::lock_guard<std::mutex> l(mu_);
  return requests_.empty() ? std::string() : requests_.back();
}

int HttpTestServer::Connections() const {
  std::lock_guard<std::mutex> l(mu_);
  return connections_;
}

// Request heads are never removed, so n counts from the start of the server and not from this
// call.
bool HttpTestServer::WaitForRequests(int n, int timeout_ms) const {
  std::unique_lock<std::mutex> l(mu_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                      [&] { return static_cast<int>(requests_.size()) >= n; });
}

bool HttpTestServer::WaitIdle(int timeout_ms) const {
  // True at once if no connection has been accepted yet, so wait for the request first.
  std::unique_lock<std::mutex> l(mu_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return active_ == 0; });
}

void HttpTestServer::OpenGate() {
  {
    std::lock_guard<std::mutex> l(mu_);
    gate_open_ = true;
  }
  cv_.notify_all();
}

void HttpTestServer::AcceptLoop() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    // The lock settles the race with the destructor: either the destructor finds fd in open_fds_
    // and shuts it down, or stopping_ is seen here and no worker starts.
    std::lock_guard<std::mutex> l(mu_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    ++connections_;
    ++active_;
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpTestServer::Serve(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{10, 0};  // a bound on every blocking read and write
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  SSL* ssl = nullptr;
  bool reset = false;
  Io io{fd, nullptr};
  // Each way out of Serve calls this exactly once. With reset set, no TLS goodbye is sent and a
  // linger time of zero makes close send a reset; otherwise the sending side is shut down first.
  auto finish = [&] {
    if (ssl) {
      if (!reset) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    if (reset) {
      linger lg{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    } else {
      ::shutdown(fd, SHUT_WR);
    }
    std::lock_guard<std::mutex> l(mu_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
    --active_;
    cv_.notify_all();
  };
  if (tls_) {
    ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
    io.ssl = ssl;
    if (SSL_accept(ssl) != 1) {
      ERR_clear_error();
      finish();
      return;
    }
  }
  std::string head;
  char buf[4096];
  // The whole head is searched each time, so an end mark split between two reads is still found.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int n = io.Read(buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<std::size_t>(n));
  }
  const std::size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) {
    finish();
    return;
  }
  // Body bytes that arrived with the head are dropped; the recorded text ends with the empty line.
  head.resize(end + 4);
  std::string target;
  {
    const std::size_t a = head.find(' ');
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives "/a?b=1". A head without
    // two spaces leaves the target empty.
    const std::size_t b = a == std::string::npos ? a : head.find(' ', a + 1);
    if (b != std::string::npos) target = head.substr(a + 1, b - a - 1);
  }
  Reply reply;
  {
    std::lock_guard<std::mutex> l(mu_);
    requests_.push_back(head);
    auto it = routes_.find(target);
    reply = it != routes_.end() ? it->second : Reply::Status(404, "no such thing");
  }
  cv_.notify_all();
  for (const auto& step : reply.Steps()) {
    bool go_on = true;
    switch (step.kind) {
      case Reply::Step::kSend:
        go_on = io.WriteAll(step.bytes);
        break;
      case Reply::Step::kDelay: {
        std::unique_lock<std::mutex> l(mu_);
        // wait_for returns the predicate, so a full pause gives false and the script goes on,
        // while stopping cuts it short.
        go_on = !cv_.wait_for(l, std::chrono::milliseconds(step.ms), [&] { return stopping_; });
        break;
      }
      case Reply::Step::kGate: {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [&] { return stopping_ || gate_open_; });
        go_on = !stopping_;
        break;
      }
      case Reply::Step::kHold:
        // Until the peer closes (or the server stops, which shuts the socket).
        while (io.Read(buf, sizeof buf) > 0) {
        }
        // Steps after a hold are never played. A peer silent for the ten-second receive timeout
        // ends the hold as well.
        go_on = false;
        break;
      case Reply::Step::kReset:
        reset = true;
        go_on = false;
        break;
    }
    if (!go_on) break;
  }
  finish();
}

}  // namespace inet_test
