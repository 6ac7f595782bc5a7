/*
 * Finds the directory of the running program and an IPv4 address for this machine. The address
 * comes from two lists, the host name's addresses and those of the interfaces that are up;
 * PickLocalIP chooses between them, and a failed lookup just leaves its list empty.
 */
#include "Panekit/util/ZVUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "mfc/afxfile.h"

CString CZVUtility::GetAppPath() {
  // The buffer grows until the whole path fits.
  std::vector<char> buf(MAX_PATH, 0);
  for (;;) {
    DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return CString();
    // A count equal to the buffer size means the path was cut, so only a smaller one is complete.
    if (n < buf.size()) break;
    buf.assign(buf.size() * 2, 0);
  }
  auto* s = reinterpret_cast<unsigned char*>(buf.data());
  unsigned char* slash = _mbsrchr(s, '/');
  if (!slash) return CString("./");
  // Keeps the slash itself: /opt/app/run gives /opt/app/.
  slash[1] = 0;
  return CString(buf.data());
}

namespace {
bool IsLoopback(std::uint32_t netOrder) { return (ntohl(netOrder) >> 24) == 127; }

CString Dotted(std::uint32_t netOrder) {
  in_addr a{};
  a.s_addr = netOrder;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return CString();
  return CString(text);
}

std::vector<std::uint32_t> AddressesOfHostName() {
  std::vector<std::uint32_t> out;
  char name[256] = {};
  // The last byte is held back so that name stays NUL-ended even when it is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &res) != 0) return out;
  for (addrinfo* p = res; p; p = p->ai_next)
    if (p->ai_family == AF_INET && p->ai_addr)
      out.push_back(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(res);
  return out;
}

std::vector<std::uint32_t> AddressesOfInterfaces() {
  std::vector<std::uint32_t> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* p = list; p; p = p->ifa_next)
    if (p->ifa_addr && p->ifa_addr->sa_family == AF_INET && (p->ifa_flags & IFF_UP))
      out.push_back(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
  ::freeifaddrs(list);
  return out;
}
}  // namespace

CString CZVUtility::PickLocalIP(const std::vector<std::uint32_t>& byName,
                                const std::vector<std::uint32_t>& byInterface) {
  // Loopback is passed over in both lists first, so a host name mapped only to loopback still
  // yields an interface address.
  for (const auto* list : {&byName, &byInterface})
    for (std::uint32_t a : *list)
      if (!IsLoopback(a)) return Dotted(a);
  // Both lists now hold nothing but loopback, or nothing at all.
  for (const auto* list : {&byName, &byInterface})
    if (!list->empty()) return Dotted(list->front());
  return CString();
}

CString CZVUtility::GetLocalIP() { return PickLocalIP(AddressesOfHostName(), AddressesOfInterfaces()); }
