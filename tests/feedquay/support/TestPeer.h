// A stand-in for the market-data proxy: a ZeroMQ ROUTER on loopback that the
// tests drive from their own thread. Every wait is bounded.
#pragma once
#include <zmq.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wirepack/ProxyConvert.h"

namespace feedtest {

struct PeerMessage {
  std::string identity;
  std::vector<std::string> frames;  // after the identity
  int type() const { return frames.empty() || frames[0].empty() ? -1 : static_cast<unsigned char>(frames[0][0]); }
};

class TestPeer {
 public:
  // Binds tcp://127.0.0.1:<port>; port 0 picks a free one.
  explicit TestPeer(int port = 0) {
    context_ = zmq_ctx_new();
    socket_ = zmq_socket(context_, ZMQ_ROUTER);
    int one = 1, zero = 0;
    zmq_setsockopt(socket_, ZMQ_LINGER, &zero, sizeof zero);
    zmq_setsockopt(socket_, ZMQ_ROUTER_HANDOVER, &one, sizeof one);
    zmq_setsockopt(socket_, ZMQ_ROUTER_MANDATORY, &one, sizeof one);
    int hwm = 100000;
    zmq_setsockopt(socket_, ZMQ_SNDHWM, &hwm, sizeof hwm);
    std::string ep = port ? "tcp://127.0.0.1:" + std::to_string(port) : std::string("tcp://127.0.0.1:*");
    bound_ = zmq_bind(socket_, ep.c_str()) == 0;
    char last[256] = {};
    std::size_t size = sizeof last;
    zmq_getsockopt(socket_, ZMQ_LAST_ENDPOINT, last, &size);
    endpoint_ = last;
  }
  ~TestPeer() { Close(); }
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  bool Bound() const { return bound_; }
  const std::string& Endpoint() const { return endpoint_; }
  int Port() const { return std::stoi(endpoint_.substr(endpoint_.rfind(':') + 1)); }

  void Close() {
    if (socket_) zmq_close(socket_);
    if (context_) zmq_ctx_term(context_);
    socket_ = context_ = nullptr;
  }

  // One message from a client; false when none came within timeout_ms.
  bool Receive(PeerMessage& out, int timeout_ms = 5000) {
    zmq_pollitem_t item{socket_, 0, ZMQ_POLLIN, 0};
    if (zmq_poll(&item, 1, timeout_ms) <= 0) return false;
    out = PeerMessage{};
    bool first = true;
    for (;;) {
      zmq_msg_t m;
      zmq_msg_init(&m);
      if (zmq_msg_recv(&m, socket_, ZMQ_DONTWAIT) < 0) {
        zmq_msg_close(&m);
        return !first;
      }
      std::string part(static_cast<const char*>(zmq_msg_data(&m)), zmq_msg_size(&m));
      bool more = zmq_msg_more(&m);
      zmq_msg_close(&m);
      if (first) out.identity = part; else out.frames.push_back(part);
      first = false;
      if (!more) return true;
    }
  }

  // Skips messages until one of the type comes; false when none did in time.
  bool ReceiveType(int type, PeerMessage& out, int timeout_ms = 5000) {
    for (int i = 0; i < 10000; ++i) {
      if (!Receive(out, timeout_ms)) return false;
      if (out.type() == type) return true;
    }
    return false;
  }

  // Sends the frames to the client; retries while ZeroMQ cannot take them at
  // once (bounded). False when the client is unknown.
  bool Send(const std::string& identity, const std::vector<std::string>& frames) {
    for (int attempt = 0; attempt < 500; ++attempt) {  // at most about 5 s
      if (TrySend(identity, frames)) return true;
      if (zmq_errno() != EAGAIN) return false;
      zmq_pollitem_t item{socket_, 0, ZMQ_POLLOUT, 0};
      zmq_poll(&item, 1, 10);
    }
    return false;
  }

  // One attempt; false when ZeroMQ cannot take the message at once.
  bool TrySend(const std::string& identity, const std::vector<std::string>& frames) {
    if (zmq_send(socket_, identity.data(), identity.size(), ZMQ_SNDMORE | ZMQ_DONTWAIT) < 0) return false;
    for (std::size_t i = 0; i < frames.size(); ++i)
      zmq_send(socket_, frames[i].data(), frames[i].size(), i + 1 < frames.size() ? ZMQ_SNDMORE : 0);
    if (frames.empty()) zmq_send(socket_, "", 0, 0);
    return true;
  }

  void* Socket() const { return socket_; }

 private:
  void* context_ = nullptr;
  void* socket_ = nullptr;
  bool bound_ = false;
  std::string endpoint_;
};

// Frame 1 of a proxy message: type, last flag, payload.
inline std::string Frame1(int type, bool last, const std::string& payload = std::string()) {
  std::string f;
  f.push_back(static_cast<char>(type));
  f.push_back(last ? 1 : 0);
  return f + payload;
}

// The codec's encoding of a record.
template <class Record>
std::string Encode(const Record& record) {
  std::vector<char> buffer(65536);
  unsigned length = static_cast<unsigned>(buffer.size());
  if (ProxyConvert::ToBuffer(&record, buffer.data(), length) != 0) return std::string();
  return std::string(buffer.data(), length);
}

inline std::string Int32LE(std::int32_t v) {
  std::string s(4, '\0');
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}

template <std::size_t N>
void Put(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

inline std::string RspInfo(int error_id, const char* message = "") {
  CThostFtdcRspInfoField info{};
  info.ErrorID = error_id;
  Put(info.ErrorMsg, message);
  return Encode(info);
}

}  // namespace feedtest
