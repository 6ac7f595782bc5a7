// Lines and shapes: pens along polylines, rectangles, ellipses, rounded
// rectangles, polygons, region painting, and the rectangle helpers of the
// user layer (FillRect, FrameRect, InvertRect, DrawFocusRect, DrawEdge).
#include <algorithm>
#include <cmath>
#include <map>

#include "gdi_internal.h"

namespace mfc::gdi {
namespace {

// Pixels gathered row by row, painted once (so an XOR pen never doubles).
class PixelSet {
 public:
  // An empty or reversed run is dropped before rows_[y] can create an entry, so each row in the
  // map holds at least one run. Spans relies on that when it reads v[0].
  void Add(int x0, int x1, int y) {
    if (x1 > x0) rows_[y].emplace_back(x0, x1);
  }
  void AddRect(int l, int t, int r, int b) {
    for (int y = t; y < b; ++y) Add(l, r, y);
  }
  // Sorts each row in place and joins runs that overlap or touch, so the result has disjoint spans
  // in ascending y, then ascending x. Adding [2, 5) and [5, 8) to one row gives the single span
  // [2, 8).
  std::vector<Span> Spans() {
    std::vector<Span> out;
    for (auto& [y, v] : rows_) {
      std::sort(v.begin(), v.end());
      int a = v[0].first, b = v[0].second;
      for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i].first <= b) b = std::max(b, v[i].second);
        else { out.push_back(Span{y, a, b}); a = v[i].first; b = v[i].second; }
      }
      out.push_back(Span{y, a, b});
    }
    return out;
  }
  Region ToRegion() {
    std::vector<RECT> rs;
    for (const Span& s : Spans()) rs.push_back(RECT{s.x0, s.y, s.x1, s.y + 1});
    // Rows come sorted with disjoint spans: merge rows with equal spans.
    Region out;
    std::size_t i = 0;
    std::vector<RECT> banded;
    while (i < rs.size()) {
      std::size_t j = i;
      while (j < rs.size() && rs[j].top == rs[i].top) ++j;
      for (std::size_t k = i; k < j; ++k) banded.push_back(rs[k]);
      i = j;
    }
    return Region::FromRects(banded);
  }
  bool Empty() const { return rows_.empty(); }

 private:
  std::map<int, std::vector<std::pair<int, int>>> rows_;
};

// Bresenham from a to b, the end point excluded; calls f(x, y).
template <class F>
void Line(int x0, int y0, int x1, int y1, F f) {
  // dy is kept negative so that one error term serves all slopes. From (0, 0) to (4, 2), dx is 4,
  // dy is -2 and err starts at 2; the calls are (0, 0), (1, 1), (2, 1) and (3, 2).
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // Leaving out the end lets joined segments share a vertex without visiting it twice. Equal end
  // points give no call at all.
  while (x0 != x1 || y0 != y1) {
    f(x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

// On/off run lengths of the styled cosmetic pens.
std::vector<int> Dashes(const PenObj& p) {
  switch (p.style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int> v;
      // A length of at least 1 is needed because StrokePolyline counts down and tests for exactly
      // 0; starting from 0 it would go to -1 and miss the change of run.
      for (DWORD d : p.user) v.push_back(std::max<int>(1, static_cast<int>(d)));
      return v;
    }
    default: return {};
  }
}

Paint PenPaint(const DcObj& dc) {
  const PenObj& p = *dc.st.pen;
  return SolidPaint(dc, p.dcPen ? dc.st.dcPen : p.color);
}

void PaintSpans(DcObj& dc, const std::vector<Span>& spans, const Paint& p, int rop2) {
  for (const Span& s : spans) Rop2Span(dc, s.y, s.x0, s.x1, p, rop2);
}

// The filled shape of [l, r) x [t, b) with elliptic corners ew x eh, as a
// mask (for outlines); row spans come from the same rule.
void ShapeRow(int l, int t, int r, int b, int ew, int eh, int y, int* x0, int* x1) {
  // Clamping lets a caller ask for corners larger than the box; corners equal to the box give an
  // ellipse.
  ew = std::min(ew, r - l);
  eh = std::min(eh, b - t);
  *x0 = l;
  *x1 = r;
  if (ew <= 1 || eh <= 1) return;
  double ry = eh / 2.0, rx = ew / 2.0;
  double cy;
  // Rows are judged at their centre. For a 4 x 4 ellipse at the origin, row 0 has yc 0.5, dy -0.75
  // and hw about 1.32, so the edges 0.68 and 3.32 give [1, 3); row 1 gives [0, 4).
  double yc = y + 0.5;
  if (yc < t + ry) cy = t + ry;
  else if (yc > b - ry) cy = b - ry;
  else return;
  double dy = (yc - cy) / ry;
  double hw = dy * dy >= 1 ? 0 : rx * std::sqrt(1 - dy * dy);
  double left = l + rx - hw, right = r - rx + hw;
  *x0 = static_cast<int>(std::ceil(left - 0.5));
  *x1 = static_cast<int>(std::floor(right - 0.5)) + 1;
  if (*x1 < *x0) *x1 = *x0;
}

}  // namespace

std::vector<Span> RoundRectSpans(int l, int t, int r, int b, int ew, int eh) {
  std::vector<Span> out;
  for (int y = t; y < b; ++y) {
    int x0, x1;
    ShapeRow(l, t, r, b, ew, eh, y, &x0, &x1);
    if (x1 > x0) out.push_back(Span{y, x0, x1});
  }
  return out;
}

// Crosses each edge that is not horizontal with the centre line of each row, sorts the crossings
// by x and fills between them. For (0, 0), (4, 0), (0, 4), row 1 crosses at 0 and 2.5 and yields
// [0, 2).
std::vector<Span> PolygonSpans(const POINT* pts, int n, int fillMode) {
  std::vector<Span> out;
  if (n < 3) return out;
  int top = pts[0].y, bottom = pts[0].y;
  for (int i = 1; i < n; ++i) { top = std::min<int>(top, pts[i].y); bottom = std::max<int>(bottom, pts[i].y); }
  std::vector<std::pair<double, int>> xs;
  for (int y = top; y < bottom; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (int i = 0; i < n; ++i) {
      POINT a = pts[i], b = pts[(i + 1) % n];
      if (a.y == b.y) continue;
      // The direction is read before the swap, since afterwards each edge runs downward and the
      // winding count would lose its sign.
      int dir = a.y < b.y ? 1 : -1;
      if (a.y > b.y) std::swap(a, b);
      // Vertices have whole coordinates and yc ends in .5, so a row cannot pass through a vertex
      // and no crossing is counted twice at a joint.
      if (yc < a.y || yc >= b.y) continue;
      double x = a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      xs.emplace_back(x, dir);
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      wind += xs[k].second;
      bool inside = fillMode == WINDING ? wind != 0 : (k % 2) == 0;
      if (!inside) continue;
      // Both ends round by the same rule: a pixel belongs to the span when its centre is at or
      // past the left crossing and before the right one. Neighbouring spans thus meet without
      // sharing a pixel.
      int x0 = static_cast<int>(std::ceil(xs[k].first - 0.5)), x1 = static_cast<int>(std::ceil(xs[k + 1].first - 0.5));
      if (x1 > x0) out.push_back(Span{y, x0, x1});
    }
  }
  return out;
}

void FillSpans(DcObj& dc, const std::vector<Span>& spans, const Paint& p) { PaintSpans(dc, spans, p, dc.st.rop2); }

// Takes device coordinates. Pixels are gathered over all segments before painting, so a wide pen's
// overlapping stamps are painted once. Without a pen, with PS_NULL or with fewer than two points
// it does nothing.
void StrokePolyline(DcObj& dc, const POINT* pts, int n, bool closed) {
  if (!dc.st.pen || dc.st.pen->style == PS_NULL || n < 2) return;
  const PenObj& pen = *dc.st.pen;
  Paint p = PenPaint(dc);
  int w = pen.width;
  // Dash patterns apply to one-pixel pens; a wider styled pen comes out unbroken.
  std::vector<int> dash = w == 1 ? Dashes(pen) : std::vector<int>{};
  PixelSet on, off;
  // These counters live outside the segment loop, so the pattern runs on around corners. With {18,
  // 6}, pixels 0 to 17 are on and 18 to 23 off before it wraps.
  int di = 0, left = dash.empty() ? 0 : dash[0];
  // A square of w pixels is stamped at each step: w 3 covers x - 1 to x + 1, and w 4 covers x - 2
  // to x + 1.
  int o = w / 2;
  auto plot = [&](int x, int y) {
    bool draw = true;
    if (!dash.empty()) {
      draw = (di % 2) == 0;
      if (--left == 0) { di = (di + 1) % static_cast<int>(dash.size()); left = dash[static_cast<std::size_t>(di)]; }
    }
    if (w == 1) (draw ? on : off).Add(x, x + 1, y);
    else on.AddRect(x - o, y - o, x - o + w, y - o + w);
  };
  int segs = closed ? n : n - 1;
  for (int i = 0; i < segs; ++i) {
    POINT a = pts[i], b = pts[(i + 1) % n];
    Line(a.x, a.y, b.x, b.y, plot);
  }
  // A wide pen's round ends cover the last point too.
  if (w > 1 && !closed) on.AddRect(pts[n - 1].x - o, pts[n - 1].y - o, pts[n - 1].x - o + w, pts[n - 1].y - o + w);
  PaintSpans(dc, on.Spans(), p, dc.st.rop2);
  if (!off.Empty() && dc.st.bkMode == OPAQUE) PaintSpans(dc, off.Spans(), SolidPaint(dc, dc.st.bk), dc.st.rop2);
}

namespace {

// Outline of a filled shape given as row spans over [l, r) x [t, b): the
// pixels within w steps of the outside.
std::vector<Span> Outline(const std::vector<Span>& shape, int l, int t, int r, int b, int w) {
  // Gives each inside pixel its count of horizontal and vertical steps to the nearest outside
  // pixel, then keeps those from 1 to w. Anything beyond the box counts as outside, so a shape
  // that touches the box edge gets an outline there.
  int W = r - l, H = b - t;
  std::vector<Span> out;
  if (W <= 0 || H <= 0) return out;
  std::vector<int> dist(static_cast<std::size_t>(W) * H, 0);
  auto at = [&](int x, int y) -> int& { return dist[static_cast<std::size_t>(y - t) * W + (x - l)]; };
  for (const Span& s : shape)
    for (int x = std::max(s.x0, l); x < std::min(s.x1, r); ++x) at(x, s.y) = 1 << 20;
  // Chessboard-free 4-neighbour distance by passes.
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (at(x, y)) {
        int v = at(x, y);
        v = std::min(v, (x > l ? at(x - 1, y) : 0) + 1);
        v = std::min(v, (y > t ? at(x, y - 1) : 0) + 1);
        at(x, y) = v;
      }
  // The first pass knows just the left and upper neighbours, so this one must follow it and run
  // the other way. Far from top and bottom, a row 5 wide holds 1 2 3 4 5 after the first pass and
  // 1 2 3 2 1 after this one; w 2 then gives [0, 2) and [3, 5).
  for (int y = b - 1; y >= t; --y)
    for (int x = r - 1; x >= l; --x)
      if (at(x, y)) {
        int v = at(x, y);
        v = std::min(v, (x < r - 1 ? at(x + 1, y) : 0) + 1);
        v = std::min(v, (y < b - 1 ? at(x, y + 1) : 0) + 1);
        at(x, y) = v;
      }
  for (int y = t; y < b; ++y) {
    int x = l;
    while (x < r) {
      while (x < r && !(at(x, y) > 0 && at(x, y) <= w)) ++x;
      int s = x;
      while (x < r && at(x, y) > 0 && at(x, y) <= w) ++x;
      if (x > s) out.push_back(Span{y, s, x});
    }
  }
  return out;
}

// Walks a cursor x through each span of a, emitting what lies before each cut. [0, 10) less [2, 4)
// and [6, 10) gives [0, 2) and [4, 6). The cuts may overlap or come unsorted.
std::vector<Span> SubtractSpans(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::map<int, std::vector<std::pair<int, int>>> cut;
  for (const Span& s : b) cut[s.y].emplace_back(s.x0, s.x1);
  std::vector<Span> out;
  for (const Span& s : a) {
    auto it = cut.find(s.y);
    if (it == cut.end()) { out.push_back(s); continue; }
    auto v = it->second;
    std::sort(v.begin(), v.end());
    int x = s.x0;
    for (auto& c : v) {
      if (c.second <= x || c.first >= s.x1) continue;
      if (c.first > x) out.push_back(Span{s.y, x, c.first});
      x = std::max(x, c.second);
    }
    if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
  }
  return out;
}

// Swapping here lets callers give the corners in any order and spares the later code reversed
// boxes.
RECT NormDev(const DcObj& dc, int l, int t, int r, int b) {
  RECT d{dc.Dx(l), dc.Dy(t), dc.Dx(r), dc.Dy(b)};
  if (d.left > d.right) std::swap(d.left, d.right);
  if (d.top > d.bottom) std::swap(d.top, d.bottom);
  return d;
}

// Rectangle, ellipse and rounded rectangle share this: a shape over the
// device box, its pen outline and its brush interior.
BOOL Shape(HDC hdc, int l, int t, int r, int b, int ew, int eh, bool rect) {
  // An unknown DC fails, while a box that comes out empty succeeds without painting.
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  RECT box = NormDev(*d, l, t, r, b);
  const PenObj& pen = *d->st.pen;
  bool nullPen = pen.style == PS_NULL;
  Paint brush = BrushPaint(*d, d->st.brush.get());
  if (nullPen) {
    // Without a pen the figure is one pixel smaller.
    box.right -= 1;
    box.bottom -= 1;
    if (box.right <= box.left || box.bottom <= box.top) return TRUE;
    if (!brush.null) FillSpans(*d, RoundRectSpans(box.left, box.top, box.right, box.bottom, ew, eh), brush);
    return TRUE;
  }
  int w = pen.width;
  // The outline's box: a centred wide pen reaches w/2 outside; an
  // inside-frame pen stays within the box.
  RECT ob = box;
  // With w 4 a box of [10, 20) grows to [8, 21): the left side covers 8 to 11 and the right 17 to
  // 20, the same pixels StrokePolyline would stamp around 10 and 19.
  if (pen.style != PS_INSIDEFRAME && w > 1) {
    ob.left -= w / 2;
    ob.top -= w / 2;
    ob.right += (w - 1) / 2;
    ob.bottom += (w - 1) / 2;
  }
  if (ob.right <= ob.left || ob.bottom <= ob.top) return TRUE;
  std::vector<Span> shape = RoundRectSpans(ob.left, ob.top, ob.right, ob.bottom, ew, eh);
  bool dashed = w == 1 && pen.style != PS_SOLID && pen.style != PS_INSIDEFRAME;
  std::vector<Span> outline;
  // A rectangle's outline is four bars, which avoids the distance map of Outline. The bars overlap
  // at the corners and PixelSet joins them. W and H are capped, so a pen thicker than the box just
  // fills it.
  if (rect && !dashed) {
    PixelSet ps;
    int W = std::min<int>(w, ob.right - ob.left), H = std::min<int>(w, ob.bottom - ob.top);
    ps.AddRect(ob.left, ob.top, ob.right, ob.top + H);
    ps.AddRect(ob.left, ob.bottom - H, ob.right, ob.bottom);
    ps.AddRect(ob.left, ob.top, ob.left + W, ob.bottom);
    ps.AddRect(ob.right - W, ob.top, ob.right, ob.bottom);
    outline = ps.Spans();
  } else if (!dashed) {
    outline = Outline(shape, ob.left, ob.top, ob.right, ob.bottom, w);
  }
  if (!brush.null) {
    // The interior leaves out the outline so that no pixel gets both paints; with an XOR operation
    // the pen would otherwise mix with the brush.
    std::vector<Span> inner = SubtractSpans(shape, dashed ? Outline(shape, ob.left, ob.top, ob.right, ob.bottom, 1) : outline);
    FillSpans(*d, inner, brush);
  }
  if (dashed) {
    // The box is half-open and the stroke visits its points, so the right and bottom corners step
    // back by one: [0, 10) is walked from 0 to 9.
    POINT pts[4] = {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}};
    StrokePolyline(*d, pts, 4, true);
  } else {
    PaintSpans(*d, outline, PenPaint(*d), d->st.rop2);
  }
  return TRUE;
}

}  // namespace
}  // namespace mfc::gdi

using namespace mfc::gdi;
using mfc::Region;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  if (old) *old = d->st.cur;
  d->st.cur = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto d = FindDc(hdc);
  if (!d) return FALSE;
  POINT pts[2] = {{d->Dx(d->st.cur.x), d->Dy(d->st.cur.y)}, {d->Dx(x), d->Dy(y)}};
  StrokePolyline(*d, pts, 2, false);
  // The position stays in logical units and moves on even when the pen draws nothing. With a
  // one-pixel pen the end pixel is left for the next line, which begins there.
  d->st.cur = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  auto d = FindDc(hdc);
  if (!d || !pts || count < 2) return FALSE;
  std::vector<POINT> dev(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) dev[static_cast<std::size_t>(i)] = POINT{d->Dx(pts[i].x), d->Dy(pts[i].y)};
  StrokePolyline(*d, dev.data(), count, false);
  return TRUE;
}

// The current position is the first vertex, so one given point is enough for a segment, and the
// last point becomes the new position.
BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  auto d = FindDc(hdc);
  if (!d || !pts || count == 0) return FALSE;
  std::vector<POINT> dev;
  dev.push_back(POINT{d->Dx(d->st.cur.x), d->Dy(d->st.cur.y)});
  for (DWORD i = 0; i < count; ++i) dev.push_back(POINT{d->Dx(pts[i].x), d->Dy(pts[i].y)});
  StrokePolyline(*d, dev.data(), static_cast<int>(dev.size()), false);
  d->st.cur = pts[count - 1];
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  auto d = FindDc(hdc);
  if (!d || !pts || count < 2) return FALSE;
  std::vector<POINT> dev(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) dev[static_cast<std::size_t>(i)] = POINT{d->Dx(pts[i].x), d->Dy(pts[i].y)};
  Paint brush = BrushPaint(*d, d->st.brush.get());
  // The interior goes first and the pen then covers its rim. Two points have no interior but are
  // still stroked there and back.
  if (!brush.null) FillSpans(*d, PolygonSpans(dev.data(), count, d->st.polyFill), brush);
  StrokePolyline(*d, dev.data(), count, true);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
  if (!pts || !counts || polys <= 0) return FALSE;
  for (int i = 0; i < polys; ++i) {
    if (!Polygon(hdc, pts, counts[i])) return FALSE;
    pts += counts[i];
  }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) { return Shape(hdc, l, t, r, b, 0, 0, true); }
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) { return Shape(hdc, l, t, r, b, w, h, false); }
// An ellipse is a rounded rectangle whose corners take up the whole box; abs allows for swapped
// corners, as NormDev does.
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  return Shape(hdc, l, t, r, b, std::abs(r - l), std::abs(b - t), false);
}

// ---- regions on a DC (region coordinates are logical) ----
namespace {
Region DevRegion(const DcObj& dc, HRGN rgn) {
  Region r = mfc::RegionOf(rgn);
  r.Offset(dc.Dx(0), dc.Dy(0));
  return r;
}
}  // namespace

namespace {
// Paints a region with a brush (null: the DC's) and a ternary operation
// (0: the DC's binary one).
BOOL RegionOp(HDC hdc, HRGN rgn, HBRUSH brush, bool ownBrush, std::uint8_t rop) {
  // With ownBrush the given handle must name a brush or the call fails. Operation 0x55 inverts and
  // needs no brush, so it gets an empty Paint.
  auto d = FindDc(hdc);
  auto b = ownBrush ? FindBrush(brush) : d ? d->st.brush : nullptr;
  if (!d || (ownBrush && !b) || !Find<RegionObj>(rgn, Kind::kRegion)) return FALSE;
  Paint p = rop == 0x55 ? Paint() : BrushPaint(*d, b.get());
  Region dr = DevRegion(*d, rgn);
  for (const RECT& r : dr.Rects()) PatRect(*d, r, p, rop ? rop : Rop2ToRop3(d->st.rop2));
  return TRUE;
}
}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) { return RegionOp(hdc, rgn, brush, true, 0xF0); }
BOOL PaintRgn(HDC hdc, HRGN rgn) { return RegionOp(hdc, rgn, nullptr, false, 0); }
BOOL InvertRgn(HDC hdc, HRGN rgn) { return RegionOp(hdc, rgn, nullptr, false, 0x55); }

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  auto d = FindDc(hdc);
  auto b = FindBrush(brush);
  if (!d || !b || !Find<RegionObj>(rgn, Kind::kRegion) || w <= 0 || h <= 0) return FALSE;
  Region r = DevRegion(*d, rgn);
  // Inside pixels within w (across) or h (down) of the outside.
  Region inner = r;
  // A pixel is inner when the region also holds the pixels w to its left and right and h above and
  // below it. For [0, 10) and w 2, the copies [-2, 8) and [2, 12) leave [2, 8), so the ring is [0,
  // 2) and [8, 10).
  for (int dx : {-w, w}) { Region s = r; s.Offset(dx, 0); inner = inner.Intersect(s); }
  for (int dy : {-h, h}) { Region s = r; s.Offset(0, dy); inner = inner.Intersect(s); }
  Paint p = BrushPaint(*d, b.get());
  Region ring = r.Subtract(inner);
  for (const RECT& q : ring.Rects()) PatRect(*d, q, p, 0xF0);
  return TRUE;
}

// ---- user-layer rectangle helpers ----
int FillRect(HDC hdc, LPCRECT rc, HBRUSH brush) {
  auto d = FindDc(hdc);
  auto b = FindBrush(brush);
  if (!d || !b || !rc) return FALSE;
  RECT r = d->DevRect(*rc);
  PatRect(*d, r, BrushPaint(*d, b.get()), 0xF0);
  return TRUE;
}

int FrameRect(HDC hdc, LPCRECT rc, HBRUSH brush) {
  auto d = FindDc(hdc);
  auto b = FindBrush(brush);
  if (!d || !b || !rc) return FALSE;
  RECT r = d->DevRect(*rc);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  Paint p = BrushPaint(*d, b.get());
  // The frame is one device pixel thick. The side strips leave out the top and bottom rows, which
  // the first two calls cover.
  PatRect(*d, RECT{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
  PatRect(*d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
  PatRect(*d, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
  PatRect(*d, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
  return TRUE;
}

BOOL InvertRect(HDC hdc, LPCRECT rc) {
  auto d = FindDc(hdc);
  if (!d || !rc) return FALSE;
  Paint p;
  PatRect(*d, d->DevRect(*rc), p, 0x55);
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, LPCRECT rc) {
  auto d = FindDc(hdc);
  if (!d || !rc) return FALSE;
  RECT r = d->DevRect(*rc);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // Every other pixel of the 1-pixel frame, inverted: drawing twice erases.
  PixelSet ps;
  auto dot = [&](int x, int y) {
    // Dots sit where x + y is even in device coordinates, so the same rectangle hits the same
    // pixels each time, which the erasing needs.
    if (((x + y) & 1) == 0) ps.Add(x, x + 1, y);
  };
  for (int x = r.left; x < r.right; ++x) { dot(x, r.top); if (r.bottom - 1 > r.top) dot(x, r.bottom - 1); }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) { dot(r.left, y); if (r.right - 1 > r.left) dot(r.right - 1, y); }
  Paint p;
  for (const Span& s : ps.Spans()) PatRect(*d, RECT{s.x0, s.y, s.x1, s.y + 1}, p, 0x55);
  return TRUE;
}

namespace {
constexpr int kBtnFace = 15, kBtnShadow = 16, kBtnHighlight = 20, k3dDkShadow = 21, k3dLight = 22, kWindow = 5,
              kWindowFrame = 6;

void Solid(DcObj& d, const RECT& r, int sysColor) { PatRect(d, d.DevRect(r), SolidPaint(d, SysColor(sysColor)), 0xF0); }

// One ring of an edge: top and left in tl, then bottom and right in br
// (which so own the top-right and bottom-left corners).
void Ring(DcObj& d, RECT& r, UINT flags, int tl, int br) {
  if (flags & BF_TOP) Solid(d, RECT{r.left, r.top, r.right, r.top + 1}, tl);
  if (flags & BF_LEFT) Solid(d, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
  if (flags & BF_BOTTOM) Solid(d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (flags & BF_RIGHT) Solid(d, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  // The sides are drawn from the full r, so it shrinks afterwards, and just on the drawn sides. A
  // second ring then nests inside the first, yet reaches the box edge where a side was left out.
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_BOTTOM) --r.bottom;
  if (flags & BF_RIGHT) --r.right;
}
}  // namespace

namespace mfc::gdi {
BOOL EdgeOn(DcObj& d, LPRECT rc, UINT edge, UINT flags) {
  RECT r = *rc;
  int otl, obr, itl, ibr;
  if (flags & BF_MONO) {
    otl = obr = kWindowFrame;
    itl = ibr = kWindow;
  } else if (flags & BF_FLAT) {
    otl = obr = kBtnShadow;
    itl = ibr = kBtnFace;
  } else {
    // A raised outer ring is light at the top left and dark at the bottom right, a sunken one the
    // reverse. The inner pair is chosen by its own bit, so mixed edges come out of the same code.
    otl = (edge & BDR_RAISEDOUTER) ? k3dLight : kBtnShadow;
    obr = (edge & BDR_RAISEDOUTER) ? k3dDkShadow : kBtnHighlight;
    itl = (edge & BDR_RAISEDINNER) ? kBtnHighlight : k3dDkShadow;
    ibr = (edge & BDR_RAISEDINNER) ? kBtnShadow : k3dLight;
    if (flags & BF_SOFT) {
      std::swap(otl, itl);
    }
  }
  // The outer ring must come first, since Ring shrinks r for the inner one and for the middle.
  if (edge & BDR_OUTER) Ring(d, r, flags, otl, obr);
  if (edge & BDR_INNER) Ring(d, r, flags, itl, ibr);
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    Solid(d, r, (flags & BF_MONO) ? kWindow : kBtnFace);
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}
}  // namespace mfc::gdi

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  auto d = FindDc(hdc);
  if (!d || !rc) return FALSE;
  return EdgeOn(*d, rc, edge, flags);
}
