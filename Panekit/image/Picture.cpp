/*
 * Loads pictures from resources or files, draws them scaled, and cuts strips into slices drawn
 * with a transparent colour. Both CPicture loaders drop the old picture, hand the raw bytes to
 * LoadPictureData and finish in Loaded, which works out the pixel size at 96 dpi. Copies of a
 * CPicture share one reference-counted picture object. CBmpView loads through its own CPicture,
 * copies the resulting size and derives the slice width, so a load has to succeed before Draw
 * paints anything.
 */
#include "Panekit/image/Picture.h"

#include <vector>

#include "dib_internal.h"
#include "mfc/afxapp.h"
#include "mfc/resource.h"

namespace {

constexpr int kHimetricPerInch = 2540;
// The largest picture file read: the largest picture as a 32-bit BMP, and a
// megabyte for headers (or what a compressed format adds to pixels it cannot
// compress).
constexpr ULONGLONG kMaxPictureFile = ULONGLONG{kMaxPictureSide} * kMaxPictureSide * 4 + (ULONGLONG{1} << 20);

void ShowPictureError(LPCSTR text) {
  CWnd* main = AfxGetMainWnd();
  ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text, "图片错误", MB_OK | MB_ICONERROR);
}

void ShowFileError(const CFileException& e) {
  char text[256] = {};
  e.GetErrorMessage(text, sizeof text);
  ShowPictureError(text);
}

}  // namespace

// ---- CPicture ----

CPicture::CPicture() : m_IPicture(nullptr), m_Height(0), m_DataSize(0), m_Width(0) {}

CPicture::CPicture(const CPicture& other)
    : m_IPicture(other.m_IPicture), m_Height(other.m_Height), m_DataSize(other.m_DataSize), m_Width(other.m_Width) {
  // Each CPicture releases its own reference on destruction, so a copy has to add one.
  if (m_IPicture) m_IPicture->AddRef();
}

CPicture& CPicture::operator=(const CPicture& other) {
  // Without this test, FreePictureData would clear the very members about to be copied, and the
  // picture would be lost.
  if (this == &other) return *this;
  if (other.m_IPicture) other.m_IPicture->AddRef();
  FreePictureData();
  m_IPicture = other.m_IPicture;
  m_Height = other.m_Height;
  m_DataSize = other.m_DataSize;
  m_Width = other.m_Width;
  return *this;
}

CPicture::~CPicture() { FreePictureData(); }

// Gives up this object's reference and zeroes the sizes. It can be called again with nothing
// loaded, since the pointer is null by then.
void CPicture::FreePictureData() {
  if (m_IPicture) m_IPicture->Release();
  m_IPicture = nullptr;
  m_Height = 0;
  m_DataSize = 0;
  m_Width = 0;
}

CSize CPicture::HimetricSize() const {
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (m_IPicture) {
    m_IPicture->get_Width(&w);
    m_IPicture->get_Height(&h);
  }
  return CSize(w, h);
}

BOOL CPicture::SizeFor(int nDpiX, int nDpiY) {
  if (!m_IPicture) {
    m_Height = 0;
    m_Width = 0;
    return FALSE;
  }
  // The size comes from the picture object each time, not from the last pixel size, so repeated
  // calls add no rounding error. An image 100 pixels wide is 2646 HIMETRIC, which gives 100 at 96
  // dpi and 125 at 120 dpi.
  const CSize hm = HimetricSize();
  m_Height = MulDiv(hm.cy, nDpiY, kHimetricPerInch);
  m_Width = MulDiv(hm.cx, nDpiX, kHimetricPerInch);
  return TRUE;
}

// Measures the picture whatever the load's result; with no picture object the size becomes 0 x 0
// and the answer is FALSE.
BOOL CPicture::Loaded(BOOL bResult) { return SizeFor(96, 96) ? bResult : FALSE; }

BOOL CPicture::Load(UINT nResourceID, LPCSTR lpszResourceType) {
  return Load(AfxGetResourceHandle(), nResourceID, lpszResourceType);
}

BOOL CPicture::Load(HINSTANCE hInstance, UINT nResourceID, LPCSTR lpszResourceType) {
  FreePictureData();
  HRSRC res = ::FindResource(hInstance, MAKEINTRESOURCE(nResourceID), lpszResourceType);
  if (!res) {
    ShowPictureError("FindResource() Failed\t");
    return FALSE;
  }
  HGLOBAL global = ::LoadResource(hInstance, res);
  if (!global) {
    ShowPictureError("LoadResource() Failed\t");
    return FALSE;
  }
  auto* data = static_cast<BYTE*>(::LockResource(global));
  if (!data) {
    ShowPictureError("LockResource() Failed\t");
    return FALSE;
  }
  DWORD size = ::SizeofResource(hInstance, res);
  // The picture object keeps its own copy of the bytes, so nothing here has to hold on to the
  // resource.
  BOOL ok = LoadPictureData(data, static_cast<int>(size));
  m_DataSize = static_cast<LONG>(size);
  return Loaded(ok);
}

BOOL CPicture::Load(CString sFilePathName) {
  FreePictureData();
  CFile file;
  CFileException error;
  // A FIFO or a device is refused at once, not waited for.
  if (!file.Open(sFilePathName, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite | CFile::osRegularOnly,
                 &error)) {
    ShowFileError(error);
    return FALSE;
  }
  std::vector<BYTE> data;
  try {
    ULONGLONG length = file.GetLength();
    // Checked before the buffer is allocated; the limit also keeps the length within the UINT and
    // int casts below.
    if (length > kMaxPictureFile) {
      ShowPictureError("Can not allocate enough memory\t");
      return FALSE;
    }
    data.resize(static_cast<std::size_t>(length));
    // A short read fails without a message. An empty file passes here, 0 bytes read of 0, and is
    // turned down by LoadPictureData.
    if (file.Read(data.data(), static_cast<UINT>(data.size())) != data.size()) return FALSE;
  } catch (CFileException* e) {
    // CFileException derives from CException, so its handler has to stand before the general one.
    ShowFileError(*e);
    e->Delete();
    return FALSE;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  BOOL ok = LoadPictureData(data.data(), static_cast<int>(data.size()));
  m_DataSize = static_cast<LONG>(data.size());
  return Loaded(ok);
}

BOOL CPicture::LoadPictureData(BYTE* pBuffer, int nSize) {
  // OleLoadPicture overwrites the pointer without releasing what it held, so the old reference has
  // to go first.
  if (m_IPicture) m_IPicture->Release();
  m_IPicture = nullptr;
  if (!pBuffer || nSize <= 0) return FALSE;
  HRESULT hr = ::OleLoadPicture(pBuffer, nSize, &m_IPicture);
  // The two codes tested here bring up a message; data that is no readable picture just yields
  // FALSE.
  if (hr == E_OUTOFMEMORY) {
    ShowPictureError("Can not allocate enough memory\t");
    return FALSE;
  }
  if (hr == E_NOINTERFACE) {
    ShowPictureError("IPicture interface is not supported\t");
    return FALSE;
  }
  return SUCCEEDED(hr) && m_IPicture ? TRUE : FALSE;
}

BOOL CPicture::Show(CDC* pDC, CRect rcDraw) {
  if (!pDC || !pDC->GetSafeHdc() || !m_IPicture) return FALSE;
  const CSize hm = HimetricSize();
  // The source is the whole picture: it starts at the top edge, hm.cy, and runs down by hm.cy. It
  // is stretched to the rectangle without keeping its proportions.
  HRESULT hr = m_IPicture->Render(pDC->m_hDC, rcDraw.left, rcDraw.top, rcDraw.Width(), rcDraw.Height(), 0, hm.cy,
                                  hm.cx, -hm.cy, &rcDraw);
  if (FAILED(hr)) {
    ShowPictureError("Can not allocate enough memory\t");
    return FALSE;
  }
  return TRUE;
}

BOOL CPicture::Show(CDC* pDC, CPoint ptLeftTop, CPoint ptExtra, int nMagnifyX, int nMagnifyY) {
  if (!pDC || !pDC->GetSafeHdc() || !m_IPicture) return FALSE;
  const CSize hm = HimetricSize();
  const int naturalW = MulDiv(hm.cx, pDC->GetDeviceCaps(LOGPIXELSX), kHimetricPerInch);
  const int naturalH = MulDiv(hm.cy, pDC->GetDeviceCaps(LOGPIXELSY), kHimetricPerInch);
  RECT bounds{ptLeftTop.x, ptLeftTop.y, nMagnifyX * naturalW, nMagnifyY * naturalH};
  // ptExtra enlarges the target and does not move it: a natural width of 100 magnified by 2 with
  // an extra of 10 is drawn 210 wide.
  HRESULT hr = m_IPicture->Render(pDC->m_hDC, ptLeftTop.x, ptLeftTop.y, ptExtra.x + nMagnifyX * naturalW,
                                  ptExtra.y + nMagnifyY * naturalH, 0, hm.cy, hm.cx, -hm.cy, &bounds);
  if (FAILED(hr)) {
    ShowPictureError("Can not allocate enough memory\t");
    return FALSE;
  }
  return TRUE;
}

BOOL CPicture::UpdateSizeOnDC(CDC* pDC) {
  if (!pDC) {
    m_Height = 0;
    m_Width = 0;
    return FALSE;
  }
  // While printing, the size stays at 96 dpi; a 600 dpi printer would otherwise turn 96 pixels
  // into 600.
  if (pDC->IsPrinting()) return SizeFor(96, 96);
  return SizeFor(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
}

// Draws a bitmap resource at its own pixel size, independently of the picture this object has
// loaded.
BOOL CPicture::ShowBitmapResource(CDC* pDC, const int nBMPResource, CPoint ptLeftTop) {
  if (!pDC || !pDC->GetSafeHdc()) return FALSE;
  LPCSTR name = MAKEINTRESOURCE(nBMPResource);
  HBITMAP bitmap = ::LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name);
  if (!bitmap) return FALSE;
  BITMAP bm{};
  ::GetObject(bitmap, sizeof bm, &bm);
  HDC mem = ::CreateCompatibleDC(pDC->GetSafeHdc());
  // The old bitmap is selected back before the clean-up, because GDI does not delete a bitmap that
  // is still selected into a DC.
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  ::BitBlt(pDC->GetSafeHdc(), ptLeftTop.x, ptLeftTop.y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::DeleteObject(bitmap);
  return TRUE;
}

BOOL CPicture::SaveAsBitmap(CString sFilePathName) {
  if (!m_IPicture) return FALSE;
  CFile file;
  CFileException error;
  if (!file.Open(sFilePathName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
    ShowFileError(error);
    return FALSE;
  }
  LONG written = 0;
  // Writes the bytes the picture was loaded from, so a loaded JPEG is saved as a JPEG whatever the
  // path's extension. When the write or the close fails, CloseOrDiscard removes the file.
  const bool ok = SUCCEEDED(m_IPicture->SaveAsFile(file, TRUE, &written));
  return panekit::image::CloseOrDiscard(file, sFilePathName, ok) ? TRUE : FALSE;
}

// ---- CBmpView ----

CBmpView::CBmpView() : m_nWidth(0), m_nHeight(0), m_nSliceWidth(0) {}

CBmpView::~CBmpView() = default;

void CBmpView::OnDraw(CDC*) {}

BOOL CBmpView::LoadBitmapA(CString sFilePathName) {
  BOOL ok = m_Picture.Load(sFilePathName);
  m_nWidth = m_Picture.m_Width;
  m_nHeight = m_Picture.m_Height;
  // Files are cut into four slices: a width of 130 gives 32, and the last two columns belong to no
  // slice. A failed load leaves 0, which makes Draw return early.
  m_nSliceWidth = m_nWidth / 4;
  return ok;
}

BOOL CBmpView::LoadBitmapA(UINT nResourceID, LPCSTR lpszResourceType, UINT nSlices) {
  BOOL ok = m_Picture.Load(nResourceID, lpszResourceType);
  m_nWidth = m_Picture.m_Width;
  m_nHeight = m_Picture.m_Height;
  // A slice count of 0 is taken as 1, which avoids a division by zero.
  m_nSliceWidth = m_nWidth / static_cast<int>(nSlices ? nSlices : 1);
  return ok;
}

// Composes the slice with its background off screen, so the target is written once, by the last
// blit. nIndex counts from 0.
void CBmpView::Draw(CDC* pDC, int nIndex, int x, int y, COLORREF crTransparent) {
  const int w = m_nSliceWidth, h = m_nHeight;
  if (!pDC || !pDC->GetSafeHdc() || !m_Picture.m_IPicture || w <= 0 || h <= 0) return;
  CDC stripDC, sliceDC, maskDC, backDC;
  stripDC.CreateCompatibleDC(pDC);
  sliceDC.CreateCompatibleDC(pDC);
  maskDC.CreateCompatibleDC(pDC);
  backDC.CreateCompatibleDC(pDC);
  CBitmap strip, slice, mask, back;
  strip.CreateCompatibleBitmap(pDC, m_nWidth, h);
  slice.CreateCompatibleBitmap(pDC, w, h);
  mask.CreateBitmap(w, h, 1, 1, nullptr);
  back.CreateCompatibleBitmap(pDC, w, h);
  CBitmap* oldStrip = stripDC.SelectObject(&strip);
  CBitmap* oldSlice = sliceDC.SelectObject(&slice);
  CBitmap* oldMask = maskDC.SelectObject(&mask);
  CBitmap* oldBack = backDC.SelectObject(&back);

  // The whole strip, then the slice out of it.
  m_Picture.Show(&stripDC, CRect(0, 0, m_nWidth, h));
  // With slices 32 wide, index 2 starts at x = 64 of the strip.
  sliceDC.BitBlt(0, 0, w, h, &stripDC, nIndex * w, 0, SRCCOPY);
  // The mask: 1 where the slice has the transparent colour.
  sliceDC.SetBkColor(crTransparent);
  // A blit from colour to monochrome sets 1 where the pixel equals the source DC's background
  // colour, so that colour has to be set first.
  maskDC.BitBlt(0, 0, w, h, &sliceDC, 0, 0, SRCCOPY);
  // The slice with its transparent pixels black.
  sliceDC.SetBkColor(RGB(0, 0, 0));
  sliceDC.SetTextColor(RGB(255, 255, 255));
  // In a blit from monochrome to colour, 0 takes the target DC's text colour and 1 its background
  // colour. Here that ANDs visible pixels with white, leaving them unchanged, and transparent ones
  // with black.
  sliceDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, SRCAND);
  // The destination kept where the mask is 1, blackened elsewhere, and the
  // slice painted over it.
  backDC.SetBkColor(RGB(255, 255, 255));
  backDC.SetTextColor(RGB(0, 0, 0));
  backDC.BitBlt(0, 0, w, h, pDC, x, y, SRCCOPY);
  backDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, SRCAND);
  // At each pixel one of the two images is black, so the OR yields the other one unchanged.
  backDC.BitBlt(0, 0, w, h, &sliceDC, 0, 0, SRCPAINT);
  pDC->BitBlt(x, y, w, h, &backDC, 0, 0, SRCCOPY);

  // The bitmaps are declared after the DCs and so are destroyed before them; they have to be
  // deselected by then.
  stripDC.SelectObject(oldStrip);
  sliceDC.SelectObject(oldSlice);
  maskDC.SelectObject(oldMask);
  backDC.SelectObject(oldBack);
}
