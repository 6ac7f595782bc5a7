// CDIBLite: one device-independent bitmap kept as a DIB section with its
// header, colour table and a logical palette. It is filled from a BMP file, a
// bitmap resource, a bitmap handle, a header and its pixels or a copy of the
// screen; it draws at its own size or stretched (through DrawDib when
// dithering is on); it writes BMP files, run-length BMP files (4 and 8 bits)
// and GIF89a files with its own LZW encoder.
//
// Every filling operation empties the object first, so a failed one leaves
// it empty. Rows are always bottom-up: a file's top-down rows are turned as
// they are read, a top-down header handed over in memory is refused. A
// file's bit fields (16 or 32 bits) become 32-bit colours. Files
// are trusted in nothing: sizes, offsets and counts are checked against the
// file's real length and the limits below before anything is allocated, and
// a path that is not a regular file (a FIFO) is refused without waiting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mfc/afxfile.h"
#include "mfc/afxgdi.h"

class CDC;

// A BITMAPINFOHEADER followed by a table of 256 colours (1064 bytes).
struct DIBINFO : public BITMAPINFOHEADER {
  RGBQUAD arColors[256];

  RGBQUAD* ColorTable() { return arColors; }
  const RGBQUAD* ColorTable() const { return arColors; }
  operator LPBITMAPINFO() { return reinterpret_cast<LPBITMAPINFO>(this); }  // NOLINT
  operator LPBITMAPINFOHEADER() { return this; }                           // NOLINT
  operator const BITMAPINFO*() const { return reinterpret_cast<const BITMAPINFO*>(this); }  // NOLINT
};
static_assert(sizeof(DIBINFO) == 1064, "DIBINFO is a 40-byte header and 256 colours");

// The state of one GIF encoding (see CDIBLite::EncodeGIF_LZW).
struct gifc_var {
  BYTE* pbufStart;       // the output staging buffer (kGifStageSize bytes)
  BYTE* pbufPos;         // its next free byte
  std::uint32_t dwAccum; // pending code bits, least significant first
  WORD wWidth;
  WORD wHeight;
  WORD wRowBytes;        // (width x bits + 7) / 8
  WORD wBits;            // bits per pixel of the DIB
  WORD wStaged;          // bytes waiting in the staging buffer
  WORD wBlockFill;       // bytes of the current sub-block, its length byte included
  BYTE byAccumBits;      // valid bits in the accumulator
};

class CDIBLite : public CObject {
 public:
  // Largest accepted side and pixel-memory size of an image (what the
  // drawing core can hold).
  static constexpr int kMaxSide = 16384;
  static constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;
  static constexpr int kGifStageSize = 32768;

  CDIBLite();
  ~CDIBLite() override;

  static int NumColorEntries(int nBitsPerPixel);
  static int BytesPerLine(int nWidth, int nBitsPerPixel);
  static BOOL CreateHalftonePalette(CPalette& palette, int nNumColors);
  static BOOL UsesPalette(CDC* pDC);

  // Empties the object (the palette stays).
  void DeleteObject();

  BOOL SetDither(BOOL bDither);
  BOOL GetDither() const;

  // From a bitmap resource of the current resource module.
  BOOL SetBitmap(UINT uiResourceID);
  BOOL SetBitmap(LPCSTR lpszResourceName);
  // Any bitmap, as a DIB section of its depth.
  BOOL SetBitmap(HBITMAP hBitmap, CPalette* pPalette = nullptr);
  // A header with its colour table and the pixels (bottom-up, BI_RGB).
  BOOL SetBitmap(const BITMAPINFO* lpBitmapInfo, const void* lpBits);
  // A BMP file: an info header of 40, 108 or 124 bytes, BI_RGB or bit fields.
  BOOL Load(LPCSTR lpszFileName);
  // The screen inside the rectangle (clamped to the screen).
  BOOL CopyScreen(const RECT* pRect, int nUnused = 0);

  BOOL CreatePalette();
  BOOL SetPalette(CPalette* pPalette);
  BOOL SetLogPalette(LOGPALETTE* pLogPalette);
  BOOL FillDIBColorTable(UINT nNumColors, RGBQUAD* pRGB);

  BOOL Draw(CDC* pDC, CPoint ptDest, BOOL bForceBackground = FALSE);
  BOOL Stretch(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground = FALSE);

  BOOL Save(LPCSTR lpszFileName);
  // Run-length BMP (BI_RLE4 for 4 bits, BI_RLE8 for 8 bits).
  BOOL SaveRLE8(LPCSTR lpszFileName);
  BOOL SaveAsGIF(LPCSTR lpszFileName, BOOL bInterlaced = FALSE);

  // The section; null for a null object.
  HBITMAP GetSafeHandle() const;
  operator HBITMAP() const { return m_hBitmap; }  // NOLINT
  CSize GetSize() const { return CSize(GetWidth(), GetHeight()); }
  int GetWidth() const { return m_DIBinfo.biWidth; }
  int GetHeight() const { return m_DIBinfo.biHeight; }
  int GetBitCount() const { return m_DIBinfo.biBitCount; }
  int GetPlanes() const { return m_DIBinfo.biPlanes; }
  DWORD GetImageSize() const { return m_DIBinfo.biSizeImage; }
  LPVOID GetDIBits() { return m_ppvBits; }
  LPBITMAPINFO GetBitmapInfo() { return m_DIBinfo; }
  LPBITMAPINFOHEADER GetBitmapInfoHeader() { return m_DIBinfo; }
  CPalette* GetPalette() { return &m_Palette; }
  // Kept for callers of the class; does nothing.
  void _ShowLastError() {}

 protected:
  BOOL DIBToGIF(CFile& file, BOOL bInterlaced);
  void EncodeGIF_LZW(const BYTE* pBits, CFile& file, gifc_var* pVar, WORD wStride, BOOL bInterlaced);
  void GIF_LZW_WriteCode(CFile& file, WORD wCode, BYTE* pSubBlock, BYTE* pCodeBits, gifc_var* pVar);

  HBITMAP m_hBitmap;
  DIBINFO m_DIBinfo;
  void* m_ppvBits;
  UINT m_iColorDataType;
  int m_iColorTableSize;
  CPalette m_Palette;
  BOOL m_bDither;
  HDRAWDIB m_hDrawDib;

  static PALETTEENTRY ms_StdColours[16];

 private:
  // The section's own pixel bytes (padded rows x height).
  std::size_t SectionBytes() const;
  BOOL Paint(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground, bool stretch);
  // Whether the image can be written as GIF: 1 to 8 bits, not empty, and
  // sizes that fit the format's 16-bit fields.
  bool GifWritable() const;
  // Writes the file header, the info header `h`, the colour table and
  // `count` pixel bytes; FALSE (and no file left behind) on any failure.
  BOOL WriteBmp(LPCSTR lpszFileName, const BITMAPINFOHEADER& h, const RGBQUAD* table, const void* bits,
                std::size_t count);
};
