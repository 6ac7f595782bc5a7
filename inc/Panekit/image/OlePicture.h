// The OLE picture object, reduced to what the widget library asks of it: a
// reference-counted picture decoded from BMP, JPEG, GIF (its first image),
// ICO or PNG data, sized in HIMETRIC units at 96 dots per inch
// (pixels x 2540 / 96), rendered scaled into a DC (transparent pixels of
// GIF, ICO and PNG pictures leave the destination as it is) and saved as the
// bytes it was loaded from. Metafiles and unknown data are refused.
// Pictures are at most kMaxPictureSide (4096) pixels on a side, whatever
// their format: a larger declared size is refused before anything is
// allocated for it, so no data can force a huge allocation (a decoded
// picture takes at most 64 MiB).
#pragma once
#include "mfc/afxfile.h"
#include "mfc/wingdi.h"

#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#endif
#ifndef E_FAIL
#define E_FAIL (static_cast<HRESULT>(0x80004005))
#define E_POINTER (static_cast<HRESULT>(0x80004003))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000E))
#endif
#ifndef CTL_E_INVALIDPICTURE
#define CTL_E_INVALIDPICTURE (static_cast<HRESULT>(0x800A01E1))
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif

// The largest width and height of a picture, in pixels.
constexpr int kMaxPictureSide = 4096;

typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

class IPicture {
 public:
  virtual ULONG AddRef() = 0;
  // Frees the picture with the last reference.
  virtual ULONG Release() = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) = 0;
  // Draws the source rectangle (HIMETRIC, origin at the bottom left: the
  // whole picture upright is x 0, y height, width, -height) into the
  // destination rectangle of the DC. The bounds are for metafiles and are
  // not used.
  virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                         OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) = 0;
  // Writes the bytes the picture was loaded from; *pCbSize gets their
  // number. E_FAIL when a write fails.
  virtual HRESULT SaveAsFile(CFile& file, BOOL fSaveMemCopy, LONG* pCbSize) = 0;

 protected:
  virtual ~IPicture() = default;
};

// A new picture from `size` bytes of data (copied): S_OK and a picture with
// one reference, E_INVALIDARG or E_POINTER for bad arguments, E_OUTOFMEMORY,
// or CTL_E_INVALIDPICTURE for data that is no picture it can read.
HRESULT OleLoadPicture(const void* data, LONG size, IPicture** ppPicture);
