// zelv-sanitize: asan
// No copy of a password that a connection's information is handed or holds
// goes back to the heap readable: while a test watches, every block handed
// back on its thread is searched before it is freed (the block is still the
// program's, so the search reads no freed memory).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../platform/mfc/base/alloc_watch_test_util.h"
#include "Dealcore/basedata/Account.h"

namespace {

// Watches the blocks freed on this thread while it lives, for the texts it
// was given.
class FreedBlocks {
 public:
  explicit FreedBlocks(std::initializer_list<const char*> secrets)
      : secrets_(secrets), watch_(alloc_watch::Watch::EachRelease{}, &FreedBlocks::Search, this) {}
  // The first secret seen in a freed block, null while none was.
  const char* Holding() const { return found_; }

 private:
  static void Search(void* block, void* self) {
    auto* w = static_cast<FreedBlocks*>(self);
    if (w->found_ != nullptr) return;
    const std::size_t size = ::malloc_usable_size(block);
    for (const char* s : w->secrets_)
      if (::memmem(block, size, s, std::strlen(s)) != nullptr) w->found_ = s;
  }
  std::vector<const char*> secrets_;
  const char* found_ = nullptr;
  alloc_watch::Watch watch_;  // last: it closes before the secrets go
};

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
    // A copy assigned over one that holds the first password: the first's
    // storage, too short for the second, is freed.
    CConnectionInfo copy(2);
    copy.SetUser("880002", first, "");
    copy = info;
    EXPECT_STREQ(freed.Holding(), nullptr) << "the password a copy assignment replaced";
    EXPECT_TRUE(copy.m_strPassword == second);
  }
  EXPECT_STREQ(freed.Holding(), nullptr) << "the information's end";
}

}  // namespace
