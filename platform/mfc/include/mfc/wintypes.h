// The Win32 value types, handles and geometry that every part of the desktop
// core shares. Plain values only: no window, drawing or message behaviour.
//
// Rule for the whole core: no Win32 function name is a macro (DrawText,
// LoadImage, GetObject, CreateFont are method names elsewhere); helpers such
// as RGB and MAKELONG are inline functions. The few constant macros here are
// guarded, because toolkit headers define the same names with the same value.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

// ---- integral types (the 32-bit Windows widths; pointers are 64-bit here) ----
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// The width is fixed at 32 bits because unsigned long is 64 bits on many 64-bit platforms. Records
// with a set size, such as WINDOWPLACEMENT, depend on it.
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
// TCHAR is plain char, so the text functions and their A twins take the same strings and no wide
// variant is selected.
typedef char TCHAR;
typedef unsigned char UCHAR;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::int32_t HRESULT;
typedef unsigned short ATOM;
typedef float FLOAT;
// A 16-bit unit whatever the width of wchar_t. Literals for it need the u prefix, since an L
// literal has another type.
typedef char16_t WCHAR;

typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
// WPARAM is unsigned and LPARAM signed, so widening a negative 32-bit value fills the upper half
// with zeros in one and with ones in the other, provided the value passes through DWORD first for
// WPARAM. MAKEWPARAM and MAKELPARAM below rely on this.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef WORD* LPWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef int* LPINT;
typedef UINT* LPUINT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef DWORD COLORREF;
typedef COLORREF* LPCOLORREF;

// ---- handles: distinct opaque pointer types; the values are ids that the core
// looks up in its handle tables, so a stale or invented handle is harmless ----
#define ZELV_DECLARE_HANDLE(name) \
  struct name##__ {               \
    int unused;                   \
  };                              \
  typedef struct name##__* name
// Being void*, HANDLE and HGDIOBJ accept each typed handle below without a cast, but going back to
// a typed handle needs one.
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// Each use makes its own struct and a pointer to it, so passing an HDC where an HWND is expected
// fails to compile. The pointer holds an id and must not be dereferenced.
ZELV_DECLARE_HANDLE(HWND);
ZELV_DECLARE_HANDLE(HDC);
ZELV_DECLARE_HANDLE(HBRUSH);
ZELV_DECLARE_HANDLE(HPEN);
ZELV_DECLARE_HANDLE(HFONT);
ZELV_DECLARE_HANDLE(HBITMAP);
ZELV_DECLARE_HANDLE(HRGN);
ZELV_DECLARE_HANDLE(HPALETTE);
ZELV_DECLARE_HANDLE(HICON);
ZELV_DECLARE_HANDLE(HMENU);
ZELV_DECLARE_HANDLE(HINSTANCE);
ZELV_DECLARE_HANDLE(HHOOK);
ZELV_DECLARE_HANDLE(HRSRC);
ZELV_DECLARE_HANDLE(HACCEL);
ZELV_DECLARE_HANDLE(HMONITOR);
ZELV_DECLARE_HANDLE(HDRAWDIB);
ZELV_DECLARE_HANDLE(HIMAGELIST);
ZELV_DECLARE_HANDLE(HTREEITEM);
// The same type as HICON, so an overload cannot tell a cursor from an icon.
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;

// ---- plain records ----
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// The field order matters: CRect::TopLeft and BottomRight view left/top and right/bottom as
// points, so each pair must stay adjacent with x before y.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct POINTS {
  SHORT x;
  SHORT y;
};
typedef POINT* LPPOINT;
typedef const POINT* LPCPOINT;
typedef SIZE* LPSIZE;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// ---- small helpers (inline functions, never macros) ----
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  // Red sits in the lowest byte, the reverse of the usual web notation: RGB(255, 128, 0) gives
  // 0x000080FF. The top byte stays zero.
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// The parameter is pointer-wide so that a WPARAM or a cast LPARAM fits. Bits above the low 32 are
// ignored by both LOWORD and HIWORD, so sign extension does no harm.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// Both halves are masked first, so a negative lo cannot spill into hi. A hi of 0x8000 or more
// makes the result negative: MAKELONG(0x1234, 0xFFFF) is 0xFFFF1234, or -60876.
constexpr LONG MAKELONG(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<LONG>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WORD MAKEWORD(DWORD_PTR lo, DWORD_PTR hi) {
  return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8));
}
// The detour through DWORD stops sign extension: MAKEWPARAM(1, 0x8000) is 0x80000001 with a zero
// upper half, while MAKELPARAM of the same words has all upper bits set.
constexpr WPARAM MAKEWPARAM(DWORD_PTR lo, DWORD_PTR hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }
constexpr LPARAM MAKELPARAM(DWORD_PTR lo, DWORD_PTR hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr LRESULT MAKELRESULT(DWORD_PTR lo, DWORD_PTR hi) { return static_cast<LRESULT>(MAKELONG(lo, hi)); }
// Signed coordinates packed in an LPARAM (mouse messages).
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp))); }
// The cast to short restores the sign. A y of -5 travels as 0xFFFB and would read as 65531 without
// it; negative values occur on monitors above the primary one and while the mouse is captured.
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp))); }

// nNumber * nNumerator / nDenominator with 64-bit intermediate, rounded half
// away from zero; -1 when the denominator is 0 or the result overflows.
inline int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // Widening one factor before multiplying keeps the product exact: 100000 * 100000 does not fit
  // an int. The largest magnitude is 2^62, so negating p below cannot overflow.
  long long p = static_cast<long long>(nNumber) * nNumerator;
  long long d = nDenominator;
  // The sign is taken apart so that rounding works on magnitudes. With a zero product and a
  // negative denominator neg is true, but q is 0 and negating it changes nothing.
  bool neg = (p < 0) != (d < 0);
  unsigned long long ap = p < 0 ? static_cast<unsigned long long>(-p) : static_cast<unsigned long long>(p);
  unsigned long long ad = d < 0 ? static_cast<unsigned long long>(-d) : static_cast<unsigned long long>(d);
  // Adding half the divisor before the truncating division rounds to nearest: 7 / 2 becomes (7 +
  // 1) / 2 = 4, and -7 / 2 becomes -4 once the sign is put back.
  unsigned long long q = (ap + ad / 2) / ad;
  // The negative range reaches one further than the positive one, so a magnitude of 2147483648 is
  // accepted only when the result is negative.
  if (q > static_cast<unsigned long long>(INT_MAX) + (neg ? 1u : 0u)) return -1;
  long long r = neg ? -static_cast<long long>(q) : static_cast<long long>(q);
  return static_cast<int>(r);
}

// ---- rectangle functions of User32 (pure geometry) ----
inline BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
  // The edges are stored as given. An inverted rectangle is not put in order; CRect::NormalizeRect
  // does that.
  if (!r) return FALSE;
  r->left = l; r->top = t; r->right = rr; r->bottom = b;
  return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
inline BOOL CopyRect(LPRECT dst, LPCRECT src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null pointer, a zero width or height and inverted edges all count as empty: {10, 10, 5, 20} is
// empty though its fields are not zero.
inline BOOL IsRectEmpty(LPCRECT r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Compares edges, not areas, so two empty rectangles at different places differ. A null on either
// side answers FALSE, even when both are null.
inline BOOL EqualRect(LPCRECT a, LPCRECT b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
// never both claim a point. With edges 0 and 10, x = 9 is inside and x = 10 is not.
inline BOOL PtInRect(LPCRECT r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
inline BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx; r->right += dx; r->top += dy; r->bottom += dy;
  return TRUE;
}
inline BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  // Each side moves by the full amount, so the width changes by 2 * dx: edges 10 and 20 inflated
  // by 3 become 7 and 23. Negative amounts shrink and may invert the rectangle.
  r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy;
  return TRUE;
}
// Empty result (all zero) when the two do not overlap; answers whether they do.
inline BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  // The result is built in a local because dst may be a or b; CRect::operator&= passes the same
  // rectangle as source and target.
  RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
         a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  // Rectangles that merely touch do not overlap: 0..10 and 10..20 give left 10 and right 10, which
  // is empty.
  if (r.right <= r.left || r.bottom <= r.top) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
// The smallest rectangle holding both (an empty one is ignored).
inline BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) { SetRectEmpty(dst); return FALSE; }
  if (ea) { *dst = *b; return TRUE; }
  if (eb) { *dst = *a; return TRUE; }
  // The bounding box also covers the gap between the two: {0, 0, 10, 10} and {20, 5, 30, 8} give
  // {0, 0, 30, 10}.
  RECT r{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
         a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
  *dst = r;
  return TRUE;
}
// a minus b when b covers a whole side of a; otherwise a unchanged.
inline BOOL SubtractRect(LPRECT dst, LPCRECT a, LPCRECT b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // The overlap spans the full height, so a strip can be cut from the left or right. For a = {0,
    // 0, 100, 50} and b = {80, -10, 120, 60} the overlap is {80, 0, 100, 50}, and r becomes {0, 0,
    // 80, 50}. An overlap in the middle matches neither side and leaves a whole, as the rest would
    // be two rectangles.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  // When b covers a completely, left moves onto right. The answer is then FALSE and dst holds a
  // rectangle of zero width, not one of all zeros.
  return !IsRectEmpty(&r);
}

// ---- MFC geometry classes (right and bottom exclusive) ----
class CSize : public SIZE {
 public:
  CSize() { cx = 0; cy = 0; }
  CSize(int x, int y) { cx = x; cy = y; }
  CSize(SIZE s) { cx = s.cx; cy = s.cy; }
  CSize(POINT p) { cx = p.x; cy = p.y; }
  BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  BOOL operator!=(SIZE s) const { return !(*this == s); }
  void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
  void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  void SetSize(int x, int y) { cx = x; cy = y; }
};

// Adds no data to POINT. CRect depends on that when it hands out a pair of its edges as a CPoint.
class CPoint : public POINT {
 public:
  CPoint() { x = 0; y = 0; }
  CPoint(int ix, int iy) { x = ix; y = iy; }
  CPoint(POINT p) { x = p.x; y = p.y; }
  CPoint(SIZE s) { x = s.cx; y = s.cy; }
  // Explicit because LPARAM is a plain integer type, which would otherwise turn into a point
  // silently. Both halves are read as signed 16-bit coordinates.
  explicit CPoint(LPARAM lp) { x = GET_X_LPARAM(lp); y = GET_Y_LPARAM(lp); }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }
  void SetPoint(int ix, int iy) { x = ix; y = iy; }
  BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
  BOOL operator!=(POINT p) const { return !(*this == p); }
  void operator+=(SIZE s) { x += s.cx; y += s.cy; }
  void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
  void operator+=(POINT p) { x += p.x; y += p.y; }
  void operator-=(POINT p) { x -= p.x; y -= p.y; }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  // The difference of two points is a distance, hence a CSize; subtracting a SIZE, above, moves
  // the point and stays a CPoint.
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

// Adds operators to RECT but no data, so a CRect can stand wherever a RECT or a pointer to one is
// taken. Its methods share names with the free functions, so the bodies need the :: prefix to
// reach those.
class CRect : public RECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  CRect(LPCRECT r) { if (r) *static_cast<RECT*>(this) = *r; else left = top = right = bottom = 0; }
  // Right and bottom are exclusive, so the size is simply added: point (10, 20) with size (30, 40)
  // gives {10, 20, 40, 60}.
  CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
  CRect(POINT tl, POINT br) { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Returns a reference into the rectangle. Writing through it moves this corner alone and so
  // changes the size; use the Offset or MoveTo methods to keep it.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty: {5, 5, 5, 5} is empty but not null.
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  BOOL EqualRect(LPCRECT r) const { return ::EqualRect(this, r); }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRect(POINT tl, POINT br) { ::SetRect(this, tl.x, tl.y, br.x, br.y); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(LPCRECT r) { ::CopyRect(this, r); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
  // Here r is four separate margins, not an area, and each one pushes its side outward. The
  // pointer is read directly, so it must not be null.
  void InflateRect(LPCRECT r) { left -= r->left; top -= r->top; right += r->right; bottom += r->bottom; }
  void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
  // Shrinking by more than half the size inverts the edges: {0, 0, 10, 10} deflated by 6 becomes
  // {6, 6, 4, 4}, which counts as empty.
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
  void DeflateRect(LPCRECT r) { left += r->left; top += r->top; right -= r->right; bottom -= r->bottom; }
  void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
  void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
  // Right is set first because Width() still needs the old left. Moving edges 10 and 30 to 100
  // gives right 120, then left 100.
  void MoveToX(int x) { right = Width() + x; left = x; }
  void MoveToY(int y) { bottom = Height() + y; top = y; }
  void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
  void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
  // Swaps each axis on its own. Call it on a rectangle dragged out upward or leftward, since the
  // tests above treat inverted edges as empty.
  void NormalizeRect() {
    if (left > right) { LONG t = left; left = right; right = t; }
    if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
  }
  BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
  BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
  BOOL SubtractRect(LPCRECT a, LPCRECT b) { return ::SubtractRect(this, a, b); }

  BOOL operator==(const RECT& r) const { return ::EqualRect(this, &r); }
  BOOL operator!=(const RECT& r) const { return !::EqualRect(this, &r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator+=(SIZE s) { OffsetRect(s); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
  void operator&=(const RECT& r) { ::IntersectRect(this, this, &r); }
  void operator|=(const RECT& r) { ::UnionRect(this, this, &r); }
  CRect operator+(POINT p) const { CRect c(*this); c.OffsetRect(p); return c; }
  CRect operator-(POINT p) const { CRect c(*this); c.OffsetRect(-p.x, -p.y); return c; }
  CRect operator+(SIZE s) const { CRect c(*this); c.OffsetRect(s); return c; }
  CRect operator-(SIZE s) const { CRect c(*this); c.OffsetRect(-s.cx, -s.cy); return c; }
  CRect operator&(const RECT& r) const { CRect c; ::IntersectRect(&c, this, &r); return c; }
  CRect operator|(const RECT& r) const { CRect c; ::UnionRect(&c, this, &r); return c; }
};

// ---- resource names: an id below 0x10000 travels in a name pointer ----
inline LPSTR MAKEINTRESOURCE(ULONG_PTR i) { return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))); }
inline LPSTR MAKEINTRESOURCEA(ULONG_PTR i) { return MAKEINTRESOURCE(i); }
// Check this before reading a name as text, because an id is no valid address. Null also answers
// true, as id 0.
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// ---- message boxes: type bits and answers ----
constexpr UINT MB_OK = 0x00000000;
// The button sets are consecutive numbers, not flags: 3 is not 1 and 2 combined. Mask with
// MB_TYPEMASK and compare for equality.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so testing a single icon bit
// misreads it. Mask with MB_ICONMASK first.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
// The default button is a zero-based index in bits 8 to 11, so 0x0200 under MB_DEFMASK means the
// third button.
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
