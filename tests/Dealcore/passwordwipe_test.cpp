// zelv-sanitize: asan
// No copy of a password that a connection's information is handed or holds
// goes back to the heap readable. This program replaces operator new and
// delete: while a test watches, every block handed back on its thread is
// searched before it is freed (the block is still the program's, so the
// search reads no freed memory).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"

namespace {

// The texts a test looks for in the blocks freed on its thread, and the
// first one found.
struct Watch {
  std::vector<const char*> secrets;
  const char* found = nullptr;
};
thread_local Watch* t_watch = nullptr;

void Search(void* block) {
  Watch* w = t_watch;
  if (block == nullptr || w == nullptr || w->found != nullptr) return;
  const std::size_t size = ::malloc_usable_size(block);
  for (const char* s : w->secrets)
    if (::memmem(block, size, s, std::strlen(s)) != nullptr) w->found = s;
}

// Watches the blocks freed on this thread while it lives.
class FreedBlocks {
 public:
  explicit FreedBlocks(std::initializer_list<const char*> secrets) : watch_{secrets} { t_watch = &watch_; }
  ~FreedBlocks() { t_watch = nullptr; }  // before the list of secrets is freed
  FreedBlocks(const FreedBlocks&) = delete;
  FreedBlocks& operator=(const FreedBlocks&) = delete;
  // The first secret seen in a freed block, null while none was.
  const char* Holding() const { return watch_.found; }

 private:
  Watch watch_;
};

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n != 0 ? n : 1); }
void operator delete(void* p) noexcept {
  Search(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Search(p);
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Search(p);
  std::free(p);
}

namespace {

using Zelv::Dealcore::CConnectionInfo;

TEST(ConnectionInfoPassword, EveryCopyIsWipedBeforeItsStorageIsFreed) {
  // Longer than a string holds in itself: their characters are on the heap.
  const char* const first = "the-first-password-kept-on-the-heap";
  const char* const second = "the-second-password-longer-than-the-first";
  {
    // The watch sees a text left in a freed block.
    FreedBlocks probe({first});
    {
      std::string unwiped(first);
      asm volatile("" : : "r"(unwiped.data()) : "memory");
    }
    ASSERT_STREQ(probe.Holding(), first);
  }
  FreedBlocks freed({first, second});
  {
    CConnectionInfo info(2);
    // The copy SetUser is handed is freed as the call returns.
    info.SetUser("880001", first, "");
    EXPECT_STREQ(freed.Holding(), nullptr) << "the copy SetUser was handed";
    // The first password replaced by a longer one: its storage is freed.
    info.SetUser("880001", second, "");
    EXPECT_STREQ(freed.Holding(), nullptr) << "the password replaced";
    EXPECT_TRUE(info.m_strPassword == second);
  }
  EXPECT_STREQ(freed.Holding(), nullptr) << "the information's end";
}

}  // namespace
