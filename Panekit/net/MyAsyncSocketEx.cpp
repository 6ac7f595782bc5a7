/*
 * Buffers a TCP stream in both directions and cuts the received bytes into packets. A packet
 * starts with a four-byte length that counts itself; OnReceive reads one chunk, then offers
 * headers to VerifyPacket and whole packets to ProcessPacket. The capacity of recv_ is also the
 * largest packet length accepted. Outgoing data leaves send_ either whole through SSend or
 * piecewise through ASend, which keeps its position in send_offset_ and need_send_.
 */
#include "Panekit/net/MyAsyncSocketEx.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cstdint>
#include <cstring>

#include "asyncsock/Timers.h"

namespace {
std::uint32_t ReadLength(const char* p) {
  // Copied byte by byte because p may be unaligned inside the buffer.
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian on this platform
}
}  // namespace

CMyAsyncSocketEx::CMyAsyncSocketEx(int send_buffer_size, int recv_buffer_size) {
  send_.reserve(static_cast<size_t>(send_buffer_size > 0 ? send_buffer_size : kDefaultBufferSize));
  recv_.reserve(static_cast<size_t>(recv_buffer_size > 0 ? recv_buffer_size : kDefaultBufferSize));
  CMyAsyncSocketEx::Init();
}

CMyAsyncSocketEx::~CMyAsyncSocketEx() {
  recv_.clear();
  send_.clear();
}

void CMyAsyncSocketEx::Init() {
  total_recv_ = total_sent_ = 0;
  t_connect_ = t_last_recv_ = t_last_send_ = 0;
  need_send_ = 0;
  blocked_ = 0;
  send_offset_ = 0;
  framing_error_ = false;
  ClearRecvBuffer();
  ClearSendBuffer();
}

void CMyAsyncSocketEx::ClearRecvBuffer() { recv_.clear(); }

void CMyAsyncSocketEx::ClearSendBuffer() {
  send_.assign(4, '\0');  // the storage's first four bytes become zero
  send_.clear();
}

void CMyAsyncSocketEx::ReSetRecvBufferSize(unsigned n) {
  // A size below the bytes held is ignored. Raising the receive capacity also raises the packet
  // length OnReceive accepts.
  if (n >= recv_.size() && n != recv_.capacity()) recv_.reserve(n);
}

void CMyAsyncSocketEx::ReSetSendBufferSize(unsigned n) {
  if (n >= send_.size() && n != send_.capacity()) send_.reserve(n);
}

int CMyAsyncSocketEx::SSend() {
  if (send_.empty()) return 0;
  int n = SendAll(send_.data(), static_cast<int>(send_.size()), 2);
  t_last_send_ = asyncsock::Time32();
  if (n < 0) return -1;
  total_sent_ += n;
  ClearSendBuffer();
  return n;
}

int CMyAsyncSocketEx::ASend() {
  if (need_send_ == 0) return 0;
  // Subtracting after the first test avoids the unsigned overflow that send_offset_ + need_send_
  // could have.
  if (send_offset_ > send_.size() || need_send_ > send_.size() - send_offset_) return -1;
  int n = Send(send_.data() + send_offset_, static_cast<int>(need_send_));
  if (n < 0) {
    if (GetLastError() == asyncsock::kWouldBlock) {
      blocked_ = 1;
      return 0;
    }
    return -1;
  }
  total_sent_ += n;
  t_last_send_ = asyncsock::Time32();
  if (static_cast<unsigned>(n) == need_send_) {
    send_offset_ = 0;
    need_send_ = 0;
    blocked_ = 0;
    ClearSendBuffer();
    return n;
  }
  // Of 1000 bytes with 600 taken, send_offset_ becomes 600 and need_send_ 400, so the next call
  // goes on from there.
  send_offset_ += static_cast<unsigned>(n);
  need_send_ -= static_cast<unsigned>(n);
  if (GetLastError() == asyncsock::kWouldBlock) {
    blocked_ = 1;
    return n;
  }
  return -1;
}

int CMyAsyncSocketEx::SetNoDelay() {
  int one = 1;
  return SetSockOpt(TCP_NODELAY, &one, sizeof one, IPPROTO_TCP) ? 1 : 0;
}

void CMyAsyncSocketEx::OnReceive(int error) {
  t_last_recv_ = asyncsock::Time32();
  const size_t cap = recv_.capacity();
  const size_t len = recv_.size();
  const size_t room = cap > len ? cap - len : 0;
  if (room == 0) {
    // Only a packet that ProcessPacket keeps refusing can fill the buffer.
    char sink[kReadChunk];
    int n = Receive(sink, kReadChunk);
    if (n == 0) {
      SocketError(SOCKERR_CLOSED);
    } else if (n < 0) {
      if (GetLastError() != asyncsock::kWouldBlock) SocketError(SOCKERR_RECEIVE);
    } else {
      SocketError(SOCKERR_OVERFLOW);
    }
    return;
  }
  const int want = static_cast<int>(room < static_cast<size_t>(kReadChunk) ? room : kReadChunk);
  recv_.resize(len + static_cast<size_t>(want));  // within the capacity: no reallocation
  int n = Receive(recv_.data() + len, want);
  // Cuts the buffer back to what really arrived; on 0 or an error it returns to len.
  recv_.resize(len + static_cast<size_t>(n > 0 ? n : 0));
  if (n == 0) {
    SocketError(SOCKERR_CLOSED);
    return;
  }
  if (n < 0) {
    if (GetLastError() != asyncsock::kWouldBlock) SocketError(SOCKERR_RECEIVE);
    return;
  }
  total_recv_ += n;

  // Whole packets are handed on in place; the consumed bytes are removed once,
  // at the end of the pass.
  size_t off = 0;
  bool handed_on = false;
  for (;;) {
    // Say packets of length 12, 4 and 20 arrive, with only 10 bytes of the last: off goes to 12,
    // then 16, the loop stops at have < L, and those 10 bytes stay for the next call.
    const size_t have = recv_.size() - off;
    if (have < 4) break;
    const std::uint32_t L = ReadLength(recv_.data() + off);
    if (L == 4) {  // keep-alive
      off += 4;
      continue;
    }
    if (L < 4 || L > cap) {
      recv_.clear();
      framing_error_ = true;
      SocketError(SOCKERR_FRAMING);
      return;
    }
    // VerifyPacket is promised eight bytes, not the whole packet, so a bad header is caught before
    // its body arrives. The same packet can be verified again on later reads.
    if (have < 8) break;
    const size_t before = recv_.size();
    if (!VerifyPacket(recv_.data() + off)) {
      SocketError(SOCKERR_VERIFY);
      break;
    }
    if (recv_.size() != before || !IsOpen()) return;  // the callback took over the buffer
    if (have < L) break;
    // A refused packet stays in the buffer and is offered again after the next read.
    if (!ProcessPacket(recv_.data() + off)) break;
    if (recv_.size() != before) return;
    off += L;
    handed_on = true;
    if (!IsOpen()) break;
  }
  if (off > 0) recv_.erase(0, off);
  if (handed_on && IsOpen()) OnProcessPacketOver();
}
