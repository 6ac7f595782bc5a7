// Internet sessions over libcurl: CInternetSession, OpenURL, CHttpFile and
// CInternetException, and the URL parser AfxParseURL.
//
// What a session fetches: http and https only, for the request and for every
// redirect (at most 5 are followed; INTERNET_FLAG_NO_AUTO_REDIRECT follows
// none). Other schemes (ftp, file, ...) throw ERROR_INTERNET_UNRECOGNIZED_SCHEME.
// TLS certificates and host names are always verified, against the system's
// trust store (or the session's trust file). Chunked bodies arrive decoded.
//
// Timeouts (SetOption): INTERNET_OPTION_CONNECT_TIMEOUT bounds the
// connection, INTERNET_OPTION_RECEIVE_TIMEOUT the silence while an answer is
// awaited or read (counted on the clock seam's monotonic reading). Both in
// milliseconds, 30 seconds unless set.
//
// OpenURL returns once the final answer's header is in: an answer with any
// status is a file (query its status); a failure to get one (no connection,
// a timeout, a refused scheme or redirect, a certificate that does not
// verify, the session's cancel flag) throws CInternetException*. Read then
// gives the body; an answer that ends before its announced Content-Length
// simply ends (the caller compares the counts, as WinInet's callers do); any
// other broken body (a cut chunked body, a timeout, the cancel flag) throws.
//
// A file belongs to the thread that opened it. Sessions on different threads
// are independent.
#pragma once
#include <atomic>
#include <memory>

#include "mfc/afxfile.h"
#include "mfc/afxobj.h"
#include "mfc/afxstr.h"
#include "mfc/wintypes.h"

typedef WORD INTERNET_PORT;

// ---- access types of a session ----
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // the environment's proxy settings
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = INTERNET_OPEN_TYPE_PRECONFIG;
constexpr DWORD LOCAL_INTERNET_ACCESS = INTERNET_OPEN_TYPE_DIRECT;
constexpr DWORD CERN_PROXY_INTERNET_ACCESS = INTERNET_OPEN_TYPE_PROXY;

// ---- OpenURL flags (those without an effect here are accepted) ----
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_DONT_CACHE = 0x04000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_TRANSFER_ASCII = 0x00000001;
constexpr DWORD INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;
constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;

// ---- session options (milliseconds) ----
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// ---- QueryInfo levels ----
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_LOCATION = 33;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD HTTP_STATUS_OK = 200;
constexpr DWORD HTTP_STATUS_PARTIAL_CONTENT = 206;
constexpr DWORD HTTP_STATUS_NOT_FOUND = 404;

// ---- errors (CInternetException::m_dwError) ----
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;

class CInternetException : public CException {
  DECLARE_DYNAMIC(CInternetException)
 public:
  explicit CInternetException(DWORD dwError = 0, DWORD_PTR dwContext = 0)
      : m_dwError(dwError), m_dwContext(dwContext) {}
  // "Internet error NNNNN: <what happened>".
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  DWORD m_dwError;
  DWORD_PTR m_dwContext;
  CString m_strDetail;  // libcurl's own words, for logs
};

[[noreturn]] void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

namespace mfc::inet {
struct Transfer;
struct SessionSettings;
}  // namespace mfc::inet

// A file of an answer: Read, ReadString and Close. Not seekable, not writable.
class CInternetFile : public CFile {
  DECLARE_DYNAMIC(CInternetFile)
 public:
  ~CInternetFile() override;

  // The body's next bytes, 0 at its end.
  UINT Read(void* lpBuf, UINT nCount) override;
  // The next line without its line break ("\n" or "\r\n"); FALSE at the end
  // of the body when nothing was left.
  virtual BOOL ReadString(CString& rString);
  // At most nMax - 1 bytes of the next line with its "\n" kept (as text
  // files give it), NUL-ended; null at the end of the body.
  virtual LPTSTR ReadString(LPTSTR pstr, UINT nMax);
  void Write(const void* lpBuf, UINT nCount) override;  // throws (not supported)
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;    // throws (not supported)
  ULONGLONG GetPosition() const override;                // body bytes read so far
  ULONGLONG GetLength() const override;                  // the announced length, 0 without one
  void SetLength(ULONGLONG) override;                    // throws (not supported)
  void Flush() override {}
  // Ends the transfer (an unread rest is dropped); never throws.
  void Close() override;
  void Abort() override { Close(); }
  CString GetFilePath() const override { return m_strURL; }
  CString GetFileURL() const { return m_strURL; }
  DWORD_PTR GetContext() const { return m_dwContext; }

 protected:
  CInternetFile(std::unique_ptr<mfc::inet::Transfer> transfer, LPCTSTR url, DWORD_PTR context);
  std::unique_ptr<mfc::inet::Transfer> transfer_;
  CString m_strURL;
  DWORD_PTR m_dwContext;
};

class CHttpFile : public CInternetFile {
  DECLARE_DYNAMIC(CHttpFile)
 public:
  // A header of the answer as text: HTTP_QUERY_STATUS_CODE ("200"),
  // HTTP_QUERY_STATUS_TEXT ("OK"), HTTP_QUERY_CONTENT_LENGTH, _CONTENT_TYPE,
  // _LOCATION (of the final answer) or HTTP_QUERY_RAW_HEADERS_CRLF (the whole
  // header). FALSE (and an empty string) when the answer has no such field.
  BOOL QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex = nullptr) const;
  // The same as a number: the level with HTTP_QUERY_FLAG_NUMBER (or without);
  // FALSE when the field is absent or not a number below 2^32.
  BOOL QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex = nullptr) const;
  BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
  CString GetVerb() const { return "GET"; }
  CString GetObject() const;

 private:
  friend class CInternetSession;
  using CInternetFile::CInternetFile;
};

class CInternetSession : public CObject {
  DECLARE_DYNAMIC(CInternetSession)
 public:
  // An empty or null agent sends no User-Agent. PRE_CONFIG_INTERNET_ACCESS
  // takes the proxy from the environment (http_proxy, https_proxy, no_proxy),
  // INTERNET_OPEN_TYPE_DIRECT uses none, INTERNET_OPEN_TYPE_PROXY the given
  // one. The bypass list and the flags are kept and have no effect.
  explicit CInternetSession(LPCTSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                            DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCTSTR pstrProxyName = nullptr,
                            LPCTSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  ~CInternetSession() override;

  // A GET of the URL with the given request headers (lines ended by "\r\n";
  // a length of 0 or -1 means up to the NUL). The caller deletes the file
  // (it derives from CHttpFile). Throws CInternetException* (see above).
  CInternetFile* OpenURL(LPCTSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                         LPCTSTR pstrHeaders = nullptr, DWORD dwHeadersLength = 0);
  BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
  BOOL QueryOption(DWORD dwOption, DWORD& dwValue) const;
  // Files already opened live on; a closed session opens no more.
  virtual void Close();
  DWORD_PTR GetContext() const { return m_dwContext; }

  // Our own: while the flag reads true, every transfer of this session ends
  // at once (OpenURL and Read throw ERROR_INTERNET_OPERATION_CANCELLED), also
  // one waiting on a silent server. The flag must outlive the session's files.
  void SetCancelFlag(const std::atomic<bool>* flag);
  // Our own: a PEM file of certificates to trust instead of the system's.
  void SetTrustFile(LPCTSTR pstrPemFile);

 private:
  std::shared_ptr<mfc::inet::SessionSettings> settings_;
  DWORD_PTR m_dwContext;
  bool closed_ = false;
};

// ---- URL parsing ----
constexpr DWORD AFX_INET_SERVICE_FTP = 1;
constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
constexpr DWORD AFX_INET_SERVICE_HTTPS = 4;
constexpr DWORD AFX_INET_SERVICE_FILE = 5;
constexpr DWORD AFX_INET_SERVICE_GOPHER = 2;
constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr INTERNET_PORT INTERNET_DEFAULT_GOPHER_PORT = 70;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Splits "scheme://[user[:password]@]server[:port][/object]" into its
// service (case-insensitive scheme: http, https, ftp, gopher, file; any other
// gives AFX_INET_SERVICE_UNK), server, object (the path with its query,
// "/" when the URL has none; a "#fragment" is dropped) and port (the
// service's default when none is given). FALSE for a URL without "://", an
// empty server, or a port that is not a number from 1 to 65535; also for an
// unknown scheme (its parts are still filled in).
BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort);
