/*
 * Runs a client connection as a state machine: idle, connecting, working or waiting to reconnect.
 * ConnectHost stores the settings and starts an attempt, and OnConnect receives its result; the
 * connection then works under an idle watch, or a one-shot timer starts the next attempt. Losses
 * from the peer, the idle watch, a bad length or a failed send go through Close(0), which decides
 * about reconnecting. The timers hold a raw pointer to the object, so they must be killed before
 * it goes.
 */
#include "Panekit/net/ConnectSocket.h"

#include "asyncsock/Resolve.h"
#include "asyncsock/Timers.h"

using asyncsock::timeKillEvent;

CConnectSocket::CConnectSocket() : CMyAsyncSocketEx(kDefaultBufferSize, kDefaultBufferSize) {}

CConnectSocket::~CConnectSocket() {
  *alive_ = false;
  EndSilently();
}

// Tears down without calling OnDisConnect, which a destructor could no longer deliver to a derived
// class.
void CConnectSocket::EndSilently() {
  if (state_ == E_WORK_STATE_NOTCONNECT) return;
  state_ = E_WORK_STATE_NOTCONNECT;
  StopWatchSocket();
  if (reconnect_timer_) timeKillEvent(reconnect_timer_);
  reconnect_timer_ = 0;
  CAsyncSocketEx::Close();
}

std::string CConnectSocket::GetSocketWorkStateString() const {
  switch (state_) {
    case E_WORK_STATE_NOTCONNECT:
      return connected_once_ ? "没有断开" : "没有连接";
    case E_WORK_STATE_CONNECTING:
      return "连接中";
    case E_WORK_STATE_WORKING:
      return "工作中";
    case E_WORK_STATE_WAITRECONNECT:
      return "等待重连";
    default:
      return std::string();
  }
}

// The result points into a per-thread string: it lasts until the next call on the same thread, and
// is null when the name does not resolve.
char* CConnectSocket::DomainTostrIP(char* name) {
  thread_local std::string text;
  text = asyncsock::ResolveIPv4(name ? name : "");
  return text.empty() ? nullptr : text.data();
}

int CConnectSocket::ConnectHost(const std::string& host, unsigned short port, int auto_reconnect,
                                unsigned short idle_timeout_s, unsigned short max_attempts,
                                unsigned short reconnect_delay_s) {
  if (state_ != E_WORK_STATE_NOTCONNECT) return state_;
  Init();
  host_ = host;
  port_ = port;
  auto_reconnect_ = auto_reconnect;
  idle_timeout_s_ = idle_timeout_s;
  max_attempts_ = max_attempts;
  reconnect_delay_s_ = reconnect_delay_s;
  attempts_ = 0;
  address_ = asyncsock::ResolveIPv4(host_);
  ConnectHost();
  return 1;
}

int CConnectSocket::ConnectHost() {
  // A name that did not resolve is tried again at every later attempt.
  if (address_.empty() && attempts_ > 0) address_ = asyncsock::ResolveIPv4(host_);
  CAsyncSocketEx::Close();
  const bool created = Create();
  start_tick_ = asyncsock::GetTickCount();
  if (!created || !Connect(address_.c_str(), port_)) {
    // No socket: the attempt fails, and its result still comes from the loop.
    const int err = GetLastError() ? GetLastError() : EBADF;
    std::weak_ptr<bool> alive = alive_;
    // attempts_ is raised only further down, so the value it will have is captured here; a result
    // that belongs to an earlier attempt no longer matches and is dropped.
    const unsigned short attempt = static_cast<unsigned short>(attempts_ + 1);
    GetLoop().Post([this, alive, err, attempt] {
      auto a = alive.lock();
      if (a && *a && state_ == E_WORK_STATE_CONNECTING && attempts_ == attempt) OnConnect(err);
    });
  }
  ++attempts_;
  state_ = E_WORK_STATE_CONNECTING;
  OnConnecting();
  return 1;
}

void CConnectSocket::OnConnect(int error) {
  Init();
  duration_ms_ = error == 0 ? static_cast<int>(asyncsock::GetTickCount() - start_tick_) : -1;
  if (error == 0) connected_once_ = 1;
  if (work_mode_ == 1) {
    if (state_ != E_WORK_STATE_NOTCONNECT) {
      const int was = state_;
      state_ = E_WORK_STATE_NOTCONNECT;
      if (was == E_WORK_STATE_WAITRECONNECT) {
        StopAutoReConnect();
      } else {
        StopWatchSocket();
        CAsyncSocketEx::Close();
      }
    }
    OnTestSpeed(duration_ms_);
    return;
  }
  if (error == 0) {
    // Init has just zeroed t_last_recv_; without a fresh start value the first watch tick would
    // see a huge idle time and close the connection.
    t_connect_ = t_last_recv_ = asyncsock::Time32();
    if (auto_reconnect_) attempts_ = 0;
    state_ = E_WORK_STATE_WORKING;
    StartWatchSocket();
    OnConnectHost(0, 0);
    return;
  }
  Close(1);
  state_ = E_WORK_STATE_NOTCONNECT;
  // With max_attempts_ at 3, the first two failures schedule another try and the third reports the
  // end; 0 stops after the first failure.
  if (!auto_reconnect_ || attempts_ >= max_attempts_) {
    OnConnectHost(error, 0);
  } else {
    OnConnectHost(error, 1);
    WaitAutoReConnect();
  }
}

void CConnectSocket::WaitAutoReConnect() {
  if (reconnect_timer_ == 0)
    reconnect_timer_ = asyncsock::timeSetEventOn(GetLoop(), reconnect_delay_s_ * 1000u, 300, &OnTimeEvent,
                                                 reinterpret_cast<std::uintptr_t>(this), asyncsock::TIME_ONESHOT);
  state_ = E_WORK_STATE_WAITRECONNECT;
}

void CConnectSocket::StopAutoReConnect() {
  auto_reconnect_ = 0;
  if (reconnect_timer_) timeKillEvent(reconnect_timer_);
  reconnect_timer_ = 0;
}

void CConnectSocket::StartWatchSocket() {
  if (idle_timeout_s_ == 0 || watch_timer_ != 0) return;
  watch_timer_ = asyncsock::timeSetEventOn(GetLoop(), 1000, 100, &OnTimeEvent, reinterpret_cast<std::uintptr_t>(this),
                                           asyncsock::TIME_PERIODIC);
}

void CConnectSocket::StopWatchSocket() {
  if (watch_timer_) timeKillEvent(watch_timer_);
  watch_timer_ = 0;
}

void CConnectSocket::OnTimeEvent(unsigned id, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* self = reinterpret_cast<CConnectSocket*>(user);
  if (id == self->reconnect_timer_) {
    timeKillEvent(id);
    // Cleared before the new attempt, since WaitAutoReConnect sets a timer only while this is 0.
    self->reconnect_timer_ = 0;
    self->ConnectHost();
  } else if (id == self->watch_timer_) {
    // The test is strict: with a limit of 30 the connection closes once 31 seconds have passed
    // without data.
    if (asyncsock::Time32() - self->t_last_recv_ > self->idle_timeout_s_) self->Close(0);
  }
}

void CConnectSocket::Close(unsigned short type) {
  if (state_ == E_WORK_STATE_NOTCONNECT) return;
  const int was = state_;
  // The state changes before any callback, so a Close made from inside OnDisConnect returns at
  // once.
  state_ = E_WORK_STATE_NOTCONNECT;
  if (was == E_WORK_STATE_WAITRECONNECT) {
    // Closing during the wait also clears auto_reconnect_, so no further attempt follows, and
    // OnDisConnect is not called.
    StopAutoReConnect();
    return;
  }
  if (was == E_WORK_STATE_WORKING) StopWatchSocket();
  CAsyncSocketEx::Close();
  if (type == 2 || work_mode_ == 1) return;
  if (type == 1) {
    OnDisConnect(1, 0);
    return;
  }
  OnDisConnect(type, auto_reconnect_);
  if (type == 0 && auto_reconnect_) WaitAutoReConnect();
}

void CConnectSocket::OnClose(int error) { Close(0); }

void CConnectSocket::OnReceive(int error) {
  CMyAsyncSocketEx::OnReceive(error);
  // A bad length leaves the stream without a known packet boundary: the
  // connection ends as after a peer close, and reconnects when allowed.
  if (TakeFramingError() && state_ == E_WORK_STATE_WORKING) Close(0);
}

int CConnectSocket::SSend() {
  int n = CMyAsyncSocketEx::SSend();
  if (n < 0) Close(0);
  return n;
}
