// Text: glyph drawing, TextOut, ExtTextOut, extents and metrics, tabbed
// text, DrawText with its layout rules, DrawState and GrayString.
#include <algorithm>
#include <cstring>

#include "font_internal.h"
#include "gdi_internal.h"

namespace mfc::gdi {
namespace {

// The three vectors run in parallel, one entry per decoded character and not per byte. Layout
// fills g, x and width from ch. The glyph pointers are not owned by the run.
struct Run {
  std::vector<TChar> ch;
  std::vector<const Glyph*> g;
  std::vector<int> x;  // pen position of each character from the run's start
  int width = 0;
};

// Pen positions of a run: advances, the character extra, optional tab
// expansion (tab stops every tabW from the run's start, or the stop list).
void Layout(FontInstance& f, Run& r, int extra, int tabW, const INT* stops = nullptr, int nStops = 0, int tabOrigin = 0) {
  int n = static_cast<int>(r.ch.size());
  r.g.resize(static_cast<std::size_t>(n));
  r.x.resize(static_cast<std::size_t>(n));
  f.Glyphs(r.ch.data(), n, r.g.data());
  int pen = 0;
  for (int i = 0; i < n; ++i) {
    r.x[static_cast<std::size_t>(i)] = pen;
    // Without a tab width or stops, a tab falls through and advances like an ordinary character.
    if (r.ch[static_cast<std::size_t>(i)].cp == '\t' && (tabW > 0 || nStops > 0)) {
      int next = 0;
      // With several stops the first one past the pen wins. Beyond the list, multiples of the last
      // stop go on: with stops 40 and 100 and the pen at 120, the next position is 200.
      if (nStops > 1) {
        next = pen + 1;
        bool found = false;
        for (int k = 0; k < nStops; ++k)
          if (stops[k] - tabOrigin > pen) { next = stops[k] - tabOrigin; found = true; break; }
        if (!found) { int w = stops[nStops - 1] > 0 ? stops[nStops - 1] : 8 * f.Metrics().tmAveCharWidth; next = (pen / w + 1) * w; }
      } else {
        // A single stop is an interval, not a position. With 32, a pen at 40 moves to 64, and a
        // pen already at 32 also moves to 64, so a tab takes up some width even on a stop.
        int w = nStops == 1 && stops[0] > 0 ? stops[0] : tabW;
        next = (pen / w + 1) * w;
      }
      pen = next;
      continue;
    }
    pen += r.g[static_cast<std::size_t>(i)]->advance + extra;
  }
  r.width = pen;
}

void BlendPixel(Surface& s, int x, int y, std::uint32_t text, std::uint32_t textNative, int a) {
  // Nearly full coverage is written as solid text colour. Surfaces of other depths cannot hold a
  // mix, so there the pixel is set from half coverage upward and left alone below it.
  if (a >= 250 || s.BitsPerPixel() != 32) {
    if (a >= 128) s.SetNative(x, y, textNative);
    return;
  }
  std::uint32_t& d = s.Row32(y)[x];
  std::uint32_t o = 0;
  for (int k = 0; k < 24; k += 8) {
    int tc = (text >> k) & 0xFF, dc = (d >> k) & 0xFF;
    // Mixes one channel with rounding: black text at coverage 128 over 255 gives (0 + 255 * 127 +
    // 127) / 255 = 127.
    o |= static_cast<std::uint32_t>((tc * a + dc * (255 - a) + 127) / 255) << k;
  }
  d = o;
}

// Draws the glyphs of a run with the pen point at (devX, baseline) in
// surface coordinates, limited to the DC's reach and an optional clip.
void DrawRun(DcObj& dc, FontInstance& f, const Run& r, int devX, int baseline, const RECT* clip) {
  if (!dc.surface) return;
  Surface& s = *dc.surface;
  // The RGB value is for blending and the native one for pixels written outright, which may be a
  // table index.
  std::uint32_t text = ResolveColor(dc, dc.st.text);
  std::uint32_t tn = s.NearestNative(text);
  const TEXTMETRICA& tm = f.Metrics();
  RECT box{devX, baseline - tm.tmAscent, devX + r.width, baseline + tm.tmDescent};
  if (clip && !IntersectRect(&box, &box, clip)) return;
  bool any = false;
  // The whole run is walked again for each rectangle, limited to it. The rectangles must not
  // overlap, or antialiased pixels there would be blended twice and come out too heavy.
  for (const RECT& c : dc.Reach().Rects()) {
    RECT cr;
    // Without a clip the rectangle is intersected with itself, which copies it to cr and skips it
    // when empty.
    if (!IntersectRect(&cr, &c, clip ? clip : &c)) continue;
    RECT wide = cr;
    for (std::size_t i = 0; i < r.ch.size(); ++i) {
      const Glyph& g = *r.g[i];
      if (g.cov.empty()) continue;
      int gx = devX + r.x[i] + g.left, gy = baseline - g.top;
      RECT gr{gx, gy, gx + g.w, gy + g.h}, q;
      if (!IntersectRect(&q, &gr, &wide)) continue;
      any = true;
      for (int y = q.top; y < q.bottom; ++y) {
        // The pointer is moved back by gx so that cov can be indexed with the surface x directly:
        // for a glyph at gx 10, x 10 reads its column 0.
        const std::uint8_t* cov = g.cov.data() + static_cast<std::size_t>(y - gy) * g.w - gx;
        if (g.mono && s.BitsPerPixel() == 32) {
          std::uint32_t* row = s.Row32(y);
          for (int x = q.left; x < q.right; ++x)
            if (cov[x]) row[x] = tn;
          continue;
        }
        for (int x = q.left; x < q.right; ++x) {
          int a = cov[x];
          if (a) BlendPixel(s, x, y, text, tn, g.mono ? 255 : a);
        }
      }
    }
    // Underline and strike-out lines.
    int thick = std::max(1, f.PixelSize() / 14);
    // The line's thickness is a fourteenth of the pixel size, but at least 1: size 30 gives 2. It
    // spans the run's width, so it also crosses blanks.
    if (f.Underline()) {
      RECT u{devX, baseline + 1, devX + r.width, baseline + 1 + thick}, q;
      if (IntersectRect(&q, &u, &cr))
        for (int y = q.top; y < q.bottom; ++y)
          for (int x = q.left; x < q.right; ++x) s.SetNative(x, y, tn);
    }
    if (f.StrikeOut()) {
      int sy = baseline - tm.tmAscent / 3;
      RECT u{devX, sy, devX + r.width, sy + thick}, q;
      if (IntersectRect(&q, &u, &cr))
        for (int y = q.top; y < q.bottom; ++y)
          for (int x = q.left; x < q.right; ++x) s.SetNative(x, y, tn);
    }
  }
  (void)any;
  DamageClipped(dc, box);
}

// Works in device coordinates and ignores the DC's binary operation.
void FillBk(DcObj& dc, const RECT& r, const RECT* clip) {
  RECT q = r;
  if (clip && !IntersectRect(&q, &r, clip)) return;
  PatRect(dc, q, SolidPaint(dc, dc.st.bk), 0xF0);
}

Run MakeRun(FontInstance& f, const char* s, int n, int extra, int tabW = 0) {
  Run r;
  r.ch = DecodeGbk(s, n);
  Layout(f, r, extra, tabW);
  return r;
}

}  // namespace

// Draws text with the DC's alignment at logical (x, y); used by TextOut and
// ExtTextOut. dx: per-byte advances (both bytes of a double-byte
// character add up).
bool TextAt(DcObj& d, int x, int y, UINT options, const RECT* rc, const char* s, int n, const INT* dx) {
  auto f = FontOf(d);
  if (!f) return false;
  RECT devRc{0, 0, 0, 0};
  if (rc) {
    devRc = d.DevRect(*rc);
    if (devRc.left > devRc.right) std::swap(devRc.left, devRc.right);
    if (devRc.top > devRc.bottom) std::swap(devRc.top, devRc.bottom);
  }
  // This comes before the test for empty text, so a call with no characters can still fill the
  // rectangle.
  if (rc && (options & ETO_OPAQUE)) FillBk(d, devRc, nullptr);
  if (!s || n <= 0) return true;
  Run r;
  r.ch = DecodeGbk(s, n);
  Layout(*f, r, d.st.charExtra, 0);
  if (dx) {
    int pen = 0;
    for (std::size_t i = 0; i < r.ch.size(); ++i) {
      r.x[i] = pen;
      // dx is indexed by byte and not by character, hence pos. A double-byte character at byte 2
      // with 8 in both dx[2] and dx[3] advances by 16. These positions replace those of Layout,
      // including the character extra.
      pen += dx[r.ch[i].pos] + (r.ch[i].len == 2 ? dx[r.ch[i].pos + 1] : 0);
    }
    r.width = pen;
  }
  const TEXTMETRICA& tm = f->Metrics();
  UINT al = d.st.align;
  // With TA_UPDATECP the x and y passed in are ignored in favour of the current position.
  if (al & TA_UPDATECP) { x = d.st.cur.x; y = d.st.cur.y; }
  int devX = d.Dx(x), devY = d.Dy(y);
  // The horizontal values share bits: TA_CENTER contains the bit of TA_RIGHT. Masking and
  // comparing tells them apart, where testing for the bit of TA_RIGHT would also catch centred
  // text. TA_BASELINE and TA_BOTTOM need the same care below.
  UINT h = al & TA_CENTER;
  if (h == TA_RIGHT) devX -= r.width;
  else if (h == TA_CENTER) devX -= r.width / 2;
  UINT v = al & TA_BASELINE;
  // With ascent 12, descent 4 and y at 100, top alignment puts the baseline at 112 and bottom
  // alignment at 96.
  int baseline = v == TA_BASELINE ? devY : (v == TA_BOTTOM ? devY - tm.tmDescent : devY + tm.tmAscent);
  const RECT* clip = (rc && (options & ETO_CLIPPED)) ? &devRc : nullptr;
  if (d.st.bkMode == OPAQUE) FillBk(d, RECT{devX, baseline - tm.tmAscent, devX + r.width, baseline + tm.tmDescent}, clip);
  DrawRun(d, *f, r, devX, baseline, clip);
  // Left-aligned text moves the position to its end and right-aligned text to its start, ready for
  // the next piece; centred text leaves it alone.
  if (al & TA_UPDATECP) {
    if (h == TA_LEFT) d.st.cur.x += r.width;
    else if (h == TA_RIGHT) d.st.cur.x -= r.width;
  }
  return true;
}

}  // namespace mfc::gdi

using namespace mfc::gdi;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR s, int n) {
  auto d = FindDc(hdc);
  // A count of 0 is accepted even with a null string. A negative count is refused and not taken as
  // a request to measure the string.
  if (!d || (n > 0 && !s) || n < 0) return FALSE;
  return TextAt(*d, x, y, 0, nullptr, s, n, nullptr);
}
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) { return TextOut(hdc, x, y, s, n); }

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, LPCRECT rc, LPCSTR s, UINT n, const INT* dx) {
  auto d = FindDc(hdc);
  if (!d || (n > 0 && !s)) return FALSE;
  return TextAt(*d, x, y, options, rc, s, static_cast<int>(n), dx);
}
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, LPCRECT rc, LPCSTR s, UINT n, const INT* dx) {
  return ExtTextOut(hdc, x, y, options, rc, s, n, dx);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR s, int n, LPSIZE size) {
  auto d = FindDc(hdc);
  if (!d || !size || n < 0 || (n > 0 && !s)) return FALSE;
  auto f = FontOf(*d);
  if (!f) return FALSE;
  // The width counts the character extra after the last character too, since Layout adds it to
  // each advance.
  Run r = MakeRun(*f, s, n, d->st.charExtra);
  *size = SIZE{r.width, f->Metrics().tmHeight};
  return TRUE;
}
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE size) { return GetTextExtentPoint32(hdc, s, n, size); }
BOOL GetTextExtentPoint(HDC hdc, LPCSTR s, int n, LPSIZE size) { return GetTextExtentPoint32(hdc, s, n, size); }

BOOL GetTextExtentExPoint(HDC hdc, LPCSTR s, int n, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  auto d = FindDc(hdc);
  if (!d || !size || n < 0 || (n > 0 && !s)) return FALSE;
  auto f = FontOf(*d);
  if (!f) return FALSE;
  Run r = MakeRun(*f, s, n, d->st.charExtra);
  int fits = 0;
  for (std::size_t i = 0; i < r.ch.size(); ++i) {
    int end = i + 1 < r.ch.size() ? r.x[i + 1] : r.width;
    // fit is a count of bytes and does not split a double-byte character. With three one-byte
    // characters ending at 10, 20 and 30 and a limit of 25, it is 2. The loop goes on past the
    // limit because dx is wanted for the whole string.
    if (end <= maxExtent) fits = r.ch[i].pos + r.ch[i].len;
    if (dx) for (int k = 0; k < r.ch[i].len; ++k) dx[r.ch[i].pos + k] = end;
  }
  if (fit) *fit = fits;
  *size = SIZE{r.width, f->Metrics().tmHeight};
  return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
  auto d = FindDc(hdc);
  if (!d || !tm) return FALSE;
  auto f = FontOf(*d);
  if (!f) return FALSE;
  *tm = f->Metrics();
  return TRUE;
}
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC tm) { return GetTextMetrics(hdc, tm); }

int GetTextFace(HDC hdc, int c, LPSTR face) {
  auto d = FindDc(hdc);
  if (!d || !d->st.font) return 0;
  const char* name = d->st.font->lf.lfFaceName;
  int len = static_cast<int>(strnlen(name, LF_FACESIZE));
  // A null buffer asks for the size and gets the length with its terminator. Otherwise the result
  // leaves the terminator out: a 5-character name with c 4 copies 3 characters and returns 3.
  if (!face) return len + 1;
  if (c <= 0) return 0;
  int k = std::min(len, c - 1);
  std::memcpy(face, name, static_cast<std::size_t>(k));
  face[k] = 0;
  return k;
}
int GetTextFaceA(HDC hdc, int c, LPSTR face) { return GetTextFace(hdc, c, face); }

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths) {
  auto d = FindDc(hdc);
  if (!d || !widths || last < first || last - first > 0xFFFF) return FALSE;
  auto f = FontOf(*d);
  if (!f) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    // Above 0xFF the high byte is the lead and the low byte the trail of a double-byte character.
    // A single byte from 0x80 to 0xFF is no character alone and is measured as '?'.
    std::uint32_t cp = c < 0x80 ? c : (c > 0xFF ? GbkCodepoint(static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)) : '?');
    widths[c - first] = f->Advance(cp);
  }
  return TRUE;
}
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths) { return GetCharWidth32(hdc, first, last, widths); }

namespace {
// A tabbed run: stops from the list, else every 8 average widths.
bool TabbedRun(HDC hdc, LPCSTR s, int n, int tabs, const INT* stops, int originOffset, std::shared_ptr<DcObj>* d,
               std::shared_ptr<FontInstance>* f, Run* r) {
  *d = FindDc(hdc);
  // The DC and the font are handed back as shared pointers, so both stay alive while the caller
  // uses the glyph pointers in the run.
  if (!*d || n < 0 || (n > 0 && !s)) return false;
  *f = FontOf(**d);
  if (!*f) return false;
  r->ch = DecodeGbk(s, n);
  Layout(**f, *r, (*d)->st.charExtra, 8 * (*f)->Metrics().tmAveCharWidth, stops, tabs, originOffset);
  return true;
}
}  // namespace

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR s, int n, int tabs, const INT* stops) {
  std::shared_ptr<DcObj> d;
  std::shared_ptr<FontInstance> f;
  Run r;
  if (!TabbedRun(hdc, s, n, tabs, stops, 0, &d, &f, &r)) return 0;
  // The width goes in the low word and the height in the high word, so each is cut to 16 bits. A
  // result of 0 also reports failure.
  return static_cast<DWORD>(MAKELONG(r.width, f->Metrics().tmHeight));
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR s, int n, int tabs, const INT* stops, int origin) {
  std::shared_ptr<DcObj> d;
  std::shared_ptr<FontInstance> f;
  Run r;
  if (!TabbedRun(hdc, s, n, tabs, stops, origin - x, &d, &f, &r)) return 0;
  const TEXTMETRICA& tm = f->Metrics();
  int devX = d->Dx(x), baseline = d->Dy(y) + tm.tmAscent;
  if (d->st.bkMode == OPAQUE) FillBk(*d, RECT{devX, baseline - tm.tmAscent, devX + r.width, baseline + tm.tmDescent}, nullptr);
  DrawRun(*d, *f, r, devX, baseline, nullptr);
  return MAKELONG(r.width, tm.tmHeight);
}

// ---- DrawText ----
namespace {

struct DtChar {
  TChar c;
  bool under;  // the character after a single '&'
};

struct Line {
  std::vector<DtChar> ch;
};

// Lays the line out from scratch on each call. DrawTextOn passes out to keep the run, so it draws
// from the same positions it measured.
int LineWidth(FontInstance& f, const std::vector<DtChar>& ch, int extra, int tabW, Run* out = nullptr) {
  Run r;
  r.ch.reserve(ch.size());
  for (const DtChar& c : ch) r.ch.push_back(c.c);
  Layout(f, r, extra, tabW);
  int w = r.width;
  if (out) *out = std::move(r);
  return w;
}

bool IsBreakSpace(std::uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Wraps one paragraph at width: breaks after spaces (the spaces at the
// break are dropped) and between double-byte characters; a word wider than
// the line stays whole unless `breakWords`.
void Wrap(FontInstance& f, const std::vector<DtChar>& para, int width, int extra, int tabW, bool breakWords,
          std::vector<Line>& out) {
  std::size_t i = 0, n = para.size();
  // An empty paragraph still yields a line, which keeps blank lines in the text at full height.
  if (n == 0) { out.push_back(Line{}); return; }
  while (i < n) {
    std::size_t start = i, lastBreak = SIZE_MAX;
    int pen = 0;
    std::size_t j = i;
    for (; j < n; ++j) {
      const DtChar& c = para[j];
      // A tab reaches to the next multiple of tabW from the line's start: with tabW 64 and the pen
      // at 70 it takes 58.
      int adv = c.c.cp == '\t' && tabW > 0 ? ((pen / tabW + 1) * tabW - pen) : f.Advance(c.c.cp) + extra;
      bool wide = c.c.len == 2;
      // The j > start test puts at least one character on a line, so a very narrow width cannot
      // stall the loop. Spaces may run past the width, as they are dropped at the break.
      if (pen + adv > width && j > start && !IsBreakSpace(c.c.cp)) {
        if (wide) lastBreak = j;  // a double-byte character may start a line
        break;
      }
      pen += adv;
      if (IsBreakSpace(c.c.cp)) lastBreak = j + 1;
      else if (wide && j + 1 < n) lastBreak = j + 1;
    }
    if (j >= n) {
      out.push_back(Line{std::vector<DtChar>(para.begin() + static_cast<std::ptrdiff_t>(start), para.end())});
      break;
    }
    // With 10-pixel characters and width 50, "abc defg" overflows at "e". The last break lies
    // after the space, so the line becomes "abc" and the next starts at "d".
    std::size_t cut = lastBreak != SIZE_MAX && lastBreak > start ? lastBreak : SIZE_MAX;
    if (cut == SIZE_MAX) {
      // Cuts at the first character that did not fit.
      if (breakWords) cut = std::max(j, start + 1);
      else {
        // The whole word overflows: up to the next space.
        cut = j;
        while (cut < n && !IsBreakSpace(para[cut].c.cp) && para[cut].c.len != 2) ++cut;
        if (cut == start) cut = start + 1;
      }
    }
    std::size_t end = cut;
    while (end > start && IsBreakSpace(para[end - 1].c.cp)) --end;
    out.push_back(Line{std::vector<DtChar>(para.begin() + static_cast<std::ptrdiff_t>(start), para.begin() + static_cast<std::ptrdiff_t>(end))});
    i = cut;
    while (i < n && IsBreakSpace(para[i].c.cp)) ++i;
  }
}

std::vector<DtChar> DotsFor() {
  std::vector<DtChar> d;
  // Position -1 marks a character that is not in the source string; DrawTextOn looks for it when
  // it writes the text back.
  for (int k = 0; k < 3; ++k) d.push_back(DtChar{TChar{'.', -1, 1}, false});
  return d;
}

// Shortens a line to width with "..." at its end, or for a path in its
// middle, keeping the last component.
void Ellipsis(FontInstance& f, std::vector<DtChar>& ch, int width, int extra, int tabW, bool path) {
  if (LineWidth(f, ch, extra, tabW) <= width) return;
  std::vector<DtChar> dots = DotsFor();
  if (path) {
    std::size_t sep = SIZE_MAX;
    for (std::size_t k = 0; k < ch.size(); ++k)
      if (ch[k].c.len == 1 && (ch[k].c.cp == '\\' || ch[k].c.cp == '/')) sep = k;
    if (sep != SIZE_MAX && sep > 0) {
      // The tail begins with the last separator, and the head loses characters from its end until
      // all fits. With 10-pixel characters and width 90, "ab/cdefg/hi" becomes "ab/.../hi".
      std::vector<DtChar> head(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(sep));
      std::vector<DtChar> tail(ch.begin() + static_cast<std::ptrdiff_t>(sep), ch.end());
      while (!head.empty()) {
        head.pop_back();
        std::vector<DtChar> t = head;
        t.insert(t.end(), dots.begin(), dots.end());
        t.insert(t.end(), tail.begin(), tail.end());
        if (LineWidth(f, t, extra, tabW) <= width) { ch = t; return; }
      }
      std::vector<DtChar> t = dots;
      t.insert(t.end(), tail.begin(), tail.end());
      ch = t;
      if (LineWidth(f, ch, extra, tabW) <= width) return;
      // Still too wide: the end is cut as well.
    }
  }
  std::vector<DtChar> t = ch;
  // Drops characters from the end and measures again with the dots in place: "abcdefgh" at 10
  // pixels each and width 60 becomes "abc...".
  while (!t.empty()) {
    t.pop_back();
    std::vector<DtChar> u = t;
    u.insert(u.end(), dots.begin(), dots.end());
    if (LineWidth(f, u, extra, tabW) <= width) { ch = u; return; }
  }
  // Even three dots were too wide, so they are dropped one by one: width 25 with 10-pixel dots
  // leaves two, and the line may end up empty.
  ch = dots;
  while (!ch.empty() && LineWidth(f, ch, extra, tabW) > width) ch.pop_back();
}

}  // namespace

namespace mfc::gdi {
// Decodes the text, resolves the '&' prefixes, splits it into lines, shortens them if asked, and
// then either measures or draws. The result is a height, or 0 when there is no font or rectangle.
// buf may be null and is written just for DT_MODIFYSTRING.
int DrawTextOn(DcObj& d, char* buf, const char* s, int n, RECT* rc, UINT fmt, DRAWTEXTPARAMS* params) {
  auto fp = FontOf(d);
  if (!fp || !rc) return 0;
  FontInstance& f = *fp;
  const TEXTMETRICA& tm = f.Metrics();
  if (n < 0) n = s ? static_cast<int>(std::strlen(s)) : 0;
  int tabLen = 8;
  if (fmt & DT_TABSTOP) {
    // Bits 8-15 hold the tab length instead of flags.
    tabLen = static_cast<int>((fmt >> 8) & 0xFF);
    // The bits must be cleared once read, or the length would act as flags: a tab length of 4 is
    // the same bit as DT_CALCRECT.
    fmt &= ~0xFF00u;
  }
  int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int lm = params ? params->iLeftMargin : 0, rm = params ? params->iRightMargin : 0;
  if (params && params->iTabLength > 0) tabLen = params->iTabLength;
  int tabW = (fmt & DT_EXPANDTABS) ? std::max(1, tabLen) * tm.tmAveCharWidth : 0;
  int extra = d.st.charExtra;
  // Prefix characters.
  std::vector<TChar> raw = DecodeGbk(s, n);
  std::vector<DtChar> text;
  text.reserve(raw.size());
  bool prefix = !(fmt & DT_NOPREFIX);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (prefix && raw[i].cp == '&' && raw[i].len == 1) {
      // "&&" gives one plain '&'. Otherwise the '&' is dropped and the next character marked, so
      // "&File" underlines the F; a lone '&' at the end vanishes.
      if (i + 1 < raw.size() && raw[i + 1].cp == '&') { text.push_back(DtChar{raw[i + 1], false}); ++i; continue; }
      if (i + 1 < raw.size()) { text.push_back(DtChar{raw[i + 1], true}); ++i; }
      continue;
    }
    text.push_back(DtChar{raw[i], false});
  }
  int width = (rc->right - rc->left) - lm - rm;
  std::vector<Line> lines;
  if (fmt & DT_SINGLELINE) {
    Line l;
    for (const DtChar& c : text)
      if (c.c.cp != '\r' && c.c.cp != '\n') l.ch.push_back(c);
    lines.push_back(std::move(l));
  } else {
    std::vector<DtChar> para;
    // Runs one step past the last character so that the final paragraph is flushed by the same
    // code as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      bool end = i == text.size();
      bool brk = !end && (text[i].c.cp == '\n' || text[i].c.cp == '\r');
      if (!end && !brk) { para.push_back(text[i]); continue; }
      if (fmt & DT_WORDBREAK) Wrap(f, para, width, extra, tabW, (fmt & DT_EDITCONTROL) != 0, lines);
      else lines.push_back(Line{para});
      para.clear();
      // A carriage return with a line feed counts as one break, not two.
      if (brk && text[i].c.cp == '\r' && i + 1 < text.size() && text[i + 1].c.cp == '\n') ++i;
      if (end) break;
    }
    // A final line break adds no empty line.
    if (lines.size() > 1 && lines.back().ch.empty() && !text.empty() &&
        (text.back().c.cp == '\n' || text.back().c.cp == '\r'))
      lines.pop_back();
  }
  bool ell = (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  if (ell)
    for (Line& l : lines) Ellipsis(f, l.ch, width, extra, tabW, (fmt & DT_PATH_ELLIPSIS) != 0);
  if (ell && (fmt & DT_MODIFYSTRING) && buf && lines.size() == 1) {
    // The shortened text, written back (the buffer holds n + 4 bytes).
    std::string out;
    // Built in a separate string first, because DrawTextEx passes the same memory as both buf and
    // s.
    for (const DtChar& c : lines[0].ch) {
      if (c.c.pos < 0) out += '.';
      else out.append(s + c.c.pos, static_cast<std::size_t>(c.c.len));
    }
    std::size_t k = std::min<std::size_t>(out.size(), static_cast<std::size_t>(n) + 3);
    std::memcpy(buf, out.data(), k);
    buf[k] = 0;
  }
  int maxW = 0;
  std::vector<Run> runs(lines.size());
  // Measured after any shortening, and the runs are kept for the drawing loop.
  for (std::size_t i = 0; i < lines.size(); ++i) maxW = std::max(maxW, LineWidth(f, lines[i].ch, extra, tabW, &runs[i]));
  int total = static_cast<int>(lines.size()) * lineH;
  if (params) params->uiLengthDrawn = static_cast<UINT>(n);
  // Measuring changes just the right and bottom edges and returns before anything is drawn.
  if (fmt & DT_CALCRECT) {
    rc->right = rc->left + lm + maxW + rm;
    rc->bottom = rc->top + ((fmt & DT_SINGLELINE) ? lineH : total);
    return (fmt & DT_SINGLELINE) ? lineH : total;
  }
  int y0 = rc->top;
  if (fmt & DT_SINGLELINE) {
    // A line taller than the box starts above it: height 16 in a box of 10 gives an offset of -3.
    if (fmt & DT_VCENTER) y0 = rc->top + (rc->bottom - rc->top - lineH) / 2;
    else if (fmt & DT_BOTTOM) y0 = rc->bottom - lineH;
  }
  RECT devClip = d.DevRect(*rc);
  const RECT* clip = (fmt & DT_NOCLIP) ? nullptr : &devClip;
  bool underlines = !(fmt & DT_HIDEPREFIX);
  bool drawText = !(fmt & DT_PREFIXONLY);
  std::uint32_t tn = d.surface ? d.surface->NearestNative(ResolveColor(d, d.st.text)) : 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Run& r = runs[i];
    int x = rc->left + lm;
    if (fmt & DT_CENTER) x = rc->left + lm + (width - r.width) / 2;
    else if (fmt & DT_RIGHT) x = rc->right - rm - r.width;
    int top = y0 + static_cast<int>(i) * lineH;
    int devX = d.Dx(x), devTop = d.Dy(top);
    int baseline = devTop + tm.tmAscent;
    if (drawText) {
      if (d.st.bkMode == OPAQUE) FillBk(d, RECT{devX, devTop, devX + r.width, devTop + tm.tmHeight}, clip);
      DrawRun(d, f, r, devX, baseline, clip);
    }
    // The prefix lines are painted apart from the glyphs, so DT_PREFIXONLY can show them without
    // the text and DT_HIDEPREFIX the text without them.
    if (underlines)
      for (std::size_t k = 0; k < lines[i].ch.size(); ++k) {
        if (!lines[i].ch[k].under) continue;
        // The index k fits both lists because LineWidth copies the line into the run one character
        // for one.
        int ux = devX + r.x[k];
        int uw = r.g[k]->advance;
        RECT u{ux, baseline + 1, ux + uw, baseline + 2};
        if (clip && !IntersectRect(&u, &u, clip)) continue;
        PatRect(d, u, [&] { Paint p; p.native = tn; return p; }(), 0xF0);
      }
  }
  // For an aligned single line the height is counted from the top of the box to the bottom of the
  // text: a 16-pixel line centred in 40 gives 12 + 16 = 28.
  if ((fmt & DT_SINGLELINE) && (fmt & (DT_VCENTER | DT_BOTTOM))) return y0 - rc->top + lineH;
  return total;
}
}  // namespace mfc::gdi

int DrawText(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT format) {
  auto d = FindDc(hdc);
  if (!d || !rc || (!s && n != 0)) return 0;
  // The string is const here, so the modify flag is removed and no buffer is passed.
  return DrawTextOn(*d, nullptr, s, n, rc, format & ~DT_MODIFYSTRING, nullptr);
}
int DrawTextA(HDC hdc, LPCSTR s, int n, LPRECT rc, UINT format) { return DrawText(hdc, s, n, rc, format); }
int DrawTextEx(HDC hdc, LPSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
  auto d = FindDc(hdc);
  if (!d || !rc || (!s && n != 0)) return 0;
  // A structure whose size field does not match exactly is refused, which means callers must set
  // cbSize first.
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
  return DrawTextOn(*d, s, s, n, rc, format, params);
}
int DrawTextExA(HDC hdc, LPSTR s, int n, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
  return DrawTextEx(hdc, s, n, rc, format, params);
}
