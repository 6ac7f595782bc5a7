#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base_internal.h"
#include "mfc/afxfile.h"
#include "mfc/profile.h"
#include "wincompat/SafeName.h"
#include "wincompat/Sys.h"
#include "wincompat/UserFolders.h"

namespace mfc {

std::string ConfigFolder() { return wincompat::UserConfigBaseFolder(); }

AppProfile::AppProfile(LPCTSTR registryKey, LPCTSTR profileName) {
  std::string dir = ConfigFolder();
  if (dir.empty()) return;  // no folder: the path stays empty
  if (registryKey && *registryKey) dir += "/" + wincompat::SafeFileName(registryKey);
  path_ = dir + "/" + wincompat::SafeFileName(profileName ? profileName : "") + ".ini";
}

// No exception leaves the profile's calls: a failure answers as the
// framework's profile does (the default, 0 or FALSE).

CString AppProfile::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR def) const {
  try {
    // Read whole values, however long: grow the buffer until the value fits.
    // A value that was cut fills the buffer to its last byte but the NUL, or
    // to the one before when its next character has two bytes; one that
    // leaves more room was whole. A file of the largest size read holds no
    // value as long as the largest buffer.
    std::string buf(256, '\0');
    for (;;) {
      DWORD n = GetPrivateProfileString(section, entry, def, buf.data(), static_cast<DWORD>(buf.size()), path_.c_str());
      if (n + 2 < buf.size() || buf.size() >= (16u << 20)) return CString(buf.data(), static_cast<int>(n));
      buf.assign(buf.size() * 4, '\0');
    }
  } catch (...) {
    try {
      return CString(def);
    } catch (...) {
      return CString();
    }
  }
}

BOOL AppProfile::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  if (path_.empty()) {  // no folder is known: nothing is written anywhere
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  try {
    std::string dir = path_.substr(0, path_.rfind('/'));
    if (!wincompat::CreateDirectories(dir)) {
      SetLastError(base::ErrorOfErrno(errno));
      return FALSE;
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return WritePrivateProfileString(section, entry, value, path_.c_str());
}

UINT AppProfile::GetProfileInt(LPCTSTR section, LPCTSTR entry, int def) const {
  return GetPrivateProfileInt(section, entry, def, path_.c_str());
}

BOOL AppProfile::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteProfileString(section, entry, text);
}

BOOL AppProfile::GetProfileBinary(LPCTSTR section, LPCTSTR entry, BYTE** ppData, UINT* pBytes) const {
  if (ppData) *ppData = nullptr;
  if (pBytes) *pBytes = 0;
  if (!ppData || !pBytes) return FALSE;
  try {
    CString text = GetProfileString(section, entry, nullptr);
    const std::string& s = text.str();
    if (s.empty() || s.size() % 2) return FALSE;
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    std::unique_ptr<BYTE[]> data(new BYTE[s.size() / 2]);
    for (std::size_t i = 0; i < s.size(); i += 2) {
      int hi = nibble(s[i]), lo = nibble(s[i + 1]);
      if (hi < 0 || lo < 0) return FALSE;
      data[i / 2] = static_cast<BYTE>(hi << 4 | lo);
    }
    *pBytes = static_cast<UINT>(s.size() / 2);
    *ppData = data.release();
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BOOL AppProfile::WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* pData, UINT nBytes) {
  if (!pData && nBytes) return FALSE;
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  try {
    s.reserve(static_cast<std::size_t>(nBytes) * 2);
    for (UINT i = 0; i < nBytes; ++i) {
      s += kHex[pData[i] >> 4];
      s += kHex[pData[i] & 15];
    }
  } catch (...) {
    return FALSE;
  }
  return WriteProfileString(section, entry, s.c_str());
}

}  // namespace mfc
