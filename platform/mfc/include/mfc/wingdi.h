// The Win32 drawing interface of the desktop core: GDI objects, device
// contexts, raster operations, DIBs, text, icons and cursors, and the
// drawing helpers of the user layer (FillRect, DrawText, DrawEdge,
// DrawFrameControl, DrawState, LoadCursor ...). Windows spellings, values and
// record layouts; every handle is an id in a table, so a stale or invented
// handle is answered with the failure value.
#pragma once
#include "mfc/wintypes.h"

// ---- records ----
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  // Packing to 2 puts this field at offset 2. With natural alignment two padding bytes would push
  // it to offset 4 and grow the record from 14 to 16 bytes, so it would no longer match the header
  // at the start of a bitmap file.
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height means the rows are stored bottom-up, a negative one top-down, so code that
  // needs the number of rows must take the absolute value. Each row is padded to a multiple of
  // four bytes: 5 pixels at 24 bits are 15 bytes of colour and take 16.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table of the bit depth, not for an empty one: at 8 bits per pixel it
  // means 256 entries. Work out the table size from both fields before stepping over it to the
  // pixels.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

// The older 12-byte header. Its leading size field tells it apart from the 40-byte one, so read
// that field before any other. Width and height are unsigned words here, which leaves no way to
// mark a top-down image.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

// Blue comes first in memory, while a COLORREF keeps red in its lowest byte. Casting one to the
// other swaps red and blue, so convert channel by channel.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // First element of a table that runs on past the end of the struct. sizeof(BITMAPINFO) covers
  // one colour only (44 bytes); a 256-colour image needs 40 + 256 * 4 = 1064 bytes allocated. With
  // BI_BITFIELDS the same place holds DWORD channel masks.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // In a 64-bit build the pointer is aligned to offset 24, after 20 bytes of fields and 4 of
  // padding, which makes the record 32 bytes instead of 24. Pass sizeof(BITMAP) to GetObject, not
  // a fixed number.
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

struct DIBSECTION {
  // Placed first so that the start of a DIBSECTION can be read as a plain BITMAP. The byte count
  // given to GetObject tells which of the two records the caller has room for.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Red comes first here and blue first in RGBQUAD, so a palette cannot be copied into a DIB colour
// table as a block, though both entries are four bytes.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Variable-length tail counted by palNumEntries. The two words before it take 4 bytes, so a
  // 256-entry palette needs 4 + 256 * 4 = 1028 bytes, not sizeof(LOGPALETTE).
  PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;

struct LOGPEN {
  UINT lopnStyle;
  // A POINT although a pen has a single width: x carries the width and y is not used.
  POINT lopnWidth;
  COLORREF lopnColor;
};
struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // The meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN,
  // nothing for BS_SOLID. It is pointer-sized so that a handle fits without being cut.
  ULONG_PTR lbHatch;
};
typedef LOGBRUSH* LPLOGBRUSH;

// The count includes the terminating null, so a face name holds at most 31 characters and a longer
// one must be cut before it is copied in.
constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  // The sign selects what is measured: negative is the character height, positive the cell height
  // including internal leading, zero a default size. A 9-point font at 96 dpi is -(9 * 96 / 72) =
  // -12; passing +12 gives smaller glyphs.
  LONG lfHeight;
  LONG lfWidth;
  // Counted in tenths of a degree, so 900 is text running straight up.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONT;
typedef const LOGFONTA* LPCLOGFONT;
// Five LONGs, eight BYTEs and the face name: 20 + 8 + 32 = 60. Adding or widening a field breaks
// the Windows layout and stops the build here.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");

struct TEXTMETRICA {
  // Equals tmAscent + tmDescent and already contains the internal leading. The external leading is
  // outside it, so the distance between lines is tmHeight + tmExternalLeading, and tmHeight -
  // tmInternalLeading is the size that a negative lfHeight asks for.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRIC;

struct DRAWTEXTPARAMS {
  // Must hold sizeof(DRAWTEXTPARAMS) before the call. The other fields are input except
  // uiLengthDrawn, which returns the number of characters processed.
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
};
typedef DRAWTEXTPARAMS* LPDRAWTEXTPARAMS;

// Channels span 0 to 0xFF00, with an 8-bit value in the high byte: 0x80 becomes 0x8000. Storing
// 0x80 unshifted gives a channel that is almost black.
typedef USHORT COLOR16;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
typedef TRIVERTEX* PTRIVERTEX;
struct GRADIENT_RECT {
  // An index into the vertex array passed to GradientFill, not a coordinate. The same holds for
  // the triangle corners below, so meshes can share vertices.
  ULONG UpperLeft;
  ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source: 255 leaves it as it is, 0 makes it invisible. It is applied on top of
  // the per-pixel alpha, so a caller who wants per-pixel alpha alone sets 255.
  BYTE SourceConstantAlpha;
  // With AC_SRC_ALPHA the source must be 32 bits per pixel with its colours already multiplied by
  // alpha: pure red at alpha 128 is stored as red 128, not 255. Unmultiplied colours come out too
  // bright.
  BYTE AlphaFormat;
};

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // When hbmColor is null this one bitmap holds both masks, the AND mask above the XOR mask, so it
  // is twice as high as the icon. Halve its height before taking it as the icon size.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  // Holds nCount RECTs after the 32-byte header; three rectangles take 32 + 3 * 16 = 80 bytes.
  // sizeof(RGNDATA) counts this one char plus padding, so add the payload to sizeof(RGNDATAHEADER)
  // instead.
  char Buffer[1];
};

struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};

// Called by DrawState for a DST_COMPLEX image, with lData and wData handed through from the data
// and wdata arguments. It draws within cx by cy.
typedef BOOL (*DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);

// ---- constants ----
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The same bits as CLR_INVALID. A background of CLR_NONE read back from an image list is therefore
// a valid "no colour", while the same number from GetPixel means failure; only the function called
// tells them apart.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
constexpr int GDI_ERROR_INT = -1;
// A macro rather than a constexpr like its neighbours, because reinterpret_cast is not allowed in
// a constant expression. It is not null, so a bare null test on a SelectObject result lets it
// through.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// The top byte marks the kind of colour: 2 asks for the nearest palette match, 1 in PALETTEINDEX
// names an entry directly. PALETTERGB(255, 0, 0) is 0x020000FF. Strip the tag before using the
// value as plain RGB.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000 | RGB(r, g, b); }
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000 | i; }

// object types (GetObjectType)
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5, OBJ_FONT = 6,
                OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_EXTPEN = 11;

// stock objects
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
              ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15,
              SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19;

// pen styles
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0000000F;
// Style, end cap, join and type each have their own group of bits, so one of each can be combined:
// PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH is 0x00010201. The round and cosmetic values are zero,
// so mask first and compare; a plain bit test never finds them.
constexpr UINT PS_ENDCAP_ROUND = 0x00000000, PS_ENDCAP_SQUARE = 0x00000100, PS_ENDCAP_FLAT = 0x00000200,
               PS_ENDCAP_MASK = 0x00000F00, PS_JOIN_ROUND = 0x00000000, PS_JOIN_BEVEL = 0x00001000,
               PS_JOIN_MITER = 0x00002000, PS_JOIN_MASK = 0x0000F000, PS_COSMETIC = 0x00000000,
               PS_GEOMETRIC = 0x00010000, PS_TYPE_MASK = 0x000F0000;

// brush styles and hatches
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
               BS_DIBPATTERNPT = 6, BS_PATTERN8X8 = 7, BS_DIBPATTERN8X8 = 8;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;

// background modes, ROP2, stretch modes, fill modes, mapping modes
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Value minus one is a truth table whose bit number is pen * 2 + destination. R2_COPYPEN is 13,
// and 12 is binary 1100: set exactly where the pen bit is 1. R2_XORPEN is 7, and 6 is 0110.
// Renumbering would break any code that computes the result this way.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
              R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
              R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4, STRETCH_ANDSCANS = 1,
              STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3, STRETCH_HALFTONE = 4;
// The two differ where outlines overlap. Of two nested squares drawn in the same direction,
// ALTERNATE leaves the inner one empty and WINDING fills it.
constexpr int ALTERNATE = 1, WINDING = 2;
// MM_TEXT is one pixel per unit with y growing downward; the metric, English and twips modes have
// y growing upward. Only the last two take the extents given to SetWindowExtEx and
// SetViewportExtEx.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// ternary raster operations
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
                MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, NOMIRRORBITMAP = 0x80000000,
                CAPTUREBLT = 0x40000000;
// The ternary operation of index i (0-255): bits of i are the result for
// (pattern, source, destination) = bit 2, bit 1, bit 0 of the bit number.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// region results and combine modes
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;
// RGN_DIFF keeps the part of the first region outside the second, so the order of operands matters
// there. RGN_COPY takes the first and ignores the second.
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// text alignment, ExtTextOut options
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
               TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256, TA_MASK = 0x11F;
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_GLYPH_INDEX = 0x0010, ETO_RTLREADING = 0x0080,
               ETO_IGNORELANGUAGE = 0x1000, ETO_PDY = 0x2000;
// The same bit pattern as GDI_ERROR_INT, but unsigned. Use the one that matches the return type,
// to avoid comparisons between signed and unsigned.
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// fonts
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400, FW_REGULAR = 400,
               FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_DEMIBOLD = 600, FW_BOLD = 700, FW_EXTRABOLD = 800,
               FW_HEAVY = 900, FW_BLACK = 900;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
               HANGUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2, OUT_STROKE_PRECIS = 3,
               OUT_TT_PRECIS = 4, OUT_DEVICE_PRECIS = 5, OUT_RASTER_PRECIS = 6, OUT_TT_ONLY_PRECIS = 7,
               OUT_OUTLINE_PRECIS = 8;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0, CLIP_CHARACTER_PRECIS = 1, CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
               ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;
// Pitch sits in the low two bits and family in the high four, so they are combined in one byte:
// FIXED_PITCH | FF_MODERN is 0x31.
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
// TMPF_FIXED_PITCH works against its name: in tmPitchAndFamily the bit is set for a variable-pitch
// font and clear for a fixed one.
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08;

// DrawText
constexpr UINT DT_TOP = 0x00000000, DT_LEFT = 0x00000000, DT_CENTER = 0x00000001, DT_RIGHT = 0x00000002,
               DT_VCENTER = 0x00000004, DT_BOTTOM = 0x00000008, DT_WORDBREAK = 0x00000010,
               DT_SINGLELINE = 0x00000020, DT_EXPANDTABS = 0x00000040, DT_TABSTOP = 0x00000080,
               DT_NOCLIP = 0x00000100, DT_EXTERNALLEADING = 0x00000200, DT_CALCRECT = 0x00000400,
               DT_NOPREFIX = 0x00000800, DT_INTERNAL = 0x00001000, DT_EDITCONTROL = 0x00002000,
               DT_PATH_ELLIPSIS = 0x00004000, DT_END_ELLIPSIS = 0x00008000, DT_MODIFYSTRING = 0x00010000,
               DT_RTLREADING = 0x00020000, DT_WORD_ELLIPSIS = 0x00040000, DT_NOFULLWIDTHCHARBREAK = 0x00080000,
               DT_HIDEPREFIX = 0x00100000, DT_PREFIXONLY = 0x00200000;

// device capabilities
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
              BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMMARKERS = 20, NUMFONTS = 22,
              NUMCOLORS = 24, PDEVICESIZE = 26, CURVECAPS = 28, LINECAPS = 30, POLYGONALCAPS = 32, TEXTCAPS = 34,
              CLIPCAPS = 36, RASTERCAPS = 38, ASPECTX = 40, ASPECTY = 42, ASPECTXY = 44, LOGPIXELSX = 88,
              LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108, PHYSICALWIDTH = 110,
              PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113, VREFRESH = 116,
              DESKTOPVERTRES = 117, DESKTOPHORZRES = 118, BLTALIGNMENT = 119, SHADEBLENDCAPS = 120;
// Answers to GetDeviceCaps(hdc, TECHNOLOGY), unrelated to the DrawText flags with the same prefix:
// DT_RASDISPLAY and DT_CENTER are both 1.
constexpr int DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 1, RC_BANDING = 2, RC_SCALING = 4, RC_BITMAP64 = 8, RC_GDI20_OUTPUT = 0x0010,
              RC_DI_BITMAP = 0x0080, RC_PALETTE = 0x0100, RC_DIBTODEV = 0x0200, RC_BIGFONT = 0x0400,
              RC_STRETCHBLT = 0x0800, RC_FLOODFILL = 0x1000, RC_STRETCHDIB = 0x2000;

// DIBs
constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;
// With DIB_PAL_COLORS the colour table holds WORD indices into the DC's current palette instead of
// RGBQUADs, so 256 entries take 512 bytes rather than 1024. Passing the wrong usage misreads the
// table.
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
// Tells CreateDIBitmap to fill the new bitmap from bits and bmi. Without it the bitmap is created
// but its pixels are not initialised.
constexpr DWORD CBM_INIT = 0x04;

// GradientFill
constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000, GRADIENT_FILL_RECT_V = 0x00000001,
                GRADIENT_FILL_TRIANGLE = 0x00000002, GRADIENT_FILL_OP_FLAG = 0x000000FF;
// AlphaBlend
constexpr BYTE AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01;

// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002, BDR_RAISEDINNER = 0x0004,
               BDR_SUNKENINNER = 0x0008, BDR_OUTER = 0x0003, BDR_INNER = 0x000C, BDR_RAISED = 0x0005,
               BDR_SUNKEN = 0x000A;
// An edge is one outer and one inner line combined: EDGE_RAISED is 1 | 4 = 5, EDGE_SUNKEN 2 | 8 =
// 10, EDGE_ETCHED 2 | 4 = 6 and EDGE_BUMP 1 | 8 = 9.
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008,
               BF_TOPLEFT = BF_TOP | BF_LEFT, BF_TOPRIGHT = BF_TOP | BF_RIGHT, BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
               BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT, BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
               BF_DIAGONAL = 0x0010, BF_MIDDLE = 0x0800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
               BF_MONO = 0x8000;

// DrawFrameControl
constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4, DFC_POPUPMENU = 5;
// The low values are reused from one control type to the next: 0x0001 is the minimise button, a
// check mark, a down arrow or a radio image, depending on the DFC_ type passed with it. The flags
// from 0x0100 up modify the state and do not depend on that reuse.
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000, DFCS_CAPTIONMIN = 0x0001, DFCS_CAPTIONMAX = 0x0002,
               DFCS_CAPTIONRESTORE = 0x0003, DFCS_CAPTIONHELP = 0x0004, DFCS_MENUARROW = 0x0000,
               DFCS_MENUCHECK = 0x0001, DFCS_MENUBULLET = 0x0002, DFCS_MENUARROWRIGHT = 0x0004,
               DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001, DFCS_SCROLLLEFT = 0x0002,
               DFCS_SCROLLRIGHT = 0x0003, DFCS_SCROLLCOMBOBOX = 0x0005, DFCS_SCROLLSIZEGRIP = 0x0008,
               DFCS_SCROLLSIZEGRIPRIGHT = 0x0010, DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIOIMAGE = 0x0001,
               DFCS_BUTTONRADIOMASK = 0x0002, DFCS_BUTTONRADIO = 0x0004, DFCS_BUTTON3STATE = 0x0008,
               DFCS_BUTTONPUSH = 0x0010, DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400,
               DFCS_TRANSPARENT = 0x0800, DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000,
               DFCS_MONO = 0x8000;

// DrawState
constexpr UINT DST_COMPLEX = 0x0000, DST_TEXT = 0x0001, DST_PREFIXTEXT = 0x0002, DST_ICON = 0x0003,
               DST_BITMAP = 0x0004, DSS_NORMAL = 0x0000, DSS_UNION = 0x0010, DSS_DISABLED = 0x0020,
               DSS_MONO = 0x0080, DSS_HIDEPREFIX = 0x0200, DSS_PREFIXONLY = 0x0400, DSS_RIGHT = 0x8000;

// DrawIconEx
constexpr UINT DI_MASK = 0x0001, DI_IMAGE = 0x0002, DI_NORMAL = 0x0003, DI_COMPAT = 0x0004,
               DI_DEFAULTSIZE = 0x0008, DI_NOMIRROR = 0x0010;

// LoadImage
constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2, IMAGE_ENHMETAFILE = 3;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000, LR_MONOCHROME = 0x00000001, LR_COLOR = 0x00000002,
               LR_COPYRETURNORG = 0x00000004, LR_COPYDELETEORG = 0x00000008, LR_LOADFROMFILE = 0x00000010,
               LR_LOADTRANSPARENT = 0x00000020, LR_DEFAULTSIZE = 0x00000040, LR_VGACOLOR = 0x00000080,
               LR_LOADMAP3DCOLORS = 0x00001000, LR_CREATEDIBSECTION = 0x00002000, LR_COPYFROMRESOURCE = 0x00004000,
               LR_SHARED = 0x00008000;

// stock cursors and icons (resource ids as MAKEINTRESOURCE pointers)
#define ZELV_INTRES(id) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
// The id is carried in the pointer value itself: 32512 becomes address 0x7F00. Such a name must be
// recognised by its zero upper bits before anything reads it as a string.
#define IDC_ARROW ZELV_INTRES(32512)
#define IDC_IBEAM ZELV_INTRES(32513)
#define IDC_WAIT ZELV_INTRES(32514)
#define IDC_CROSS ZELV_INTRES(32515)
#define IDC_UPARROW ZELV_INTRES(32516)
#define IDC_SIZE ZELV_INTRES(32640)
#define IDC_ICON ZELV_INTRES(32641)
#define IDC_SIZENWSE ZELV_INTRES(32642)
#define IDC_SIZENESW ZELV_INTRES(32643)
#define IDC_SIZEWE ZELV_INTRES(32644)
#define IDC_SIZENS ZELV_INTRES(32645)
#define IDC_SIZEALL ZELV_INTRES(32646)
#define IDC_NO ZELV_INTRES(32648)
#define IDC_HAND ZELV_INTRES(32649)
#define IDC_APPSTARTING ZELV_INTRES(32650)
#define IDC_HELP ZELV_INTRES(32651)
// Icon and cursor ids overlap, IDI_APPLICATION and IDC_ARROW both being 32512. The loading
// function decides which kind is meant, so the wrong one gives a different picture, not a compile
// error.
#define IDI_APPLICATION ZELV_INTRES(32512)
#define IDI_HAND ZELV_INTRES(32513)
#define IDI_QUESTION ZELV_INTRES(32514)
#define IDI_EXCLAMATION ZELV_INTRES(32515)
#define IDI_ASTERISK ZELV_INTRES(32516)
#define IDI_WINLOGO ZELV_INTRES(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// image lists
constexpr UINT ILC_MASK = 0x00000001, ILC_COLOR = 0x00000000, ILC_COLORDDB = 0x000000FE, ILC_COLOR4 = 0x00000004,
               ILC_COLOR8 = 0x00000008, ILC_COLOR16 = 0x00000010, ILC_COLOR24 = 0x00000018,
               ILC_COLOR32 = 0x00000020;
constexpr UINT ILD_NORMAL = 0x00000000, ILD_TRANSPARENT = 0x00000001, ILD_MASK = 0x00000010, ILD_IMAGE = 0x00000020,
               ILD_BLEND25 = 0x00000002, ILD_BLEND50 = 0x00000004, ILD_FOCUS = ILD_BLEND25, ILD_SELECTED = ILD_BLEND50;

// DrawDib
constexpr UINT DDF_HALFTONE = 0x0800;

// ---- GDI objects ----
HGDIOBJ GetStockObject(int i);
BOOL DeleteObject(HGDIOBJ h);
DWORD GetObjectType(HGDIOBJ h);
// Returns the number of bytes stored, or the size needed when pv is null. Here and below, the
// plain and A spellings are separate functions rather than a macro, so a class may have a method
// of the same name without the preprocessor renaming it.
int GetObject(HGDIOBJ h, int c, LPVOID pv);
int GetObjectA(HGDIOBJ h, int c, LPVOID pv);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HBRUSH GetSysColorBrush(int index);
HFONT CreateFontIndirect(const LOGFONTA* lf);
HFONT CreateFontIndirectA(const LOGFONTA* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);

// Rows of bits are padded to two bytes, not four as in a DIB: 17 monochrome pixels take 4 bytes
// per row here, and 10 pixels take 2.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
// Takes its format from the bitmap selected in hdc. A fresh memory DC holds a 1 by 1 monochrome
// bitmap, so passing that DC yields a monochrome result; pass the screen or window DC for colour.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// bits receives the address of the pixels, which belong to the bitmap and go away with it when
// section is null. Call GdiFlush before touching them directly after drawing, so that pending
// output has landed.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG cb, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD cb, const void* bits);
// With null bits it only fills in the header, so callers ask once for the format, allocate, and
// call again. The bitmap must not be selected into a DC during the call.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT entries, const RGBQUAD* colors);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);

HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE CreateHalftonePalette(HDC hdc);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL forceBackground);
// Maps the palette chosen by SelectPalette onto the device, so it has to come after that call;
// selecting alone does not change the device colours.
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT entries, LPPALETTEENTRY pe);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT entries, const PALETTEENTRY* pe);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT entries, LPPALETTEENTRY pe);
COLORREF GetNearestColor(HDC hdc, COLORREF c);

HRGN CreateRectRgn(int l, int t, int r, int b);
HRGN CreateRectRgnIndirect(LPCRECT rc);
HRGN CreateEllipticRgn(int l, int t, int r, int b);
HRGN CreateEllipticRgnIndirect(LPCRECT rc);
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
// dst must already be a valid region, for example an empty one from CreateRectRgn(0, 0, 0, 0),
// because its contents are replaced and no handle is created. It may be the same handle as a or b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT rc);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, LPCRECT rc);
BOOL EqualRgn(HRGN a, HRGN b);
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL PaintRgn(HDC hdc, HRGN rgn);

// ---- device contexts ----
HDC CreateCompatibleDC(HDC hdc);
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
BOOL DeleteDC(HDC hdc);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// one, since an object still selected in a DC must not be deleted. For a region the result is a
// complexity code such as SIMPLEREGION, not a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
int SaveDC(HDC hdc);
// A positive number is an id returned by SaveDC, a negative one counts back from the latest, so -1
// undoes the last save. Restoring id 2 of three saves discards state 3 too.
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
BOOL GdiFlush();

COLORREF SetBkColor(HDC hdc, COLORREF c);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF GetTextColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
// TA_CENTER (6) contains the TA_RIGHT bit (2), and TA_BASELINE (24) contains TA_BOTTOM (8). Mask
// out the whole group and compare it; testing a single bit takes centred text for right-aligned.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF c);
COLORREF SetDCPenColor(HDC hdc, COLORREF c);
COLORREF GetDCBrushColor(HDC hdc);
COLORREF GetDCPenColor(HDC hdc);

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
BOOL GetViewportExtEx(HDC hdc, LPSIZE s);
BOOL GetWindowExtEx(HDC hdc, LPSIZE s);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT p);
BOOL GetDCOrgEx(HDC hdc, LPPOINT p);
// Each axis is (logical - window origin) * viewport extent / window extent + viewport origin. With
// origins 100 and 20 and extents 1000 and 500, logical 150 becomes 50 * 500 / 1000 + 20 = 45. The
// points are converted in place.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count);
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT p);

// A null region removes the clipping. The region is taken in device units, unlike the rectangle of
// IntersectClipRect, which is in logical units.
int SelectClipRgn(HDC hdc, HRGN rgn);
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int IntersectClipRect(HDC hdc, int l, int t, int r, int b);
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, LPRECT rc);
int GetClipRgn(HDC hdc, HRGN rgn);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, LPCRECT rc);

// ---- drawing ----
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// Draws from the current position up to, but not including, (x, y), then moves the position there.
// Joined segments therefore do not draw their shared pixel twice, but the last pixel of a line
// stays unset.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys);
BOOL Rectangle(HDC hdc, int l, int t, int r, int b);
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h);
BOOL Ellipse(HDC hdc, int l, int t, int r, int b);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// rop comes from MAKEROP4: the foreground operation applies where the mask bit is 1, the
// background one where it is 0. With SRCCOPY in front and a background of index 0xAA, which keeps
// the destination, the value is 0xAACC0020.
BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my, DWORD rop);
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent);
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf);
// mode decides how mesh is read: GRADIENT_RECT items for the two rectangle modes,
// GRADIENT_TRIANGLE items for the triangle mode. nMesh counts those items, not bytes, so one
// rectangle is two vertices and nMesh 1.
BOOL GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG nVertices, LPVOID mesh, ULONG nMesh, ULONG mode);
int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage);

// ---- text ----
BOOL TextOut(HDC hdc, int x, int y, LPCSTR s, int n);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int n);
// dx, when given, holds the advance of each character, n values in all; with ETO_PDY they are x
// and y pairs, so 2 * n are read. rc is used for ETO_OPAQUE and ETO_CLIPPED.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, LPCRECT rc, LPCSTR s, UINT n, const INT* dx);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, LPCRECT rc, LPCSTR s, UINT n, const INT* dx);
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR s, int n, LPSIZE size);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE size);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR s, int n, LPSIZE size);
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR s, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC tm);
int GetTextFace(HDC hdc, int c, LPSTR face);
int GetTextFaceA(HDC hdc, int c, LPSTR face);
// Both ends are included, so widths needs last - first + 1 elements: 26 for 'A' to 'Z'.
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths);
// Packs both sizes in one DWORD, width in the low word and height in the high one: 0x00100040 is
// 64 wide and 16 high.
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR s, int n, int tabs, const INT* tabStops);
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR s, int n, int tabs, const INT* tabStops, int origin);
// With DT_CALCRECT it draws nothing and changes rc to fit the text, so measure on a copy if the
// original is still needed. DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
// n of -1 means a null-terminated string.
int DrawText(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT format);
int DrawTextA(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT format);
// s is writable because DT_MODIFYSTRING stores the shortened text back into it. An ellipsis can
// make it longer, so leave room for four more characters.
int DrawTextEx(HDC hdc, LPSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params);
int DrawTextExA(HDC hdc, LPSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params);

// ---- drawing helpers of the user layer ----
int FillRect(HDC hdc, LPCRECT rc, HBRUSH brush);
int FrameRect(HDC hdc, LPCRECT rc, HBRUSH brush);
BOOL InvertRect(HDC hdc, LPCRECT rc);
// Drawn by XOR, so a second call with the same rectangle removes it. Calls must be paired, and a
// repaint in between upsets the pairing.
BOOL DrawFocusRect(HDC hdc, LPCRECT rc);
// rc is not const: with BF_ADJUST it is shrunk to the area inside the drawn edge, ready for the
// contents.
BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state);
BOOL DrawState(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
               UINT flags);
BOOL DrawStateA(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
                UINT flags);
BOOL GrayString(HDC hdc, HBRUSH brush, void* proc, LPARAM data, int n, int x, int y, int cx, int cy);

// ---- icons and cursors ----
HICON CreateIconIndirect(PICONINFO info);
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// Fills info with bitmaps newly made for the caller, who must pass hbmMask and hbmColor to
// DeleteObject. Skipping that leaks up to two bitmaps per call.
BOOL GetIconInfo(HICON icon, PICONINFO info);
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
HICON LoadIconA(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursorFromFile(LPCSTR path);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);
HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name);
// The type argument decides what the handle is and how it is released: DeleteObject for a bitmap,
// DestroyIcon or DestroyCursor for the others. A handle loaded with LR_SHARED must not be
// destroyed by the caller.
HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// ---- DrawDib: a plain stretch of a DIB ----
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
// bi is only the header pointer, so for palette images the colour table must follow it directly in
// memory, as in a BITMAPINFO.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int x, int y, int w, int h, LPBITMAPINFOHEADER bi, LPVOID bits, int sx,
                 int sy, int sw, int sh, UINT flags);
BOOL DrawDibSetPalette(HDRAWDIB hdd, HPALETTE pal);
UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL background);

// ---- image lists ----
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// image may be a strip: a bitmap 64 wide added to a list of 16-wide images gives four new ones.
// The result is the index of the first, or -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// An index of -1 appends instead of replacing, which is the same as ImageList_AddIcon.
int ImageList_ReplaceIcon(HIMAGELIST list, int i, HICON icon);
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// An index of -1 removes all images. Removing a single one moves the later ones down, so indices
// stored elsewhere go stale; delete from the highest index when removing several.
BOOL ImageList_Remove(HIMAGELIST list, int i);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int i, IMAGEINFO* info);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF c);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
BOOL ImageList_Draw(HIMAGELIST list, int i, HDC hdc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
// Makes a new icon that the caller must release with DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST list, int i, UINT flags);
