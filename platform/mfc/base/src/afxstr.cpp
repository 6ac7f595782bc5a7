/*
 * Implements a byte string whose searches and edits respect GBK text, where a character takes one
 * or two bytes. A trail byte can equal an ASCII letter or punctuation mark, so the character-aware
 * methods walk from the start of the string with ForEachChar and test whole characters; jumping
 * into the middle could mistake a trail byte for a character. Indexes, lengths and counts are in
 * bytes throughout. Most range arguments are clamped, while GetAt and SetAt throw. Methods that
 * rebuild the text do so in a separate string and then swap it in.
 */
#include "mfc/afxstr.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "mfc/afxobj.h"
#include "mfc/resource.h"

namespace {

using mfc::GbkCharSize;

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
// The test ignores the locale, as do the two folds below.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Calls f(offset, size) for each character of [p, p + n) in order; stops when
// f returns false.
template <class F>
void ForEachChar(const char* p, std::size_t n, F&& f) {
  const char* end = p + n;
  for (const char* q = p; q < end;) {
    int k = GbkCharSize(q, end);
    if (!f(static_cast<std::size_t>(q - p), k)) return;
    q += k;
  }
}

// Whether the character (1 or 2 bytes at c) is one of the set's characters.
bool InSet(const char* c, int k, const char* set) {
  if (!set) return false;
  std::size_t n = std::strlen(set);
  bool found = false;
  ForEachChar(set, n, [&](std::size_t off, int sk) {
    // The sizes must agree as well as the bytes, so a single-byte character cannot match half of a
    // double-byte one in the set.
    if (sk == k && std::memcmp(set + off, c, static_cast<std::size_t>(k)) == 0) {
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

// Length of the leading run of characters for which pred holds.
template <class P>
std::size_t LeadingRun(const std::string& s, P&& pred) {
  std::size_t run = 0;
  ForEachChar(s.data(), s.size(), [&](std::size_t off, int k) {
    if (!pred(s.data() + off, k)) return false;
    // Moves to the end of each accepted character, so the result is a byte count that falls on a
    // character boundary.
    run = off + static_cast<std::size_t>(k);
    return true;
  });
  return run;
}

// Start of the trailing run of characters for which pred holds.
template <class P>
std::size_t TrailingRunStart(const std::string& s, P&& pred) {
  std::size_t start = 0;
  ForEachChar(s.data(), s.size(), [&](std::size_t off, int k) {
    // Each character that fails pushes the start past itself, so what remains after the walk is
    // the trailing run. For "a b  " and spaces the start ends at 3; if every character passes it
    // stays 0. Walking backwards would not work, since boundaries are only known from the front.
    if (!pred(s.data() + off, k)) start = off + static_cast<std::size_t>(k);
    return true;
  });
  return start;
}

// Formats into a stack buffer first and goes to the heap only when the text does not fit. A null
// format or a formatting error gives an empty string.
std::string VFormat(const char* fmt, va_list args) {
  if (!fmt) return {};
  char small[256];
  va_list copy;
  // vsnprintf uses up the list it is given, so each pass works on its own copy and args stays good
  // for the second.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  // n leaves out the NUL, so 255 bytes still fit in the 256-byte buffer, while 256 take the second
  // pass.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n), '\0');
  va_copy(copy, args);
  // The extra byte is the string's own terminator, over which vsnprintf writes its NUL.
  std::vsnprintf(out.data(), out.size() + 1, fmt, copy);
  va_end(copy);
  return out;
}

// Whether the n bytes at q end on a character boundary of [q, end).
bool EndsOnBoundary(const char* q, const char* end, std::size_t n) {
  std::size_t walked = 0;
  while (walked < n) walked += static_cast<std::size_t>(GbkCharSize(q + walked, end));
  return walked == n;
}

// Whether sub (n bytes) stands at q as whole characters.
bool MatchesAt(const char* q, const char* end, const char* sub, std::size_t n) {
  // The length test comes first so that memcmp cannot read past end. q itself must already be on a
  // character boundary.
  return static_cast<std::size_t>(end - q) >= n && std::memcmp(q, sub, n) == 0 && EndsOnBoundary(q, end, n);
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// Stays put at the terminator, so a loop that steps with it must test for the NUL itself.
LPSTR CharNextA(LPCSTR lpsz) {
  if (!lpsz || !*lpsz) return const_cast<LPSTR>(lpsz);
  // Looks one byte ahead only if that byte is not the NUL, so end never lies beyond the
  // terminator.
  const char* end = lpsz + (lpsz[1] ? 2 : 1);
  return const_cast<LPSTR>(lpsz + GbkCharSize(lpsz, end));
}

// Finds the previous character by walking forward from lpszStart, so the cost grows with the
// distance. lpszStart must be on a character boundary; at or before it, the result is lpszStart.
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
  const char* prev = lpszStart;
  for (const char* q = lpszStart; q < lpszCurrent;) {
    prev = q;
    q += GbkCharSize(q, lpszCurrent);
  }
  return const_cast<LPSTR>(prev);
}

namespace {
// Calls f(pointer, size) for each character of a C string; stops when f
// returns false.
template <class F>
void ForEachCChar(const unsigned char* s, F&& f) {
  if (!s) return;
  const char* p = reinterpret_cast<const char*>(s);
  const char* end = p + std::strlen(p);
  for (const char* q = p; q < end;) {
    int k = GbkCharSize(q, end);
    if (!f(q, k)) return;
    q += k;
  }
}
// A double-byte character is compared as one number with the lead byte high: bytes 0xC4 0xE3 match
// c == 0xC4E3.
bool IsChar(const char* q, int k, unsigned int c) {
  auto b = [&](int i) { return static_cast<unsigned int>(static_cast<unsigned char>(q[i])); };
  return k == 1 ? c == b(0) : c == ((b(0) << 8) | b(1));
}
}  // namespace

// Goes through the whole string and keeps the latest match, because a backward scan could not tell
// trail bytes from characters.
unsigned char* _mbsrchr(const unsigned char* str, unsigned int c) {
  const char* found = nullptr;
  ForEachCChar(str, [&](const char* q, int k) {
    if (IsChar(q, k, c)) found = q;
    return true;
  });
  return reinterpret_cast<unsigned char*>(const_cast<char*>(found));
}

unsigned char* _mbschr(const unsigned char* str, unsigned int c) {
  const char* found = nullptr;
  ForEachCChar(str, [&](const char* q, int k) {
    if (IsChar(q, k, c)) found = q;
    // Returning false after the first hit ends the walk.
    return found == nullptr;
  });
  return reinterpret_cast<unsigned char*>(const_cast<char*>(found));
}

CString::CString(LPCSTR psz) {
  if (!psz) return;
  // The pointer may really be a small resource ID, so this test has to come before anything reads
  // through it. If the resource is not found the string stays empty.
  if (IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(psz)));
    return;
  }
  s_ = psz;
}

CString::CString(LPCSTR pch, int nLength) {
  if (pch && nLength > 0) s_.assign(pch, static_cast<std::size_t>(nLength));
}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) s_.assign(static_cast<std::size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCSTR psz) {
  SetString(psz);
  return *this;
}

CString& CString::operator=(char ch) {
  s_.assign(1, ch);
  return *this;
}

// An index equal to the length is allowed and yields the terminating NUL. SetAt refuses that
// index, as writing there would damage the terminator.
char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex > GetLength()) AfxThrowInvalidArgException();
  return s_.c_str()[nIndex];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  s_[static_cast<std::size_t>(nIndex)] = ch;
}

void CString::SetString(LPCSTR psz) {
  if (!psz) {
    s_.clear();
    return;
  }
  // The text may lie inside this string's own buffer.
  std::string t(psz);
  s_.swap(t);
}

void CString::SetString(LPCSTR pch, int nLength) {
  if (!pch || nLength <= 0) {
    s_.clear();
    return;
  }
  // Takes exactly nLength bytes, embedded NULs included, and copies them before the swap because
  // pch may point into this string.
  std::string t(pch, static_cast<std::size_t>(nLength));
  s_.swap(t);
}

void CString::Append(LPCSTR pch, int nLength) {
  if (!pch || nLength <= 0) return;
  // Unlike SetString with a length, this stops at a NUL, so nLength is only an upper limit.
  std::size_t n = strnlen(pch, static_cast<std::size_t>(nLength));
  std::string t(pch, n);
  s_ += t;
}

// Null compares as an empty string, and strcmp's result is reduced to -1, 0 or 1.
int CString::Compare(LPCTSTR psz) const { return Sign(std::strcmp(s_.c_str(), psz ? psz : "")); }

// Compares character by character and folds only single-byte ASCII letters. Trail bytes are
// compared as they are, since one that looks like a letter is not one. "abc" against "ABD" agrees
// twice, then 'c' is below 'd' and gives -1.
int CString::CompareNoCase(LPCTSTR psz) const {
  const char* a = s_.c_str();
  const char* b = psz ? psz : "";
  const char* ea = a + s_.size();
  const char* eb = b + std::strlen(b);
  while (a < ea && b < eb) {
    int ka = GbkCharSize(a, ea), kb = GbkCharSize(b, eb);
    unsigned char ca = static_cast<unsigned char>(ka == 1 ? FoldLower(*a) : *a);
    unsigned char cb = static_cast<unsigned char>(kb == 1 ? FoldLower(*b) : *b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ka == 2 && kb == 2) {
      unsigned char ta = static_cast<unsigned char>(a[1]), tb = static_cast<unsigned char>(b[1]);
      if (ta != tb) return ta < tb ? -1 : 1;
    } else if (ka != kb) {
      // Same first byte, one a double-byte character and the other not.
      return ka < kb ? -1 : 1;
    }
    a += ka;
    b += kb;
  }
  // All compared characters were equal, so the string with text left over sorts last.
  if (a < ea) return 1;
  if (b < eb) return -1;
  return 0;
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// Out-of-range arguments are clamped instead of throwing. On "hello", Mid(3, 10) cuts the count to
// 5 - 3 = 2 and returns "lo".
CString CString::Mid(int nFirst, int nCount) const {
  int len = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  // Must precede the count check, so that len - nFirst cannot be negative. Comparing with that
  // difference also avoids overflow in nFirst + nCount.
  if (nFirst > len) nFirst = len;
  if (nCount > len - nFirst) nCount = len - nFirst;
  CString r;
  r.s_.assign(s_, static_cast<std::size_t>(nFirst), static_cast<std::size_t>(nCount));
  return r;
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  int len = GetLength();
  if (nCount < 0) nCount = 0;
  // Clamping before the subtraction keeps the start index from going below zero.
  if (nCount > len) nCount = len;
  return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const {
  return Left(static_cast<int>(LeadingRun(s_, [&](const char* c, int k) { return InSet(c, k, pszCharSet); })));
}

// A null set contains nothing, so the whole string comes back, whereas SpanIncluding returns an
// empty one.
CString CString::SpanExcluding(LPCTSTR pszCharSet) const {
  return Left(static_cast<int>(LeadingRun(s_, [&](const char* c, int k) { return !InSet(c, k, pszCharSet); })));
}

CString& CString::MakeUpper() {
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    // Editing during the walk works because the size was read beforehand and a folded letter is
    // still one byte.
    if (k == 1) s_[off] = FoldUpper(s_[off]);
    return true;
  });
  return *this;
}

CString& CString::MakeLower() {
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    if (k == 1) s_[off] = FoldLower(s_[off]);
    return true;
  });
  return *this;
}

// Reverses the order of characters but keeps the two bytes of each double-byte character in order.
CString& CString::MakeReverse() {
  std::string out(s_.size(), '\0');
  std::size_t w = s_.size();
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    // Fills from the back: for a one-byte then a two-byte character, w goes from 3 to 2 to 0.
    w -= static_cast<std::size_t>(k);
    std::memcpy(&out[w], s_.data() + off, static_cast<std::size_t>(k));
    return true;
  });
  s_.swap(out);
  return *this;
}

// Trimming the right end first leaves fewer bytes for the left erase to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCTSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString& CString::TrimLeft() {
  s_.erase(0, LeadingRun(s_, [](const char* c, int k) { return k == 1 && IsAsciiSpace(*c); }));
  return *this;
}

CString& CString::TrimLeft(char chTarget) {
  s_.erase(0, LeadingRun(s_, [&](const char* c, int k) { return k == 1 && *c == chTarget; }));
  return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets) {
  if (!pszTargets || !*pszTargets) return *this;
  s_.erase(0, LeadingRun(s_, [&](const char* c, int k) { return InSet(c, k, pszTargets); }));
  return *this;
}

CString& CString::TrimRight() {
  s_.erase(TrailingRunStart(s_, [](const char* c, int k) { return k == 1 && IsAsciiSpace(*c); }));
  return *this;
}

CString& CString::TrimRight(char chTarget) {
  s_.erase(TrailingRunStart(s_, [&](const char* c, int k) { return k == 1 && *c == chTarget; }));
  return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets) {
  if (!pszTargets || !*pszTargets) return *this;
  s_.erase(TrailingRunStart(s_, [&](const char* c, int k) { return InSet(c, k, pszTargets); }));
  return *this;
}

int CString::Replace(char chOld, char chNew) {
  int count = 0;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    if (k == 1 && s_[off] == chOld) {
      s_[off] = chNew;
      ++count;
    }
    return true;
  });
  return count;
}

// Scans left to right and resumes after each match, so inserted text is not searched again.
// Replacing "aa" by "b" in "aaa" gives "ba" and a count of 1. Both arguments may point into this
// string, as it is not changed until the final swap.
int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  if (!pszOld || !*pszOld) return 0;
  std::size_t oldLen = std::strlen(pszOld);
  std::string repl = pszNew ? pszNew : "";
  std::string out;
  int count = 0;
  const char* p = s_.data();
  const char* end = p + s_.size();
  for (const char* q = p; q < end;) {
    if (MatchesAt(q, end, pszOld, oldLen)) {
      out += repl;
      q += oldLen;
      ++count;
      continue;
    }
    int k = GbkCharSize(q, end);
    out.append(q, static_cast<std::size_t>(k));
    q += k;
  }
  if (count) s_.swap(out);
  return count;
}

int CString::Remove(char ch) {
  std::string out;
  out.reserve(s_.size());
  int count = 0;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    if (k == 1 && s_[off] == ch)
      ++count;
    else
      out.append(s_, off, static_cast<std::size_t>(k));
    return true;
  });
  if (count) s_.swap(out);
  return count;
}

int CString::Insert(int nIndex, char ch) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > GetLength()) nIndex = GetLength();
  s_.insert(static_cast<std::size_t>(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > GetLength()) nIndex = GetLength();
  if (psz) {
    // Copied first, since psz may point into the buffer that the insert shifts or reallocates.
    std::string t(psz);
    s_.insert(static_cast<std::size_t>(nIndex), t);
  }
  return GetLength();
}

// Returns the resulting length. A count of zero or less, or an index at or past the end, changes
// nothing.
int CString::Delete(int nIndex, int nCount) {
  int len = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < len) {
    if (nCount > len - nIndex) nCount = len - nIndex;
    s_.erase(static_cast<std::size_t>(nIndex), static_cast<std::size_t>(nCount));
  }
  return GetLength();
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart >= GetLength()) return -1;
  int found = -1;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    // The walk begins at offset 0 even for a later nStart, so an nStart inside a double-byte
    // character does not make its trail byte look like a match.
    if (static_cast<int>(off) >= nStart && k == 1 && s_[off] == ch) {
      found = static_cast<int>(off);
      return false;
    }
    return true;
  });
  return found;
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  // nStart may equal the length here, unlike in the single-character Find, so an empty pszSub can
  // be found at the very end.
  if (!pszSub || nStart < 0 || nStart > GetLength()) return -1;
  std::size_t n = std::strlen(pszSub);
  if (n == 0) return nStart;
  int found = -1;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int) {
    if (static_cast<int>(off) >= nStart && MatchesAt(s_.data() + off, s_.data() + s_.size(), pszSub, n)) {
      found = static_cast<int>(off);
      return false;
    }
    return true;
  });
  return found;
}

int CString::ReverseFind(char ch) const {
  int found = -1;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    if (k == 1 && s_[off] == ch) found = static_cast<int>(off);
    return true;
  });
  return found;
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  if (!pszCharSet || !*pszCharSet) return -1;
  int found = -1;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    if (InSet(s_.data() + off, k, pszCharSet)) {
      found = static_cast<int>(off);
      return false;
    }
    return true;
  });
  return found;
}

// Returns the next token and moves iStart on; callers repeat until iStart is -1. Leading
// delimiters are skipped, so no empty tokens appear between them. For "a,,b" split at ",", the
// first call returns "a" and sets iStart to 2, the second skips the comma at 2, returns "b" and
// sets 4, and the third sets -1.
CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const {
  int len = GetLength();
  if (iStart < 0 || iStart >= len) {
    iStart = -1;
    return CString();
  }
  if (!pszTokens || !*pszTokens) {
    CString rest = Mid(iStart);
    iStart = len;  // the next call ends the walk
    return rest;
  }
  // Walk from the start of the string so that iStart's character boundary is
  // the double-byte one.
  int tokenStart = -1, tokenEnd = len;
  ForEachChar(s_.data(), s_.size(), [&](std::size_t off, int k) {
    int o = static_cast<int>(off);
    if (o < iStart) return true;
    bool delim = InSet(s_.data() + off, k, pszTokens);
    if (tokenStart < 0) {
      if (!delim) tokenStart = o;
      return true;
    }
    if (delim) {
      tokenEnd = o;
      return false;
    }
    return true;
  });
  // Only delimiters were left, so the walk ends just as it does at the end of the string.
  if (tokenStart < 0) {
    iStart = -1;
    return CString();
  }
  // Past the token and its one delimiter (a double-byte delimiter is 2 bytes).
  int next = tokenEnd;
  if (next < len) next += GbkCharSize(s_.data() + next, s_.data() + len);
  iStart = next;
  return Mid(tokenStart, tokenEnd - tokenStart);
}

void CString::Format(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

void CString::Format(UINT nFormatID, ...) {
  CString fmt;
  // An unknown ID leaves the current text untouched.
  if (!fmt.LoadString(nFormatID)) return;
  va_list args;
  va_start(args, nFormatID);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  s_ = VFormat(fmt.GetString(), args);
#pragma GCC diagnostic pop
  va_end(args);
}

// The result is complete before it is assigned, so an argument may be this string's own text.
void CString::FormatV(LPCTSTR pszFormat, va_list args) { s_ = VFormat(pszFormat, args); }

void CString::AppendFormat(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatV(pszFormat, args);
  va_end(args);
}

void CString::AppendFormatV(LPCTSTR pszFormat, va_list args) { s_ += VFormat(pszFormat, args); }

LPTSTR CString::GetBuffer() { return s_.data(); }

// Growing changes the length too, so GetLength reports nMinBufLength until ReleaseBuffer sets the
// real one. A smaller request does not shorten the text.
LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) s_.resize(static_cast<std::size_t>(nMinBufLength), '\0');
  return s_.data();
}

// A negative or too large length means "up to the first NUL". After GetBuffer(100) and writing
// "abc", ReleaseBuffer(-1) sets the length to 3.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0 || nNewLength > GetLength())
    nNewLength = static_cast<int>(strnlen(s_.data(), s_.size()));
  s_.resize(static_cast<std::size_t>(nNewLength));
}

// Sets the length exactly: longer text is cut and shorter text is padded with NULs.
LPTSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  s_.resize(static_cast<std::size_t>(nNewLength), '\0');
  return s_.data();
}

void CString::Preallocate(int nLength) {
  if (nLength > 0) s_.reserve(static_cast<std::size_t>(nLength));
}

// Can only shorten; a negative or larger length is ignored.
void CString::Truncate(int nNewLength) {
  if (nNewLength >= 0 && nNewLength < GetLength()) s_.resize(static_cast<std::size_t>(nNewLength));
}

BOOL CString::LoadString(UINT nID) { return LoadString(nullptr, nID); }

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID) {
  std::string text;
  // Loads into a local string, so a failed lookup keeps the old contents.
  if (!mfc::FindStringResource(hInstance, nID, &text)) return FALSE;
  s_.swap(text);
  return TRUE;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r.s_ += b.s_;
  return r;
}
CString operator+(const CString& a, LPCTSTR b) {
  CString r(a);
  // A null right operand adds nothing; in the next overload a null left operand starts from an
  // empty string.
  if (b) r.s_ += b;
  return r;
}
CString operator+(LPCTSTR a, const CString& b) {
  CString r(a);
  r.s_ += b.s_;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r.s_ += b;
  return r;
}
CString operator+(char a, const CString& b) {
  CString r(a);
  r.s_ += b.s_;
  return r;
}
