// A packet socket that connects by host name, reconnects after a delay, limits
// its attempts, closes a connection on which nothing arrives for a while, and
// can measure how long a connect takes. Everything runs on the event loop of
// the thread that created the object (its socket events and its timers).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Panekit/net/MyAsyncSocketEx.h"

enum E_WORK_STATE {
  E_WORK_STATE_NOTCONNECT = 0,
  E_WORK_STATE_CONNECTING = -1,
  E_WORK_STATE_WORKING = 1,
  E_WORK_STATE_WAITRECONNECT = -2,
};

class CConnectSocket : public CMyAsyncSocketEx {
 public:
  CConnectSocket();
  ~CConnectSocket() override;

  // With state 0 starts the first attempt and returns 1; otherwise returns
  // the current state and does nothing.
  int ConnectHost(const std::string& host, unsigned short port, int auto_reconnect,
                  unsigned short idle_timeout_s, unsigned short max_attempts,
                  unsigned short reconnect_delay_s);
  // Ends the connection or the wait for a reconnection. Type 2: silently;
  // type 1: OnDisConnect(1, 0); other types: OnDisConnect(type, auto), and
  // type 0 with auto-reconnect waits to reconnect.
  void Close(unsigned short type);
  int SSend() override;

  E_WORK_STATE GetSocketWorkState() const { return static_cast<E_WORK_STATE>(state_); }
  std::string GetSocketWorkStateString() const;
  int ISWorking() const { return state_ == E_WORK_STATE_WORKING; }
  void SetWorkMode(unsigned short mode) { work_mode_ = mode; }
  int GetConnectSpeed() const { return duration_ms_; }
  const std::string& GetAddress() const { return address_; }
  unsigned short GetAttempts() const { return attempts_; }

  // The first IPv4 address of a name in dotted form (valid until the next
  // call on the thread), or null when it cannot be resolved.
  static char* DomainTostrIP(char* name);

  // Raised after every attempt outside speed-test mode: error 0 on success,
  // otherwise the error and whether a new attempt is scheduled.
  virtual void OnConnectHost(int error, int retry) {}
  virtual void OnDisConnect(unsigned short type, int reconnect) {}
  virtual void OnTestSpeed(int milliseconds) {}
  virtual void OnConnecting() {}

 protected:
  void OnConnect(int error) override;
  void OnClose(int error) override;
  void OnReceive(int error) override;

  int ConnectHost();  // a new attempt with the stored address
  void WaitAutoReConnect();
  void StopAutoReConnect();
  void StartWatchSocket();
  void StopWatchSocket();
  static void OnTimeEvent(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t dw1,
                          std::uintptr_t dw2);

  std::string address_;
  std::string host_;
  unsigned short port_ = 0;
  int connected_once_ = 0;
  int auto_reconnect_ = 0;
  unsigned short max_attempts_ = 0;
  unsigned short attempts_ = 0;
  unsigned short reconnect_delay_s_ = 0;
  unsigned reconnect_timer_ = 0;
  unsigned short idle_timeout_s_ = 0;
  unsigned watch_timer_ = 0;
  std::uint32_t start_tick_ = 0;
  int duration_ms_ = -1;
  unsigned short work_mode_ = 0;
  int state_ = E_WORK_STATE_NOTCONNECT;

 private:
  void EndSilently();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
