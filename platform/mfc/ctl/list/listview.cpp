// The list view ("SysListView32") in report mode: items and subitems, the
// states with their notifications, columns kept by the header child,
// geometry and hit tests, scrolling, the mouse and keyboard, label editing,
// and classic painting with custom and owner draw.
#include <algorithm>
#include <numeric>

#include "list_internal.h"

namespace mfc::ctl::list {
void RegisterHeaderClass();

namespace {

constexpr UINT_PTR kEditTimer = 0x5C02;
constexpr int kLabelPad = 2;  // column 0's text inset
constexpr int kSubPad = 6;    // the other columns' text inset
constexpr int kStateImage = 16;
constexpr const char kEditOwner[] = "ZelvListEditOwner";
constexpr const char kEditProc[] = "ZelvListEditProc";

struct Cell {
  std::string text;
  bool callback = false;
  int image = I_IMAGENONE;
};

struct Item {
  std::vector<Cell> cells;  // cells[0] is the item's own text and image
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
};

struct Press {
  bool down = false;
  int item = -1, sub = -1;
  POINT pt{};
  UINT keys = 0;
};

class ListView : public Control {
 public:
  ListView(HWND h, const CREATESTRUCT*) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;
  void HeaderChangedNow();
  void EndEdit(bool cancel, bool refocus);
  HWND Edit() const { return edit_; }

 private:
  DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  int Columns() const;
  int Width(int col) const;
  int TotalWidth() const;
  int ColLeft(int col) const;  // content coordinates
  int ColumnFormat(int col) const;

  // ---- geometry (client coordinates) ----
  int RowHeight() const { return rowH_; }
  void MeasureRows();
  int HeaderH() const { return headerH_; }
  int PerPage(int clientH) const;
  int PerPage() const;
  RECT ClientRect() const;
  RECT Bounds(int i) const;
  RECT SubRect(int i, int col) const;
  int StateWidth() const;
  int IconWidth() const;
  int IndentWidth(int i) const;
  RECT PartRect(int i, int code) const;
  int LabelTextRight(int i) const;  // where column 0's text ends (selection shows to there)
  int HitTest(POINT p, UINT* flags, int* sub) const;

  // ---- content ----
  std::string Text(int i, int sub);
  void SetCell(int i, int sub, const char* text);
  int InsertItem(const LVITEM& it);
  bool DeleteItem(int i);
  void DeleteAll(bool notify);
  bool GetItem(LVITEM* it);
  bool SetItem(const LVITEM& it);
  int NextItem(int start, int flags) const;
  int FindItem(int start, const LVFINDINFO& fi);
  bool Sort(PFNLVCOMPARE cmp, LPARAM data);
  int InsertColumn(int col, const LVCOLUMN& c);
  bool DeleteColumn(int col);
  bool GetColumn(int col, LVCOLUMN* c) const;
  bool SetColumn(int col, const LVCOLUMN& c);
  bool SetColumnWidth(int col, int cx);

  // ---- states ----
  LRESULT Notify(UINT code, NMHDR* hdr) { return NotifyNotify(hwnd, hdr, code); }
  void NotifyList(UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT pt);
  bool SetState(int i, UINT state, UINT mask);
  bool SetStateAll(UINT state, UINT mask);
  void SelectOnly(int i);
  void SelectRange(int a, int b);
  int Focused() const;

  // ---- view ----
  void Layout();
  void ScrollTo(int top, int x);
  bool EnsureVisible(int i, bool partial);
  void InvalidateItem(int i);
  void OnVScroll(UINT code);
  void OnHScroll(UINT code);

  // ---- input ----
  void OnButtonDown(UINT msg, WPARAM wp, POINT p);
  void OnButtonUp(UINT msg);
  void OnKeyDown(WPARAM vk, LPARAM flags);
  void SendActivate(UINT code, const Press& pr);

  // ---- label editing ----
  HWND BeginEdit(int i);
  void CancelPendingEdit();

  // ---- painting ----
  void Paint(HDC dc, const RECT& paint);
  void PaintItem(HDC dc, int i, CustomDraw& cd, NMLVCUSTOMDRAW& rec, const RECT& paint);
  void PaintCell(HDC dc, int i, int col, COLORREF text, COLORREF back, bool highlighted);
  COLORREF TextBack() const { return (textBk_ == CLR_DEFAULT || textBk_ == CLR_NONE) ? bk_ : textBk_; }

  std::vector<Item> items_;
  std::vector<int> colImages_;  // per column: LVCOLUMN's iImage (the rest lives in the header)
  HWND header_ = nullptr;
  HFONT font_ = nullptr;
  HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};
  COLORREF bk_ = ::GetSysColor(COLOR_WINDOW);
  COLORREF text_ = ::GetSysColor(COLOR_WINDOWTEXT);
  COLORREF textBk_ = CLR_DEFAULT;
  DWORD exStyle_ = 0;
  UINT callbackMask_ = 0;
  int rowH_ = 16;
  int headerH_ = 0;
  int top_ = 0;      // index of the first row shown
  int xOrigin_ = 0;  // pixels scrolled to the left
  int mark_ = -1;    // the selection mark
  bool focus_ = false;
  Press press_;
  int pendingEdit_ = -1;
  HWND edit_ = nullptr;
  int editItem_ = -1;
  FrameBars bars_;
};

// ---- columns ----

int ListView::Columns() const {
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

// ---- geometry ----

void ListView::MeasureRows() {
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
    mis.itemHeight = static_cast<UINT>(h);
    if (HWND p = NotifyTarget(hwnd)) ::SendMessage(p, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) h = static_cast<int>(mis.itemHeight);
  }
  rowH_ = std::max(1, h);
}

RECT ListView::ClientRect() const {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  return r;
}

int ListView::PerPage(int clientH) const { return std::max(0, (clientH - HeaderH()) / RowHeight()); }
int ListView::PerPage() const { return PerPage(ClientRect().bottom); }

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
  const int iconLeft = c0.left + IndentWidth(i) + StateWidth();
  const int iconRight = std::min<int>(c0.right, iconLeft + IconWidth());
  if (code == LVIR_ICON) return RECT{std::min<int>(iconLeft, c0.right), b.top, iconRight, b.bottom};
  if (code == LVIR_LABEL) return RECT{iconRight, b.top, std::max<int>(iconRight, c0.right), b.bottom};
  if (exStyle_ & LVS_EX_FULLROWSELECT) return b;
  return RECT{std::min<int>(iconLeft, c0.right), b.top, std::max<int>(iconRight, c0.right), b.bottom};
}

int ListView::LabelTextRight(int i) const {
  const RECT lab = PartRect(i, LVIR_LABEL);
  const Item& it = items_[static_cast<std::size_t>(i)];
  const std::string& t = it.cells.empty() ? std::string() : it.cells[0].text;
  return std::min<int>(lab.right, lab.left + TextWidth(DrawFont(font_), t) + 2 * kLabelPad);
}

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
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK) return {};
  std::string s(di.item.pszText);
  if (Valid(i) && (di.item.mask & LVIF_DI_SETITEM)) SetCell(i, sub, s.c_str());
  return s;
}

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
  if ((exStyle_ & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  int at = std::clamp(src.iItem, 0, Count());
  const DWORD style = Style();
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const bool up = (style & LVS_SORTASCENDING) != 0;
    at = 0;
    while (at < Count()) {
      const int c = CompareNoCase(items_[static_cast<std::size_t>(at)].cells[0].text, it.cells[0].text);
      if (up ? c > 0 : c < 0) break;
      ++at;
    }
  }
  // One focused item, and one selected in a single-selection list.
  if (it.state & LVIS_FOCUSED)
    for (Item& o : items_) o.state &= ~LVIS_FOCUSED;
  if ((it.state & LVIS_SELECTED) && (style & LVS_SINGLESEL))
    for (Item& o : items_) o.state &= ~LVIS_SELECTED;
  items_.insert(items_.begin() + at, std::move(it));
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
  NotifyList(LVN_DELETEITEM, i, 0, 0, 0, 0, POINT{0, 0});
  if (Dead() || !Valid(i)) return false;
  if (editItem_ == i) EndEdit(true, false);
  if (!Valid(i)) return false;
  items_.erase(items_.begin() + i);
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
    const bool quiet = Notify(LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (Dead() && notify) {
      items_.clear();
      return;
    }
    if (!quiet) {
      // Each item is reported before it goes, first to last.
      for (int i = 0; i < Count(); ++i) {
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
    if (!Valid(i)) return false;
    CopyText(t, it->pszText, it->cchTextMax);
  }
  const Item& item = items_[static_cast<std::size_t>(i)];
  if (it->mask & LVIF_IMAGE)
    it->iImage = sub < static_cast<int>(item.cells.size()) ? item.cells[static_cast<std::size_t>(sub)].image
                                                           : I_IMAGENONE;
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
  if (sub == 0 && (it.mask & LVIF_STATE)) return SetState(i, it.state, it.stateMask);
  return true;
}

int ListView::NextItem(int start, int flags) const {
  const UINT want = static_cast<UINT>(flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED));
  auto matches = [&](int i) { return (items_[static_cast<std::size_t>(i)].state & want) == want; };
  if (flags & LVNI_ABOVE) {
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
  if (edit_) EndEdit(true, false);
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
    w += col == 0 ? 2 * kLabelPad + StateWidth() + IconWidth() : 2 * kSubPad;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      const auto* cols = HeaderColumns(header_);
      if (cols) w = std::max(w, TextWidth(f, (*cols)[static_cast<std::size_t>(col)].text) + 2 * kSubPad);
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
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  // A new focus takes it from the item that had it; a single-selection
  // list keeps one selected item.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    const int f = Focused();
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
  const UINT before = items_[static_cast<std::size_t>(i)].state;
  now = (before & ~mask) | (state & mask);
  if (now == before) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = before;
  nm.uChanged = LVIF_STATE;
  nm.lParam = items_[static_cast<std::size_t>(i)].lParam;
  if (Notify(LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (Dead() || !Valid(i)) return false;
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
    SetState(i, state, mask);
    if (Dead()) return false;
  }
  return true;
}

void ListView::SelectOnly(int i) {
  for (int j = 0; j < Count() && !Dead(); ++j)
    if (j != i && (items_[static_cast<std::size_t>(j)].state & LVIS_SELECTED)) SetState(j, 0, LVIS_SELECTED);
  if (!Dead()) SetState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListView::SelectRange(int a, int b) {
  if (a < 0) a = b;
  const int lo = std::min(a, b), hi = std::max(a, b);
  for (int j = 0; j < Count() && !Dead(); ++j) {
    const bool in = j >= lo && j <= hi;
    SetState(j, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  if (!Dead()) SetState(b, LVIS_FOCUSED, LVIS_FOCUSED);
}

// ---- view ----

void ListView::Layout() {
  if (Dead() || bars_.Updating()) return;
  headerH_ = HeaderHeight(header_);
  const int rows = Count(), width = TotalWidth(), rowH = RowHeight(), headH = headerH_;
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
  RECT rc{-xOrigin_, 0, cl.right, cl.bottom};
  WINDOWPOS wp{};
  HDLAYOUT hl{&rc, &wp};
  ::SendMessage(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
  const bool show = (Style() & (LVS_NOCOLUMNHEADER | LVS_TYPEMASK)) == LVS_REPORT;
  headerH_ = show ? wp.cy : 0;
  ::SetWindowPos(header_, nullptr, wp.x, wp.y, wp.cx, wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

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
  const int page = std::max(1, PerPage());
  int t = top_;
  switch (code) {
    case SB_LINEUP: --t; break;
    case SB_LINEDOWN: ++t; break;
    case SB_PAGEUP: t -= page; break;
    case SB_PAGEDOWN: t += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: t = bars_.Model(true).TrackPos(); break;
    case SB_TOP: t = 0; break;
    case SB_BOTTOM: t = Count(); break;
    default: return;
  }
  ScrollTo(t, xOrigin_);
}

void ListView::OnHScroll(UINT code) {
  const int line = std::max(1, FontAveWidth(DrawFont(font_)));
  const int page = std::max(1, static_cast<int>(ClientRect().right));
  int x = xOrigin_;
  switch (code) {
    case SB_LINELEFT: x -= line; break;
    case SB_LINERIGHT: x += line; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = bars_.Model(false).TrackPos(); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = TotalWidth(); break;
    default: return;
  }
  ScrollTo(top_, x);
}

// ---- input ----

void ListView::CancelPendingEdit() {
  if (pendingEdit_ < 0) return;
  pendingEdit_ = -1;
  ::KillTimer(hwnd, kEditTimer);
}

void ListView::OnButtonDown(UINT msg, WPARAM wp, POINT p) {
  const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
  const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
  const bool hadFocus = ::GetFocus() == hwnd;
  CancelPendingEdit();
  if (edit_) EndEdit(false, false);
  if (Dead()) return;
  if (!hadFocus) {
    ::SetFocus(hwnd);
    if (Dead()) return;
  }
  UINT flags = 0;
  int sub = -1;
  const int i = HitTest(p, &flags, &sub);
  const bool ctrl = (wp & MK_CONTROL) != 0, shift = (wp & MK_SHIFT) != 0;
  const bool multi = (Style() & LVS_SINGLESEL) == 0;
  if (i >= 0) {
    const UINT before = items_[static_cast<std::size_t>(i)].state;
    if (left && (flags & LVHT_ONITEMSTATEICON) && (exStyle_ & LVS_EX_CHECKBOXES)) {
      // The check box flips between state images 1 and 2.
      const UINT img = (before & LVIS_STATEIMAGEMASK) >> 12;
      SetState(i, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      if (Dead() || !Valid(i)) return;
    }
    if (!left && (before & LVIS_SELECTED)) {
      SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);  // a right click keeps the selection
    } else if (left && ctrl && multi) {
      SetState(i, (before & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
      if (!Dead() && Valid(i)) SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);
      mark_ = i;
    } else if (left && shift && multi) {
      SelectRange(mark_, i);
    } else {
      SelectOnly(i);
      mark_ = i;
    }
    if (Dead()) return;
    // A second click on the focused item of a focused list edits its label
    // once the double-click time has passed without a double click.
    if (left && !dbl && !ctrl && !shift && hadFocus && (before & LVIS_FOCUSED) && (Style() & LVS_EDITLABELS) &&
        !(flags & LVHT_ONITEMSTATEICON)) {
      pendingEdit_ = i;
      ::SetTimer(hwnd, kEditTimer, ::GetDoubleClickTime(), nullptr);
    }
  } else if (!ctrl && !shift) {
    SetStateAll(0, LVIS_SELECTED);
    if (Dead()) return;
  }
  Press pr;
  pr.down = true;
  pr.item = i;
  pr.sub = sub;
  pr.pt = p;
  pr.keys = (ctrl ? LVKF_CONTROL : 0) | (shift ? LVKF_SHIFT : 0) | ((::GetKeyState(VK_MENU) < 0) ? LVKF_ALT : 0);
  if (dbl) {
    SendActivate(left ? NM_DBLCLK : NM_RDBLCLK, pr);
    if (!Dead() && left && Valid(i)) SendActivate(LVN_ITEMACTIVATE, pr);
    return;
  }
  press_ = pr;
  ::SetCapture(hwnd);
}

void ListView::SendActivate(UINT code, const Press& pr) {
  NMITEMACTIVATE nm{};
  nm.iItem = pr.item;
  nm.iSubItem = pr.sub < 0 ? 0 : pr.sub;
  nm.ptAction = pr.pt;
  nm.uKeyFlags = pr.keys;
  if (Valid(pr.item)) {
    nm.uNewState = nm.uOldState = items_[static_cast<std::size_t>(pr.item)].state;
    nm.lParam = items_[static_cast<std::size_t>(pr.item)].lParam;
  }
  const LRESULT r = Notify(code, &nm.hdr);
  if (code == NM_RCLICK && !r && !Dead()) {
    POINT s = pr.pt;
    ::ClientToScreen(hwnd, &s);
    ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
  }
}

void ListView::OnButtonUp(UINT msg) {
  if (!press_.down) return;
  const Press pr = press_;
  press_ = Press{};
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (Dead()) return;
  SendActivate(msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, pr);
}

void ListView::OnKeyDown(WPARAM vk, LPARAM flags) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = static_cast<UINT>(flags);
  Notify(LVN_KEYDOWN, &kd.hdr);
  if (Dead()) return;
  CancelPendingEdit();
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool multi = (Style() & LVS_SINGLESEL) == 0;
  const int focus = Focused();
  const int page = std::max(1, PerPage());
  int next = -2;
  switch (vk) {
    case VK_UP: next = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: next = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = Count() - 1; break;
    case VK_PRIOR: next = focus < 0 ? 0 : (focus != top_ ? top_ : focus - page + 1); break;
    case VK_NEXT: {
      const int bottom = top_ + page - 1;
      next = focus < 0 ? 0 : (focus != bottom ? bottom : focus + page - 1);
      break;
    }
    case VK_SPACE:
      if (focus >= 0) {
        if (ctrl && multi) SetState(focus, (items_[static_cast<std::size_t>(focus)].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        else if (exStyle_ & LVS_EX_CHECKBOXES) {
          const UINT img = (items_[static_cast<std::size_t>(focus)].state & LVIS_STATEIMAGEMASK) >> 12;
          SetState(focus, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        } else SetState(focus, LVIS_SELECTED, LVIS_SELECTED);
        mark_ = focus;
      }
      return;
    case VK_F2:
      if ((Style() & LVS_EDITLABELS) && focus >= 0) BeginEdit(focus);
      return;
    case VK_RETURN: {
      NMHDR nm{};
      if (Notify(NM_RETURN, &nm) || Dead()) return;
      if (focus >= 0) {
        Press pr;
        pr.item = focus;
        SendActivate(LVN_ITEMACTIVATE, pr);
      }
      return;
    }
    case 'A':
      if (ctrl && multi) SetStateAll(LVIS_SELECTED, LVIS_SELECTED);
      return;
    default: return;
  }
  if (Count() == 0) return;
  next = std::clamp(next, 0, Count() - 1);
  if (ctrl && multi) SetState(next, LVIS_FOCUSED, LVIS_FOCUSED);
  else if (shift && multi) SelectRange(mark_ < 0 ? next : mark_, next);
  else {
    SelectOnly(next);
    mark_ = next;
  }
  if (!Dead()) EnsureVisible(next, false);
}

// ---- label editing ----

LRESULT CALLBACK EditSubclass(HWND e, UINT m, WPARAM w, LPARAM l) {
  HWND owner = static_cast<HWND>(::GetProp(e, kEditOwner));
  auto old = reinterpret_cast<WNDPROC>(::GetProp(e, kEditProc));
  if (!old) return ::DefWindowProc(e, m, w, l);
  auto* lv = StateAs<ListView>(owner);
  switch (m) {
    case WM_GETDLGCODE: return ::CallWindowProc(old, e, m, w, l) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if ((w == VK_RETURN || w == VK_ESCAPE) && lv && lv->Edit() == e) {
        lv->EndEdit(w == VK_ESCAPE, true);
        return 0;
      }
      break;
    case WM_CHAR:
      if (w == VK_RETURN || w == VK_ESCAPE) return 0;
      break;
    case WM_KILLFOCUS: {
      const LRESULT r = ::CallWindowProc(old, e, m, w, l);
      if (lv && lv->Edit() == e) lv->EndEdit(false, false);
      return r;
    }
    case WM_NCDESTROY:
      ::SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      ::RemoveProp(e, kEditOwner);
      ::RemoveProp(e, kEditProc);
      return ::CallWindowProc(old, e, m, w, l);
    default: break;
  }
  return ::CallWindowProc(old, e, m, w, l);
}

HWND ListView::BeginEdit(int i) {
  if (edit_) EndEdit(false, false);
  CancelPendingEdit();
  if (Dead() || !Valid(i)) return nullptr;
  if (::GetFocus() != hwnd) {
    ::SetFocus(hwnd);
    if (Dead() || !Valid(i)) return nullptr;
  }
  EnsureVisible(i, false);
  std::string text = Text(i, 0);
  if (Dead() || !Valid(i)) return nullptr;
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  NMLVDISPINFO di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  di.item.state = items_[static_cast<std::size_t>(i)].state;
  di.item.lParam = items_[static_cast<std::size_t>(i)].lParam;
  if (Notify(LVN_BEGINLABELEDIT, &di.hdr) || Dead() || !Valid(i)) return nullptr;
  RECT r = PartRect(i, LVIR_LABEL);
  const RECT cl = ClientRect();
  r.right = std::min<int>(r.right, cl.right);
  if (r.right - r.left < 20) r.right = r.left + 20;
  HWND e = ::CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1)),
                            nullptr, nullptr);
  if (!e) return nullptr;
  if (Dead()) {
    ::DestroyWindow(e);
    return nullptr;
  }
  ::SetProp(e, kEditOwner, hwnd);
  ::SetProp(e, kEditProc, reinterpret_cast<HANDLE>(::GetWindowLongPtr(e, GWLP_WNDPROC)));
  ::SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass));
  edit_ = e;
  editItem_ = i;
  ::SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessage(e, EM_SETSEL, 0, -1);
  ::ShowWindow(e, SW_SHOW);
  ::SetFocus(e);
  return edit_;
}

void ListView::EndEdit(bool cancel, bool refocus) {
  if (!edit_) return;
  HWND e = edit_;
  const int i = editItem_;
  edit_ = nullptr;
  editItem_ = -1;
  std::string text = cancel ? std::string() : WindowText(e);
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  NMLVDISPINFO di{};
  di.item.mask = cancel ? 0 : LVIF_TEXT;
  di.item.iItem = i;
  di.item.pszText = cancel ? nullptr : buf.data();
  di.item.cchTextMax = cancel ? 0 : static_cast<int>(text.size());
  if (Valid(i)) di.item.lParam = items_[static_cast<std::size_t>(i)].lParam;
  const LRESULT r = Notify(LVN_ENDLABELEDIT, &di.hdr);
  if (!Dead() && !cancel && r && Valid(i)) {
    SetCell(i, 0, text.c_str());
    InvalidateItem(i);
  }
  if (refocus && !Dead() && ::GetFocus() == e) ::SetFocus(hwnd);
  if (::IsWindow(e)) ::DestroyWindow(e);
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
  const std::string t = Text(i, col);
  if (Dead() || !Valid(i)) return;
  const int h = cell.bottom - cell.top;
  RECT tr = cell;
  if (col == 0) {
    int x = cell.left + IndentWidth(i);
    const int sw = StateWidth();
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
    const COLORREF itemText = rec.clrText, itemBack = rec.clrTextBk;
    const UINT itemState = rec.nmcd.uItemState;
    const UINT st = items_[static_cast<std::size_t>(i)].state;
    const bool shown = focus_ || (Style() & LVS_SHOWSELALWAYS);
    const bool hi = ((itemState & CDIS_SELECTED) || (st & LVIS_DROPHILITED)) && shown;
    for (int c = 0; c < std::max(1, Columns()); ++c) {
      const RECT cr = SubRect(i, c);
      if (cr.right <= paint.left || cr.left >= paint.right) continue;
      COLORREF ct = itemText, cb = itemBack;
      if (ir & CDRF_NOTIFYSUBITEMDRAW) {
        rec.iSubItem = c;
        rec.clrText = itemText;
        rec.clrTextBk = itemBack;
        const LRESULT sr = cd.Item(&rec, CDDS_ITEMPREPAINT | CDDS_SUBITEM, cr, static_cast<DWORD_PTR>(i), itemState, param);
        if (Dead() || !Valid(i)) return;
        if (sr & CDRF_SKIPDEFAULT) continue;
        ct = rec.clrText;
        cb = rec.clrTextBk;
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
  if (ir & CDRF_NOTIFYPOSTPAINT) cd.Item(&rec, CDDS_ITEMPOSTPAINT, b, static_cast<DWORD_PTR>(i), cdis, param);
}

void ListView::Paint(HDC dc, const RECT& paint) {
  const RECT cl = ClientRect();
  HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const int first = top_;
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

// ---- the window procedure ----

LRESULT ListView::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT taken = 0;
  if (bars_.Handle(*this, msg, wp, lp, &taken)) return taken;
  switch (msg) {
    case WM_CREATE: {
      const DWORD style = Style();
      DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
      if (!(style & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
      header_ = ::CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
      if (!header_) return -1;
      MeasureRows();
      Layout();
      return 0;
    }
    case WM_DESTROY:
      if (edit_) {
        HWND e = edit_;
        edit_ = nullptr;
        editItem_ = -1;
        ::DestroyWindow(e);
      }
      ::KillTimer(hwnd, kEditTimer);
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
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(static_cast<int>(wp), static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)))) ? TRUE : FALSE;
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(header_);

    // ---- geometry ----
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      const int i = static_cast<int>(wp);
      if (!r || !Valid(i)) return FALSE;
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
      const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lp) & mask);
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
        if (!bars_.Updating()) Layout();
        ::InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_ERASEBKGND: return EraseMessage(hwnd, wp, bk_);
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd, msg, wp, [this](HDC dc, const RECT& r) { Paint(dc, r); });
    case WM_VSCROLL: OnVScroll(LOWORD(wp)); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL:
      if (bars_.Model(true).Scrollable() || top_ > 0) {
        if (const int steps = bars_.WheelSteps(wp)) ScrollTo(top_ - 3 * steps, xOrigin_);
        return 0;
      }
      break;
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
      if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lp) == hwnd) return 0;
      press_ = Press{};
      if (msg == WM_CANCELMODE && ::GetCapture() == hwnd) ::ReleaseCapture();
      return 0;
    case WM_KEYDOWN: OnKeyDown(wp, lp); return 0;
    default: break;
  }
  return Default(msg, wp, lp);
}

void ListView::HeaderChangedNow() {
  if (Dead() || bars_.Updating()) return;
  if (edit_) EndEdit(false, false);
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ListViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return RunControl(h, m, w, l, [](HWND hw, const CREATESTRUCT* cs) -> Control* { return new ListView(hw, cs); });
}

const bool g_registered = [] {
  mfc::AddControlRegistrar(&mfc::RegisterListViewClasses);
  return true;
}();

}  // namespace

void HeaderChanged(HWND list) {
  if (auto* lv = StateAs<ListView>(list)) lv->HeaderChangedNow();
}

}  // namespace mfc::ctl::list

void mfc::RegisterListViewClasses() {
  ctl::list::RegisterHeaderClass();
  ctl::RegisterControlClass(WC_LISTVIEW, CS_DBLCLKS | CS_GLOBALCLASS, ctl::list::ListViewProc);
}
