// The combo box and its drop-down list.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
namespace {

// Both the height and the field inset count this twice: with a field height of 18 the closed combo
// is 18 + 2 * 3 = 24 pixels high.
constexpr int kFrame = 3;  // the sunken edge and the margin, each side
constexpr UINT_PTR kScrollTimer = 1;
const char kComboProp[] = "zelv.combo";

class ComboList;

// Holds the items, the selection and the dropped state, and answers the CB_ messages. The
// drop-down window is a ComboList that keeps no items of its own: it reads them from here and
// reports clicks back through SetHot, Pick and Close. Notifications go to code that may destroy
// the combo, so after a call that can notify, Dead() has to be checked before members are touched
// again.
class Combo : public Control {
 public:
  explicit Combo(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

  // ---- what the list and the edit child use ----
  struct Item {
    std::string text;
    ULONG_PTR data = 0;
  };
  const std::vector<Item>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  int Hot() const { return hot_; }
  int Top() const { return top_; }
  int ItemHeight() const { return itemH_; }
  int Visible() const { return visible_; }
  bool Dropped() const { return dropped_; }
  HFONT Font() const { return DrawFont(font_); }
  ScrollBarModel& Bar() { return bar_; }
  // Depends on visible_, which only PlaceList computes, so while the list is closed the answer
  // reflects the last placement.
  bool HasBar() const { return Count() > visible_; }
  HWND List() const { return list_; }
  HWND Edit() const { return edit_; }

  bool TakesKey(UINT msg, WPARAM key);
  void EditFocus(bool gained, HWND other);
  // Moves the highlight only; the selection stays until Close(true) takes it over. The index isn't
  // checked here, so callers pass a valid one or -1.
  void SetHot(int i, bool repaint);
  void SetTop(int top);
  void Pick();           // a click on the hot item
  void Close(bool ok);   // closes the list (ok: the pick or Enter)
  LRESULT ListMessage(UINT msg, WPARAM wp, LPARAM lp);  // LB_ messages of the list

 private:
  bool DropList() const { return (Style() & 3) == CBS_DROPDOWNLIST; }
  // The window's height whenever it is sized, dropped or not, because the list is a separate
  // window. Any height asked for beyond this goes into room_.
  int ClosedHeight() const { return fieldH_ + 2 * kFrame; }
  RECT Client() const {
    RECT c{};
    ::GetClientRect(hwnd, &c);
    return c;
  }
  // The button sits 2 pixels inside the edge. With a client width of 120 and a scroll bar width of
  // 17 it spans x 101 to 118. The min and max calls keep the rectangle from turning inside out
  // when the combo is very small.
  RECT ButtonRect() const {
    RECT c = Client();
    const int bw = std::min<int>(::GetSystemMetrics(SM_CXVSCROLL), std::max<int>(0, c.right - 4));
    return RECT{c.right - 2 - bw, 2, c.right - 2, std::max<LONG>(2, c.bottom - 2)};
  }
  RECT FieldRect() const {
    RECT c = Client();
    const RECT b = ButtonRect();
    return RECT{kFrame, kFrame, std::max<LONG>(kFrame, b.left - 1), std::max<LONG>(kFrame, c.bottom - kFrame)};
  }
  // Returns false when the handler destroyed the combo during the call; the caller must then
  // return without using its members.
  bool Notify(UINT code) {
    NotifyCommand(hwnd, code);
    return !Dead();
  }

  // Sets both heights from the font, which also replaces heights set earlier by CB_SETITEMHEIGHT.
  // The window isn't resized here; WM_SETFONT and WM_CREATE call FitHeight for that.
  void Measure() {
    const int h = FontHeight(font_);
    fieldH_ = h + 2;
    itemH_ = h;
  }
  void FitHeight() {
    RECT w{};
    ::GetWindowRect(hwnd, &w);
    if (w.bottom - w.top == ClosedHeight()) return;
    // Tells WM_WINDOWPOSCHANGING that this resize comes from the combo itself and is no request
    // for a new drop-down height.
    sizing_ = true;
    ::SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, ClosedHeight(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    sizing_ = false;
  }
  void PlaceEdit() {
    if (!edit_) return;
    const RECT f = FieldRect();
    ::MoveWindow(edit_, f.left, f.top, std::max<LONG>(0, f.right - f.left), fieldH_, TRUE);
  }

  // Finds an item (prefix or whole text, without case) after start,
  // wrapping to start itself; CB_ERR when none.
  int Find(int start, const char* s, bool exact) const {
    const int n = Count();
    if (!s || n == 0) return CB_ERR;
    const std::string key(s);
    // A start that is negative or past the end means the search begins at item 0. Starting at the
    // last item gives from == n, which the modulo below turns into 0.
    const int from = (start < 0 || start >= n) ? 0 : start + 1;
    // Runs exactly n steps, so the start item is tested last. With 3 items and start 1 the order
    // is 2, 0, 1.
    for (int k = 0; k < n; ++k) {
      const int i = (from + k) % n;
      const std::string& t = items_[static_cast<std::size_t>(i)].text;
      if (exact ? CompareNoCase(t, key) == 0 : StartsWithNoCase(t, key)) return i;
    }
    return CB_ERR;
  }
  // Returns the index used, or CB_ERRSPACE. An out-of-range position means append, and a null
  // string is stored as empty text.
  int Insert(int at, const char* s) {
    try {
      Item it;
      it.text = s ? s : "";
      if (at < 0 || at > Count()) at = Count();
      // Comes before the index changes below, so a failed allocation leaves sel_ and hot_ matching
      // the unchanged list.
      items_.insert(items_.begin() + at, std::move(it));
    } catch (const std::bad_alloc&) {
      Notify(CBN_ERRSPACE);
      return CB_ERRSPACE;
    }
    // Keeps the selection on the same item: inserting at 2 moves a selection of 2 to 3. With no
    // selection, -1 is below any position and stays.
    if (sel_ >= at) ++sel_;
    if (hot_ >= at) ++hot_;
    ListChanged();
    return at;
  }
  // Returns the number of items left. Removing item 2 turns a selection of 5 into 4; removing the
  // selected item leaves no selection and sends no CBN_SELCHANGE. The edit child's text isn't
  // touched.
  int Delete(int at) {
    if (at < 0 || at >= Count()) return CB_ERR;
    items_.erase(items_.begin() + at);
    if (sel_ == at) sel_ = -1;
    else if (sel_ > at) --sel_;
    if (hot_ == at) hot_ = -1;
    else if (hot_ > at) --hot_;
    ListChanged();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    return Count();
  }
  // Must follow any change to the number of items. An open list is placed again because its
  // height, page size and scroll range depend on the count; a closed one waits for Drop to do
  // that.
  void ListChanged() {
    top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
    if (dropped_) PlaceList();
    else if (list_) ::InvalidateRect(list_, nullptr, FALSE);
  }
  // The selection: the field (or the edit child's text) follows it.
  int Select(int i) {
    const bool valid = i >= 0 && i < Count();
    // An index out of range, such as -1, clears the selection, and the method then returns CB_ERR.
    // No CBN_SELCHANGE is sent from here: KeySelect and Close send it for user actions, while
    // CB_SETCURSEL stays silent.
    sel_ = valid ? i : -1;
    hot_ = sel_;
    if (edit_) {
      // While this is set, WM_COMMAND drops the edit child's notifications, so the parent doesn't
      // see a text change made by the combo as typing.
      settingEdit_ = true;
      ::SetWindowText(edit_, valid ? items_[static_cast<std::size_t>(i)].text.c_str() : "");
      settingEdit_ = false;
      if (Dead()) return CB_ERR;
      ::SendMessage(edit_, EM_SETSEL, 0, -1);
    }
    if (valid) EnsureVisible(i);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    if (list_) ::InvalidateRect(list_, nullptr, FALSE);
    return valid ? i : CB_ERR;
  }
  // Scrolls as little as possible. With 6 visible rows and top_ at 0, item 8 gives a new top of 8
  // - 6 + 1 = 3, which makes it the last row.
  void EnsureVisible(int i) {
    if (i < top_) SetTop(i);
    else if (i >= top_ + visible_) SetTop(i - visible_ + 1);
  }
  // A move by the keyboard: the selection changes at once.
  void KeySelect(int to) {
    if (Count() == 0) return;
    to = std::clamp(to, 0, Count() - 1);
    // Pressing Up on the first item clamps -1 to 0 and ends here, so no CBN_SELCHANGE is sent when
    // nothing moved.
    if (to == sel_) return;
    Select(to);
    if (Dead()) return;
    Notify(CBN_SELCHANGE);
  }

  void PlaceList();
  void Drop();
  void PairFocus(bool on);
  void Paint();

  std::vector<Item> items_;
  // sel_ and hot_ are -1 or a valid index, and Insert, Delete and CB_RESETCONTENT must keep them
  // so, because WM_GETTEXT indexes items_ with sel_ after checking only its sign.
  int sel_ = -1, hot_ = -1, top_ = 0;
  int fieldH_ = 0, itemH_ = 0;
  int room_ = 0;  // the height the dropped list may take
  int visible_ = 1;
  // A minimum, not the actual width: PlaceList uses the combo's own width when that is larger.
  int droppedWidth_ = 0;
  UINT hextent_ = 0;
  bool dropped_ = false;
  // True while the combo or its edit child has the focus; the two count as one control for
  // CBN_SETFOCUS and CBN_KILLFOCUS.
  bool pairFocus_ = false;
  bool settingEdit_ = false;
  bool sizing_ = false;
  bool extendedUI_ = false;
  HFONT font_ = nullptr;
  HWND edit_ = nullptr, list_ = nullptr;
  ScrollBarModel bar_{true};
};

void Combo::SetTop(int top) {
  // The last page stays full: with 10 items and 6 visible rows the top can't exceed 4. When
  // everything fits the limit is 0.
  const int maxTop = std::max(0, Count() - visible_);
  top = std::clamp(top, 0, maxTop);
  if (top == top_) return;
  top_ = top;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, top_, 0};
  bar_.Set(si);
  if (list_) ::InvalidateRect(list_, nullptr, FALSE);
}

void Combo::SetHot(int i, bool repaint) {
  if (i == hot_) return;
  hot_ = i;
  if (repaint && list_) ::InvalidateRect(list_, nullptr, FALSE);
}

// Works out the list's height, page size and position from the count, room_ and itemH_. It shows
// the window only if dropped_ is already set, so Drop sets the flag first.
void Combo::PlaceList() {
  if (!list_) return;
  RECT w{};
  ::GetWindowRect(hwnd, &w);
  const int n = std::max(1, Count());
  // With a room of 100 and rows of 16 this gives 6. Ten items then make visible_ 6 and the height
  // 6 * 16 + 2 = 98, or 102 under CBS_NOINTEGRALHEIGHT. At least one row is shown even when the
  // list is empty.
  int fit = std::max(1, room_ / std::max(1, itemH_));
  visible_ = std::min(n, fit);
  int h = visible_ * itemH_ + 2;
  if ((Style() & CBS_NOINTEGRALHEIGHT) && Count() > visible_) h = std::max(h, room_ + 2);
  const int width = std::max<int>(droppedWidth_, w.right - w.left);
  int y = w.bottom;
  // Opens upward only if the list would run off the bottom of the screen and also fits above the
  // combo; otherwise it stays below.
  if (y + h > ::GetSystemMetrics(SM_CYSCREEN) && w.top - h >= 0) y = w.top - h;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count() - 1), static_cast<UINT>(visible_),
                top_, 0};
  bar_.Set(si);
  // Takes the position back from the bar model so that the rows and the thumb agree after the
  // range or page size has changed.
  top_ = bar_.Pos();
  ::SetWindowPos(list_, HWND_TOPMOST, w.left, y, width, h, SWP_NOACTIVATE | (dropped_ ? SWP_SHOWWINDOW : 0));
  ::InvalidateRect(list_, nullptr, FALSE);
}

void Combo::Drop() {
  if (dropped_ || !list_) return;
  // Sent before anything is measured, so a handler can fill the list here and the new items count
  // in the placement below.
  if (!Notify(CBN_DROPDOWN)) return;
  if (dropped_) return;  // the handler dropped it
  hot_ = sel_;
  dropped_ = true;
  if (sel_ >= 0) {
    // This first pass sets visible_, which EnsureVisible needs to tell whether the selected item
    // is in view. The call after it places the list for good.
    PlaceList();
    EnsureVisible(sel_);
  }
  PlaceList();
  ::SetCapture(list_);
  ::InvalidateRect(hwnd, nullptr, FALSE);
}

void Combo::Close(bool ok) {
  if (!dropped_) return;
  // Cleared before any notification and before the capture is released. A nested Close from a
  // handler or from WM_CAPTURECHANGED then returns at once, and nothing is sent twice.
  dropped_ = false;
  if (ok) {
    // After arrow keys hot_ already equals sel_, because KeySelect changed and reported the
    // selection at each step. Only a highlight moved by the mouse, by typing or by an LB_ message
    // still has to be taken over here.
    if (hot_ >= 0 && hot_ != sel_) {
      Select(hot_);
      if (Dead() || !Notify(CBN_SELCHANGE)) return;
    }
    if (!Notify(CBN_SELENDOK)) return;
  } else {
    // Drops the highlight but not selections already made by the arrow keys; those were real
    // changes and stay.
    hot_ = sel_;
    if (!Notify(CBN_SELENDCANCEL)) return;
  }
  if (list_) {
    ::SetWindowPos(list_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (::GetCapture() == list_) ::ReleaseCapture();
    bar_.CancelPress();
    ::KillTimer(list_, kScrollTimer);
  }
  if (Dead()) return;
  ::InvalidateRect(hwnd, nullptr, FALSE);
  Notify(CBN_CLOSEUP);
}

void Combo::Pick() {
  if (hot_ < 0) return;
  Close(true);
}

void Combo::PairFocus(bool on) {
  if (on == pairFocus_) return;
  // Losing the focus cancels an open list first, so the parent gets CBN_SELENDCANCEL and
  // CBN_CLOSEUP before CBN_KILLFOCUS.
  if (!on && dropped_) {
    Close(false);
    if (Dead()) return;
  }
  pairFocus_ = on;
  ::InvalidateRect(hwnd, nullptr, FALSE);
  Notify(on ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

// other is the window on the far side of the focus change. When the edit child hands the focus to
// the combo itself, the pair still has it and nothing is reported.
void Combo::EditFocus(bool gained, HWND other) {
  if (gained) PairFocus(true);
  else if (other != hwnd) PairFocus(false);
}

// Returns true when the key is used up. On false the caller goes on with its own handling, as Proc
// does by passing the key to Default.
bool Combo::TakesKey(UINT msg, WPARAM key) {
  if (msg == WM_SYSKEYDOWN) {
    if (key != VK_DOWN && key != VK_UP) return false;
    if (dropped_) Close(true);
    else Drop();
    return true;
  }
  if (msg != WM_KEYDOWN) return false;
  switch (key) {
    case VK_F4:
      if (extendedUI_) return true;
      if (dropped_) Close(true);
      else Drop();
      return true;
    case VK_RETURN:
      // Enter and Escape are taken only while the list is open; otherwise they're left for others,
      // such as a dialog's default button.
      if (!dropped_) return false;
      Close(true);
      return true;
    case VK_ESCAPE:
      if (!dropped_) return false;
      Close(false);
      return true;
    case VK_UP: KeySelect(sel_ < 0 ? 0 : sel_ - 1); return true;
    case VK_DOWN:
      if (extendedUI_ && !dropped_) {
        Drop();
        return true;
      }
      KeySelect(sel_ < 0 ? 0 : sel_ + 1);
      return true;
    // A page moves one row less than is visible, so one row stays as context: with 6 rows, from
    // item 10 to item 5. KeySelect clamps at both ends.
    case VK_PRIOR: KeySelect(sel_ < 0 ? 0 : sel_ - std::max(1, visible_ - 1)); return true;
    case VK_NEXT: KeySelect(sel_ < 0 ? 0 : sel_ + std::max(1, visible_ - 1)); return true;
    case VK_HOME:
      // With an edit child, Home and End belong to the caret in the text and aren't used to move
      // the selection.
      if (edit_) return false;
      KeySelect(0);
      return true;
    case VK_END:
      if (edit_) return false;
      KeySelect(Count() - 1);
      return true;
    default: return false;
  }
}

void Combo::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  if (!dc) return;
  HGDIOBJ oldFont = ::SelectObject(dc, Font());
  const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
  HBRUSH brush = AskColors(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  if (Dead()) return;
  RECT c = Client();
  RECT edge = c;
  ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  RECT inner{2, 2, c.right - 2, c.bottom - 2};
  const RECT b = ButtonRect();
  RECT back{inner.left, inner.top, b.left, inner.bottom};
  ::FillRect(dc, &back, brush);
  if (!edit_ && sel_ >= 0 && sel_ < Count()) {
    const std::string& t = items_[static_cast<std::size_t>(sel_)].text;
    RECT f = FieldRect();
    // The highlight is shown in the field only while the list is closed; once it's open, the hot
    // row in the list carries it.
    const bool hi = pairFocus_ && !dropped_;
    if (hi) {
      ::FillRect(dc, &f, ::GetSysColorBrush(COLOR_HIGHLIGHT));
      ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (!enabled) ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    RECT tr = f;
    tr.left += 1;
    ::DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (hi) ::DrawFocusRect(dc, &f);
  } else if (!edit_ && pairFocus_ && !dropped_) {
    RECT f = FieldRect();
    ::DrawFocusRect(dc, &f);
  }
  RECT br = b;
  ::DrawFrameControl(dc, &br, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (dropped_ ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  ::SelectObject(dc, oldFont);
  ::EndPaint(hwnd, &ps);
}

// Index and selection messages work on the highlight, not on sel_, so LB_SETCURSEL doesn't change
// the combo's selection by itself.
LRESULT Combo::ListMessage(UINT msg, WPARAM wp, LPARAM lp) {
  const int i = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case LB_GETCOUNT: return Count();
    case LB_GETCURSEL: return dropped_ ? hot_ : sel_;
    case LB_SETCURSEL: SetHot(i >= 0 && i < Count() ? i : -1, true); return hot_ >= 0 ? hot_ : LB_ERR;
    case LB_GETTOPINDEX: return top_;
    case LB_SETTOPINDEX:
      if (i < 0 || i >= std::max(1, Count())) return LB_ERR;
      SetTop(i);
      return 0;
    case LB_GETITEMHEIGHT: return itemH_;
    case LB_GETITEMRECT: {
      if (i < 0 || i >= Count() || !lp || !list_) return LB_ERR;
      RECT c{};
      ::GetClientRect(list_, &c);
      const int w = c.right - (HasBar() ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
      *reinterpret_cast<RECT*>(lp) = RECT{0, (i - top_) * itemH_, w, (i - top_ + 1) * itemH_};
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      const int y = GET_Y_LPARAM(lp), x = GET_X_LPARAM(lp);
      RECT c{};
      if (list_) ::GetClientRect(list_, &c);
      // With top_ 5, rows of 16 and y = 40, the row is 2 and the item 7. The index is then clamped
      // to the nearest item, and the high word of the result tells whether the point was outside.
      const int row = y < 0 ? -1 : y / std::max(1, itemH_);
      int idx = top_ + row;
      bool outside = y < 0 || x < 0 || x >= c.right || row >= visible_ || idx >= Count();
      idx = std::clamp(idx, 0, std::max(0, Count() - 1));
      return MAKELRESULT(static_cast<DWORD>(idx), outside ? 1 : 0);
    }
    // These can return the combo's results unchanged because CB_ERR and CB_ERRSPACE have the same
    // values as LB_ERR and LB_ERRSPACE.
    case LB_GETTEXT: return Proc(CB_GETLBTEXT, wp, lp);
    case LB_GETTEXTLEN: return Proc(CB_GETLBTEXTLEN, wp, lp);
    case LB_GETITEMDATA: return Proc(CB_GETITEMDATA, wp, lp);
    case LB_SETITEMDATA: return Proc(CB_SETITEMDATA, wp, lp);
    case LB_FINDSTRING: return Proc(CB_FINDSTRING, wp, lp);
    case LB_FINDSTRINGEXACT: return Proc(CB_FINDSTRINGEXACT, wp, lp);
    case LB_ADDSTRING: return Proc(CB_ADDSTRING, wp, lp);
    case LB_INSERTSTRING: return Proc(CB_INSERTSTRING, wp, lp);
    case LB_DELETESTRING: return Proc(CB_DELETESTRING, wp, lp);
    case LB_RESETCONTENT: return Proc(CB_RESETCONTENT, wp, lp);
    case LB_SELECTSTRING: {
      const int f = Find(i, reinterpret_cast<const char*>(lp), false);
      if (f >= 0) SetHot(f, true);
      return f;
    }
    case LB_GETHORIZONTALEXTENT: return hextent_;
    case LB_SETHORIZONTALEXTENT: hextent_ = static_cast<UINT>(wp); return 0;
    default: return LB_ERR;
  }
}

LRESULT Combo::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  const int iw = static_cast<int>(static_cast<INT_PTR>(wp));
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // Has to come first, since ClosedHeight uses fieldH_. With a font height of 16 and a
      // requested height of 120, the closed height is 24 and 96 is left as room for the list.
      Measure();
      room_ = cs ? std::max(itemH_, cs->cy - ClosedHeight()) : itemH_;
      return Default(msg, wp, lp);
    }
    case WM_NCCALCSIZE: return 0;  // no frame: the combo paints its own edge
    case WM_NCPAINT: return 0;
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      const DWORD st = Style();
      if ((st & 3) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE;
        if (st & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
        if (st & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (st & CBS_LOWERCASE) es |= ES_LOWERCASE;
        if (st & WS_DISABLED) es |= WS_DISABLED;
        const RECT f = FieldRect();
        // Placed by the rectangle of the window as first created; FitHeight and PlaceEdit below
        // correct it once both children exist.
        edit_ = ::CreateWindowEx(0, WC_EDIT, "", es, f.left, f.top, f.right - f.left, fieldH_, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboEditId)),
                                 cs ? cs->hInstance : nullptr, nullptr);
        if (Dead()) return -1;
        if (edit_) ::SetProp(edit_, kComboProp, hwnd);
      }
      // A child of the desktop, so the combo's parent can't clip it. The last argument passes the
      // combo's handle, which the ComboList constructor reads from lpCreateParams.
      list_ = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_COMBOLBOX, nullptr,
                               WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS | LBS_COMBOBOX | LBS_NOTIFY, 0, 0, 0, 0,
                               ::GetDesktopWindow(), nullptr, cs ? cs->hInstance : nullptr, hwnd);
      if (Dead()) return -1;
      FitHeight();
      PlaceEdit();
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* p = reinterpret_cast<WINDOWPOS*>(lp);
      if (p && !(p->flags & SWP_NOSIZE) && !sizing_) {
        // The height asked for is the room of the dropped list.
        if (p->cy != ClosedHeight()) room_ = std::max(itemH_, p->cy - ClosedHeight());
        // Forces the closed height whatever was asked. A request that already equals it leaves
        // room_ alone, so changing only the width doesn't shrink the drop-down.
        p->cy = ClosedHeight();
      }
      return Default(msg, wp, lp);
    }
    case WM_SIZE:
      PlaceEdit();
      return Default(msg, wp, lp);
    case WM_MOVE:
      if (dropped_) Close(false);
      return Default(msg, wp, lp);
    case WM_DESTROY:
      dropped_ = false;
      if (list_) {
        HWND l = list_;
        // Cleared before the window is destroyed, so messages arriving during DestroyWindow find
        // no list to work on.
        list_ = nullptr;
        ::DestroyWindow(l);
      }
      return Default(msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      Measure();
      // Passes 0 as the redraw flag because the heights aren't settled yet; the repaint asked for
      // in lp follows at the end.
      Default(msg, wp, 0);
      if (edit_) ::SendMessage(edit_, WM_SETFONT, wp, lp);
      if (Dead()) return 0;
      FitHeight();
      PlaceEdit();
      if (LOWORD(static_cast<DWORD_PTR>(lp))) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_ENABLE:
      if (edit_) ::EnableWindow(edit_, wp ? TRUE : FALSE);
      if (!wp && dropped_) Close(false);
      if (!Dead()) ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      // Makes a dialog hand over Enter and Escape while the list is open, so they close the list
      // and not the dialog.
      if (dropped_ && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      if (edit_) {
        ::SetFocus(edit_);
        if (!Dead() && edit_) ::SendMessage(edit_, EM_SETSEL, 0, -1);
      } else {
        PairFocus(true);
      }
      return 0;
    case WM_KILLFOCUS:
      // wp is the window getting the focus; if it is the edit child, the pair keeps it. The second
      // test matters without an edit child: wp and edit_ can then both be null, and the loss must
      // still be reported.
      if (reinterpret_cast<HWND>(wp) != edit_ || !edit_) PairFocus(false);
      return 0;
    case WM_CANCELMODE:
      Close(false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!pairFocus_) {
        ::SetFocus(edit_ ? edit_ : hwnd);
        if (Dead()) return 0;
      }
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      const RECT b = ButtonRect();
      // Without an edit child a click anywhere toggles the list; with one, only a click on the
      // button does.
      if (!edit_ || ::PtInRect(&b, p)) {
        if (dropped_) Close(false);
        else Drop();
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (TakesKey(msg, wp)) return 0;
      return Default(msg, wp, lp);
    case WM_CHAR: {
      if (edit_) return ::SendMessage(edit_, msg, wp, lp);
      const unsigned char ch = static_cast<unsigned char>(wp & 0xFF);
      if (ch < 0x20) return 0;
      const char key[2] = {static_cast<char>(ch), 0};
      // Searching from sel_ lets a repeated letter step through the matches. With "Ant", "Bee",
      // "Bat" and "Bee" selected, b goes to "Bat", and b again wraps back to "Bee".
      const int f = Find(sel_, key, false);
      if (f >= 0) KeySelect(f);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (!dropped_) {
        KeySelect(sel_ < 0 ? 0 : sel_ + (GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -1 : 1));
      } else {
        SetTop(top_ + (GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -3 : 3));
      }
      return 0;
    case WM_COMMAND:
      if (edit_ && reinterpret_cast<HWND>(lp) == edit_) {
        if (settingEdit_) return 0;
        const UINT code = HIWORD(wp);
        if (code == EN_UPDATE) {
          Notify(CBN_EDITUPDATE);
        } else if (code == EN_CHANGE) {
          if (dropped_) {
            // Typing in the edit child while the list is open moves the highlight to the first
            // item starting with the text. Without a match the highlight stays, and sel_ doesn't
            // change in either case.
            const int f = Find(-1, WindowText(edit_).c_str(), false);
            if (f >= 0) {
              SetHot(f, true);
              EnsureVisible(f);
            }
          }
          if (!Dead()) Notify(CBN_EDITCHANGE);
        }
        return 0;
      }
      return Default(msg, wp, lp);
    case WM_SETTEXT:
      if (edit_) {
        settingEdit_ = true;
        ::SetWindowText(edit_, reinterpret_cast<const char*>(lp));
        settingEdit_ = false;
        if (!Dead()) Default(msg, wp, lp);
        return TRUE;
      } else {
        // Without an edit child the text can only be that of an item, so setting it selects the
        // whole-text match and fails if there is none.
        const int f = Find(-1, reinterpret_cast<const char*>(lp), true);
        if (f < 0) return CB_ERR;
        Select(f);
        if (!Dead()) Default(msg, wp, lp);
        return TRUE;
      }
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      if (edit_) return ::SendMessage(edit_, msg, wp, lp);
      char* buf = reinterpret_cast<char*>(lp);
      const std::string t = sel_ >= 0 ? items_[static_cast<std::size_t>(sel_)].text : std::string();
      // wp counts the terminator, so at most wp - 1 bytes are copied; wp is not 0 here, so the
      // subtraction can't wrap.
      const int n = CharStart(t, static_cast<int>(std::min<std::size_t>(t.size(), wp - 1)));
      std::memcpy(buf, t.data(), static_cast<std::size_t>(n));
      buf[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH:
      if (edit_) return ::SendMessage(edit_, msg, wp, lp);
      return sel_ >= 0 ? static_cast<LRESULT>(items_[static_cast<std::size_t>(sel_)].text.size()) : 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      if (edit_) return ::SendMessage(edit_, msg, wp, lp);
      return 0;
    case CB_ADDSTRING: {
      const char* s = reinterpret_cast<const char*>(lp);
      int at = Count();
      if (Style() & CBS_SORT) {
        const std::string key = s ? s : "";
        // Goes past equal texts, so a new item lands behind those already there: adding "bob" to
        // "Ann", "Bob" gives index 2. CB_INSERTSTRING doesn't sort.
        at = 0;
        while (at < Count() && CompareNoCase(items_[static_cast<std::size_t>(at)].text, key) <= 0) ++at;
      }
      return Insert(at, s);
    }
    case CB_INSERTSTRING:
      if (iw != -1 && (iw < 0 || iw > Count())) return CB_ERR;
      return Insert(iw == -1 ? Count() : iw, reinterpret_cast<const char*>(lp));
    case CB_DELETESTRING: return Delete(iw);
    case CB_GETCOUNT: return Count();
    case CB_GETCURSEL: return sel_;
    case CB_SETCURSEL: return Select(iw);
    case CB_GETLBTEXT: {
      if (iw < 0 || iw >= Count() || !lp) return CB_ERR;
      const std::string& t = items_[static_cast<std::size_t>(iw)].text;
      // Copies the terminator too, with no size to check against: the caller's buffer must hold
      // the length from CB_GETLBTEXTLEN plus one.
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN:
      if (iw < 0 || iw >= Count()) return CB_ERR;
      return static_cast<LRESULT>(items_[static_cast<std::size_t>(iw)].text.size());
    case CB_GETITEMDATA:
      if (iw < 0 || iw >= Count()) return CB_ERR;
      return static_cast<LRESULT>(items_[static_cast<std::size_t>(iw)].data);
    case CB_SETITEMDATA:
      if (iw < 0 || iw >= Count()) return CB_ERR;
      items_[static_cast<std::size_t>(iw)].data = static_cast<ULONG_PTR>(lp);
      return CB_OKAY;
    case CB_RESETCONTENT:
      items_.clear();
      sel_ = hot_ = -1;
      top_ = 0;
      if (edit_) {
        settingEdit_ = true;
        ::SetWindowText(edit_, "");
        settingEdit_ = false;
      }
      if (Dead()) return CB_OKAY;
      ListChanged();
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_FINDSTRING: return Find(iw, reinterpret_cast<const char*>(lp), false);
    case CB_FINDSTRINGEXACT: return Find(iw, reinterpret_cast<const char*>(lp), true);
    case CB_SELECTSTRING: {
      const int f = Find(iw, reinterpret_cast<const char*>(lp), false);
      if (f < 0) return CB_ERR;
      return Select(f);
    }
    case CB_SHOWDROPDOWN:
      if (wp) Drop();
      else Close(false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return dropped_ ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lp) return CB_ERR;
      RECT w{};
      ::GetWindowRect(hwnd, &w);
      w.bottom = w.top + ClosedHeight() + room_;
      *reinterpret_cast<RECT*>(lp) = w;
      return CB_OKAY;
    }
    case CB_SETDROPPEDWIDTH:
      // Falls through on purpose, so the reply is the width in effect: setting 50 on a combo 120
      // wide returns 120.
      droppedWidth_ = std::max(0, iw);
      if (dropped_) PlaceList();
      [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
      RECT w{};
      ::GetWindowRect(hwnd, &w);
      return std::max<int>(droppedWidth_, w.right - w.left);
    }
    case CB_SETITEMHEIGHT: {
      const int h = static_cast<int>(lp);
      if (h <= 0 || h > 255) return CB_ERR;
      // -1 means the field, which changes the height of the combo itself. Any other index sets the
      // one height shared by all rows.
      if (iw == -1) {
        fieldH_ = h;
        FitHeight();
        PlaceEdit();
        ::InvalidateRect(hwnd, nullptr, TRUE);
      } else {
        itemH_ = h;
        if (dropped_) PlaceList();
      }
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: return iw == -1 ? fieldH_ : itemH_;
    case CB_SETHORIZONTALEXTENT: hextent_ = static_cast<UINT>(wp); return 0;
    case CB_GETHORIZONTALEXTENT: return hextent_;
    case CB_GETTOPINDEX: return top_;
    case CB_SETTOPINDEX:
      if (iw < 0 || iw >= std::max(1, Count())) return CB_ERR;
      SetTop(iw);
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (!edit_) return CB_ERR;
      ::SendMessage(edit_, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!edit_) return CB_ERR;
      return ::SendMessage(edit_, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      // The casts through short keep the sign, so 0xFFFF in either half reaches EM_SETSEL as -1
      // and not as 65535.
      if (!edit_) return CB_ERR;
      ::SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp))))),
                    static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp))));
      return TRUE;
    case CB_SETEXTENDEDUI: extendedUI_ = wp != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return extendedUI_ ? TRUE : FALSE;
    case CB_INITSTORAGE:
      try {
        items_.reserve(items_.size() + static_cast<std::size_t>(std::max(0, iw)));
      } catch (const std::bad_alloc&) {
        return CB_ERRSPACE;
      }
      return static_cast<LRESULT>(items_.capacity());
    case CB_GETCOMBOBOXINFO: {
      auto* ci = reinterpret_cast<COMBOBOXINFO*>(lp);
      // The caller must fill in cbSize before asking; any other size is refused and nothing is
      // written.
      if (!ci || ci->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      ci->rcItem = FieldRect();
      ci->rcButton = ButtonRect();
      ci->stateButton = dropped_ ? 0x00000008 : 0;  // STATE_SYSTEM_PRESSED
      ci->hwndCombo = hwnd;
      ci->hwndItem = edit_ ? edit_ : hwnd;
      ci->hwndList = list_;
      return TRUE;
    }
    default: return Default(msg, wp, lp);
  }
}

// ---- the drop-down list ----

class ComboList : public Control {
 public:
  ComboList(HWND h, const CREATESTRUCT* cs)
      : Control(h), combo_(cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Looked up from the window handle on each call and not kept as a pointer, since the list window
  // can still get messages when its combo is gone; callers check for null.
  Combo* Owner() const { return StateAs<Combo>(combo_); }
  RECT BarRect(Combo* c) const {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    // Without a bar this is an empty strip at the right edge, so bar.left still marks where the
    // rows end.
    if (!c->HasBar()) return RECT{r.right, r.top, r.right, r.bottom};
    return RECT{r.right - ::GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
  }
  // The item at a client point (-1 outside the rows).
  int ItemAt(Combo* c, POINT p) const {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    const RECT bar = BarRect(c);
    if (p.x < 0 || p.x >= bar.left || p.y < 0 || p.y >= r.bottom) return -1;
    const int i = c->Top() + p.y / std::max(1, c->ItemHeight());
    return i < c->Count() ? i : -1;
  }
  // Turns the bar model's codes into SetTop calls, which do the clamping. The result holds a plain
  // pointer to the combo, so it's made afresh for each call and mustn't be kept beyond it.
  ScrollBarModel::Report Reporter(Combo* c) {
    return [this, c](UINT code, int pos) {
      switch (code) {
        case SB_LINEUP: c->SetTop(c->Top() - 1); break;
        case SB_LINEDOWN: c->SetTop(c->Top() + 1); break;
        case SB_PAGEUP: c->SetTop(c->Top() - c->Visible()); break;
        case SB_PAGEDOWN: c->SetTop(c->Top() + c->Visible()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: c->SetTop(pos); break;
        default: break;
      }
      ::InvalidateRect(hwnd, nullptr, FALSE);
    };
  }
  void Paint();
  HWND combo_;
  // The last mouse point, kept because WM_TIMER carries no position and the repeat needs to know
  // where the pointer is.
  POINT last_{};
};

void ComboList::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  if (!dc) return;
  Combo* c = Owner();
  RECT r{};
  ::GetClientRect(hwnd, &r);
  if (!c) {
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_WINDOW));
    ::EndPaint(hwnd, &ps);
    return;
  }
  HGDIOBJ oldFont = ::SelectObject(dc, c->Font());
  HBRUSH brush = nullptr;
  if (HWND p = NotifyTarget(combo_))
    brush = reinterpret_cast<HBRUSH>(::SendMessage(p, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (Dead()) return;
  if (!brush) brush = DefaultColors(dc, WM_CTLCOLORLISTBOX);
  // Fetched again because the parent's handler for the color message may have destroyed the combo
  // in the meantime.
  c = Owner();
  if (!c) {
    ::EndPaint(hwnd, &ps);
    return;
  }
  // Saves the color chosen by the parent, since the hot row changes it in the DC and the rows
  // after it need it back.
  const COLORREF text = ::GetTextColor(dc);
  const RECT bar = BarRect(c);
  RECT rows{r.left, r.top, bar.left, r.bottom};
  ::FillRect(dc, &rows, brush);
  ::SetBkMode(dc, TRANSPARENT);
  const int h = std::max(1, c->ItemHeight());
  for (int i = c->Top(); i < c->Count(); ++i) {
    RECT row{rows.left, (i - c->Top()) * h, rows.right, (i - c->Top() + 1) * h};
    if (row.top >= rows.bottom) break;
    const bool hot = i == c->Hot();
    if (hot) ::FillRect(dc, &row, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, hot ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    RECT t = row;
    t.left += 2;
    const std::string& s = c->Items()[static_cast<std::size_t>(i)].text;
    ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (c->HasBar()) c->Bar().Paint(dc, bar, nullptr, c->Bar().Pressed(), true);
  ::SelectObject(dc, oldFont);
  ::EndPaint(hwnd, &ps);
}

LRESULT ComboList::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = Owner();
  ControlHold hold(c);  // the combo may be destroyed by a notification sent from here
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_MOUSEMOVE: {
      if (!c || !c->Dropped()) return 0;
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      last_ = p;
      // While a part of the bar is held, the movement belongs to the bar, even over the rows, and
      // the highlight stays put.
      if (c->Bar().Pressed() != ScrollBarModel::kNone) {
        c->Bar().Move(BarRect(c), p, Reporter(c));
        return 0;
      }
      const int i = ItemAt(c, p);
      if (i >= 0) c->SetHot(i, true);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (!c || !c->Dropped()) return 0;
      const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT r{};
      ::GetClientRect(hwnd, &r);
      if (!::PtInRect(&r, p)) {
        c->Close(false);  // a click outside closes the list and is eaten
        return 0;
      }
      if (msg == WM_RBUTTONDOWN) return 0;
      const RECT bar = BarRect(c);
      if (::PtInRect(&bar, p)) {
        last_ = p;
        c->Bar().Press(bar, p, Reporter(c));
        // The first repeat waits for the longer start delay; WM_TIMER then sets the same timer
        // again with the repeat period.
        if (!Dead()) ::SetTimer(hwnd, kScrollTimer, kRepeatDelay, nullptr);
        return 0;
      }
      const int i = ItemAt(c, p);
      if (i >= 0) c->SetHot(i, true);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!c || !c->Dropped()) return 0;
      if (c->Bar().Pressed() != ScrollBarModel::kNone) {
        ::KillTimer(hwnd, kScrollTimer);
        c->Bar().Release(Reporter(c));
        return 0;
      }
      const int i = ItemAt(c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // Releasing the button outside the rows picks nothing, so the click on the combo that opened
      // the list leaves it open. Dragging from there onto a row and releasing picks that row.
      if (i >= 0) {
        c->SetHot(i, false);
        c->Pick();
      }
      return 0;
    }
    case WM_TIMER:
      if (wp == kScrollTimer && c) {
        ::SetTimer(hwnd, kScrollTimer, kRepeatPeriod, nullptr);
        c->Bar().Repeat(BarRect(c), last_, Reporter(c));
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (c) c->SetTop(c->Top() + (GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -3 : 3));
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the list, which without it would no longer
      // see clicks outside. The release done by Close itself is ignored because dropped_ is
      // already false.
      if (c && c->Dropped() && reinterpret_cast<HWND>(lp) != hwnd) c->Close(false);
      return 0;
    case WM_CANCELMODE:
      if (c) c->Close(false);
      return 0;
    default:
      if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT && c) return c->ListMessage(msg, wp, lp);
      return Default(msg, wp, lp);
  }
}

Control* MakeComboList(HWND h, const CREATESTRUCT* cs) { return new ComboList(h, cs); }

}  // namespace

LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeControl<Combo>); }
LRESULT CALLBACK ComboListProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeComboList); }

bool ComboTakesKey(HWND combo, UINT msg, WPARAM key) {
  Combo* c = StateAs<Combo>(combo);
  // The key can lead to notifications that destroy the combo, so it is held until TakesKey has
  // returned. ComboDropped only reads a flag and needs no hold.
  ControlHold hold(c);
  return c && c->TakesKey(msg, key);
}
bool ComboDropped(HWND combo) {
  Combo* c = StateAs<Combo>(combo);
  return c && c->Dropped();
}
void ComboEditFocus(HWND combo, bool gained, HWND other) {
  Combo* c = StateAs<Combo>(combo);
  ControlHold hold(c);
  if (c) c->EditFocus(gained, other);
}

}  // namespace mfc::ctl

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  return ::SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}
