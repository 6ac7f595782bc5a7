// The list view's class inside the control library: its items, columns,
// states, view, input, label editing and painting, defined over
// listview.cpp (content, states, the window procedure), listview_paint.cpp
// (geometry, scrolling, painting) and listview_input.cpp (the mouse, the
// keyboard, label editing).
#pragma once
#include <string>
#include <vector>

#include "list_internal.h"

namespace mfc::ctl::list::lv {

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

}  // namespace mfc::ctl::list::lv
