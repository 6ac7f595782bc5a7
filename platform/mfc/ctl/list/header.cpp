// The column header ("SysHeader32"): items with widths, texts and formats,
// the layout question of its parent, hit tests, divider tracking, clicks,
// and classic painting with custom and owner draw.
#include <algorithm>

#include "list_internal.h"

namespace mfc::ctl::list {
namespace {

constexpr int kDividerZone = 4;  // pixels either side of a divider that grab it
// Blank space at each side of an item, before image, text or sort arrow are placed.
constexpr int kTextPad = 6;
constexpr int kSortArrow = 12;

struct CdRec {
  NMCUSTOMDRAW nmcd;
};

// The state behind one header window. Messages enter through Proc, and changes are reported to the
// parent through Notify. A handler there may delete columns or destroy the header, so code that
// goes on after a notification tests Dead() and Valid() again before using an index.
class Header : public Control {
 public:
  explicit Header(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;
  const std::vector<HeaderColumn>& Columns() const { return cols_; }
  int Height() const;

 private:
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(cols_.size()); }
  RECT ItemRect(int i) const;
  int Hit(POINT p, UINT* flags) const;
  void Fill(HeaderColumn& c, const HDITEM& it);
  void Read(const HeaderColumn& c, HDITEM* it) const;
  // HDN_ITEMCHANGING, the change, HDN_ITEMCHANGED; false when refused.
  bool Change(int i, const HDITEM& it);
  LRESULT Notify(UINT code, int item, int button, HDITEM* it);
  void Changed();
  void Paint(HDC dc, const RECT& paint);
  void PaintItem(HDC dc, int i, const RECT& r);
  void EndTrack(bool apply);

  // The position in this vector is both the item index and the order on screen.
  std::vector<HeaderColumn> cols_;
  HFONT font_ = nullptr;
  HIMAGELIST images_ = nullptr;
  // divider tracking
  int track_ = -1;
  // Mouse x and column width when the drag began, and the last width the parent accepted.
  int trackX_ = 0, trackW_ = 0, trackNow_ = 0;
  // a pressed item
  int press_ = -1;
  // Whether the mouse is over the pressed item; it draws sunken, and a release counts as a click,
  // only while this is true.
  bool pressIn_ = false;
};

// A hidden header has height 0 and so takes no room in HDM_LAYOUT. A 13 pixel font gives 19.
int Header::Height() const {
  if (::GetWindowLong(hwnd, GWL_STYLE) & HDS_HIDDEN) return 0;
  return FontHeight(DrawFont(font_)) + 6;
}

// The left edge is the sum of the widths before i, with negative widths counted as 0: widths 100,
// 0, 50 give 0 to 100, 100 to 100 and 100 to 150. i must not exceed the column count, because the
// loop reads each column below it.
RECT Header::ItemRect(int i) const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  int x = 0;
  for (int k = 0; k < i; ++k) x += std::max(0, cols_[static_cast<std::size_t>(k)].cxy);
  const int w = Valid(i) ? std::max(0, cols_[static_cast<std::size_t>(i)].cxy) : 0;
  return RECT{x, 0, x + w, cl.bottom};
}

int Header::Hit(POINT p, UINT* flags) const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  UINT f = 0;
  if (p.x < 0) f |= HHT_TOLEFT;
  if (p.x >= cl.right) f |= HHT_TORIGHT;
  if (p.y < 0) f |= HHT_ABOVE;
  if (p.y >= cl.bottom) f |= HHT_BELOW;
  // Outside the client area flags can combine, such as above and left, and no column is reported.
  if (f) {
    *flags = f;
    return -1;
  }
  // Dividers first, the last column's first, so that a zero-width column
  // can be opened again.
  for (int i = static_cast<int>(cols_.size()) - 1; i >= 0; --i) {
    // With widths 100, 0, 50 and x at 98, column 2 ends at 150 and does not match; column 1 ends
    // at 100, so its zone of 96 to 103 does. Its width is 0, hence HHT_ONDIVOPEN.
    const RECT r = ItemRect(i);
    if (p.x >= r.right - kDividerZone && p.x < r.right + kDividerZone) {
      *flags = cols_[static_cast<std::size_t>(i)].cxy <= 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
      return i;
    }
  }
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i) {
    const RECT r = ItemRect(i);
    if (p.x >= r.left && p.x < r.right) {
      *flags = HHT_ONHEADER;
      return i;
    }
  }
  *flags = HHT_NOWHERE;
  return -1;
}

// Copies only the fields named in the mask, so a partial HDITEM leaves the rest of the column
// alone. A text callback is stored as empty text.
void Header::Fill(HeaderColumn& c, const HDITEM& it) {
  if (it.mask & HDI_WIDTH) c.cxy = it.cxy;
  if (it.mask & HDI_TEXT) c.text = (it.pszText && it.pszText != LPSTR_TEXTCALLBACK) ? it.pszText : "";
  if (it.mask & HDI_FORMAT) c.fmt = it.fmt;
  if (it.mask & HDI_LPARAM) c.lParam = it.lParam;
  if (it.mask & HDI_IMAGE) c.image = it.iImage;
  if (it.mask & HDI_BITMAP) c.bitmap = it.hbm;
}

// c has to be an element of cols_ itself, not a copy: the order is worked out from its address.
// Text goes into the caller's buffer, limited by cchTextMax.
void Header::Read(const HeaderColumn& c, HDITEM* it) const {
  if (it->mask & HDI_WIDTH) it->cxy = c.cxy;
  if ((it->mask & HDI_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK)
    CopyText(c.text, it->pszText, it->cchTextMax);
  if (it->mask & HDI_FORMAT) it->fmt = c.fmt;
  if (it->mask & HDI_LPARAM) it->lParam = c.lParam;
  if (it->mask & HDI_IMAGE) it->iImage = c.image;
  if (it->mask & HDI_BITMAP) it->hbm = c.bitmap;
  if (it->mask & HDI_ORDER) it->iOrder = static_cast<int>(&c - cols_.data());
}

// Returns the parent's answer. Callers take nonzero as a refusal for HDN_ITEMCHANGING,
// HDN_BEGINTRACK and HDN_TRACK.
LRESULT Header::Notify(UINT code, int item, int button, HDITEM* it) {
  NMHEADER nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = it;
  return NotifyNotify(hwnd, &nm.hdr, code);
}

void Header::Changed() {
  ::InvalidateRect(hwnd, nullptr, TRUE);
  HeaderChanged(::GetParent(hwnd));
}

bool Header::Change(int i, const HDITEM& it) {
  // The parent gets a copy, and the column is filled from the original, so edits a handler makes
  // to pitem do not reach the column.
  HDITEM copy = it;
  if (Notify(HDN_ITEMCHANGING, i, 0, &copy)) return false;
  // The handler may have destroyed the header or removed the column.
  if (Dead() || !Valid(i)) return false;
  Fill(cols_[static_cast<std::size_t>(i)], it);
  Changed();
  // True even then, because the change itself was made.
  if (Dead()) return true;
  copy = it;
  Notify(HDN_ITEMCHANGED, i, 0, &copy);
  return true;
}

// Ends a divider drag, with apply false when it is cancelled. HDN_ENDTRACK is sent either way.
void Header::EndTrack(bool apply) {
  if (track_ < 0) return;
  const int i = track_;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That handler would
  // otherwise come back in here and notify twice.
  track_ = -1;
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  HDITEM it{};
  it.mask = HDI_WIDTH;
  it.cxy = trackNow_;
  Notify(HDN_ENDTRACK, i, 0, &it);
  if (Dead() || !apply || !Valid(i)) return;
  // With HDS_FULLDRAG the mouse moves have already applied each width; without it the column
  // changes once, here.
  if (!(::GetWindowLong(hwnd, GWL_STYLE) & HDS_FULLDRAG) && cols_[static_cast<std::size_t>(i)].cxy != trackNow_) {
    it.cxy = trackNow_;
    Change(i, it);
  }
}

// Space is handed out from the outside in: padding, image on the left, arrow on the right, and
// text in what is left. For a sorted item from 0 to 100 the text may use 6 to 82 and the arrow is
// centred at 88.
void Header::PaintItem(HDC dc, int i, const RECT& r) {
  const HeaderColumn& c = cols_[static_cast<std::size_t>(i)];
  const bool pressed = press_ == i && pressIn_;
  RECT face = r;
  ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  RECT t = r;
  t.left += kTextPad;
  t.right -= kTextPad;
  if (pressed) ::OffsetRect(&t, 1, 1);
  if ((c.fmt & HDF_IMAGE) && images_ && c.image >= 0) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images_, &cx, &cy);
    ::ImageList_Draw(images_, c.image, dc, t.left, t.top + (t.bottom - t.top - cy) / 2, ILD_TRANSPARENT);
    t.left += cx + 2;
  }
  const bool sorted = (c.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
  if (sorted) t.right -= kSortArrow;
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  if ((c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) fmt |= DT_RIGHT;
  else if ((c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) fmt |= DT_CENTER;
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  if (t.right > t.left && !c.text.empty()) ::DrawText(dc, c.text.data(), static_cast<int>(c.text.size()), &t, fmt);
  if (sorted && t.right + kSortArrow <= r.right) {
    // A small triangle pointing up (ascending) or down.
    const int cx = t.right + kSortArrow / 2, cy = (r.top + r.bottom) / 2;
    POINT pts[3];
    if (c.fmt & HDF_SORTUP) {
      pts[0] = POINT{cx - 4, cy + 2};
      pts[1] = POINT{cx + 4, cy + 2};
      pts[2] = POINT{cx, cy - 2};
    } else {
      pts[0] = POINT{cx - 4, cy - 2};
      pts[1] = POINT{cx + 4, cy - 2};
      pts[2] = POINT{cx, cy + 2};
    }
    // A system brush belongs to Windows and must not be deleted. The null pen leaves the triangle
    // without an outline.
    HBRUSH br = ::GetSysColorBrush(COLOR_3DSHADOW);
    HGDIOBJ ob = ::SelectObject(dc, br);
    HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::Polygon(dc, pts, 3);
    ::SelectObject(dc, op);
    ::SelectObject(dc, ob);
  }
}

// Draws the columns that meet the paint rectangle, asking the parent about each one if it wants
// custom draw.
void Header::Paint(HDC dc, const RECT& paint) {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
  ::SetBkMode(dc, TRANSPARENT);
  CustomDraw cd(hwnd, dc);
  CdRec rec{};
  cd.Begin(&rec, cl);
  if (Dead()) return;
  int right = 0;
  for (int i = 0; i < static_cast<int>(cols_.size()); ++i) {
    const RECT r = ItemRect(i);
    // Noted before the skip below, so the filler starts in the right place even when the last
    // columns are not drawn.
    right = r.right;
    RECT x{};
    if (r.right <= r.left || !::IntersectRect(&x, &r, &paint)) continue;
    const HeaderColumn& c = cols_[static_cast<std::size_t>(i)];
    const UINT state = (press_ == i && pressIn_) ? CDIS_SELECTED : 0;
    LRESULT ir = CDRF_DODEFAULT;
    if (cd.WantsItems()) {
      ir = cd.Item(&rec, CDDS_ITEMPREPAINT, r, static_cast<DWORD_PTR>(i), state, c.lParam);
      if (Dead()) return;
      // Undoes a font a handler selected for an earlier item, unless this item has just chosen its
      // own.
      if (!(ir & CDRF_NEWFONT)) ::SelectObject(dc, DrawFont(font_));
    }
    if (!(ir & CDRF_SKIPDEFAULT)) {
      if (c.fmt & HDF_OWNERDRAW) {
        SendDrawItem(hwnd, ODT_HEADER, static_cast<UINT>(i), state ? ODS_SELECTED : 0, dc, r,
                     static_cast<ULONG_PTR>(c.lParam));
        if (Dead()) return;
      } else {
        PaintItem(dc, i, r);
      }
    }
    if (ir & CDRF_NOTIFYPOSTPAINT) {
      cd.Item(&rec, CDDS_ITEMPOSTPAINT, r, static_cast<DWORD_PTR>(i), state, c.lParam);
      if (Dead()) return;
    }
  }
  // The filler runs 2 pixels past the client edge, which pushes its right border out of sight.
  if (right < cl.right) {
    // The space after the last column looks like an empty column.
    RECT rest{right, 0, cl.right + 2, cl.bottom};
    ::DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  cd.End(&rec, cl);
  ::SelectObject(dc, oldFont);
}

LRESULT Header::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(cols_.size());
    case HDM_INSERTITEM: {
      auto* it = reinterpret_cast<HDITEM*>(lp);
      if (!it) return -1;
      // An index past the end appends.
      const int i = std::clamp<int>(static_cast<int>(wp), 0, static_cast<int>(cols_.size()));
      HeaderColumn c;
      Fill(c, *it);
      cols_.insert(cols_.begin() + i, c);
      Changed();
      return i;
    }
    case HDM_DELETEITEM: {
      const int i = static_cast<int>(wp);
      if (!Valid(i)) return FALSE;
      cols_.erase(cols_.begin() + i);
      if (press_ == i) press_ = -1;
      // The column is already gone and i may name the next one, so the tracked width must not be
      // applied.
      if (track_ == i) EndTrack(false);
      Changed();
      return TRUE;
    }
    case HDM_GETITEM: {
      auto* it = reinterpret_cast<HDITEM*>(lp);
      const int i = static_cast<int>(wp);
      if (!it || !Valid(i)) return FALSE;
      Read(cols_[static_cast<std::size_t>(i)], it);
      return TRUE;
    }
    case HDM_SETITEM: {
      auto* it = reinterpret_cast<HDITEM*>(lp);
      const int i = static_cast<int>(wp);
      if (!it || !Valid(i)) return FALSE;
      return Change(i, *it) ? TRUE : FALSE;
    }
    // Only fills in the WINDOWPOS; moving the window is left to the sender. For 0,0,200,100 and
    // height 19 the header gets 0,0 with 200 by 19, and prc->top becomes 19 for the content below.
    case HDM_LAYOUT: {
      auto* l = reinterpret_cast<HDLAYOUT*>(lp);
      if (!l || !l->prc || !l->pwpos) return FALSE;
      const int h = Height();
      l->pwpos->hwnd = hwnd;
      l->pwpos->hwndInsertAfter = nullptr;
      l->pwpos->x = l->prc->left;
      l->pwpos->y = l->prc->top;
      l->pwpos->cx = l->prc->right - l->prc->left;
      l->pwpos->cy = h;
      l->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      l->prc->top += h;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* ht = reinterpret_cast<HDHITTESTINFO*>(lp);
      if (!ht) return -1;
      ht->iItem = Hit(ht->pt, &ht->flags);
      return ht->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      const int i = static_cast<int>(wp);
      if (!r || !Valid(i)) return FALSE;
      *r = ItemRect(i);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = images_;
      images_ = reinterpret_cast<HIMAGELIST>(lp);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
    case HDM_ORDERTOINDEX: return Valid(static_cast<int>(wp)) ? static_cast<LRESULT>(wp) : -1;
    case HDM_GETORDERARRAY: {
      auto* order = reinterpret_cast<int*>(lp);
      // wParam is the number of entries in the caller's array, so a short one is refused before
      // anything is written.
      if (!order || static_cast<std::size_t>(wp) < cols_.size()) return FALSE;
      for (std::size_t i = 0; i < cols_.size(); ++i) order[i] = static_cast<int>(i);
      return TRUE;
    }
    case HDM_SETORDERARRAY: return FALSE;  // columns keep their index order
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      if (LOWORD(static_cast<DWORD_PTR>(lp))) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND: return 1;  // painting covers every pixel
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd, msg, wp, [this](HDC dc, const RECT& r) { Paint(dc, r); });
    case WM_SIZE: ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETCURSOR: {
      if (LOWORD(static_cast<DWORD_PTR>(lp)) == HTCLIENT) {
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(hwnd, &p);
        UINT f = 0;
        if (Hit(p, &f) >= 0 && (f & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
          ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
          return TRUE;
        }
      }
      break;
    }
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT f = 0;
      const int i = Hit(p, &f);
      if (i < 0) return 0;
      if (f & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        HDITEM it{};
        it.mask = HDI_WIDTH;
        it.cxy = cols_[static_cast<std::size_t>(i)].cxy;
        // Asked before any state is set, so a refusal leaves nothing to undo.
        if (Notify(HDN_BEGINTRACK, i, 0, &it) || Dead() || !Valid(i)) return 0;
        track_ = i;
        trackX_ = p.x;
        // Read again, since the handler may have changed the width.
        trackW_ = trackNow_ = cols_[static_cast<std::size_t>(i)].cxy;
        ::SetCapture(hwnd);
        return 0;
      }
      // Without HDS_BUTTONS an item is not pressed, so no HDN_ITEMCLICK follows.
      if (::GetWindowLong(hwnd, GWL_STYLE) & HDS_BUTTONS) {
        press_ = i;
        pressIn_ = true;
        ::SetCapture(hwnd);
        RECT r = ItemRect(i);
        ::InvalidateRect(hwnd, &r, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (track_ >= 0) {
        // Measured from the start of the drag, not from the last move, so clamping causes no
        // drift. Starting at x 300 with width 100, x 270 gives 70 and x 150 gives 0.
        const int w = std::max(0, trackW_ + p.x - trackX_);
        if (w == trackNow_) return 0;
        HDITEM it{};
        it.mask = HDI_WIDTH;
        it.cxy = w;
        const int i = track_;
        if (Notify(HDN_TRACK, i, 0, &it)) {
          if (!Dead()) EndTrack(false);
          return 0;
        }
        // The handler may have ended this drag or started another.
        if (Dead() || track_ != i) return 0;
        trackNow_ = w;
        if (::GetWindowLong(hwnd, GWL_STYLE) & HDS_FULLDRAG) Change(i, it);
        return 0;
      }
      if (press_ >= 0) {
        const RECT r = ItemRect(press_);
        const bool in = ::PtInRect(&r, p) != 0;
        if (in != pressIn_) {
          pressIn_ = in;
          ::InvalidateRect(hwnd, &r, TRUE);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (track_ >= 0) {
        EndTrack(true);
        return 0;
      }
      if (press_ >= 0) {
        const int i = press_;
        const bool in = pressIn_;
        // Reset before the capture is released, so the WM_CAPTURECHANGED that follows finds
        // nothing to cancel; i and in keep what the click needs.
        press_ = -1;
        pressIn_ = false;
        if (::GetCapture() == hwnd) ::ReleaseCapture();
        RECT r = ItemRect(i);
        ::InvalidateRect(hwnd, &r, TRUE);
        if (in && Valid(i)) Notify(HDN_ITEMCLICK, i, 0, nullptr);
      }
      return 0;
    }
    // Comes in place of a second WM_LBUTTONDOWN, so a double click on a divider does not start
    // another drag.
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      UINT f = 0;
      const int i = Hit(p, &f);
      if (i < 0) return 0;
      if (f & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) Notify(HDN_DIVIDERDBLCLICK, i, 0, nullptr);
      else Notify(HDN_ITEMDBLCLICK, i, 0, nullptr);
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR nm{};
      if (NotifyNotify(hwnd, &nm, NM_RCLICK) || Dead()) return 0;
      break;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lp) == hwnd) break;
      if (track_ >= 0) EndTrack(false);
      if (press_ >= 0) {
        // The rectangle is taken while press_ still names the item.
        RECT r = ItemRect(press_);
        press_ = -1;
        pressIn_ = false;
        ::InvalidateRect(hwnd, &r, TRUE);
      }
      // For WM_CAPTURECHANGED the capture has already gone to another window and is left there.
      if (msg == WM_CANCELMODE && ::GetCapture() == hwnd) ::ReleaseCapture();
      return 0;
    default: break;
  }
  return Default(msg, wp, lp);
}

LRESULT CALLBACK HeaderProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, &MakeControl<Header>); }

}  // namespace

// Null if the window has no Header state. The pointer shows the live list, so element references
// do not outlast an insert or delete.
const std::vector<HeaderColumn>* HeaderColumns(HWND header) {
  auto* h = StateAs<Header>(header);
  return h ? &h->Columns() : nullptr;
}

// 0 without a header, so the result can serve directly as an offset.
int HeaderHeight(HWND header) {
  auto* h = StateAs<Header>(header);
  return h ? h->Height() : 0;
}

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, which Proc relies on for dividers.
void RegisterHeaderClass() { RegisterControlClass(WC_HEADER, CS_DBLCLKS | CS_GLOBALCLASS, HeaderProc); }

}  // namespace mfc::ctl::list
