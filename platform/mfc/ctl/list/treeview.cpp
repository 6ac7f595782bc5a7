// The tree view ("SysTreeView32"): items under parents, expansion and
// selection with their notifications, state images, the mouse and
// keyboard, and the window procedure (geometry, hit tests, scrolling and
// painting with lines, buttons and custom draw are in treeview_paint.cpp).
#include <algorithm>
#include <cstring>

#include "treeview_internal.h"

namespace mfc::ctl::list::tv {

// A handle is the node's id in pointer form, not its address, so a handle kept after its item was
// deleted finds nothing instead of freed memory. Code below keeps ids across notifications and
// looks the node up again for this reason.
Node* Tree::Find(HTREEITEM h) const {
  if (!h) return nullptr;
  auto it = nodes_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == nodes_.end() ? nullptr : it->second.get();
}

// A null handle or TVI_ROOT means the hidden root_, which is not in nodes_; an unknown handle
// gives null.
Node* Tree::ParentOf(HTREEITEM h) {
  if (!h || h == TVI_ROOT) return &root_;
  return Find(h);
}

// Looks at ancestors only: the node's own expansion does not matter, a top-level item passes at
// once, and being scrolled out of the window does not count as hidden.
bool Tree::Visible(const Node* n) const {
  for (const Node* p = n->parent; p && p != &root_; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) return false;
  return true;
}

// ---- content ----

std::string Tree::Text(Node* n) {
  // For callback items the owner is asked with TVN_GETDISPINFO; it may fill the buffer or point
  // pszText at a string of its own. That handler can delete items, so callers must look n up again
  // before using it.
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
  // nodes_ owns the nodes, and the tree links are plain pointers. The node's address survives the
  // move into the map, so n stays usable after it.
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
  // Selection and drop highlight are dropped here because caret_ and drop_ record them; the bits
  // alone would disagree with those pointers.
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
  if (it.mask & TVIF_CHILDREN) {
    n->cChildren = it.cChildren;
    // With childrenSet the caller's count wins over the real children in GetItem, so an item can
    // report children before they are inserted.
    n->childrenSet = true;
  }
  if ((Style() & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
  // The default position is the end, which also serves a null or unknown hInsertAfter or one under
  // another parent. For TVI_SORT the scan stops at the first larger text, which relies on the
  // siblings being in order: c among b and d passes b, stops at d and gets index 1. Equal texts
  // stay in front.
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

// The position is the cursor's at the time of the call, in client coordinates. The owner's answer
// is returned, and Expand and Select treat a nonzero one to their first notification as a refusal.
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
  // An entry holds a node and the index of its next child. Deleting a with children b and c yields
  // b, c, a. The index is advanced before emplace_back, which can move the entries and invalidate
  // both references.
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
    // The order of choice is next sibling, previous sibling, parent, and no selection when n is
    // the only top-level item.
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
    // The id is looked up twice, since an earlier handler may have deleted the item and the
    // handler called here may do so too.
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
    // A refused selection change can leave caret_ on this node, so the remembered pointers are
    // cleared before the erase frees it.
    if (caret_ == d) caret_ = nullptr;
    if (drop_ == d) drop_ = nullptr;
    if (rclick_ == d) rclick_ = nullptr;
    if (dropBefore_ == d) dropBefore_ = nullptr;
    nodes_.erase(id);
  }
  Changed();
}

void Tree::DeleteAll(bool notify) {
  // With caret_ cleared first, Delete finds no selection to move and sends no selection
  // notifications for the items on their way out.
  caret_ = drop_ = rclick_ = dropBefore_ = nullptr;
  if (notify) {
    // Delete removes entries from root_.children, so the loop runs over a copy.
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
    // Fetching a callback text runs the owner's code, after which n may be gone.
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
    // Bits outside stateMask keep their value: an old 0x20 with mask 0x10 and state 0x10 becomes
    // 0x30. Expansion and state image changes go through Changed(), others just repaint; no
    // expansion notification is sent from here.
    n->state = (old & ~it.stateMask) | (it.state & it.stateMask);
    if ((old ^ n->state) & (TVIS_EXPANDED | TVIS_STATEIMAGEMASK)) relayout = true;
  }
  if (relayout) Changed();
  else ::InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

void Tree::SortChildren(Node* parent, bool recurse, const TVSORTCB* cb) {
  auto& c = parent->children;
  // Both sorts are stable, so equal items keep their order. The caller's function sees the lParam
  // values; without one, the stored texts are compared without regard to case.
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
  // The mask strips flags such as TVE_COLLAPSERESET. TVE_TOGGLE is both action bits together (1 |
  // 2), so it is then replaced by the opposite of the current state.
  UINT action = code & TVE_TOGGLE;
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND) {
    if (expanded) return true;
    if (!HasButton(n)) return false;
  } else if (action == TVE_COLLAPSE) {
    // A collapsed item needs no further work unless a reset was asked for, which may still have
    // children to delete.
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
    // The bit goes before the selection moves to n: Select makes n visible by opening its
    // ancestors, which does not open n again.
    n->state &= ~TVIS_EXPANDED;
    bool hidesCaret = false;
    // Starting from the parent of caret_ leaves out the case where n itself is selected, which a
    // collapse does not hide.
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
      // Clearing this lets the next TVM_EXPAND notify the owner again, giving it the chance to
      // insert the children anew.
      n->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  Changed();
  if (tell && !Dead()) NotifyTree(TVN_ITEMEXPANDED, action, nullptr, n);
  return true;
}

void Tree::ExpandAncestors(Node* n) {
  // Ids are collected from the nearest ancestor outwards and opened in reverse, outermost first.
  // Ids rather than pointers are kept because Expand can notify the owner, who may delete items.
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
  // The row is asked for after the ancestors were opened; it can still be negative, for instance
  // if the owner refused to open one of them.
  const int row = RowOf(n);
  if (row < 0) return false;
  const int page = std::max(1, PerPage());
  if (row < top_) ScrollTo(row, xOrigin_);
  else if (row >= top_ + page) ScrollTo(row - page + 1, xOrigin_);
  return true;
}

// A null n clears the selection. Selecting the current item succeeds without notifications;
// otherwise the owner can refuse through TVN_SELCHANGING, and TVN_SELCHANGED follows once the
// change is made.
bool Tree::Select(Node* n, UINT action) {
  if (n == caret_) return true;
  Node* old = caret_;
  const std::uintptr_t id = n ? n->id : 0, oldId = old ? old->id : 0;
  if (NotifyTree(TVN_SELCHANGING, action, old, n)) return false;
  if (Dead()) return false;
  n = id ? Find(reinterpret_cast<HTREEITEM>(id)) : nullptr;
  old = oldId ? Find(reinterpret_cast<HTREEITEM>(oldId)) : nullptr;
  // If the handler deleted the target, the change fails; if it deleted the old item, the change
  // goes on without it.
  if (id && !n) return false;
  if (old) old->state &= ~TVIS_SELECTED;
  // caret_ is updated before EnsureVisible, whose expansions can notify the owner, so handlers
  // already see the new selection.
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
  // State image 2 is the checked one: 2 becomes 1, and anything else, including 0, becomes 2.
  const UINT img = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2);
  ::InvalidateRect(hwnd, nullptr, TRUE);
}

void Tree::OnButtonDown(UINT msg, POINT p) {
  // Taking the focus sends NM_SETFOCUS to the owner, which may destroy the control.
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
    // The right button leaves the selection alone. The earlier drop highlight is saved so that
    // WM_RBUTTONUP, or a lost capture, can put it back.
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
      // The first press of a double click has already toggled the box, so the second must not
      // toggle it back.
      if (!dbl) ToggleCheck(n);
    } else if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ||
               ((Style() & TVS_FULLROWSELECT) && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)))) {
      const std::uintptr_t id = n->id;
      Select(n, TVC_BYMOUSE);
      if (dbl && !Dead() && (n = Find(reinterpret_cast<HTREEITEM>(id)))) Expand(n, TVE_TOGGLE, true);
    }
  }
  // A double click starts no new press, so its release sends no second NM_CLICK.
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
  // Without a selection the row is -1: Down gives min(last, 0), the first row, and Up is clamped
  // to 0 as well.
  const int row = c ? RowOf(c) : -1;
  const int last = static_cast<int>(rows.size()) - 1;
  const int page = std::max(1, PerPage());
  Node* to = nullptr;
  switch (vk) {
    case VK_UP: to = rows[static_cast<std::size_t>(std::max(0, row - 1))]; break;
    case VK_DOWN: to = rows[static_cast<std::size_t>(std::min(last, row + 1))]; break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    // Paging keeps one row of overlap: from row 12 with a page of 10, Page Up goes to 3 and Page
    // Down to 21 at most.
    case VK_PRIOR: to = rows[static_cast<std::size_t>(std::max(0, row - page + 1))]; break;
    case VK_NEXT: to = rows[static_cast<std::size_t>(std::clamp(row + page - 1, 0, last))]; break;
    case VK_LEFT:
      // Left collapses an open item first and moves to the parent on the next press; Right
      // likewise opens first, then enters the first child.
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

// ---- the window procedure ----

LRESULT Tree::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT taken = 0;
  if (bars_.Handle(*this, msg, wp, lp, &taken)) return taken;
  switch (msg) {
    case WM_CREATE: Layout(); return 0;
    // Deleting with notifications lets the owner free what it attached to the items through
    // lParam.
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
      // The handle arrives in the first bytes of the rectangle that receives the result, so it is
      // copied out before the rectangle is written.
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
      // A type other than TVSIL_STATE selects the normal list. The previous list is returned, not
      // destroyed.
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
        // This is the last row of the expanded tree, not the last one inside the window.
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
      // The low byte holds the action, so flags above it are ignored. A null handle is accepted
      // for the caret and the drop highlight, where it clears them.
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
      // TVM_SORTCHILDRENCB names the parent inside the structure, TVM_SORTCHILDREN in lParam
      // itself.
      Node* p = ParentOf(cb ? cb->hParent : reinterpret_cast<HTREEITEM>(lp));
      if (!p) return FALSE;
      SortChildren(p, wp != 0, cb);
      Changed();
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: return EnsureVisible(Find(reinterpret_cast<HTREEITEM>(lp))) ? TRUE : FALSE;
    case TVM_SETITEMHEIGHT: {
      const int old = ItemHeight();
      // The low word is read as signed, so 0xFFFF is -1. An odd 17 becomes 16 unless
      // TVS_NONEVENHEIGHT is set. Heights that are not positive are stored as -1, and without that
      // style 1 is among them, since it is first rounded down to 0.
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
      // Style changes made by the bar update itself are ignored, as a layout is already under way.
      if (!bars_.Updating()) Changed();
      return 0;
    case WM_ERASEBKGND: return EraseMessage(hwnd, wp, Back());
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd, msg, wp, [this](HDC dc, const RECT& r) { Paint(dc, r); });
    case WM_VSCROLL: {
      int t = top_;
      if (!ScrollCodeTarget(LOWORD(wp), top_, 1, std::max(1, PerPage()), static_cast<int>(Rows().size()),
                            bars_.Model(true), &t))
        return 0;
      ScrollTo(t, xOrigin_);
      return 0;
    }
    case WM_HSCROLL: {
      RECT cl{};
      ::GetClientRect(hwnd, &cl);
      int x = xOrigin_;
      if (!ScrollCodeTarget(LOWORD(wp), xOrigin_, indent_, cl.right, 1 << 20, bars_.Model(false), &x)) return 0;
      ScrollTo(top_, x);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int t = top_;
      if (!bars_.WheelRows(wp, top_, &t)) break;
      if (t != top_) ScrollTo(t, xOrigin_);
      return 0;
    }
    // Without these codes a dialog would keep the arrow keys for moving between controls.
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
      // pressR_ is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that
      // branch would otherwise treat the release as a cancelled press.
      pressR_ = false;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      if (Dead()) return 0;
      drop_ = dropBefore_;
      rclick_ = nullptr;
      ::InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR nm{};
      // A nonzero answer to NM_RCLICK means the owner dealt with the click, and no context menu
      // message follows.
      if (NotifyNotify(hwnd, &nm, NM_RCLICK) || Dead()) return 0;
      POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::ClientToScreen(hwnd, &s);
      ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // The message names the window gaining the capture; if that is this one, the press goes on.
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

namespace {
const bool g_registered = [] {
  // Runs during static initialisation and hands over the function without calling it here.
  mfc::AddControlRegistrar(&mfc::RegisterTreeViewClass);
  return true;
}();
}  // namespace

}  // namespace mfc::ctl::list::tv

void mfc::RegisterTreeViewClass() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; CS_GLOBALCLASS makes the class
  // usable from other modules in the process.
  ctl::RegisterControlClass(WC_TREEVIEW, CS_DBLCLKS | CS_GLOBALCLASS, ctl::list::tv::TreeProc);
}
