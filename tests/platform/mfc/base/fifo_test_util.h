// A FIFO for the tests of readers that must refuse it, and a bounded wait
// for a call that opens it: a call that blocks fails its test instead of
// hanging the suite.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace fifo_test {

// Makes a FIFO at path (removed again at the end of the scope).
class Fifo {
 public:
  explicit Fifo(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
  ~Fifo() { ::unlink(path_.c_str()); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  bool made() const { return made_; }
  const std::string& path() const { return path_; }
  bool StillAFifo() const {
    struct stat st {};
    return ::lstat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }

 private:
  std::string path_;
  bool made_ = false;
};

// Runs call on a thread of its own and waits for it at most ten seconds;
// true when it returned in that time. A call still blocked on the FIFO is
// then released (a writer opens the FIFO and closes it, so the reader sees
// its end) and joined.
inline bool ReturnsWithoutBlocking(const Fifo& fifo, const std::function<void()>& call) {
  std::promise<void> done;
  std::future<void> returned = done.get_future();
  std::thread t([&] {
    call();
    done.set_value();
  });
  const bool quick = returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  while (returned.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const int fd = ::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  t.join();
  return quick;
}

}  // namespace fifo_test
