// The private-profile engine (INI files) and the application profile.
//
// File rules
// - Lines are "[section]", "key=value", comment lines beginning with ';'
//   and anything else (kept as it is). Section and key names are compared
//   without case (ASCII letters; GBK characters as they are) and with the
//   spaces and tabs around them ignored; the first of two equal sections or
//   keys is the one read and written. A value enclosed in a pair of double or
//   single quotes is read without them.
// - Names are written as they read back: without the spaces and tabs around
//   them (so a write finds the entry a read finds). A name that would read
//   back as something else is refused (FALSE, ERROR_INVALID_PARAMETER, the
//   file unchanged): a section name with a ']' of its own or ending in a
//   lone double-byte lead byte, a key with an '=' or starting with ';' or
//   '[', any name or value with a line break. A section list's strings must
//   be such a key, '=' and a value.
// - Reading a missing file reads nothing (defaults, empty lists).
// - A write changes only its own lines: other lines, comments, order and
//   line ends stay as they were. A new key goes after the section's last
//   entry, a new section at the end of the file; the file is created by the
//   first write (its folder must exist). New lines end as the file's first
//   line does ("\r\n" in a new file).
// - A name without a folder is a file of the current folder; '\\' separates
//   folders as '/' does.
// - Writers of every process are serialised by an exclusive lock on
//   "<file>.lock" (a file of its own, never renamed), held while the file is
//   read, changed and replaced by renaming a fresh copy over it. Readers
//   take no lock: the rename means they see the old file or the new one.
// - Every call reads the file once, without building anything per line: its
//   time and memory are a small multiple of the file's size. A file above
//   16 MiB, or a path that is not a regular file (a FIFO, a device: refused
//   without waiting), reads as empty and is not written. A write to a file
//   above 16 MiB, or that would take the file past it, is refused
//   (ERROR_FILE_TOO_LARGE), the file unchanged; so is one to a path that is
//   no regular file (ERROR_ACCESS_DENIED for a folder, ERROR_INVALID_PARAMETER
//   for a FIFO or a device), and no lock file is made beside it. A write
//   that fails says why (ERROR_DISK_FULL; ERROR_FILE_TOO_LARGE past the
//   process's file size limit).
// - The file is replaced by mfc::FileReplacement, the one writer of whole
//   files: a write through a symbolic link goes to the file at the end of
//   its chain, whose lock it takes, and the links stay.
// - The lock file is never followed through a symbolic link: a link there
//   fails the write.
// - No exception leaves these calls or the application profile's: when
//   memory runs out a read answers as for a missing file (the default, an
//   empty list) and a write fails with ERROR_NOT_ENOUGH_MEMORY.
//
// Buffer rules of the reading calls
// - A value longer than the buffer is cut to nSize - 1 bytes (never inside
//   a double-byte character), NUL-ended; the result is the bytes copied.
// - A list (null section: the section names; null key: the section's key
//   names; a section's "key=value" lines) is a run of NUL-ended strings with
//   one more NUL at the end. When it does not fit, the last string is cut and
//   the buffer ends in two NULs; the result is then nSize - 2.
// - A missing key gives the default (null: empty) without its trailing
//   spaces, cut like a value.
#pragma once
#include <string>

#include "mfc/afxstr.h"
#include "mfc/wintypes.h"

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
// The value's leading decimal number (spaces, then an optional sign; a value
// that is not a number reads 0); nDefault when the key is missing. Negative
// numbers come back as their two's complement, so (int) of the result is the
// number.
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// A null value deletes the key, a null key the whole section.
BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// The section's "key=value" lines as a list.
DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// Replaces the section's entries by the list lpString ("key=value" strings,
// double-NUL ended); a null list deletes the section.
BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
// The section names in file order, as a list.
DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);

namespace mfc {

// The application profile: what the framework keeps under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name> lives in one INI
// file, <config>/<registry key>/<profile name>.ini, where <config> is the
// user's configuration base folder (wincompat::UserConfigBaseFolder:
// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config). Without
// a registry key the file is <config>/<profile name>.ini. Both names become
// safe file-name components. When no folder is known (no absolute HOME and
// no home in the account's entry) the path is empty: reads give the
// defaults and writes fail, nothing is written anywhere. Sections are the
// registry sections; binary entries are stored as two upper-case hex digits
// per byte.
class AppProfile {
 public:
  AppProfile(LPCTSTR registryKey, LPCTSTR profileName);

  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR def = nullptr) const;
  // A null entry deletes the section, a null value the entry.
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int def) const;
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  // *ppData is a new[] array that the caller delete[]s; FALSE (and null,
  // 0) when the entry is missing or is not binary.
  BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, BYTE** ppData, UINT* pBytes) const;
  BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* pData, UINT nBytes);

  const std::string& FilePath() const { return path_; }

 private:
  std::string path_;
};

// The user's configuration base folder (see AppProfile), without a final
// '/'; "" when none is known.
std::string ConfigFolder();

}  // namespace mfc
