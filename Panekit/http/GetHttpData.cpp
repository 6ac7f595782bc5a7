#include "Panekit/http/GetHttpData.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fetch_internal.h"
#include "mfc/afxfile.h"
#include "mfc/afxinet.h"
#include "wincompat/Clock.h"

namespace {
std::atomic<std::size_t> g_memoryLimit{std::size_t{64} << 20};
std::atomic<DWORD> g_connectMs{30'000};
std::atomic<DWORD> g_receiveMs{30'000};
constexpr UINT kChunk = 262'144;
constexpr DWORD kPauseMs = 10;
// A body kept in memory without a known length grows by doubling up to
// this size, then straight to the memory limit.
constexpr std::size_t kSmallBody = std::size_t{1} << 20;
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

// ---- room in the in-memory forms ----
// The buffer of a body kept in memory never holds more than the limit, and
// no growth copies a large buffer into a larger one (which would hold both
// at once): a body with a length gets exactly that room at the start, one
// without doubles while small and then takes the limit's room in one step.
std::size_t NextRoom(std::size_t have, std::size_t need, std::size_t limit) {
  std::size_t next = std::max(need, have * 2);
  if (next > kSmallBody) next = limit;
  return std::min(next, limit);
}

// A new block of exactly n bytes (a string's own growth would double).
void ReserveExactly(std::string& s, std::size_t n) {
  std::string fresh;
  fresh.reserve(n);
  fresh.append(s);
  s.swap(fresh);
}
void ReserveExactly(CString& s, std::size_t n) {
  CString fresh;
  fresh.Preallocate(static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
  fresh.Append(s);
  s = std::move(fresh);
}

// Room for n more bytes within the limit, or false.
bool MakeRoom(std::string& s, std::size_t n, std::size_t limit) {
  if (n > limit - s.size()) return false;
  if (s.size() + n > s.capacity()) ReserveExactly(s, NextRoom(s.capacity(), s.size() + n, limit));
  return true;
}
bool MakeRoom(CString& s, std::size_t n, std::size_t limit) {
  const std::size_t size = static_cast<std::size_t>(s.GetLength());
  const std::size_t cap = static_cast<std::size_t>(s.GetAllocLength());
  if (n > limit - size) return false;
  if (size + n > cap) ReserveExactly(s, NextRoom(cap, size + n, limit));
  return true;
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
  // The download goes to a new file that takes the target's place only when
  // it succeeded (through a link: the file the link names); otherwise the
  // new file goes with `out`, and a file that was there stays as it was.
  mfc::FileReplacement out;
  if (!out.Begin(path)) return 3;
  const unsigned rc = Fetch(url, headers, cancel, false, [&](CHttpFile& f) {
    return ReadChunks(f, AnnouncedLength(f), [&](const char* p, UINT n) { return out.Write(p, n); });
  });
  if (rc != 0) return rc;
  return out.Commit() ? 0u : 3u;
}

unsigned FetchBytes(const CString& url, std::string& data, const char* headers, const std::atomic<bool>* cancel) {
  data.clear();
  if (url.IsEmpty()) return 2;
  const std::size_t limit = g_memoryLimit.load();
  const unsigned rc = Fetch(url, headers, cancel, false, [&](CHttpFile& f) {
    const ULONGLONG announced = AnnouncedLength(f);
    if (announced > limit) return 2u;
    if (announced > 0) ReserveExactly(data, static_cast<std::size_t>(announced));
    return ReadChunks(f, announced, [&](const char* p, UINT n) {
      if (!MakeRoom(data, n, limit)) return false;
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
    // The text is never longer than the body.
    const ULONGLONG announced = AnnouncedLength(f);
    if (announced > 0 && announced <= limit) ReserveExactly(content, static_cast<std::size_t>(announced));
    // Lines are read in bounded pieces, so that no line can outgrow the
    // limit; a "\r\n" split between two pieces is still one line break.
    char piece[4096];
    bool pendingCR = false;
    while (LPTSTR s = f.ReadString(piece, sizeof piece)) {
      std::size_t n = std::strlen(s);
      const bool eol = n > 0 && s[n - 1] == '\n';
      if (pendingCR && !(eol && n == 1)) {
        if (!MakeRoom(content, 1, limit)) return 2u;
        content.AppendChar('\r');
      }
      pendingCR = false;
      if (eol) {
        --n;
        if (n > 0 && s[n - 1] == '\r') --n;
      } else if (n > 0 && s[n - 1] == '\r') {
        --n;
        pendingCR = true;
      }
      if (!MakeRoom(content, n, limit)) return 2u;
      content.Append(s, static_cast<int>(n));
    }
    if (pendingCR) {
      if (!MakeRoom(content, 1, limit)) return 2u;
      content.AppendChar('\r');
    }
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
