// zelv-sanitize: asan tsan
// Where the embedded default broker's set-up comes from: the environment
// variable, else beside the program and nowhere else; a set-up that cannot
// be used (no regular file, over the cap, serving nothing) leaves its path
// and reason for the login to show without the look-up waiting, and is read
// again at the next try; one read whole stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "../mfc/base/fifo_test_util.h"
#include "TestTemp.h"
#include "simbroker/Registry.h"
#include "wincompat/Codepage.h"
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

std::string Gbk(const char8_t* text) { return wincompat::Utf8ToGbk(reinterpret_cast<const char*>(text)); }

TEST(DefaultSetup, ASetUpThatCannotBeUsedIsNamedAndReadAgainOnceItIsPutRight) {
  const std::string shipped = Shipped();
  ASSERT_FALSE(shipped.empty());
  const testtemp::Folder temp("zelv-defaultsetup");
  ASSERT_FALSE(temp.Path().empty());
  const std::string path = temp / "simbroker-default.ini";
  SetupVariable set(path.c_str());
  const char* front = "tcp://127.0.0.1:41205";
  EXPECT_FALSE(simbroker::DefaultSetupFailure(nullptr));  // not tried yet
  auto text = [&](const std::string& t) { std::ofstream(path, std::ios::binary) << t; };
  enum Make { kNone, kText, kFifo, kFolder, kDevZero, kOverCap, kLoop, kSocket };
  const struct {
    const char* what;
    Make make;
    std::string text;
    bool unreadable;
    std::string reason;  // GBK
  } cases[] = {
      {"missing", kNone, "", true, Gbk(u8"文件或文件夹不存在")},
      // Neither waits for what never comes nor reads without end.
      {"a FIFO", kFifo, "", true, Gbk(u8"不是普通文件")},
      {"a folder", kFolder, "", true, Gbk(u8"不是普通文件")},
      {"over the cap", kOverCap, "", true, Gbk(u8"文件过大（超过 16 MiB）")},
      {"a link to /dev/zero", kDevZero, "", true, Gbk(u8"不是普通文件")},
      {"a socket", kSocket, "", true, Gbk(u8"不是普通文件")},
      {"a link to itself", kLoop, "", true, Gbk(u8"符号链接层数过多")},
      // Read, but it serves nothing.
      {"empty", kText, "", false, Gbk(u8"文件是空的")},
      {"no fronts", kText, "[account 1]\nbroker = 1\n", false, Gbk(u8"没有交易前置（[broker] 节的 fronts）")},
      {"no accounts", kText, std::string("[broker]\nfronts = ") + front + "\n", false,
       Gbk(u8"没有账户（[account 用户代码] 节）")},
      {"not a set-up", kText, "fronts = x\n", false, Gbk(u8"第 1 行：第一个节之前不能有键")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::optional<fifo_test::Fifo> fifo;
    struct Socket {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ~Socket() { ::close(fd); }
    };
    std::optional<Socket> socket;
    switch (c.make) {
      case kNone: break;
      case kText: text(c.text); break;
      case kFifo: ASSERT_TRUE(fifo.emplace(path).made()); break;
      case kFolder: ASSERT_TRUE(std::filesystem::create_directory(path)); break;
      case kDevZero: ASSERT_EQ(0, ::symlink("/dev/zero", path.c_str())); break;
      case kLoop: ASSERT_EQ(0, ::symlink(path.c_str(), path.c_str())); break;
      case kSocket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_LE(0, socket.emplace().fd);
        ASSERT_EQ(0, ::bind(socket->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        break;
      }
      case kOverCap: {
        // Sparse: a byte over the cap takes no room on the disk.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_LE(0, fd);
        EXPECT_EQ(0, ::ftruncate(fd, static_cast<off_t>(simbroker::kMaxSetupBytes) + 1));
        ::close(fd);
        break;
      }
    }
    // The login's look-up and the example program's load, each bounded.
    std::shared_ptr<simbroker::Engine> engine;
    std::string why;
    auto lookUp = [&] {
      engine = simbroker::FindFront(front);
      simbroker::LoadSetup(path, &why);
    };
    if (fifo) {
      EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(*fifo, lookUp));
    } else {
      lookUp();
    }
    EXPECT_EQ(nullptr, engine);
    simbroker::SetupProblem problem;
    ASSERT_TRUE(simbroker::DefaultSetupFailure(&problem));
    EXPECT_EQ(path, problem.path);
    EXPECT_EQ(c.unreadable, problem.unreadable);
    EXPECT_EQ(c.reason, problem.reason) << wincompat::GbkToUtf8(problem.reason);
    EXPECT_EQ(c.reason, why) << wincompat::GbkToUtf8(why);
  }
  // Put right: the next look-up installs it, without a restart.
  std::filesystem::remove(path);
  text(shipped);
  const std::shared_ptr<simbroker::Engine> engine = simbroker::FindFront(front);
  EXPECT_NE(nullptr, engine);
  EXPECT_FALSE(simbroker::DefaultSetupFailure(nullptr));
  // Read whole, it stays: its accounts and orders live in it.
  text("");
  EXPECT_EQ(engine, simbroker::FindFront(front));
  EXPECT_FALSE(simbroker::DefaultSetupFailure(nullptr));
}

}  // namespace
