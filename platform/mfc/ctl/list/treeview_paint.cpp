// The tree view's geometry and painting: rows of the expanded items, item
// and label rectangles, hit tests, the layout of the scroll bars,
// scrolling, and classic painting with lines, buttons, state images and
// custom draw.
#include <algorithm>

#include "treeview_internal.h"

namespace mfc::ctl::list::tv {

// ---- geometry ----

void Tree::Rebuild() const {
  // Depth-first walk with an explicit stack, and root_ itself gets no row. Children are pushed
  // last to first so that the first one is popped first. With roots A (expanded, children B and C)
  // and D, the stack starts as D, A; popping A pushes C, B, and the rows come out as A, B, C, D.
  rows_.clear();
  std::vector<const Node*> stack;
  for (auto it = root_.children.rbegin(); it != root_.children.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    rows_.push_back(const_cast<Node*>(n));
    if (n->state & TVIS_EXPANDED)
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
  }
  // Rows() rebuilds only while this flag is set, so code that alters children or TVIS_EXPANDED has
  // to set it again, as Changed does.
  rowsDirty_ = false;
}

// Linear search over the shown rows; -1 means that the item is not among them, for example under a
// collapsed parent.
int Tree::RowOf(const Node* n) const {
  const auto& r = Rows();
  auto it = std::find(r.begin(), r.end(), n);
  return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

int Tree::ItemHeight() const {
  if (itemH_ > 0) return itemH_;
  int h = FontHeight(DrawFont(font_)) + 3;
  int cx = 0, cy = 0;
  if (normal_ && ::ImageList_GetIconSize(normal_, &cx, &cy)) h = std::max(h, cy);
  if (stateImages_ && ::ImageList_GetIconSize(stateImages_, &cx, &cy)) h = std::max(h, cy);
  // Without TVS_NONEVENHEIGHT an odd height is rounded up, so a font height of 16 gives 19 and
  // then 20.
  if (!(Style() & TVS_NONEVENHEIGHT) && (h & 1)) ++h;
  // Hit tests, paging and painting divide by this height, so it must not fall below 1.
  return std::max(1, h);
}

int Tree::PerPage() const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  // Counts whole rows only, and gives 0 when the client area is lower than one row.
  return std::max(0, static_cast<int>(cl.bottom) / ItemHeight());
}

// Content coordinate, before xOrigin_ is taken off. At the default indent of 19 a level 1 item
// starts at 38 with TVS_LINESATROOT and at 19 without it. Roots then start at 0, which the line
// and button code reads as having no column to draw in.
int Tree::ItemLeft(const Node* n) const {
  const int lead = (Style() & TVS_LINESATROOT) ? 1 : 0;
  return (n->level + lead) * indent_;
}

int Tree::StateWidth(const Node* n) const {
  if (!(n->state & TVIS_STATEIMAGEMASK)) return 0;
  if (stateImages_) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(stateImages_, &cx, &cy);
    return cx;
  }
  // 16 is the 12 pixel check box of PaintRow with 2 pixels on either side.
  return (Style() & TVS_CHECKBOXES) ? 16 : 0;
}

int Tree::IconWidth() const {
  if (!normal_) return 0;
  int cx = 0, cy = 0;
  ::ImageList_GetIconSize(normal_, &cx, &cy);
  return cx + 3;
}

int Tree::LabelWidth(Node* n) {
  // Measured once and kept until textW is negative again; a change of text or font has to reset
  // it. The padding counts for both ends.
  if (n->textW < 0) n->textW = TextWidth(DrawFont(font_), Text(n)) + 2 * kLabelPad;
  return n->textW;
}

RECT Tree::RowRect(int row) const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  // Client coordinates relative to the first shown row: with top_ 5 and height 20, row 3 lies at y
  // = -40.
  const int y = (row - top_) * ItemHeight();
  return RECT{0, y, cl.right, y + ItemHeight()};
}

RECT Tree::LabelRect(Node* n) {
  const int row = RowOf(n);
  RECT r = RowRect(row);
  r.left = ItemLeft(n) + StateWidth(n) + IconWidth() - xOrigin_;
  r.right = r.left + LabelWidth(n);
  return r;
}

// Writes *flags on every path, so flags must not be null. Outside the client area the flags
// combine, such as above and to the left, and no item is returned.
Node* Tree::HitTest(POINT p, UINT* flags) {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  UINT f = 0;
  if (p.y < 0) f |= TVHT_ABOVE;
  if (p.y >= cl.bottom) f |= TVHT_BELOW;
  if (p.x < 0) f |= TVHT_TOLEFT;
  if (p.x >= cl.right) f |= TVHT_TORIGHT;
  if (f) {
    *flags = f;
    return nullptr;
  }
  const int row = top_ + p.y / ItemHeight();
  const auto& rows = Rows();
  if (row >= static_cast<int>(rows.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  Node* n = rows[static_cast<std::size_t>(row)];
  const int x = p.x + xOrigin_;
  const int left = ItemLeft(n);
  const int state = left + StateWidth(n);
  const int icon = state + IconWidth();
  const int label = icon + LabelWidth(n);
  // Bands from left to right, in content coordinates. For a level 1 item with left = 38 and indent
  // 19, x below 19 is indent, 19 to 37 is the button if there is one, then come state image, icon
  // and label. The space right of the label still returns the item.
  if (x < left - indent_) *flags = TVHT_ONITEMINDENT;
  else if (x < left) *flags = ((Style() & TVS_HASBUTTONS) && HasButton(n) && left > 0) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (x < state) *flags = TVHT_ONITEMSTATEICON;
  else if (x < icon) *flags = TVHT_ONITEMICON;
  else if (x < label) *flags = TVHT_ONITEMLABEL;
  else *flags = TVHT_ONITEMRIGHT;
  return n;
}

void Tree::Layout() {
  // Does nothing while bars_ is in an update, so that Update is not started again from inside
  // itself.
  if (Dead() || bars_.Updating()) return;
  const auto& rows = Rows();
  // Stays 0 with TVS_NOHSCROLL, which spares measuring every label.
  int width = 0;
  const bool hscroll = !(Style() & TVS_NOHSCROLL);
  if (hscroll)
    for (Node* n : rows) width = std::max(width, ItemLeft(n) + StateWidth(n) + IconWidth() + LabelWidth(n));
  const int count = static_cast<int>(rows.size()), h = ItemHeight();
  // The page sizes are worked out from the client size passed in, vertically in rows and
  // horizontally in pixels: cy 105 at height 20 is a page of 5. The scroll positions go in by
  // address, so they can differ after the call.
  bars_.Update(
      hwnd,
      [count, width, h](int cx, int cy) {
        FrameBars::Content c;
        c.vTotal = count;
        c.vPage = std::max(0, cy / h);
        c.hTotal = width;
        c.hPage = std::max(0, cx);
        return c;
      },
      (Style() & TVS_NOSCROLL) != 0, &top_, &xOrigin_);
}

// Only the lower bound is applied here. Layout may move both positions again, so the comparison
// with the old ones comes after it and a scroll that changes nothing does not repaint.
void Tree::ScrollTo(int top, int x) {
  const int oldTop = top_, oldX = xOrigin_;
  top_ = std::max(0, top);
  xOrigin_ = std::max(0, x);
  Layout();
  if (top_ != oldTop || xOrigin_ != oldX) ::InvalidateRect(hwnd, nullptr, TRUE);
}

void Tree::Changed() {
  // Set before the Dead test and before Layout, which reads Rows() and would otherwise measure the
  // old rows.
  rowsDirty_ = true;
  if (Dead()) return;
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- painting ----

void Tree::DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  // Draws vertical or horizontal lines only, both ends included. A pixel is set where x + y is
  // even, so pieces drawn row by row join into one unbroken pattern.
  if (x0 == x1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      if (((x0 + y) & 1) == 0) ::SetPixelV(dc, x0, y, c);
  } else {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
      if (((x + y0) & 1) == 0) ::SetPixelV(dc, x, y0, c);
  }
}

void Tree::PaintRow(HDC dc, int row, CustomDraw& cd, NMTVCUSTOMDRAW& rec, HFONT bold) {
  Node* n = Rows()[static_cast<std::size_t>(row)];
  // Kept because notification handlers can delete the item; after each such point the node is
  // looked up again by id instead of using the old pointer.
  const std::uintptr_t id = n->id;
  const RECT rr = RowRect(row);
  const int h = rr.bottom - rr.top;
  const bool shown = focus_ || (Style() & TVS_SHOWSELALWAYS);
  UINT cdis = 0;
  if (n->state & TVIS_SELECTED) cdis |= CDIS_SELECTED;
  if (n == caret_ && focus_) cdis |= CDIS_FOCUS;
  // Filled in before the item notification so that a handler can change the colours, which are
  // read back for the label below.
  rec.clrText = Fore();
  rec.clrTextBk = Back();
  rec.iLevel = n->level;
  rec.nmcd.uItemState = cdis;
  // Selected for each row, since the row before may have left the bold font in the DC. Without a
  // bold font the normal one serves.
  HFONT font = (n->state & TVIS_BOLD) && bold ? bold : DrawFont(font_);
  ::SelectObject(dc, font);
  LRESULT ir = CDRF_DODEFAULT;
  if (cd.WantsItems()) {
    ir = cd.Item(&rec, CDDS_ITEMPREPAINT, rr, reinterpret_cast<DWORD_PTR>(Handle(n)), cdis, n->lParam);
    if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return;
  }
  if (!(ir & CDRF_SKIPDEFAULT)) {
    const COLORREF lineColour = line_ == CLR_DEFAULT ? ::GetSysColor(COLOR_GRAYTEXT) : line_;
    const int left = ItemLeft(n) - xOrigin_;
    const int mid = rr.top + h / 2;
    const DWORD style = Style();
    if (style & TVS_HASLINES) {
      // The lines of the ancestors that have siblings below, then this item's.
      for (Node* a = n->parent; a && a != &root_; a = a->parent) {
        const auto& sib = a->parent->children;
        // An ancestor's line passes through this row only if a sibling of that ancestor follows
        // further down.
        if (a != sib.back()) {
          const int x = ItemLeft(a) - xOrigin_ - indent_ / 2;
          if (ItemLeft(a) > 0) DottedLine(dc, x, rr.top, x, rr.bottom - 1, lineColour);
        }
      }
      if (left > 0) {
        const int x = left - indent_ / 2;
        const auto& sib = n->parent->children;
        // The first root has nothing above it, so its line starts at the middle of the row; a last
        // child's line ends there.
        const bool first = n == sib.front() && n->parent == &root_;
        DottedLine(dc, x, first ? mid : rr.top, x, n == sib.back() ? mid : rr.bottom - 1, lineColour);
        DottedLine(dc, x, mid, left - 1, mid, lineColour);
      }
    }
    if ((style & TVS_HASBUTTONS) && HasButton(n) && left > 0) {
      const int cx = left - indent_ / 2;
      // With kButton 9 the box runs from cx - 4 up to, not including, cx + 5, which puts cx on its
      // middle pixel.
      RECT b{cx - kButton / 2, mid - kButton / 2, cx - kButton / 2 + kButton, mid - kButton / 2 + kButton};
      HBRUSH wb = ::CreateSolidBrush(Back());
      ::FillRect(dc, &b, wb);
      ::DeleteObject(wb);
      ::FrameRect(dc, &b, ::GetSysColorBrush(COLOR_3DSHADOW));
      HPEN pen = ::CreatePen(PS_SOLID, 1, Fore());
      HGDIOBJ op = ::SelectObject(dc, pen);
      ::MoveToEx(dc, b.left + 2, mid, nullptr);
      ::LineTo(dc, b.right - 2, mid);
      // The horizontal stroke is drawn for both states; the vertical one turns the minus into a
      // plus for a collapsed item.
      if (!(n->state & TVIS_EXPANDED)) {
        ::MoveToEx(dc, cx, b.top + 2, nullptr);
        ::LineTo(dc, cx, b.bottom - 2);
      }
      ::SelectObject(dc, op);
      ::DeleteObject(pen);
    }
    int x = left;
    // The state image index sits in bits 12 to 15 and 0 means none; 0x2000 gives 2, the checked
    // box.
    const UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    if (img > 0) {
      if (stateImages_) {
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(stateImages_, &cx, &cy);
        ::ImageList_Draw(stateImages_, static_cast<int>(img), dc, x, rr.top + (h - cy) / 2, ILD_TRANSPARENT);
      } else if (style & TVS_CHECKBOXES) {
        RECT box{x + 2, rr.top + (h - 12) / 2, x + 14, rr.top + (h - 12) / 2 + 12};
        ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (img == 2 ? DFCS_CHECKED : 0));
      }
    }
    x += StateWidth(n);
    const bool hi = ((cdis & CDIS_SELECTED) && shown) || n == drop_;
    // A handler that clears CDIS_SELECTED in the record turns the selection highlight off, but not
    // that of the drop target.
    const bool hiNow = hi && (rec.nmcd.uItemState & CDIS_SELECTED || n == drop_);
    if (normal_) {
      int cx = 0, cy = 0;
      ::ImageList_GetIconSize(normal_, &cx, &cy);
      const int i = (n->state & TVIS_SELECTED) ? n->selImage : n->image;
      if (i >= 0) ::ImageList_Draw(normal_, i, dc, x, rr.top + (h - cy) / 2, ILD_TRANSPARENT);
    }
    x += IconWidth();
    const std::string t = Text(n);
    if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return;
    RECT lab{x, rr.top, x + LabelWidth(n), rr.bottom};
    if ((style & TVS_FULLROWSELECT) && !(style & TVS_HASLINES)) lab.right = std::max<int>(lab.right, rr.right);
    COLORREF back = rec.clrTextBk, fore = rec.clrText;
    if (hiNow) {
      back = ::GetSysColor((focus_ || n == drop_) ? COLOR_HIGHLIGHT : COLOR_3DFACE);
      fore = ::GetSysColor((focus_ || n == drop_) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
    // The label is filled only where its colour differs from the control's background.
    if (hiNow || back != Back()) {
      HBRUSH b = ::CreateSolidBrush(back);
      ::FillRect(dc, &lab, b);
      ::DeleteObject(b);
    }
    ::SetTextColor(dc, fore);
    RECT tr = lab;
    tr.left += kLabelPad;
    ::DrawText(dc, t.data(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (n == caret_ && focus_) ::DrawFocusRect(dc, &lab);
  }
  // Also reached when the handler skipped the default drawing.
  if (ir & CDRF_NOTIFYPOSTPAINT) cd.Item(&rec, CDDS_ITEMPOSTPAINT, rr, reinterpret_cast<DWORD_PTR>(Handle(n)), cdis, n->lParam);
}

void Tree::Paint(HDC dc, const RECT& paint) {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  // A bold variant for TVIS_BOLD items.
  LOGFONT lf{};
  HFONT bold = nullptr;
  if (::GetObject(DrawFont(font_), sizeof lf, &lf)) {
    lf.lfWeight = FW_BOLD;
    bold = ::CreateFontIndirect(&lf);
  }
  CustomDraw cd(hwnd, dc);
  NMTVCUSTOMDRAW rec{};
  cd.Begin(&rec, cl);
  if (!Dead()) {
    const int h = ItemHeight();
    // Skips rows above the update area: paint.top 45 at height 20 starts two rows below top_.
    const int first = std::max(top_, top_ + static_cast<int>(paint.top) / h);
    // The row count is read anew each time, as handlers run by PaintRow can change the tree.
    for (int row = first; row < static_cast<int>(Rows().size()); ++row) {
      const RECT rr = RowRect(row);
      if (rr.top >= paint.bottom || rr.top >= cl.bottom) break;
      PaintRow(dc, row, cd, rec, bold);
      if (Dead()) break;
    }
    if (!Dead()) cd.End(&rec, cl);
  }
  if (bold) ::DeleteObject(bold);
  if (!Dead()) {
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
  }
}

}  // namespace mfc::ctl::list::tv
