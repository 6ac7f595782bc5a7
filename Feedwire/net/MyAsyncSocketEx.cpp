/*
 * Received bytes collect in one buffer until a whole message is present, which is then handed to
 * ProcessPacket in place. One pass makes a single read but may handle several messages, and an
 * incomplete tail moves to the front for the next pass. Sending empties the other buffer in one
 * go. Derived classes act through the virtual hooks.
 */
#include "net/MyAsyncSocketEx.h"

#include <cstring>

#include "asyncsock/Timers.h"

namespace {
// Copied bytewise because a message can start at any offset, aligned or not.
std::uint32_t ReadLength(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

CMyAsyncSocketEx::CMyAsyncSocketEx() {
  // Reserve rounds this up to (65536 / 4096 + 1) * 4096 = 69,632 bytes, which is also the longest
  // message accepted.
  recv_.Reserve(65536);
  send_.Reserve(65536);
  CMyAsyncSocketEx::Init();
}

CMyAsyncSocketEx::~CMyAsyncSocketEx() = default;

void CMyAsyncSocketEx::Init() {
  total_recv_ = total_sent_ = 0;
  t_connect_ = t_last_recv_ = t_last_send_ = 0;
  framing_error_ = false;
  recv_.Clear();
  send_.Clear();
}

int CMyAsyncSocketEx::SSend() {
  if (send_.Empty()) return 0;
  int n = SendAll(send_.Data(), static_cast<int>(send_.Size()), 2);
  t_last_send_ = asyncsock::Time32();
  if (n < 0) return -1;
  total_sent_ += n;
  send_.Clear();
  return n;
}

void CMyAsyncSocketEx::OnReceive(int error) {
  t_last_recv_ = asyncsock::Time32();
  const std::size_t cap = recv_.Capacity();
  const std::size_t len = recv_.Size();
  const std::size_t room = cap - len;
  char sink[kReadChunk];
  const bool full = room == 0;
  const int want = full ? kReadChunk : static_cast<int>(room < kReadChunk ? room : kReadChunk);
  int n = Receive(full ? sink : recv_.Data() + len, want);
  if (n == 0) {
    SocketError(SOCKERR_CLOSED);
    return;
  }
  if (n < 0) {
    if (GetLastError() != asyncsock::kWouldBlock) SocketError(SOCKERR_RECEIVE);
    return;
  }
  if (full) {  // cannot happen with whole messages always consumed; kept safe
    SocketError(SOCKERR_OVERFLOW);
    return;
  }
  recv_.SetSize(len + static_cast<std::size_t>(n));
  total_recv_ += n;

  std::size_t off = 0;
  for (;;) {
    const std::size_t have = recv_.Size() - off;
    if (have < 4) break;
    const std::uint32_t L = ReadLength(recv_.Data() + off);
    if (L == kKeepAlive) {
      off += 4;
      continue;
    }
    if (L < kHeaderSize || L > cap) {
      // No later boundary can be found, so all bytes go, and off returns to 0 so that nothing is
      // consumed from the emptied buffer.
      recv_.Clear();
      off = 0;
      framing_error_ = true;
      SocketError(SOCKERR_FRAMING);
      break;
    }
    if (have < 8) break;
    if (!VerifyPacket(recv_.Data() + off)) {
      SocketError(SOCKERR_VERIFY);
      break;
    }
    if (have < L) break;
    // A false result leaves off before this message, so it stays in the buffer.
    if (!ProcessPacket(recv_.Data() + off)) break;
    off += L;
    if (!IsOpen()) break;  // closed (or released) by the handling
  }
  // Consumed once after the loop, which saves a move per message. After a keep-alive and half a
  // message, off is 4 and the half stays.
  if (off > 0) recv_.Consume(off);
  if (IsOpen()) OnProcessPacketOver();
}
