// The tree view ("SysTreeView32"): items under parents, expansion and
// selection with their notifications, state images, hit tests, scrolling,
// the mouse and keyboard, and classic painting with lines, buttons and
// custom draw.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "list_internal.h"
#include "mfc/afxctl_treeview.h"

namespace mfc::ctl::list {
namespace {

constexpr int kDefaultIndent = 19;
constexpr int kLabelPad = 2;
constexpr int kButton = 9;

struct Node {
  std::uintptr_t id = 0;
  Node* parent = nullptr;
  std::vector<Node*> children;
  std::string text;
  bool callback = false;
  int image = 0, selImage = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int cChildren = 0;
  bool childrenSet = false;  // cChildren given (TVIF_CHILDREN)
  int textW = -1;            // cached label width
  int level = 0;
};

HTREEITEM Handle(const Node* n) { return n ? reinterpret_cast<HTREEITEM>(n->id) : nullptr; }

class Tree : public Control {
 public:
  explicit Tree(HWND h) : Control(h) { root_.id = 0; root_.level = -1; }
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
  Node* Find(HTREEITEM h) const;
  Node* ParentOf(HTREEITEM h);  // TVI_ROOT and null give the root
  bool HasButton(const Node* n) const {
    return !n->children.empty() || (n->childrenSet && n->cChildren != 0);
  }
  bool Visible(const Node* n) const;  // every ancestor expanded

  // ---- content ----
  HTREEITEM Insert(const TVINSERTSTRUCT& is);
  void Delete(Node* n);
  void DeleteAll(bool notify);
  bool GetItem(TVITEM* it);
  bool SetItem(const TVITEM& it);
  std::string Text(Node* n);
  void SortChildren(Node* parent, bool recurse, const TVSORTCB* cb);

  // ---- notifications ----
  LRESULT NotifyTree(UINT code, UINT action, Node* oldItem, Node* newItem);
  static void FillItem(TVITEM* t, Node* n);

  // ---- expansion and selection ----
  bool Expand(Node* n, UINT code, bool byUser);
  bool Select(Node* n, UINT action);
  void ExpandAncestors(Node* n);
  bool EnsureVisible(Node* n);

  // ---- geometry ----
  void Rebuild() const;
  const std::vector<Node*>& Rows() const {
    if (rowsDirty_) Rebuild();
    return rows_;
  }
  int RowOf(const Node* n) const;
  int ItemHeight() const;
  int PerPage() const;
  int ItemLeft(const Node* n) const;  // content x where the state image starts
  int StateWidth(const Node* n) const;
  int IconWidth() const;
  int LabelWidth(Node* n);
  RECT LabelRect(Node* n);
  RECT RowRect(int row) const;
  Node* HitTest(POINT p, UINT* flags);
  void Layout();
  void ScrollTo(int top, int x);
  void Changed();  // structure or expansion changed

  // ---- input ----
  void OnButtonDown(UINT msg, POINT p);
  void OnKeyDown(WPARAM vk, LPARAM flags);
  void ToggleCheck(Node* n);

  // ---- painting ----
  void Paint(HDC dc, const RECT& paint);
  void PaintRow(HDC dc, int row, CustomDraw& cd, NMTVCUSTOMDRAW& rec, HFONT bold);
  void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c);
  COLORREF Back() const { return bk_ == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_WINDOW) : bk_; }
  COLORREF Fore() const { return text_ == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_WINDOWTEXT) : text_; }

  Node root_;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Node>> nodes_;
  std::uintptr_t nextId_ = 0x1000;
  Node* caret_ = nullptr;
  Node* drop_ = nullptr;
  mutable std::vector<Node*> rows_;
  mutable bool rowsDirty_ = true;
  HFONT font_ = nullptr;
  HIMAGELIST normal_ = nullptr, stateImages_ = nullptr;
  int indent_ = kDefaultIndent;
  int itemH_ = -1;  // -1: from the font and images
  COLORREF bk_ = static_cast<COLORREF>(-1), text_ = static_cast<COLORREF>(-1), line_ = CLR_DEFAULT;
  int top_ = 0, xOrigin_ = 0;
  bool focus_ = false;
  // a press of the left or right button, for the notification on release
  bool pressL_ = false, pressR_ = false;
  Node* rclick_ = nullptr;
  Node* dropBefore_ = nullptr;
  FrameBars bars_;
};

Node* Tree::Find(HTREEITEM h) const {
  if (!h) return nullptr;
  auto it = nodes_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == nodes_.end() ? nullptr : it->second.get();
}

Node* Tree::ParentOf(HTREEITEM h) {
  if (!h || h == TVI_ROOT) return &root_;
  return Find(h);
}

bool Tree::Visible(const Node* n) const {
  for (const Node* p = n->parent; p && p != &root_; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) return false;
  return true;
}

// ---- geometry ----

void Tree::Rebuild() const {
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
  rowsDirty_ = false;
}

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
  if (!(Style() & TVS_NONEVENHEIGHT) && (h & 1)) ++h;
  return std::max(1, h);
}

int Tree::PerPage() const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  return std::max(0, static_cast<int>(cl.bottom) / ItemHeight());
}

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
  return (Style() & TVS_CHECKBOXES) ? 16 : 0;
}

int Tree::IconWidth() const {
  if (!normal_) return 0;
  int cx = 0, cy = 0;
  ::ImageList_GetIconSize(normal_, &cx, &cy);
  return cx + 3;
}

int Tree::LabelWidth(Node* n) {
  if (n->textW < 0) n->textW = TextWidth(DrawFont(font_), Text(n)) + 2 * kLabelPad;
  return n->textW;
}

RECT Tree::RowRect(int row) const {
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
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
  if (x < left - indent_) *flags = TVHT_ONITEMINDENT;
  else if (x < left) *flags = ((Style() & TVS_HASBUTTONS) && HasButton(n) && left > 0) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (x < state) *flags = TVHT_ONITEMSTATEICON;
  else if (x < icon) *flags = TVHT_ONITEMICON;
  else if (x < label) *flags = TVHT_ONITEMLABEL;
  else *flags = TVHT_ONITEMRIGHT;
  return n;
}

void Tree::Layout() {
  if (Dead() || bars_.Updating()) return;
  const auto& rows = Rows();
  int width = 0;
  const bool hscroll = !(Style() & TVS_NOHSCROLL);
  if (hscroll)
    for (Node* n : rows) width = std::max(width, ItemLeft(n) + StateWidth(n) + IconWidth() + LabelWidth(n));
  const int count = static_cast<int>(rows.size()), h = ItemHeight();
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

void Tree::ScrollTo(int top, int x) {
  const int oldTop = top_, oldX = xOrigin_;
  top_ = std::max(0, top);
  xOrigin_ = std::max(0, x);
  Layout();
  if (top_ != oldTop || xOrigin_ != oldX) ::InvalidateRect(hwnd, nullptr, TRUE);
}

void Tree::Changed() {
  rowsDirty_ = true;
  if (Dead()) return;
  Layout();
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- content ----

std::string Tree::Text(Node* n) {
  if (!n->callback) return n->text;
  char buf[1024] = {};
  NMTVDISPINFO di{};
  di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
  di.item.hItem = Handle(n);
  di.item.pszText = buf;
  di.item.cchTextMax = static_cast<int>(sizeof buf);
  di.item.lParam = n->lParam;
  NotifyNotify(hwnd, &di.hdr, TVN_GETDISPINFO);
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK) return {};
  return std::string(di.item.pszText);
}

HTREEITEM Tree::Insert(const TVINSERTSTRUCT& is) {
  Node* parent = ParentOf(is.hParent);
  if (!parent) return nullptr;
  auto owned = std::make_unique<Node>();
  Node* n = owned.get();
  const TVITEM& it = is.item;
  if (it.mask & TVIF_TEXT) {
    n->callback = it.pszText == LPSTR_TEXTCALLBACK;
    if (it.pszText && !n->callback) n->text = it.pszText;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
  if (it.mask & TVIF_CHILDREN) {
    n->cChildren = it.cChildren;
    n->childrenSet = true;
  }
  if ((Style() & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
  std::size_t at = parent->children.size();
  if (is.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (is.hInsertAfter == TVI_SORT) {
    at = 0;
    while (at < parent->children.size() && CompareNoCase(parent->children[at]->text, n->text) <= 0) ++at;
  } else if (is.hInsertAfter != TVI_LAST && is.hInsertAfter) {
    Node* after = Find(is.hInsertAfter);
    auto pos = after ? std::find(parent->children.begin(), parent->children.end(), after) : parent->children.end();
    if (pos != parent->children.end()) at = static_cast<std::size_t>(pos - parent->children.begin()) + 1;
  }
  n->id = nextId_++;
  n->parent = parent;
  n->level = parent->level + 1;
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), n);
  nodes_.emplace(n->id, std::move(owned));
  Changed();
  return Handle(n);
}

void Tree::FillItem(TVITEM* t, Node* n) {
  if (!n) return;
  t->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  t->hItem = Handle(n);
  t->state = n->state;
  t->stateMask = 0xFFFF;
  t->lParam = n->lParam;
}

LRESULT Tree::NotifyTree(UINT code, UINT action, Node* oldItem, Node* newItem) {
  NMTREEVIEW nm{};
  nm.action = action;
  FillItem(&nm.itemOld, oldItem);
  FillItem(&nm.itemNew, newItem);
  POINT p{};
  ::GetCursorPos(&p);
  ::ScreenToClient(hwnd, &p);
  nm.ptDrag = p;
  return NotifyNotify(hwnd, &nm.hdr, code);
}

void Tree::Delete(Node* n) {
  if (!n) return;
  // The subtree in post order (children before their parent), by id, so
  // that a handler deleting items itself leaves nothing dangling.
  std::vector<std::uintptr_t> order;
  std::vector<std::pair<Node*, std::size_t>> stack{{n, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->children.size()) {
      Node* c = node->children[next++];
      stack.emplace_back(c, 0);
    } else {
      order.push_back(node->id);
      stack.pop_back();
    }
  }
  Node* parent = n->parent;
  const bool hadCaret = [&] {
    for (Node* c = caret_; c; c = c->parent)
      if (c == n) return true;
    return false;
  }();
  // The selection moves to a neighbour before the selected item goes.
  if (hadCaret) {
    Node* to = nullptr;
    auto& sib = parent->children;
    auto pos = std::find(sib.begin(), sib.end(), n);
    if (pos != sib.end() && pos + 1 != sib.end()) to = *(pos + 1);
    else if (pos != sib.end() && pos != sib.begin()) to = *(pos - 1);
    else if (parent != &root_) to = parent;
    Select(to, TVC_UNKNOWN);
    if (Dead()) return;
    if (caret_ && Find(Handle(caret_)) == nullptr) caret_ = nullptr;
  }
  for (std::uintptr_t id : order) {
    Node* d = Find(reinterpret_cast<HTREEITEM>(id));
    if (!d) continue;
    NotifyTree(TVN_DELETEITEM, 0, d, nullptr);
    if (Dead()) return;
    d = Find(reinterpret_cast<HTREEITEM>(id));
    if (!d) continue;
    for (Node* c : d->children) c->parent = nullptr;
    if (d->parent) {
      auto& sib = d->parent->children;
      sib.erase(std::remove(sib.begin(), sib.end(), d), sib.end());
    }
    if (caret_ == d) caret_ = nullptr;
    if (drop_ == d) drop_ = nullptr;
    if (rclick_ == d) rclick_ = nullptr;
    if (dropBefore_ == d) dropBefore_ = nullptr;
    nodes_.erase(id);
  }
  Changed();
}

void Tree::DeleteAll(bool notify) {
  caret_ = drop_ = rclick_ = dropBefore_ = nullptr;
  if (notify) {
    std::vector<Node*> tops = root_.children;
    for (Node* t : tops) {
      if (Dead()) break;
      if (Find(Handle(t))) Delete(t);
    }
  }
  root_.children.clear();
  nodes_.clear();
  top_ = xOrigin_ = 0;
  Changed();
}

bool Tree::GetItem(TVITEM* it) {
  if (!it) return false;
  Node* n = Find(it->hItem);
  if (!n) return false;
  if ((it->mask & TVIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) {
    const std::string t = Text(n);
    if (!Find(it->hItem)) return false;
    CopyText(t, it->pszText, it->cchTextMax);
  }
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_PARAM) it->lParam = n->lParam;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  if (it->mask & TVIF_CHILDREN) it->cChildren = n->childrenSet ? n->cChildren : (n->children.empty() ? 0 : 1);
  return true;
}

bool Tree::SetItem(const TVITEM& it) {
  Node* n = Find(it.hItem);
  if (!n) return false;
  bool relayout = false;
  if (it.mask & TVIF_TEXT) {
    n->callback = it.pszText == LPSTR_TEXTCALLBACK;
    n->text = (it.pszText && !n->callback) ? it.pszText : "";
    n->textW = -1;
    relayout = true;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
  if (it.mask & TVIF_CHILDREN) {
    n->cChildren = it.cChildren;
    n->childrenSet = true;
  }
  if (it.mask & TVIF_STATE) {
    const UINT old = n->state;
    n->state = (old & ~it.stateMask) | (it.state & it.stateMask);
    if ((old ^ n->state) & (TVIS_EXPANDED | TVIS_STATEIMAGEMASK)) relayout = true;
  }
  if (relayout) Changed();
  else ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

void Tree::SortChildren(Node* parent, bool recurse, const TVSORTCB* cb) {
  auto& c = parent->children;
  if (cb && cb->lpfnCompare) {
    const PFNTVCOMPARE f = cb->lpfnCompare;
    const LPARAM data = cb->lParam;
    std::stable_sort(c.begin(), c.end(), [f, data](Node* a, Node* b) { return f(a->lParam, b->lParam, data) < 0; });
  } else {
    std::stable_sort(c.begin(), c.end(), [](Node* a, Node* b) { return CompareNoCase(a->text, b->text) < 0; });
  }
  if (recurse)
    for (Node* k : c) SortChildren(k, true, cb);
}

// ---- expansion and selection ----

bool Tree::Expand(Node* n, UINT code, bool byUser) {
  if (!n) return false;
  const bool expanded = (n->state & TVIS_EXPANDED) != 0;
  UINT action = code & TVE_TOGGLE;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND) {
    if (expanded) return true;
    if (!HasButton(n)) return false;
  } else if (action == TVE_COLLAPSE) {
    if (!expanded && !(code & TVE_COLLAPSERESET)) return true;
  } else {
    return false;
  }
  // TVM_EXPAND tells the parent only until the item was expanded once.
  const bool tell = byUser || !(n->state & TVIS_EXPANDEDONCE);
  const std::uintptr_t id = n->id;
  if (tell) {
    if (NotifyTree(TVN_ITEMEXPANDING, action, nullptr, n)) return false;
    if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return false;
  }
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    bool hidesCaret = false;
    for (Node* c = caret_ ? caret_->parent : nullptr; c; c = c->parent)
      if (c == n) hidesCaret = true;
    if (hidesCaret) {
      Select(n, TVC_UNKNOWN);
      if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return false;
    }
    if (code & TVE_COLLAPSERESET) {
      std::vector<Node*> kids = n->children;
      for (Node* k : kids) {
        if (Find(Handle(k))) Delete(k);
        if (Dead()) return false;
      }
      if (!(n = Find(reinterpret_cast<HTREEITEM>(id)))) return false;
      n->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  Changed();
  if (tell && !Dead()) NotifyTree(TVN_ITEMEXPANDED, action, nullptr, n);
  return true;
}

void Tree::ExpandAncestors(Node* n) {
  std::vector<std::uintptr_t> chain;
  for (Node* p = n->parent; p && p != &root_; p = p->parent) chain.push_back(p->id);
  for (auto it = chain.rbegin(); it != chain.rend() && !Dead(); ++it)
    if (Node* p = Find(reinterpret_cast<HTREEITEM>(*it))) Expand(p, TVE_EXPAND, false);
}

bool Tree::EnsureVisible(Node* n) {
  if (!n) return false;
  const std::uintptr_t id = n->id;
  ExpandAncestors(n);
  if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return false;
  const int row = RowOf(n);
  if (row < 0) return false;
  const int page = std::max(1, PerPage());
  if (row < top_) ScrollTo(row, xOrigin_);
  else if (row >= top_ + page) ScrollTo(row - page + 1, xOrigin_);
  return true;
}

bool Tree::Select(Node* n, UINT action) {
  if (n == caret_) return true;
  Node* old = caret_;
  const std::uintptr_t id = n ? n->id : 0, oldId = old ? old->id : 0;
  if (NotifyTree(TVN_SELCHANGING, action, old, n)) return false;
  if (Dead()) return false;
  n = id ? Find(reinterpret_cast<HTREEITEM>(id)) : nullptr;
  old = oldId ? Find(reinterpret_cast<HTREEITEM>(oldId)) : nullptr;
  if (id && !n) return false;
  if (old) old->state &= ~TVIS_SELECTED;
  caret_ = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(n);
    if (Dead()) return false;
    n = Find(reinterpret_cast<HTREEITEM>(id));
    old = oldId ? Find(reinterpret_cast<HTREEITEM>(oldId)) : nullptr;
  }
  ::InvalidateRect(hwnd, nullptr, TRUE);
  NotifyTree(TVN_SELCHANGED, action, old, n);
  return true;
}

// ---- input ----

void Tree::ToggleCheck(Node* n) {
  const UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2);
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

void Tree::OnButtonDown(UINT msg, POINT p) {
  if (::GetFocus() != hwnd) {
    ::SetFocus(hwnd);
    if (Dead()) return;
  }
  UINT flags = 0;
  Node* n = HitTest(p, &flags);
  if (msg == WM_RBUTTONDOWN) {
    // The item under a right click shows drop-highlighted until release.
    pressR_ = true;
    rclick_ = n;
    dropBefore_ = drop_;
    if (n) {
      drop_ = n;
      ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    ::SetCapture(hwnd);
    return;
  }
  const bool dbl = msg == WM_LBUTTONDBLCLK;
  if (n) {
    if (flags & TVHT_ONITEMBUTTON) {
      Expand(n, TVE_TOGGLE, true);
    } else if ((flags & TVHT_ONITEMSTATEICON) && (Style() & TVS_CHECKBOXES)) {
      if (!dbl) ToggleCheck(n);
    } else if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ||
               ((Style() & TVS_FULLROWSELECT) && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)))) {
      const std::uintptr_t id = n->id;
      Select(n, TVC_BYMOUSE);
      if (dbl && !Dead() && (n = Find(reinterpret_cast<HTREEITEM>(id)))) Expand(n, TVE_TOGGLE, true);
    }
  }
  if (Dead() || dbl) return;
  pressL_ = true;
  ::SetCapture(hwnd);
}

void Tree::OnKeyDown(WPARAM vk, LPARAM flags) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = static_cast<UINT>(flags);
  NotifyNotify(hwnd, &kd.hdr, TVN_KEYDOWN);
  if (Dead()) return;
  const auto& rows = Rows();
  if (rows.empty()) return;
  Node* c = caret_;
  const int row = c ? RowOf(c) : -1;
  const int last = static_cast<int>(rows.size()) - 1;
  const int page = std::max(1, PerPage());
  Node* to = nullptr;
  switch (vk) {
    case VK_UP: to = rows[static_cast<std::size_t>(std::max(0, row - 1))]; break;
    case VK_DOWN: to = rows[static_cast<std::size_t>(std::min(last, row + 1))]; break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    case VK_PRIOR: to = rows[static_cast<std::size_t>(std::max(0, row - page + 1))]; break;
    case VK_NEXT: to = rows[static_cast<std::size_t>(std::clamp(row + page - 1, 0, last))]; break;
    case VK_LEFT:
      if (!c) to = rows.front();
      else if (c->state & TVIS_EXPANDED) Expand(c, TVE_COLLAPSE, true);
      else if (c->parent && c->parent != &root_) to = c->parent;
      break;
    case VK_RIGHT:
      if (!c) to = rows.front();
      else if (HasButton(c) && !(c->state & TVIS_EXPANDED)) Expand(c, TVE_EXPAND, true);
      else if (!c->children.empty()) to = c->children.front();
      break;
    case VK_ADD:
      if (c) Expand(c, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (c) Expand(c, TVE_COLLAPSE, true);
      break;
    case VK_SPACE:
      if (c && (Style() & TVS_CHECKBOXES)) ToggleCheck(c);
      break;
    default: break;
  }
  if (to && !Dead()) Select(to, TVC_BYKEYBOARD);
}

// ---- painting ----

void Tree::DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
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
  const std::uintptr_t id = n->id;
  const RECT rr = RowRect(row);
  const int h = rr.bottom - rr.top;
  const bool shown = focus_ || (Style() & TVS_SHOWSELALWAYS);
  UINT cdis = 0;
  if (n->state & TVIS_SELECTED) cdis |= CDIS_SELECTED;
  if (n == caret_ && focus_) cdis |= CDIS_FOCUS;
  rec.clrText = Fore();
  rec.clrTextBk = Back();
  rec.iLevel = n->level;
  rec.nmcd.uItemState = cdis;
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
        if (a != sib.back()) {
          const int x = ItemLeft(a) - xOrigin_ - indent_ / 2;
          if (ItemLeft(a) > 0) DottedLine(dc, x, rr.top, x, rr.bottom - 1, lineColour);
        }
      }
      if (left > 0) {
        const int x = left - indent_ / 2;
        const auto& sib = n->parent->children;
        const bool first = n == sib.front() && n->parent == &root_;
        DottedLine(dc, x, first ? mid : rr.top, x, n == sib.back() ? mid : rr.bottom - 1, lineColour);
        DottedLine(dc, x, mid, left - 1, mid, lineColour);
      }
    }
    if ((style & TVS_HASBUTTONS) && HasButton(n) && left > 0) {
      const int cx = left - indent_ / 2;
      RECT b{cx - kButton / 2, mid - kButton / 2, cx - kButton / 2 + kButton, mid - kButton / 2 + kButton};
      HBRUSH wb = ::CreateSolidBrush(Back());
      ::FillRect(dc, &b, wb);
      ::DeleteObject(wb);
      ::FrameRect(dc, &b, ::GetSysColorBrush(COLOR_3DSHADOW));
      HPEN pen = ::CreatePen(PS_SOLID, 1, Fore());
      HGDIOBJ op = ::SelectObject(dc, pen);
      ::MoveToEx(dc, b.left + 2, mid, nullptr);
      ::LineTo(dc, b.right - 2, mid);
      if (!(n->state & TVIS_EXPANDED)) {
        ::MoveToEx(dc, cx, b.top + 2, nullptr);
        ::LineTo(dc, cx, b.bottom - 2);
      }
      ::SelectObject(dc, op);
      ::DeleteObject(pen);
    }
    int x = left;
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
    const int first = std::max(top_, top_ + static_cast<int>(paint.top) / h);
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

// ---- the window procedure ----

LRESULT Tree::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT taken = 0;
  if (bars_.Handle(*this, msg, wp, lp, &taken)) return taken;
  switch (msg) {
    case WM_CREATE: Layout(); return 0;
    case WM_DESTROY: DeleteAll(true); return 0;

    case TVM_INSERTITEM: return lp ? reinterpret_cast<LRESULT>(Insert(*reinterpret_cast<const TVINSERTSTRUCT*>(lp))) : 0;
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lp);
      if (!h || h == TVI_ROOT) {
        DeleteAll(true);
        return TRUE;
      }
      Node* n = Find(h);
      if (!n) return FALSE;
      Delete(n);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(Find(reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp), false) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      HTREEITEM h;
      std::memcpy(&h, r, sizeof h);
      Node* n = Find(h);
      if (!n || !Visible(n)) return FALSE;
      *r = wp ? LabelRect(n) : RowRect(RowOf(n));
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(nodes_.size());
    case TVM_GETINDENT: return indent_;
    case TVM_SETINDENT:
      indent_ = std::max(0, static_cast<int>(wp));
      Changed();
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(static_cast<int>(wp) == TVSIL_STATE ? stateImages_ : normal_);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = static_cast<int>(wp) == TVSIL_STATE ? stateImages_ : normal_;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lp);
      for (auto& [id, n] : nodes_) n->textW = -1;
      Changed();
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lp);
      Node* n = Find(h);
      const auto& rows = Rows();
      switch (static_cast<UINT>(wp)) {
        case TVGN_ROOT: return reinterpret_cast<LRESULT>(root_.children.empty() ? nullptr : Handle(root_.children.front()));
        case TVGN_CHILD: {
          Node* p = (!h || h == TVI_ROOT) ? &root_ : n;
          return reinterpret_cast<LRESULT>(p && !p->children.empty() ? Handle(p->children.front()) : nullptr);
        }
        case TVGN_PARENT: return reinterpret_cast<LRESULT>(n && n->parent != &root_ ? Handle(n->parent) : nullptr);
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (!n || !n->parent) return 0;
          const auto& sib = n->parent->children;
          auto pos = std::find(sib.begin(), sib.end(), n);
          if (static_cast<UINT>(wp) == TVGN_NEXT) return reinterpret_cast<LRESULT>(pos + 1 < sib.end() ? Handle(*(pos + 1)) : nullptr);
          return reinterpret_cast<LRESULT>(pos != sib.begin() ? Handle(*(pos - 1)) : nullptr);
        }
        case TVGN_FIRSTVISIBLE:
          return reinterpret_cast<LRESULT>(top_ < static_cast<int>(rows.size()) ? Handle(rows[static_cast<std::size_t>(top_)]) : nullptr);
        case TVGN_LASTVISIBLE: return reinterpret_cast<LRESULT>(rows.empty() ? nullptr : Handle(rows.back()));
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          const int r = n ? RowOf(n) : -1;
          if (r < 0) return 0;
          const int k = r + (static_cast<UINT>(wp) == TVGN_NEXTVISIBLE ? 1 : -1);
          return reinterpret_cast<LRESULT>(k >= 0 && k < static_cast<int>(rows.size()) ? Handle(rows[static_cast<std::size_t>(k)]) : nullptr);
        }
        case TVGN_CARET: return reinterpret_cast<LRESULT>(Handle(caret_));
        case TVGN_DROPHILITE: return reinterpret_cast<LRESULT>(Handle(drop_));
        default: return 0;
      }
    }
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lp);
      Node* n = Find(h);
      if (h && !n) return FALSE;
      switch (static_cast<UINT>(wp) & 0xFF) {
        case TVGN_CARET: return Select(n, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
          drop_ = n;
          ::InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!n) return FALSE;
          const std::uintptr_t id = n->id;
          ExpandAncestors(n);
          if (Dead() || !(n = Find(reinterpret_cast<HTREEITEM>(id)))) return FALSE;
          ScrollTo(RowOf(n), xOrigin_);
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETITEM: return GetItem(reinterpret_cast<TVITEM*>(lp)) ? TRUE : FALSE;
    case TVM_SETITEM: return lp && SetItem(*reinterpret_cast<const TVITEM*>(lp)) ? TRUE : FALSE;
    case TVM_GETITEMSTATE: {
      Node* n = Find(reinterpret_cast<HTREEITEM>(wp));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lp)) : 0;
    }
    case TVM_GETVISIBLECOUNT: return PerPage();
    case TVM_HITTEST: {
      auto* ht = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!ht) return 0;
      ht->hItem = Handle(HitTest(ht->pt, &ht->flags));
      return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      const TVSORTCB* cb = msg == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(lp) : nullptr;
      if (msg == TVM_SORTCHILDRENCB && !cb) return FALSE;
      Node* p = ParentOf(cb ? cb->hParent : reinterpret_cast<HTREEITEM>(lp));
      if (!p) return FALSE;
      SortChildren(p, wp != 0, cb);
      Changed();
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: return EnsureVisible(Find(reinterpret_cast<HTREEITEM>(lp))) ? TRUE : FALSE;
    case TVM_SETITEMHEIGHT: {
      const int old = ItemHeight();
      int h = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(wp)));
      if (h > 0 && !(Style() & TVS_NONEVENHEIGHT) && (h & 1)) --h;
      itemH_ = h > 0 ? h : -1;
      Changed();
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight();
    case TVM_SETBKCOLOR: {
      const COLORREF old = bk_;
      bk_ = static_cast<COLORREF>(lp);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(static_cast<LONG>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<LONG>(bk_));
    case TVM_SETTEXTCOLOR: {
      const COLORREF old = text_;
      text_ = static_cast<COLORREF>(lp);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(static_cast<LONG>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<LONG>(text_));
    case TVM_SETLINECOLOR: {
      const COLORREF old = line_;
      line_ = static_cast<COLORREF>(lp);
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETLINECOLOR: return static_cast<LRESULT>(line_);

    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      for (auto& [id, n] : nodes_) n->textW = -1;
      Changed();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE: Layout(); ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_STYLECHANGED:
      if (!bars_.Updating()) Changed();
      return 0;
    case WM_ERASEBKGND: return EraseMessage(hwnd, wp, Back());
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd, msg, wp, [this](HDC dc, const RECT& r) { Paint(dc, r); });
    case WM_VSCROLL: {
      const int page = std::max(1, PerPage());
      int t = top_;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --t; break;
        case SB_LINEDOWN: ++t; break;
        case SB_PAGEUP: t -= page; break;
        case SB_PAGEDOWN: t += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: t = bars_.Model(true).TrackPos(); break;
        case SB_TOP: t = 0; break;
        case SB_BOTTOM: t = static_cast<int>(Rows().size()); break;
        default: return 0;
      }
      ScrollTo(t, xOrigin_);
      return 0;
    }
    case WM_HSCROLL: {
      RECT cl{};
      ::GetClientRect(hwnd, &cl);
      int x = xOrigin_;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: x -= indent_; break;
        case SB_LINERIGHT: x += indent_; break;
        case SB_PAGELEFT: x -= cl.right; break;
        case SB_PAGERIGHT: x += cl.right; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: x = bars_.Model(false).TrackPos(); break;
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = 1 << 20; break;
        default: return 0;
      }
      ScrollTo(top_, x);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (bars_.Model(true).Scrollable() || top_ > 0) {
        if (const int steps = bars_.WheelSteps(wp)) ScrollTo(top_ - 3 * steps, xOrigin_);
        return 0;
      }
      break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      focus_ = msg == WM_SETFOCUS;
      NMHDR nm{};
      NotifyNotify(hwnd, &nm, focus_ ? NM_SETFOCUS : NM_KILLFOCUS);
      if (!Dead()) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      OnButtonDown(msg, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_RBUTTONDBLCLK: return 0;
    case WM_MOUSEMOVE: return 0;
    case WM_LBUTTONUP: {
      if (!pressL_) return 0;
      pressL_ = false;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      NMHDR nm{};
      NotifyNotify(hwnd, &nm, NM_CLICK);
      return 0;
    }
    case WM_RBUTTONUP: {
      if (!pressR_) return 0;
      pressR_ = false;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      if (Dead()) return 0;
      drop_ = dropBefore_;
      rclick_ = nullptr;
      ::InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR nm{};
      if (NotifyNotify(hwnd, &nm, NM_RCLICK) || Dead()) return 0;
      POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::ClientToScreen(hwnd, &s);
      ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lp) == hwnd) return 0;
      pressL_ = false;
      if (pressR_) {
        pressR_ = false;
        drop_ = dropBefore_;
        ::InvalidateRect(hwnd, nullptr, TRUE);
      }
      if (msg == WM_CANCELMODE && ::GetCapture() == hwnd) ::ReleaseCapture();
      return 0;
    case WM_KEYDOWN: OnKeyDown(wp, lp); return 0;
    default: break;
  }
  return Default(msg, wp, lp);
}

LRESULT CALLBACK TreeProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, &MakeControl<Tree>); }

const bool g_registered = [] {
  mfc::AddControlRegistrar(&mfc::RegisterTreeViewClass);
  return true;
}();

}  // namespace
}  // namespace mfc::ctl::list

void mfc::RegisterTreeViewClass() {
  ctl::RegisterControlClass(WC_TREEVIEW, CS_DBLCLKS | CS_GLOBALCLASS, ctl::list::TreeProc);
}
