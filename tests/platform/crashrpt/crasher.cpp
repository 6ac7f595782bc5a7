// A program that installs the crash reporter as the terminal does and then
// crashes the way its argument says: segv, thread-segv, two-threads, abort, fpe,
// overflow (a stack overflow on the main thread), or wait-segv (says
// "installed" on stdout, waits for a byte or the end of stdin, then faults).
// Literals are GBK.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>

#include "crashrpt/CrashRpt.h"

extern "C" __attribute__((noinline, visibility("default"))) void zelv_crash_here() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
extern "C" __attribute__((noinline, visibility("default"))) int zelv_recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return zelv_recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  crashrpt::InstallRecord r;
  std::memset(&r, 0, sizeof r);
  r.size = sizeof r;
  r.appName = "CZelvaneApp";
  r.appVersion = "2.0.160504_1";
  r.recipient = "";
  r.subject = "软件崩溃反馈信息";
  r.flags = crashrpt::kHandleAll | crashrpt::kNoSend | crashrpt::kRestart;
  r.dumpType = crashrpt::kFullMemoryDump;
  r.reportFolder = "./CrashRptDmp";
  if (crashrpt::install(&r) != 0) {
    char text[256];
    crashrpt::lastError(text, sizeof text);
    std::fprintf(stderr, "install failed: %s\n", text);
    return 3;
  }
  const char* mode = argc > 1 ? argv[1] : "";
  if (!std::strcmp(mode, "segv")) {
    zelv_crash_here();
  } else if (!std::strcmp(mode, "thread-segv")) {
    std::thread t([] {
      pthread_setname_np(pthread_self(), "crash-worker");
      zelv_crash_here();
    });
    t.join();
  } else if (!std::strcmp(mode, "two-threads")) {
    // Two threads fault together: one report, then the process ends.
    std::atomic<bool> go{false};
    auto crash = [&go] {
      pthread_setname_np(pthread_self(), "crash-worker");
      while (!go.load()) {
      }
      zelv_crash_here();
    };
    std::thread a(crash), b(crash);
    go.store(true);
    a.join();
    b.join();
  } else if (!std::strcmp(mode, "abort")) {
    std::abort();
  } else if (!std::strcmp(mode, "fpe")) {
    volatile int zero = 0;
    std::printf("%d\n", 100 / zero);
  } else if (!std::strcmp(mode, "wait-segv")) {
    std::fputs("installed\n", stdout);
    std::fflush(stdout);
    char go = 0;
    (void)::read(0, &go, 1);
    zelv_crash_here();
  } else if (!std::strcmp(mode, "overflow")) {
    return zelv_recurse(0);
  }
  return 0;
}
