// The list view's geometry and painting: row and column rectangles, the
// parts of an item and hit tests, the layout of the header and the scroll
// bars, scrolling, and classic painting of items and cells with custom and
// owner draw.
#include <algorithm>

#include "listview_internal.h"

namespace mfc::ctl::list::lv {

// ---- geometry ----

void ListView::MeasureRows() {
  // The font and the small icons each propose a height and the larger wins: a font 13 high and
  // icons 16 high both give 17 (13 + 4 and 16 + 1).
  int h = FontHeight(DrawFont(font_)) + 4;
  if (images_[LVSIL_SMALL]) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
    h = std::max(h, cy + 1);
  }
  if (Style() & LVS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTVIEW;
    mis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
    // The computed height goes out as the default, so an owner that ignores the message, or
    // answers 0, leaves it in force.
    mis.itemHeight = static_cast<UINT>(h);
    if (HWND p = NotifyTarget(hwnd)) ::SendMessage(p, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) h = static_cast<int>(mis.itemHeight);
  }
  // Row arithmetic divides by this height, so it must not drop below 1.
  rowH_ = std::max(1, h);
}

RECT ListView::ClientRect() const {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  return r;
}

// Counts whole rows: a client 200 high with a header of 20 and rows of 17 gives 180 / 17 = 10. A
// header taller than the client gives 0, so callers that need a page step raise it to 1
// themselves.
int ListView::PerPage(int clientH) const { return std::max(0, (clientH - HeaderH()) / RowHeight()); }
int ListView::PerPage() const { return PerPage(ClientRect().bottom); }

// The index is not checked, and a row above top_ simply gets a rectangle above the first shown
// row. With a header of 20, rows of 17 and top_ 5, row 7 spans 54 to 71.
RECT ListView::Bounds(int i) const {
  const int top = HeaderH() + (i - top_) * RowHeight();
  return RECT{-xOrigin_, top, -xOrigin_ + TotalWidth(), top + RowHeight()};
}

RECT ListView::SubRect(int i, int col) const {
  RECT r = Bounds(i);
  r.left = -xOrigin_ + ColLeft(col);
  r.right = r.left + Width(col);
  return r;
}

int ListView::StateWidth() const {
  if (images_[LVSIL_STATE]) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images_[LVSIL_STATE], &cx, &cy);
    return cx;
  }
  return (exStyle_ & LVS_EX_CHECKBOXES) ? kStateImage : 0;
}

int ListView::IconWidth() const {
  if (!images_[LVSIL_SMALL]) return 0;
  int cx = 0, cy = 0;
  ::ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
  return cx + 2;
}

// Item indents count small icon widths, so indent 2 with icons 16 wide is 32 pixels. Without a
// small image list there is no unit and the result is 0; negative indents also give 0.
int ListView::IndentWidth(int i) const {
  if (!Valid(i) || !images_[LVSIL_SMALL]) return 0;
  int cx = 0, cy = 0;
  ::ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
  return std::max(0, items_[static_cast<std::size_t>(i)].indent) * cx;
}

// The parts of a row: LVIR_BOUNDS the whole row, LVIR_ICON the image,
// LVIR_LABEL column 0 after the image, LVIR_SELECTBOUNDS image and label
// (the whole row with full-row selection).
RECT ListView::PartRect(int i, int code) const {
  RECT b = Bounds(i);
  if (code == LVIR_BOUNDS) return b;
  const RECT c0 = SubRect(i, 0);
  // Indent, state image and icon lie side by side, as in PaintCell. For a column from 0 to 100, no
  // indent, state width 16 and icon width 18, the icon part is 16 to 34 and the label 34 to 100.
  // In a column 10 wide both collapse to an empty rectangle at 10.
  const int iconLeft = c0.left + IndentWidth(i) + StateWidth();
  const int iconRight = std::min<int>(c0.right, iconLeft + IconWidth());
  if (code == LVIR_ICON) return RECT{std::min<int>(iconLeft, c0.right), b.top, iconRight, b.bottom};
  if (code == LVIR_LABEL) return RECT{iconRight, b.top, std::max<int>(iconRight, c0.right), b.bottom};
  if (exStyle_ & LVS_EX_FULLROWSELECT) return b;
  return RECT{std::min<int>(iconLeft, c0.right), b.top, std::max<int>(iconRight, c0.right), b.bottom};
}

// Expects a valid index. A label starting at 34 with text 50 wide ends at 34 + 50 + 4 = 88, or at
// the column's edge if that comes first.
int ListView::LabelTextRight(int i) const {
  const RECT lab = PartRect(i, LVIR_LABEL);
  const Item& it = items_[static_cast<std::size_t>(i)];
  const std::string& t = it.cells.empty() ? std::string() : it.cells[0].text;
  return std::min<int>(lab.right, lab.left + TextWidth(DrawFont(font_), t) + 2 * kLabelPad);
}

// Requires flags, while sub may be null. Points outside the client return -1 with combined
// direction bits, for example above and to the left at (-3, -3); points on the header, past the
// last row or right of the last column return -1 with LVHT_NOWHERE.
int ListView::HitTest(POINT p, UINT* flags, int* sub) const {
  const RECT cl = ClientRect();
  UINT f = 0;
  if (p.y < 0) f |= LVHT_ABOVE;
  if (p.y >= cl.bottom) f |= LVHT_BELOW;
  if (p.x < 0) f |= LVHT_TOLEFT;
  if (p.x >= cl.right) f |= LVHT_TORIGHT;
  if (sub) *sub = -1;
  if (f) {
    *flags = f;
    return -1;
  }
  *flags = LVHT_NOWHERE;
  if (p.y < HeaderH()) return -1;
  const int row = top_ + (p.y - HeaderH()) / RowHeight();
  // Columns are compared in content coordinates, whereas the icon test below uses client
  // coordinates, since PartRect has already subtracted xOrigin_.
  const int x = p.x + xOrigin_;
  if (row >= Count() || x >= TotalWidth()) return -1;
  int col = 0;
  while (col + 1 < Columns() && x >= ColLeft(col + 1)) ++col;
  if (sub) *sub = col;
  if (col > 0) {
    *flags = LVHT_ONITEMLABEL;
    return row;
  }
  const RECT icon = PartRect(row, LVIR_ICON);
  const int stateLeft = icon.left - StateWidth();
  if (StateWidth() > 0 && p.x >= stateLeft && p.x < icon.left) *flags = LVHT_ONITEMSTATEICON;
  else if (p.x >= icon.left && p.x < icon.right) *flags = LVHT_ONITEMICON;
  else *flags = LVHT_ONITEMLABEL;
  return row;
}

// ---- view ----

void ListView::Layout() {
  if (Dead() || bars_.Updating()) return;
  headerH_ = HeaderHeight(header_);
  const int rows = Count(), width = TotalWidth(), rowH = RowHeight(), headH = headerH_;
  // The callback computes the content for a given client size, and top_ and xOrigin_ go in by
  // address so the update can correct them. headerH_ is measured first because the page size
  // depends on it.
  bars_.Update(
      hwnd,
      [rows, width, rowH, headH](int cx, int cy) {
        FrameBars::Content c;
        c.vTotal = rows;
        c.vPage = std::max(0, (cy - headH) / rowH);
        c.hTotal = width;
        c.hPage = std::max(0, cx);
        return c;
      },
      (Style() & LVS_NOSCROLL) != 0, &top_, &xOrigin_);
  if (Dead() || !header_) return;
  // The header scrolls with the columns.
  RECT cl = ClientRect();
  // Starting the rectangle at -xOrigin_ shifts the header left and widens it by the same amount:
  // scrolled by 40 in a client 300 wide, it spans -40 to 300, which is 340 pixels.
  RECT rc{-xOrigin_, 0, cl.right, cl.bottom};
  WINDOWPOS wp{};
  HDLAYOUT hl{&rc, &wp};
  ::SendMessage(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
  // Rows begin at headerH_, so without a visible header it becomes 0 and the rows start at the
  // client's top edge.
  const bool show = (Style() & (LVS_NOCOLUMNHEADER | LVS_TYPEMASK)) == LVS_REPORT;
  headerH_ = show ? wp.cy : 0;
  ::SetWindowPos(header_, nullptr, wp.x, wp.y, wp.cx, wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Bounds the position from below and leaves further correction to Layout. The comparison therefore
// comes after Layout, so a request that ends at the old position neither repaints nor ends a label
// edit.
void ListView::ScrollTo(int top, int x) {
  const int oldTop = top_, oldX = xOrigin_;
  top_ = std::max(0, top);
  xOrigin_ = std::max(0, x);
  Layout();
  if (top_ != oldTop || xOrigin_ != oldX) {
    ::InvalidateRect(hwnd, nullptr, TRUE);
    if (edit_) EndEdit(false, true);
  }
}

// Scrolls as little as needed: upwards the row becomes the first, downwards the last whole one.
// With top_ 0, a page of 10 and row 20, the new top is 20 - 10 + 1 = 11, showing 11 to 20.
bool ListView::EnsureVisible(int i, bool partial) {
  if (!Valid(i)) return false;
  const int page = std::max(1, PerPage());
  if (i < top_) {
    ScrollTo(i, xOrigin_);
  } else if (i >= top_ + page) {
    // A row cut by the bottom edge counts when partial visibility is enough.
    const RECT b = Bounds(i);
    if (!(partial && b.top < ClientRect().bottom)) ScrollTo(i - page + 1, xOrigin_);
  }
  return true;
}

void ListView::InvalidateItem(int i) {
  if (!Valid(i)) return;
  RECT b = Bounds(i);
  RECT cl = ClientRect();
  b.left = 0;
  b.right = cl.right;
  ::InvalidateRect(hwnd, &b, TRUE);
}

void ListView::OnVScroll(UINT code) {
  int t = top_;
  if (!ScrollCodeTarget(code, top_, 1, std::max(1, PerPage()), Count(), bars_.Model(true), &t)) return;
  ScrollTo(t, xOrigin_);
}

void ListView::OnHScroll(UINT code) {
  const int line = std::max(1, FontAveWidth(DrawFont(font_)));
  const int page = std::max(1, static_cast<int>(ClientRect().right));
  int x = xOrigin_;
  if (!ScrollCodeTarget(code, xOrigin_, line, page, TotalWidth(), bars_.Model(false), &x)) return;
  ScrollTo(top_, x);
}

// ---- painting ----

void ListView::PaintCell(HDC dc, int i, int col, COLORREF text, COLORREF back, bool highlighted) {
  const RECT cell = SubRect(i, col);
  if (cell.right <= cell.left) return;
  const Item& it = items_[static_cast<std::size_t>(i)];
  const bool full = (exStyle_ & LVS_EX_FULLROWSELECT) != 0;
  const COLORREF hiBack = ::GetSysColor(focus_ ? COLOR_HIGHLIGHT : COLOR_3DFACE);
  const COLORREF hiText = ::GetSysColor(focus_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if (back != CLR_NONE) {
    HBRUSH b = ::CreateSolidBrush(back);
    ::FillRect(dc, &cell, b);
    ::DeleteObject(b);
  }
  if (highlighted && full) {
    HBRUSH b = ::CreateSolidBrush(hiBack);
    ::FillRect(dc, &cell, b);
    ::DeleteObject(b);
  }
  // Fetching the text can end with the control dead or the row deleted, so both are checked before
  // anything more is drawn.
  const std::string t = Text(i, col);
  if (Dead() || !Valid(i)) return;
  const int h = cell.bottom - cell.top;
  RECT tr = cell;
  if (col == 0) {
    int x = cell.left + IndentWidth(i);
    const int sw = StateWidth();
    // The state image number is 1-based and 0 means none: a state of 0x2000 gives 2, which is
    // image 1 in the list or a checked box.
    const UINT img = (it.state & LVIS_STATEIMAGEMASK) >> 12;
    if (sw > 0 && img > 0) {
      if (images_[LVSIL_STATE]) {
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(images_[LVSIL_STATE], &cx, &cy);
        ::ImageList_Draw(images_[LVSIL_STATE], static_cast<int>(img) - 1, dc, x, cell.top + (h - cy) / 2, ILD_TRANSPARENT);
      } else {
        RECT box{x + 2, cell.top + (h - 12) / 2, x + 14, cell.top + (h - 12) / 2 + 12};
        ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (img == 2 ? DFCS_CHECKED : 0));
      }
    }
    // The room is used up even when no state image is drawn, so the labels of different rows stay
    // aligned.
    x += sw;
    if (images_[LVSIL_SMALL] && it.cells[0].image >= 0) {
      int cx = 0, cy = 0;
      ::ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
      ::ImageList_Draw(images_[LVSIL_SMALL], it.cells[0].image, dc, x + 1, cell.top + (h - cy) / 2,
                       (highlighted && focus_) ? ILD_SELECTED : ILD_TRANSPARENT);
    }
    x += IconWidth();
    tr.left = x;
    if (highlighted && !full) {
      RECT sel{x, cell.top, std::min<int>(cell.right, x + TextWidth(DrawFont(font_), t) + 2 * kLabelPad), cell.bottom};
      HBRUSH b = ::CreateSolidBrush(hiBack);
      ::FillRect(dc, &sel, b);
      ::DeleteObject(b);
    }
    tr.left += kLabelPad;
    tr.right -= kLabelPad;
  } else {
    if ((exStyle_ & LVS_EX_SUBITEMIMAGES) && images_[LVSIL_SMALL] && col < static_cast<int>(it.cells.size()) &&
        it.cells[static_cast<std::size_t>(col)].image >= 0) {
      int cx = 0, cy = 0;
      ::ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
      ::ImageList_Draw(images_[LVSIL_SMALL], it.cells[static_cast<std::size_t>(col)].image, dc, cell.left + 2,
                       cell.top + (h - cy) / 2, ILD_TRANSPARENT);
      tr.left += cx + 2;
    }
    tr.left += kSubPad;
    tr.right -= kSubPad;
  }
  if (t.empty() || tr.right <= tr.left) return;
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  const int j = ColumnFormat(col);
  if (col > 0 && j == LVCFMT_RIGHT) fmt |= DT_RIGHT;
  else if (col > 0 && j == LVCFMT_CENTER) fmt |= DT_CENTER;
  ::SetTextColor(dc, highlighted ? hiText : text);
  ::DrawText(dc, t.data(), static_cast<int>(t.size()), &tr, fmt);
}

void ListView::PaintItem(HDC dc, int i, CustomDraw& cd, NMLVCUSTOMDRAW& rec, const RECT& paint) {
  const Item& it = items_[static_cast<std::size_t>(i)];
  const RECT b = Bounds(i);
  UINT cdis = 0;
  if (it.state & LVIS_SELECTED) cdis |= CDIS_SELECTED;
  if ((it.state & LVIS_FOCUSED) && focus_) cdis |= CDIS_FOCUS;
  const LPARAM param = it.lParam;
  rec.clrText = text_;
  rec.clrTextBk = TextBack();
  rec.iSubItem = 0;
  rec.nmcd.uItemState = cdis;
  LRESULT ir = CDRF_DODEFAULT;
  HGDIOBJ font = DrawFont(font_);
  ::SelectObject(dc, font);
  if (cd.WantsItems()) {
    ir = cd.Item(&rec, CDDS_ITEMPREPAINT, b, static_cast<DWORD_PTR>(i), cdis, param);
    if (Dead() || !Valid(i)) return;
  }
  if (!(ir & CDRF_SKIPDEFAULT)) {
    // The handler's answer is copied because the record is overwritten for the cells when it asked
    // for sub-item drawing.
    const COLORREF itemText = rec.clrText, itemBack = rec.clrTextBk;
    const UINT itemState = rec.nmcd.uItemState;
    const UINT st = items_[static_cast<std::size_t>(i)].state;
    const bool shown = focus_ || (Style() & LVS_SHOWSELALWAYS);
    // The selected bit comes from the record, so a handler can suppress the highlight by clearing
    // CDIS_SELECTED. Without focus nothing is highlighted unless LVS_SHOWSELALWAYS is set.
    const bool hi = ((itemState & CDIS_SELECTED) || (st & LVIS_DROPHILITED)) && shown;
    for (int c = 0; c < std::max(1, Columns()); ++c) {
      const RECT cr = SubRect(i, c);
      if (cr.right <= paint.left || cr.left >= paint.right) continue;
      COLORREF ct = itemText, cb = itemBack;
      if (ir & CDRF_NOTIFYSUBITEMDRAW) {
        rec.iSubItem = c;
        // Starting again from the item's colours keeps one cell's colours from carrying over to
        // the next.
        rec.clrText = itemText;
        rec.clrTextBk = itemBack;
        const LRESULT sr = cd.Item(&rec, CDDS_ITEMPREPAINT | CDDS_SUBITEM, cr, static_cast<DWORD_PTR>(i), itemState, param);
        if (Dead() || !Valid(i)) return;
        if (sr & CDRF_SKIPDEFAULT) continue;
        ct = rec.clrText;
        cb = rec.clrTextBk;
        // The control's font is selected again unless a handler reported CDRF_NEWFONT, which means
        // it chose the font in dc itself.
        if (!(sr & CDRF_NEWFONT) && !(ir & CDRF_NEWFONT)) ::SelectObject(dc, font);
      }
      PaintCell(dc, i, c, ct, cb, hi && (c == 0 || (exStyle_ & LVS_EX_FULLROWSELECT)));
      if (Dead() || !Valid(i)) return;
    }
    if ((itemState & CDIS_FOCUS) && focus_) {
      RECT f = PartRect(i, LVIR_SELECTBOUNDS);
      if (!(exStyle_ & LVS_EX_FULLROWSELECT)) {
        f.left = PartRect(i, LVIR_LABEL).left;
        f.right = LabelTextRight(i);
      }
      if (f.right > f.left) ::DrawFocusRect(dc, &f);
    }
  }
  // Sent even when the handler skipped the default drawing, as long as it asked for it.
  if (ir & CDRF_NOTIFYPOSTPAINT) cd.Item(&rec, CDDS_ITEMPOSTPAINT, b, static_cast<DWORD_PTR>(i), cdis, param);
}

void ListView::Paint(HDC dc, const RECT& paint) {
  const RECT cl = ClientRect();
  HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const int first = top_;
  // One row more than PerPage() counts is included, to cover a row cut off by the bottom edge.
  const int last = std::min(Count(), top_ + PerPage() + 1);
  if (Style() & LVS_OWNERDRAWFIXED) {
    for (int i = first; i < last && !Dead(); ++i) {
      const RECT b = Bounds(i);
      RECT x{};
      if (!::IntersectRect(&x, &b, &paint)) continue;
      const Item& it = items_[static_cast<std::size_t>(i)];
      UINT state = 0;
      if (it.state & LVIS_SELECTED) state |= ODS_SELECTED;
      if ((it.state & LVIS_FOCUSED) && focus_) state |= ODS_FOCUS;
      SendDrawItem(hwnd, ODT_LISTVIEW, static_cast<UINT>(i), state, dc, b, static_cast<ULONG_PTR>(it.lParam));
      if (Dead()) return;
    }
  } else {
    CustomDraw cd(hwnd, dc);
    NMLVCUSTOMDRAW rec{};
    cd.Begin(&rec, cl);
    if (Dead()) return;
    // The count is read again on every pass because custom draw handlers can delete rows.
    for (int i = first; i < std::min(last, Count()); ++i) {
      const RECT b = Bounds(i);
      RECT bx = b;
      bx.left = 0;
      bx.right = cl.right;
      RECT x{};
      if (!::IntersectRect(&x, &bx, &paint)) continue;
      PaintItem(dc, i, cd, rec, paint);
      if (Dead()) return;
    }
    if (exStyle_ & LVS_EX_GRIDLINES) {
      HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DFACE));
      HGDIOBJ op = ::SelectObject(dc, pen);
      const int right = std::min<int>(cl.right, TotalWidth() - xOrigin_);
      // A line lies on the bottom pixel of a row: a header of 20 and rows of 17 put them at 36, 53
      // and so on, continuing below the last item.
      for (int y = HeaderH() + RowHeight() - 1; y < cl.bottom; y += RowHeight()) {
        ::MoveToEx(dc, 0, y, nullptr);
        ::LineTo(dc, right, y);
      }
      for (int c = 0; c < Columns(); ++c) {
        const int x = ColLeft(c + 1) - xOrigin_ - 1;
        ::MoveToEx(dc, x, HeaderH(), nullptr);
        ::LineTo(dc, x, cl.bottom);
      }
      ::SelectObject(dc, op);
      ::DeleteObject(pen);
    }
    cd.End(&rec, cl);
  }
  if (!Dead()) {
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
  }
}

}  // namespace mfc::ctl::list::lv
