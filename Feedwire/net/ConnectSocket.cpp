/*
 * A connection moves between idle, connecting, working and waiting, driven by socket events and
 * two timers. The public ConnectHost stores the settings, and the one without arguments makes the
 * first attempt as well as the later ones. Failures and closes first run EndSilently, which
 * returns to idle; only then is a new wait armed or a callback made. This order lets a callback
 * see the final state and end the object's wait.
 */
#include "net/ConnectSocket.h"

#include "asyncsock/Resolve.h"
#include "asyncsock/Timers.h"

using asyncsock::timeKillEvent;

CConnectSocket::CConnectSocket() = default;

// A failure task still queued on the loop finds the flag false or gone and leaves the object
// alone.
CConnectSocket::~CConnectSocket() {
  *alive_ = false;
  EndSilently();
}

// The state changes first, so a Close(type) reached during the teardown returns at once. Settings
// and the attempt count survive for a following wait.
void CConnectSocket::EndSilently() {
  state_ = E_WORK_STATE_NOTCONNECT;
  StopWatchSocket();
  if (reconnect_timer_) timeKillEvent(reconnect_timer_);
  reconnect_timer_ = 0;
  CAsyncSocketEx::Close();
}

int CConnectSocket::ConnectHost(const std::string& host, unsigned short port, unsigned short max_attempts,
                                unsigned short reconnect_delay_s, unsigned short idle_timeout_s) {
  if (state_ != E_WORK_STATE_NOTCONNECT) return state_;
  Init();
  host_ = host;
  port_ = port;
  max_attempts_ = max_attempts;
  reconnect_delay_s_ = reconnect_delay_s < 5 ? 5 : reconnect_delay_s;
  idle_timeout_s_ = idle_timeout_s < 10 ? 10 : idle_timeout_s;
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
    // The fallback matters because OnConnect takes error 0 as success.
    const int err = GetLastError() ? GetLastError() : EBADF;
    std::weak_ptr<bool> alive = alive_;
    const int attempt = attempts_ + 1;
    // Posted rather than called, so that the count and state below are set before OnConnect runs.
    // The attempt number ties the task to its own attempt; a later one makes it do nothing.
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
  if (error == 0) {
    Init();
    duration_ms_ = static_cast<int>(asyncsock::GetTickCount() - start_tick_);
    connected_once_ = 1;
    // Init has just zeroed the receive time; left so, the first watch tick would see a huge idle
    // span and close the connection.
    t_connect_ = t_last_recv_ = asyncsock::Time32();
    // The limit thus counts failures in a row. With a limit of 3, the first two failures report
    // retry 1 and the third reports 0.
    attempts_ = 0;
    state_ = E_WORK_STATE_WORKING;
    StartWatchSocket();
    OnConnectHost(0, 0);
    return;
  }
  duration_ms_ = -1;
  EndSilently();
  if (max_attempts_ == kUnlimited || attempts_ < max_attempts_) {
    // The wait starts before the callback, so that a callback that ends the
    // object also ends the wait.
    WaitAutoReConnect();
    OnConnectHost(error, 1);
  } else {
    OnConnectHost(error, 0);
  }
}

void CConnectSocket::WaitAutoReConnect() {
  if (reconnect_timer_ == 0)
    reconnect_timer_ = asyncsock::timeSetEventOn(GetLoop(), reconnect_delay_s_ * 1000u, 300, &OnTimeEvent,
                                                 reinterpret_cast<std::uintptr_t>(this), asyncsock::TIME_ONESHOT);
  state_ = E_WORK_STATE_WAITRECONNECT;
}

void CConnectSocket::StartWatchSocket() {
  if (idle_timeout_s_ == 0 || watch_timer_ != 0) return;
  watch_timer_ = asyncsock::timeSetEventOn(GetLoop(), 1000, 300, &OnTimeEvent, reinterpret_cast<std::uintptr_t>(this),
                                           asyncsock::TIME_PERIODIC);
}

void CConnectSocket::StopWatchSocket() {
  if (watch_timer_) timeKillEvent(watch_timer_);
  watch_timer_ = 0;
}

// Serves both timers, told apart by id; an event matching neither stored id is ignored.
void CConnectSocket::OnTimeEvent(unsigned id, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* self = reinterpret_cast<CConnectSocket*>(user);
  if (id == self->reconnect_timer_) {
    timeKillEvent(id);
    self->reconnect_timer_ = 0;
    self->ConnectHost();
  } else if (id == self->watch_timer_) {
    // The comparison is strict, so with a timeout of 10 a silence of 10 seconds passes and 11
    // closes.
    if (asyncsock::Time32() - self->t_last_recv_ > self->idle_timeout_s_) self->Close(0);
  }
}

void CConnectSocket::Close(unsigned short type) {
  if (state_ == E_WORK_STATE_NOTCONNECT) return;
  // Saved before EndSilently resets it: closing during a wait only cancels the wait, since the
  // loss was already reported.
  const int was = state_;
  EndSilently();
  if (was == E_WORK_STATE_WAITRECONNECT) return;
  if (type == 2 || type == 3 || work_mode_ == 1) return;
  if (type == 1) {
    OnDisConnect(1, 0);
    return;
  }
  const int reconnect = max_attempts_ != 0 ? 1 : 0;
  if (type == 0 && reconnect) WaitAutoReConnect();
  OnDisConnect(type, reconnect);
}

void CConnectSocket::OnClose(int error) { Close(0); }

// Waiting for the end of the pass lets the remaining messages of the same read be handled first.
void CConnectSocket::OnProcessPacketOver() {
  if (close_after_pass_ && state_ != E_WORK_STATE_NOTCONNECT) Close(1);
}

void CConnectSocket::OnReceive(int error) {
  CMyAsyncSocketEx::OnReceive(error);
  // A bad length leaves the stream without a known message boundary.
  if (TakeFramingError() && state_ == E_WORK_STATE_WORKING) Close(close_after_pass_ ? 1 : 0);
}

int CConnectSocket::SSend() {
  if (state_ != E_WORK_STATE_WORKING) return -1;
  int n = CMyAsyncSocketEx::SSend();
  if (n < 0) Close(0);
  return n;
}
