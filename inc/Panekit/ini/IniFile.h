// CIniFile: one INI file read and written through the private-profile
// functions (section and key names without case; a missing file reads as
// empty).
#pragma once
#include "mfc/afxcoll.h"
#include "mfc/afxstr.h"

class CIniFile {
 public:
  CIniFile();
  // The file ".//<name>": a file of the current folder.
  explicit CIniFile(const char* lpszName);
  CIniFile(const CIniFile& other) = default;
  CIniFile& operator=(const CIniFile& other) = default;
  virtual ~CIniFile();

  // The file name becomes exactly the given text.
  void SetFileName(const char* lpszName);
  const CString& GetFileName() const { return m_strFileName; }

  // Values longer than 259 bytes are cut; the result is the bytes copied.
  DWORD GetProfileStringA(LPCSTR lpszSection, LPCSTR lpszKey, CString& strValue);
  int GetProfileIntA(LPCSTR lpszSection, LPCSTR lpszKey);
  BOOL SetProfileString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue);
  BOOL SetProfileInt(LPCSTR lpszSection, LPCSTR lpszKey, int nValue);
  BOOL DeleteKey(LPCSTR lpszSection, LPCSTR lpszKey);
  BOOL DeleteSection(LPCSTR lpszSection);
  // The section names in file order, as many as fit 33 x 512 + 1 bytes;
  // the result is the bytes the profile call copied.
  DWORD GetProfileSectionNames(CStringArray& arrNames);

 private:
  CString m_strFileName;
  int m_nEntrySize;
  int m_nMaxSections;
};
