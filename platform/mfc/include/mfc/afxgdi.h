// The MFC drawing classes: CGdiObject and its kinds (CPen, CBrush, CFont,
// CBitmap, CPalette, CRgn), CDC and CImageList, over the handles of
// mfc/wingdi.h.
//
// FromHandle gives the object attached to a handle, or a temporary object of
// the calling thread for a handle nobody attached; temporaries live until
// mfc::FreeTemporaryGdiObjects (the window layer calls it when the thread
// idles) and never own their handle.
#pragma once
#include "mfc/afxobj.h"
#include "mfc/afxstr.h"
#include "mfc/wingdi.h"

// Wraps GDI, device context and image list handles in C++ objects, so that drawing code works with
// typed pointers while the work is done on the handles. A wrapper starts empty, gets its handle
// from a Create, Load or Attach call, and converts implicitly back to it where a raw handle is
// wanted. Pens, brushes, fonts and bitmaps are then selected into a CDC, whose drawing, text and
// blit methods use them. Many overloads that take a POINT, RECT or CString just unpack it and
// forward to the overload with plain arguments, so a change belongs in the latter.
class CDC;

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  // Copying is barred because two objects would hold one handle, and deleting it through one would
  // leave the other with a dead handle.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;
  // Null for a null object pointer, as MFC code relies on.
  HGDIOBJ GetSafeHandle() const;
  operator HGDIOBJ() const { return GetSafeHandle(); }  // NOLINT

  // The result may be a temporary, so keep the handle rather than the pointer and call this again
  // when the object is next needed.
  static CGdiObject* FromHandle(HGDIOBJ h);
  BOOL Attach(HGDIOBJ h);
  // Gives the handle up without deleting it: the object is empty afterwards and the caller is
  // responsible for the handle.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int count, LPVOID buffer) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int index);
  // Leaves the handle untouched and just reports whether there is one.
  BOOL UnrealizeObject() { return m_hObject != nullptr; }
  // Compares handles, not properties: two pens created separately with the same style, width and
  // colour are unequal, while two empty objects are equal.
  BOOL operator==(const CGdiObject& o) const { return m_hObject == o.m_hObject; }
  BOOL operator!=(const CGdiObject& o) const { return m_hObject != o.m_hObject; }

 protected:
  bool stock_ = false;  // a stock object: never deleted
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color);
  CPen(int style, int width, const LOGBRUSH* lb, int styleCount = 0, const DWORD* styles = nullptr);
  // Hides the base FromHandle so that the result is typed as a pen; the other kinds do the same
  // with their own handle types.
  static CPen* FromHandle(HPEN h);
  BOOL CreatePen(int style, int width, COLORREF color);
  // styles must point to styleCount lengths when a custom dash pattern is given; the defaults mean
  // that there is none.
  BOOL CreatePen(int style, int width, const LOGBRUSH* lb, int styleCount = 0, const DWORD* styles = nullptr);
  BOOL CreatePenIndirect(const LOGPEN* lp);
  int GetLogPen(LOGPEN* lp);
  int GetExtLogPen(EXTLOGPEN* lp);
  // The cast is not checked at run time. The inherited Attach accepts any HGDIOBJ, so the caller
  // must make sure that a CPen gets a pen handle; the same goes for the conversions of the other
  // kinds.
  operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }  // NOLINT
};

// Declared early because CBrush takes a CBitmap pointer for its pattern brushes before that class
// is defined.
class CBitmap;
class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // explicit keeps a plain number from silently becoming a brush wherever a CBrush is accepted.
  explicit CBrush(COLORREF color);
  CBrush(int hatch, COLORREF color);
  explicit CBrush(CBitmap* bitmap);
  static CBrush* FromHandle(HBRUSH h);
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreatePatternBrush(CBitmap* bitmap);
  BOOL CreateBrushIndirect(const LOGBRUSH* lb);
  // Takes the index of a system colour, not a COLORREF. Both are integers, so the compiler does
  // not catch a mix-up with CreateSolidBrush.
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* lb);
  operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }  // NOLINT
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT h);
  BOOL CreateFontIndirect(const LOGFONT* lf);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR face);
  // Height in tenths of a point, turned into pixels for the DC (the screen
  // when null): lfHeight = -(points x LOGPIXELSY / 720).
  BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
  // Here lfHeight of the record is read as tenths of a point. For 12 points it is 120, which on a
  // DC of 96 pixels per inch gives 120 x 96 / 720 = 16 and so a pixel height of -16. The caller's
  // record is const and keeps its 120.
  BOOL CreatePointFontIndirect(const LOGFONT* lf, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* lf);
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }  // NOLINT
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP h);
  BOOL LoadBitmap(LPCTSTR name);
  BOOL LoadBitmap(UINT id);
  BOOL LoadOEMBitmap(UINT id);
  BOOL LoadMappedBitmap(UINT id, UINT flags = 0, void* colorMap = nullptr, int mapSize = 0);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateBitmapIndirect(LPBITMAP bm);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  BOOL CreateDiscardableBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bm);
  // count is in bytes, not pixels, and the buffer must have room for that many.
  DWORD GetBitmapBits(DWORD count, LPVOID bits) const;
  DWORD SetBitmapBits(DWORD count, const void* bits);
  // This is the size noted with SetBitmapDimension, not the width and height in pixels; those come
  // from GetBitmap.
  CSize GetBitmapDimension() const;
  CSize SetBitmapDimension(int width, int height);
  operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }  // NOLINT
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* FromHandle(HPALETTE h);
  BOOL CreatePalette(LPLOGPALETTE lp);
  BOOL CreateHalftonePalette(CDC* dc);
  int GetEntryCount();
  UINT GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const;
  UINT SetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries);
  UINT GetNearestPaletteIndex(COLORREF c) const;
  // Only stores the new entries; the count that SetPaletteEntries returns is dropped.
  void AnimatePalette(UINT start, UINT count, LPPALETTEENTRY entries) { SetPaletteEntries(start, count, entries); }
  operator HPALETTE() const { return static_cast<HPALETTE>(GetSafeHandle()); }  // NOLINT
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN h);
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(LPCRECT rc);
  BOOL CreateEllipticRgn(int l, int t, int r, int b);
  BOOL CreateEllipticRgnIndirect(LPCRECT rc);
  BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
  BOOL CreatePolygonRgn(LPPOINT pts, int count, int mode);
  // The result replaces the region held by this object. As in Win32 the int returned is the kind
  // of region, not a BOOL: an empty result is NULLREGION (1), so test for failure against ERROR
  // (0).
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* src);
  BOOL EqualRgn(const CRgn* o) const;
  int OffsetRgn(int dx, int dy);
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  int GetRgnBox(LPRECT rc) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(LPCRECT rc) const;
  void SetRectRgn(int l, int t, int r, int b);
  // Reads the rectangle at once, so rc must not be null; the other inline overloads that take an
  // LPCRECT and unpack it need the same.
  void SetRectRgn(LPCRECT rc) { SetRectRgn(rc->left, rc->top, rc->right, rc->bottom); }
  int GetRegionData(RGNDATA* data, int count) const;
  operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }  // NOLINT
};

class CDC : public CObject {
  // Creation at run time through the class information uses the default constructor, so CDC must
  // keep one.
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // Kept apart from m_hDC so that drawing can go to one device while attributes are asked of
  // another. The Set and Release methods below change one of the two and leave the other as it is.
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;
  // Null for a null object pointer, as MFC code relies on.
  HDC GetSafeHdc() const;
  operator HDC() const { return GetSafeHdc(); }  // NOLINT

  static CDC* FromHandle(HDC h);
  BOOL Attach(HDC h);
  HDC Detach();
  virtual void SetAttribDC(HDC h) { m_hAttribDC = h; }
  virtual void SetOutputDC(HDC h) { m_hDC = h; }
  // Only forgets the handle. Nothing is deleted, so whoever made the DC must still free it;
  // ReleaseOutputDC works the same way for m_hDC.
  virtual void ReleaseAttribDC() { m_hAttribDC = nullptr; }
  virtual void ReleaseOutputDC() { m_hDC = nullptr; }
  BOOL IsPrinting() const { return m_bPrinting; }

  BOOL CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init);
  BOOL CreateIC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init);
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  virtual int SaveDC();
  // Takes the number that SaveDC returned, or -1 for the latest saved state, so each save needs
  // its matching restore.
  virtual BOOL RestoreDC(int saved);
  int GetDeviceCaps(int index) const;

  // objects
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  // The only virtual SelectObject. A derived class that overrides it hides the other overloads by
  // name unless it brings them back with a using declaration. The object returned is the one
  // selected before; select it back before the new one is deleted.
  virtual CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // Returns the kind of the clip region as an int, where the other overloads return the previous
  // object, so there is nothing to select back.
  int SelectObject(CRgn* rgn);
  CGdiObject* SelectObject(CGdiObject* obj);
  HGDIOBJ SelectObject(HGDIOBJ h);
  virtual CGdiObject* SelectStockObject(int index);
  CPalette* SelectPalette(CPalette* pal, BOOL forceBackground);
  UINT RealizePalette();
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  CPalette* GetCurrentPalette() const;

  // attributes
  virtual COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  virtual COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  int GetROP2() const;
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const;
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const;
  UINT SetTextAlign(UINT flags);
  UINT GetTextAlign() const;
  int SetTextCharacterExtra(int extra);
  int GetTextCharacterExtra() const;
  virtual int SetMapMode(int mode);
  int GetMapMode() const;
  COLORREF GetNearestColor(COLORREF c) const;

  // coordinates
  virtual CPoint SetViewportOrg(int x, int y);
  // Forwards to the virtual overload, so a derived class that overrides the version with two ints
  // also changes this one.
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  virtual CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;
  virtual CSize SetViewportExt(int x, int y);
  virtual CSize SetWindowExt(int x, int y);
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }
  CPoint GetBrushOrg() const;
  void LPtoDP(LPPOINT pts, int count = 1) const;
  void LPtoDP(LPRECT rc) const;
  void DPtoLP(LPPOINT pts, int count = 1) const;
  void DPtoLP(LPRECT rc) const;
  // A size has no position, so moving an origin does not affect it. Both overloads for sizes leave
  // the value as it is: 10 by 20 comes back as 10 by 20.
  void LPtoDP(LPSIZE) const {}
  void DPtoLP(LPSIZE) const {}

  // clipping
  virtual int GetClipBox(LPRECT rc) const;
  // A null region removes the clip region, as in Win32, rather than clipping everything away.
  int SelectClipRgn(CRgn* rgn);
  int SelectClipRgn(CRgn* rgn, int mode);
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(LPCRECT rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(LPCRECT rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int OffsetClipRgn(int dx, int dy);
  virtual BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }
  virtual BOOL RectVisible(LPCRECT rc) const;

  // lines and shapes
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws from the current position, which then becomes (x, y), so successive calls join up. By
  // the GDI rule the end point itself is not drawn.
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* pts, int count);
  BOOL Polygon(const POINT* pts, int count);
  // pts holds the points of all the polygons end to end and counts the number in each: with polys
  // = 2 and counts {3, 4}, seven points are read.
  BOOL PolyPolygon(const POINT* pts, const INT* counts, int polys);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  // p is not a position here: its x and y are the width and height of the ellipse that rounds the
  // corners.
  BOOL RoundRect(LPCRECT rc, POINT p) { return RoundRect(rc->left, rc->top, rc->right, rc->bottom, p.x, p.y); }
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
  void FillRect(LPCRECT rc, CBrush* brush);
  void FrameRect(LPCRECT rc, CBrush* brush);
  void InvertRect(LPCRECT rc);
  BOOL FillRgn(CRgn* rgn, CBrush* brush);
  BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h);
  BOOL InvertRgn(CRgn* rgn);
  BOOL PaintRgn(CRgn* rgn);
  // Fills with a colour through the background colour, which it keeps
  // (as MFC's does): the DC's background colour is c afterwards.
  void FillSolidRect(LPCRECT rc, COLORREF c);
  // Takes a width and a height, unlike Rectangle and Ellipse, which take the right and bottom
  // edges: x = 10 with cx = 30 reaches to 40.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  BOOL DrawEdge(LPRECT rc, UINT edge, UINT flags);
  void DrawFocusRect(LPCRECT rc);
  BOOL DrawFrameControl(LPRECT rc, UINT type, UINT state);
  COLORREF SetPixel(int x, int y, COLORREF c);
  COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
  BOOL SetPixelV(int x, int y, COLORREF c);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  // mesh is untyped because its element depends on mode: GRADIENT_RECT for the two rectangle
  // modes, GRADIENT_TRIANGLE for triangles. nMesh counts those elements, not bytes.
  BOOL GradientFill(TRIVERTEX* vertices, ULONG nVertices, void* mesh, ULONG nMesh, DWORD mode);
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
  BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
  BOOL DrawState(CPoint pt, CSize size, CBitmap* bitmap, UINT flags, CBrush* brush = nullptr);
  BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
  // brush has no default here because the HBRUSH overload above has one; with both, a call that
  // leaves the brush out would be ambiguous. The text overloads follow the same rule, while the
  // two bitmap overloads already differ in their bitmap argument.
  BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, CBrush* brush);
  // A textLen of 0 means that the text runs to its NUL, and prefixText makes an '&' underline the
  // character after it.
  BOOL DrawState(CPoint pt, CSize size, LPCTSTR text, UINT flags, BOOL prefixText = TRUE, int textLen = 0,
                 HBRUSH brush = nullptr);
  BOOL DrawState(CPoint pt, CSize size, LPCTSTR text, UINT flags, BOOL prefixText, int textLen, CBrush* brush);
  BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC proc, LPARAM data, UINT flags, HBRUSH brush = nullptr);

  // blits
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);
  BOOL MaskBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, CBitmap& mask, int mx, int my, DWORD rop);
  // Source pixels of the colour transparent are skipped, so the destination shows through there.
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent);
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf);

  // text
  virtual BOOL TextOut(int x, int y, LPCTSTR s, int n);
  // Passes the string's own length, so the text is not measured again by looking for a NUL.
  BOOL TextOut(int x, int y, const CString& s) { return TextOut(x, y, s, s.GetLength()); }
  virtual BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCTSTR s, UINT n, LPINT dx);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& s, LPINT dx) {
    return ExtTextOut(x, y, options, rc, s, static_cast<UINT>(s.GetLength()), dx);
  }
  // tabs is the number of entries in stops, and the stops are measured from origin, not from x:
  // with origin 10, a stop of 50 lies at 60. Text written in several pieces lines up when each
  // call gets the same origin.
  virtual CSize TabbedTextOut(int x, int y, LPCTSTR s, int n, int tabs, LPINT stops, int origin);
  CSize TabbedTextOut(int x, int y, const CString& s, int tabs, LPINT stops, int origin) {
    return TabbedTextOut(x, y, s, s.GetLength(), tabs, stops, origin);
  }
  // rc is not const because DT_CALCRECT makes the call measure the text and write the size needed
  // into it instead of drawing.
  virtual int DrawText(LPCTSTR s, int n, LPRECT rc, UINT format);
  int DrawText(const CString& s, LPRECT rc, UINT format) { return DrawText(s, s.GetLength(), rc, format); }
  // The text is writable because DT_MODIFYSTRING lets the call store the shortened text, ellipsis
  // included, back into the buffer.
  virtual int DrawTextEx(LPTSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params);
  int DrawTextEx(const CString& s, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params);
  CSize GetTextExtent(LPCTSTR s, int n) const;
  CSize GetTextExtent(const CString& s) const { return GetTextExtent(s, s.GetLength()); }
  // The same measurement as GetTextExtent: both names share one implementation, so a change there
  // reaches both.
  CSize GetOutputTextExtent(LPCTSTR s, int n) const { return GetTextExtent(s, n); }
  CSize GetOutputTextExtent(const CString& s) const { return GetTextExtent(s); }
  CSize GetTabbedTextExtent(LPCTSTR s, int n, int tabs, LPINT stops) const;
  CSize GetTabbedTextExtent(const CString& s, int tabs, LPINT stops) const {
    return GetTabbedTextExtent(s, s.GetLength(), tabs, stops);
  }
  BOOL GetTextMetrics(LPTEXTMETRIC tm) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC tm) const { return GetTextMetrics(tm); }
  int GetTextFace(int count, LPTSTR face) const;
  int GetTextFace(CString& face) const;
  // widths needs last - first + 1 entries, as both ends count: 32 to 126 fills 95 ints.
  BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const;
  BOOL GetOutputCharWidth(UINT first, UINT last, LPINT widths) const { return GetCharWidth(first, last, widths); }
  BOOL GrayString(CBrush* brush, BOOL (*proc)(HDC, LPARAM, int), LPARAM data, int n, int x, int y, int w, int h);

 private:
  friend struct CDCAccess;
};

class CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // An image list is not a GDI object, so this class has a handle field of its own instead of
  // deriving from CGdiObject.
  HIMAGELIST m_hImageList = nullptr;
  HIMAGELIST GetSafeHandle() const;
  operator HIMAGELIST() const { return GetSafeHandle(); }  // NOLINT

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // From a bitmap resource of images cx wide, crMask their transparent colour.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Create(LPCTSTR bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST h);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  int GetImageCount() const;
  BOOL SetImageCount(UINT count);
  int Add(CBitmap* image, CBitmap* mask);
  // Pixels of the colour mask become transparent, where the overload above takes a separate mask
  // bitmap. Both return the index of the first new image, or -1 on failure.
  int Add(CBitmap* image, COLORREF mask);
  int Add(HICON icon);
  int Replace(int i, HICON icon);
  // The images after i move down by one, so indexes kept elsewhere go stale; -1 removes them all.
  BOOL Remove(int i);
  BOOL Draw(CDC* dc, int i, POINT p, UINT style);
  // A sz of 0 by 0 draws the whole image, as ImageList_DrawEx does.
  BOOL DrawEx(CDC* dc, int i, POINT p, SIZE sz, COLORREF bk, COLORREF fg, UINT style);
  // Makes a new icon, which the caller must destroy.
  HICON ExtractIcon(int i);
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  BOOL GetImageInfo(int i, IMAGEINFO* info) const;
  BOOL GetIconSize(int* cx, int* cy) const;
};

namespace mfc {
// Frees the calling thread's temporary GDI and DC objects of FromHandle.
void FreeTemporaryGdiObjects();
}  // namespace mfc
