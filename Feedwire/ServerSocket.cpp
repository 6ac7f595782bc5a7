/*
 * Runs the client side of a quote connection: it sends login and subscription messages, sorts
 * incoming packets by type and reports events to the spi. A login succeeds in stages: an accepted
 * reply is only recorded, then the server's service offer is answered with a choice and a start
 * message, and only then does the spi hear of success. Outgoing messages are built in the shared
 * send_ buffer, so they must be made one at a time. Calls into the spi run inside a CallbackScope,
 * because the spi may release the connection from there.
 */
#include "ServerSocket.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "protocol/QuoteProtocol.h"

using namespace feedwire;

namespace {
// Null for a result not listed, and HandleLoginReply then shows the number instead.
const char* RefusalText(std::uint32_t result) {
  switch (result) {
    case LOGIN_UPGRADE:
      return "客户端需要升级";
    case LOGIN_BAD_USER:
      return "用户名错误";
    case LOGIN_BAD_PASSWORD:
      return "密码错误";
    case LOGIN_EXPIRED:
      return "用户名已过期";
    case LOGIN_ALREADY:
      return "用户名已登录";
    default:
      return nullptr;
  }
}

// Copies at most size - 1 bytes of a text and zero-fills the field.
void CopyField(char* dst, std::size_t size, const char* src) {
  std::memset(dst, 0, size);
  if (!src) return;
  // The size must be at least 1, since size - 1 would wrap at 0. The last byte stays zero, so the
  // field is always terminated.
  const std::size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
}
}  // namespace

CServerSocket::CServerSocket(int service_code, std::vector<std::uint16_t> wanted, CQuoteSpi* spi)
    : tickhall_(this),
      history_(this),
      extend_(this),
      service_code_(service_code),
      wanted_(std::move(wanted)),
      spi_(spi) {
  GetLoopPtr();  // the connection belongs to the loop of the thread that made it
  decompress_.Reserve(kBufferSize);
  if (send_.Capacity() < kBufferSize) send_.Reserve(kBufferSize);
  if (recv_.Capacity() < kBufferSize) recv_.Reserve(kBufferSize);
}

CServerSocket::~CServerSocket() { Shutdown(); }

// May run twice, by an explicit call and again from the destructor. The flag is set first, so a
// delivery attempted during the teardown is already refused.
void CServerSocket::Shutdown() {
  released_ = true;
  EndSilently();
  send_.Wipe();
}

// Returns false once the connection is released, telling the decoder to stop. The callback itself
// may release it, hence the second look at the flag.
bool CServerSocket::DeliverFutures(SFuturesQuoteData* q) {
  if (released_) return false;
  if (auto* spi = static_cast<CFuturesQuoteSpi*>(spi_)) {
    CallbackScope scope(this);
    spi->OnRtnRealtimeQuoteData(q);
  }
  return !released_;
}

bool CServerSocket::DeliverLevel20(SLevel20QuoteData* q) {
  if (released_) return false;
  // The cast is unchecked: the spi must be of the kind that belongs to the service this connection
  // was made for.
  if (auto* spi = static_cast<CShfeLevel20QuoteSpi*>(spi_)) {
    CallbackScope scope(this);
    spi->OnRtnRealtimeQuoteData(q);
  }
  return !released_;
}

void CServerSocket::OnConnectHost(int error, int retry) {
  // Done before the spi is told, and also when there is no spi.
  if (error == 0) tickhall_.OnNewConnection();
  CQuoteSpi* spi = Spi();
  if (!spi) return;
  CallbackScope scope(this);
  if (error != 0) {
    spi->OnConnectError();
  } else {
    spi->OnConnected();
  }
}

void CServerSocket::OnDisConnect(int type, int reconnect) {
  if (type != 0) return;
  if (CQuoteSpi* spi = Spi()) {
    CallbackScope scope(this);
    spi->OnDisconnected();
  }
}

void CServerSocket::RaiseLogin(int error_id, const char* text) {
  CQuoteSpi* spi = Spi();
  if (!spi) return;
  SRspInfoField info{};
  info.ErrorID = error_id;
  CopyField(info.ErrorMsg, sizeof info.ErrorMsg, text);
  CallbackScope scope(this);
  spi->OnRspUserLogin(&info);
}

// Sends nothing unless the socket is working. The stamp comes last, when the body is complete in
// the buffer.
bool CServerSocket::SendMessage(std::uint32_t type, const std::string& body) {
  if (GetSocketWorkState() != E_WORK_STATE_WORKING) return false;
  BeginMessage(send_, type);
  send_.Append(body.data(), body.size());
  StampMessage(send_);
  return SSend() > 0;
}

bool CServerSocket::SendLogin(const char* user, const char* password) {
  if (GetSocketWorkState() != E_WORK_STATE_WORKING) return false;
  // Four bytes of version, then 32 each for user and password at offsets 4 and 36. Each text keeps
  // at most 31 bytes, and a null one leaves its field zero.
  char body[kLoginSize - kHeaderSize] = {};
  std::memcpy(body, &kClientVersion, 4);
  CopyField(body + 4, 32, user);
  CopyField(body + 36, 32, password);
  BeginMessage(send_, MSG_LOGIN_REQ);
  send_.Append(body, sizeof body);
  StampMessage(send_);
  std::memset(body, 0, sizeof body);
  const bool ok = SSend() > 0;
  send_.Wipe();  // the password does not stay in memory
  return ok;
}

// Sends the full list passed in, not a change to an earlier one; an empty list goes out as an
// array of length 0.
bool CServerSocket::SendSubscription(const std::vector<std::string>& codes) {
  std::string body;
  PutU16(body, DATA_SHFE_LEVEL20);
  PackArrayHeader(body, static_cast<std::uint32_t>(codes.size()));
  for (const auto& c : codes) PackStr(body, c);
  return SendMessage(MSG_SUBSCRIBE, body);
}

bool CServerSocket::ProcessPacket(const char* packet) {
  const std::uint32_t len = ReadU32(packet);  // at least the header: the framing saw to it
  // The handlers read this copy rather than the caller's packet memory.
  work_.Clear();
  work_.Append(packet, len);
  const char* msg = work_.Data();
  switch (ReadU32(msg + 8)) {
    case MSG_LOGIN_RSP:
      HandleLoginReply(msg, len);
      break;
    case MSG_SERVICE_OFFER:
      HandleServiceOffer(msg, len);
      break;
    case MSG_TABLE_PUSH:
      // 18 bytes are the least that hold the 16-bit number at offset 16. Its last decimal digit
      // picks the handler, so 21 and 101 both count as 1.
      if (len >= 18 && ReadU16(msg + 16) % 10 == 1) tickhall_.LoadTable(msg, len);
      break;
    case MSG_DATA_PUSH:
      if (len >= 18) {
        const unsigned digit = ReadU16(msg + 16) % 10u;
        if (digit == 1) {
          tickhall_.DecodeBlocks(msg, len);
        } else if (digit == 3) {
          extend_.HandleRecords(msg, len);
        }
      }
      break;
    default:
      break;  // consumed and ignored
  }
  return true;
}

void CServerSocket::HandleLoginReply(const char* msg, std::size_t len) {
  if (len < 20) return;  // too short to hold a result
  login_result_ = ReadU32(msg + 16);
  if (login_result_ == LOGIN_OK) return;
  char text[81];
  if (const char* t = RefusalText(login_result_)) {
    CopyField(text, sizeof text, t);
  } else {
    // A result of 7 that is not listed would read [代码:7].
    std::snprintf(text, sizeof text, "[代码:%u]", login_result_);
  }
  // Requested before the callback, which comes last because the spi may release the connection in
  // it.
  SetCloseAfterPass();
  RaiseLogin(1, text);
}

void CServerSocket::HandleServiceOffer(const char* msg, std::size_t len) {
  std::vector<std::uint16_t> offer;
  if (!ReadServiceOffer(msg + kHeaderSize, len - kHeaderSize, offer)) return;
  const auto& wanted = wanted_;
  if (wanted.empty()) return;
  std::vector<std::uint16_t> chosen;
  // The choice follows the order of wanted, not of the offer: wanted 5, 2 against offer 2, 5, 9
  // gives 5, 2. The break keeps a number repeated in the offer from being chosen twice.
  for (std::uint16_t w : wanted)
    for (std::uint16_t o : offer)
      if (o == w) {
        chosen.push_back(w);
        break;
      }
  if (chosen.empty()) {
    // Without a common service the connection closes, and no login result is raised here.
    SetCloseAfterPass();
    return;
  }
  chosen_ = chosen;
  std::string body;
  PackArrayHeader(body, static_cast<std::uint32_t>(chosen.size()));
  for (std::uint16_t c : chosen) PackUInt(body, c);
  if (!SendMessage(MSG_SERVICE_CHOSEN, body)) return;
  // Success is reported only once the start message went out.
  if (SendMessage(MSG_START, std::string())) RaiseLogin(0, "");
}
