/*
 * Splits a URL text into service type, server, object and port. The outputs are reset first and
 * then filled from left to right: the scheme picks the service and its default port, the part up
 * to the first '/' or '?' gives server and port, and the remainder becomes the object. Some or all
 * outputs can already be set when FALSE is returned, so a caller that needs a usable URL must
 * check the result.
 */
#include <cstring>
#include <string>

#include "mfc/afxinet.h"

namespace {
bool EqualsNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort) {
  dwServiceType = AFX_INET_SERVICE_UNK;
  strServer.Empty();
  strObject.Empty();
  nPort = 0;
  if (!pstrURL) return FALSE;
  std::string url(pstrURL);
  // Leading and trailing blanks are not part of a URL.
  const std::size_t first = url.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return FALSE;
  url = url.substr(first, url.find_last_not_of(" \t\r\n") - first + 1);

  const std::size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return FALSE;
  const std::string scheme = url.substr(0, sep);
  INTERNET_PORT defPort = 0;
  if (EqualsNoCase(scheme, "http")) {
    dwServiceType = AFX_INET_SERVICE_HTTP;
    defPort = INTERNET_DEFAULT_HTTP_PORT;
  } else if (EqualsNoCase(scheme, "https")) {
    dwServiceType = AFX_INET_SERVICE_HTTPS;
    defPort = INTERNET_DEFAULT_HTTPS_PORT;
  } else if (EqualsNoCase(scheme, "ftp")) {
    dwServiceType = AFX_INET_SERVICE_FTP;
    defPort = INTERNET_DEFAULT_FTP_PORT;
  } else if (EqualsNoCase(scheme, "gopher")) {
    dwServiceType = AFX_INET_SERVICE_GOPHER;
    defPort = INTERNET_DEFAULT_GOPHER_PORT;
  } else if (EqualsNoCase(scheme, "file")) {
    dwServiceType = AFX_INET_SERVICE_FILE;
  }

  std::string rest = url.substr(sep + 3);
  // The fragment goes before the object is looked for, so a '/' or '?' behind '#' cannot start
  // one.
  if (const std::size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  const std::size_t objAt = rest.find_first_of("/?");
  std::string authority = rest.substr(0, objAt);
  std::string object = objAt == std::string::npos ? std::string() : rest.substr(objAt);
  if (object.empty() || object[0] == '?') object = "/" + object;
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);

  std::string server = authority;
  INTERNET_PORT port = defPort;
  const std::size_t colon = authority.rfind(':');
  // A last colon with a ']' after it lies inside an IPv6 literal: "[::1]" has no port,
  // "[::1]:8080" has 8080.
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    server = authority.substr(0, colon);
    const std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return FALSE;
    const long v = std::strtol(digits.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return FALSE;
    port = static_cast<INTERNET_PORT>(v);
  }
  strServer = server.c_str();
  strObject = object.c_str();
  nPort = port;
  if (server.empty() && dwServiceType != AFX_INET_SERVICE_FILE) return FALSE;
  return dwServiceType == AFX_INET_SERVICE_UNK ? FALSE : TRUE;
}
