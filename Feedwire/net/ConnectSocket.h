// This library's own reconnecting connection: connects by host name, retries
// after a delay (0xFFFF attempts: without limit), drops a connection on which
// nothing arrives for the idle timeout, and can be marked to close for good
// once the current receive pass is handled. Socket events and timers run on
// the loop of the thread that created the object. Not exported.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/MyAsyncSocketEx.h"

enum E_WORK_STATE {
  E_WORK_STATE_NOTCONNECT = 0,
  E_WORK_STATE_CONNECTING = -1,
  E_WORK_STATE_WORKING = 1,
  E_WORK_STATE_WAITRECONNECT = -2,
};

class CConnectSocket : public CMyAsyncSocketEx {
 public:
  static constexpr unsigned short kUnlimited = 0xFFFF;

  CConnectSocket();
  ~CConnectSocket() override;

  // Delays below 5 seconds become 5, idle timeouts below 10 become 10.
  // Returns 1 when an attempt was started, else the current (non-zero) state.
  int ConnectHost(const std::string& host, unsigned short port, unsigned short max_attempts,
                  unsigned short reconnect_delay_s, unsigned short idle_timeout_s);
  // Types 2 and 3: silently; type 1: OnDisConnect(1, 0), no reconnection;
  // type 0: OnDisConnect(0, max != 0) and, when max != 0, a reconnection.
  void Close(unsigned short type);
  // -1 unless working; a failed send ends the connection as Close(0).
  int SSend() override;
  // Ends everything without callbacks: timers, socket, state 0.
  void EndSilently();

  int GetSocketWorkState() const { return state_; }
  void SetCloseAfterPass() { close_after_pass_ = 1; }
  bool CloseAfterPass() const { return close_after_pass_ != 0; }
  const std::string& GetAddress() const { return address_; }

  virtual void OnConnectHost(int error, int retry) {}
  virtual void OnDisConnect(int type, int reconnect) {}
  virtual void OnTestSpeed(int milliseconds) {}
  virtual void OnConnecting() {}

 protected:
  void OnConnect(int error) override;
  void OnClose(int error) override;
  void OnReceive(int error) override;
  void OnProcessPacketOver() override;

  int ConnectHost();  // a new attempt with the stored address
  void WaitAutoReConnect();
  void StopWatchSocket();
  void StartWatchSocket();
  static void OnTimeEvent(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t dw1,
                          std::uintptr_t dw2);

  std::string address_;
  std::string host_;
  unsigned short port_ = 0;
  std::uint8_t connected_once_ = 0;
  std::uint8_t close_after_pass_ = 0;
  unsigned short max_attempts_ = 0;
  int attempts_ = 0;
  unsigned short reconnect_delay_s_ = 0;
  unsigned reconnect_timer_ = 0;
  unsigned short idle_timeout_s_ = 0;
  unsigned watch_timer_ = 0;
  std::uint32_t start_tick_ = 0;
  int duration_ms_ = -1;
  int work_mode_ = 0;
  int state_ = E_WORK_STATE_NOTCONNECT;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
