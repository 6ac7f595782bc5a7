/*
 * Reads and writes one INI file through the private-profile calls, passing m_strFileName to each
 * of them. The class keeps no values of its own, so each call stands alone and the file name must
 * be set before the first one.
 */
#include "Panekit/ini/IniFile.h"

#include <vector>

#include "mfc/profile.h"

namespace {
constexpr DWORD kValueBuffer = 260;
}  // namespace

CIniFile::CIniFile() : m_nEntrySize(512), m_nMaxSections(33) {}

CIniFile::CIniFile(const char* lpszName) : CIniFile() { m_strFileName.Format(".//%s", lpszName ? lpszName : ""); }

CIniFile::~CIniFile() = default;

// The name is stored as given, without the ".//" that the constructor puts in front.
void CIniFile::SetFileName(const char* lpszName) { m_strFileName = lpszName; }

// At most 259 characters of a value fit, as one of the 260 bytes holds the ending NUL. A missing
// key gives an empty string and 0.
DWORD CIniFile::GetProfileStringA(LPCSTR lpszSection, LPCSTR lpszKey, CString& strValue) {
  char buf[kValueBuffer] = {};
  DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszKey, "", buf, kValueBuffer, m_strFileName);
  strValue = buf;
  return n;
}

int CIniFile::GetProfileIntA(LPCSTR lpszSection, LPCSTR lpszKey) {
  return static_cast<int>(::GetPrivateProfileIntA(lpszSection, lpszKey, 0, m_strFileName));
}

BOOL CIniFile::SetProfileString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue) {
  return ::WritePrivateProfileStringA(lpszSection, lpszKey, lpszValue, m_strFileName);
}

BOOL CIniFile::SetProfileInt(LPCSTR lpszSection, LPCSTR lpszKey, int nValue) {
  CString text;
  text.Format("%d", nValue);
  return ::WritePrivateProfileStringA(lpszSection, lpszKey, text, m_strFileName);
}

BOOL CIniFile::DeleteKey(LPCSTR lpszSection, LPCSTR lpszKey) {
  return ::WritePrivateProfileStringA(lpszSection, lpszKey, nullptr, m_strFileName);
}

BOOL CIniFile::DeleteSection(LPCSTR lpszSection) {
  return ::WritePrivateProfileSectionA(lpszSection, nullptr, m_strFileName);
}

DWORD CIniFile::GetProfileSectionNames(CStringArray& arrNames) {
  arrNames.RemoveAll();
  // With the constructor's defaults this is 33 * 512 + 1 = 16897 bytes, shared by all names
  // together.
  const DWORD size = static_cast<DWORD>(m_nMaxSections * m_nEntrySize + 1);
  std::vector<char> buf(size, 0);
  DWORD n = ::GetPrivateProfileSectionNamesA(buf.data(), size, m_strFileName);
  // A run of NUL-ended names; the first empty name ends it.
  const char* p = buf.data();
  const char* end = buf.data() + size;
  while (p < end && *p) {
    const char* q = p;
    while (q < end && *q) ++q;
    arrNames.Add(CString(p, static_cast<int>(q - p)));
    p = q + 1;
  }
  return n;
}
