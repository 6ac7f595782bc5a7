// This library's own packet socket: the stream is reassembled into messages
// that begin with their unsigned 32-bit little-endian length (counting the
// whole message). A length of exactly 4 is a keep-alive; any other length
// below the 16-byte header, or above the buffer's capacity, is a framing
// error. Not exported.
#pragma once
#include <cstdint>
#include <ctime>

#include "asyncsock/AsyncSocketEx.h"
#include "net/ByteBuffer.h"

class CMyAsyncSocketEx : public asyncsock::CAsyncSocketEx {
 public:
  enum { SOCKERR_RECEIVE = 0, SOCKERR_CLOSED = 1, SOCKERR_OVERFLOW = 2, SOCKERR_VERIFY = 3, SOCKERR_FRAMING = 4 };
  static constexpr std::uint32_t kKeepAlive = 4;
  static constexpr std::uint32_t kHeaderSize = 16;
  static constexpr int kReadChunk = 8192;

  CMyAsyncSocketEx();
  ~CMyAsyncSocketEx() override;

  virtual void Init();
  virtual int SSend();
  virtual void SocketError(int code) {}
  virtual bool VerifyPacket(const char* packet) { return true; }
  virtual bool ProcessPacket(const char* packet) { return true; }
  // At the end of every receive pass that read bytes.
  virtual void OnProcessPacketOver() {}

  ByteBuffer& RecvBuffer() { return recv_; }
  ByteBuffer& SendBuffer() { return send_; }

 protected:
  void OnReceive(int error) override;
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
  ByteBuffer recv_;
  ByteBuffer send_;

 private:
  bool framing_error_ = false;
};
