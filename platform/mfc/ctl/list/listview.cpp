// The list view ("SysListView32") in report mode: items and subitems, the
// states with their notifications, columns kept by the header child, and
// the window procedure (geometry, scrolling and painting are in
// listview_paint.cpp, the mouse, the keyboard and label editing in
// listview_input.cpp).
#include <algorithm>
#include <numeric>

#include "listview_internal.h"

namespace mfc::ctl::list {
void RegisterHeaderClass();

namespace lv {

// ---- columns ----

int ListView::Columns() const {
  // The header child owns the columns and is asked each time, so the list keeps no count that
  // could go stale. Without a header the answer is 0.
  const auto* cols = HeaderColumns(header_);
  return cols ? static_cast<int>(cols->size()) : 0;
}

int ListView::Width(int col) const {
  const auto* cols = HeaderColumns(header_);
  if (!cols || col < 0 || col >= static_cast<int>(cols->size())) return 0;
  return std::max(0, (*cols)[static_cast<std::size_t>(col)].cxy);
}

int ListView::TotalWidth() const {
  int w = 0;
  for (int c = 0; c < Columns(); ++c) w += Width(c);
  return w;
}

// Counted from the start of the content, before xOrigin_ is taken off: widths of 100, 50 and 80
// put column 2 at 150. With col equal to Columns() this is the total width.
int ListView::ColLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col; ++c) x += Width(c);
  return x;
}

int ListView::ColumnFormat(int col) const {
  const auto* cols = HeaderColumns(header_);
  if (!cols || col < 0 || col >= static_cast<int>(cols->size())) return LVCFMT_LEFT;
  return (*cols)[static_cast<std::size_t>(col)].fmt & LVCFMT_JUSTIFYMASK;
}

// ---- content ----

std::string ListView::Text(int i, int sub) {
  if (!Valid(i)) return {};
  const Item& it = items_[static_cast<std::size_t>(i)];
  if (sub < 0 || sub >= static_cast<int>(it.cells.size())) return {};
  const Cell& c = it.cells[static_cast<std::size_t>(sub)];
  if (!c.callback) return c.text;
  // The parent supplies a callback text each time it is needed.
  char buf[1024] = {};
  NMLVDISPINFO di{};
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.pszText = buf;
  di.item.cchTextMax = static_cast<int>(sizeof buf);
  di.item.lParam = it.lParam;
  Notify(LVN_GETDISPINFO, &di.hdr);
  // The parent may fill buf or point pszText at storage of its own, so the text is read through
  // pszText. buf starts zeroed, so a parent that does not answer gives an empty string.
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK) return {};
  std::string s(di.item.pszText);
  // LVIF_DI_SETITEM asks the list to keep the text, which also ends the callback for this cell.
  // The index is checked again because the parent may have removed items while answering.
  if (Valid(i) && (di.item.mask & LVIF_DI_SETITEM)) SetCell(i, sub, s.c_str());
  return s;
}

// Callers must have checked i and made sure that sub is not negative. Setting cell 3 of a row with
// one cell adds cells 1 to 3; a null text empties the cell, and LPSTR_TEXTCALLBACK marks it as
// supplied by the parent.
void ListView::SetCell(int i, int sub, const char* text) {
  Item& it = items_[static_cast<std::size_t>(i)];
  if (static_cast<int>(it.cells.size()) <= sub) it.cells.resize(static_cast<std::size_t>(sub) + 1);
  Cell& c = it.cells[static_cast<std::size_t>(sub)];
  c.callback = text == LPSTR_TEXTCALLBACK;
  c.text = (text && !c.callback) ? text : "";
}

int ListView::InsertItem(const LVITEM& src) {
  if (src.iSubItem != 0) return -1;
  Item it;
  it.cells.resize(1);
  it.cells[0].image = 0;
  if (src.mask & LVIF_TEXT) {
    it.cells[0].callback = src.pszText == LPSTR_TEXTCALLBACK;
    if (src.pszText && !it.cells[0].callback) it.cells[0].text = src.pszText;
  }
  if (src.mask & LVIF_IMAGE) it.cells[0].image = src.iImage;
  if (src.mask & LVIF_PARAM) it.lParam = src.lParam;
  if (src.mask & LVIF_INDENT) it.indent = src.iIndent;
  if (src.mask & LVIF_STATE) it.state = src.state & src.stateMask;
  // State image 1 is the unchecked box; an item that brings its own state image keeps it.
  if ((exStyle_ & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  // An index past the end appends: 99 in a list of 5 becomes 5. A sorted list replaces this index
  // below.
  int at = std::clamp(src.iItem, 0, Count());
  const DWORD style = Style();
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const bool up = (style & LVS_SORTASCENDING) != 0;
    at = 0;
    while (at < Count()) {
      const int c = CompareNoCase(items_[static_cast<std::size_t>(at)].cells[0].text, it.cells[0].text);
      // The first item that must come after the new one ends the search, so equal texts stay in
      // insertion order; in ascending order "B" goes between "a" and "c" at 1. Stored texts are
      // compared, without asking the parent for callback ones.
      if (up ? c > 0 : c < 0) break;
      ++at;
    }
  }
  // One focused item, and one selected in a single-selection list.
  if (it.state & LVIS_FOCUSED)
    for (Item& o : items_) o.state &= ~LVIS_FOCUSED;
  // These bits are cleared directly, so unlike in SetState the items that lose them send no
  // LVN_ITEMCHANGING or LVN_ITEMCHANGED.
  if ((it.state & LVIS_SELECTED) && (style & LVS_SINGLESEL))
    for (Item& o : items_) o.state &= ~LVIS_SELECTED;
  items_.insert(items_.begin() + at, std::move(it));
  // Stored indices at or behind the new row move with their items; a -1 for none stays, as at is
  // at least 0.
  if (mark_ >= at) ++mark_;
  if (editItem_ >= at) ++editItem_;
  if (pendingEdit_ >= at) ++pendingEdit_;
  if (press_.item >= at) ++press_.item;
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
  NotifyList(LVN_INSERTITEM, at, 0, 0, 0, 0, POINT{0, 0});
  return at;
}

bool ListView::DeleteItem(int i) {
  if (!Valid(i)) return false;
  // Sent while the item still exists, so NotifyList can pass its lParam. The handler may destroy
  // the window or delete items, hence the checks that follow.
  NotifyList(LVN_DELETEITEM, i, 0, 0, 0, 0, POINT{0, 0});
  if (Dead() || !Valid(i)) return false;
  if (editItem_ == i) EndEdit(true, false);
  if (!Valid(i)) return false;
  items_.erase(items_.begin() + i);
  // Keeps the stored indices on their items: after row 3 goes, an index of 5 becomes 4, 3 becomes
  // -1 and 1 stays.
  auto shift = [i](int& v) {
    if (v == i) v = -1;
    else if (v > i) --v;
  };
  shift(mark_);
  shift(editItem_);
  shift(pendingEdit_);
  shift(press_.item);
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

void ListView::DeleteAll(bool notify) {
  if (edit_) EndEdit(true, false);
  CancelPendingEdit();
  if (notify && !items_.empty()) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A nonzero answer means that the parent does not want an LVN_DELETEITEM for each item.
    const bool quiet = Notify(LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (Dead() && notify) {
      items_.clear();
      return;
    }
    if (!quiet) {
      // Each item is reported before it goes, first to last.
      for (int i = 0; i < Count(); ++i) {
        // The items stay in the list during this loop, so each message can carry its lParam; they
        // are dropped together afterwards.
        NotifyList(LVN_DELETEITEM, i, 0, 0, 0, 0, POINT{0, 0});
        if (Dead()) break;
      }
    }
  }
  items_.clear();
  mark_ = editItem_ = pendingEdit_ = -1;
  press_ = Press{};
  top_ = 0;
  if (!Dead()) {
    Layout();
    ::InvalidateRect(hwnd, nullptr, TRUE);
  }
}

bool ListView::GetItem(LVITEM* it) {
  if (!it || !Valid(it->iItem)) return false;
  const int i = it->iItem;
  const int sub = it->iSubItem;
  if (sub < 0 || (sub > 0 && sub >= Columns())) return false;
  if ((it->mask & LVIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) {
    const std::string t = Text(i, sub);
    // Text may ask the parent, which can delete items. For the same reason the item reference
    // below is taken after this call.
    if (!Valid(i)) return false;
    CopyText(t, it->pszText, it->cchTextMax);
  }
  const Item& item = items_[static_cast<std::size_t>(i)];
  if (it->mask & LVIF_IMAGE)
    it->iImage = sub < static_cast<int>(item.cells.size()) ? item.cells[static_cast<std::size_t>(sub)].image
                                                           : I_IMAGENONE;
  // lParam, state and indent belong to the whole item; for a subitem those fields are left as the
  // caller set them.
  if (sub == 0) {
    if (it->mask & LVIF_PARAM) it->lParam = item.lParam;
    if (it->mask & LVIF_STATE) it->state = item.state & it->stateMask;
    if (it->mask & LVIF_INDENT) it->iIndent = item.indent;
  }
  return true;
}

bool ListView::SetItem(const LVITEM& it) {
  if (!Valid(it.iItem)) return false;
  const int i = it.iItem, sub = it.iSubItem;
  if (sub < 0 || (sub > 0 && sub >= Columns())) return false;
  if (it.mask & LVIF_TEXT) SetCell(i, sub, it.pszText);
  if (it.mask & LVIF_IMAGE) {
    Item& item = items_[static_cast<std::size_t>(i)];
    if (static_cast<int>(item.cells.size()) <= sub) item.cells.resize(static_cast<std::size_t>(sub) + 1);
    item.cells[static_cast<std::size_t>(sub)].image = it.iImage;
  }
  if (sub == 0) {
    Item& item = items_[static_cast<std::size_t>(i)];
    if (it.mask & LVIF_PARAM) item.lParam = it.lParam;
    if (it.mask & LVIF_INDENT) item.indent = it.iIndent;
  }
  InvalidateItem(i);
  // State goes last and through SetState, which asks the parent. If the parent refuses, the answer
  // is false although text, image, lParam and indent are already stored.
  if (sub == 0 && (it.mask & LVIF_STATE)) return SetState(i, it.state, it.stateMask);
  return true;
}

int ListView::NextItem(int start, int flags) const {
  // An item must have all the requested states; with none requested, every item matches.
  const UINT want = static_cast<UINT>(flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED));
  auto matches = [&](int i) { return (items_[static_cast<std::size_t>(i)].state & want) == want; };
  if (flags & LVNI_ABOVE) {
    // start itself is left out: from 3 the search visits 2, 1 and 0. A start past the end is
    // brought back so that the last item comes first.
    for (int i = std::min(start, Count()) - 1; i >= 0; --i)
      if (matches(i)) return i;
    return -1;
  }
  // LVNI_BELOW and LVNI_ALL go forward in report view; -1 starts at the top.
  for (int i = start < 0 ? 0 : start + 1; i < Count(); ++i)
    if (matches(i)) return i;
  return -1;
}

int ListView::FindItem(int start, const LVFINDINFO& fi) {
  const int n = Count();
  if (n == 0) return -1;
  // The start item is left out at first: with 5 items and start 3, the search looks at 4 and, with
  // LVFI_WRAP, goes on to 0, 1, 2 and finally 3.
  int from = start < 0 ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = from + k;
    if (i >= n) {
      if (!(fi.flags & LVFI_WRAP)) return -1;
      i -= n;
    }
    const Item& it = items_[static_cast<std::size_t>(i)];
    if (fi.flags & LVFI_PARAM) {
      if (it.lParam == fi.lParam) return i;
      continue;
    }
    if ((fi.flags & (LVFI_STRING | LVFI_PARTIAL)) && fi.psz) {
      const std::string t = Text(i, 0);
      if (Dead()) return -1;
      if (fi.flags & LVFI_PARTIAL ? StartsWithNoCase(t, fi.psz) : CompareNoCase(t, fi.psz) == 0) return i;
    }
  }
  return -1;
}

bool ListView::Sort(PFNLVCOMPARE cmp, LPARAM data) {
  if (!cmp) return false;
  // An open edit belongs to an index, and the rows are about to change places.
  if (edit_) EndEdit(true, false);
  // The mark is an index, so its item is looked up again after the sort by lParam. Focus and
  // selection are kept in the items and travel with them.
  const LPARAM markParam = Valid(mark_) ? items_[static_cast<std::size_t>(mark_)].lParam : 0;
  const bool hadMark = Valid(mark_);
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const Item& a, const Item& b) { return cmp(a.lParam, b.lParam, data) < 0; });
  if (hadMark) {
    for (int i = 0; i < Count(); ++i)
      if (items_[static_cast<std::size_t>(i)].lParam == markParam) {
        mark_ = i;
        break;
      }
  }
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

int ListView::InsertColumn(int col, const LVCOLUMN& c) {
  if (!header_) return -1;
  const int at = std::clamp(col, 0, Columns());
  HDITEM hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH;
  hd.fmt = ((c.mask & LVCF_FMT) ? (c.fmt & LVCFMT_JUSTIFYMASK) : HDF_LEFT) | HDF_STRING;
  hd.cxy = (c.mask & LVCF_WIDTH) ? c.cx : 0;
  if ((c.mask & LVCF_TEXT) && c.pszText && c.pszText != LPSTR_TEXTCALLBACK) {
    hd.mask |= HDI_TEXT;
    hd.pszText = c.pszText;
  }
  const int got = static_cast<int>(::SendMessage(header_, HDM_INSERTITEM, static_cast<WPARAM>(at),
                                                 reinterpret_cast<LPARAM>(&hd)));
  if (got < 0) return -1;
  // The list keeps the column images itself, in step with the header's columns; -1 stands for no
  // image.
  colImages_.insert(colImages_.begin() + std::min<int>(got, static_cast<int>(colImages_.size())),
                    (c.mask & LVCF_IMAGE) ? c.iImage : -1);
  // Subitems follow their columns; the item's own text stays in column 0.
  if (got > 0)
    for (Item& it : items_)
      if (static_cast<int>(it.cells.size()) > got) it.cells.insert(it.cells.begin() + got, Cell{});
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return got;
}

bool ListView::DeleteColumn(int col) {
  if (col < 0 || col >= Columns()) return false;
  // The header goes first: if it refuses, the images and cells stay as they are.
  if (!::SendMessage(header_, HDM_DELETEITEM, static_cast<WPARAM>(col), 0)) return false;
  if (col < static_cast<int>(colImages_.size())) colImages_.erase(colImages_.begin() + col);
  for (Item& it : items_) {
    if (col == 0) {
      // Column 0 holds the item's own text: the next column's subitems move in.
      if (it.cells.size() > 1) it.cells.erase(it.cells.begin());
      else if (!it.cells.empty()) it.cells[0] = Cell{};
    } else if (static_cast<int>(it.cells.size()) > col) {
      it.cells.erase(it.cells.begin() + col);
    }
  }
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

bool ListView::GetColumn(int col, LVCOLUMN* c) const {
  const auto* cols = HeaderColumns(header_);
  if (!c || !cols || col < 0 || col >= static_cast<int>(cols->size())) return false;
  const HeaderColumn& h = (*cols)[static_cast<std::size_t>(col)];
  if (c->mask & LVCF_FMT) c->fmt = h.fmt & LVCFMT_JUSTIFYMASK;
  if (c->mask & LVCF_WIDTH) c->cx = h.cxy;
  if ((c->mask & LVCF_TEXT) && c->pszText) CopyText(h.text, c->pszText, c->cchTextMax);
  if (c->mask & LVCF_SUBITEM) c->iSubItem = col;
  if (c->mask & LVCF_IMAGE) c->iImage = col < static_cast<int>(colImages_.size()) ? colImages_[static_cast<std::size_t>(col)] : -1;
  if (c->mask & LVCF_ORDER) c->iOrder = col;
  return true;
}

bool ListView::SetColumn(int col, const LVCOLUMN& c) {
  if (col < 0 || col >= Columns()) return false;
  HDITEM hd{};
  if (c.mask & LVCF_FMT) {
    hd.mask |= HDI_FORMAT;
    hd.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  }
  if (c.mask & LVCF_WIDTH) {
    hd.mask |= HDI_WIDTH;
    hd.cxy = c.cx;
  }
  // LPSTR_TEXTCALLBACK is a marker, not a string, so a column title cannot be supplied by
  // callback; the old title stays.
  if ((c.mask & LVCF_TEXT) && c.pszText && c.pszText != LPSTR_TEXTCALLBACK) {
    hd.mask |= HDI_TEXT;
    hd.pszText = c.pszText;
  }
  if ((c.mask & LVCF_IMAGE) && col < static_cast<int>(colImages_.size())) colImages_[static_cast<std::size_t>(col)] = c.iImage;
  if (!hd.mask) return true;
  return ::SendMessage(header_, HDM_SETITEM, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd)) != 0;
}

bool ListView::SetColumnWidth(int col, int cx) {
  if (col < 0 || col >= Columns()) return false;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    HFONT f = DrawFont(font_);
    int w = 0;
    for (int i = 0; i < Count(); ++i) {
      const std::string t = Text(i, col);
      if (Dead()) return false;
      w = std::max(w, TextWidth(f, t));
    }
    // Column 0 also has to hold the state image and the icon beside the label.
    w += col == 0 ? 2 * kLabelPad + StateWidth() + IconWidth() : 2 * kSubPad;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      const auto* cols = HeaderColumns(header_);
      if (cols) w = std::max(w, TextWidth(f, (*cols)[static_cast<std::size_t>(col)].text) + 2 * kSubPad);
      // The last column also fills what is left of the view: with the right edge at 300, no
      // horizontal scroll and the column starting at 220, it gets at least 80.
      if (col == Columns() - 1) w = std::max<int>(w, ClientRect().right + xOrigin_ - ColLeft(col));
    }
    cx = w;
  }
  HDITEM hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = std::max(0, cx);
  return ::SendMessage(header_, HDM_SETITEM, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd)) != 0;
}

// ---- states ----

void ListView::NotifyList(UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT pt) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  nm.lParam = Valid(item) ? items_[static_cast<std::size_t>(item)].lParam : 0;
  Notify(code, &nm.hdr);
}

int ListView::Focused() const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

bool ListView::SetState(int i, UINT state, UINT mask) {
  if (!Valid(i)) return false;
  const UINT old = items_[static_cast<std::size_t>(i)].state;
  // Just the bits in mask change: a focused and selected item (3) given state 0 and mask
  // LVIS_SELECTED (2) becomes 1.
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  // A new focus takes it from the item that had it; a single-selection
  // list keeps one selected item.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    const int f = Focused();
    // Taking the focus from its holder is a full SetState with its own notifications, so the
    // parent can refuse it and stop this change too. The nested call clears a bit and therefore
    // goes no deeper.
    if (f >= 0 && f != i && !SetState(f, 0, LVIS_FOCUSED)) return false;
    if (Dead() || !Valid(i)) return false;
  }
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style() & LVS_SINGLESEL)) {
    for (int j = 0; j < Count(); ++j) {
      if (j == i || !(items_[static_cast<std::size_t>(j)].state & LVIS_SELECTED)) continue;
      if (!SetState(j, 0, LVIS_SELECTED) || Dead()) return false;
    }
    if (!Valid(i)) return false;
  }
  // Read again, because the nested calls let the parent run and it may have changed this item.
  const UINT before = items_[static_cast<std::size_t>(i)].state;
  now = (before & ~mask) | (state & mask);
  if (now == before) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = before;
  nm.uChanged = LVIF_STATE;
  nm.lParam = items_[static_cast<std::size_t>(i)].lParam;
  // A nonzero answer is the parent's veto; nothing has been stored for this item yet.
  if (Notify(LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (Dead() || !Valid(i)) return false;
  // Stored before LVN_ITEMCHANGED, so a handler that queries the item sees the new state.
  items_[static_cast<std::size_t>(i)].state = now;
  InvalidateItem(i);
  nm = NMLISTVIEW{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = before;
  nm.uChanged = LVIF_STATE;
  nm.lParam = items_[static_cast<std::size_t>(i)].lParam;
  Notify(LVN_ITEMCHANGED, &nm.hdr);
  return true;
}

bool ListView::SetStateAll(UINT state, UINT mask) {
  for (int i = 0; i < Count(); ++i) {
    // An item whose change is refused is passed over; false means that the window was destroyed on
    // the way.
    SetState(i, state, mask);
    if (Dead()) return false;
  }
  return true;
}

void ListView::SelectOnly(int i) {
  // The others are deselected first, so the new item's change is reported last. Each step may run
  // the parent's code, hence the Dead test in the loop.
  for (int j = 0; j < Count() && !Dead(); ++j)
    if (j != i && (items_[static_cast<std::size_t>(j)].state & LVIS_SELECTED)) SetState(j, 0, LVIS_SELECTED);
  if (!Dead()) SetState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListView::SelectRange(int a, int b) {
  // Without an anchor the range is the one row b. Otherwise the order does not matter: 5 and 2
  // cover rows 2 to 5, rows outside lose their selection, and b takes the focus.
  if (a < 0) a = b;
  const int lo = std::min(a, b), hi = std::max(a, b);
  for (int j = 0; j < Count() && !Dead(); ++j) {
    const bool in = j >= lo && j <= hi;
    SetState(j, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  if (!Dead()) SetState(b, LVIS_FOCUSED, LVIS_FOCUSED);
}

// ---- the window procedure ----

LRESULT ListView::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT taken = 0;
  // The scroll bars come first, so while one is pressed its mouse moves, release and repeat timer
  // do not reach the cases below.
  if (bars_.Handle(*this, msg, wp, lp, &taken)) return taken;
  switch (msg) {
    case WM_CREATE: {
      const DWORD style = Style();
      DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
      if (!(style & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
      // Made without a size or WS_VISIBLE. The columns live in this child, so it is created before
      // Layout runs; answering -1 without it makes the list's own creation fail.
      header_ = ::CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
      if (!header_) return -1;
      MeasureRows();
      Layout();
      return 0;
    }
    case WM_DESTROY:
      if (edit_) {
        HWND e = edit_;
        // The members are cleared before the edit is destroyed, so messages sent during
        // DestroyWindow find no edit in progress.
        edit_ = nullptr;
        editItem_ = -1;
        ::DestroyWindow(e);
      }
      ::KillTimer(hwnd, kEditTimer);
      // Gives the parent LVN_DELETEALLITEMS and, unless it declines them, LVN_DELETEITEM for the
      // rows, its chance to free data tied to them.
      DeleteAll(true);
      return 0;

    // ---- items ----
    case LVM_GETITEMCOUNT: return Count();
    case LVM_SETITEMCOUNT:
      // Only room is made (a list without LVS_OWNERDATA keeps its items).
      items_.reserve(std::min<std::size_t>(static_cast<std::size_t>(wp), 1u << 20));
      return TRUE;
    case LVM_INSERTITEM: return lp ? InsertItem(*reinterpret_cast<const LVITEM*>(lp)) : -1;
    case LVM_DELETEITEM: return DeleteItem(static_cast<int>(wp)) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS: DeleteAll(true); return TRUE;
    case LVM_GETITEM: return GetItem(reinterpret_cast<LVITEM*>(lp)) ? TRUE : FALSE;
    case LVM_SETITEM: return lp && SetItem(*reinterpret_cast<const LVITEM*>(lp)) ? TRUE : FALSE;
    case LVM_GETITEMTEXT: {
      auto* it = reinterpret_cast<LVITEM*>(lp);
      const int i = static_cast<int>(wp);
      if (!it || !Valid(i) || !it->pszText) return 0;
      // A subitem without a cell gives an empty text, so the buffer gets just a NUL and the answer
      // is 0.
      const std::string t = Text(i, it->iSubItem);
      return CopyText(t, it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMTEXT: {
      auto* it = reinterpret_cast<LVITEM*>(lp);
      const int i = static_cast<int>(wp);
      if (!it || !Valid(i) || it->iSubItem < 0 || (it->iSubItem > 0 && it->iSubItem >= Columns())) return FALSE;
      SetCell(i, it->iSubItem, it->pszText);
      InvalidateItem(i);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<LVITEM*>(lp);
      if (!it) return FALSE;
      const int i = static_cast<int>(static_cast<INT_PTR>(wp));
      if (i == -1) return SetStateAll(it->state, it->stateMask) ? TRUE : FALSE;
      return SetState(i, it->state, it->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
      const int i = static_cast<int>(wp);
      return Valid(i) ? static_cast<LRESULT>(items_[static_cast<std::size_t>(i)].state & static_cast<UINT>(lp)) : 0;
    }
    case LVM_GETNEXTITEM: return NextItem(static_cast<int>(static_cast<INT_PTR>(wp)), static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lp))));
    case LVM_FINDITEM: return lp ? FindItem(static_cast<int>(static_cast<INT_PTR>(wp)), *reinterpret_cast<const LVFINDINFO*>(lp)) : -1;
    case LVM_SORTITEMS: return Sort(reinterpret_cast<PFNLVCOMPARE>(lp), static_cast<LPARAM>(wp)) ? TRUE : FALSE;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(items_.begin(), items_.end(), [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return mark_;
    case LVM_SETSELECTIONMARK: {
      const int old = mark_;
      mark_ = Valid(static_cast<int>(lp)) ? static_cast<int>(lp) : -1;
      return old;
    }
    case LVM_GETCALLBACKMASK: return callbackMask_;
    case LVM_SETCALLBACKMASK: callbackMask_ = static_cast<UINT>(wp); return TRUE;
    case LVM_GETSTRINGWIDTH: return lp ? TextWidth(DrawFont(font_), reinterpret_cast<const char*>(lp)) : 0;

    // ---- columns ----
    case LVM_INSERTCOLUMN: return lp ? InsertColumn(static_cast<int>(wp), *reinterpret_cast<const LVCOLUMN*>(lp)) : -1;
    case LVM_DELETECOLUMN: return DeleteColumn(static_cast<int>(wp)) ? TRUE : FALSE;
    case LVM_GETCOLUMN: return GetColumn(static_cast<int>(wp), reinterpret_cast<LVCOLUMN*>(lp)) ? TRUE : FALSE;
    case LVM_SETCOLUMN: return lp && SetColumn(static_cast<int>(wp), *reinterpret_cast<const LVCOLUMN*>(lp)) ? TRUE : FALSE;
    case LVM_GETCOLUMNWIDTH: return Width(static_cast<int>(wp));
    // The width comes as a signed 16-bit value; the cast to short keeps LVSCW_AUTOSIZE (-1) and
    // LVSCW_AUTOSIZE_USEHEADER (-2) negative.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(static_cast<int>(wp), static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)))) ? TRUE : FALSE;
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(header_);

    // ---- geometry ----
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      const int i = static_cast<int>(wp);
      if (!r || !Valid(i)) return FALSE;
      // On entry left carries the LVIR_ code, so it is read before the rectangle is overwritten.
      const int code = r->left;
      if (code < LVIR_BOUNDS || code > LVIR_SELECTBOUNDS) return FALSE;
      *r = PartRect(i, code);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      const int i = static_cast<int>(wp);
      if (!r || !Valid(i)) return FALSE;
      const int sub = r->top, code = r->left;
      if (sub < 0 || (sub > 0 && sub >= Columns())) return FALSE;
      if (sub == 0) {
        *r = PartRect(i, code == LVIR_BOUNDS ? LVIR_BOUNDS : code);
        return TRUE;
      }
      *r = SubRect(i, sub);
      // The icon part of a subitem is an empty strip at its left edge.
      if (code == LVIR_ICON) r->right = r->left;
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!ht) return -1;
      int sub = -1;
      ht->iItem = HitTest(ht->pt, &ht->flags, &sub);
      if (msg == LVM_SUBITEMHITTEST) ht->iSubItem = ht->iItem >= 0 ? sub : -1;
      else ht->iSubItem = 0;
      return ht->iItem;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(static_cast<int>(wp), lp != 0) ? TRUE : FALSE;
    case LVM_SCROLL: {
      const int dx = static_cast<int>(static_cast<INT_PTR>(wp));
      // With rows of 16 pixels, a dy of 24 moves two rows on, 7 moves none and -8 moves one row
      // back.
      const int dy = static_cast<int>(lp);
      // Vertical scrolling goes by whole rows, rounded to the nearest.
      const int rows = dy >= 0 ? (dy + RowHeight() / 2) / RowHeight() : -((-dy + RowHeight() / 2) / RowHeight());
      ScrollTo(top_ + rows, xOrigin_ + dx);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return Count() ? top_ : 0;
    case LVM_GETCOUNTPERPAGE: return PerPage();
    case LVM_GETORIGIN: {
      if (auto* p = reinterpret_cast<POINT*>(lp)) *p = POINT{0, 0};
      return FALSE;  // report view has no origin
    }
    case LVM_GETVIEWRECT: return FALSE;
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, static_cast<int>(wp)); i <= std::min<int>(static_cast<int>(lp), Count() - 1); ++i) InvalidateItem(i);
      return TRUE;
    case LVM_UPDATE: InvalidateItem(static_cast<int>(wp)); return TRUE;
    case LVM_ARRANGE: return TRUE;

    // ---- looks ----
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(bk_);
    case LVM_SETBKCOLOR: bk_ = static_cast<COLORREF>(lp); ::InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(text_);
    case LVM_SETTEXTCOLOR: text_ = static_cast<COLORREF>(lp); ::InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(textBk_);
    case LVM_SETTEXTBKCOLOR: textBk_ = static_cast<COLORREF>(lp); ::InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST: return (wp <= 2) ? reinterpret_cast<LRESULT>(images_[wp]) : 0;
    case LVM_SETIMAGELIST: {
      // Three image lists are kept: normal (0), small (1) and state (2). The previous one is
      // handed back to the caller and is not destroyed here.
      if (wp > 2) return 0;
      HIMAGELIST old = images_[wp];
      images_[wp] = reinterpret_cast<HIMAGELIST>(lp);
      MeasureRows();
      Layout();
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(exStyle_);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = exStyle_;
      // A mask of 0 means all bits. With an old style of 0x21, a mask of 0x20 and a value of 0,
      // the result is 0x01.
      const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lp) & mask);
      // Turning checkboxes on gives an unchecked box to items without a state image; turning them
      // off leaves the state images alone.
      if ((exStyle_ & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (Item& it : items_)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }

    // ---- label editing ----
    case LVM_EDITLABEL: {
      const int i = static_cast<int>(static_cast<INT_PTR>(wp));
      if (i < 0) {
        EndEdit(true, true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginEdit(i));
    }
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(edit_);
    case WM_TIMER:
      // The delayed edit fires once. It starts if the list still has the focus and the item still
      // exists and is focused; pendingEdit_ is cleared first, so the request is spent either way.
      if (wp == kEditTimer) {
        ::KillTimer(hwnd, kEditTimer);
        const int i = pendingEdit_;
        pendingEdit_ = -1;
        if (focus_ && Valid(i) && (items_[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)) BeginEdit(i);
        return 0;
      }
      break;

    // ---- the header's notifications ----
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!hdr || hdr->hwndFrom != header_ || !header_) return 0;
      if (hdr->code == HDN_ITEMCLICK) {
        auto* nh = reinterpret_cast<NMHEADER*>(lp);
        NotifyList(LVN_COLUMNCLICK, -1, nh->iItem, 0, 0, 0, POINT{0, 0});
        return 0;
      }
      if (hdr->code == HDN_DIVIDERDBLCLICK) {
        auto* nh = reinterpret_cast<NMHEADER*>(lp);
        // The column is copied before the parent hears of the double click, because the handler
        // may destroy the list. If the list survives, the column is fitted whatever the parent
        // answers.
        const int col = nh->iItem;
        HWND p = NotifyTarget(hwnd);
        const LRESULT r = p ? ::SendMessage(p, WM_NOTIFY, wp, lp) : 0;
        if (!Dead()) SetColumnWidth(col, LVSCW_AUTOSIZE);
        return r;
      }
      // Everything else the header says reaches the list's parent too.
      HWND p = NotifyTarget(hwnd);
      return p ? ::SendMessage(p, WM_NOTIFY, wp, lp) : 0;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (dis && dis->CtlType == ODT_HEADER && dis->hwndItem == header_)
        if (HWND p = NotifyTarget(hwnd)) return ::SendMessage(p, WM_DRAWITEM, wp, lp);
      return FALSE;
    }

    // ---- window ----
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      // The header gets the font before Layout runs, since its height depends on it.
      if (header_) ::SendMessage(header_, WM_SETFONT, wp, lp);
      MeasureRows();
      Layout();
      if (LOWORD(static_cast<DWORD_PTR>(lp))) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      Layout();
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_STYLECHANGED:
      if (wp == static_cast<WPARAM>(GWL_STYLE) && header_) {
        DWORD hs = static_cast<DWORD>(::GetWindowLong(header_, GWL_STYLE));
        hs = (Style() & LVS_NOSORTHEADER) ? (hs & ~HDS_BUTTONS) : (hs | HDS_BUTTONS);
        ::SetWindowLong(header_, GWL_STYLE, static_cast<LONG>(hs));
        // FrameBars::Update changes the style itself and so lands here; the Updating test keeps
        // that from starting a Layout within the update.
        if (!bars_.Updating()) Layout();
        ::InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_ERASEBKGND: return EraseMessage(hwnd, wp, bk_);
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd, msg, wp, [this](HDC dc, const RECT& r) { Paint(dc, r); });
    case WM_VSCROLL: OnVScroll(LOWORD(wp)); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL: {
      int t = top_;
      // When the list cannot scroll and is at its top, the message goes on to Default. A partial
      // notch leaves t unchanged and is still taken.
      if (!bars_.WheelRows(wp, top_, &t)) break;
      if (t != top_) ScrollTo(t, xOrigin_);
      return 0;
    }
    // Keeps the arrow keys and characters with the list when it sits in a dialog, which would
    // otherwise use them for navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      focus_ = true;
      NMHDR nm{};
      Notify(NM_SETFOCUS, &nm);
      if (!Dead()) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_KILLFOCUS: {
      focus_ = false;
      // An edit still waiting for its timer must not open after the focus has gone.
      CancelPendingEdit();
      NMHDR nm{};
      Notify(NM_KILLFOCUS, &nm);
      if (!Dead()) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_ENABLE: ::InvalidateRect(hwnd, nullptr, TRUE); return 0;

    // ---- mouse and keys ----
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      OnButtonDown(msg, wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(msg); return 0;
    case WM_MOUSEMOVE: return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // lp names the window that gets the capture; if it is the list itself, the press goes on.
      if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lp) == hwnd) return 0;
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds an empty press.
      press_ = Press{};
      if (msg == WM_CANCELMODE && ::GetCapture() == hwnd) ::ReleaseCapture();
      return 0;
    case WM_KEYDOWN: OnKeyDown(wp, lp); return 0;
    default: break;
  }
  return Default(msg, wp, lp);
}

void ListView::HeaderChangedNow() {
  // During a bar update nothing is done, so a header change cannot start a Layout in the middle of
  // it.
  if (Dead() || bars_.Updating()) return;
  if (edit_) EndEdit(false, false);
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ListViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return RunControl(h, m, w, l, [](HWND hw, const CREATESTRUCT* cs) -> Control* { return new ListView(hw, cs); });
}

namespace {
// The initializer runs with the program's other static initializers and hands the registration
// function over without an explicit call from elsewhere; the value itself is not read here.
const bool g_registered = [] {
  mfc::AddControlRegistrar(&mfc::RegisterListViewClasses);
  return true;
}();
}  // namespace

}  // namespace lv

void HeaderChanged(HWND list) {
  if (auto* lv = StateAs<lv::ListView>(list)) lv->HeaderChangedNow();
}

}  // namespace mfc::ctl::list

void mfc::RegisterListViewClasses() {
  // WM_CREATE makes a WC_HEADER child and fails without it, so the header's class is registered
  // along with the list view's.
  ctl::list::RegisterHeaderClass();
  // CS_DBLCLKS is needed for the WM_LBUTTONDBLCLK and WM_RBUTTONDBLCLK cases: without it Windows
  // sends no double clicks to the window. CS_GLOBALCLASS lets other modules of the process use the
  // class.
  ctl::RegisterControlClass(WC_LISTVIEW, CS_DBLCLKS | CS_GLOBALCLASS, ctl::list::lv::ListViewProc);
}
