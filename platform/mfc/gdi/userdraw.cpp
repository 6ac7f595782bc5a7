// Drawing helpers of the user layer with the classic look: DrawFrameControl
// (buttons, scroll arrows, caption buttons, menu marks), DrawState (normal,
// disabled and monochrome text, bitmaps and icons) and GrayString.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "mfc/icon.h"
#include "mfc/winbase.h"

namespace mfc::gdi {
BOOL EdgeOn(DcObj& d, LPRECT rc, UINT edge, UINT flags);
int DrawTextOn(DcObj& d, char* buf, const char* s, int n, RECT* rc, UINT fmt, DRAWTEXTPARAMS* params);
void DrawIconOn(DcObj& d, const IconImage& img, int x, int y, int w, int h, UINT flags);
bool IconImageOf(HICON h, IconImage* out);

namespace {

// Takes logical coordinates with right and bottom exclusive; DevRect maps them to the device
// before the fill. The frames, glyphs and marks below are built from this call.
void FillL(DcObj& d, int l, int t, int r, int b, COLORREF c) {
  PatRect(d, d.DevRect(RECT{l, t, r, b}), SolidPaint(d, c), 0xF0);
}
void Px(DcObj& d, int x, int y, COLORREF c) { FillL(d, x, y, x + 1, y + 1, c); }

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right),
// centred in r, of n rows.
void Arrow(DcObj& d, const RECT& r, int dir, int n, COLORREF c, int off = 0) {
  // off shifts the arrow along both axes at once, which serves the pressed look and the offset
  // highlight of an inactive arrow. With centre (10,10), n = 3 and dir 0, the rows are x 10 at y
  // 9, x 9 to 11 at y 10 and x 8 to 12 at y 11: row 0 is the tip, and each later row gains a pixel
  // on both sides.
  int cx = (r.left + r.right) / 2 + off, cy = (r.top + r.bottom) / 2 + off;
  for (int k = 0; k < n; ++k) {
    int half = k;  // row k spans 2k+1 pixels
    switch (dir) {
      case 0: FillL(d, cx - half, cy - n / 2 + k, cx + half + 1, cy - n / 2 + k + 1, c); break;
      case 1: FillL(d, cx - half, cy + n / 2 - k, cx + half + 1, cy + n / 2 - k + 1, c); break;
      case 2: FillL(d, cx - n / 2 + k, cy - half, cx - n / 2 + k + 1, cy + half + 1, c); break;
      case 3: FillL(d, cx + n / 2 - k, cy - half, cx + n / 2 - k + 1, cy + half + 1, c); break;
    }
  }
}

// A one-pixel frame of colour c; the inside, filled with the button face
// when asked, is returned.
RECT Framed(DcObj& d, RECT r, COLORREF c, bool face) {
  FillL(d, r.left, r.top, r.right, r.top + 1, c);
  FillL(d, r.left, r.bottom - 1, r.right, r.bottom, c);
  FillL(d, r.left, r.top, r.left + 1, r.bottom, c);
  FillL(d, r.right - 1, r.top, r.right, r.bottom, c);
  // r is a by-value copy, so the caller's rectangle stays as it was. A side of two pixels or less
  // leaves an empty or inverted inside, hence the test before the fill.
  InflateRect(&r, -1, -1);
  if (face && r.right > r.left && r.bottom > r.top) FillL(d, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
  return r;
}

// The raised (or pressed: a shadow frame) face of a button; returns the
// inner rectangle.
RECT ButtonFace(DcObj& d, RECT r, UINT state) {
  // Mono is tested first and so wins over flat and pushed. Callers place their glyph in the
  // returned rectangle, so it follows whichever border was drawn.
  if (state & DFCS_MONO) return Framed(d, r, GetSysColor(COLOR_WINDOWFRAME), true);
  if (state & (DFCS_FLAT | DFCS_PUSHED)) return Framed(d, r, GetSysColor(COLOR_BTNSHADOW), true);
  RECT dev = r;
  EdgeOn(d, &dev, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  return dev;
}

void CheckMark(DcObj& d, const RECT& box, COLORREF c) {
  // The classic 7 x 7 tick, three pixels tall per column, centred.
  int w = box.right - box.left, h = box.bottom - box.top;
  // The tick keeps its size whatever the box: in a 13-pixel box it starts (13 - 7) / 2 = 3 pixels
  // in.
  int x0 = box.left + (w - 7) / 2, y0 = box.top + (h - 7) / 2;
  // Top row of each column's three-pixel stroke. The lowest stroke starts at row 4 and ends at row
  // 6, so the tick fills exactly seven rows.
  static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int k = 0; k < 7; ++k) FillL(d, x0 + k, y0 + kTop[k], x0 + k + 1, y0 + kTop[k] + 3, c);
}

// Push buttons are handled first, then radio buttons; whatever remains is drawn as a check box.
// *rc is written only when DFCS_ADJUSTRECT asks for the inner rectangle.
BOOL FrameButton(DcObj& d, RECT* rc, UINT state) {
  RECT r = *rc;
  // The low five bits select the shape; the state flags (inactive, pushed, checked and so on) lie
  // above them.
  UINT kind = state & 0x1F;
  bool inactive = (state & DFCS_INACTIVE) != 0;
  if (kind & DFCS_BUTTONPUSH) {
    RECT in = ButtonFace(d, r, state);
    if (state & DFCS_ADJUSTRECT) *rc = in;
    return TRUE;
  }
  int side = std::min(r.right - r.left, r.bottom - r.top);
  // The largest square that fits, at the left edge and centred vertically. A 13 x 20 rectangle at
  // the origin gives side 13 and a box from (0,3) to (13,16).
  RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
  COLORREF fill = GetSysColor((inactive || (state & DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW);
  COLORREF mark = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  if (kind & DFCS_BUTTONRADIO) {
    // A ring: shadow above-left, highlight below-right, the fill inside.
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    double rr = side / 2.0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        // Distances are measured from the pixel's centre, hence the 0.5. With side 12 the radius
        // is 6: a pixel in the leftmost column just below the middle has dx = -5.5 and dy = 0.5,
        // so dist = 30.5 lies between 25 and 36 (outer ring), and the negative sum makes it
        // shadow.
        double dx = x + 0.5 - (box.left + rr), dy = y + 0.5 - (box.top + rr);
        double dist = dx * dx + dy * dy;
        // Pixels outside the circle are left alone, so the background shows in the corners of the
        // box.
        if (dist > rr * rr) continue;
        bool outer = dist > (rr - 1) * (rr - 1), inner = !outer && dist > (rr - 2) * (rr - 2);
        bool upperLeft = dx + dy < 0;
        COLORREF c = outer ? GetSysColor(upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT)
                   : inner ? GetSysColor(upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT)
                           : fill;
        Px(d, x, y, c);
      }
    if (state & DFCS_CHECKED) {
      // The dot is a square a third of the side wide, 4 pixels for side 12, and at least 2 so that
      // it stays visible in a tiny box.
      int dot = std::max(2, side / 3);
      FillL(d, cx - dot / 2, cy - dot / 2, cx - dot / 2 + dot, cy - dot / 2 + dot, mark);
    }
    return TRUE;
  }
  // A check box: sunken edge, fill, tick.
  RECT in = box;
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    in = Framed(d, in, GetSysColor(COLOR_BTNSHADOW), false);
  } else {
    // No BF_MIDDLE here: the inside gets its own fill colour below, which may be the window colour
    // rather than the button face.
    EdgeOn(d, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  if (in.right > in.left && in.bottom > in.top) FillL(d, in.left, in.top, in.right, in.bottom, fill);
  // A checked three-state box takes the shadow colour for its tick, even when it is inactive,
  // which sets it apart from a plain checked one.
  if (state & DFCS_CHECKED) CheckMark(d, in, (state & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_BTNSHADOW) : mark);
  if (state & DFCS_ADJUSTRECT) *rc = in;
  return TRUE;
}

// Size grips are drawn without a button face and return early; the arrows are centred in what
// ButtonFace leaves.
BOOL FrameScroll(DcObj& d, RECT* rc, UINT state) {
  RECT r = *rc;
  UINT kind = state & 0x1F;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    FillL(d, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
    // Three pairs of diagonal lines in the lower-right corner.
    int s = std::min(r.right - r.left, r.bottom - r.top);
    for (int k = 0; k < 3; ++k) {
      // Length of each diagonal, which runs from the right edge down to the bottom edge. For s =
      // 16 the lengths are 14, 10 and 6; for s = 8 they are 6, 2 and -2, and the loop condition
      // drops the last.
      int off = s - 2 - k * 4;
      for (int i = 0; i < off && off > 0; ++i) {
        Px(d, r.right - 1 - i, r.bottom - off + i, GetSysColor(COLOR_BTNHIGHLIGHT));
        // Two shadow pixels sit below each highlight pixel; the tests on off keep them from
        // passing the bottom edge.
        if (i + 1 < off) Px(d, r.right - 1 - i, r.bottom - off + i + 1, GetSysColor(COLOR_BTNSHADOW));
        if (i + 2 < off) Px(d, r.right - 1 - i, r.bottom - off + i + 2, GetSysColor(COLOR_BTNSHADOW));
      }
    }
    return TRUE;
  }
  RECT in = ButtonFace(d, r, state);
  // The combo box button shares the down arrow, and a kind not named here points right.
  int dir = kind == DFCS_SCROLLUP ? 0 : (kind == DFCS_SCROLLDOWN || kind == DFCS_SCROLLCOMBOBOX) ? 1 : kind == DFCS_SCROLLLEFT ? 2 : 3;
  int side = std::min(in.right - in.left, in.bottom - in.top);
  // An inner side of 12 gives (12 + 1) / 3 = 4 rows, so the widest row has 7 pixels. The minimum
  // of 1 keeps a mark in very small buttons.
  int n = std::max(1, (side + 1) / 3);
  int push = (state & DFCS_PUSHED) ? 1 : 0;
  if (state & DFCS_INACTIVE) {
    // The highlight goes first, one pixel down and right; the shadow arrow then covers most of it
    // and leaves an embossed rim. Swapping the two calls would hide the shadow.
    Arrow(d, in, dir, n, GetSysColor(COLOR_BTNHIGHLIGHT), 1 + push);
    Arrow(d, in, dir, n, GetSysColor(COLOR_BTNSHADOW), push);
  } else {
    Arrow(d, in, dir, n, GetSysColor(COLOR_BTNTEXT), push);
  }
  if (state & DFCS_ADJUSTRECT) *rc = in;
  return TRUE;
}

// The glyph is drawn in a square of side s centred in the face, and its strokes are fractions of
// s. An unknown kind leaves a bare face and still returns TRUE.
BOOL FrameCaption(DcObj& d, RECT* rc, UINT state) {
  RECT in = ButtonFace(d, *rc, state);
  UINT kind = state & 0x1F;
  COLORREF c = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  int w = in.right - in.left, h = in.bottom - in.top;
  // Leaves about two pixels of margin on the shorter axis: a 12 x 10 inside gives s = 6, starting
  // 3 pixels in and 2 down. The minimum of 3 keeps the strokes from vanishing.
  int s = std::max(3, std::min(w, h) - 4);
  int x0 = in.left + (w - s) / 2 + ((state & DFCS_PUSHED) ? 1 : 0), y0 = in.top + (h - s) / 2 + ((state & DFCS_PUSHED) ? 1 : 0);
  switch (kind) {
    case DFCS_CAPTIONCLOSE:
      for (int k = 0; k < s; ++k) {
        // Two strokes, each two pixels wide, one moving right and one moving left per row. For s =
        // 6, row 0 covers columns 0-1 and 4-5, and both meet on columns 2-3 in row 2.
        FillL(d, x0 + k, y0 + k, x0 + k + 2, y0 + k + 1, c);
        FillL(d, x0 + s - 1 - k - 1, y0 + k, x0 + s - k, y0 + k + 1, c);
      }
      break;
    case DFCS_CAPTIONMIN: FillL(d, x0 + 1, y0 + s - 2, x0 + s - 1, y0 + s, c); break;
    case DFCS_CAPTIONMAX:
      // The top line is two pixels thick, to stand for a title bar; the other three sides are one
      // pixel.
      FillL(d, x0, y0, x0 + s, y0 + 2, c);
      FillL(d, x0, y0 + s - 1, x0 + s, y0 + s, c);
      FillL(d, x0, y0, x0 + 1, y0 + s, c);
      FillL(d, x0 + s - 1, y0, x0 + s, y0 + s, c);
      break;
    case DFCS_CAPTIONRESTORE: {
      int t = s * 2 / 3;
      // Draws the same small window twice, first upper right, then lower left. For s = 9, t is 6
      // and the corners are (3,0) and (0,3). Only outlines are drawn, so the rear one shows
      // through the front one.
      for (int o : {0, s - t}) {
        int bx = x0 + (s - t) - o, by = y0 + o;
        FillL(d, bx, by, bx + t, by + 2, c);
        FillL(d, bx, by + t - 1, bx + t, by + t, c);
        FillL(d, bx, by, bx + 1, by + t, c);
        FillL(d, bx + t - 1, by, bx + t, by + t, c);
      }
      break;
    }
    case DFCS_CAPTIONHELP: {
      RECT t{x0, y0, x0 + s, y0 + s};
      // A question mark in four strokes. For s = 9: columns 3-5 of row 0, column 6 of rows 1-2,
      // column 4 of rows 3-5, and the dot at column 4 of row 8.
      FillL(d, x0 + s / 3, y0, x0 + s * 2 / 3, y0 + 1, c);
      FillL(d, x0 + s * 2 / 3, y0 + 1, x0 + s * 2 / 3 + 1, y0 + s / 3, c);
      FillL(d, x0 + s / 2, y0 + s / 3, x0 + s / 2 + 1, y0 + s * 2 / 3, c);
      FillL(d, x0 + s / 2, y0 + s - 1, x0 + s / 2 + 1, y0 + s, c);
      (void)t;
      break;
    }
  }
  if (state & DFCS_ADJUSTRECT) *rc = in;
  return TRUE;
}

// Paints only the black mark, with no background, and reads nothing of state but the kind. *rc is
// never changed.
BOOL FrameMenu(DcObj& d, RECT* rc, UINT state) {
  RECT r = *rc;
  UINT kind = state & 0x1F;
  COLORREF c = RGB(0, 0, 0);
  if (kind == DFCS_MENUCHECK) CheckMark(d, r, c);
  else if (kind == DFCS_MENUBULLET) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A 4 x 2 bar and a 2 x 4 bar overlap into a 4 x 4 dot with its corners cut.
    FillL(d, cx - 2, cy - 1, cx + 2, cy + 1, c);
    FillL(d, cx - 1, cy - 2, cx + 1, cy + 2, c);
  } else {
    // DFCS_MENUARROWRIGHT is the arrow for right-to-left menus, so it points left; the ordinary
    // submenu arrow points right.
    Arrow(d, r, kind == DFCS_MENUARROWRIGHT ? 2 : 3, std::max(1, (std::min(r.right - r.left, r.bottom - r.top) + 1) / 3), c);
  }
  return TRUE;
}

// ---- DrawState ----
// Draws an item into a white scratch surface in black, for the embossed
// and monochrome effects; returns which pixels are ink.
std::vector<bool> InkOf(HDC hdc, int cx, int cy, UINT type, LPARAM data, WPARAM wdata, UINT flags, DRAWSTATEPROC proc) {
  // Needs positive cx and cy, which DrawState checks beforehand. If the scratch surface cannot be
  // made, the all-false mask goes back and nothing gets painted.
  std::vector<bool> ink(static_cast<std::size_t>(cx) * cy, false);
  HDC mem = CreateCompatibleDC(hdc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = cx;
  // A negative height makes the rows run top down, so pixel i is row i / cx, column i % cx, the
  // same indexing PaintInk uses. At 32 bits a pixel the rows have no padding.
  bi.bmiHeader.biHeight = -cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!mem || !bm) {
    if (mem) DeleteDC(mem);
    return ink;
  }
  HGDIOBJ oldB = SelectObject(mem, bm);
  // The scratch DC starts with a default font; the target's font is needed for the ink to match
  // the size DrawState measured.
  HGDIOBJ oldF = SelectObject(mem, GetCurrentObject(hdc, OBJ_FONT));
  RECT all{0, 0, cx, cy};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      const char* s = reinterpret_cast<const char*>(data);
      int n = wdata ? static_cast<int>(wdata) : static_cast<int>(std::strlen(s));
      UINT f = DT_LEFT | DT_TOP | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0);
      if (flags & DSS_HIDEPREFIX) f |= DT_HIDEPREFIX;
      if (flags & DSS_PREFIXONLY) f |= DT_PREFIXONLY;
      DrawText(mem, s, n, &all, f);
      break;
    }
    case DST_BITMAP: {
      HDC src = CreateCompatibleDC(hdc);
      HGDIOBJ o = SelectObject(src, reinterpret_cast<HBITMAP>(data));
      BitBlt(mem, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
      SelectObject(src, o);
      DeleteDC(src);
      break;
    }
    case DST_ICON: DrawIconEx(mem, 0, 0, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL); break;
    default:
      // The callback draws at (0,0) of the scratch DC. Without a callback the surface stays white
      // and the mask empty.
      if (proc) proc(mem, data, wdata, cx, cy);
      break;
  }
  const auto* px = static_cast<const std::uint32_t*>(bits);
  for (int i = 0; i < cx * cy; ++i) {
    std::uint32_t v = px[i];
    // The weights add up to 100, so lum runs from 0 to 25500 and the limit is 128 * 100. Grey 127
    // gives 12700 and is ink, grey 128 is not; pure red (7650) is ink, pure green (15045) is not.
    int lum = ((v >> 16) & 0xFF) * 30 + ((v >> 8) & 0xFF) * 59 + (v & 0xFF) * 11;
    ink[static_cast<std::size_t>(i)] = lum < 12800;
  }
  // The old objects go back first, since a bitmap cannot be deleted while selected into a DC. The
  // bits belong to the bitmap, so they must have been read by now.
  SelectObject(mem, oldF);
  SelectObject(mem, oldB);
  DeleteDC(mem);
  DeleteObject(bm);
  return ink;
}

// Paints the set pixels of the mask with its corner at (x, y), leaving the others untouched.
// Neighbouring ink in a row is joined into one rectangle: a row 0110111 costs two fills, columns
// 1-2 and 4-6.
void PaintInk(DcObj& d, const std::vector<bool>& ink, int x, int y, int cx, int cy, COLORREF c) {
  Paint p = SolidPaint(d, c);
  for (int yy = 0; yy < cy; ++yy) {
    int xx = 0;
    while (xx < cx) {
      while (xx < cx && !ink[static_cast<std::size_t>(yy) * cx + xx]) ++xx;
      int s = xx;
      while (xx < cx && ink[static_cast<std::size_t>(yy) * cx + xx]) ++xx;
      // A row that ends in blanks leaves an empty run here, which is skipped.
      if (xx > s) PatRect(d, d.DevRect(RECT{x + s, y + yy, x + xx, y + yy + 1}), p, 0xF0);
    }
  }
}

}  // namespace
}  // namespace mfc::gdi

using namespace mfc::gdi;

// type picks the painter, and with it the meaning of the low bits of state. An unknown DC, a null
// rectangle or an unknown type gives FALSE with nothing drawn.
BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state) {
  auto d = FindDc(hdc);
  if (!d || !rc) return FALSE;
  switch (type) {
    case DFC_BUTTON: return FrameButton(*d, rc, state);
    case DFC_SCROLL: return FrameScroll(*d, rc, state);
    case DFC_CAPTION: return FrameCaption(*d, rc, state);
    case DFC_MENU:
    case DFC_POPUPMENU: return FrameMenu(*d, rc, state);
    default: return FALSE;
  }
}

// Settles the size first, then draws plain items straight to hdc; disabled and mono items go
// through InkOf and PaintInk, which reduce them to one-colour shapes.
BOOL DrawState(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
               UINT flags) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  UINT type = flags & 0x000F;
  // The item's own size when none is given.
  if (cx == 0 || cy == 0) {
    SIZE s{0, 0};
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
      if (!data) return FALSE;
      const char* t = reinterpret_cast<const char*>(data);
      int n = wdata ? static_cast<int>(wdata) : static_cast<int>(std::strlen(t));
      RECT r{0, 0, 0, 0};
      // DT_CALCRECT draws nothing and only sizes r, which starts at zero, so right and bottom are
      // the width and height. The prefix setting must match the later drawing, or ampersands would
      // be counted differently.
      DrawText(hdc, t, n, &r, DT_CALCRECT | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
      s = SIZE{r.right, r.bottom};
    } else if (type == DST_BITMAP) {
      BITMAP bm{};
      if (!GetObject(reinterpret_cast<HGDIOBJ>(data), sizeof bm, &bm)) return FALSE;
      s = SIZE{bm.bmWidth, bm.bmHeight};
    } else if (type == DST_ICON) {
      mfc::IconImage img;
      if (!mfc::GetIconImage(reinterpret_cast<HICON>(data), &img)) return FALSE;
      s = SIZE{img.width, img.height};
    } else {
      // The size of a callback item cannot be found out here, so its caller must pass both cx and
      // cy.
      return FALSE;
    }
    // Only the missing dimension is replaced; one the caller gave is kept.
    if (cx == 0) cx = s.cx;
    if (cy == 0) cy = s.cy;
  }
  // An empty area counts as success, and the mask below is never sized with a negative number.
  if (cx <= 0 || cy <= 0) return TRUE;
  bool disabled = (flags & DSS_DISABLED) != 0, mono = (flags & DSS_MONO) != 0;
  if (!disabled && !mono) {
    switch (type) {
      case DST_TEXT:
      case DST_PREFIXTEXT: {
        RECT r{x, y, x + cx, y + cy};
        const char* t = reinterpret_cast<const char*>(data);
        int n = wdata ? static_cast<int>(wdata) : static_cast<int>(std::strlen(t));
        UINT f = DT_LEFT | DT_TOP | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0);
        if (flags & DSS_HIDEPREFIX) f |= DT_HIDEPREFIX;
        if (flags & DSS_PREFIXONLY) f |= DT_PREFIXONLY;
        int mode = SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, t, n, &r, f);
        SetBkMode(hdc, mode);
        return TRUE;
      }
      case DST_BITMAP: {
        HDC src = CreateCompatibleDC(hdc);
        HGDIOBJ o = SelectObject(src, reinterpret_cast<HBITMAP>(data));
        // A null result means the handle could not be selected as a bitmap.
        if (!o) { DeleteDC(src); return FALSE; }
        BitBlt(hdc, x, y, cx, cy, src, 0, 0, SRCCOPY);
        SelectObject(src, o);
        DeleteDC(src);
        return TRUE;
      }
      case DST_ICON: return DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
      default: {
        if (!proc) return FALSE;
        POINT old;
        // Moves the origin so that the callback draws at (0,0), just as it does in InkOf's scratch
        // DC. The old origin is restored whatever the callback returns.
        OffsetViewportOrgEx(hdc, x, y, &old);
        BOOL r = proc(hdc, data, wdata, cx, cy);
        SetViewportOrgEx(hdc, old.x, old.y, nullptr);
        return r;
      }
    }
  }
  std::vector<bool> ink = InkOf(hdc, cx, cy, type, data, wdata, flags, proc);
  // Disabled wins when both effects are set, and the brush is then ignored.
  if (disabled) {
    // Embossed: the highlight one pixel down and right, the shadow over it.
    PaintInk(*d, ink, x + 1, y + 1, cx, cy, GetSysColor(COLOR_BTNHIGHLIGHT));
    PaintInk(*d, ink, x, y, cx, cy, GetSysColor(COLOR_BTNSHADOW));
  } else {
    auto b = FindBrush(brush);
    // A system-colour brush is resolved at drawing time, so it follows the current colours;
    // another brush gives its own colour, and without a valid brush the DC's text colour is used.
    PaintInk(*d, ink, x, y, cx, cy, b ? (b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color) : d->st.text);
  }
  return TRUE;
}
BOOL DrawStateA(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
                UINT flags) {
  return DrawState(hdc, brush, proc, data, wdata, x, y, cx, cy, flags);
}

BOOL GrayString(HDC hdc, HBRUSH brush, void* proc, LPARAM data, int n, int x, int y, int cx, int cy) {
  if (proc || !data) return FALSE;  // output callbacks are not offered
  HBRUSH b = brush ? brush : GetSysColorBrush(COLOR_GRAYTEXT);
  // A count of zero or less is passed as 0, which makes DrawState measure the string up to its
  // terminator. DSS_MONO is what brings the brush's colour into play.
  return DrawState(hdc, b, nullptr, data, static_cast<WPARAM>(n > 0 ? n : 0), x, y, cx, cy, DST_TEXT | DSS_MONO);
}
