// The framework's ready-made collections: arrays, lists and maps of strings,
// pointers, objects and integers, with the interfaces of their templates
// (see mfc/afxtempl.h).
#pragma once
#include "mfc/afxtempl.h"

// Gives plain class names to fixed instances of the CArray, CList and CMap templates, which supply
// the storage and behaviour. In an array or list the first argument is the stored type and the
// second is how an element is passed. The lists and maps add just a constructor that hands the
// block size to the base.
class CPtrArray : public CArray<void*, void*> {};
// Holds bare pointers: removing an element does not delete its CObject, which stays the caller's
// to free.
class CObArray : public CArray<CObject*, CObject*> {};
class CStringArray : public CArray<CString, const CString&> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

class CPtrList : public CList<void*, void*> {
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, const CString&> {
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// The variadic part carries the commas of the four template arguments: stored key, passed key,
// stored value, passed value.
#define ZELV_MAP_CLASS(name, ...)                                  \
  class name : public CMap<__VA_ARGS__> {                          \
   public:                                                         \
    explicit name(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}   \
  };
ZELV_MAP_CLASS(CMapStringToPtr, CString, LPCTSTR, void*, void*)
ZELV_MAP_CLASS(CMapStringToOb, CString, LPCTSTR, CObject*, CObject*)
ZELV_MAP_CLASS(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR)
ZELV_MAP_CLASS(CMapPtrToPtr, void*, void*, void*, void*)
ZELV_MAP_CLASS(CMapPtrToWord, void*, void*, WORD, WORD)
ZELV_MAP_CLASS(CMapWordToPtr, WORD, WORD, void*, void*)
ZELV_MAP_CLASS(CMapWordToOb, WORD, WORD, CObject*, CObject*)
#undef ZELV_MAP_CLASS
