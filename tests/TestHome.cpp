// Linked into every test program: what the system writes into the user's
// folders (layouts and the profile under XDG_CONFIG_HOME; broker flows, the
// rate cache and crash reports under XDG_STATE_HOME) lands in a temporary
// folder of the program's own, never in the real home of whoever runs the
// tests. Before main both variables point into a fresh folder, removed when
// the program ends; a test that wants other folders sets them itself. A test
// program started by another (a death test run in a fresh process, a second
// start) makes its folder inside its parent's and takes it as its TMPDIR, so
// whatever a child that dies without cleaning up leaves goes when the parent
// ends.
// The simulated broker's default set-up is the copy the build put in the
// terminal's program folder (ZELV_SIMBROKER_SETUP, unless it is set
// already): test programs do not sit beside one.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "TestTemp.h"

namespace {

constexpr const char* kParentHome = "ZELV_TEST_HOME";

// The folder of the test program that started this one (empty for none).
std::string Parent() {
  const char* parent = std::getenv(kParentHome);
  struct stat st {};
  if (parent != nullptr && parent[0] == '/' && ::stat(parent, &st) == 0 && S_ISDIR(st.st_mode)) return parent;
  return "";
}

class TestHome {
 public:
  TestHome() : parent_(Parent()), home_("zelv-test-home", parent_.empty() ? testtemp::Root() : parent_) {
    // No temporary folder: folders nobody can make, so nothing is written
    // rather than written into the home.
    const std::string root = home_.Path().empty() ? "/nonexistent/zelv-test-home" : home_.Path();
    if (!home_.Path().empty()) {
      ::setenv(kParentHome, root.c_str(), 1);
      if (!parent_.empty()) ::setenv("TMPDIR", root.c_str(), 1);
    }
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
#ifdef ZELV_TEST_SIMBROKER_SETUP
    ::setenv("ZELV_SIMBROKER_SETUP", ZELV_TEST_SIMBROKER_SETUP, 0);
#endif
  }

 private:
  std::string parent_;
  testtemp::Folder home_;
};

TestHome g_testHome;

}  // namespace
