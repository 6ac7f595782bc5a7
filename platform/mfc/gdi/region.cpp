// Rectangle-list regions in y-then-x bands.
#include <algorithm>

#include "mfc/surface.h"

namespace mfc {
namespace {

// Keeps an area as a list of rectangles that don't overlap, sorted by top and then by left, where
// rectangles side by side share the same top and bottom. Combine does the set operations: it
// regroups both lists into bands, cuts the plane at every band edge and lets CombineSpans merge
// the horizontal spans of each slice. The searches rely on this order to stop early. The bounds
// are kept in step with the list.
struct Band {
  LONG top, bottom;
  std::vector<std::pair<LONG, LONG>> spans;
};

std::vector<Band> Bands(const std::vector<RECT>& rects) {
  std::vector<Band> out;
  for (const RECT& r : rects) {
    if (out.empty() || out.back().top != r.top) out.push_back(Band{r.top, r.bottom, {}});
    out.back().spans.emplace_back(r.left, r.right);
  }
  return out;
}

// Sweeps both lists from left to right and emits the spans where keep holds. Subtracting [4,6)
// from [0,10) opens at 0, closes at 4, opens at 6 and closes at 10. A null list counts as empty;
// spans must be sorted.
template <class F>
void CombineSpans(const std::vector<std::pair<LONG, LONG>>* a, const std::vector<std::pair<LONG, LONG>>* b, F keep,
                  std::vector<std::pair<LONG, LONG>>& out) {
  out.clear();
  static const std::vector<std::pair<LONG, LONG>> kNone;
  const auto& A = a ? *a : kNone;
  const auto& B = b ? *b : kNone;
  std::size_t i = 0, j = 0;
  bool inA = false, inB = false;
  LONG x = 0;
  bool open = false;
  LONG start = 0;
  // Walk the sorted edges of both span lists.
  while (i < A.size() * 2 || j < B.size() * 2) {
    // Even positions are left edges, odd ones right edges. A finished list yields INT32_MAX so
    // that the other one runs on alone.
    LONG ea = i < A.size() * 2 ? (i % 2 ? A[i / 2].second : A[i / 2].first) : INT32_MAX;
    LONG eb = j < B.size() * 2 ? (j % 2 ? B[j / 2].second : B[j / 2].first) : INT32_MAX;
    x = std::min(ea, eb);
    // Edges at the same x are applied together before keep is asked, so a union of touching spans
    // never closes between them.
    if (ea == x) { inA = !(i % 2); ++i; }
    if (eb == x) { inB = !(j % 2); ++j; }
    bool k = keep(inA, inB);
    if (k && !open) { open = true; start = x; }
    else if (!k && open) {
      open = false;
      if (x > start) {
        // Spans that touch are joined, so equal areas give equal lists and Combine can compare
        // bands directly.
        if (!out.empty() && out.back().second == start) out.back().second = x;
        else out.emplace_back(start, x);
      }
    }
  }
}

}  // namespace

Region::Region(const RECT& r) {
  if (r.right > r.left && r.bottom > r.top) rects_.push_back(r);
  UpdateBounds();
}

// Compares the lists one by one. That is enough for regions made by Combine, which joins touching
// spans and equal bands.
bool Region::operator==(const Region& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (std::size_t i = 0; i < rects_.size(); ++i)
    if (!EqualRect(&rects_[i], &o.rects_[i])) return false;
  return true;
}

void Region::UpdateBounds() {
  if (rects_.empty()) { bounds_ = RECT{0, 0, 0, 0}; return; }
  // The top needs no search, since the first rectangle has the smallest one.
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  bounds_ = b;
}

bool Region::Contains(int x, int y) const {
  if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom) return false;
  for (const RECT& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Overlaps(const RECT& q) const {
  if (q.right <= q.left || q.bottom <= q.top) return false;
  for (const RECT& r : rects_) {
    // Later rectangles start no higher, so none of them can meet q. Touching edges do not count as
    // overlap.
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  auto keep = [op](bool x, bool y) {
    switch (op) {
      case Op::kUnion: return x || y;
      case Op::kIntersect: return x && y;
      case Op::kSubtract: return x && !y;
      case Op::kXor: return x != y;
    }
    return false;
  };
  std::vector<Band> A = Bands(a.rects_), B = Bands(b.rects_);
  std::vector<LONG> ys;
  ys.reserve((A.size() + B.size()) * 2);
  for (const Band& x : A) { ys.push_back(x.top); ys.push_back(x.bottom); }
  for (const Band& x : B) { ys.push_back(x.top); ys.push_back(x.bottom); }
  // Between two neighbouring values no band starts or ends, so each slice has one fixed set of
  // spans per operand.
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  std::size_t ia = 0, ib = 0;
  std::vector<std::pair<LONG, LONG>> spans, prev;
  LONG prevBottom = INT32_MIN;
  std::size_t prevStart = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    while (ia < A.size() && A[ia].bottom <= y0) ++ia;
    while (ib < B.size() && B[ib].bottom <= y0) ++ib;
    const auto* sa = (ia < A.size() && A[ia].top <= y0) ? &A[ia].spans : nullptr;
    const auto* sb = (ib < B.size() && B[ib].top <= y0) ? &B[ib].spans : nullptr;
    CombineSpans(sa, sb, keep, spans);
    // prevBottom stays behind here, so bands on either side of a gap are not joined.
    if (spans.empty()) continue;
    // Equal spans directly below the last band just extend it: 0 to 10 over 10 to 20 becomes one
    // rectangle from 0 to 20.
    if (prevBottom == y0 && spans == prev) {
      for (std::size_t i = prevStart; i < out.rects_.size(); ++i) out.rects_[i].bottom = y1;
    } else {
      prevStart = out.rects_.size();
      for (auto& s : spans) out.rects_.push_back(RECT{s.first, y0, s.second, y1});
      prev = spans;
    }
    prevBottom = y1;
  }
  out.UpdateBounds();
  return out;
}

Region Region::Union(const Region& o) const {
  if (o.IsEmpty()) return *this;
  if (IsEmpty()) return o;
  return Combine(*this, o, Op::kUnion);
}
Region Region::Intersect(const Region& o) const {
  if (IsEmpty() || o.IsEmpty()) return Region();
  // A single rectangle takes the shorter path, which may avoid the band sweep.
  if (o.rects_.size() == 1) return Intersect(o.rects_.front());
  return Combine(*this, o, Op::kIntersect);
}
Region Region::Subtract(const Region& o) const {
  if (IsEmpty() || o.IsEmpty()) return *this;
  return Combine(*this, o, Op::kSubtract);
}
Region Region::Xor(const Region& o) const { return Combine(*this, o, Op::kXor); }

Region Region::Intersect(const RECT& q) const {
  Region out;
  if (q.right <= q.left || q.bottom <= q.top) return out;
  // If the two don't meet, the corners come out inverted and the constructor makes an empty
  // region.
  if (rects_.size() == 1) return Region(RECT{std::max(rects_[0].left, q.left), std::max(rects_[0].top, q.top),
                                             std::min(rects_[0].right, q.right), std::min(rects_[0].bottom, q.bottom)});
  return Combine(*this, Region(q), Op::kIntersect);
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) OffsetRect(&r, dx, dy);
  // Shifting keeps the order, so only the bounds must follow; an empty region keeps its zero
  // bounds.
  if (!rects_.empty()) OffsetRect(&bounds_, dx, dy);
}

Region Region::FromRects(const std::vector<RECT>& rects) {
  Region out;
  // Adding one at a time lets the input overlap and come in any order; empty rectangles add
  // nothing.
  for (const RECT& r : rects) out = out.Union(Region(r));
  return out;
}

}  // namespace mfc
