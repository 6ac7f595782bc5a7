// The scroll-bar model: values, geometry, hit test, painting and the mouse.
#include <algorithm>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {

namespace {
// Keeps a scroll bar's values and turns them into pixels and back. Set keeps range, page and
// position consistent, Lay derives the rectangles from them, and hit testing, painting and
// dragging all build on Lay, so what is drawn and what is clicked agree. A press runs through
// Press, then Move or Repeat, then Release, sharing pressed_, over_ and, for the thumb, tracking_,
// track_ and grab_. Actions leave through the report callback and do not alter pos_, which the
// owner updates through Set.
constexpr int kMinThumb = 8;
int Len(const RECT& r, bool v) { return v ? r.bottom - r.top : r.right - r.left; }
int Start(const RECT& r, bool v) { return v ? r.top : r.left; }
}  // namespace

// Highest position at which the last page still fits: range 0 to 100 with page 10 gives 100 - 9 =
// 91. A page of 0 or 1 allows max_ itself. The result is never below min_, which the clamps in Set
// rely on.
int ScrollBarModel::MaxPos() const {
  const long long m = static_cast<long long>(max_) - std::max<long long>(static_cast<long long>(page_) - 1, 0);
  return static_cast<int>(std::max<long long>(min_, m));
}

int ScrollBarModel::Set(const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    min_ = si.nMin;
    // A maximum below the minimum collapses the range to the single value nMin.
    max_ = std::max(si.nMin, si.nMax);
  }
  // Counts both ends, so 0 to 100 spans 101. The wide type is needed because a full int range does
  // not fit in 32 bits.
  const unsigned long long span = static_cast<unsigned long long>(static_cast<long long>(max_) - min_) + 1;
  if (si.fMask & SIF_PAGE) page_ = si.nPage;
  // Checked even when only the range changed, since a smaller range may no longer hold the old
  // page. This and the position clamp must follow the range update.
  if (page_ > span) page_ = static_cast<UINT>(span);
  if (si.fMask & SIF_POS) pos_ = si.nPos;
  pos_ = std::clamp(pos_, min_, MaxPos());
  // A drag in progress must also stay inside the new limits, or Release could report a position
  // out of range.
  if (tracking_) track_ = std::clamp(track_, min_, MaxPos());
  return pos_;
}

void ScrollBarModel::Get(SCROLLINFO* si) const {
  if (si->fMask & SIF_RANGE) {
    si->nMin = min_;
    si->nMax = max_;
  }
  if (si->fMask & SIF_PAGE) si->nPage = page_;
  if (si->fMask & SIF_POS) si->nPos = pos_;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = TrackPos();
}

// Computes arrows, shaft and thumb for the rectangle r. The thumb stays empty when there is
// nothing to scroll or no room for it, and callers test for that.
ScrollBarModel::Layout ScrollBarModel::Lay(const RECT& r) const {
  Layout l{};
  const bool v = vertical_;
  const int len = Len(r, v);
  // Each arrow gets at most half the length, so they never overlap: a bar 20 pixels long with
  // 17-pixel arrows gets two of 10 and an empty shaft.
  const int arrow = std::min(v ? ::GetSystemMetrics(SM_CYVSCROLL) : ::GetSystemMetrics(SM_CXHSCROLL), len / 2);
  if (v) {
    l.up = RECT{r.left, r.top, r.right, r.top + arrow};
    l.down = RECT{r.left, r.bottom - arrow, r.right, r.bottom};
    l.shaft = RECT{r.left, r.top + arrow, r.right, r.bottom - arrow};
  } else {
    l.up = RECT{r.left, r.top, r.left + arrow, r.bottom};
    l.down = RECT{r.right - arrow, r.top, r.right, r.bottom};
    l.shaft = RECT{r.left + arrow, r.top, r.right - arrow, r.bottom};
  }
  const int shaft = Len(l.shaft, v);
  if (!Scrollable() || shaft <= 0) return l;
  // The thumb's share of the shaft equals the page's share of the range: shaft 200, page 10 and
  // range 0 to 99 give 200 * 10 / 100 = 20 pixels. Without a page the system thumb size is used.
  int thumb = page_ == 0 ? (v ? ::GetSystemMetrics(SM_CYVTHUMB) : ::GetSystemMetrics(SM_CXHTHUMB))
                         : static_cast<int>(static_cast<long long>(shaft) * page_ /
                                            (static_cast<long long>(max_) - min_ + 1));
  thumb = std::max(thumb, kMinThumb);
  if (thumb > shaft) return l;
  const int range = MaxPos() - min_;
  const int at = TrackPos() - min_;
  // Scales the position onto the free space beside the thumb. In the same example 180 pixels are
  // free and positions run from 0 to 90, so position 45 lands at offset 90.
  const int off = range > 0 ? static_cast<int>(static_cast<long long>(shaft - thumb) * at / range) : 0;
  const int s = Start(l.shaft, v) + off;
  l.thumb = v ? RECT{r.left, s, r.right, s + thumb} : RECT{s, r.top, s + thumb, r.bottom};
  return l;
}

ScrollBarModel::Part ScrollBarModel::HitTest(const RECT& r, POINT p) const {
  if (!::PtInRect(&r, p)) return kNone;
  const Layout l = Lay(r);
  if (::PtInRect(&l.up, p)) return kLineUp;
  if (::PtInRect(&l.down, p)) return kLineDown;
  // Without a thumb there is no boundary between paging up and paging down, so the shaft does not
  // respond.
  if (::IsRectEmpty(&l.thumb)) return kNone;
  if (::PtInRect(&l.thumb, p)) return kThumb;
  const int c = vertical_ ? p.y : p.x;
  return c < Start(l.thumb, vertical_) ? kPageUp : kPageDown;
}

// Inverse of the offset step in Lay: finds the position for a wanted thumb start, limited to the
// shaft so that dragging past an end stops there.
int ScrollBarModel::PosAt(const RECT& r, int thumbStart) const {
  const Layout l = Lay(r);
  const int shaft = Len(l.shaft, vertical_);
  const int thumb = Len(l.thumb, vertical_);
  const int room = shaft - thumb;
  const int range = MaxPos() - min_;
  if (room <= 0 || range <= 0) return min_;
  const int off = std::clamp(thumbStart - Start(l.shaft, vertical_), 0, room);
  // Adding room / 2 rounds to the nearest position: offset 45 with range 90 and room 180 gives
  // (4050 + 90) / 180 = 23, where plain division would give 22.
  const long long p = min_ + (static_cast<long long>(off) * range + room / 2) / room;
  return static_cast<int>(std::clamp<long long>(p, min_, MaxPos()));
}

void ScrollBarModel::Paint(HDC dc, const RECT& r, HBRUSH shaft, Part pressed, bool enabled) const {
  const Layout l = Lay(r);
  const bool live = enabled && Scrollable();
  RECT up = l.up, down = l.down;
  UINT su = vertical_ ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
  UINT sd = vertical_ ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  if (!live || (arrows_ & ESB_DISABLE_LTUP)) su |= DFCS_INACTIVE;
  if (!live || (arrows_ & ESB_DISABLE_RTDN)) sd |= DFCS_INACTIVE;
  // The pushed look shows only while the pointer is over the pressed arrow, matching when repeats
  // are sent.
  if (pressed == kLineUp && over_) su |= DFCS_PUSHED | DFCS_FLAT;
  if (pressed == kLineDown && over_) sd |= DFCS_PUSHED | DFCS_FLAT;
  if (!::IsRectEmpty(&up)) ::DrawFrameControl(dc, &up, DFC_SCROLL, su);
  if (!::IsRectEmpty(&down)) ::DrawFrameControl(dc, &down, DFC_SCROLL, sd);
  if (::IsRectEmpty(&l.shaft)) return;
  ::FillRect(dc, &l.shaft, shaft ? shaft : ::GetSysColorBrush(COLOR_SCROLLBAR));
  if (!live || ::IsRectEmpty(&l.thumb)) return;
  // Darkens the shaft between the thumb and the arrow on the pressed side while a page press is
  // held.
  if ((pressed == kPageUp || pressed == kPageDown) && over_) {
    RECT part = l.shaft;
    if (vertical_) {
      if (pressed == kPageUp) part.bottom = l.thumb.top;
      else part.top = l.thumb.bottom;
    } else {
      if (pressed == kPageUp) part.right = l.thumb.left;
      else part.left = l.thumb.right;
    }
    ::FillRect(dc, &part, ::GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  RECT t = l.thumb;
  ::DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

ScrollBarModel::Part ScrollBarModel::Press(const RECT& r, POINT p, const Report& report) {
  const Part part = HitTest(r, p);
  pressed_ = part;
  over_ = true;
  switch (part) {
    case kThumb: {
      const Layout l = Lay(r);
      tracking_ = true;
      track_ = pos_;
      // Remembers how far into the thumb it was grabbed; otherwise its start would jump to the
      // pointer on the first move.
      grab_ = (vertical_ ? p.y : p.x) - Start(l.thumb, vertical_);
      break;
    }
    default: ReportHeld(report); break;
  }
  return part;
}

void ScrollBarModel::Move(const RECT& r, POINT p, const Report& report) {
  if (tracking_) {
    const int np = PosAt(r, (vertical_ ? p.y : p.x) - grab_);
    // Several pixels can map to one position, so the parent hears of a drag only when the position
    // really changes.
    if (np != track_) {
      track_ = np;
      report(SB_THUMBTRACK, track_);
    }
    return;
  }
  if (pressed_ != kNone) over_ = HitTest(r, p) == pressed_;
}

void ScrollBarModel::Repeat(const RECT& r, POINT p, const Report& report) {
  if (pressed_ == kNone || pressed_ == kThumb) return;
  // Tested again on each tick because the thumb moves as the owner scrolls. Once it reaches the
  // pointer the hit becomes kThumb and paging stops.
  over_ = HitTest(r, p) == pressed_;
  if (over_) ReportHeld(report);
}

// Disabled arrows stay silent here, but page presses are still reported.
void ScrollBarModel::ReportHeld(const Report& report) const {
  switch (pressed_) {
    case kLineUp:
      if (!(arrows_ & ESB_DISABLE_LTUP)) report(SB_LINEUP, 0);
      break;
    case kLineDown:
      if (!(arrows_ & ESB_DISABLE_RTDN)) report(SB_LINEDOWN, 0);
      break;
    case kPageUp: report(SB_PAGEUP, 0); break;
    case kPageDown: report(SB_PAGEDOWN, 0); break;
    default: break;
  }
}

void ScrollBarModel::Release(const Report& report) {
  const Part was = pressed_;
  const bool tracked = tracking_;
  const int at = track_;
  // State is copied and cleared before reporting, because the callback can lead back into this
  // model; a nested Release then finds kNone and returns without reporting twice.
  pressed_ = kNone;
  tracking_ = false;
  over_ = false;
  if (was == kNone) return;
  // The final thumb position comes before SB_ENDSCROLL, which closes each press that hit a part.
  if (tracked) report(SB_THUMBPOSITION, at);
  report(SB_ENDSCROLL, 0);
}

// Ends a press silently: unlike Release, it reports neither a final position nor SB_ENDSCROLL.
void ScrollBarModel::CancelPress() {
  pressed_ = kNone;
  tracking_ = false;
  over_ = false;
}

}  // namespace mfc::ctl
