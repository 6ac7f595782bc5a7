// Internet sessions over libcurl's multi interface: one easy handle per
// opened file, driven on the caller's thread in short polls so that the
// cancel flag and the silence timeout are looked at between them.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "mfc/afxinet.h"
#include "wincompat/Clock.h"

namespace mfc::inet {

// A session holds one of these and OpenURL copies it into each Transfer, so a later SetOption does
// not reach a file that is already open. The cancel member is copied as a pointer, so session and
// files look at the same flag.
struct SessionSettings {
  std::string agent;
  DWORD access = PRE_CONFIG_INTERNET_ACCESS;
  std::string proxy;
  DWORD connectMs = 30'000;
  DWORD receiveMs = 30'000;
  DWORD sendMs = 30'000;
  const std::atomic<bool>* cancel = nullptr;
  std::string trustFile;
};

namespace {
constexpr int kPollSliceMs = 20;        // the longest wait between looks at the flags
// OnBody tests this before it appends, so the unread bytes can pass the limit by up to one chunk.
constexpr std::size_t kPauseAt = 1 << 20;  // body bytes held before the transfer pauses
constexpr long kMaxRedirects = 5;

// curl_global_init has to run before other libcurl calls; call_once makes sessions built at the
// same time on several threads wait for the one that does it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The position must not be past the end of s, or the unsigned subtraction wraps and the length
// test passes.
bool StartsNoCase(const std::string& s, std::size_t at, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (s.size() - at < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Codes not listed end as ERROR_INTERNET_INTERNAL_ERROR; CheckDone keeps libcurl's own text in
// detail, so the cause can still be told.
DWORD MapError(CURLcode c) {
  switch (c) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}
}  // namespace

// One request with its libcurl handles, which it owns. libcurl is given the object's address for
// the callbacks and that of errbuf, so the object must stay where it is on the heap while the
// handles live; only the owning pointer may move. The callbacks fill it while Pump runs, and the
// read methods of CInternetFile empty it.
struct Transfer {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  SessionSettings settings;
  bool follow = true;
  char errbuf[CURL_ERROR_SIZE] = {};

  // The header of the latest answer (a redirect's or 100's is replaced by
  // the next one).
  std::string header;
  int status = 0;
  bool blockEnded = false;  // the latest answer's header is complete
  bool headerDone = false;  // ... and it is the final answer's
  bool connected = false;   // the connection is made: the silence counts

  // The unread bytes are those from bodyPos to the end of body. They stay readable after the
  // transfer has ended, because End touches only the libcurl objects.
  std::string body;  // received, not yet read
  std::size_t bodyPos = 0;
  bool paused = false;
  ULONGLONG bodyRead = 0;

  // Once this is set the handles are gone. With error at 0 the transfer ended normally, otherwise
  // error and detail say why not.
  bool done = false;
  DWORD error = 0;
  std::string detail;
  std::int64_t lastActivityMs = 0;

  ~Transfer() { End(); }

  // The easy handle leaves the multi handle before either is cleaned up, and the header list goes
  // last because libcurl uses it without copying it. The pointers are cleared so that the
  // destructor can call this again after an earlier end.
  void End() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headers) curl_slist_free_all(headers);
    easy = nullptr;
    multi = nullptr;
    headers = nullptr;
  }

  // Thrown as a pointer, as MFC code expects; the handler that catches it disposes of it with
  // Delete().
  [[noreturn]] void Throw(DWORD context) const {
    auto* e = new CInternetException(error ? error : ERROR_INTERNET_INTERNAL_ERROR, context);
    e->m_strDetail = detail.c_str();
    throw e;
  }

  // The first outcome stands and later ones are ignored. This frees the easy handle, so it must
  // not be called from inside a libcurl callback; Pump and CheckDone call it between libcurl
  // calls.
  void Fail(DWORD err, const char* why) {
    if (done) return;
    done = true;
    error = err;
    detail = why;
    End();
  }

  bool Cancelled() const { return settings.cancel && settings.cancel->load(std::memory_order_acquire); }

  // The value of a field of the final header (first occurrence), or false.
  bool Field(const char* name, std::string& value) const {
    const std::size_t n = std::strlen(name);
    std::size_t at = header.find('\n');  // skip the status line
    while (at != std::string::npos && at + 1 < header.size()) {
      const std::size_t line = at + 1;
      std::size_t end = header.find('\n', line);
      if (end == std::string::npos) end = header.size();
      // The colon must follow the name directly, so a search for "Location" does not stop at
      // "Location-Id: 7".
      if (StartsNoCase(header, line, name) && line + n < header.size() && header[line + n] == ':') {
        std::size_t v = line + n + 1;
        while (v < end && (header[v] == ' ' || header[v] == '\t')) ++v;
        // Trims the line end: for "Content-Length: 42\r\n" v is at the '4', e steps back over the
        // '\r', and the value is "42".
        std::size_t e = end;
        while (e > v && (header[e - 1] == '\r' || header[e - 1] == '\n' || header[e - 1] == ' ')) --e;
        value.assign(header, v, e - v);
        return true;
      }
      at = end;
    }
    return false;
  }

  // Lets CheckDone tell a body cut short of an announced length, which the caller can detect, from
  // one that broke off with no length given, which is a failure.
  bool HasLength() const {
    std::string v;
    return Field("Content-Length", v);
  }

  // libcurl hands over one complete header line per call, for each answer in turn: the status
  // line, the fields, then a blank line.
  void OnHeaderLine(const char* p, std::size_t n) {
    lastActivityMs = wincompat::SteadyMilliseconds();
    std::string line(p, n);
    // A status line starts a new answer and drops the header of the one before. "HTTP/1.1 301
    // Moved" gives 301, as atoi stops at the blank after the digits.
    if (line.rfind("HTTP/", 0) == 0) {
      header = line;
      blockEnded = false;
      status = 0;
      const std::size_t sp = line.find(' ');
      if (sp != std::string::npos) status = std::atoi(line.c_str() + sp + 1);
      return;
    }
    if (blockEnded) return;  // trailers of a chunked body
    header += line;
    if (line == "\r\n" || line == "\n") {
      blockEnded = true;
      // Known final at once unless libcurl goes on to a following answer.
      std::string loc;
      const bool interim = status >= 100 && status < 200;
      // While following, a 302 with a Location field is passed over, but a 302 without one is
      // final, since there is nowhere to go.
      const bool redirect = follow && status >= 300 && status < 400 && Field("Location", loc);
      if (!interim && !redirect) headerDone = true;
    }
  }

  std::size_t OnBody(const char* p, std::size_t n) {
    lastActivityMs = wincompat::SteadyMilliseconds();
    // libcurl discards the body of a redirect it follows, so body bytes show that the answer is
    // the final one.
    headerDone = true;
    // A refused chunk is not lost: libcurl keeps it and delivers it again after the transfer is
    // resumed. It must therefore not be appended here, or it would appear twice.
    if (body.size() - bodyPos >= kPauseAt) {
      paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // The space is reused only when everything has been read, so no unread bytes have to be moved.
    if (bodyPos > 0 && bodyPos == body.size()) {
      body.clear();
      bodyPos = 0;
    }
    body.append(p, n);
    return n;
  }

  void CheckDone() {
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      // Copied out first, because the message does not survive the removal of the handle in End.
      const CURLcode rc = m->data.result;
      // A body cut short of its announced length ends as it is: the
      // caller compares the counts.
      if (rc == CURLE_OK || (rc == CURLE_PARTIAL_FILE && HasLength())) {
        done = true;
        End();
      } else if (rc == CURLE_ABORTED_BY_CALLBACK && Cancelled()) {
        Fail(ERROR_INTERNET_OPERATION_CANCELLED, "cancelled");
      } else {
        // errbuf holds the more exact text when libcurl has written one; the general text for the
        // code is the fallback.
        const std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        Fail(MapError(rc), why.c_str());
      }
      // Both branches above have called End, so multi is null and must not be asked for another
      // message.
      return;
    }
  }

  // Runs the transfer until ready() holds or it has ended.
  void Pump(const std::function<bool()>& ready) {
    // ready() is tested before any network work, so buffered bytes are served without a wait, even
    // after a cancel. On return either ready() holds or done is set; callers then look at error to
    // tell a normal end from a failure.
    while (!done && !ready()) {
      if (Cancelled()) {
        Fail(ERROR_INTERNET_OPERATION_CANCELLED, "cancelled");
        return;
      }
      if (paused && body.size() - bodyPos < kPauseAt) {
        // Cleared before the resume, because curl_easy_pause may call BodyCb at once and that can
        // set it again. The clock is restarted too: time spent waiting for the caller to read is
        // not the server's silence.
        paused = false;
        lastActivityMs = wincompat::SteadyMilliseconds();
        curl_easy_pause(easy, CURLPAUSE_CONT);
        if (done) return;
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      CheckDone();
      if (done || ready()) return;
      // Silence counts once the connection is made (libcurl bounds the
      // connecting by the connect timeout).
      if (!connected) {
        curl_off_t us = 0;
        // The connect time stays 0 until the connection is made. Starting the clock here keeps a
        // slow connect, say 25 seconds, from being charged to the receive timeout.
        if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &us) == CURLE_OK && us > 0) {
          connected = true;
          lastActivityMs = wincompat::SteadyMilliseconds();
        }
      }
      // The limit is on the gap between arrivals and not on the whole transfer: each header line
      // or body chunk starts it anew. With 30000 a gap of 30001 ms fails. A value of 0 does not
      // mean unlimited; it fails after the first silent millisecond.
      if (connected && wincompat::SteadyMilliseconds() - lastActivityMs > static_cast<std::int64_t>(settings.receiveMs)) {
        Fail(ERROR_INTERNET_TIMEOUT, "no answer within the receive timeout");
        return;
      }
      // Returns early when a socket has something to do, so the slice bounds only the idle wait
      // and does not slow a running transfer.
      curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
    }
  }

  std::size_t Available() const { return body.size() - bodyPos; }
};

namespace {
std::size_t HeaderCb(char* p, std::size_t size, std::size_t n, void* ud) {
  static_cast<Transfer*>(ud)->OnHeaderLine(p, size * n);
  // Any other count would make libcurl abort the transfer.
  return size * n;
}
std::size_t BodyCb(char* p, std::size_t size, std::size_t n, void* ud) {
  // OnBody's result goes back unchanged, since CURL_WRITEFUNC_PAUSE has to reach libcurl as it is.
  return static_cast<Transfer*>(ud)->OnBody(p, size * n);
}
// Catches a cancel while libcurl is still inside curl_multi_perform. The nonzero result ends the
// transfer with CURLE_ABORTED_BY_CALLBACK, which CheckDone reports as cancelled.
int ProgressCb(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(ud)->Cancelled() ? 1 : 0;
}

bool SchemeAllowed(const char* url) {
  std::string u(url);
  return StartsNoCase(u, 0, "http://") || StartsNoCase(u, 0, "https://");
}
}  // namespace

}  // namespace mfc::inet

using mfc::inet::SessionSettings;
using mfc::inet::Transfer;

// ---- CInternetException ----
IMPLEMENT_DYNAMIC(CInternetException, CException)

BOOL CInternetException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  const char* what = "an internet operation failed";
  switch (m_dwError) {
    case ERROR_INTERNET_TIMEOUT: what = "the operation timed out"; break;
    case ERROR_INTERNET_INVALID_URL: what = "the URL is invalid"; break;
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: what = "the URL's scheme is not http or https"; break;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: what = "the server name could not be resolved"; break;
    case ERROR_INTERNET_OPERATION_CANCELLED: what = "the operation was cancelled"; break;
    case ERROR_INTERNET_CANNOT_CONNECT: what = "the connection to the server could not be made"; break;
    case ERROR_INTERNET_CONNECTION_ABORTED: what = "the connection was ended"; break;
    case ERROR_INTERNET_CONNECTION_RESET: what = "the connection was reset"; break;
    case ERROR_INTERNET_INVALID_CA: what = "the server's certificate could not be verified"; break;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: what = "the server's answer is invalid"; break;
    case ERROR_HTTP_REDIRECT_FAILED: what = "the redirection failed"; break;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: what = "the secure channel failed"; break;
    default: break;
  }
  // The text is cut to fit nMaxError and is still terminated. Codes without a case above show the
  // general wording with their number.
  std::snprintf(lpszError, nMaxError, "Internet error %u: %s", static_cast<unsigned>(m_dwError), what);
  return TRUE;
}

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError) {
  throw new CInternetException(dwError, dwContext);
}

// ---- CInternetFile ----
IMPLEMENT_DYNAMIC(CInternetFile, CFile)

CInternetFile::CInternetFile(std::unique_ptr<Transfer> transfer, LPCTSTR url, DWORD_PTR context)
    : transfer_(std::move(transfer)), m_strURL(url), m_dwContext(context) {}

CInternetFile::~CInternetFile() { CInternetFile::Close(); }

// Destroying the Transfer also breaks off a request whose body has not been read to the end.
// Afterwards Read throws and GetPosition gives 0.
void CInternetFile::Close() { transfer_.reset(); }

// Blocks until nCount bytes are there or the body ends, so a short count means the end. Bytes that
// arrived before a failure are used up first; the call that then finds none throws.
UINT CInternetFile::Read(void* lpBuf, UINT nCount) {
  if (!transfer_) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  Transfer& t = *transfer_;
  char* out = static_cast<char*>(lpBuf);
  UINT got = 0;
  while (got < nCount) {
    t.Pump([&] { return t.Available() > 0; });
    const std::size_t n = std::min<std::size_t>(t.Available(), nCount - got);
    if (n == 0) {
      if (t.error) t.Throw(m_dwContext);
      break;  // the end of the body
    }
    std::memcpy(out + got, t.body.data() + t.bodyPos, n);
    t.bodyPos += n;
    got += static_cast<UINT>(n);
  }
  t.bodyRead += got;
  return got;
}

// nMax includes the terminator, and the newline is kept. With nMax 10 the body "ab\ncd" gives
// "ab\n", then "cd", then null. An nMax of 1 has no room for a character and gives null as well.
LPTSTR CInternetFile::ReadString(LPTSTR pstr, UINT nMax) {
  if (!pstr || nMax == 0) return nullptr;
  if (!transfer_) AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  Transfer& t = *transfer_;
  UINT got = 0;
  bool eol = false;
  while (got + 1 < nMax && !eol) {
    t.Pump([&] { return t.Available() > 0; });
    if (t.Available() == 0) {
      if (t.error) t.Throw(m_dwContext);
      break;
    }
    const char* p = t.body.data() + t.bodyPos;
    // One byte is held back for the terminator: with nMax 10 and nothing copied yet, at most 9 are
    // taken.
    std::size_t n = std::min<std::size_t>(t.Available(), nMax - 1 - got);
    if (const void* nl = std::memchr(p, '\n', n)) {
      // Takes the line only up to its newline; what follows stays in the buffer for the next read.
      n = static_cast<const char*>(nl) - p + 1;
      eol = true;
    }
    std::memcpy(pstr + got, p, n);
    t.bodyPos += n;
    got += static_cast<UINT>(n);
  }
  pstr[got] = '\0';
  t.bodyRead += got;
  return got == 0 ? nullptr : pstr;
}

BOOL CInternetFile::ReadString(CString& rString) {
  rString.Empty();
  char piece[4096];
  bool any = false;
  // Lines longer than one piece are joined from parts of at most 4095 characters.
  while (LPTSTR s = ReadString(piece, sizeof piece)) {
    any = true;
    const std::size_t n = std::strlen(s);
    if (n > 0 && s[n - 1] == '\n') {
      rString.Append(s, static_cast<int>(n - 1));
      const int len = rString.GetLength();
      // Looks at the joined text and not at the piece, so a '\r' that ended the piece before is
      // removed too.
      if (len > 0 && rString[len - 1] == '\r') rString.Truncate(len - 1);
      return TRUE;
    }
    rString.Append(s, static_cast<int>(n));
  }
  // Tells a last line without a newline, which is TRUE, from the end of the body. An empty line
  // returns TRUE above with an empty string.
  return any ? TRUE : FALSE;
}

// The body is a stream that can only be read forward, so writing, seeking and resizing are
// refused.
void CInternetFile::Write(const void*, UINT) { AfxThrowNotSupportedException(); }
ULONGLONG CInternetFile::Seek(LONGLONG, UINT) { AfxThrowNotSupportedException(); }
void CInternetFile::SetLength(ULONGLONG) { AfxThrowNotSupportedException(); }
ULONGLONG CInternetFile::GetPosition() const { return transfer_ ? transfer_->bodyRead : 0; }

// The announced length, whatever has arrived so far. 0 stands for a missing field as well as for
// an empty body; QueryInfo can tell the two apart.
ULONGLONG CInternetFile::GetLength() const {
  std::string v;
  if (!transfer_ || !transfer_->Field("Content-Length", v)) return 0;
  return std::strtoull(v.c_str(), nullptr, 10);
}

// ---- CHttpFile ----
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD) const {
  str.Empty();
  if (!transfer_) return FALSE;
  const Transfer& t = *transfer_;
  // The number flag is taken off so that both overloads share one switch; the conversion is done
  // by the DWORD overload.
  const DWORD level = dwInfoLevel & ~HTTP_QUERY_FLAG_NUMBER;
  std::string v;
  switch (level) {
    case HTTP_QUERY_STATUS_CODE: {
      if (t.status <= 0) return FALSE;
      str.Format("%d", t.status);
      return TRUE;
    }
    case HTTP_QUERY_STATUS_TEXT: {
      const std::size_t eol = t.header.find_first_of("\r\n");
      const std::string line = t.header.substr(0, eol);
      std::size_t sp = line.find(' ');
      if (sp == std::string::npos) return FALSE;
      // The text begins after the second blank: "HTTP/1.1 404 Not Found" gives "Not Found". A line
      // that ends with the code gives an empty string and still TRUE.
      sp = line.find(' ', sp + 1);
      str = sp == std::string::npos ? "" : line.c_str() + sp + 1;
      return TRUE;
    }
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      str = t.header.c_str();
      return TRUE;
    case HTTP_QUERY_CONTENT_LENGTH:
      if (!t.Field("Content-Length", v)) return FALSE;
      break;
    case HTTP_QUERY_CONTENT_TYPE:
      if (!t.Field("Content-Type", v)) return FALSE;
      break;
    case HTTP_QUERY_LOCATION:
      if (!t.Field("Location", v)) return FALSE;
      break;
    default:
      return FALSE;
  }
  str = v.c_str();
  return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex) const {
  dwResult = 0;
  CString text;
  if (!QueryInfo(dwInfoLevel, text, lpdwIndex) || text.IsEmpty()) return FALSE;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // The whole text must be a number, so "text/html" fails. The sign is tested because strtoull
  // accepts "-1" and wraps it. 4294967296 does not fit a DWORD and fails too; GetLength can return
  // such a size.
  if (!end || *end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull) return FALSE;
  dwResult = static_cast<DWORD>(v);
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const {
  return QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, dwStatusCode);
}

// Taken from the URL the file was opened with, so a redirect that was followed does not change it.
CString CHttpFile::GetObject() const {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(m_strURL, service, server, object, port);
  return object;
}

// ---- CInternetSession ----
IMPLEMENT_DYNAMIC(CInternetSession, CObject)

CInternetSession::CInternetSession(LPCTSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCTSTR pstrProxyName,
                                   LPCTSTR, DWORD)
    : settings_(std::make_shared<SessionSettings>()), m_dwContext(dwContext) {
  mfc::inet::GlobalInit();
  settings_->agent = pstrAgent ? pstrAgent : "";
  settings_->access = dwAccessType;
  settings_->proxy = pstrProxyName ? pstrProxyName : "";
}

CInternetSession::~CInternetSession() { CInternetSession::Close(); }

// Only stops further OpenURL calls. Files already open own their Transfer and a copy of the
// settings, and can still be read.
void CInternetSession::Close() { closed_ = true; }

// Applies to files opened from now on. An unknown option returns FALSE and changes nothing.
BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue, DWORD) {
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: settings_->connectMs = dwValue; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: settings_->receiveMs = dwValue; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: settings_->sendMs = dwValue; return TRUE;
    default: return FALSE;
  }
}

BOOL CInternetSession::QueryOption(DWORD dwOption, DWORD& dwValue) const {
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: dwValue = settings_->connectMs; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: dwValue = settings_->receiveMs; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: dwValue = settings_->sendMs; return TRUE;
    default: return FALSE;
  }
}

// The flag is not owned and has to outlive both the session's use of it and the files opened with
// it. Null turns cancelling off.
void CInternetSession::SetCancelFlag(const std::atomic<bool>* flag) { settings_->cancel = flag; }
void CInternetSession::SetTrustFile(LPCTSTR pstrPemFile) { settings_->trustFile = pstrPemFile ? pstrPemFile : ""; }

// Runs the request on the calling thread until the final header is in, then returns a file whose
// reads fetch the remaining body. The caller owns that file. Failures are thrown and not returned
// as null.
CInternetFile* CInternetSession::OpenURL(LPCTSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCTSTR pstrHeaders,
                                         DWORD dwHeadersLength) {
  if (closed_) AfxThrowInternetException(dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (!pstrURL || !*pstrURL) AfxThrowInternetException(dwContext, ERROR_INTERNET_INVALID_URL);
  if (!mfc::inet::SchemeAllowed(pstrURL)) AfxThrowInternetException(dwContext, ERROR_INTERNET_UNRECOGNIZED_SCHEME);

  auto t = std::make_unique<Transfer>();
  t->settings = *settings_;
  t->follow = (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  t->easy = curl_easy_init();
  t->multi = curl_multi_init();
  // If only one of the handles was made, the Transfer's destructor frees it as the exception
  // leaves.
  if (!t->easy || !t->multi) AfxThrowInternetException(dwContext, ERROR_INTERNET_INTERNAL_ERROR);
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, pstrURL);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirect targets are held to the same schemes as the URL itself, which SchemeAllowed has
  // checked only for the first request.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t->follow ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, mfc::inet::kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!t->settings.trustFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t->settings.trustFile.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t->settings.connectMs));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &mfc::inet::HeaderCb);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &mfc::inet::BodyCb);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // Progress calls are off by default; without this ProgressCb would not run.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &mfc::inet::ProgressCb);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
  if (!t->settings.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, t->settings.agent.c_str());
  if (t->settings.access == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(e, CURLOPT_PROXY, "");
  // For access types other than these two the option stays unset, and libcurl looks for a proxy in
  // the environment variables.
  if (t->settings.access == INTERNET_OPEN_TYPE_PROXY) curl_easy_setopt(e, CURLOPT_PROXY, t->settings.proxy.c_str());
  if (pstrHeaders) {
    // A length of 0 or -1 means up to the terminator; a larger one than the string has is cut to
    // the string.
    const std::size_t len = (dwHeadersLength == 0 || dwHeadersLength == static_cast<DWORD>(-1))
                                ? std::strlen(pstrHeaders)
                                : std::min<std::size_t>(dwHeadersLength, std::strlen(pstrHeaders));
    const std::string all(pstrHeaders, len);
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      // Each line becomes one list entry without its line end: "A: 1\r\nB: 2" gives "A: 1" and "B:
      // 2". Empty lines are dropped.
      std::string line = all.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) t->headers = curl_slist_append(t->headers, line.c_str());
      at = end + 1;
    }
  }
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_multi_add_handle(t->multi, e);
  // Gives the silence clock a defined start before the first Pump.
  t->lastActivityMs = wincompat::SteadyMilliseconds();

  Transfer& tr = *t;
  tr.Pump([&] { return tr.headerDone; });
  // A transfer that ended on an answer it did not go past (a redirect that
  // was not followed after all) has that answer; a failure before the final
  // header throws, one after it is met by Read.
  if (!tr.headerDone && !(tr.done && !tr.error && tr.blockEnded && tr.status > 0)) {
    if (!tr.error) {
      tr.error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
      tr.detail = "no answer";
    }
    tr.Throw(dwContext);
  }
  // Only the pointer moves into the file. The Transfer keeps its address, so the callback data
  // given to libcurl above stays valid.
  return new CHttpFile(std::move(t), pstrURL, dwContext);
}
