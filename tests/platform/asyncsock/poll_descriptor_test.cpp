// zelv-sanitize: asan tsan
// The loop's poll descriptor, by which another event loop (the desktop's)
// waits for this one: readable exactly while the loop has work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "asyncsock/EventLoop.h"

using asyncsock::EventLoop;

namespace {

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // poll returns the number of ready descriptors, so 1 rules out both a timeout (0) and an error
  // (-1).
  return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

struct Reader : asyncsock::IoHandler {
  int fd = -1;
  int seen = 0;
  // Reads until the pipe is empty, since leftover bytes would keep the descriptor readable after
  // the pass. The pipe is non-blocking, so the final read fails instead of hanging.
  void OnIoEvent(std::uint32_t) override {
    char b[16];
    while (::read(fd, b, sizeof b) > 0) ++seen;
  }
};

TEST(EventLoopPollDescriptor, ReadableWhileWorkWaitsAndQuietAfterAPass) {
  auto loop = EventLoop::Current();
  const int fd = loop->PollDescriptor();
  ASSERT_GE(fd, 0);
  int pipefd[2];
  ASSERT_EQ(0, ::pipe2(pipefd, O_NONBLOCK | O_CLOEXEC));
  Reader reader;
  reader.fd = pipefd[0];
  const auto token = loop->Register(pipefd[0], EPOLLIN, &reader);
  ASSERT_NE(0u, token);
  int posted = 0, fired = 0;
  struct Case {
    const char* what;
    std::function<void()> make;  // makes work for the loop
    std::function<bool()> done;  // the pass handled it
  };
  const Case cases[] = {
      {"a post from another thread",
       [&] { std::thread([&] { loop->Post([&] { ++posted; }); }).join(); }, [&] { return posted == 1; }},
      {"a registered descriptor", [&] { ASSERT_EQ(1, ::write(pipefd[1], "x", 1)); },
       [&] { return reader.seen == 1; }},
      {"a timer falling due", [&] { loop->AddTimer(1, false, [&] { ++fired; }); }, [&] { return fired == 1; }},
  };
  // Clears work left over from the setup, so the first case starts from a quiet descriptor.
  loop->RunOnce(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Readable(fd, 0));
    c.make();
    // The long bound matters for the timer, which falls due only after 1 ms; the wait ends as soon
    // as the descriptor turns readable.
    EXPECT_TRUE(Readable(fd, 10'000));
    // A single pass without waiting must handle the work completely, or the descriptor would still
    // be readable below.
    loop->RunOnce(0);
    EXPECT_TRUE(c.done());
    EXPECT_FALSE(Readable(fd, 0));
  }
  // The loop was given a pointer to the local reader, so the registration ends before the pipe is
  // closed and reader goes out of scope.
  loop->Unregister(token);
  ::close(pipefd[0]);
  ::close(pipefd[1]);
}

}  // namespace
