/*
 * Implements Win32 file calls, CFile, CFileFind and whole-file reads and writes on top of POSIX.
 * Paths from callers go through Native before they reach the system. The Win32-style calls report
 * failure by return value and a per-thread last error, CFile mostly by throwing CFileException,
 * and the whole-file functions through an out parameter. Replacing a file writes a temporary
 * beside the target and renames it over the target at commit, so the old contents stay in place
 * until the new ones are complete.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base_internal.h"
#include "mfc/afxfile.h"
#include "wincompat/Sys.h"
#include "wincompat/WriteTarget.h"

DWORD mfc::base::ErrorOfErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Each step cleans up after its own failure, so the chain can stop at the first false. error is
// written only on failure.
bool mfc::base::ReplaceFileBytes(const std::string& path, std::string_view bytes, int* error) {
  mfc::FileReplacement file;
  return file.BeginNative(path, error) && file.Write(bytes.data(), bytes.size(), error) && file.Commit(error);
}

namespace {

thread_local DWORD t_lastError = 0;

// Reads errno, so it must directly follow the call that failed. Callers that fail without a system
// call set errno first, as in (errno = ENOENT, false).
BOOL Result(bool ok) {
  t_lastError = ok ? ERROR_SUCCESS : mfc::base::ErrorOfErrno(errno);
  return ok ? TRUE : FALSE;
}

std::string Native(LPCSTR path) { return mfc::base::NativePath(path); }

bool IsDotName(const std::string& n) { return n == "." || n == ".."; }

// Where the last component of a path starts (after its last separator).
std::size_t LastComponent(const std::string& p) {
  std::size_t start = 0;
  const char* b = p.data();
  const char* e = b + p.size();
  for (const char* q = b; q < e;) {
    // Steps by whole characters because the second byte of a two-byte GBK character can equal a
    // backslash. For the bytes a / 95 5C b the result is 2: the pair 95 5C is skipped as one
    // character. A path that ends in a separator gives its own length.
    int k = mfc::GbkCharSize(q, e);
    if (k == 1 && (*q == '/' || *q == '\\')) start = static_cast<std::size_t>(q - b) + 1;
    q += k;
  }
  return start;
}

// The dot must not come first: "a.tar.gz" gives "a.tar", while ".profile" stays whole.
CString Title(const CString& name) {
  int dot = name.ReverseFind('.');
  return dot > 0 ? name.Left(dot) : name;
}

// Folds ASCII letters only, whatever the locale.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareNoCase(const std::string& a, const std::string& b) {
  int r = CString(a.c_str()).CompareNoCase(b.c_str());
  // Names that differ only in case fall back to byte order, so sorting does not depend on the
  // order the directory was read in.
  if (r != 0) return r;
  return a.compare(b);
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

// ---------------------------------------------------------------- Win32 files
DWORD GetFileAttributes(LPCSTR lpFileName) {
  if (!lpFileName) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string p = Native(lpFileName);
  struct stat st{};
  // Follows links, so a link reports its target's attributes and a dangling one fails.
  if (::stat(p.c_str(), &st) != 0) {
    Result(false);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Asks whether this process may write, so a read-only file system counts as well as the mode
  // bits.
  if (::access(p.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
  std::string name = p.substr(LastComponent(p));
  if (!name.empty() && name[0] == '.' && !IsDotName(name)) a |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands alone, only when no other attribute applies.
  if (!a) a = FILE_ATTRIBUTE_NORMAL;
  t_lastError = ERROR_SUCCESS;
  return a;
}
DWORD GetFileAttributesA(LPCSTR lpFileName) { return GetFileAttributes(lpFileName); }

BOOL CreateDirectory(LPCSTR lpPathName, void*) {
  if (!lpPathName || !*lpPathName) return Result((errno = ENOENT, false));
  std::string p = Native(lpPathName);
  if (::mkdir(p.c_str(), 0777) == 0) return Result(true);
  // Here ENOENT means that a parent folder is missing, so it becomes ERROR_PATH_NOT_FOUND and not
  // the file-not-found code that ErrorOfErrno would give.
  if (errno == ENOENT) {
    t_lastError = ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  return Result(false);
}
BOOL CreateDirectoryA(LPCSTR lpPathName, void* sa) { return CreateDirectory(lpPathName, sa); }

BOOL RemoveDirectory(LPCSTR lpPathName) {
  if (!lpPathName) return Result((errno = ENOENT, false));
  return Result(::rmdir(Native(lpPathName).c_str()) == 0);
}
BOOL RemoveDirectoryA(LPCSTR lpPathName) { return RemoveDirectory(lpPathName); }

BOOL DeleteFile(LPCSTR lpFileName) {
  if (!lpFileName) return Result((errno = ENOENT, false));
  std::string p = Native(lpFileName);
  struct stat st{};
  // A directory is refused with access denied. lstat looks at the link itself, so a link to a
  // directory can still be deleted.
  if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Result((errno = EACCES, false));
  return Result(::unlink(p.c_str()) == 0);
}
BOOL DeleteFileA(LPCSTR lpFileName) { return DeleteFile(lpFileName); }

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path = mfc::base::ModulePath(hModule);
  if (path.empty()) {
    t_lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    t_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  // The terminator must fit too. A 10-byte path needs nSize 11; with nSize 8, 7 bytes and a NUL
  // are written, 8 is returned and the last error is ERROR_INSUFFICIENT_BUFFER.
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    t_lastError = ERROR_SUCCESS;
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(lpFilename, path.data(), nSize - 1);
  lpFilename[nSize - 1] = '\0';
  t_lastError = ERROR_INSUFFICIENT_BUFFER;
  return nSize;
}
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  return GetModuleFileName(hModule, lpFilename, nSize);
}

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* env = std::getenv("TMPDIR");
  std::string p = env && *env ? env : "/tmp";
  if (p.back() != '/') p += '/';
  // A short buffer is left untouched and the result is the size needed with the terminator;
  // success returns the length without it. For "/tmp/" a buffer of 5 returns 6 and a buffer of 6
  // returns 5, so a result above nBufferLength means nothing was written.
  if (!lpBuffer || nBufferLength < p.size() + 1) return static_cast<DWORD>(p.size() + 1);
  std::memcpy(lpBuffer, p.c_str(), p.size() + 1);
  return static_cast<DWORD>(p.size());
}
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) { return GetTempPath(nBufferLength, lpBuffer); }

// ---------------------------------------------------------------- CFile
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull) {
  CFileException e;
  // The destructor does not run when a constructor throws, so this relies on a failed Open leaving
  // no descriptor open.
  if (!Open(lpszFileName, nOpenFlags, &e))
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Abort and not Close, because Close can throw and a destructor must not.
CFile::~CFile() { Abort(); }

// The handle holds the descriptor's number itself. Descriptor 0 is stored as a null HANDLE yet is
// an open file, so emptiness is tested against hFileNull.
int CFile::Fd() const {
  if (m_hFile == hFileNull) return -1;
  return static_cast<int>(reinterpret_cast<LONG_PTR>(m_hFile));
}

// Callers count on this not returning: after it they use the descriptor or the result without
// another check.
void CFile::Fail(int err) const {
  AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // The earlier file is dropped first, even if the new open then fails.
  if (m_hFile != hFileNull) Abort();
  auto fail = [&](int cause, int err) {
    if (pError) {
      pError->m_cause = cause;
      pError->m_lOsError = err;
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  };
  if (!lpszFileName || !*lpszFileName) return fail(CFileException::badPath, ENOENT);
  int flags = O_CLOEXEC;
  // The low two bits choose the access; the one value that matches no mode is refused.
  switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return fail(CFileException::genericException, EINVAL);
  }
  // modeNoTruncate matters only together with modeCreate: the pair creates a missing file and
  // keeps the contents of an existing one.
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  // Opened without blocking (a FIFO waits for its writer otherwise) and
  // checked before it is used.
  const bool regularOnly = (nOpenFlags & osRegularOnly) != 0;
  if (regularOnly) flags |= O_NONBLOCK | O_NOCTTY;
  std::string path = Native(lpszFileName);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    return fail(CFileException::OsErrorToException(err), err);
  }
  struct stat st{};
  // Asks the descriptor and not the path, so the file checked is the file opened. If fstat fails,
  // an ordinary open goes on but a regular-only one is refused.
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(CFileException::accessDenied, EISDIR);
  }
  // Not blocking served only the open itself. Once the file is known to be regular the flag is
  // taken off again, so later reads and writes block as usual.
  if (regularOnly) {
    if (!known || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return fail(CFileException::invalidFile, EINVAL);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  m_hFile = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(fd));
  // Keeps the name as the caller gave it, not the native form; error reports and GetFileName use
  // it.
  m_strFileName = lpszFileName;
  return TRUE;
}

void CFile::Close() {
  int fd = Fd();
  // Forgotten before the close, so that if Fail throws, the destructor does not close the same
  // number again, which may by then belong to another file.
  m_hFile = hFileNull;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(errno);
}

void CFile::Abort() {
  int fd = Fd();
  m_hFile = hFileNull;
  if (fd >= 0) ::close(fd);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  if (nCount == 0) return 0;
  if (!lpBuf) AfxThrowInvalidArgException();
  char* p = static_cast<char*>(lpBuf);
  UINT done = 0;
  // A single read may return less than asked, so this goes on until the buffer is full or the file
  // ends. Asking for 100 bytes of a 60-byte file reads 60, then 0, and returns 60; a short count
  // therefore means the end, never an error.
  while (done < nCount) {
    ssize_t n = ::read(fd, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  if (nCount == 0) return;
  if (!lpBuf) AfxThrowInvalidArgException();
  const char* p = static_cast<const char*>(lpBuf);
  UINT done = 0;
  // Goes on after partial writes, so a normal return means that all nCount bytes were taken. If it
  // throws, part of the data may already be in the file.
  while (done < nCount) {
    ssize_t n = ::write(fd, p + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // No progress without an error would loop forever, so it is reported as a full disk.
    if (n == 0) Fail(ENOSPC);
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  // An nFrom other than the three known origins becomes -1 and throws before lseek is called.
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
  if (whence < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  off_t r = ::lseek(fd, static_cast<off_t>(lOff), whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  // Moving by 0 from the current place reports the position without changing it.
  off_t r = ::lseek(fd, 0, SEEK_CUR);
  if (r < 0) Fail(errno);
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  struct stat st{};
  // The size comes from fstat, so the file position is not disturbed.
  if (::fstat(fd, &st) != 0) Fail(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  int fd = Fd();
  if (fd < 0) Fail(EBADF);
  // Bytes added by growing read as zeros. The position stays where it was, and after shrinking it
  // may lie past the end.
  if (::ftruncate(fd, static_cast<off_t>(dwNewLen)) != 0) Fail(errno);
}

void CFile::Flush() {
  int fd = Fd();
  if (fd < 0) return;
  // EINVAL means that the object cannot be synced, as with a pipe, and is not treated as a
  // failure. With no file open this returns quietly, unlike the reads and writes.
  if (::fsync(fd) != 0 && errno != EINVAL) Fail(errno);
}

CString CFile::GetFileName() const {
  std::string p = m_strFileName.str();
  return CString(p.c_str() + LastComponent(p));
}

CString CFile::GetFileTitle() const { return Title(GetFileName()); }

void CFile::Remove(LPCTSTR lpszFileName) {
  if (!DeleteFile(lpszFileName)) {
    // DeleteFile reports a Win32 code, so an errno is worked out afresh: a path that still exists
    // gives EACCES, anything else ENOENT.
    int err = ::access(Native(lpszFileName).c_str(), F_OK) == 0 ? EACCES : ENOENT;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, lpszFileName);
  }
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (!lpszOldName || !lpszNewName || ::rename(Native(lpszOldName).c_str(), Native(lpszNewName).c_str()) != 0) {
    // errno has a meaning only if rename was reached; a null name gives EINVAL.
    int err = lpszOldName && lpszNewName ? errno : EINVAL;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, lpszOldName);
  }
}

// ---------------------------------------------------------------- CFileFind
namespace mfc {
// Matches greedily with one point to return to, the last '*'. On a mismatch that star takes in one
// more character of the name and the pattern restarts behind it. For "*ab" and "aab" the star
// first takes nothing, 'b' fails against the second 'a', the star then takes one 'a', and "ab"
// matches.
bool MatchesWildcard(LPCTSTR pattern, LPCTSTR name) {
  if (!pattern || !name) return false;
  // As in Win32, "*.*" also matches names without a dot, which the loop below would reject.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* pe = pattern + std::strlen(pattern);
  const char* ne = name + std::strlen(name);
  const char* p = pattern;
  const char* n = name;
  const char* starP = nullptr;  // the pattern after the last '*'
  const char* starN = nullptr;  // where that '*' is matching up to
  while (n < ne) {
    int pk = p < pe ? GbkCharSize(p, pe) : 0;
    int nk = GbkCharSize(n, ne);
    if (pk == 1 && *p == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    // Two-byte characters must be equal byte for byte; single bytes match regardless of ASCII
    // case.
    bool same = pk == nk && pk > 0 &&
                (pk == 1 ? (*p == '?' || Fold(*p) == Fold(*n)) : std::memcmp(p, n, 2) == 0);
    if (pk == 1 && *p == '?' && nk == 2) same = true;  // '?' is one character
    if (same) {
      p += pk;
      n += nk;
      continue;
    }
    if (!starP) return false;
    // Advances by a whole character, so matching never resumes in the middle of a two-byte one.
    starN += GbkCharSize(starN, ne);
    n = starN;
    p = starP;
  }
  while (p < pe && *p == '*') ++p;
  // Pattern left over means that the name was too short: "a?" fails on "a", while "a*" passes
  // because its star may match nothing.
  return p == pe;
}
}  // namespace mfc

struct CFileFind::Entry {
  CString name;
  bool dir = false;
  bool readOnly = false;
  ULONGLONG size = 0;
};
struct CFileFind::Entries {
  std::vector<Entry> list;
};

CFileFind::CFileFind() = default;
CFileFind::~CFileFind() { Close(); }

// Returns the object to its initial state, so it can be called repeatedly and before a new search.
// An index_ of -1 means that no entry has been reached yet.
void CFileFind::Close() {
  delete entries_;
  entries_ = nullptr;
  index_ = -1;
  root_.Empty();
}

// Reads the whole listing at once, so later changes in the folder do not show. It selects no
// entry: FindNextFile must be called before the accessors return anything. A null or empty name
// lists everything.
BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  std::string given = pstrName && *pstrName ? pstrName : "*.*";
  std::size_t cut = LastComponent(given);
  std::string pattern = given.substr(cut);
  std::string folderGiven = given.substr(0, cut);  // with its separator
  if (pattern.empty()) {
    t_lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
  }
  std::string folder = folderGiven.empty() ? "." : Native(folderGiven.c_str());
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    t_lastError = ERROR_PATH_NOT_FOUND;
    return FALSE;
  }
  auto* found = new Entries;
  while (dirent* e = ::readdir(d)) {
    if (!mfc::MatchesWildcard(pattern.c_str(), e->d_name)) continue;
    Entry entry;
    entry.name = e->d_name;
    std::string full = folder + "/" + e->d_name;
    struct stat st{};
    // An entry that cannot be examined, such as a dangling link, is still listed, with size 0 and
    // no flags.
    if (::stat(full.c_str(), &st) == 0) {
      entry.dir = S_ISDIR(st.st_mode);
      entry.size = entry.dir ? 0 : static_cast<ULONGLONG>(st.st_size);
      entry.readOnly = ::access(full.c_str(), W_OK) != 0;
    }
    found->list.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(found->list.begin(), found->list.end(), [](const Entry& a, const Entry& b) {
    bool da = IsDotName(a.name.str()), db = IsDotName(b.name.str());
    // "." and ".." come before all other names.
    if (da != db) return da;
    return CompareNoCase(a.name.str(), b.name.str()) < 0;
  });
  if (found->list.empty()) {
    delete found;
    t_lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
  }
  entries_ = found;
  root_ = folderGiven.c_str();
  t_lastError = ERROR_SUCCESS;
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!entries_) return FALSE;
  int n = static_cast<int>(entries_->list.size());
  // Returns FALSE on reaching the last entry, which is still to be used. With two entries the
  // first call selects entry 0 and returns TRUE, the second selects entry 1 and returns FALSE.
  // Loops must handle the current entry before testing the result; further calls stay on the last
  // one.
  if (index_ + 1 < n) ++index_;
  if (index_ + 1 >= n) {
    t_lastError = ERROR_NO_MORE_FILES;
    return FALSE;
  }
  return TRUE;
}

// Null before the first FindNextFile and after Close, which the accessors turn into 0, FALSE or an
// empty string. The pointer lasts until Close or the next FindFile.
const CFileFind::Entry* CFileFind::Current() const {
  if (!entries_ || index_ < 0 || index_ >= static_cast<int>(entries_->list.size())) return nullptr;
  return &entries_->list[static_cast<std::size_t>(index_)];
}

ULONGLONG CFileFind::GetLength() const {
  const Entry* e = Current();
  return e ? e->size : 0;
}
CString CFileFind::GetFileName() const {
  const Entry* e = Current();
  return e ? e->name : CString();
}
CString CFileFind::GetFilePath() const {
  const Entry* e = Current();
  return e ? root_ + e->name : CString();
}
CString CFileFind::GetFileTitle() const { return Title(GetFileName()); }
CString CFileFind::GetRoot() const {
  CString r = root_;
  if (r.GetLength() > 1) {
    char last = r[r.GetLength() - 1];
    // The byte is a real separator only if LastComponent lands just behind it; otherwise it is the
    // second half of a two-byte character and must stay. "src/" becomes "src", while a lone "/" is
    // kept by the length test.
    if ((last == '/' || last == '\\') && LastComponent(r.str()) == static_cast<std::size_t>(r.GetLength()))
      r.Truncate(r.GetLength() - 1);
  }
  return r;
}
BOOL CFileFind::IsDots() const {
  const Entry* e = Current();
  return e && IsDotName(e->name.str());
}
BOOL CFileFind::IsDirectory() const {
  const Entry* e = Current();
  return e && e->dir;
}
BOOL CFileFind::IsHidden() const {
  const Entry* e = Current();
  return e && e->name.GetLength() > 0 && e->name[0] == '.' && !IsDotName(e->name.str());
}
BOOL CFileFind::IsReadOnly() const {
  const Entry* e = Current();
  return e && e->readOnly;
}
BOOL CFileFind::IsArchived() const { return FALSE; }
BOOL CFileFind::IsNormal() const {
  const Entry* e = Current();
  return e && !e->dir && !e->readOnly && !IsHidden();
}
// Builds the attributes by the same rules as GetFileAttributes; one bit shared with the mask is
// enough.
BOOL CFileFind::MatchesMask(DWORD dwMask) const {
  if (!Current()) return FALSE;
  DWORD a = 0;
  if (IsDirectory()) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly()) a |= FILE_ATTRIBUTE_READONLY;
  if (IsHidden()) a |= FILE_ATTRIBUTE_HIDDEN;
  if (!a) a = FILE_ATTRIBUTE_NORMAL;
  return (a & dwMask) != 0;
}

// ---------------------------------------------------------------- whole files
namespace mfc {

bool ReadFileBytes(LPCSTR path, std::size_t limit, std::vector<std::uint8_t>* out, std::string* why) {
  // Every failure empties out, so a caller never sees old contents next to a false result.
  auto fail = [&](std::string reason) {
    if (out) out->clear();
    if (why) *why = std::move(reason);
    return false;
  };
  if (!path || !*path || !out) return fail("no path");
  std::string bytes;
  int error = 0;
  switch (wincompat::ReadRegularFile(Native(path), limit, &bytes, &error)) {
    case wincompat::FileRead::kRead:
      out->assign(bytes.begin(), bytes.end());
      return true;
    case wincompat::FileRead::kNotRegular:
      return fail("not a regular file");
    // A file over the limit is refused, not cut short.
    case wincompat::FileRead::kTooLarge:
      return fail("larger than " + std::to_string(limit) + " bytes");
    case wincompat::FileRead::kFailed:
      break;
  }
  return fail(std::generic_category().message(error));
}

bool WriteFileBytes(LPCSTR path, const void* data, std::size_t size, int* error) {
  // Null data is allowed when size is 0, which writes an empty file.
  if (!path || !*path || (size && !data)) {
    if (error) *error = EINVAL;
    return false;
  }
  return base::ReplaceFileBytes(Native(path), std::string_view(static_cast<const char*>(data), size), error);
}

namespace {
bool Failed(int* error, int err) {
  if (error) *error = err;
  return false;
}
}  // namespace

// Takes a caller's path and converts it; BeginNative expects one already converted.
bool FileReplacement::Begin(LPCSTR path, int* error) {
  if (!path || !*path) return Failed(error, EINVAL);
  return BeginNative(Native(path), error);
}

bool FileReplacement::BeginNative(const std::string& path, int* error) {
  // Abandons a replacement still in progress, together with its temporary file.
  Discard();
  int err = 0;
  std::string target;
  if (!wincompat::FileToWrite(path, &target, &err)) return Failed(error, err);
  const std::size_t slash = target.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(target).substr(nameAt);
  if (name.empty() || name == "." || name == "..") return Failed(error, EISDIR);
  // The temporary name is short enough for any file name, whatever the
  // target's; it is made exclusively (never through a link, never over
  // another writer's or a stale one), a taken name tried again under the
  // next.
  static std::atomic<unsigned> counter{0};
  // The temporary sits in the target's folder because rename cannot cross file systems. Target
  // "/d/a.txt" with process 42 and counter 0 gives "/d/a.txt.tmp42.0". Cutting the name to 200
  // bytes leaves room for the suffix within the usual limit of 255.
  const std::string stem = target.substr(0, nameAt) + std::string(name.substr(0, 200)) + ".tmp" +
                           std::to_string(::getpid()) + ".";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + std::to_string(counter.fetch_add(1));
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    // Only a taken name is worth another try; other errors would repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Failed(error, errno);
  // A file that is replaced keeps its permissions.
  struct stat old{};
  // Set by fchmod because the mode given to open is reduced by the umask. For a new target stat
  // fails and the temporary keeps its default mode.
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  fd_ = fd;
  temp_ = std::move(temp);
  target_ = std::move(target);
  return true;
}

bool FileReplacement::Write(const void* data, std::size_t size, int* error) {
  if (fd_ < 0 || (size && !data)) return Failed(error, EBADF);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // the part written is never committed
      // Saved before Discard, whose own calls may change errno. Afterwards fd_ is -1, so a further
      // Write or Commit fails with EBADF.
      const int err = n < 0 ? errno : EIO;
      Discard();
      return Failed(error, err);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit(int* error) {
  if (fd_ < 0) return Failed(error, EBADF);
  // Taken out of fd_ so that Discard does not close it a second time.
  const int fd = std::exchange(fd_, -1);
  int err = 0;
  // Closed before the rename because a delayed write error can surface here, and then the target
  // must stay as it was.
  if (::close(fd) != 0 && errno != EINTR) err = errno;
  if (!err && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  // After the rename the temporary name is no longer ours to delete. On failure temp_ stays set
  // and Discard removes the file.
  if (!err) temp_.clear();
  Discard();
  return err ? Failed(error, err) : true;
}

// Does nothing when no replacement is in progress, so it can be called at any point.
void FileReplacement::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  target_.clear();
}

}  // namespace mfc
