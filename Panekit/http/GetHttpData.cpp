#include "Panekit/http/GetHttpData.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fetch_internal.h"
#include "mfc/afxinet.h"
#include "wincompat/Clock.h"

namespace {
std::atomic<std::size_t> g_memoryLimit{std::size_t{64} << 20};
std::atomic<DWORD> g_connectMs{30'000};
std::atomic<DWORD> g_receiveMs{30'000};
constexpr UINT kChunk = 262'144;
constexpr DWORD kPauseMs = 10;
const char kDefaultHeaders[] = "Accept:*/*\r\nConnection:Close\r\n";

// Opens the URL in a session of its own and hands the answer to body() when
// its status is 200. Any other status, and every exception of the session
// or of a file, gives 2.
template <class Body>
unsigned Fetch(const CString& url, const char* headers, const std::atomic<bool>* cancel, bool text, Body body) {
  try {
    CInternetSession session("", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr);
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, g_connectMs.load());
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, g_receiveMs.load());
    session.SetCancelFlag(cancel);
    const DWORD flags =
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_DONT_CACHE | (text ? INTERNET_FLAG_TRANSFER_ASCII : INTERNET_FLAG_TRANSFER_BINARY);
    std::unique_ptr<CHttpFile> file(static_cast<CHttpFile*>(
        session.OpenURL(url, 1, flags, headers ? headers : kDefaultHeaders, static_cast<DWORD>(-1))));
    bool ok = false;
    if (text) {
      DWORD code = 0;
      ok = file->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, code) && code == 200;
    } else {
      CString code;
      ok = file->QueryInfo(HTTP_QUERY_STATUS_CODE, code) && code == "200";
    }
    const unsigned rc = ok ? body(*file) : 2u;
    file->Close();
    session.Close();
    return rc;
  } catch (CException* e) {
    e->Delete();
    return 2;
  }
}

ULONGLONG AnnouncedLength(CHttpFile& f) {
  CString text;
  if (!f.QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text)) return 0;
  return std::strtoull(text, nullptr, 10);
}

// The body in chunks to sink(bytes, n); a sink that answers false stops the
// fetch with 2. Then 4 when a length was announced and another arrived.
template <class Sink>
unsigned ReadChunks(CHttpFile& f, ULONGLONG announced, Sink sink) {
  std::vector<char> buf(kChunk);
  ULONGLONG total = 0;
  while (UINT n = f.Read(buf.data(), kChunk)) {
    if (!sink(buf.data(), n)) return 2;
    total += n;
    Sleep(kPauseMs);
  }
  return (announced != 0 && announced != total) ? 4 : 0;
}
}  // namespace

namespace panekit_http {

unsigned FetchToFile(const CString& url, const CString& path, const char* headers, const std::atomic<bool>* cancel) {
  if (url.IsEmpty()) return 2;
  if (path.IsEmpty()) return 3;
  CFile out;
  if (!out.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary)) return 3;
  return Fetch(url, headers, cancel, false, [&](CHttpFile& f) {
    return ReadChunks(f, AnnouncedLength(f), [&](const char* p, UINT n) {
      out.Write(p, n);
      return true;
    });
  });
}

unsigned FetchBytes(const CString& url, std::string& data, const char* headers, const std::atomic<bool>* cancel) {
  data.clear();
  if (url.IsEmpty()) return 2;
  const std::size_t limit = g_memoryLimit.load();
  const unsigned rc = Fetch(url, headers, cancel, false, [&](CHttpFile& f) {
    const ULONGLONG announced = AnnouncedLength(f);
    if (announced > limit) return 2u;
    return ReadChunks(f, announced, [&](const char* p, UINT n) {
      if (n > limit - data.size()) return false;
      data.append(p, n);
      return true;
    });
  });
  if (rc != 0) {
    data.clear();
    data.shrink_to_fit();
  }
  return rc;
}

unsigned FetchText(const CString& url, CString& content, const char* headers, const std::atomic<bool>* cancel) {
  content.Empty();
  if (url.IsEmpty()) return 2;
  const std::size_t limit = g_memoryLimit.load();
  const unsigned rc = Fetch(url, headers, cancel, true, [&](CHttpFile& f) {
    // Lines are read in bounded pieces, so that no line can outgrow the
    // limit; a "\r\n" split between two pieces is still one line break.
    char piece[4096];
    bool pendingCR = false;
    while (LPTSTR s = f.ReadString(piece, sizeof piece)) {
      std::size_t n = std::strlen(s);
      const bool eol = n > 0 && s[n - 1] == '\n';
      if (pendingCR && !(eol && n == 1)) content.AppendChar('\r');
      pendingCR = false;
      if (eol) {
        --n;
        if (n > 0 && s[n - 1] == '\r') --n;
      } else if (n > 0 && s[n - 1] == '\r') {
        --n;
        pendingCR = true;
      }
      if (n > limit - static_cast<std::size_t>(content.GetLength())) return 2u;
      content.Append(s, static_cast<int>(n));
    }
    if (pendingCR) content.AppendChar('\r');
    return 0u;
  });
  if (rc != 0) {
    content.Empty();
    content.FreeExtra();
  }
  return rc;
}

}  // namespace panekit_http

CGetHttpData::~CGetHttpData() = default;

unsigned CGetHttpData::GetFile(CString url, CString filePath, const char* headers) {
  return panekit_http::FetchToFile(url, filePath, headers, nullptr);
}

unsigned CGetHttpData::GetFile(CString url, std::string& data, const char* headers) {
  return panekit_http::FetchBytes(url, data, headers, nullptr);
}

unsigned CGetHttpData::GetContent(CString url, CString& content, const char* headers) {
  return panekit_http::FetchText(url, content, headers, nullptr);
}

void CGetHttpData::SetMemoryLimit(std::size_t bytes) { g_memoryLimit.store(bytes); }
std::size_t CGetHttpData::GetMemoryLimit() { return g_memoryLimit.load(); }

void CGetHttpData::SetTimeouts(DWORD connectMs, DWORD receiveMs) {
  g_connectMs.store(connectMs);
  g_receiveMs.store(receiveMs);
}
