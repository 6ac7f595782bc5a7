/*
 * Turns a host name into dotted IPv4 text, by the system lookup or by a replacement function set
 * at run time; an empty string means no address was found.
 */
#include "asyncsock/Resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>

namespace asyncsock {
namespace {
std::string SystemResolve(const std::string& name) {
  if (name.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
  std::string out;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
    if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
      out = text;
      break;
    }
  }
  ::freeaddrinfo(res);
  return out;
}
std::atomic<ResolverFn> g_resolver{nullptr};
}  // namespace

std::string ResolveIPv4(const std::string& name) {
  // Loaded once, so the test and the call see the same pointer even if SetResolver swaps it
  // between them.
  ResolverFn fn = g_resolver.load();
  return fn ? fn(name) : SystemResolve(name);
}

ResolverFn SetResolver(ResolverFn fn) { return g_resolver.exchange(fn); }

}  // namespace asyncsock
