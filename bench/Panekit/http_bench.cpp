// Download throughput against the loopback HTTP server: batches of the
// download class on one and five workers, with the reader's 10 ms pause
// after each 256 KiB chunk and without it; the internet session read
// directly; and the floor, a plain recv loop over the same answer (once
// dropping the bytes, as the session read does, once keeping them in a
// string, as the byte fetches do).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "Panekit/http/GetHttpData.h"
#include "asyncsock/EventLoop.h"
#include "mfc/afxinet.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "wincompat/Clock.h"

namespace {

constexpr std::size_t kBody = 4 << 20;
constexpr UINT kDone = WM_APP + 1;

inet_test::HttpTestServer& Server() {
  static auto* server = [] {
    // One large block taken and given back first: the allocator then keeps
    // such blocks instead of mapping fresh pages for each, so that whichever
    // benchmark runs first does not pay alone for first touches.
    {
      std::string warm(2 * kBody, 'w');
      benchmark::DoNotOptimize(warm.data());
    }
    auto* s = new inet_test::HttpTestServer;
    s->Route("/body", inet_test::Reply::Ok(inet_test::Pattern(kBody)));
    return s;
  }();
  return *server;
}

// The real clock without the sleeps: the pause after each chunk costs nothing.
class NoPauseClock : public wincompat::SystemClock {
 public:
  void SleepMs(std::uint32_t) override {}
};

// Runs fn on n threads at once and waits for all of them.
template <class Fn>
void OnThreads(int n, Fn fn) {
  std::vector<std::thread> ts;
  for (int i = 0; i < n; ++i) ts.emplace_back(fn);
  for (auto& t : ts) t.join();
}

// The floor: connect, send the same request, recv until the server closes;
// with keep, every byte is appended to a string.
std::size_t PlainRecv(unsigned port, bool keep) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(static_cast<std::uint16_t>(port));
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::size_t total = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) {
    const std::string req = "GET /body HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept:*/*\r\nConnection:Close\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::vector<char> buf(262'144);
    std::string kept;
    ssize_t n;
    while ((n = ::recv(fd, buf.data(), buf.size(), 0)) > 0) {
      total += static_cast<std::size_t>(n);
      if (keep) kept.append(buf.data(), static_cast<std::size_t>(n));
    }
    benchmark::DoNotOptimize(kept.data());
  }
  ::close(fd);
  return total;
}

void BM_RecvFloor(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const bool keep = state.range(1) != 0;
  const unsigned port = Server().Port();
  for (auto _ : state) {
    std::atomic<std::size_t> bytes{0};
    OnThreads(workers, [&] { bytes += PlainRecv(port, keep); });
    if (bytes < workers * kBody) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * workers * kBody);
}

void BM_InternetSessionRead(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const std::string url = Server().Url("/body");
  for (auto _ : state) {
    std::atomic<std::size_t> bytes{0};
    OnThreads(workers, [&] {
      CInternetSession session;
      std::unique_ptr<CInternetFile> f(session.OpenURL(url.c_str(), 1, INTERNET_FLAG_TRANSFER_BINARY));
      std::vector<char> buf(262'144);
      while (UINT n = f->Read(buf.data(), static_cast<UINT>(buf.size()))) bytes += n;
    });
    if (bytes < workers * kBody) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * workers * kBody);
}

// One fetch into bytes on the calling thread (no worker, no window).
void BM_GetHttpDataBytes(benchmark::State& state) {
  NoPauseClock noPause;
  std::unique_ptr<wincompat::ScopedClock> scope;
  if (state.range(0) == 0) scope = std::make_unique<wincompat::ScopedClock>(&noPause);
  const CString url = Server().Url("/body").c_str();
  CGetHttpData http;
  for (auto _ : state) {
    std::string data;
    if (http.GetFile(url, data) != 0 || data.size() != kBody) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBody);
}

int g_done = 0;
LRESULT CALLBACK DoneProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kDone) {
    ++g_done;
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

// The whole road: a batch per worker into bytes, each worker notifying the
// window on this thread when its item is in.
void BM_HttpDownFiles(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const bool pause = state.range(1) != 0;
  NoPauseClock noPause;
  std::unique_ptr<wincompat::ScopedClock> scope;
  if (!pause) scope = std::make_unique<wincompat::ScopedClock>(&noPause);
  WNDCLASS wc{};
  wc.lpfnWndProc = DoneProc;
  wc.lpszClassName = "BenchDoneWnd";
  ::RegisterClass(&wc);
  HWND hwnd = ::CreateWindowEx(0, "BenchDoneWnd", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const CString url = Server().Url("/body").c_str();
  auto loop = asyncsock::EventLoop::Current();
  for (auto _ : state) {
    CHttpDownFiles files;
    files.SetParam(hwnd, kDone, 0, 0);
    g_done = 0;
    for (int i = 0; i < workers; ++i) files.DownData(url, E_DOWNDATA_BYTES);
    while (g_done < workers) {
      mfc::testing::Pump();
      if (g_done < workers) loop->RunOnce(1);
    }
    for (int i = 0; i < workers; ++i) {
      SDownDataItem item;
      if (!files.GetItem(i, 0, item) || item.result != 0 || item.data.size() != kBody) state.SkipWithError("failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * workers * kBody);
  ::DestroyWindow(hwnd);
}

BENCHMARK(BM_RecvFloor)
    ->ArgNames({"workers", "keep"})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Args({5, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternetSessionRead)->Arg(1)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHttpDataBytes)->ArgName("pause")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpDownFiles)
    ->ArgNames({"workers", "pause"})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Args({5, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
