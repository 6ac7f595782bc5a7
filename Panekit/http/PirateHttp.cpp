/*
 * Fetches one http address at a time over an asynchronous socket. Download parses the address,
 * builds the request and connects; the socket's events then send the request, gather the response
 * header and pass the decoded body to the receiver through ProcessData. Socket events only record
 * how the transfer ended and close the connection: LoopProcess, which has to be called repeatedly,
 * turns that into a finish code, enforces the time limit and sends what is left of a request. A
 * receiver may stop or restart the download from inside a callback, so the code checks afterwards
 * whether the socket still exists.
 */
#include "Panekit/http/PirateHttp.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asyncsock/Resolve.h"
#include "mfc/afxinet.h"
#include "wincompat/Clock.h"

namespace {
bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

bool StartsNoCase(const char* p, const char* end, const char* prefix) {
  for (; *prefix; ++p, ++prefix)
    if (p >= end || std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// Whether the request has a "Range:" line.
bool HasRangeLine(const char* data, long length) {
  const char* end = data + length;
  for (const char* p = data; p < end; ++p)
    if (*p == '\n' && StartsNoCase(p + 1, end, "Range:")) return true;
  return false;
}
}  // namespace

// ---- the chunked framing, decoded as it streams in ----
struct CHttpSocket::Dechunker {
  enum State { kSizeLine, kData, kDataEnd, kTrailer, kDone, kError } state = kSizeLine;
  static constexpr std::size_t kMaxLine = 256;
  // Holds an unfinished line between calls, since a size line may be split over two receives.
  std::string line;
  std::uint64_t left = 0;

  // Hands each decoded piece to out (which answers false when the socket
  // is gone); false then.
  template <class Out>
  bool Feed(char* p, int n, Out out) {
    int i = 0;
    while (i < n && state != kDone && state != kError) {
      if (state == kData) {
        const int take = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(n - i)));
        left -= static_cast<std::uint64_t>(take);
        // The state moves on before out runs, because out may delete the socket and this decoder
        // with it; after a false answer no member may be touched.
        if (left == 0) state = kDataEnd;
        if (!out(p + i, take)) return false;
        i += take;
        continue;
      }
      const char c = p[i++];
      line += c;
      if (line.size() > kMaxLine) {
        state = kError;
        break;
      }
      if (c != '\n') continue;
      std::string l;
      l.swap(line);
      l.pop_back();
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (state == kDataEnd) {
        state = l.empty() ? kSizeLine : kError;
      } else if (state == kTrailer) {
        if (l.empty()) state = kDone;
      } else {
        SizeLine(l);
      }
    }
    return true;
  }

  // Reads the hexadecimal size, so "1A;x=1" gives 1 * 16 + 10 = 26; anything after a semicolon is
  // ignored. Size 0 marks the last chunk, after which only trailer lines come.
  void SizeLine(const std::string& l) {
    std::uint64_t size = 0;
    std::size_t k = 0;
    for (; k < l.size() && std::isxdigit(static_cast<unsigned char>(l[k])); ++k) {
      // Below 2^56 one more digit gives less than 2^60, so the multiplication cannot overflow.
      if (size >> 56) {  // no chunk is that large
        state = kError;
        return;
      }
      size = size * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(l[k]))
                                                       ? l[k] - '0'
                                                       : std::tolower(static_cast<unsigned char>(l[k])) - 'a' + 10);
    }
    while (k < l.size() && (l[k] == ' ' || l[k] == '\t')) ++k;
    if (k == 0 || (k < l.size() && l[k] != ';')) {
      state = kError;
      return;
    }
    left = size;
    state = size == 0 ? kTrailer : kData;
  }
};

// ---- CHttpSocket ----
CHttpSocket::CHttpSocket() : CHttpSocket(nullptr) {}

CHttpSocket::CHttpSocket(CPirateHttp* owner)
    : m_pOwner(owner), m_nCreatedMs(wincompat::SteadyMilliseconds()), m_sendBuffer(kBlock) {}

// Callers further up the stack hold a copy of this flag and can see from it that the object is
// gone.
CHttpSocket::~CHttpSocket() { *alive_ = false; }

// Copies the data, so the caller may release it at once. Answers 0 when everything was sent, the
// count still waiting when not, and -1 on refusal or a socket error.
int CHttpSocket::AsyncWrite(const void* data, unsigned long length) {
  if (length == 0 || !data) return 0;
  if (m_nUnsent > 0) return -1;  // the earlier write goes first
  // Rounding up to whole blocks adds at most kBlock, so the buffer size still fits an int.
  if (length > 0x7FFFFFFFul - kBlock) return -1;
  if (length > static_cast<unsigned long>(kBlock - 1)) {
    m_nSendBlocks = static_cast<int>(length / kBlock + 1);
    m_sendBuffer.assign(static_cast<std::size_t>(m_nSendBlocks) * kBlock, '\0');
  }
  std::memcpy(m_sendBuffer.data(), data, length);
  m_nUnsent = static_cast<int>(length);
  m_nSendOffset = 0;
  return static_cast<int>(AsyncSend());
}

unsigned long CHttpSocket::AsyncSend() {
  if (m_nUnsent > 0) {
    const int n = Send(m_sendBuffer.data() + m_nSendOffset, m_nUnsent);
    if (n < 0) {
      // A full socket is no failure: the bytes stay and LoopProcess tries again.
      if (GetLastError() != asyncsock::kWouldBlock) return 0xFFFFFFFFul;
      m_bBlocked = 1;
      return static_cast<unsigned long>(m_nUnsent);
    }
    if (n >= m_nUnsent) {
      m_nUnsent = 0;
      m_nSendOffset = 0;
      m_bBlocked = 0;
    } else {
      // The socket took what fitted: the rest goes at the next chance.
      m_nSendOffset += n;
      m_nUnsent -= n;
      m_bBlocked = 1;
    }
  }
  if (m_nUnsent == 0 && m_nSendBlocks != 0) {
    // The enlarged buffer goes back to one block, the size the next short write relies on.
    m_sendBuffer.assign(kBlock, '\0');
    m_sendBuffer.shrink_to_fit();
    m_nSendBlocks = 0;
  }
  return static_cast<unsigned long>(m_nUnsent);
}

void CHttpSocket::MyClose() {
  if (IsOpen()) ::shutdown(GetSocketHandle(), SHUT_RDWR);
  OnClose(0);
}

// Closes once and leaves the socket object in place; LoopProcess later reports the end and has the
// object deleted through Finish.
void CHttpSocket::OnClose(int) {
  if (!m_bOpen) return;
  m_bOpen = 0;
  CAsyncSocketEx::Close();  // nothing more is received
}

void CHttpSocket::OnConnect(int error) {
  if (error != 0) {
    MyClose();
    return;
  }
  if (m_pOwner) m_pOwner->SendRequest();
}

// Answers the index of the header's last byte in data, length when more is to come, or -1 when the
// header does not fit. With 5 as the answer the body starts at data + 6.
int CHttpSocket::GetResponseHeader(const char* data, int length) {
  if (m_bHeaderComplete) return length;
  for (int i = 0; i < length; ++i) {
    if (m_nHeaderLength >= kHeaderSize) return -1;
    m_szHeader[m_nHeaderLength++] = data[i];
    m_szHeader[m_nHeaderLength] = '\0';
    // Compared in the collected header, so an end split over two receives is found too.
    if (m_nHeaderLength >= 4 && std::memcmp(m_szHeader + m_nHeaderLength - 4, "\r\n\r\n", 4) == 0) {
      m_bHeaderComplete = 1;
      return i;
    }
  }
  return m_nHeaderLength >= kHeaderSize ? -1 : length;
}

int CHttpSocket::GetResponseLine(char* line, int size) {
  if (!m_bHeaderComplete || !line || size <= 0) return -1;
  if (m_nReadPos >= m_nHeaderLength) {
    m_nReadPos = 0;
    return -1;
  }
  int n = 0;
  while (m_nReadPos < m_nHeaderLength && n < size - 1) {
    const char c = m_szHeader[m_nReadPos++];
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n;
}

// Answers the value's length, 0 for an empty value and -1 for a missing field. The first match
// counts, and a value longer than size - 1 is cut.
int CHttpSocket::GetField(const char* name, char* value, int size) {
  if (!m_bHeaderComplete || !name || !*name || !value || size <= 0) return -1;
  const char* end = m_szHeader + m_nHeaderLength;
  const std::size_t len = std::strlen(name);
  // Fields begin after the status line, each at the start of a line.
  for (const char* p = static_cast<const char*>(std::memchr(m_szHeader, '\n', m_nHeaderLength)); p && p < end;
       p = static_cast<const char*>(std::memchr(p + 1, '\n', static_cast<std::size_t>(end - p - 1)))) {
    const char* line = p + 1;
    if (!StartsNoCase(line, end, name) || line + len >= end || line[len] != ':') continue;
    const char* v = line + len + 1;
    while (v < end && (*v == ' ' || *v == '\t')) ++v;
    const char* e = v;
    while (e < end && *e != '\r' && *e != '\n') ++e;
    const int n = static_cast<int>(std::min<std::ptrdiff_t>(e - v, size - 1));
    std::memcpy(value, v, static_cast<std::size_t>(n));
    value[n] = '\0';
    return n;
  }
  return -1;
}

// In "HTTP/1.1 200 OK" the code stands at 9 to 11, between the space at 8 and a space or carriage
// return at 12.
int CHttpSocket::GetServerState() {
  if (!m_bHeaderComplete || m_nHeaderLength < 13) return -1;
  const char* h = m_szHeader;
  if (std::memcmp(h, "HTTP/", 5) != 0 || h[8] != ' ' || (h[12] != ' ' && h[12] != '\r')) return -1;
  for (int i = 9; i <= 11; ++i)
    if (!std::isdigit(static_cast<unsigned char>(h[i]))) return -1;
  return (h[9] - '0') * 100 + (h[10] - '0') * 10 + (h[11] - '0');
}

// With neither chunks nor a length this stays false, and the body ends when the connection closes.
bool CHttpSocket::BodyComplete() const {
  if (chunked_) return dechunk_ && dechunk_->state == Dechunker::kDone;
  return m_nContentLength > 0 && m_nBodyReceived >= m_nContentLength;
}

void CHttpSocket::OnHeaderComplete() {
  const int state = GetServerState();
  m_nServerState = state < 0 ? 0 : state;
  char value[64];
  if (GetField("Transfer-Encoding", value, sizeof value) >= 0) {
    for (char* c = value; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (std::strstr(value, "chunked")) {
      chunked_ = true;
      dechunk_ = std::make_unique<Dechunker>();
    }
  }
  m_nContentLength = 0;
  // Chunked framing takes precedence over an announced length. A value such as "12,12" or 0 counts
  // as no length.
  if (!chunked_ && GetField("Content-Length", value, sizeof value) > 0) {
    char* end = nullptr;
    const long long n = std::strtoll(value, &end, 10);
    if (end != value && n > 0 && (*end == '\0' || *end == ' ')) m_nContentLength = n;
  }
}

bool CHttpSocket::Deliver(char* data, int length) {
  if (length <= 0) return true;
  m_nBodyReceived += length;
  if (!m_pOwner) return true;
  // ProcessData may delete this socket; the copy keeps the flag readable afterwards.
  std::shared_ptr<bool> alive = alive_;
  m_pOwner->ProcessData(data, length);
  return *alive;
}

bool CHttpSocket::Body(char* data, int length) {
  if (length <= 0) return true;
  if (chunked_) {
    std::shared_ptr<bool> alive = alive_;
    if (!dechunk_->Feed(data, length, [&](char* p, int n) { return Deliver(p, n); })) return false;
    if (dechunk_->state == Dechunker::kError) failed_ = true;
    return *alive;
  }
  // Bytes past the announced length are not this answer's.
  if (m_nContentLength > 0) {
    // With 10 announced and 8 received, 2 of 5 new bytes are passed on.
    const std::int64_t left = m_nContentLength - m_nBodyReceived;
    if (left <= 0) return true;
    length = static_cast<int>(std::min<std::int64_t>(length, left));
  }
  return Deliver(data, length);
}

void CHttpSocket::OnReceive(int) {
  char buf[kBlock];
  const int n = Receive(buf, sizeof buf);
  if (n <= 0) return;
  std::shared_ptr<bool> alive = alive_;
  if (m_bHeaderComplete) {
    if (!Body(buf, n)) return;
  } else {
    const int at = GetResponseHeader(buf, n);
    if (at < 0) {
      failed_ = true;  // a header that does not fit
      MyClose();
      return;
    }
    if (m_bHeaderComplete) {
      OnHeaderComplete();
      if (!Body(buf + at + 1, n - at - 1)) return;
    }
  }
  if (*alive && m_bOpen && (failed_ || BodyComplete())) MyClose();
}

// ---- CPirateHttp ----
CPirateHttp::CPirateHttp() = default;

CPirateHttp::~CPirateHttp() { CloseSocket(); }

void CPirateHttp::ProcessData(char* data, int length) {
  if (m_pReceiver) m_pReceiver->ProcessRecvData(data, length);
}

void CPirateHttp::OnFinishedDownload(int code) {
  if (m_pReceiver) m_pReceiver->OnFinishedDownload(code);
}

// Builds the GET request in m_szRequest, using m_nPort, which must be set before. Null with length
// 0 means refused, and the earlier request is then untouched. A line break in a piece would begin
// a header line of its own, so it is refused.
const char* CPirateHttp::FormatRequestHeader(const char* server, const char* object, long& length, const char* cookie,
                                             const char* referer, long rangeStart, long rangeEnd, int) {
  length = 0;
  if (!server || !object || HasLineBreak(server) || HasLineBreak(object) || HasLineBreak(cookie) ||
      HasLineBreak(referer))
    return nullptr;
  std::string r;
  r.reserve(kRequestSize);
  r.append("GET ").append(object).append(" HTTP/1.1\r\n");
  r.append("Host:").append(server);
  if (m_nPort != 80) r.append(":").append(std::to_string(m_nPort));
  r.append("\r\n");
  if (referer && *referer) r.append("Referer:").append(referer).append("\r\n");
  r.append("Accept:*/*\r\n");
  r.append("User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n");
  r.append("Connection:Close\r\n");
  if (cookie && *cookie) r.append("Cookie: ").append(cookie).append("\r\n");
  // Start 100 gives "bytes=100-", and with end 199 "bytes=100-199"; with start 0 no range is asked
  // for.
  if (rangeStart > 0) {
    r.append("Range: bytes=").append(std::to_string(rangeStart)).append("-");
    if (rangeEnd > rangeStart) r.append(std::to_string(rangeEnd));
    r.append("\r\n");
  }
  r.append("\r\n");
  if (r.size() >= sizeof m_szRequest) return nullptr;
  std::memcpy(m_szRequest, r.c_str(), r.size() + 1);
  length = static_cast<long>(r.size());
  return m_szRequest;
}

// The address and request are checked before the running transfer is closed, so a refused address
// leaves it going, with its port put back. A transfer that is replaced ends without a finish code.
int CPirateHttp::Download(const char* url) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!url || !AfxParseURL(url, service, server, object, port)) return 0;
  if (service != AFX_INET_SERVICE_HTTP) return 0;
  if (server.GetLength() >= static_cast<int>(sizeof m_szServer)) return 0;
  const int previousPort = m_nPort;
  m_nPort = port;
  long length = 0;
  if (!FormatRequestHeader(server, object, length)) {
    m_nPort = previousPort;
    return 0;
  }
  std::memcpy(m_szServer, server.GetString(), static_cast<std::size_t>(server.GetLength()) + 1);
  CloseSocket();
  return StartConnect();
}

int CPirateHttp::StartConnect() {
  m_pSocket = new CHttpSocket(this);
  if (!m_pSocket->Create(0, SOCK_STREAM, asyncsock::FD_ALL_EVENTS)) {
    m_pSocket->m_bOpen = 0;  // reported as a failure by LoopProcess
    return 0;
  }
  const std::string address = asyncsock::ResolveIPv4(m_szServer);
  if (!m_pSocket->Connect(address.c_str(), static_cast<unsigned>(m_nPort))) {
    m_pSocket->m_bOpen = 0;
    return 0;
  }
  return 1;
}

void CPirateHttp::CloseSocket() {
  if (!m_pSocket) return;
  // The count lets Finish notice a change of socket, and the pointer is cleared before Close so
  // that a nested call finds nothing to close.
  ++generation_;
  CHttpSocket* s = m_pSocket;
  m_pSocket = nullptr;
  s->Close();
  delete s;
}

int CPirateHttp::SendRequest(const char* data, long length) {
  if (!m_pSocket || !m_pSocket->m_bOpen || !m_pSocket->IsOpen()) return 0;
  if (!data) data = m_szRequest;
  if (length <= 0) length = static_cast<long>(std::strlen(data));
  // Noted because LoopProcess accepts status 206 only for a request with a range.
  m_pSocket->range_sent_ = HasRangeLine(data, length);
  m_pSocket->AsyncWrite(data, static_cast<unsigned long>(length));
  return 1;
}

void CPirateHttp::StopDownload() {
  CloseSocket();
  OnFinishedDownload(3);
}

unsigned long CPirateHttp::GetDownloadedSize() const {
  return m_pSocket ? static_cast<unsigned long>(m_pSocket->BodyReceived()) : 0;
}

unsigned long CPirateHttp::GetTotalSize() const {
  return m_pSocket ? static_cast<unsigned long>(m_pSocket->ContentLength()) : 0;
}

// The socket is still there while the handler runs, so the handler can read the sizes.
void CPirateHttp::Finish(int code) {
  const unsigned generation = generation_;
  OnFinishedDownload(code);
  // The handler may have started another download (which deleted this
  // socket; the new one may even have its address) or stopped this one.
  if (generation_ == generation) CloseSocket();
}

// Finish codes: 0 complete, 1 failed, 2 out of time, 4 an unwanted status; StopDownload gives 3.
// The socket may be deleted once Finish has run, so each branch returns straight after it.
void CPirateHttp::LoopProcess() {
  if (!m_pSocket) return;
  CHttpSocket& s = *m_pSocket;
  if (s.HeaderComplete()) {
    const int state = s.ServerState();
    if (state == 0) return Finish(1);  // no status line to read
    if (state != 200 && !(state == 206 && s.RangeSent())) return Finish(4);
  }
  if (s.Failed()) return Finish(1);
  // Without chunks or a length nothing can be known to be missing, so the complete header is
  // enough.
  const bool incomplete = !s.HeaderComplete() || (s.Chunked() ? !s.BodyComplete()
                                                              : s.ContentLength() > 0 && s.BodyReceived() < s.ContentLength());
  if (s.OpenFlag()) {
    // m_nTimeout is in seconds and counts from the socket's creation, so 30 covers connecting and
    // receiving within 30000 ms; 0 or less sets no limit.
    const bool expired =
        m_nTimeout > 0 && wincompat::SteadyMilliseconds() - s.CreatedMs() >= static_cast<std::int64_t>(m_nTimeout) * 1000;
    if (!expired) {
      if (s.Blocked()) s.AsyncSend();
      return;
    }
    return Finish(incomplete ? 2 : 0);
  }
  Finish(incomplete ? 1 : 0);
}

// ---- CHttpReceiveThread ----
IMPLEMENT_DYNCREATE(CHttpReceiveThread, CWinThread)

CHttpReceiveThread::CHttpReceiveThread() : m_pBuffer(new char[kBufferSize]) {}

CHttpReceiveThread::~CHttpReceiveThread() {
  delete m_pOwned;
  delete[] m_pBuffer;
}

// The thread owns the object: the earlier one is deleted here and the last in the destructor.
// Setting the same one again must not delete it.
void CHttpReceiveThread::SetOwnedObject(CObject* object) {
  if (object == m_pOwned) return;
  delete m_pOwned;
  m_pOwned = object;
}
