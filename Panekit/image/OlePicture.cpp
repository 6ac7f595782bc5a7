// The picture object behind OleLoadPicture.
#include "Panekit/image/OlePicture.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "Panekit/image/DIBLite.h"
#include "picture_internal.h"

namespace {

constexpr int kHimetricPerInch = 2540;
constexpr int kPixelsPerInch = 96;

// Holds one picture in two forms: the decoded image that Render draws and the original bytes that
// SaveAsFile writes back. The count starts at 1 for the creator, and the private destructor leaves
// Release as the way to destroy the object.
class PictureObject final : public IPicture {
 public:
  bool Init(const std::uint8_t* data, std::size_t size) {
    original_.assign(data, data + size);
    if (!panekit::image::DecodePicture(data, size, &image_, &alpha_)) return false;
    // At 96 pixels to the inch, 96 pixels become 2540 HIMETRIC and 100 become 2646 (2645.83
    // rounded).
    width_ = MulDiv(image_.GetWidth(), kHimetricPerInch, kPixelsPerInch);
    height_ = MulDiv(image_.GetHeight(), kHimetricPerInch, kPixelsPerInch);
    return true;
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* p) override {
    if (!p) return E_POINTER;
    *p = width_;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* p) override {
    if (!p) return E_POINTER;
    *p = height_;
    return S_OK;
  }

  HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                 OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
    if (!hdc) return E_INVALIDARG;
    // An empty target counts as success and is tested ahead of the signs, so a zero width with a
    // negative height still returns S_OK.
    if (cx == 0 || cy == 0) return S_OK;
    const int w = image_.GetWidth(), h = image_.GetHeight();
    // HIMETRIC from the bottom left into pixels from the top left.
    int sx = MulDiv(xSrc, w, width_), sw = MulDiv(cxSrc, w, width_);
    // Source heights run upward, hence the negated cySrc: for 48 rows (1270 HIMETRIC), ySrc 1270
    // with cySrc -1270 gives sy 0 and sh 48, the whole image.
    int sy = MulDiv(height_ - ySrc, h, height_), sh = MulDiv(-cySrc, h, height_);
    if (cx < 0 || cy < 0 || sw <= 0 || sh <= 0) return E_INVALIDARG;  // no mirrored drawing
    // A start of -10 with a width of 50 becomes 0 with 40, which keeps the source rectangle inside
    // the bitmap.
    if (sx < 0) { sw += sx; sx = 0; }
    if (sy < 0) { sh += sy; sy = 0; }
    sw = std::min(sw, w - sx);
    sh = std::min(sh, h - sy);
    if (sw <= 0 || sh <= 0) return S_OK;
    HDC mem = ::CreateCompatibleDC(hdc);
    if (!mem) return E_FAIL;
    HGDIOBJ old = ::SelectObject(mem, image_.GetSafeHandle());
    BOOL ok;
    if (alpha_) {
      // AC_SRC_ALPHA expects colours already multiplied by their alpha, as the decoders' Finish
      // leaves them; the constant 255 adds no further fading.
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      ok = ::AlphaBlend(hdc, x, y, cx, cy, mem, sx, sy, sw, sh, bf);
    } else {
      // The DC belongs to the caller, so its stretch mode is put back after the blit.
      int mode = ::SetStretchBltMode(hdc, COLORONCOLOR);
      ok = ::StretchBlt(hdc, x, y, cx, cy, mem, sx, sy, sw, sh, SRCCOPY);
      ::SetStretchBltMode(hdc, mode);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    return ok ? S_OK : E_FAIL;
  }

  HRESULT SaveAsFile(CFile& file, BOOL, LONG* pCbSize) override {
    if (pCbSize) *pCbSize = 0;
    try {
      file.Write(original_.data(), static_cast<UINT>(original_.size()));
    } catch (CException* e) {
      e->Delete();
      return E_FAIL;
    }
    if (pCbSize) *pCbSize = static_cast<LONG>(original_.size());
    return S_OK;
  }

 private:
  ~PictureObject() override = default;

  std::atomic<ULONG> refs_{1};
  std::vector<std::uint8_t> original_;
  CDIBLite image_;
  bool alpha_ = false;
  LONG width_ = 0, height_ = 0;
};

}  // namespace

HRESULT OleLoadPicture(const void* data, LONG size, IPicture** ppPicture) {
  if (!ppPicture) return E_POINTER;
  *ppPicture = nullptr;
  if (!data || size <= 0) return E_INVALIDARG;
  auto* picture = new (std::nothrow) PictureObject;
  if (!picture) return E_OUTOFMEMORY;
  bool ok;
  try {
    ok = picture->Init(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    // Drops the creator's reference, which takes the count from 1 to 0 and deletes the object.
    picture->Release();
    return E_OUTOFMEMORY;
  }
  if (!ok) {
    picture->Release();
    return CTL_E_INVALIDPICTURE;
  }
  *ppPicture = picture;
  return S_OK;
}
