/*
 * Turns one non-blocking IPv4 socket into a small state machine driven by epoll events from its
 * event loop. Connecting, listening and attaching register the descriptor, and readiness then
 * comes back through OnIoEvent, which picks the callback from the current state. Connect results
 * known at once are posted to the loop, so they never run inside the caller's Connect. Since a
 * callback may close, reopen or delete the object, the code after a callback consults a shared
 * life flag and a generation counter before touching members again.
 */
#include "asyncsock/AsyncSocketEx.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "asyncsock/Timers.h"
#include "wincompat/Assert.h"

namespace asyncsock {
namespace {
bool MakeNonBlocking(int fd) {
  int fl = ::fcntl(fd, F_GETFL, 0);
  return fl >= 0 && ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}
// A failed query counts as no data, which OnIoEvent treats as the end of the stream.
int PendingBytes(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}
// Reading SO_ERROR also clears it, so the result has to be kept: a second call would report 0.
int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}
}  // namespace

CAsyncSocketEx::CAsyncSocketEx() : life_(std::make_shared<Life>()) {}

CAsyncSocketEx::~CAsyncSocketEx() {
  CAsyncSocketEx::Close();
  life_->alive = false;
}

EventLoop& CAsyncSocketEx::GetLoop() { return *GetLoopPtr(); }

std::shared_ptr<EventLoop> CAsyncSocketEx::GetLoopPtr() {
  // The first caller's thread fixes the loop, and closing or reopening the socket does not change
  // it.
  if (!loop_) loop_ = EventLoop::Current();
  return loop_;
}

bool CAsyncSocketEx::Create(unsigned port, int type, long events, const char* address) {
  if (fd_ >= 0) {
    last_error_ = EINVAL;
    return false;
  }
  GetLoopPtr();
  int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    last_error_ = errno;
    return false;
  }
  // An outgoing socket needs neither, so the bind is skipped and the kernel picks the local port
  // when connecting.
  if (port != 0 || (address && *address)) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && *address && ::inet_pton(AF_INET, address, &sin.sin_addr) != 1) {
      ::close(fd);
      last_error_ = EINVAL;
      return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
      // Saved before the descriptor is closed, because close may overwrite errno.
      last_error_ = errno;
      ::close(fd);
      return false;
    }
  }
  // Members are set only after every step has succeeded, so a failed Create leaves the object not
  // open. Nothing is registered with the loop until Connect or Listen.
  fd_ = fd;
  events_ = events;
  state_ = State::kCreated;
  eof_seen_ = close_raised_ = want_send_ = false;
  last_error_ = 0;
  return true;
}

// On success the object owns fd and will close it; on failure the caller still does. Watching
// starts at once, and OnConnect is not raised.
bool CAsyncSocketEx::Attach(int fd, long events) {
  if (fd_ >= 0 || fd < 0 || !MakeNonBlocking(fd)) {
    last_error_ = EINVAL;
    return false;
  }
  GetLoopPtr();
  fd_ = fd;
  events_ = events;
  state_ = State::kConnected;
  eof_seen_ = close_raised_ = want_send_ = false;
  Watch(ConnectedInterest());
  return true;
}

bool CAsyncSocketEx::Listen(int backlog) {
  if (fd_ < 0 || ::listen(fd_, backlog) != 0) {
    last_error_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  state_ = State::kListening;
  Watch(EPOLLIN);
  return true;
}

bool CAsyncSocketEx::Accept(CAsyncSocketEx& connected) {
  if (fd_ < 0 || state_ != State::kListening) {
    last_error_ = EINVAL;
    return false;
  }
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    last_error_ = (errno == EAGAIN) ? kWouldBlock : errno;
    return false;
  }
  // The accepted socket inherits the listener's event mask. A refused descriptor is still ours to
  // close.
  if (!connected.Attach(fd, events_)) {
    ::close(fd);
    last_error_ = EINVAL;
    return false;
  }
  return true;
}

void CAsyncSocketEx::Close() {
  if (fd_ < 0) return;
  // Unregistering comes before closing, because the kernel may hand the same descriptor number to
  // another socket straight afterwards.
  Unwatch();
  ::close(fd_);
  fd_ = INVALID_SOCKET;
  state_ = State::kNone;
  ++generation_;  // drops a posted connect result
  want_send_ = eof_seen_ = close_raised_ = false;
}

bool CAsyncSocketEx::Connect(const char* address, unsigned port) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(static_cast<std::uint16_t>(port));
  // The port is checked as passed, since the cast to 16 bits would turn 65616 into 80.
  if (!address || ::inet_pton(AF_INET, address, &sin.sin_addr) != 1 || port == 0 || port > 65535) {
    if (fd_ < 0) {
      last_error_ = EBADF;
      return false;
    }
    last_error_ = EINVAL;
    PostConnectResult(EINVAL);
    return true;
  }
  return Connect(reinterpret_cast<sockaddr*>(&sin), sizeof sin);
}

bool CAsyncSocketEx::Connect(const sockaddr* addr, socklen_t len) {
  if (fd_ < 0 || state_ != State::kCreated) {
    last_error_ = fd_ < 0 ? EBADF : EISCONN;
    return false;
  }
  if (::connect(fd_, addr, len) == 0) {
    state_ = State::kConnected;
    last_error_ = 0;
    Watch(ConnectedInterest());
    PostConnectResult(0);
    return true;
  }
  const int err = errno;
  if (err == EINPROGRESS) {
    state_ = State::kConnecting;
    last_error_ = kWouldBlock;
    // Writability is how the kernel signals that a pending connect has finished, whether it
    // succeeded or failed.
    Watch(EPOLLOUT);
    return true;
  }
  last_error_ = err;
  PostConnectResult(err);
  return true;
}

// The lambda may run after the object is gone, so it tests the life flag before reading any
// member. The generation covers a socket that was closed meanwhile: a result posted at generation
// 0 is dropped once Close has made it 1.
void CAsyncSocketEx::PostConnectResult(int error) {
  std::weak_ptr<Life> life = life_;
  const unsigned gen = generation_;
  GetLoop().Post([this, life, gen, error] {
    auto l = life.lock();
    if (!l || !l->alive || gen != generation_) return;
    if (error != 0) {
      Unwatch();
      state_ = State::kCreated;
    }
    if (events_ & FD_CONNECT) OnConnect(error);
  });
}

int CAsyncSocketEx::Receive(void* buf, int len, int flags) {
  if (fd_ < 0) {
    last_error_ = EBADF;
    return -1;
  }
  ssize_t n = ::recv(fd_, buf, static_cast<size_t>(len < 0 ? 0 : len), flags);
  if (n < 0) {
    last_error_ = (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : errno;
    return -1;
  }
  // A zero-length read also returns 0, so only a read that asked for bytes proves that the peer
  // has finished.
  if (n == 0 && len > 0) eof_seen_ = true;
  return static_cast<int>(n);
}

int CAsyncSocketEx::Send(const void* buf, int len, int flags) {
  if (fd_ < 0) {
    last_error_ = EBADF;
    return -1;
  }
  ssize_t n = ::send(fd_, buf, static_cast<size_t>(len < 0 ? 0 : len), flags | MSG_NOSIGNAL);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      last_error_ = kWouldBlock;
      // EPOLLOUT is added once per blocked send; OnIoEvent removes it again before calling OnSend.
      if (!want_send_ && state_ == State::kConnected) {
        want_send_ = true;
        Watch(ConnectedInterest());
      }
    } else {
      last_error_ = errno;
    }
    return -1;
  }
  if (n < len) {
    last_error_ = kWouldBlock;
    if (!want_send_ && state_ == State::kConnected) {
      want_send_ = true;
      Watch(ConnectedInterest());
    }
  }
  return static_cast<int>(n);
}

bool CAsyncSocketEx::WaitWritable(int ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  int r = ::poll(&p, 1, ms);
  return r > 0 && (p.revents & POLLOUT);
}

// A return of -1 does not mean nothing went out: part of the data may already have been sent.
int CAsyncSocketEx::SendAll(const void* buf, int len, int seconds) {
  const char* p = static_cast<const char*>(buf);
  int sent = 0;
  const std::int64_t start = Time32();
  constexpr int kSliceMs = 100;
  // Real waiting is bounded too, so that a clock that does not move (a test
  // clock) cannot keep the send waiting for ever.
  int slices_left = (seconds + 1) * (1000 / kSliceMs);
  while (sent < len) {
    int n = Send(p + sent, len - sent);
    if (n < 0 && last_error_ != kWouldBlock) return -1;
    if (n > 0) sent += n;
    if (sent >= len) break;
    // With seconds = 2, the clock test gives up at a difference of 3, and the slice count allows
    // at most 30 waits of 100 ms, about 3 s.
    if (Time32() - start > seconds || slices_left-- <= 0) {
      last_error_ = kWouldBlock;
      return -1;
    }
    WaitWritable(kSliceMs);
  }
  return sent;
}

bool CAsyncSocketEx::SetSockOpt(int option, const void* value, socklen_t len, int level) {
  if (fd_ < 0) {
    last_error_ = EBADF;
    return false;
  }
  if (::setsockopt(fd_, level, option, value, len) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

bool CAsyncSocketEx::GetSockName(std::string& address, unsigned& port) const {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  // The outputs stay untouched on failure. After binding to port 0 this yields the port the kernel
  // chose.
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &len) != 0) return false;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text);
  address = text;
  port = ntohs(sin.sin_port);
  return true;
}

std::uint32_t CAsyncSocketEx::ConnectedInterest() const {
  // An idle connection is nearly always writable, so EPOLLOUT is requested only while a send is
  // waiting.
  return EPOLLIN | EPOLLRDHUP | (want_send_ ? EPOLLOUT : 0u);
}

void CAsyncSocketEx::Watch(std::uint32_t events) {
  if (fd_ < 0) return;
  // Token 0 means not registered; an unchanged event set skips the call to the loop.
  if (token_ == 0) {
    token_ = GetLoop().Register(fd_, events, this);
  } else if (interest_ != events) {
    GetLoop().Modify(token_, events);
  }
  interest_ = events;
}

void CAsyncSocketEx::Unwatch() {
  if (token_ != 0) GetLoop().Unregister(token_);
  token_ = 0;
  interest_ = 0;
}

// The descriptor stays open until Close. OnClose comes last because it may delete the object.
void CAsyncSocketEx::RaiseClose(int error) {
  if (close_raised_) return;
  close_raised_ = true;
  Unwatch();
  state_ = State::kPeerClosed;
  if (events_ & FD_CLOSE) OnClose(error);
}

void CAsyncSocketEx::OnIoEvent(std::uint32_t ev) {
  std::shared_ptr<Life> life = life_;  // a callback may delete this object
  const unsigned gen = generation_;
  // The life flag is tested first, as the members may no longer exist. The generation catches a
  // Close followed by a new Create inside the callback, when fd_ is valid again.
  auto gone = [&] { return !life->alive || gen != generation_ || fd_ < 0; };
  switch (state_) {
    case State::kConnecting: {
      if (!(ev & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return;
      int err = SocketError(fd_);
      if (err == 0 && (ev & (EPOLLERR | EPOLLHUP)) && !(ev & EPOLLOUT)) err = ECONNREFUSED;
      if (err == 0) {
        state_ = State::kConnected;
        Watch(ConnectedInterest());
      } else {
        Unwatch();  // a failed socket would report its hang-up at every pass
        state_ = State::kCreated;
      }
      last_error_ = err;
      if (events_ & FD_CONNECT) OnConnect(err);
      return;
    }
    case State::kListening:
      if ((ev & EPOLLIN) && (events_ & FD_ACCEPT)) OnAccept(0);
      return;
    case State::kConnected: {
      if ((ev & EPOLLOUT) && want_send_) {
        want_send_ = false;
        Watch(ConnectedInterest());
        if (events_ & FD_WRITE) OnSend(0);
        if (gone()) return;
      }
      if (!(ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) return;
      if (PendingBytes(fd_) > 0) {
        // Cleared so that only a read made in this OnReceive can set it. If the peer sends 10
        // bytes and closes, a callback that reads on until 0 gets OnClose in this pass; one that
        // reads just the 10 gets it on a later event, when nothing is pending.
        eof_seen_ = false;
        if (events_ & FD_READ) {
          OnReceive(0);
        } else {
          // Without FD_READ nobody would collect the data, so it is discarded here to let the end
          // of the stream be reached.
          char sink[4096];
          while (::recv(fd_, sink, sizeof sink, 0) > 0) {
          }
        }
        if (gone()) return;
        if (eof_seen_) RaiseClose(0);
        return;
      }
      // Nothing left to read: a readable socket without data has reached
      // its end (or an error).
      RaiseClose(SocketError(fd_));
      return;
    }
    default:
      return;
  }
}

}  // namespace asyncsock
