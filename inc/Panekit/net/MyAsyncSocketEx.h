// A socket that reassembles its byte stream into length-prefixed packets and
// sends a prepared buffer. A packet begins with its unsigned 32-bit
// little-endian length, which counts the whole packet; a packet of exactly 4
// bytes is a keep-alive and is discarded.
#pragma once
#include <ctime>
#include <string>

#include "asyncsock/AsyncSocketEx.h"

class CMyAsyncSocketEx : public asyncsock::CAsyncSocketEx {
 public:
  // Codes passed to SocketError.
  enum {
    SOCKERR_RECEIVE = 0,   // a receive failed (other than would-block)
    SOCKERR_CLOSED = 1,    // the peer closed (a receive returned 0 bytes)
    SOCKERR_OVERFLOW = 2,  // a chunk did not fit into the receive buffer; it was discarded
    SOCKERR_VERIFY = 3,    // VerifyPacket refused the packet at the head of the buffer
    SOCKERR_FRAMING = 4,   // a length below 4 or above the buffer's capacity; the buffer was emptied
  };
  static constexpr int kReadChunk = 8192;
  static constexpr int kDefaultBufferSize = 65536;

  // Sizes of 0 or less reserve kDefaultBufferSize bytes.
  CMyAsyncSocketEx(int send_buffer_size, int recv_buffer_size);
  CMyAsyncSocketEx() : CMyAsyncSocketEx(-1, -1) {}
  ~CMyAsyncSocketEx() override;

  // Resets the counters, times and send state and empties both buffers.
  virtual void Init();
  // Sends the whole send buffer, waiting while the socket would block, for
  // at most about 2 seconds. Returns the bytes sent (and empties the buffer),
  // 0 for an empty buffer, -1 on failure.
  virtual int SSend();
  virtual void SocketError(int code) {}
  // Both get the head of the receive buffer; returning 0 keeps the packet
  // buffered (VerifyPacket: reported as SOCKERR_VERIFY; ProcessPacket: offered
  // again at the next receive).
  virtual int VerifyPacket(const char* packet) { return 1; }
  virtual int ProcessPacket(const char* packet) { return 1; }
  // After a receive pass that handed on at least one packet.
  virtual void OnProcessPacketOver() {}

  void ClearRecvBuffer();
  void ClearSendBuffer();
  std::string* GetRecvBuffer() { return &recv_; }
  std::string* GetSendBuffer() { return &send_; }
  char* GetRecvBufferP() { return recv_.data(); }
  char* GetSendBufferP() { return send_.data(); }
  unsigned GetRecvBufferSize() const { return static_cast<unsigned>(recv_.capacity()); }
  unsigned GetSendBufferSize() const { return static_cast<unsigned>(send_.capacity()); }
  void ReSetRecvBufferSize(unsigned n);
  void ReSetSendBufferSize(unsigned n);

  // Non-blocking send of n bytes of the send buffer, continued by later calls.
  void SetNeedSendLen(unsigned n) { need_send_ = n; }
  int IsBlock() const { return blocked_; }
  int ASend();
  // Turns off the delaying of small segments (TCP_NODELAY); nonzero on success.
  int SetNoDelay();
  void AddStringToLog(const char* text) {}

  int GetTotalRecv() const { return total_recv_; }
  int GetTotalSent() const { return total_sent_; }
  std::time_t GetConnectTime() const { return t_connect_; }
  std::time_t GetLastRecvTime() const { return t_last_recv_; }
  std::time_t GetLastSendTime() const { return t_last_send_; }

 protected:
  void OnReceive(int error) override;
  // Set when a receive pass met a framing error; a derived class may act on
  // it after the pass (the reconnecting connection ends the connection).
  bool TakeFramingError() {
    bool f = framing_error_;
    framing_error_ = false;
    return f;
  }

  int total_recv_ = 0;
  int total_sent_ = 0;
  std::time_t t_connect_ = 0;
  std::time_t t_last_recv_ = 0;
  std::time_t t_last_send_ = 0;
  unsigned need_send_ = 0;
  int blocked_ = 0;
  unsigned send_offset_ = 0;
  std::string recv_;
  std::string send_;

 private:
  bool framing_error_ = false;
};
