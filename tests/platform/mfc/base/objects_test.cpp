// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "mfc/afxobj.h"

namespace {

// Checks the run-time class records of CObject classes, and exceptions that are thrown as
// pointers. The classes form the chain CCube, CBox, CShape, CObject, and a DECLARE macro in a
// class needs the matching IMPLEMENT macro below. The DYNAMIC pair gives a class its identity and
// name; the DYNCREATE pair also lets objects be made from the class record or by name. The
// exception tests catch by pointer and finish with Delete, which decides whether there is anything
// to free.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
class CBox : public CShape {
  DECLARE_DYNCREATE(CBox)
 public:
  // A value that just the constructor sets, so a created object shows that it was really
  // constructed.
  int sides = 4;
};
class CCube : public CBox {
  DECLARE_DYNCREATE(CCube)
};
class CPlain : public CObject {};  // no run-time class of its own

// The second name becomes the link that IsKindOf follows upwards, so it has to be the actual C++
// base class.
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CBox, CShape)
IMPLEMENT_DYNCREATE(CCube, CBox)

TEST(RuntimeClass, KindsAndNamesAsATable) {
  CShape shape;
  CBox box;
  CCube cube;
  CPlain plain;
  // Kinds hold towards the bases alone: a CCube is a CBox, a CBox is not a CCube. A null class
  // matches nothing and must not be followed.
  struct Case {
    const CObject* object;
    const CRuntimeClass* cls;
    bool kind;
  } cases[] = {
      {&cube, RUNTIME_CLASS(CCube), true},    {&cube, RUNTIME_CLASS(CBox), true},
      {&cube, RUNTIME_CLASS(CShape), true},   {&cube, RUNTIME_CLASS(CObject), true},
      {&box, RUNTIME_CLASS(CCube), false},    {&shape, RUNTIME_CLASS(CBox), false},
      {&plain, RUNTIME_CLASS(CObject), true}, {&plain, RUNTIME_CLASS(CShape), false},
      {&cube, RUNTIME_CLASS(CException), false}, {&cube, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.object->IsKindOf(c.cls) != FALSE, c.kind)
        << c.object->GetRuntimeClass()->m_lpszClassName << " / " << (c.cls ? c.cls->m_lpszClassName : "null");

  EXPECT_STREQ(cube.GetRuntimeClass()->m_lpszClassName, "CCube");
  // Without macros of its own the class inherits CObject's answer, so it has no name to be found
  // by, as the last check shows.
  EXPECT_EQ(plain.GetRuntimeClass(), RUNTIME_CLASS(CObject));
  EXPECT_EQ(RUNTIME_CLASS(CCube)->m_pBaseClass, RUNTIME_CLASS(CBox));
  EXPECT_EQ(RUNTIME_CLASS(CBox)->m_nObjectSize, static_cast<int>(sizeof(CBox)));
  EXPECT_EQ(CRuntimeClass::FromName("CBox"), RUNTIME_CLASS(CBox));
  EXPECT_EQ(CRuntimeClass::FromName("CFileException"), RUNTIME_CLASS(CFileException));
  // Names are matched with their case.
  EXPECT_EQ(CRuntimeClass::FromName("cbox"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CPlain"), nullptr);
}

TEST(RuntimeClass, DynamicCreationAndDowncasts) {
  // CreateObject hands over a new object that the caller must delete, here through the smart
  // pointer.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CCube)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCube)));
  EXPECT_EQ(static_cast<CBox*>(made.get())->sides, 4);
  std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CBox"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetRuntimeClass(), RUNTIME_CLASS(CBox));
  // CShape has the DYNAMIC pair only, so creation yields null and does not throw.
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);  // not creatable
  EXPECT_EQ(CRuntimeClass::CreateObject("CNothing"), nullptr);

  EXPECT_EQ(DYNAMIC_DOWNCAST(CBox, made.get()), made.get());
  CShape shape;
  EXPECT_EQ(DYNAMIC_DOWNCAST(CBox, &shape), nullptr);
  // The cast gives the null a class type for the macro; null goes in and comes out.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CBox, static_cast<CObject*>(nullptr)), nullptr);
}

TEST(Exceptions, ThrownAsPointersWithTheirCause) {
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*thrower)();
    const CRuntimeClass* kind;
  } cases[] = {
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
      {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
      {[] { AfxThrowResourceException(); }, RUNTIME_CLASS(CResourceException)},
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
      {[] { AfxThrowFileException(CFileException::fileNotFound, 2, "a.ini"); }, RUNTIME_CLASS(CFileException)},
  };
  for (const Case& c : cases) {
    // Stays false if the thrower simply returns, which no check inside the handler could notice.
    bool caught = false;
    try {
      c.thrower();
    } catch (CException* e) {
      caught = true;
      EXPECT_TRUE(e->IsKindOf(c.kind)) << c.kind->m_lpszClassName;
      EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
      e->Delete();  // the memory exception is static and stays
    }
    EXPECT_TRUE(caught) << c.kind->m_lpszClassName;
  }
  try {
    CFileException::ThrowOsError(ENOENT, "x/y.txt");
    // Reached only when nothing was thrown.
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e->m_lOsError, ENOENT);
    EXPECT_EQ(e->m_strFileName.str(), "x/y.txt");
    // Shorter than the message, so 15 characters and the terminator fill it.
    char text[16];
    EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_EQ(std::strlen(text), 15u);  // cut to the buffer
    e->Delete();
  }
  CFileException::ThrowOsError(0);  // no error, no throw
  CFileException local(CFileException::diskFull);
  // Without this, Delete would call delete on an object that lives on the stack.
  local.m_bAutoDelete = FALSE;
  local.Delete();  // a local exception is not freed
  EXPECT_EQ(CFileException::OsErrorToException(EACCES), CFileException::accessDenied);
}

}  // namespace
