// CObject, run-time classes and the exception kinds of the desktop core.
//
// Run-time classes: a class that writes DECLARE_DYNAMIC(C) in its body and
// IMPLEMENT_DYNAMIC(C, Base) in one source file gets a CRuntimeClass
// (RUNTIME_CLASS(C), C::GetThisClass(), GetRuntimeClass()) and IsKindOf;
// DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE add CreateObject. Every implemented
// class is also findable by name (CRuntimeClass::FromName) for as long as the
// library that holds it is loaded.
//
// Exceptions are thrown as pointers to heap objects, as the framework always
// has: `catch (CException* e) { ...; e->Delete(); }`.
#pragma once
#include "mfc/afxstr.h"
#include "mfc/wintypes.h"
#include "wincompat/Assert.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
  CRuntimeClass* m_pBaseClass;      // null only for CObject

  // A new object of the class, or null when it has no dynamic creation.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // The implemented class of that name (exact spelling), or null.
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
  static CObject* CreateObject(LPCSTR lpszClassName);
};

namespace mfc {
// Enters a run-time class in the by-name list for the life of the object
// (IMPLEMENT_DYNAMIC makes one per class in the class's library).
class ClassRegistration {
 public:
  explicit ClassRegistration(CRuntimeClass* cls);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  CRuntimeClass* cls_;
};
}  // namespace mfc

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  virtual void AssertValid() const {}

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  // Objects are not copied by the base: a class that wants copies writes its
  // own copy constructor over the default one.
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)               \
 public:                                          \
  static CRuntimeClass class##class_name;         \
  static CRuntimeClass* GetThisClass();           \
  virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define ZELV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                     \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),  \
                                                 schema, pfnNew, base_class_name::GetThisClass()};    \
  CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }              \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }     \
  static const ::mfc::ClassRegistration zelvClassRegistration_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  ZELV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)               \
  CObject* class_name::CreateObject() { return new class_name; }       \
  ZELV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// The object as a class_name* when it is one (or derives from it), else null.
#define DYNAMIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(::mfc::DynamicDowncast(RUNTIME_CLASS(class_name), object)))
// A checked cast: reports a failed assertion when the object is of another kind.
#define STATIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(::mfc::StaticDowncast(RUNTIME_CLASS(class_name), object)))

namespace mfc {
CObject* DynamicDowncast(const CRuntimeClass* cls, CObject* object);
CObject* StaticDowncast(const CRuntimeClass* cls, CObject* object);
}  // namespace mfc

// ---- diagnostics: report and continue, in every build ----
#ifndef ASSERT
#define ASSERT(f) ZELV_ASSERT(f)
#endif
#ifndef VERIFY
#define VERIFY(f) ZELV_ASSERT(f)
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(pOb) ZELV_ASSERT((pOb) != nullptr)
#endif
#ifndef ASSERT_KINDOF
#define ASSERT_KINDOF(class_name, object) ZELV_ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif

// ---- exceptions ----
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  // Frees a heap exception; one that is not auto-deleted (a static or a local
  // one) is left alone.
  void Delete();
  // The message of the exception into the buffer (cut to nMaxError - 1 bytes
  // and NUL-ended); FALSE when the kind has no message.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
  // Shows the message in a message box (or nMessageID's text when there is
  // none); returns the box's answer.
  virtual int ReportError(UINT nType = 0 /* MB_OK */, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

 protected:
  virtual LPCTSTR Text() const { return nullptr; }
};

#define ZELV_SIMPLE_EXCEPTION(name)                                   \
  class name : public CSimpleException {                              \
    DECLARE_DYNAMIC(name)                                             \
   public:                                                            \
    explicit name(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {} \
                                                                      \
   protected:                                                         \
    LPCTSTR Text() const override;                                    \
  };
ZELV_SIMPLE_EXCEPTION(CMemoryException)
ZELV_SIMPLE_EXCEPTION(CNotSupportedException)
ZELV_SIMPLE_EXCEPTION(CInvalidArgException)
ZELV_SIMPLE_EXCEPTION(CResourceException)
ZELV_SIMPLE_EXCEPTION(CUserException)
#undef ZELV_SIMPLE_EXCEPTION

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr);
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
  // The cause for an operating-system error number (errno here).
  static int OsErrorToException(LONG lOsError);
  static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
