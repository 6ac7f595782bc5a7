// For tests: records every failed assertion while alive (any thread).
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "wincompat/Assert.h"

namespace wincompat {

// The handler is a plain function pointer without a context argument, so the list and its mutex
// are static and shared by all recorders. Constructing a second one empties the first one's
// entries, and nested ones must end in reverse order to restore the right handler.
class AssertRecorder {
 public:
  struct Entry {
    std::string condition;
    std::string file;
    int line;
  };
  AssertRecorder() : prev_(SetAssertHandler(&Record)) {
    std::lock_guard<std::mutex> l(Mutex());
    Entries().clear();
  }
  ~AssertRecorder() { SetAssertHandler(prev_); }
  AssertRecorder(const AssertRecorder&) = delete;
  AssertRecorder& operator=(const AssertRecorder&) = delete;

  std::vector<Entry> entries() const {
    std::lock_guard<std::mutex> l(Mutex());
    return Entries();
  }
  std::size_t count() const { return entries().size(); }
  bool saw(const std::string& condition) const {
    // Loops over a copy, so the lock is not held while comparing.
    for (auto& e : entries())
      if (e.condition == condition) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> l(Mutex());
    Entries().clear();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<Entry>& Entries() {
    static std::vector<Entry> e;
    return e;
  }
  static void Record(const char* c, const char* f, int line) {
    std::lock_guard<std::mutex> l(Mutex());
    // Copies both texts into strings, so entries do not depend on the caller's pointers.
    Entries().push_back({c, f, line});
  }
  AssertHandler prev_;
};

}  // namespace wincompat
