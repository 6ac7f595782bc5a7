/*
 * Collects drawing in an off-screen bitmap and copies it to the target in the destructor, so the
 * target changes in one step. When printing, with an empty rectangle or if the bitmap cannot be
 * made, drawing goes straight to the target. The target DC has to outlive this object.
 */
#include "common/MemoryDC.h"

CMemoryDC::CMemoryDC(CDC* pDC, const CRect* pRect) : m_pDC(pDC) {
  if (!pDC || !pDC->GetSafeHdc()) return;
  if (pRect)
    m_rect = *pRect;
  else
    pDC->GetClipBox(&m_rect);
  m_rect.NormalizeRect();
  const HDC target = pDC->GetSafeHdc();
  if (!m_rect.IsRectEmpty() && !pDC->IsPrinting()) {
    HDC mem = ::CreateCompatibleDC(target);
    if (mem) {
      HBITMAP bmp = ::CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
      if (bmp) {
        m_bitmap.Attach(bmp);
        Attach(mem);
        m_bMemDC = TRUE;
        // The window origin set below puts the rectangle's corner at the bitmap's first pixel, so
        // callers keep using the target's coordinates.
        m_oldBitmap = ::SelectObject(mem, bmp);
        ::SetMapMode(mem, ::GetMapMode(target));
        ::SetWindowOrgEx(mem, m_rect.left, m_rect.top, nullptr);
        // Start from what the target shows now.
        ::BitBlt(mem, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top,
                 SRCCOPY);
      } else {
        ::DeleteDC(mem);
      }
    }
  }
  if (!m_bMemDC) {
    // Draw on the target itself (this object never frees its handle).
    m_hDC = target;
    m_hAttribDC = target;
    return;
  }
  m_hAttribDC = m_hDC;
  // A new memory DC starts with default settings, so font, colours and background mode are taken
  // over from the target.
  if (HGDIOBJ font = ::GetCurrentObject(target, OBJ_FONT)) m_oldFont = ::SelectObject(m_hDC, font);
  ::SetTextColor(m_hDC, ::GetTextColor(target));
  ::SetBkColor(m_hDC, ::GetBkColor(target));
  ::SetBkMode(m_hDC, ::GetBkMode(target));
}

CMemoryDC::~CMemoryDC() {
  if (!m_bMemDC) {
    // The handles are cleared because the CDC destructor would otherwise delete the target's DC.
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return;
  }
  const HDC mem = m_hDC;
  ::BitBlt(m_pDC->GetSafeHdc(), m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), mem, m_rect.left,
           m_rect.top, SRCCOPY);
  if (m_oldFont) ::SelectObject(mem, m_oldFont);
  ::SelectObject(mem, m_oldBitmap);
  // Detached so that the CDC destructor does not delete the DC a second time.
  Detach();
  m_hAttribDC = nullptr;
  ::DeleteDC(mem);
  m_bitmap.DeleteObject();
}
