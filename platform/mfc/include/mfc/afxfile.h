// Files and folders: CFile, CFileFind and the Win32 file functions the
// desktop uses.
//
// Paths are this system's ('/' separates folders); every function here also
// takes '\\' as a separator (a '\\' byte that is the trail byte of a GBK
// character is not one), so "user\\a.ini" and ".//a.ini" both work. Names are
// bytes: nothing is converted between code pages. Share flags are kept as
// values and enforce nothing (no other process of ours shares these files).
// Hidden means a Linux dot file; nothing is a system file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mfc/afxobj.h"
#include "mfc/afxstr.h"
#include "mfc/winbase.h"
#include "mfc/wintypes.h"

// ---- errors of the calling thread ----
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;  // too many symbolic links
constexpr DWORD ERROR_NO_MORE_FILES = 18;
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// ---- attributes ----
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#endif

// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributes(LPCSTR lpFileName);
DWORD GetFileAttributesA(LPCSTR lpFileName);
// One level; fails when it exists (ERROR_ALREADY_EXISTS) or its parent does
// not (ERROR_PATH_NOT_FOUND). The security record is ignored.
BOOL CreateDirectory(LPCSTR lpPathName, void* lpSecurityAttributes);
BOOL CreateDirectoryA(LPCSTR lpPathName, void* lpSecurityAttributes);
BOOL RemoveDirectory(LPCSTR lpPathName);
BOOL RemoveDirectoryA(LPCSTR lpPathName);
// Files only (a folder fails with ERROR_ACCESS_DENIED).
BOOL DeleteFile(LPCSTR lpFileName);
BOOL DeleteFileA(LPCSTR lpFileName);
// The full path of a module's file (the program's for null). A short buffer
// gets the path cut to nSize - 1 bytes and NUL-ended; the result is then
// nSize with ERROR_INSUFFICIENT_BUFFER. 0 for a bad module.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// $TMPDIR (else /tmp) with a final '/'. When the buffer is too small nothing
// is written and the size needed (with the NUL) is returned.
DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// ---- CFile ----
class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
    // Ours: only a regular file opens. Anything else at the path (a FIFO, a
    // device, a socket) fails at once with invalidFile instead of blocking
    // the open or the reads, for readers of files that come from outside.
    osRegularOnly = 0x100000,
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile();
  // Opens the file or throws CFileException*.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;  // closes, never throws

  // FALSE with *pError filled (cause, errno, name) when the file cannot be
  // opened. modeCreate truncates unless modeNoTruncate.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual void Close();  // throws CFileException* when the close fails
  virtual void Abort();  // closes, never throws
  // The bytes read, fewer only at the end of the file; throws on an error.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // All bytes or a CFileException* (diskFull ...).
  virtual void Write(const void* lpBuf, UINT nCount);
  // The new position; a position before the start throws (badSeek).
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual void Flush();
  // The path as given to Open, its last component, and that without its
  // extension.
  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;

  static void Remove(LPCTSTR lpszFileName);  // throws CFileException*
  static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);

  HANDLE m_hFile;

 protected:
  CString m_strFileName;

 private:
  int Fd() const;
  void Fail(int err) const;  // throws the CFileException of errno err
};

// ---- CFileFind ----
// FindFile(pattern) lists the folder of the pattern once, keeps the entries
// whose names match its last component ('*' and '?', ASCII letters without
// case, "*.*" matching every name) in name order without case, "." and ".."
// first; FindNextFile then steps through them (the usual loop: `b =
// FindFile(p); while (b) { b = FindNextFile(); ... }`).
class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
 public:
  CFileFind();
  ~CFileFind() override;

  // A null or empty pattern is "*.*" in the current folder.
  virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
  // Moves to the next entry; FALSE when it is the last one.
  virtual BOOL FindNextFile();
  void Close();

  ULONGLONG GetLength() const;
  virtual CString GetFileName() const;
  virtual CString GetFilePath() const;  // the pattern's folder (as given) + name
  virtual CString GetFileTitle() const;
  virtual CString GetRoot() const;      // the pattern's folder (as given)
  BOOL IsDots() const;
  BOOL IsDirectory() const;
  BOOL IsHidden() const;
  BOOL IsReadOnly() const;
  BOOL IsSystem() const { return FALSE; }
  BOOL IsArchived() const;
  BOOL IsNormal() const;
  BOOL MatchesMask(DWORD dwMask) const;

 private:
  struct Entry;
  struct Entries;
  const Entry* Current() const;
  Entries* entries_ = nullptr;
  int index_ = -1;
  CString root_;  // with its separator, as given
};

namespace mfc {
// Whether name matches a Windows wildcard pattern (see CFileFind).
bool MatchesWildcard(LPCTSTR pattern, LPCTSTR name);

// ---- whole files, by their paths as above ----
// Reads a file of at most `limit` bytes. Anything that is not a regular
// file (a FIFO, a device, a folder) is refused at once, never waited for or
// read. False on a failure, with the reason in *why when given.
bool ReadFileBytes(LPCSTR path, std::size_t limit, std::vector<std::uint8_t>* out, std::string* why = nullptr);
// The one writer of whole files, in pieces. The bytes go to a temporary
// file beside the file (a name of each writer's own, the old file's
// permissions) that takes its place by a rename on Commit, so a failure, a
// Discard or the end of the object before Commit leaves the old file as it
// was. A path that is a symbolic link is written through: the file at the
// end of its chain (up to 40 links, a relative one read from its own folder;
// a dangling link makes the file it names) gets the bytes, and the links
// stay. A path that holds anything but a regular file (a folder: EISDIR; a
// FIFO, a device: EINVAL) is refused before a byte is written. Each call
// answers false on a failure, with its errno in *error when given.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Discard(); }
  // Starts the new file for a path as above ('\\' separates folders).
  bool Begin(LPCSTR path, int* error = nullptr);
  // The same for a path of this system's, taken as it is.
  bool BeginNative(const std::string& path, int* error = nullptr);
  // A failed write discards the new file.
  bool Write(const void* data, std::size_t size, int* error = nullptr);
  // The new file takes the old one's place; it is discarded when it cannot.
  bool Commit(int* error = nullptr);
  void Discard();

 private:
  int fd_ = -1;
  std::string temp_, target_;
};
// A whole file written at once through a FileReplacement.
bool WriteFileBytes(LPCSTR path, const void* data, std::size_t size, int* error = nullptr);
}  // namespace mfc
