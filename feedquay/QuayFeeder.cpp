/*
 * Runs the market data client's side of a ZeroMQ connection to a proxy. Requests are packed into
 * payloads and passed to SendRequest; responses come back as response_t entries, which the table
 * filled by InitHandler routes by type to a method that decodes them and calls the registered spi.
 * Link state moves from transport up to connected to logged in, and response handlers change it
 * under the entry's epoch, tying each change to the connection the response came from.
 */
#include "feedquay/QuayFeeder.h"

#include <zmq.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <log4cplus/config.hxx>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "wincompat/Assert.h"
#include "wirepack/ProxyConvert.h"

namespace {

// The library's log file: added to the root logger once per process, however
// many client objects are made.
void AttachLogFile() {
  // A second appender on the root logger would write each line twice. A constructor running at the
  // same time waits in call_once until the appender is in place.
  static std::once_flag once;
  std::call_once(once, [] {
    log4cplus::initialize();
    // Buffered: a line per quote, flushed to the file without a write per line
    // (the buffer goes out when it fills and when logging shuts down).
    log4cplus::SharedAppenderPtr appender(
        new log4cplus::RollingFileAppender(LOG4CPLUS_TEXT("BqApi.log"), 52428800, 10, false));
    appender->setName(LOG4CPLUS_TEXT("BqApi"));
    appender->setLayout(std::unique_ptr<log4cplus::Layout>(
        new log4cplus::PatternLayout(LOG4CPLUS_TEXT("%D{%H:%M:%S,%q} [%t] %-5p %c{2} - %m%n"))));
    log4cplus::Logger::getRoot().addAppender(appender);
  });
}

// Assembles the value byte by byte, so host byte order and alignment do not matter; the unsigned
// bytes keep values above 0x7F from spreading their sign. FE FF FF FF gives -2. The caller must
// have checked that four bytes are present.
std::int32_t ReadInt32LE(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

CQuayFeeder::CQuayFeeder(const char* flow_path) : flow_path_(flow_path ? flow_path : "") { InitLogger(); }

CQuayFeeder::~CQuayFeeder() = default;

void CQuayFeeder::InitLogger() {
  AttachLogFile();
  logger_ = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("md-proxy"));
}

void CQuayFeeder::Release() {
  if (OnClientThread()) {
    // Waiting here would wait for this very thread: stop, but leave the
    // object alive rather than hang or destroy it under the running thread.
    ZELV_ASSERT(!"Release called from a callback");
    CBqApiBase::Release();
    return;
  }
  // The base has to stop the client thread before the delete, since that thread runs methods of
  // this object. The caller's pointer is invalid afterwards.
  CBqApiBase::Release();
  delete this;
}

void CQuayFeeder::Init() { CBqApiBase::Init(); }

int CQuayFeeder::Join() { return CBqApiBase::Join(); }

const char* CQuayFeeder::GetTradingDay() { return TradingDay(); }

// Null clears the address. The value is read in OnOpened, so a socket that is already connected
// keeps its old one.
void CQuayFeeder::RegisterFront(char* address) {
  std::lock_guard<std::mutex> lock(front_mutex_);
  front_ = address ? address : "";
}

void CQuayFeeder::RegisterNameServer(char*) {}

void CQuayFeeder::RegisterFensUserInfo(CThostFtdcFensUserInfoField*) {}

// Null is allowed, as the handlers test for it. A handler that has already loaded the previous
// pointer still calls it, so the old object must outlive that callback.
void CQuayFeeder::RegisterSpi(CBqMdSpi* spi) { spi_.store(spi); }

int CQuayFeeder::SubscribeMarketData(char* ids[], int count) {
  return SendInstrumentList(kReqSubscribeMarketData, ids, count);
}

int CQuayFeeder::UnSubscribeMarketData(char* ids[], int count) {
  return SendInstrumentList(kReqUnSubscribeMarketData, ids, count);
}

int CQuayFeeder::SubscribeForQuoteRsp(char* ids[], int count) {
  return SendInstrumentList(kReqSubscribeForQuoteRsp, ids, count);
}

int CQuayFeeder::UnSubscribeForQuoteRsp(char* ids[], int count) {
  return SendInstrumentList(kReqUnSubscribeForQuoteRsp, ids, count);
}

// The second argument is not sent, so a response cannot be matched by it: the spi callbacks get a
// constant 0 instead.
int CQuayFeeder::ReqUserLogin(CThostFtdcReqUserLoginField* field, int) {
  if (!field) return -1;
  return SendRequest(kReqUserLogin,
                     [field](char* payload, unsigned& length) { return ProxyConvert::ToBuffer(field, payload, length); });
}

int CQuayFeeder::ReqUserLogout(CThostFtdcUserLogoutField* field, int) {
  if (!field) return -1;
  return SendRequest(kReqUserLogout,
                     [field](char* payload, unsigned& length) { return ProxyConvert::ToBuffer(field, payload, length); });
}

// Writes a four-byte little-endian text length, the ids joined by commas, and a closing NUL that
// the length does not count. On entry length is the payload's capacity, on success the bytes used.
// For "ab" and "cde", n is 2 + 1 + 3 = 6 and length becomes 11.
int CQuayFeeder::EncodeInstrumentList(char* ids[], int count, char* payload, unsigned& length) {
  if (!ids) count = 0;
  std::size_t n = 0;
  int used = 0;
  for (; used < count && ids[used]; ++used) n += (used ? 1 : 0) + std::strlen(ids[used]);
  // Tested before the first write, so a list that does not fit leaves payload and length
  // untouched.
  if (4 + n + 1 > length) return -1;
  auto* out = reinterpret_cast<unsigned char*>(payload);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((n >> (8 * i)) & 0xFF);
  char* text = payload + 4;
  for (int i = 0; i < used; ++i) {
    if (i) *text++ = ',';
    std::size_t len = std::strlen(ids[i]);
    std::memcpy(text, ids[i], len);
    text += len;
  }
  *text = '\0';
  length = static_cast<unsigned>(4 + n + 1);
  return 0;
}

// Splits the list into as many frames as kMaxListText demands, keeping the order of the ids. A
// result of -1 from a failed send does not undo the frames queued before it. A negative count is
// treated as an empty list.
int CQuayFeeder::SendInstrumentList(std::uint8_t type, char* ids[], int count) {
  if (count > 0 && !ids) return -1;
  int n = 0;
  while (n < count && ids[n]) ++n;  // a null entry ends the list
  // All ids are measured before the first send, so that one oversized id fails the call while
  // nothing is queued.
  std::vector<std::size_t> lengths(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    lengths[i] = std::strlen(ids[i]);
    if (lengths[i] > kMaxListText) return -1;  // no frame can hold it: nothing is sent
  }
  auto send = [this, type, ids](int first, int used) {
    return SendRequest(type, [ids, first, used](char* payload, unsigned& length) {
      return EncodeInstrumentList(ids ? ids + first : nullptr, used, payload, length);
    });
  };
  // An empty list still goes out, as one frame with text length 0.
  if (n == 0) return send(0, 0);
  int first = 0;
  std::size_t text = lengths[0];
  // Runs one step past the last id so that the final group is sent too. With a limit of 10 and
  // lengths 4, 5, 3, the text grows to 4 + 1 + 5 = 10; adding 1 + 3 would exceed it, so ids 0 and
  // 1 are sent, and id 2 follows at i = 3.
  for (int i = 1; i <= n; ++i) {
    if (i < n && text + 1 + lengths[i] <= kMaxListText) {
      text += 1 + lengths[i];
      continue;
    }
    if (send(first, i - first) != 0) return -1;  // the first frame not queued ends the list
    if (i < n) {
      first = i;
      text = lengths[i];
    }
  }
  return 0;
}

void CQuayFeeder::OnOpened(void* socket) {
  std::string front;
  {
    // The address is copied so that the lock is not held while logging and connecting.
    std::lock_guard<std::mutex> lock(front_mutex_);
    front = front_;
  }
  if (front.empty()) {
    LOG4CPLUS_DEBUG(logger_, "connect address not defined");
    return;
  }
  LOG4CPLUS_DEBUG_FMT(logger_, "connect %s", front.c_str());
  zmq_connect(socket, front.c_str());
}

void CQuayFeeder::OnConnected(void* socket) {
  // Take in ZeroMQ's pending commands first, so that the connection whose
  // handshake was reported is attached when the hello goes out.
  int events = 0;
  std::size_t size = sizeof events;
  // The events value is not used; the query itself makes ZeroMQ process what is pending.
  zmq_getsockopt(socket, ZMQ_EVENTS, &events, &size);
  const char hello = static_cast<char>(kHello);
  SendFrame(socket, &hello, 1);
}

// A lost transport takes the same path as a disconnect notice from the proxy, with reason 0 and
// the current epoch.
void CQuayFeeder::OnDisconnected(void*) { FrontDisconnected(Epoch(), 0); }

void CQuayFeeder::OnClosing(void* socket) {
  const char goodbye = static_cast<char>(kGoodbye);
  SendFrame(socket, &goodbye, 1);
}

void CQuayFeeder::OnIdle(void* socket) {
  // Heartbeats go out only between a successful login and the loss of that flag.
  if (!IsLoggedIn()) return;
  const char heartbeat = static_cast<char>(kHeartbeat);
  SendFrame(socket, &heartbeat, 1);
}

// Runs after the base's own setup, so a binding here replaces a base entry of the same type. The
// four subscription responses share one handler, which tells them apart by entry.type.
void CQuayFeeder::InitHandler() {
  CBqApiBase::InitHandler();
  auto bind = [this](std::uint8_t type, void (CQuayFeeder::*handler)(response_t&)) {
    response_handlers_[type] = [this, handler](response_t& entry) { (this->*handler)(entry); };
  };
  bind(kRspFrontConnected, &CQuayFeeder::OnRspFrontConnected);
  bind(kRspFrontDisconnected, &CQuayFeeder::OnRspFrontDisconnected);
  bind(kRspUserLogin, &CQuayFeeder::OnRspUserLogin);
  bind(kRspUserLogout, &CQuayFeeder::OnRspUserLogout);
  bind(kRspError, &CQuayFeeder::OnRspError);
  bind(kRspSubMarketData, &CQuayFeeder::OnRspSpecificInstrument);
  bind(kRspUnSubMarketData, &CQuayFeeder::OnRspSpecificInstrument);
  bind(kRspSubForQuoteRsp, &CQuayFeeder::OnRspSpecificInstrument);
  bind(kRspUnSubForQuoteRsp, &CQuayFeeder::OnRspSpecificInstrument);
  bind(kRtnDepthMarketData, &CQuayFeeder::OnRtnDepthMarketData);
  bind(kRtnForQuoteRsp, &CQuayFeeder::OnRtnForQuoteRsp);
}

void CQuayFeeder::Drop(const response_t& entry, const char* reason) {
  LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d dropped: %s", static_cast<int>(entry.type), reason);
}

void CQuayFeeder::OnRspFrontConnected(response_t& entry) {
  if (entry.size == 0) return Drop(entry, "empty payload");
  // The day must end within nine bytes, that is eight characters and the NUL. "12345678" with its
  // NUL passes with length 8; a ninth character before the NUL drops the entry.
  const void* nul = std::memchr(entry.data, '\0', entry.size < 9 ? entry.size : 9);
  if (!nul) return Drop(entry, "bad trading day");
  // The proxy answers the hello of this connection; anything else is stale.
  if (!LinkHas(entry.epoch, kTransportUp)) return Drop(entry, "no hello on this connection");
  LOG4CPLUS_DEBUG(logger_, "OnFrontConnected");
  // Stored before the callback, so that GetTradingDay already gives the new day inside
  // OnFrontConnected.
  SetTradingDay(entry.data, static_cast<const char*>(nul) - entry.data);
  if (!SetLinkFlags(entry.epoch, kConnected)) return;  // lost in the meantime
  if (CBqMdSpi* spi = spi_.load()) spi->OnFrontConnected();
}

void CQuayFeeder::OnRspFrontDisconnected(response_t& entry) {
  if (entry.size < 4) return Drop(entry, "short payload");
  FrontDisconnected(entry.epoch, ReadInt32LE(entry.data));
}

// Both flags are cleared before the callback, so the spi sees the link as down when it is told.
// The callback does not depend on whether the flags were set.
void CQuayFeeder::FrontDisconnected(std::uint32_t epoch, int reason) {
  LOG4CPLUS_DEBUG(logger_, "OnFrontDisconnected");
  ChangeLinkFlags(epoch, 0, kConnected | kLoggedIn);
  if (CBqMdSpi* spi = spi_.load()) spi->OnFrontDisconnected(reason);
}

// The first frame carries the login data, the second the error info. A refused login still reaches
// the spi, with its ErrorID, but does not set the flag.
void CQuayFeeder::OnRspUserLogin(response_t& entry) {
  const char* info_data;
  unsigned info_size;
  if (!SecondFrame(entry, &info_data, &info_size)) return Drop(entry, "no second frame");
  CBqMdSpi* spi = spi_.load();
  if (!spi) {
    LOG4CPLUS_DEBUG(logger_, "OnRspUserLogin");
    return;  // nothing decoded; the logged-in flag is not set
  }
  CThostFtdcRspUserLoginField login;
  CThostFtdcRspInfoField info;
  if (!ProxyConvert::TryToStruct(login, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  if (!ProxyConvert::TryToStruct(info, info_data, info_size)) return Drop(entry, "undecodable second frame");
  LOG4CPLUS_DEBUG(logger_, "OnRspUserLogin");
  // Set ahead of the callback, so code run from OnRspUserLogin already finds the link logged in.
  if (info.ErrorID == 0) SetLinkFlags(entry.epoch, kLoggedIn);
  spi->OnRspUserLogin(&login, &info, 0, entry.is_last);
}

// Unlike the login, this decodes and clears the flag even without an spi. The flag is cleared
// whatever ErrorID says, but an undecodable frame leaves it as it was.
void CQuayFeeder::OnRspUserLogout(response_t& entry) {
  const char* info_data;
  unsigned info_size;
  if (!SecondFrame(entry, &info_data, &info_size)) return Drop(entry, "no second frame");
  CThostFtdcUserLogoutField logout;
  CThostFtdcRspInfoField info;
  if (!ProxyConvert::TryToStruct(logout, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  if (!ProxyConvert::TryToStruct(info, info_data, info_size)) return Drop(entry, "undecodable second frame");
  LOG4CPLUS_DEBUG(logger_, "OnRspUserLogout");
  ChangeLinkFlags(entry.epoch, 0, kLoggedIn);
  if (CBqMdSpi* spi = spi_.load()) spi->OnRspUserLogout(&logout, &info, 0, entry.is_last);
}

// The error info is the payload itself here, so no second frame is asked for, and the link flags
// stay unchanged.
void CQuayFeeder::OnRspError(response_t& entry) {
  CBqMdSpi* spi = spi_.load();
  if (!spi) {
    LOG4CPLUS_DEBUG(logger_, "OnRspError");
    return;
  }
  CThostFtdcRspInfoField info;
  if (!ProxyConvert::TryToStruct(info, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  LOG4CPLUS_DEBUG(logger_, "OnRspError");
  spi->OnRspError(&info, 0, entry.is_last);
}

void CQuayFeeder::OnRspSpecificInstrument(response_t& entry) {
  static const char* const kNames[] = {"OnRspSubMarketData", "OnRspUnSubMarketData", "OnRspSubForQuoteRsp",
                                       "OnRspUnSubForQuoteRsp"};
  // Relies on the four response types being consecutive and in the order of kNames. InitHandler
  // binds only those four; a further type would need a name here and a case below, or the default
  // would take it.
  const char* name = kNames[entry.type - kRspSubMarketData];
  const char* info_data;
  unsigned info_size;
  if (!SecondFrame(entry, &info_data, &info_size)) return Drop(entry, "no second frame");
  CBqMdSpi* spi = spi_.load();
  if (!spi) {
    LOG4CPLUS_DEBUG(logger_, name);
    return;
  }
  CThostFtdcSpecificInstrumentField instrument;
  CThostFtdcRspInfoField info;
  if (!ProxyConvert::TryToStruct(instrument, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  if (!ProxyConvert::TryToStruct(info, info_data, info_size)) return Drop(entry, "undecodable second frame");
  LOG4CPLUS_DEBUG(logger_, name);
  switch (entry.type) {
    case kRspSubMarketData:
      spi->OnRspSubMarketData(&instrument, &info, 0, entry.is_last);
      break;
    case kRspUnSubMarketData:
      spi->OnRspUnSubMarketData(&instrument, &info, 0, entry.is_last);
      break;
    case kRspSubForQuoteRsp:
      spi->OnRspSubForQuoteRsp(&instrument, &info, 0, entry.is_last);
      break;
    default:
      spi->OnRspUnSubForQuoteRsp(&instrument, &info, 0, entry.is_last);
      break;
  }
}

// The spi gets a pointer to a local struct, so it must copy whatever it keeps beyond the callback.
// Without an spi the payload is not decoded at all.
void CQuayFeeder::OnRtnDepthMarketData(response_t& entry) {
  CBqMdSpi* spi = spi_.load();
  if (!spi) {
    LOG4CPLUS_DEBUG(logger_, "OnRtnDepthMarketData");
    return;
  }
  CThostFtdcDepthMarketDataField data;
  if (!ProxyConvert::TryToStruct(data, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  LOG4CPLUS_DEBUG(logger_, "OnRtnDepthMarketData");
  spi->OnRtnDepthMarketData(&data);
}

// Handled like depth data: a single frame, no error info and no effect on the link flags.
void CQuayFeeder::OnRtnForQuoteRsp(response_t& entry) {
  CBqMdSpi* spi = spi_.load();
  if (!spi) {
    LOG4CPLUS_DEBUG(logger_, "OnRtnForQuoteRsp");
    return;
  }
  CThostFtdcForQuoteRspField data;
  if (!ProxyConvert::TryToStruct(data, entry.data, entry.size)) return Drop(entry, "undecodable payload");
  LOG4CPLUS_DEBUG(logger_, "OnRtnForQuoteRsp");
  spi->OnRtnForQuoteRsp(&data);
}
