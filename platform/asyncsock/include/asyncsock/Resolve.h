// Name resolution.
#pragma once
#include <string>

namespace asyncsock {

// The first IPv4 address of a host name (or dotted address) in dotted form;
// empty when the name cannot be resolved.
std::string ResolveIPv4(const std::string& name);

// Replaces the resolver (null: getaddrinfo); returns the previous one.
// For tests that need a name which resolves only at the second try.
using ResolverFn = std::string (*)(const std::string& name);
ResolverFn SetResolver(ResolverFn fn);

}  // namespace asyncsock
