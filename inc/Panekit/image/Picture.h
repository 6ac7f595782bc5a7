// CPicture: an image (BMP, JPEG, GIF, ICO or PNG) loaded from a resource, a
// file or memory into a picture object, painted scaled into a DC. Sizes are
// pixels at 96 dots per inch. Problems are shown in a message box owned by
// the main window, captioned "图片错误".
//
// CBmpView: a picture that is a horizontal strip of equally wide slices (the
// states of a button), one slice of which is painted with one colour taken
// as transparent.
#pragma once
#include "Panekit/image/OlePicture.h"
#include "mfc/afxgdi.h"
#include "mfc/afxwnd.h"

class CPicture {
 public:
  CPicture();
  // A copy shares the loaded picture; the last holder releases it.
  CPicture(const CPicture& other);
  CPicture& operator=(const CPicture& other);
  virtual ~CPicture();

  // From the current resource module, from a module, from a file.
  BOOL Load(UINT nResourceID, LPCSTR lpszResourceType);
  BOOL Load(HINSTANCE hInstance, UINT nResourceID, LPCSTR lpszResourceType);
  BOOL Load(CString sFilePathName);
  // From memory (the data is copied); FALSE when no picture results.
  BOOL LoadPictureData(BYTE* pBuffer, int nSize);
  void FreePictureData();

  // The whole picture scaled into the rectangle.
  BOOL Show(CDC* pDC, CRect rcDraw);
  // The picture magnified by whole factors, plus an extra size, at a point.
  BOOL Show(CDC* pDC, CPoint ptLeftTop, CPoint ptExtra, int nMagnifyX, int nMagnifyY);
  // A bitmap resource at its own size.
  BOOL ShowBitmapResource(CDC* pDC, const int nBMPResource, CPoint ptLeftTop);
  // Width and height in pixels of that device (96 dpi while printing).
  BOOL UpdateSizeOnDC(CDC* pDC);
  // The bytes the picture was loaded from, in their own format.
  BOOL SaveAsBitmap(CString sFilePathName);

  IPicture* m_IPicture;
  LONG m_Height;    // pixels
  LONG m_DataSize;  // bytes of the data loaded from
  LONG m_Width;     // pixels

 private:
  // Reads the picture's size after a load; the load's result, FALSE when no
  // picture exists.
  BOOL Loaded(BOOL bResult);
  // The picture's size in HIMETRIC units (0 x 0 without one).
  CSize HimetricSize() const;
  // Width and height in pixels at these resolutions; FALSE (and 0) without
  // a picture.
  BOOL SizeFor(int nDpiX, int nDpiY);
};

class CBmpView : public CView {
 public:
  CBmpView();
  ~CBmpView() override;

  // The strip from a file: four slices.
  BOOL LoadBitmapA(CString sFilePathName);
  // The strip from a resource of the current resource module (0 slices are
  // taken as one).
  BOOL LoadBitmapA(UINT nResourceID, LPCSTR lpszResourceType, UINT nSlices);
  // Slice nIndex at (x, y); pixels of crTransparent leave the destination.
  void Draw(CDC* pDC, int nIndex, int x, int y, COLORREF crTransparent);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetSliceWidth() const { return m_nSliceWidth; }

 protected:
  void OnDraw(CDC* pDC) override;

  CPicture m_Picture;
  int m_nWidth;
  int m_nHeight;
  int m_nSliceWidth;
};
