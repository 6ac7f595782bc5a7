// A memory DC over a rectangle of a target DC: it starts as a copy of the
// target's current pixels there (never garbage), draws in the target's
// logical coordinates, and copies itself back to the target when destroyed.
// It takes the target's font, text and background colours and background
// mode at construction. When no memory surface can be made (an empty
// rectangle, a failed allocation) it draws on the target directly.
#pragma once
#include "mfc/afxwin.h"

class CMemoryDC : public CDC {
 public:
  // pRect in the target's logical coordinates; null: the target's clip box.
  explicit CMemoryDC(CDC* pDC, const CRect* pRect = nullptr);
  ~CMemoryDC() override;
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;

  CMemoryDC* operator->() { return this; }
  operator CMemoryDC*() { return this; }  // NOLINT

  // The rectangle covered (target logical coordinates).
  const CRect& GetRect() const { return m_rect; }
  // False when drawing goes to the target directly.
  BOOL IsMemoryDC() const { return m_bMemDC; }

 private:
  CDC* m_pDC = nullptr;
  CRect m_rect;
  BOOL m_bMemDC = FALSE;
  CBitmap m_bitmap;
  HGDIOBJ m_oldBitmap = nullptr;
  HGDIOBJ m_oldFont = nullptr;
};
