/*
 * Draws a picture button with normal, hover and pressed images inside a rectangle of another
 * window. LoadPic blends the PNGs over one background colour in advance, so Draw only has to copy
 * pixels. The owner passes in mouse events and hover changes, and a press followed by a release
 * sends the message set with SetMsgHandle.
 */
#include "common/PngStateImage.h"

#include <algorithm>

// Owns its bitmap and is held by unique_ptr; a plain copy would delete the same handle twice.
struct CPngStateImage::Image {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  ~Image() {
    if (bitmap) ::DeleteObject(bitmap);
  }
};

namespace {
// The PNG of that id composed over `back`, as a 32-bit DIB section.
HBITMAP LoadComposed(HINSTANCE inst, UINT id, COLORREF back, int* w, int* h) {
  if (!id) return nullptr;
  const void* data = nullptr;
  DWORD size = 0;
  if (!mfc::FindResourceBytes(inst, "PNG", MAKEINTRESOURCE(id), &data, &size) || !data || !size) return nullptr;
  auto png = mfc::ReadPngBytes(static_cast<const std::uint8_t*>(data), size);
  if (!png) return nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = png->Width();
  // A negative height makes the bitmap top-down, so row y here is row y of the PNG.
  bmi.bmiHeader.biHeight = -png->Height();
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto dib = mfc::SurfaceOfBitmap(bmp);
  if (!bmp || !dib) {
    if (bmp) ::DeleteObject(bmp);
    return nullptr;
  }
  const unsigned br = GetRValue(back), bg = GetGValue(back), bb = GetBValue(back);
  for (int y = 0; y < png->Height(); ++y) {
    const std::uint32_t* src = png->Row32(y);
    std::uint32_t* dst = dib->Row32(y);
    for (int x = 0; x < png->Width(); ++x) {
      const std::uint32_t p = src[x];
      const unsigned a = p >> 24;
      // Adding 127 rounds the division by 255: white at alpha 128 over black gives (32640 + 127) /
      // 255 = 128. Alpha 0 returns the background exactly and 255 the picture's colour.
      auto mix = [a](unsigned fg, unsigned bgc) { return (fg * a + bgc * (255 - a) + 127) / 255; };
      const unsigned r = mix((p >> 16) & 0xFF, br), g = mix((p >> 8) & 0xFF, bg), b = mix(p & 0xFF, bb);
      dst[x] = (r << 16) | (g << 8) | b;
    }
  }
  *w = png->Width();
  *h = png->Height();
  return bmp;
}
}  // namespace

CPngStateImage::CPngStateImage() = default;
CPngStateImage::~CPngStateImage() = default;

// Succeeds if the normal picture loads. Missing hover or pressed pictures are no failure, because
// Draw uses the normal one instead.
BOOL CPngStateImage::LoadPic(HINSTANCE hInst, UINT nNormalID, UINT nHoverID, UINT nPressedID, COLORREF crBack) {
  m_crBack = crBack;
  const UINT ids[3] = {nNormalID, nHoverID, nPressedID};
  for (int i = 0; i < 3; ++i) {
    m_images[i].reset();
    auto img = std::make_unique<Image>();
    img->bitmap = LoadComposed(hInst, ids[i], crBack, &img->width, &img->height);
    if (img->bitmap) m_images[i] = std::move(img);
  }
  return m_images[0] != nullptr;
}

void CPngStateImage::SetMsgHandle(CWnd* pWnd, UINT nMessage, UINT nParam) {
  m_pWnd = pWnd;
  m_nMessage = nMessage;
  m_nParam = nParam;
}

void CPngStateImage::SetState(int nState, BOOL bRedraw) {
  // A value other than kHover counts as normal. Going back to normal also drops a press, so a
  // release after the pointer has left sends nothing.
  nState = nState == kHover ? kHover : kNormal;
  const bool changed = nState != m_nState || (nState == kNormal && m_bPressed);
  m_nState = nState;
  if (nState == kNormal) m_bPressed = FALSE;
  if (changed && bRedraw) Redraw();
}

void CPngStateImage::OnLButtonDown() { m_bPressed = TRUE; }

void CPngStateImage::OnLButtonUp() {
  if (!m_bPressed) return;
  // Cleared before the message goes out, so the receiver finds the button released. No member is
  // used after SendMessage returns.
  m_bPressed = FALSE;
  if (m_pWnd && m_nMessage && ::IsWindow(m_pWnd->GetSafeHwnd()))
    ::SendMessage(m_pWnd->GetSafeHwnd(), m_nMessage, m_nParam, reinterpret_cast<LPARAM>(this));
}

BOOL CPngStateImage::OnLButtonDown(CPoint point) {
  if (!m_rect.PtInRect(point)) return FALSE;
  OnLButtonDown();
  return TRUE;
}

BOOL CPngStateImage::OnLButtonUp(CPoint point) {
  if (!m_rect.PtInRect(point)) {
    // Releasing outside the rectangle cancels the press without a message.
    m_bPressed = FALSE;
    return FALSE;
  }
  OnLButtonUp();
  return TRUE;
}

CSize CPngStateImage::GetImageSize() const {
  return m_images[0] ? CSize(m_images[0]->width, m_images[0]->height) : CSize();
}

void CPngStateImage::Draw(CDC* pDC) {
  if (!pDC || !pDC->GetSafeHdc() || m_rect.IsRectEmpty()) return;
  // m_nState is used as an index, so it must match the order normal, hover, pressed in which
  // LoadPic fills the array. Pressed wins over hover.
  const Image* img = m_images[m_bPressed ? 2 : m_nState].get();
  if (!img) img = m_images[0].get();
  pDC->FillSolidRect(m_rect, m_crBack);
  if (!img) return;
  const int x = m_rect.left + (m_rect.Width() - img->width) / 2;
  const int y = m_rect.top + (m_rect.Height() - img->height) / 2;
  // A picture larger than the rectangle is cropped evenly: 40 wide in a rectangle of 30 at left 0
  // gives x = -5, so sx is 5 and w is 30.
  const int sx = std::max(0, static_cast<int>(m_rect.left - x)), sy = std::max(0, static_cast<int>(m_rect.top - y));
  const int w = std::min(img->width - sx, m_rect.Width()), h = std::min(img->height - sy, m_rect.Height());
  if (w <= 0 || h <= 0) return;
  HDC mem = ::CreateCompatibleDC(pDC->GetSafeHdc());
  HGDIOBJ old = ::SelectObject(mem, img->bitmap);
  ::BitBlt(pDC->GetSafeHdc(), x + sx, y + sy, w, h, mem, sx, sy, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

void CPngStateImage::Redraw() {
  if (!m_pWnd || !::IsWindow(m_pWnd->GetSafeHwnd())) return;
  HWND h = m_pWnd->GetSafeHwnd();
  // This DC starts at the window's outer corner, not at the client area, so m_rect has to be in
  // window coordinates here.
  HDC dc = ::GetWindowDC(h);
  if (!dc) return;
  CDC cdc;
  cdc.Attach(dc);
  Draw(&cdc);
  // Detached first, because a DC from GetWindowDC must be released, while the CDC destructor would
  // delete it.
  cdc.Detach();
  ::ReleaseDC(h, dc);
}
