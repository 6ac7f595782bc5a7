/*
 * Gives objects run-time type information and builds the exception classes on top of it. Each
 * class record links to its base, so a kind test walks up those links comparing addresses, while
 * lookup by name scans one mutex-guarded list that ClassRegistration objects fill and empty. An
 * exception supplies its text through GetErrorMessage, and ReportError shows that text in a
 * message box. The AfxThrow functions throw pointers, so a handler catches a pointer and finishes
 * with Delete.
 */
#include "mfc/afxobj.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "mfc/winbase.h"

// ---------------------------------------------------------------- run-time classes
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  CRuntimeClass* mine = GetRuntimeClass();
  return mine && mine->IsDerivedFrom(pClass);
}

namespace {
struct ClassList {
  std::mutex mu;
  std::vector<CRuntimeClass*> classes;
};
// Built on the first call, so a registration that runs during static initialisation finds the list
// ready whatever order the sources are initialised in.
ClassList& Classes() {
  static ClassList* list = new ClassList;  // outlives every library's registrations
  return *list;
}
}  // namespace

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// The walk starts at this class itself, so a class counts as derived from itself. For
// CMemoryException asked about CException it visits CMemoryException, CSimpleException, then
// CException and answers TRUE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (!pBaseClass) return FALSE;
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  // CObject's record is a plain static with no registration here, so it is matched by name before
  // the list is searched.
  if (std::strcmp(lpszClassName, "CObject") == 0) return &CObject::classCObject;
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mu);
  // With two classes of the same name, the one registered first is found.
  for (CRuntimeClass* c : list.classes)
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass* c = FromName(lpszClassName);
  return c ? c->CreateObject() : nullptr;
}

namespace mfc {
ClassRegistration::ClassRegistration(CRuntimeClass* cls) : cls_(cls) {
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mu);
  list.classes.push_back(cls);
}
// Removes by address, not by name, so another class registered under the same name stays in the
// list.
ClassRegistration::~ClassRegistration() {
  ClassList& list = Classes();
  std::lock_guard<std::mutex> lock(list.mu);
  for (auto it = list.classes.begin(); it != list.classes.end(); ++it)
    if (*it == cls_) {
      list.classes.erase(it);
      // The erase invalidates the iterator, so the loop must end here. One destructor takes out
      // one entry.
      break;
    }
}

CObject* DynamicDowncast(const CRuntimeClass* cls, CObject* object) {
  return object && object->IsKindOf(cls) ? object : nullptr;
}
// Unlike DynamicDowncast, a mismatch does not turn the result into null: the kind is checked only
// by the assertion and the pointer comes back as it was.
CObject* StaticDowncast(const CRuntimeClass* cls, CObject* object) {
  ZELV_ASSERT(object == nullptr || object->IsKindOf(cls));
  return object;
}
}  // namespace mfc

// ---------------------------------------------------------------- exceptions
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {
// Copies at most max - 1 bytes and always terminates them. With max 8, "Out of memory." is cut to
// the 7 bytes "Out of " plus the NUL. A null text leaves an empty string and returns FALSE, which
// tells the caller there is no message.
BOOL CopyMessage(LPCTSTR text, LPTSTR out, UINT max) {
  if (!out || max == 0) return FALSE;
  out[0] = '\0';
  if (!text) return FALSE;
  std::size_t n = std::strlen(text);
  if (n > max - 1) n = max - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return TRUE;
}
}  // namespace

// Frees the object only while m_bAutoDelete is positive, so an exception that does not live on the
// heap must hold zero or less there.
void CException::Delete() {
  if (m_bAutoDelete > 0) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) lpszError[0] = '\0';
  return FALSE;
}

// Tries the exception's own text first, then the caller's message ID, then a fixed sentence.
int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, nType);
  if (nMessageID) return AfxMessageBox(nMessageID, nType);
  return AfxMessageBox("An unsupported operation was attempted.", nType);
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  return CopyMessage(Text(), lpszError, nMaxError);
}

LPCTSTR CMemoryException::Text() const { return "Out of memory."; }
LPCTSTR CNotSupportedException::Text() const { return "An unsupported operation was attempted."; }
LPCTSTR CInvalidArgException::Text() const { return "An invalid argument was encountered."; }
LPCTSTR CResourceException::Text() const { return "A required resource was unavailable."; }
// Null makes GetErrorMessage return FALSE, so ReportError falls through to the caller's message ID
// or the fixed sentence.
LPCTSTR CUserException::Text() const { return nullptr; }

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  // Indexed directly by the cause, so the order must follow the cause constants from none to
  // endOfFile.
  static const char* const kCauses[] = {
      "No error occurred",
      "An unspecified error occurred while accessing",
      "File not found:",
      "Invalid path:",
      "Too many open files:",
      "Access denied:",
      "Invalid file:",
      "The current folder cannot be removed:",
      "The folder is full:",
      "Seek failed on",
      "A hardware input/output error was reported while accessing",
      "A sharing violation occurred while accessing",
      "A locking violation occurred while accessing",
      "The disk is full while accessing",
      "An attempt was made to access beyond the end of",
  };
  if (pnHelpContext) *pnHelpContext = 0;
  // A cause outside the table is reported as genericException, which keeps the index in range.
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
  CString text;
  text.Format("%s %s", kCauses[cause], m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString());
  return CopyMessage(text, lpszError, nMaxError);
}

int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case ESPIPE: case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY: return sharingViolation;
    case EDEADLK: case ENOLCK: return lockViolation;
    case ENOSPC: case EDQUOT: case EFBIG: return diskFull;
    default: return genericException;
  }
}

// Zero means success and returns normally, so a caller can pass on a result without testing it
// first.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The one static object is shared by every throw, and handlers must not free it, hence the FALSE.
void AfxThrowMemoryException() {
  // Thrown without allocating: the memory may be gone.
  static CMemoryException e(FALSE);
  throw &e;
}
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
