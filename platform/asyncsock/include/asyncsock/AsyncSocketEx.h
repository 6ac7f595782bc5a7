// A non-blocking TCP socket whose events arrive as callbacks on the event
// loop of the thread that first created it (the loop it keeps for its life).
//
// Connect delivers its result as OnConnect(error) from the loop, also when
// the result is known at once. OnReceive is raised while received data is
// waiting; OnClose once, when the peer has closed (or reset) the connection,
// after the pending data was read. Close is safe from inside any callback,
// and so is deleting the object. The object belongs to its loop's thread.
#pragma once
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "asyncsock/EventLoop.h"

namespace asyncsock {

constexpr int kWouldBlock = EWOULDBLOCK;  // "would block" as the last error
constexpr int INVALID_SOCKET = -1;

enum : long { FD_READ = 1, FD_WRITE = 2, FD_OOB = 4, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };
constexpr long FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

class CAsyncSocketEx : private IoHandler {
 public:
  CAsyncSocketEx();
  virtual ~CAsyncSocketEx();
  CAsyncSocketEx(const CAsyncSocketEx&) = delete;
  CAsyncSocketEx& operator=(const CAsyncSocketEx&) = delete;

  // Makes a stream socket; with an address or a port it is bound to them.
  bool Create(unsigned port = 0, int type = SOCK_STREAM, long events = FD_ALL_EVENTS,
              const char* address = nullptr);
  // Takes over an open, connected stream socket (made non-blocking).
  bool Attach(int fd, long events = FD_ALL_EVENTS);
  bool Listen(int backlog = 5);
  // Accepts a pending connection into `connected` (which must not be open).
  virtual bool Accept(CAsyncSocketEx& connected);
  // Closes the socket; pending results and events are dropped. No callback.
  virtual void Close();
  // Starts connecting to a dotted IPv4 address. Returns true when the result
  // will follow as OnConnect (an invalid address gives OnConnect(EINVAL));
  // false only when the socket is not open.
  virtual bool Connect(const char* address, unsigned port);
  virtual bool Connect(const sockaddr* addr, socklen_t len);
  // recv/send. -1 with GetLastError() == kWouldBlock when nothing can be done
  // now; Send never raises SIGPIPE, and a partial send also leaves
  // kWouldBlock as the last error (the socket buffer is full). After a
  // would-block send, OnSend follows once the socket can take data.
  virtual int Receive(void* buf, int len, int flags = 0);
  virtual int Send(const void* buf, int len, int flags = 0);

  // Sends all len bytes, waiting with poll while the socket would block.
  // Gives up (-1) once more than `seconds` whole seconds of the clock seam
  // have passed, or after about seconds + 1 of real waiting. Returns len.
  int SendAll(const void* buf, int len, int seconds);
  // Waits up to ms of real time until the socket can take data.
  bool WaitWritable(int ms);

  bool SetSockOpt(int option, const void* value, socklen_t len, int level = SOL_SOCKET);
  bool GetSockName(std::string& address, unsigned& port) const;

  int GetSocketHandle() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  bool IsConnected() const { return state_ == State::kConnected; }
  int GetLastError() const { return last_error_; }
  void SetLastError(int error) { last_error_ = error; }
  // The loop this socket belongs to (the calling thread's until it has one).
  EventLoop& GetLoop();
  std::shared_ptr<EventLoop> GetLoopPtr();

 protected:
  virtual void OnReceive(int error) {}
  virtual void OnSend(int error) {}
  virtual void OnOutOfBandData(int error) {}
  virtual void OnAccept(int error) {}
  virtual void OnConnect(int error) {}
  virtual void OnClose(int error) {}

 private:
  enum class State { kNone, kCreated, kConnecting, kConnected, kListening, kPeerClosed };
  struct Life {
    bool alive = true;
  };
  void OnIoEvent(std::uint32_t events) override;
  void Watch(std::uint32_t events);
  void Unwatch();
  void PostConnectResult(int error);
  void RaiseClose(int error);
  std::uint32_t ConnectedInterest() const;

  std::shared_ptr<EventLoop> loop_;
  std::shared_ptr<Life> life_;
  int fd_ = INVALID_SOCKET;
  State state_ = State::kNone;
  long events_ = FD_ALL_EVENTS;
  std::uint64_t token_ = 0;
  std::uint32_t interest_ = 0;
  unsigned generation_ = 0;
  int last_error_ = 0;
  bool want_send_ = false;
  bool eof_seen_ = false;
  bool close_raised_ = false;
};

}  // namespace asyncsock
