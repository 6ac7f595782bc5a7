// The MFC drawing classes over the GDI handles.
#include "mfc/afxgdi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "mfc/resource.h"

// Puts C++ objects around GDI handles and forwards their methods to the matching GDI calls.
// Creation methods pass a fresh handle to Attach, which stores it and, except for image lists,
// records the object in a process-wide table guarded by a mutex. FromHandle turns a raw handle
// back into an object: the attached one if the table has it, otherwise a temporary wrapper held
// per thread. Attached objects own their handles and free them on destruction unless Detach is
// called first; temporaries own nothing and last until FreeTemporaryGdiObjects or thread exit. CDC
// methods that select or query GDI objects return through FromHandle, so their results follow
// these lifetimes.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

// A pointer whose nullness the optimiser may not assume away (MFC code calls
// GetSafeHandle through null pointers).
template <class T>
const T* Launder(const T* p) {
  // The empty asm emits no instruction but declares p as both read and written. The compiler must
  // then drop what it knew about the value, including that `this` cannot be null, and keep the
  // null test that follows.
  asm("" : "+r"(p));
  return p;
}

// Objects attached to handles, any thread.
struct Permanent {
  // Guards the map itself, not the objects it points to. A pointer returned by Lookup stays usable
  // just as long as its owner keeps the object alive.
  std::mutex m;
  std::unordered_map<const void*, CObject*> map;
};
Permanent& Perm() {
  // Allocated once and not destroyed, so objects with static lifetime can still unregister
  // themselves while the process is exiting.
  static auto* p = new Permanent();
  return *p;
}
void Register(const void* h, CObject* o) {
  std::lock_guard<std::mutex> l(Perm().m);
  // A second registration of the same handle replaces the first, so the latest object attached to
  // a handle is the one FromHandle finds.
  Perm().map[h] = o;
}
void Unregister(const void* h, CObject* o) {
  std::lock_guard<std::mutex> l(Perm().m);
  auto it = Perm().map.find(h);
  // The entry goes only if it still belongs to o. If a handle was attached to A and then to B,
  // detaching A must leave B's entry in place; the same test keeps a temporary from removing the
  // permanent object of its handle.
  if (it != Perm().map.end() && it->second == o) Perm().map.erase(it);
}
CObject* Lookup(const void* h) {
  std::lock_guard<std::mutex> l(Perm().m);
  auto it = Perm().map.find(h);
  return it == Perm().map.end() ? nullptr : it->second;
}

// This thread's temporary wrappers, by handle and class.
struct Temps {
  // The class is part of the key because one handle can be asked for as different types: a pen
  // handle wrapped through CGdiObject and through CPen gives two separate objects, and a lookup by
  // handle alone would cast one to the wrong type.
  std::map<std::pair<const void*, std::type_index>, std::unique_ptr<CObject>> map;
  ~Temps();
};
// Being thread-local, the wrappers need no lock, and a temporary pointer must not outlive the
// thread that obtained it.
thread_local Temps tTemps;

// Shared body of the FromHandle methods. It tries the permanent table, then this thread's
// temporaries, and creates a wrapper as the last resort, so repeated calls for one handle and
// class give the same pointer until the temporaries are freed.
template <class T, class H>
T* FromHandleAs(H h) {
  if (!h) return nullptr;
  // The cast is unchecked: the object attached to h must be a T or derived from it. Asking for a
  // CGdiObject works for an attached CPen, since CPen derives from it.
  if (CObject* o = Lookup(h)) return static_cast<T*>(o);
  auto key = std::make_pair(static_cast<const void*>(h), std::type_index(typeid(T)));
  auto it = tTemps.map.find(key);
  if (it != tTemps.map.end()) return static_cast<T*>(it->second.get());
  auto obj = std::make_unique<T>();
  T* raw = obj.get();
  // The handle is stored directly rather than through Attach, which would enter the temporary in
  // the permanent table and make it look like an owner.
  if constexpr (std::is_base_of_v<CGdiObject, T>) raw->m_hObject = h;
  else if constexpr (std::is_same_v<T, CDC>) raw->m_hDC = raw->m_hAttribDC = h;
  tTemps.map.emplace(key, std::move(obj));
  return raw;
}

// Must run before a temporary is destroyed. The destructors of CGdiObject and CDC delete whatever
// handle they still hold, which here would free a handle belonging to someone else; with the
// members null they do nothing.
void ReleaseTemp(CObject* o) {
  // A temporary never owns its handle.
  if (auto* g = dynamic_cast<CGdiObject*>(o)) g->m_hObject = nullptr;
  else if (auto* d = dynamic_cast<CDC*>(o)) d->m_hDC = d->m_hAttribDC = nullptr;
}

Temps::~Temps() {
  // The body of the destructor runs before the map member is destroyed, so the handles are already
  // cleared when the wrappers go.
  for (auto& [k, o] : map) ReleaseTemp(o.get());
}

// One memory DC compatible with the screen, made on the first call and shared from then on. It
// stands in when a caller gives no DC, and callers must not delete it or leave settings changed in
// it.
HDC ScreenInfo() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

}  // namespace

namespace mfc {
// Ends the life of the calling thread's temporaries. Pointers that came from FromHandle,
// SelectObject or the GetCurrent methods dangle afterwards if they were temporaries; attached
// objects and other threads are unaffected.
void FreeTemporaryGdiObjects() {
  // Two passes are needed: the handles are cleared first, then the wrappers are destroyed, so that
  // no destructor deletes a borrowed handle.
  for (auto& [k, o] : tTemps.map) ReleaseTemp(o.get());
  tTemps.map.clear();
}
}  // namespace mfc

// ---- CGdiObject ----
CGdiObject::~CGdiObject() { DeleteObject(); }

// May be called through a null pointer and then yields a null handle. Methods here rely on this
// when they pass on an optional pen, brush, region or bitmap without testing it.
HGDIOBJ CGdiObject::GetSafeHandle() const {
  const CGdiObject* self = Launder(this);
  return self ? self->m_hObject : nullptr;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return FromHandleAs<CGdiObject>(h); }

// Takes ownership of h. A null h returns FALSE before anything is touched, so a failed creation
// leaves the object with its earlier handle.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h) return FALSE;
  // The earlier handle is released first, so h must not be the handle already held. DeleteObject
  // also resets stock_ by way of Detach, so the new handle starts out as an ordinary one.
  if (m_hObject) DeleteObject();
  m_hObject = h;
  Register(h, this);
  return TRUE;
}

// Gives the handle to the caller, who must then delete it. The table entry is removed while h is
// still known, and clearing stock_ keeps the mark from passing to a later handle.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) Unregister(h, this);
  m_hObject = nullptr;
  stock_ = false;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Read before Detach, which resets the flag.
  bool stock = stock_;
  // Detaching before the deletion removes the table entry while the handle is still valid.
  // Otherwise another thread could receive the same handle value for a new object and find this
  // one registered under it.
  HGDIOBJ h = Detach();
  // A stock object belongs to the system, so it is just let go and reported as success.
  return stock ? TRUE : ::DeleteObject(h);
}

int CGdiObject::GetObject(int count, LPVOID buffer) const { return ::GetObject(m_hObject, count, buffer); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
BOOL CGdiObject::CreateStockObject(int index) {
  HGDIOBJ h = ::GetStockObject(index);
  if (!h || !Attach(h)) return FALSE;
  // Set after Attach, because Attach may release an earlier handle and that path clears the flag.
  // With the flag set, DeleteObject and the destructor leave the stock handle alone.
  stock_ = true;
  return TRUE;
}

// ---- CPen ----
CPen::CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
// A constructor cannot report the result of the creation, so a failure shows as a null handle from
// GetSafeHandle. The brush constructors behave the same way.
CPen::CPen(int style, int width, const LOGBRUSH* lb, int n, const DWORD* styles) { CreatePen(style, width, lb, n, styles); }
CPen* CPen::FromHandle(HPEN h) { return FromHandleAs<CPen>(h); }
BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* lb, int n, const DWORD* styles) {
  return Attach(::ExtCreatePen(static_cast<DWORD>(style), static_cast<DWORD>(width), lb, static_cast<DWORD>(n), styles));
}
BOOL CPen::CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
int CPen::GetLogPen(LOGPEN* lp) { return ::GetObject(m_hObject, sizeof(LOGPEN), lp); }
int CPen::GetExtLogPen(EXTLOGPEN* lp) { return ::GetObject(m_hObject, sizeof(EXTLOGPEN), lp); }

// ---- CBrush ----
CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }
CBrush::CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }
CBrush* CBrush::FromHandle(HBRUSH h) { return FromHandleAs<CBrush>(h); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) { return Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->GetSafeHandle()))); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
// Reads the colour out of the system brush and builds a separate brush from it. The colour is a
// snapshot: a later change of the system colours does not reach this brush.
BOOL CBrush::CreateSysColorBrush(int index) {
  // Our own solid brush of the colour, so that deleting it is harmless.
  HBRUSH sys = ::GetSysColorBrush(index);
  LOGBRUSH lb{};
  if (!sys || !::GetObject(sys, sizeof lb, &lb)) return FALSE;
  return Attach(::CreateSolidBrush(lb.lbColor));
}
int CBrush::GetLogBrush(LOGBRUSH* lb) { return ::GetObject(m_hObject, sizeof(LOGBRUSH), lb); }

// ---- CFont ----
CFont* CFont::FromHandle(HFONT h) { return FromHandleAs<CFont>(h); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR face) {
  return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                             outPrecision, clipPrecision, quality, pitchAndFamily, face));
}
// pointSize is in tenths of a point, so 120 asks for 12 points. It travels in lfHeight as it is
// and CreatePointFontIndirect converts it.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC* dc) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = pointSize;
  // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a longer name is cut but
  // still terminated. A null face leaves the name empty.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, dc);
}
// Expects lfHeight in tenths of a point and turns it into the logical height for the DC, taking
// resolution and mapping mode into account. The caller's structure is left as it was; the
// conversion is made on a copy.
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC* dc) {
  if (!lf) return FALSE;
  // The attribute DC supplies the resolution and mapping. Without a DC, or with one that has no
  // attribute handle, the shared screen DC is used.
  HDC h = dc && dc->m_hAttribDC ? dc->m_hAttribDC : ScreenInfo();
  LOGFONT l = *lf;
  // An inch has 72 points, hence 720 tenths. At 96 pixels per inch a height of 120 gives 96 * 120
  // / 720 = 16 device pixels.
  POINT pt{0, ::MulDiv(::GetDeviceCaps(h, LOGPIXELSY), lf->lfHeight, 720)};
  // The device origin is converted as well, and subtracting it leaves a pure distance. Otherwise a
  // shifted window or viewport origin would be added to the font height.
  POINT org{0, 0};
  ::DPtoLP(h, &pt, 1);
  ::DPtoLP(h, &org, 1);
  int v = pt.y - org.y;
  // The distance is negative in mapping modes where y grows upwards, so its size is taken first.
  // The minus sign then requests character height rather than cell height: 16 pixels in MM_TEXT
  // become -16.
  l.lfHeight = -(v < 0 ? -v : v);
  return CreateFontIndirect(&l);
}
int CFont::GetLogFont(LOGFONT* lf) { return ::GetObject(m_hObject, sizeof(LOGFONT), lf); }

// ---- CBitmap ----
CBitmap* CBitmap::FromHandle(HBITMAP h) { return FromHandleAs<CBitmap>(h); }
// The module holding the resource is looked up first, so the bitmap need not be in the main
// executable. The overload taking a number comes here with the number packed into the name
// pointer.
BOOL CBitmap::LoadBitmap(LPCTSTR name) { return Attach(::LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name)); }
BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
BOOL CBitmap::LoadOEMBitmap(UINT) { return FALSE; }  // no OEM bitmaps
BOOL CBitmap::LoadMappedBitmap(UINT id, UINT, void*, int) { return LoadBitmap(id); }
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bpp, bits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP bm) { return Attach(::CreateBitmapIndirect(bm)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : ScreenInfo(), width, height));
}
// Creates an ordinary compatible bitmap, so its contents are not discarded behind the caller's
// back.
BOOL CBitmap::CreateDiscardableBitmap(CDC* dc, int width, int height) { return CreateCompatibleBitmap(dc, width, height); }
int CBitmap::GetBitmap(BITMAP* bm) { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const {
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(count), bits));
}
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
}
CSize CBitmap::GetBitmapDimension() const {
  // Zeroed beforehand so that a failed query returns an empty size instead of stack contents.
  SIZE s{0, 0};
  ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
  return CSize(s);
}
CSize CBitmap::SetBitmapDimension(int, int) { return GetBitmapDimension(); }

// ---- CPalette ----
CPalette* CPalette::FromHandle(HPALETTE h) { return FromHandleAs<CPalette>(h); }
BOOL CPalette::CreatePalette(LPLOGPALETTE lp) { return Attach(::CreatePalette(lp)); }
BOOL CPalette::CreateHalftonePalette(CDC* dc) { return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr)); }
// For a palette, GetObject writes a single WORD holding the number of entries, and nothing else. A
// failed call returns 0, which is reported as no entries.
int CPalette::GetEntryCount() {
  WORD n = 0;
  return ::GetObject(m_hObject, sizeof n, &n) ? n : 0;
}
UINT CPalette::GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY e) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, e);
}
UINT CPalette::SetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY e) {
  return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, e);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF c) const { return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), c); }

// ---- CRgn ----
CRgn* CRgn::FromHandle(HRGN h) { return FromHandleAs<CRgn>(h); }
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rc) { return Attach(::CreateRectRgnIndirect(rc)); }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rc) { return Attach(::CreateEllipticRgnIndirect(rc)); }
BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
BOOL CRgn::CreatePolygonRgn(LPPOINT pts, int count, int mode) { return Attach(::CreatePolygonRgn(pts, count, mode)); }
// The result is written into the region this object already holds, so one must have been created
// first, for example an empty rectangle. The return value is the kind of region that results, or
// an error, not a BOOL.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->GetSafeHandle()), static_cast<HRGN>(b->GetSafeHandle()), mode);
}
// Copies the shape into the existing region rather than sharing or replacing the handle, so both
// objects keep owning their own.
int CRgn::CopyRgn(const CRgn* src) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(src->GetSafeHandle()), nullptr, RGN_COPY);
}
BOOL CRgn::EqualRgn(const CRgn* o) const { return ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(o->GetSafeHandle())); }
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
int CRgn::GetRgnBox(LPRECT rc) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), rc); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
BOOL CRgn::RectInRegion(LPCRECT rc) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), rc); }
void CRgn::SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(static_cast<HRGN>(m_hObject), l, t, r, b); }
int CRgn::GetRegionData(RGNDATA* data, int count) const {
  return static_cast<int>(::GetRegionData(static_cast<HRGN>(m_hObject), static_cast<DWORD>(count), data));
}

// ---- CDC ----
CDC::~CDC() {
  // An attached DC is deleted here, so one obtained from a window or from painting must be
  // detached beforehand and given back by its own release call. Detach runs first to remove the
  // table entry while the handle is valid.
  if (m_hDC) {
    HDC h = Detach();
    ::DeleteDC(h);
  }
}

HDC CDC::GetSafeHdc() const {
  const CDC* self = Launder(this);
  return self ? self->m_hDC : nullptr;
}

CDC* CDC::FromHandle(HDC h) { return FromHandleAs<CDC>(h); }

BOOL CDC::Attach(HDC h) {
  if (!h) return FALSE;
  // Output and attribute queries start on the same DC. Drawing uses m_hDC, while device
  // capabilities, text extents and text metrics prefer m_hAttribDC.
  m_hDC = m_hAttribDC = h;
  Register(h, this);
  return TRUE;
}

// Clears both handles and hands m_hDC to the caller, who becomes responsible for releasing it.
HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) Unregister(h, this);
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init) {
  return Attach(::CreateDC(driver, device, output, init));
}
BOOL CDC::CreateIC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init) {
  return Attach(::CreateIC(driver, device, output, init));
}
// With no source DC the new memory DC is compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
// Falls back to the output DC when no attribute DC is set, as the text measuring methods do.
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC ? m_hAttribDC : m_hDC, index); }

// Returns the object that was selected before, so the caller can select it back. It may be a
// temporary, so restore it before the temporaries are freed. The pen passed in must stay alive
// while it is selected. The brush, font and bitmap overloads work the same way.
CPen* CDC::SelectObject(CPen* pen) { return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->GetSafeHandle()))); }
CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->GetSafeHandle())));
}
CFont* CDC::SelectObject(CFont* font) { return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->GetSafeHandle()))); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->GetSafeHandle())));
}
// A region becomes the clip region instead of a selected object. GDI copies it, so rgn may be
// destroyed afterwards, and the result is the kind of region, not a previous object.
int CDC::SelectObject(CRgn* rgn) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle())); }
// The previous object comes back as a plain CGdiObject. If it has no attached object, its
// temporary is separate from one that CPen::FromHandle or a similar call would give.
CGdiObject* CDC::SelectObject(CGdiObject* obj) { return CGdiObject::FromHandle(::SelectObject(m_hDC, obj->GetSafeHandle())); }
HGDIOBJ CDC::SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
// The stock object is selected by its raw handle without being attached to anything, so there is
// nothing for the caller to delete.
CGdiObject* CDC::SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }
CPalette* CDC::SelectPalette(CPalette* pal, BOOL bg) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(pal->GetSafeHandle()), bg));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
// This and the next four wrap what is selected now without taking it over: the result may be a
// temporary and does not own the handle.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP))); }
CPalette* CDC::GetCurrentPalette() const { return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL))); }

COLORREF CDC::SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF CDC::SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
int CDC::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
int CDC::SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hDC); }
UINT CDC::SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
int CDC::SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }
int CDC::GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hDC); }
int CDC::SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hDC); }
COLORREF CDC::GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hDC, c); }

// The origin and position setters return the previous value, which can be passed back to restore
// it. The point is preset to zero, so a failed call returns (0, 0), which cannot be told from a
// real origin there.
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT p{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT p{0, 0};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &p);
  return CPoint(p);
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hDC, &p);
  return CPoint(p);
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT p{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  POINT p{0, 0};
  ::OffsetWindowOrgEx(m_hDC, dx, dy, &p);
  return CPoint(p);
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hDC, &p);
  return CPoint(p);
}
// Returns the previous extent, or a zero size on failure.
CSize CDC::SetViewportExt(int x, int y) {
  SIZE s{0, 0};
  ::SetViewportExtEx(m_hDC, x, y, &s);
  return CSize(s);
}
CSize CDC::SetWindowExt(int x, int y) {
  SIZE s{0, 0};
  ::SetWindowExtEx(m_hDC, x, y, &s);
  return CSize(s);
}
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT p{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &p);
  return CPoint(p);
}
CPoint CDC::GetBrushOrg() const {
  POINT p{0, 0};
  ::GetBrushOrgEx(m_hDC, &p);
  return CPoint(p);
}
void CDC::LPtoDP(LPPOINT pts, int count) const { ::LPtoDP(m_hDC, pts, count); }
// A RECT has the memory layout of two POINTs, left-top and right-bottom, so it is converted as an
// array of two. The corners are mapped separately and not reordered: in a mode with y growing
// upwards, top and bottom may end up reversed.
void CDC::LPtoDP(LPRECT rc) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rc), 2); }
void CDC::DPtoLP(LPPOINT pts, int count) const { ::DPtoLP(m_hDC, pts, count); }
void CDC::DPtoLP(LPRECT rc) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rc), 2); }

int CDC::GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }
// A null rgn passes a null handle, which removes the clip region.
int CDC::SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle())); }
int CDC::SelectClipRgn(CRgn* rgn, int mode) { return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle()), mode); }
int CDC::IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
int CDC::ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
int CDC::OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT rc) const { return ::RectVisible(m_hDC, rc); }

CPoint CDC::MoveTo(int x, int y) {
  POINT p{0, 0};
  ::MoveToEx(m_hDC, x, y, &p);
  return CPoint(p);
}
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hDC, &p);
  return CPoint(p);
}
BOOL CDC::Polyline(const POINT* pts, int count) { return ::Polyline(m_hDC, pts, count); }
BOOL CDC::Polygon(const POINT* pts, int count) { return ::Polygon(m_hDC, pts, count); }
BOOL CDC::PolyPolygon(const POINT* pts, const INT* counts, int polys) { return ::PolyPolygon(m_hDC, pts, counts, polys); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
BOOL CDC::Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
void CDC::FillRect(LPCRECT rc, CBrush* brush) { ::FillRect(m_hDC, rc, static_cast<HBRUSH>(brush->GetSafeHandle())); }
void CDC::FrameRect(LPCRECT rc, CBrush* brush) { ::FrameRect(m_hDC, rc, static_cast<HBRUSH>(brush->GetSafeHandle())); }
void CDC::InvertRect(LPCRECT rc) { ::InvertRect(m_hDC, rc); }
BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
  return ::FillRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle()), static_cast<HBRUSH>(brush->GetSafeHandle()));
}
BOOL CDC::FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) {
  return ::FrameRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle()), static_cast<HBRUSH>(brush->GetSafeHandle()), w, h);
}
BOOL CDC::InvertRgn(CRgn* rgn) { return ::InvertRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle())); }
BOOL CDC::PaintRgn(CRgn* rgn) { return ::PaintRgn(m_hDC, static_cast<HRGN>(rgn->GetSafeHandle())); }

// Fills without creating a brush, by drawing an empty string with an opaque background rectangle.
// The DC keeps c as its background colour afterwards, so a caller that needs the old colour must
// save and restore it.
void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
  ::SetBkColor(m_hDC, c);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
  // A negative cx or cy puts the far side before the near one, so the strip extends left or up
  // from the start point. Draw3dRect depends on this.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, c);
}
void CDC::Draw3dRect(LPCRECT rc, COLORREF tl, COLORREF br) {
  Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, tl, br);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
  // Top and left in the first colour, short of the far corners; right and
  // bottom in the second, whole (they own the top-right and bottom-left).
  FillSolidRect(x, y, cx - 1, 1, tl);
  FillSolidRect(x, y, 1, cy - 1, tl);
  // The negative sizes reach back inside the rectangle. With x = 10, y = 20, cx = 5, cy = 4, the
  // right strip runs between 15 and 14, which is pixel column 14 for rows 20 to 23, and the bottom
  // strip is row 23 for columns 10 to 14. The first two calls cover columns 10 to 13 of row 20 and
  // rows 20 to 22 of column 10.
  FillSolidRect(x + cx, y, -1, cy, br);
  FillSolidRect(x, y + cy, cx, -1, br);
}
BOOL CDC::DrawEdge(LPRECT rc, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rc, edge, flags); }
void CDC::DrawFocusRect(LPCRECT rc) { ::DrawFocusRect(m_hDC, rc); }
BOOL CDC::DrawFrameControl(LPRECT rc, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rc, type, state); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
BOOL CDC::GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, DWORD mode) {
  return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
}
BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
// The DrawState overloads add the DST_ type that matches their argument, so flags should carry
// just the state bits. The image handle travels in the data parameter and no callback is needed.
BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush) {
  return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, pt.x, pt.y, size.cx, size.cy, flags | DST_BITMAP);
}
BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush) {
  return DrawState(pt, size, static_cast<HBITMAP>(bitmap->GetSafeHandle()), flags, static_cast<HBRUSH>(brush->GetSafeHandle()));
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush) {
  return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, pt.x, pt.y, size.cx, size.cy, flags | DST_ICON);
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush) {
  return DrawState(pt, size, icon, flags, static_cast<HBRUSH>(brush->GetSafeHandle()));
}
BOOL CDC::DrawState(CPoint pt, CSize size, LPCTSTR text, UINT flags, BOOL prefix, int n, HBRUSH brush) {
  // The length goes in the WPARAM, and prefix decides whether an ampersand marks the next
  // character for underlining or is drawn as it stands.
  return ::DrawState(m_hDC, brush, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(n), pt.x, pt.y, size.cx,
                     size.cy, flags | (prefix ? DST_PREFIXTEXT : DST_TEXT));
}
BOOL CDC::DrawState(CPoint pt, CSize size, LPCTSTR text, UINT flags, BOOL prefix, int n, CBrush* brush) {
  return DrawState(pt, size, text, flags, prefix, n, static_cast<HBRUSH>(brush->GetSafeHandle()));
}
BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC proc, LPARAM data, UINT flags, HBRUSH brush) {
  // Here the callback does the drawing, and data is handed to it untouched.
  return ::DrawState(m_hDC, brush, proc, data, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_COMPLEX);
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
// src may be null, giving a null source DC, which suits raster operations that read no source.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, rop);
}
BOOL CDC::MaskBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, CBitmap& mask, int mx, int my, DWORD rop) {
  return ::MaskBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, static_cast<HBITMAP>(mask.GetSafeHandle()), mx, my, rop);
}
BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent) {
  return ::TransparentBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, transparent);
}
BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
  return ::AlphaBlend(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, bf);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOut(m_hDC, x, y, s, n); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCTSTR s, UINT n, LPINT dx) {
  return ::ExtTextOut(m_hDC, x, y, options, rc, s, n, dx);
}
CSize CDC::TabbedTextOut(int x, int y, LPCTSTR s, int n, int tabs, LPINT stops, int origin) {
  LONG r = ::TabbedTextOut(m_hDC, x, y, s, n, tabs, stops, origin);
  // Width and height come packed in one value, width in the low word: 0x00100040 means 64 wide and
  // 16 high. Neither can therefore exceed 65535. GetTabbedTextExtent unpacks its result in the
  // same way.
  return CSize(LOWORD(static_cast<DWORD>(r)), HIWORD(static_cast<DWORD>(r)));
}
int CDC::DrawText(LPCTSTR s, int n, LPRECT rc, UINT format) { return ::DrawText(m_hDC, s, n, rc, format); }
int CDC::DrawTextEx(LPTSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
  return ::DrawTextEx(m_hDC, s, n, rc, format, params);
}
int CDC::DrawTextEx(const CString& s, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
  // DrawTextEx takes a writable pointer while s is const, so it gets the buffer of a local copy.
  // Dropping DT_MODIFYSTRING matters because that flag lets the call write a shortened text back,
  // possibly longer than the buffer by the added ellipsis.
  CString copy = s;
  // The text is never modified through a CString.
  return ::DrawTextEx(m_hDC, copy.GetBuffer(), copy.GetLength(), rc, format & ~DT_MODIFYSTRING, params);
}
CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
  SIZE sz{0, 0};
  ::GetTextExtentPoint32(m_hAttribDC ? m_hAttribDC : m_hDC, s, n, &sz);
  return CSize(sz);
}
CSize CDC::GetTabbedTextExtent(LPCTSTR s, int n, int tabs, LPINT stops) const {
  DWORD r = ::GetTabbedTextExtent(m_hDC, s, n, tabs, stops);
  return CSize(LOWORD(r), HIWORD(r));
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const { return ::GetTextMetrics(m_hAttribDC ? m_hAttribDC : m_hDC, tm); }
int CDC::GetTextFace(int count, LPTSTR face) const { return ::GetTextFace(m_hDC, count, face); }
int CDC::GetTextFace(CString& face) const {
  // Zeroed, so that face becomes empty rather than garbage if the call writes nothing.
  char buf[LF_FACESIZE + 1] = {};
  int n = ::GetTextFace(m_hDC, sizeof buf, buf);
  face = buf;
  return n;
}
BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const { return ::GetCharWidth32(m_hDC, first, last, widths); }
BOOL CDC::GrayString(CBrush* brush, BOOL (*proc)(HDC, LPARAM, int), LPARAM data, int n, int x, int y, int w, int h) {
  return ::GrayString(m_hDC, static_cast<HBRUSH>(brush->GetSafeHandle()), reinterpret_cast<void*>(proc), data, n, x, y, w, h);
}

// ---- CImageList ----
CImageList::~CImageList() { DeleteImageList(); }
HIMAGELIST CImageList::GetSafeHandle() const {
  const CImageList* self = Launder(this);
  return self ? self->m_hImageList : nullptr;
}
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  return Attach(::ImageList_Create(cx, cy, flags, initial, grow));
}
BOOL CImageList::Create(UINT id, int cx, int grow, COLORREF mask) { return Create(MAKEINTRESOURCE(id), cx, grow, mask); }
// Builds the list from a bitmap strip holding the images side by side. The strip's height becomes
// the image height and cx its width. The list copies the pixels, so the local bitmap can be
// destroyed on return.
BOOL CImageList::Create(LPCTSTR id, int cx, int grow, COLORREF mask) {
  CBitmap bm;
  if (!bm.LoadBitmap(id)) return FALSE;
  BITMAP info{};
  bm.GetBitmap(&info);
  // Rejects a zero or negative width before it is used as a divisor, and a strip too narrow for a
  // single image.
  if (cx <= 0 || info.bmWidth < cx) return FALSE;
  // The division drops a partial image at the end: a strip 70 wide with cx = 16 gives 4. A mask
  // plane is requested unless mask is CLR_NONE.
  if (!Create(cx, info.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), info.bmWidth / cx, grow)) return FALSE;
  // Add returns the index of the first new image or -1. If it fails, the result is FALSE but the
  // newly created list stays attached.
  return Add(&bm, mask) >= 0;
}
// Takes ownership of h and destroys the list held before, so h must not be that same list. Image
// lists are not entered in the handle table.
BOOL CImageList::Attach(HIMAGELIST h) {
  if (!h) return FALSE;
  DeleteImageList();
  m_hImageList = h;
  return TRUE;
}
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach clears the member before the list is destroyed, so the object is empty even if the
  // destruction reports failure.
  return ::ImageList_Destroy(Detach());
}
int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT count) { return ::ImageList_SetImageCount(m_hImageList, count); }
// A null mask pointer is accepted and passes a null mask handle, for lists that have no mask.
int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(image->GetSafeHandle()), static_cast<HBITMAP>(mask->GetSafeHandle()));
}
// Pixels of the given colour become the transparent part of the added images, so no separate mask
// bitmap is needed.
int CImageList::Add(CBitmap* image, COLORREF mask) {
  return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(image->GetSafeHandle()), mask);
}
int CImageList::Add(HICON icon) { return ::ImageList_AddIcon(m_hImageList, icon); }
int CImageList::Replace(int i, HICON icon) { return ::ImageList_ReplaceIcon(m_hImageList, i, icon); }
BOOL CImageList::Remove(int i) { return ::ImageList_Remove(m_hImageList, i); }
BOOL CImageList::Draw(CDC* dc, int i, POINT p, UINT style) {
  return ::ImageList_Draw(m_hImageList, i, dc->GetSafeHdc(), p.x, p.y, style);
}
BOOL CImageList::DrawEx(CDC* dc, int i, POINT p, SIZE sz, COLORREF bk, COLORREF fg, UINT style) {
  return ::ImageList_DrawEx(m_hImageList, i, dc->GetSafeHdc(), p.x, p.y, sz.cx, sz.cy, bk, fg, style);
}
// Creates a new icon that is independent of the list; the caller must destroy it.
HICON CImageList::ExtractIcon(int i) { return ::ImageList_GetIcon(m_hImageList, i, 0); }
COLORREF CImageList::SetBkColor(COLORREF c) { return ::ImageList_SetBkColor(m_hImageList, c); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::GetImageInfo(int i, IMAGEINFO* info) const { return ::ImageList_GetImageInfo(m_hImageList, i, info); }
BOOL CImageList::GetIconSize(int* cx, int* cy) const { return ::ImageList_GetIconSize(m_hImageList, cx, cy); }
