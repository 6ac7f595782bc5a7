// CZVUtility: the folder of the running program and the machine's IPv4
// address, as static functions.
#pragma once
#include <cstdint>
#include <vector>

#include "mfc/afxstr.h"

class CZVUtility {
 public:
  CZVUtility() = default;
  virtual ~CZVUtility() = default;
  CZVUtility(const CZVUtility&) = default;
  CZVUtility& operator=(const CZVUtility&) = default;

  // The folder of the program's executable, ending in '/' (any length).
  static CString GetAppPath();
  // The first non-loopback IPv4 address the host name resolves to, else the
  // first non-loopback IPv4 address of the machine's interfaces, else a
  // loopback address (the name's, then the interfaces'); "" only when
  // nothing resolves. Dotted decimal.
  static CString GetLocalIP();
  // The choice GetLocalIP makes, over addresses in network byte order: the
  // host name's (in resolver order) and the interfaces' (in system order).
  static CString PickLocalIP(const std::vector<std::uint32_t>& byName,
                             const std::vector<std::uint32_t>& byInterface);
};
