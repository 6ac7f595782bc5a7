// zelv-sanitize: asan tsan
// Where the embedded default broker's set-up comes from: the environment
// variable, else beside the program and nowhere else; a set-up that cannot
// be used leaves its path and reason for the login to show, and is read
// again at the next try.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "TestTemp.h"
#include "simbroker/Registry.h"
#include "wincompat/Sys.h"

namespace {

constexpr const char* kVariable = "ZELV_SIMBROKER_SETUP";

// Sets (or, with null, unsets) the variable for the scope, and forgets the
// default broker before and after.
class SetupVariable {
 public:
  explicit SetupVariable(const char* value) {
    if (const char* was = std::getenv(kVariable)) was_ = was;
    if (value != nullptr)
      ::setenv(kVariable, value, 1);
    else
      ::unsetenv(kVariable);
    simbroker::ForgetDefaultSetupForTesting();
  }
  ~SetupVariable() {
    if (was_)
      ::setenv(kVariable, was_->c_str(), 1);
    else
      ::unsetenv(kVariable);
    simbroker::ForgetDefaultSetupForTesting();
  }

 private:
  std::optional<std::string> was_;
};

std::string Shipped() {
  std::ifstream in(std::getenv(kVariable), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// UTF-8 whatever this file's narrow literals are.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(DefaultSetup, IsTheVariableElseBesideTheProgramAndNowhereElse) {
  {
    SetupVariable unset(nullptr);
    // The test program's folder holds no set-up: its path is still the one
    // beside the program.
    EXPECT_EQ(wincompat::ProgramDir() + "simbroker-default.ini", simbroker::DefaultSetupPath());
  }
  SetupVariable set("/somewhere/else.ini");
  EXPECT_EQ("/somewhere/else.ini", simbroker::DefaultSetupPath());
}

TEST(DefaultSetup, ASetUpThatCannotBeUsedIsNamedAndReadAgainOnceItIsPutRight) {
  const std::string shipped = Shipped();
  ASSERT_FALSE(shipped.empty());
  const testtemp::Folder temp("zelv-defaultsetup");
  const std::string path = temp / "setup.ini";
  SetupVariable set(path.c_str());
  const char* front = "tcp://127.0.0.1:41205";
  EXPECT_FALSE(simbroker::DefaultSetupFailure(nullptr));  // not tried yet
  const struct {
    const char* what;
    const char* text;  // null: no file
    bool unreadable;
    std::string reason;
  } cases[] = {
      {"missing", nullptr, true, U8(u8"文件或文件夹不存在")},
      {"not a set-up", "fronts = x\n", false, "line 1: a key before the first section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    if (c.text != nullptr) std::ofstream(path) << c.text;
    EXPECT_EQ(nullptr, simbroker::FindFront(front));
    simbroker::SetupProblem problem;
    ASSERT_TRUE(simbroker::DefaultSetupFailure(&problem));
    EXPECT_EQ(path, problem.path);
    EXPECT_EQ(c.unreadable, problem.unreadable);
    EXPECT_EQ(c.reason, problem.reason);
  }
  // Put right: the next look-up installs it, without a restart.
  std::ofstream(path, std::ios::binary) << shipped;
  EXPECT_NE(nullptr, simbroker::FindFront(front));
  EXPECT_FALSE(simbroker::DefaultSetupFailure(nullptr));
}

}  // namespace
