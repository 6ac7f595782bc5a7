// An image button without a window of its own, for captions and bars: three
// PNG images (normal, hover, pressed) composed over a background colour,
// drawn at a rectangle of a window's non-client area (window coordinates),
// and a message sent to a window when it is clicked.
#pragma once
#include <memory>

#include "mfc/afxwin.h"

class CPngStateImage {
 public:
  enum State { kNormal = 0, kHover = 1 };

  CPngStateImage();
  virtual ~CPngStateImage();
  CPngStateImage(const CPngStateImage&) = delete;
  CPngStateImage& operator=(const CPngStateImage&) = delete;

  // Loads the three images (resources of type "PNG" with those ids, from
  // hInst, or along the resource search order for null) composed over
  // crBack. TRUE when the normal image loaded; a missing hover or pressed
  // image shows the normal one.
  BOOL LoadPic(HINSTANCE hInst, UINT nNormalID, UINT nHoverID, UINT nPressedID, COLORREF crBack);
  // On a click, pWnd is sent nMessage with wParam nParam and lParam this.
  // Redraw paints into pWnd's window DC.
  void SetMsgHandle(CWnd* pWnd, UINT nMessage, UINT nParam = 0);
  void SetRect(const RECT& rect) { m_rect = rect; }
  CRect GetRect() const { return m_rect; }
  // 0 normal, 1 hover; normal also ends a press that never got its release.
  void SetState(int nState, BOOL bRedraw = TRUE);
  int GetState() const { return m_nState; }
  BOOL IsPressed() const { return m_bPressed; }

  // The press and the release over the button (the caller's hit test found
  // it); the release of a press sends the message.
  void OnLButtonDown();
  void OnLButtonUp();
  // The same with a point in window coordinates: a release away from the
  // rectangle ends the press without a click. TRUE when the point is on it.
  BOOL OnLButtonDown(CPoint point);
  BOOL OnLButtonUp(CPoint point);

  // Paints the current image at the rectangle of pDC's coordinates (the
  // image centred, clipped to the rectangle; the background colour around).
  virtual void Draw(CDC* pDC);
  // Paints into the message window's window DC.
  void Redraw();
  CSize GetImageSize() const;
  // The colour the images are composed over (LoadPic's).
  COLORREF GetBackColor() const { return m_crBack; }

 private:
  struct Image;
  std::unique_ptr<Image> m_images[3];
  COLORREF m_crBack = RGB(255, 255, 255);
  CWnd* m_pWnd = nullptr;
  UINT m_nMessage = 0;
  UINT m_nParam = 0;
  CRect m_rect;
  int m_nState = kNormal;
  BOOL m_bPressed = FALSE;
};
