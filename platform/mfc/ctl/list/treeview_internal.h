// The tree view's class inside the control library: its nodes, content,
// expansion and selection, input and painting, defined over treeview.cpp
// (content, expansion, selection, input, the window procedure) and
// treeview_paint.cpp (geometry, hit tests, scrolling, painting).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "list_internal.h"
#include "mfc/afxctl_treeview.h"

namespace mfc::ctl::list::tv {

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

inline HTREEITEM Handle(const Node* n) { return n ? reinterpret_cast<HTREEITEM>(n->id) : nullptr; }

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

}  // namespace mfc::ctl::list::tv
