// Linked into every test program: what the system writes into the user's
// folders (layouts and the profile under XDG_CONFIG_HOME; broker flows, the
// rate cache and crash reports under XDG_STATE_HOME) lands in a temporary
// folder of the program's own, never in the real home of whoever runs the
// tests. Before main both variables point into a fresh folder, removed when
// the program ends; a test that wants other folders sets them itself.
// The simulated broker's default set-up is the copy the build put in the
// terminal's program folder (ZELV_SIMBROKER_SETUP, unless it is set
// already): test programs do not sit beside one.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() : owner_(::getpid()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zelv-test-home-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      root_ = pattern;
    } else {
      // No temporary folder: folders nobody can make, so nothing is written
      // rather than written into the home.
      pattern = "/nonexistent/zelv-test-home";
    }
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
#ifdef ZELV_TEST_SIMBROKER_SETUP
    ::setenv("ZELV_SIMBROKER_SETUP", ZELV_TEST_SIMBROKER_SETUP, 0);
#endif
  }
  ~TestHome() {
    // A forked child (a death test) leaves the folder to its parent.
    if (root_.empty() || ::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  pid_t owner_;
  std::string root_;
};

TestHome g_testHome;

}  // namespace
