/*
 * Checks the path of the running program's folder and the choice of a local IPv4 address. The
 * choice is tested on fixed address lists, so those results don't depend on the host's network;
 * the last test asks for the host's own address.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Panekit/util/ZVUtility.h"

namespace {

// The result stays in network byte order, as inet_pton stores it.
std::uint32_t Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

TEST(ZVUtility, AppPathIsTheProgramsFolderWithASlash) {
  char exe[4096] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back end the string.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string folder(exe);
  // Keeps the last slash: "/a/b/prog" becomes "/a/b/".
  folder.erase(folder.rfind('/') + 1);
  const CString path = CZVUtility::GetAppPath();
  EXPECT_EQ(std::string(path.GetString()), folder);
  EXPECT_EQ(path.Right(1), "/");
}

TEST(ZVUtility, LocalAddressPrefersTheFirstNonLoopback) {
  struct Case {
    const char* what;
    std::vector<const char*> byName, byInterface;
    const char* expect;
  };
  const Case cases[] = {
      {"the name's first", {"10.0.0.5", "192.168.1.9"}, {"172.16.0.1"}, "10.0.0.5"},
      {"Debian's 127.0.1.1 is skipped", {"127.0.1.1", "192.168.1.9"}, {"172.16.0.1"}, "192.168.1.9"},
      {"then the interfaces'", {"127.0.1.1"}, {"127.0.0.1", "172.16.0.1", "10.1.1.1"}, "172.16.0.1"},
      {"the interfaces' when the name does not resolve", {}, {"127.0.0.1", "10.1.1.1"}, "10.1.1.1"},
      {"a loopback address as the last resort", {"127.0.1.1"}, {"127.0.0.1"}, "127.0.1.1"},
      {"only the loopback interface", {}, {"127.0.0.1"}, "127.0.0.1"},
      {"nothing at all", {}, {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> n, i;
    for (const char* a : c.byName) n.push_back(Ip(a));
    for (const char* a : c.byInterface) i.push_back(Ip(a));
    EXPECT_EQ(std::string(CZVUtility::PickLocalIP(n, i).GetString()), c.expect) << c.what;
  }
}

TEST(ZVUtility, LocalAddressOfThisMachineIsDottedIPv4) {
  const CString ip = CZVUtility::GetLocalIP();
  in_addr a{};
  // An empty string would fail here, but a loopback address passes.
  ASSERT_EQ(inet_pton(AF_INET, ip.GetString(), &a), 1) << ip.GetString();
}

}  // namespace
