// CString: the framework's narrow string. Text is GBK (code page 936) bytes,
// as everywhere in the system; lengths and indexes count bytes.
//
// Double-byte rule: a lead byte 0x81-0xFE followed by a trail byte 0x40-0x7E
// or 0x80-0xFE is one character. Searching (Find, ReverseFind, FindOneOf,
// SpanIncluding/Excluding, Tokenize, Replace, Remove), case folding
// (MakeUpper/Lower, CompareNoCase) and trimming only ever match or fold whole
// characters, so a trail byte that looks like 'A', '\\', '[' or '|' is never
// taken for that ASCII character. Left, Mid, Right, Insert, Delete, GetAt and
// SetAt work on byte positions, as the framework's do.
//
// Out-of-range indexes to GetAt/SetAt throw CInvalidArgException*; the
// clamping operations (Mid, Left, Right, Insert, Delete) clamp.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "mfc/wintypes.h"

#ifndef _T
#define _T(x) x
#endif
#ifndef _TEXT
#define _TEXT(x) x
#endif
#ifndef TEXT
#define TEXT(x) x
#endif

[[noreturn]] void AfxThrowInvalidArgException();

namespace mfc {
constexpr bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
constexpr bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
// The byte length (1 or 2) of the character at p; end bounds the text.
inline int GbkCharSize(const char* p, const char* end) {
  if (p + 1 < end && IsGbkLead(static_cast<unsigned char>(p[0])) && IsGbkTrail(static_cast<unsigned char>(p[1])))
    return 2;
  return 1;
}
}  // namespace mfc

// Win32 double-byte helpers over the same rule.
inline BOOL IsDBCSLeadByte(BYTE c) { return mfc::IsGbkLead(c) ? TRUE : FALSE; }
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
// The C library's multibyte searches over the same rule: c is a single-byte
// character, or a double-byte one as (lead << 8) | trail. The last (first)
// character equal to c, or null.
unsigned char* _mbsrchr(const unsigned char* str, unsigned int c);
unsigned char* _mbschr(const unsigned char* str, unsigned int c);

class CString {
 public:
  CString() = default;
  CString(const CString& s) = default;
  CString(CString&& s) noexcept = default;
  // A null pointer gives an empty string; a MAKEINTRESOURCE value loads that
  // string id from the resources.
  CString(LPCSTR psz);  // NOLINT(google-explicit-constructor)
  CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}  // NOLINT
  CString(LPCSTR pch, int nLength);
  explicit CString(char ch, int nRepeat = 1);
  ~CString() = default;

  CString& operator=(const CString& s) = default;
  CString& operator=(CString&& s) noexcept = default;
  CString& operator=(LPCSTR psz);
  CString& operator=(char ch);

  CString& operator+=(const CString& s) { s_ += s.s_; return *this; }
  CString& operator+=(LPCSTR psz) { if (psz) s_ += psz; return *this; }
  CString& operator+=(char ch) { s_ += ch; return *this; }

  operator LPCTSTR() const { return s_.c_str(); }  // NOLINT(google-explicit-constructor)
  LPCTSTR GetString() const { return s_.c_str(); }
  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }

  // Index GetLength() reads the terminating NUL.
  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  char operator[](int nIndex) const { return GetAt(nIndex); }

  void SetString(LPCSTR psz);
  void SetString(LPCSTR pch, int nLength);
  void Append(LPCSTR psz) { if (psz) s_ += psz; }
  void Append(LPCSTR pch, int nLength);
  void Append(const CString& s) { s_ += s.s_; }
  void AppendChar(char ch) { s_ += ch; }

  // Byte-wise comparison (strcmp); the NoCase forms fold ASCII letters of
  // single-byte characters only. Results are <0, 0 or >0.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;
  int Collate(LPCTSTR psz) const { return Compare(psz); }
  int CollateNoCase(LPCTSTR psz) const { return CompareNoCase(psz); }

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR pszCharSet) const;
  CString SpanExcluding(LPCTSTR pszCharSet) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();  // keeps each double-byte character's two bytes in order

  // Without argument: white space (space, \t, \n, \v, \f, \r).
  CString& Trim();
  CString& Trim(char chTarget);
  CString& Trim(LPCTSTR pszTargets);
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(LPCTSTR pszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(LPCTSTR pszTargets);

  // Numbers of replacements or removals made.
  int Replace(char chOld, char chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Remove(char ch);
  // The new length.
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCTSTR psz);
  int Delete(int nIndex, int nCount = 1);

  // Byte index of the first match at or after nStart, or -1.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCTSTR pszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCTSTR pszCharSet) const;
  // The next token from iStart, skipping leading delimiters; iStart moves past
  // the token's delimiter, and becomes -1 (with an empty result) when no token
  // is left. With no delimiters the rest of the string is the one token.
  CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

  // printf rules (vsnprintf); any length.
  void Format(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void Format(UINT nFormatID, ...);
  void FormatV(LPCTSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));
  void AppendFormat(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatV(LPCTSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));

  // A writable buffer of at least nMinBufLength bytes (plus the NUL) holding
  // the current text; ReleaseBuffer sets the length (-1: up to the first NUL).
  LPTSTR GetBuffer();
  LPTSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);
  LPTSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() {}
  void FreeExtra() { s_.shrink_to_fit(); }
  void Preallocate(int nLength);
  void Truncate(int nNewLength);
  int GetAllocLength() const { return static_cast<int>(s_.capacity()); }

  // The string of that id from the resources (the current resource module,
  // then the others); FALSE (and the string unchanged) when there is none.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);

  // The text as a std::string (for our own layers).
  const std::string& str() const { return s_; }

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

 private:
  std::string s_;
};

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }
