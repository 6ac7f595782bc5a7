// The single-line edit: its window procedure and state, and the headless
// back-end.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc {
namespace {
std::atomic<EditBackEndFactory> g_factory{nullptr};

// The headless back-end: the core's text drawing into the window's surface.
class HeadlessEdit : public EditBackEnd {
 public:
  // Gives x one more entry than the shown text has bytes: x[i] is the width of the first i bytes,
  // so x[0] is 0 and the last entry is the whole width. An empty text yields the single entry 0
  // without touching a DC.
  void Layout(const EditView& v, std::vector<int>* x) override {
    const std::string& s = *v.shown;
    const int n = static_cast<int>(s.size());
    x->assign(static_cast<std::size_t>(n) + 1, 0);
    if (n == 0) return;
    // The extents come from a memory DC with the view's font selected, so a layout can be measured
    // outside painting. INT_MAX as the permitted width keeps the measuring from stopping early.
    std::vector<int> dx(static_cast<std::size_t>(n), 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, v.font);
    int fit = 0;
    SIZE sz{};
    ::GetTextExtentExPoint(dc, s.data(), n, INT_MAX, &fit, dx.data(), &sz);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // dx[i - 1] is the width up to and including byte i - 1, so it moves up one place: widths {7,
    // 14} become x = {0, 7, 14}.
    for (int i = 1; i <= n; ++i) (*x)[static_cast<std::size_t>(i)] = dx[static_cast<std::size_t>(i - 1)];
  }

  void Paint(HDC dc, const EditView& v) override {
    const std::string& s = *v.shown;
    if (s.empty()) return;
    // The saved state undoes the clip region, the colours and the background mode set below, so
    // the caller's DC comes back as it was.
    const int save = ::SaveDC(dc);
    ::IntersectClipRect(dc, v.format.left, v.format.top, v.format.right, v.format.bottom);
    // Scrolling shifts the whole text left and the clip hides what falls outside: with format.left
    // 1 and scroll 20, drawing starts at -19.
    const int x0 = v.format.left - v.scroll;
    ::SetTextColor(dc, v.textColor);
    ::TextOut(dc, x0, v.format.top, s.data(), static_cast<int>(s.size()));
    // The selection is a second drawing of the whole text from the same x0, clipped to the
    // selected span. Drawing only the selected bytes from their own origin could shift glyphs
    // against the first pass.
    if (v.showSelection && v.selStart < v.selEnd) {
      std::vector<int> x;
      Layout(v, &x);
      RECT sel{x0 + x[static_cast<std::size_t>(v.selStart)], v.format.top, x0 + x[static_cast<std::size_t>(v.selEnd)],
               v.format.top + ctl::FontHeight(v.font)};
      ::IntersectClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
      ::FillRect(dc, &sel, ::GetSysColorBrush(COLOR_HIGHLIGHT));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
      ::TextOut(dc, x0, v.format.top, s.data(), static_cast<int>(s.size()));
    }
    ::RestoreDC(dc, save);
  }
};
}  // namespace

// Returns the previous factory so a caller can put it back. An edit reads the factory once, in its
// constructor, so a change affects only edits created afterwards.
EditBackEndFactory SetEditBackEndFactory(EditBackEndFactory f) { return g_factory.exchange(f); }
std::unique_ptr<EditBackEnd> MakeHeadlessEditBackEnd() { return std::make_unique<HeadlessEdit>(); }
}  // namespace mfc

namespace mfc::ctl {
namespace {

// The limit counts bytes, not characters: a double-byte character uses up two.
constexpr int kDefaultLimit = 32767;
constexpr int kMaxLimit = 0x7FFFFFFE;
// The window property that links an edit child to its combo box. ComboOfEdit reads it and
// WM_NCDESTROY removes it.
const char kComboProp[] = "zelv.combo";

// GetKeyState reports a held key in the high bit of a SHORT, which makes the value negative.
bool KeyDown(int vk) { return ::GetKeyState(vk) < 0; }

// The state behind one edit window. Positions are byte offsets into text_, and anchor_ and caret_
// must lie on character starts or at the end; Select and Replace keep them there. The shown text
// and its x positions are caches rebuilt on demand, so code that changes the text, the password
// character or the font must call Dirty().
class Edit : public Control {
 public:
  Edit(HWND h, const CREATESTRUCT* cs) : Control(h) {
    // A factory may decline by returning null; the headless back-end then takes over, so view_ is
    // never null after construction.
    if (EditBackEndFactory f = g_factoryRef()) view_ = f(h);
    if (!view_) view_ = MakeHeadlessEditBackEnd();
    if (cs && (cs->style & ES_PASSWORD)) password_ = '*';
  }
  ~Edit() override = default;

  EditBackEnd* View() { return view_.get(); }
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static EditBackEndFactory g_factoryRef() { return g_factory.load(); }

  // Read from the window style each time, not cached, so a style change made through SetWindowLong
  // takes effect at once.
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  int Len() const { return static_cast<int>(text_.size()); }
  int SelMin() const { return std::min(anchor_, caret_); }
  int SelMax() const { return std::max(anchor_, caret_); }
  HFONT Font() const { return DrawFont(font_); }

  // ---- layout ----
  const std::string& Shown() {
    // Rebuilds the shown text and the map from text bytes to shown bytes. With a password
    // character each whole character becomes one shown byte: two double-byte characters give "**"
    // and the map {0, 0, 1, 1, 2}. The extra last entry maps the end of the text.
    if (shownDirty_) {
      shownOf_.assign(text_.size() + 1, 0);
      if (password_) {
        shown_.clear();
        int i = 0, k = 0;
        const int n = Len();
        while (i < n) {
          const int e = CharEnd(text_, i);
          for (int j = i; j < e; ++j) shownOf_[static_cast<std::size_t>(j)] = k;
          shown_.push_back(password_);
          ++k;
          i = e;
        }
        shownOf_[text_.size()] = k;
      } else {
        shown_ = text_;
        for (std::size_t i = 0; i <= text_.size(); ++i) shownOf_[i] = static_cast<int>(i);
      }
      shownDirty_ = false;
      // New shown text makes the old x positions meaningless, even if only shownDirty_ was set.
      layoutDirty_ = true;
    }
    return shown_;
  }
  int ShownOf(int byte) {
    Shown();
    return shownOf_[static_cast<std::size_t>(std::clamp(byte, 0, Len()))];
  }
  // The x positions of the shown bytes, relative to the start of the text and without scrolling.
  // Index it through ShownOf, never with a text offset directly, because the two differ in a
  // password edit.
  const std::vector<int>& X() {
    Shown();
    if (layoutDirty_) {
      // ViewState must not use X() or XOf() itself: layoutDirty_ is still set here, and the call
      // would recurse.
      EditView v = ViewState();
      view_->Layout(v, &x_);
      // A back-end that returns the wrong number of entries would cause reads past the end, so its
      // result is replaced by zeros of the right size.
      if (x_.size() != shown_.size() + 1) x_.assign(shown_.size() + 1, 0);
      layoutDirty_ = false;
    }
    return x_;
  }
  int XOf(int byte) { return X()[static_cast<std::size_t>(ShownOf(byte))]; }
  int TextWidth() { return X().back(); }
  void Dirty() {
    shownDirty_ = true;
    layoutDirty_ = true;
  }

  // The rectangle the text is laid out in: a rectangle set by EM_SETRECT as it stands, or else the
  // client area less the margins, one font height tall at most.
  RECT Format() const {
    if (customRect_) return rect_;
    RECT c{};
    ::GetClientRect(hwnd, &c);
    c.left += marginL_;
    c.right -= marginR_;
    // Margins wider than the client area give an empty width, not a negative one.
    if (c.right < c.left) c.right = c.left;
    c.bottom = std::max<LONG>(c.top, std::min<LONG>(c.bottom, c.top + FontHeight(font_)));
    // A client area without height still gets a full line, so the caret and the text keep a usable
    // rectangle.
    if (c.bottom == c.top) c.bottom = c.top + FontHeight(font_);
    return c;
  }
  int FormatWidth() const {
    const RECT f = Format();
    return f.right - f.left;
  }

  // A snapshot for the back-end, with selection and caret already converted to offsets in the
  // shown text. Its shown pointer refers to the edit's own cache, so the view must not be kept
  // past the next text change.
  EditView ViewState() {
    EditView v;
    v.hwnd = hwnd;
    v.shown = &Shown();
    v.selStart = ShownOf(SelMin());
    v.selEnd = ShownOf(SelMax());
    v.caret = ShownOf(caret_);
    v.focused = focused_;
    // Without focus the selection stays stored but is drawn only under ES_NOHIDESEL.
    v.showSelection = focused_ || (Style() & ES_NOHIDESEL);
    v.enabled = ::IsWindowEnabled(hwnd) != FALSE;
    v.readOnly = ReadOnly();
    v.password = password_;
    v.font = Font();
    v.format = Format();
    v.scroll = scroll_;
    return v;
  }
  // Passes the back-end a fresh view and the kEdit flags that say what changed; flags may be
  // combined.
  void Tell(unsigned what) {
    EditView v = ViewState();
    view_->Changed(v, what);
  }

  // The character under a client x, as the back-end shows the text: its
  // byte offset (0 before the text, Len() past it) and whether x is in its
  // right half. One walk over the characters from the start.
  int CharAt(int clientX, bool* trailing) {
    *trailing = false;
    const int n = Len();
    int shown = 0;
    bool right = false;
    // A back-end that does its own hit testing answers in shown offsets. The walk finds the text
    // character that covers that offset: with the map {0, 0, 1, 1, 2}, shown offset 1 passes the
    // character at byte 0 and stops at byte 2.
    if (view_->HitTest(ViewState(), clientX, &shown, &right)) {
      int i = 0;
      while (i < n) {
        const int e = CharEnd(text_, i);
        if (ShownOf(e) > shown) break;
        i = e;
      }
      *trailing = right && i < n;
      return i;
    }
    const std::vector<int>& x = X();
    // Undoes the shift used for drawing: client x less the left edge, plus the scroll, is a
    // position in x.
    const int tx = clientX - Format().left + scroll_;
    for (int i = 0; i < n;) {
      const int e = CharEnd(text_, i);
      const int a = x[static_cast<std::size_t>(ShownOf(i))];
      const int b = x[static_cast<std::size_t>(ShownOf(e))];
      if (tx < b) {
        *trailing = tx >= (a + b + 1) / 2;
        return i;
      }
      i = e;
    }
    return n;
  }
  // The byte offset nearest a client x.
  int OffsetAt(int clientX) {
    // A hit in the right half gives the offset after the character, so a click puts the caret at
    // the nearer edge.
    bool trailing = false;
    const int i = CharAt(clientX, &trailing);
    return trailing ? CharEnd(text_, i) : i;
  }

  // ---- the caret and scrolling ----
  void PlaceCaret() {
    if (!focused_) return;
    const RECT f = Format();
    ::SetCaretPos(f.left + XOf(caret_) - scroll_, f.top);
  }
  // Brings the caret into the format rectangle and tells whether scroll_ moved. It leaves some
  // text visible beyond the caret, so that typing or moving on does not scroll at every step.
  bool ScrollToCaret() {
    const int old = scroll_;
    // At least 1, so an edit without width still yields a valid scroll range.
    const int w = std::max(1, FormatWidth());
    const int cx = XOf(caret_);
    if (Style() & ES_AUTOHSCROLL) {
      // Past the right edge the caret lands about two thirds across: with w = 90 and cx = 200 from
      // scroll 0, scroll_ becomes 140 and the caret sits at 60. The next line handles the left
      // edge and puts it one third across.
      if (cx - scroll_ >= w) scroll_ = cx - (w - w / 3);
      if (cx - scroll_ < 0) scroll_ = std::max(0, cx - w / 3);
      // Avoids empty space after the text; the + 1 leaves a pixel for the caret at the end. If the
      // text above is 200 wide, 140 is cut to 111 and the caret sits at 89, the last visible
      // pixel.
      scroll_ = std::clamp(scroll_, 0, std::max(0, TextWidth() - w + 1));
      if (cx - scroll_ >= w) scroll_ = cx - w + 1;
    } else {
      scroll_ = 0;
    }
    return scroll_ != old;
  }
  // The common end of a change. The order matters: scrolling comes first because the caret's
  // position depends on scroll_, and the back-end is told last so that its view holds the final
  // values.
  void Refresh(unsigned what) {
    if (Dead()) return;
    ScrollToCaretIfNeeded();
    PlaceCaret();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    Tell(what);
  }
  void ScrollToCaretIfNeeded() {
    // Scrolling is only requested by setting scrollPending_ and happens here, from Refresh or
    // Paint, so several requests cost one layout.
    if (scrollPending_) {
      ScrollToCaret();
      scrollPending_ = false;
    }
  }

  // Moves the selection: anchor and caret snapped to character boundaries,
  // the lower end down and the higher up.
  void Select(int anchor, int caret, bool scroll) {
    anchor = std::clamp(anchor, 0, Len());
    caret = std::clamp(caret, 0, Len());
    // An empty selection must stay empty, so both ends go to the same character start. The
    // widening below would turn an offset inside a character into a selection of that character.
    if (anchor == caret) anchor = caret = CharStart(text_, caret);
    const bool forward = anchor <= caret;
    // For a double-byte character at bytes 2 and 3, Select(3, 1) has lo = 1 and hi = 3; hi moves
    // up to 4, giving anchor 4 and caret 1. The direction is kept, so extending with shift goes on
    // from the right end.
    int lo = CharStart(text_, forward ? anchor : caret);
    int hi = forward ? caret : anchor;
    if (CharStart(text_, hi) != hi) hi = NextChar(text_, hi);
    anchor_ = forward ? lo : hi;
    caret_ = forward ? hi : lo;
    if (scroll) scrollPending_ = true;
    Refresh(kEditSelection);
  }

  // ---- changes ----
  bool Notify(UINT code) {
    NotifyCommand(hwnd, code);
    return !Dead();
  }
  // Replaces [from, to) with ins. limited: the limit and the width rule cut
  // the insertion (EN_MAXTEXT); user: the modify flag is set.
  void Replace(int from, int to, std::string ins, bool limited, bool user) {
    // The one path for edits to a part of the text: typing, pasting, deleting and EM_REPLACESEL.
    // It cuts the insertion first, builds the new text aside, then swaps it in and records the
    // undo state. Callers check for read-only themselves, so EM_REPLACESEL also works on a
    // read-only edit.
    from = std::clamp(from, 0, Len());
    to = std::clamp(to, from, Len());
    bool cut = false;
    if (limited) {
      // The replaced bytes count as free: with limit 10, length 9 and 2 bytes selected, 3 may go
      // in. The room is negative when the text is already longer than the limit, as WM_SETTEXT
      // does not apply it; it then counts as 0.
      const long long room = static_cast<long long>(limit_) - (Len() - (to - from));
      if (static_cast<long long>(ins.size()) > room) {
        // The cut falls on a character start, so a double-byte character that only half fits is
        // left out whole.
        ins.resize(static_cast<std::size_t>(CharStart(ins, static_cast<int>(std::max<long long>(0, room)))));
        cut = true;
      }
      if (!(Style() & ES_AUTOHSCROLL) && !password_ && !ins.empty()) {
        // Without horizontal scrolling only what fits the width goes in: the
        // most whole characters from the start of ins that fit. A text is
        // never narrower for more of ins in it, so the count is found by
        // halving: lo bytes fit (cut back to a character), hi + 1 do not.
        // Password edits scroll freely.
        const std::string head = text_.substr(0, static_cast<std::size_t>(from));
        const std::string tail = text_.substr(static_cast<std::size_t>(to));
        const auto fits = [&](int bytes) {
          return Fits(head + ins.substr(0, static_cast<std::size_t>(CharStart(ins, bytes))) + tail);
        };
        int lo = 0, hi = static_cast<int>(ins.size());
        if (fits(hi)) lo = hi;
        else --hi;
        while (lo < hi) {
          // The middle is rounded up so that the range shrinks each time: with lo = 4 and hi = 5,
          // mid is 5. Rounded down it would be 4, and a fit would leave lo unchanged forever.
          const int mid = lo + (hi - lo + 1) / 2;
          if (fits(mid)) lo = mid;
          else hi = mid - 1;
        }
        const auto keep = static_cast<std::size_t>(CharStart(ins, lo));
        if (keep < ins.size()) {
          ins.resize(keep);
          cut = true;
        }
      }
    }
    if (cut && !Notify(EN_MAXTEXT)) return;
    // An insertion cut to nothing still deletes a selected range; only when there is nothing to
    // remove either does the call end without a change.
    if (ins.empty() && from == to) return;
    std::string next;
    try {
      // The new text is built in a separate string, so running out of memory here leaves text,
      // selection and undo state untouched.
      next.reserve(text_.size() - static_cast<std::size_t>(to - from) + ins.size());
      next.append(text_, 0, static_cast<std::size_t>(from));
      next.append(ins);
      next.append(text_, static_cast<std::size_t>(to), std::string::npos);
    } catch (const std::bad_alloc&) {
      Notify(EN_ERRSPACE);
      return;
    }
    // One level of undo: each replacement overwrites the previous record, selection included.
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
    text_.swap(next);
    anchor_ = caret_ = from + static_cast<int>(ins.size());
    if (user) modified_ = true;
    Changed(true);
  }
  // Whether a candidate text fits the width, laid out as the back-end would.
  bool Fits(const std::string& candidate) {
    // Only the text in the view is swapped for the candidate; selection and caret still describe
    // the current text. The result goes into a local vector so that the cached x_ stays valid.
    EditView v = ViewState();
    v.shown = &candidate;
    std::vector<int> x;
    view_->Layout(v, &x);
    return x.empty() || x.back() <= FormatWidth();
  }
  // EN_UPDATE, the display, EN_CHANGE.
  void Changed(bool scroll) {
    // The caches must be invalid before EN_UPDATE, because its handler may query positions.
    // EN_UPDATE goes out before the display is refreshed and EN_CHANGE after it.
    Dirty();
    if (!Notify(EN_UPDATE)) return;
    if (scroll) scrollPending_ = true;
    Refresh(kEditText | kEditSelection);
    if (Dead()) return;
    Notify(EN_CHANGE);
  }
  void SetText(const char* s) {
    std::string t;
    try {
      // Null means an empty text. The copy is made before any state changes, so a failed
      // allocation keeps the old text.
      t = s ? s : "";
    } catch (const std::bad_alloc&) {
      Notify(EN_ERRSPACE);
      return;
    }
    text_.swap(t);
    anchor_ = caret_ = 0;
    scroll_ = 0;
    modified_ = false;
    // A lead byte typed before the new text must not join a byte typed after it, and an undo
    // record of the old text no longer applies.
    pendingLead_ = -1;
    canUndo_ = false;
    Changed(false);
  }

  // ---- clipboard ----
  void Copy() {
    // A password edit never puts its text on the clipboard. With no selection the clipboard keeps
    // what it holds.
    if (password_ || SelMin() == SelMax()) return;
    const std::string part = text_.substr(static_cast<std::size_t>(SelMin()), static_cast<std::size_t>(SelMax() - SelMin()));
    if (!::OpenClipboard(hwnd)) return;
    ::EmptyClipboard();
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
    if (g) {
      if (char* p = static_cast<char*>(::GlobalLock(g))) {
        std::memcpy(p, part.data(), part.size());
        p[part.size()] = '\0';
        ::GlobalUnlock(g);
        // On success the system owns the memory and it must not be freed here; only a failed call
        // leaves it to this code.
        if (!::SetClipboardData(CF_TEXT, g)) ::GlobalFree(g);
      } else {
        ::GlobalFree(g);
      }
    }
    ::CloseClipboard();
  }
  void Paste() {
    if (ReadOnly()) return;
    std::string t;
    if (!::OpenClipboard(hwnd)) return;
    if (HANDLE g = ::GetClipboardData(CF_TEXT)) {
      const SIZE_T size = ::GlobalSize(g);
      if (const char* p = static_cast<const char*>(::GlobalLock(g))) {
        // The block may lack a terminating zero, so the search for it is bounded by the block's
        // size.
        const std::size_t n = ::strnlen(p, size);
        t.assign(p, n);
        ::GlobalUnlock(g);
      }
    }
    ::CloseClipboard();
    // A single-line edit takes only the first line: "ab\r\ncd" pastes "ab", and a text that starts
    // with a line break pastes nothing.
    const std::size_t br = t.find_first_of("\r\n");
    if (br != std::string::npos) t.resize(br);
    if (t.empty()) return;
    Replace(SelMin(), SelMax(), std::move(t), true, true);
  }
  void Clear() {
    if (ReadOnly() || SelMin() == SelMax()) return;
    Replace(SelMin(), SelMax(), std::string(), false, true);
  }

  // ---- input ----
  // Words are runs of characters between spaces. A space is never the trail
  // byte of a double-byte character, so the words' ends are found byte by
  // byte: a space byte is a whole character and the byte after it starts one.
  // The end of the word at p: the first space from p on, or the text's end.
  int WordEnd(int p) const {
    const std::size_t k = text_.find(' ', static_cast<std::size_t>(p));
    return k == std::string::npos ? Len() : static_cast<int>(k);
  }
  // The start of the word before p: back over spaces, then to the byte after
  // the space before the word (or the text's start).
  int WordLeft(int p) const {
    while (p > 0 && text_[static_cast<std::size_t>(p - 1)] == ' ') --p;
    if (p == 0) return 0;
    // For "ab cd" and p = 5 the search from byte 4 finds the space at 2, so the word starts at 3.
    const std::size_t k = text_.rfind(' ', static_cast<std::size_t>(p - 1));
    return k == std::string::npos ? 0 : static_cast<int>(k) + 1;
  }
  int WordRight(int p) const {
    // First to the end of the current word, then over the spaces: in "ab  cd", p = 1 goes to 2 and
    // then to 4.
    const std::size_t k = text_.find_first_not_of(' ', static_cast<std::size_t>(WordEnd(p)));
    return k == std::string::npos ? Len() : static_cast<int>(k);
  }
  // Extending keeps the anchor and moves only the caret; otherwise both go to the target and the
  // selection collapses.
  void MoveCaret(int to, bool extend) { Select(extend ? anchor_ : to, to, true); }

  LRESULT KeyDownMsg(WPARAM vk) {
    // The combo sees each key first. Handling it may destroy this edit, hence the check before any
    // member is used again.
    if (HWND combo = ComboOfEdit(hwnd)) {
      if (ComboTakesKey(combo, WM_KEYDOWN, vk)) return 0;
      if (Dead()) return 0;
    }
    const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    switch (vk) {
      case VK_LEFT:
      case VK_UP:
        // An arrow without shift first collapses a selection to its end on that side and does not
        // move further.
        if (!shift && anchor_ != caret_) MoveCaret(SelMin(), false);
        else MoveCaret(ctrl ? WordLeft(caret_) : PrevChar(text_, caret_), shift);
        break;
      case VK_RIGHT:
      case VK_DOWN:
        if (!shift && anchor_ != caret_) MoveCaret(SelMax(), false);
        else MoveCaret(ctrl ? WordRight(caret_) : NextChar(text_, caret_), shift);
        break;
      case VK_HOME: MoveCaret(0, shift); break;
      case VK_END: MoveCaret(Len(), shift); break;
      case VK_DELETE:
        if (ReadOnly()) break;
        if (shift) {
          Copy();
          Clear();
        } else if (anchor_ != caret_) {
          Clear();
        } else if (caret_ < Len()) {
          Replace(caret_, NextChar(text_, caret_), std::string(), false, true);
        }
        break;
      case VK_INSERT:
        if (ctrl) Copy();
        else if (shift) Paste();
        break;
      default: break;
    }
    return 0;
  }

  LRESULT CharMsg(WPARAM wp) {
    unsigned char ch = static_cast<unsigned char>(wp & 0xFF);
    // A double-byte character arrives as two WM_CHAR messages. The pending lead must be looked at
    // first, since a trail byte can look like something else: in D6 D0 the second byte is also a
    // valid lead, and a trail of 61 would be folded as the letter 'a'. Both bytes go in with one
    // Replace, so undo removes the whole character.
    if (pendingLead_ >= 0) {
      const int lead = pendingLead_;
      pendingLead_ = -1;
      if (IsGbkTrail(ch)) {
        if (!ReadOnly()) Replace(SelMin(), SelMax(), std::string{static_cast<char>(lead), static_cast<char>(ch)}, true, true);
        return 0;
      }
      // A lead byte without its trail byte is dropped.
    }
    if (IsGbkLead(ch)) {
      pendingLead_ = ch;
      return 0;
    }
    switch (ch) {
      case 1: Select(0, Len(), true); return 0;  // ctrl+A: the whole text, the caret at its end
      case 3: Copy(); return 0;
      case 22: Paste(); return 0;
      case 24:
        if (!ReadOnly()) {
          Copy();
          Clear();
        }
        return 0;
      case 26: Undo(); return 0;
      case 8:
        if (ReadOnly()) return 0;
        if (anchor_ != caret_) Clear();
        else if (caret_ > 0) Replace(PrevChar(text_, caret_), caret_, std::string(), false, true);
        return 0;
      default: break;
    }
    // Remaining control codes, such as Return (13) and Tab (9), insert nothing. Copy and
    // select-all were handled above, so they still work when read-only.
    if (ch < 0x20 || ch == 0x7F || ReadOnly()) return 0;
    const DWORD st = Style();
    if ((st & ES_UPPERCASE) && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 32);
    if ((st & ES_LOWERCASE) && ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch + 32);
    Replace(SelMin(), SelMax(), std::string(1, static_cast<char>(ch)), true, true);
    return 0;
  }

  bool Undo() {
    if (!canUndo_ || ReadOnly()) return false;
    // Swapping stores the current state as the next undo record, so a second undo restores what
    // the first one took back.
    std::swap(text_, undoText_);
    std::swap(anchor_, undoAnchor_);
    std::swap(caret_, undoCaret_);
    modified_ = true;
    Changed(true);
    return true;
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return;
    HGDIOBJ oldFont = ::SelectObject(dc, Font());
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    // Read-only and disabled edits ask for their colours as a static control does.
    const UINT ask = (ReadOnly() || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = AskColors(hwnd, dc, ask);
    if (Dead()) return;
    RECT c{};
    ::GetClientRect(hwnd, &c);
    ::FillRect(dc, &c, brush);
    ScrollToCaretIfNeeded();
    EditView v = ViewState();
    // The receiver of the colour message may have set colours in the DC, so they are read back
    // only after AskColors. A disabled edit ignores the text colour and uses the system's grey.
    v.background = brush;
    v.textColor = enabled ? ::GetTextColor(dc) : ::GetSysColor(COLOR_GRAYTEXT);
    v.backColor = ::GetBkColor(dc);
    view_->Paint(dc, v);
    RECT cr;
    // The fill and the text have painted over the caret, so it is inverted again as the last step.
    if (CaretRect(hwnd, &cr)) ::PatBlt(dc, cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top, DSTINVERT);
    ::SelectObject(dc, oldFont);
    ::EndPaint(hwnd, &ps);
  }

  void Focus(bool gained, HWND other) {
    // Set first, since PlaceCaret does nothing while focused_ is false. On losing focus the caret
    // is destroyed only if this window turns out to have it.
    focused_ = gained;
    if (gained) {
      ::CreateCaret(hwnd, nullptr, 1, FontHeight(font_));
      PlaceCaret();
      ::ShowCaret(hwnd);
    } else if (CaretRect(hwnd, nullptr) || ::HideCaret(hwnd)) {
      ::DestroyCaret();
    }
    ::InvalidateRect(hwnd, nullptr, FALSE);
    Tell(kEditFocus);
    // The edit's own notification goes first; the combo hears of the change only if the window
    // survived it.
    if (!Notify(gained ? EN_SETFOCUS : EN_KILLFOCUS)) return;
    if (HWND combo = ComboOfEdit(hwnd)) ComboEditFocus(combo, gained, other);
  }

  std::unique_ptr<EditBackEnd> view_;
  std::string text_;
  std::string shown_;
  std::vector<int> shownOf_;
  std::vector<int> x_;
  bool shownDirty_ = true, layoutDirty_ = true;
  // The moving end is caret_; either may be the lower, so ranges are taken with SelMin and SelMax.
  int anchor_ = 0, caret_ = 0;
  bool modified_ = false;
  int limit_ = kDefaultLimit;
  char password_ = 0;
  HFONT font_ = nullptr;
  int scroll_ = 0;
  // Set when the caret must be brought into view; cleared by the next Refresh or Paint.
  bool scrollPending_ = false;
  int marginL_ = 1, marginR_ = 1;
  bool customRect_ = false;
  RECT rect_{};
  bool focused_ = false;
  bool captured_ = false;
  // The lead byte of a character whose trail byte has not arrived, or -1.
  int pendingLead_ = -1;
  std::string undoText_;
  int undoAnchor_ = 0, undoCaret_ = 0;
  bool canUndo_ = false;
};

LRESULT Edit::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // The creation text goes straight into text_, with no notification and no limit. A name that
      // is really a resource number is not a pointer and must not be read.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text_ = cs->lpszName;
      Dirty();
      return Default(msg, wp, lp);
    }
    case WM_SETTEXT:
      SetText(reinterpret_cast<const char*>(lp));
      if (!Dead()) Default(msg, wp, lp);
      return TRUE;
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      char* buf = reinterpret_cast<char*>(lp);
      // The buffer size wp includes the terminating zero. With wp = 4 and "ab" followed by a
      // double-byte character, 3 bytes would split that character, so only 2 are copied.
      const int n = CharStart(text_, static_cast<int>(std::min<std::size_t>(text_.size(), wp - 1)));
      std::memcpy(buf, text_.data(), static_cast<std::size_t>(n));
      buf[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH: return Len();
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      Dirty();
      // The caret's height comes from the font, so a focused edit needs a new caret.
      if (focused_) {
        ::CreateCaret(hwnd, nullptr, 1, FontHeight(font_));
        ::ShowCaret(hwnd);
      }
      scrollPending_ = true;
      Default(msg, wp, 0);
      if (Dead()) return 0;
      Tell(kEditFont);
      PlaceCaret();
      if (LOWORD(static_cast<DWORD_PTR>(lp))) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    // Paint fills the whole client area itself; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_SIZE:
      scrollPending_ = true;
      Refresh(kEditGeometry);
      return 0;
    case WM_MOVE:
      Tell(kEditGeometry);
      return Default(msg, wp, lp);
    case WM_ENABLE:
    case WM_SHOWWINDOW:
      ::InvalidateRect(hwnd, nullptr, FALSE);
      Tell(kEditStyle);
      return Default(msg, wp, lp);
    case WM_STYLECHANGED:
      ::InvalidateRect(hwnd, nullptr, FALSE);
      Tell(kEditStyle);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      HWND combo = ComboOfEdit(hwnd);
      // While the list is down, Return and Escape belong to the combo, so the edit claims them
      // before a dialog uses them for its default or cancel button.
      if (combo && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
          ComboDropped(combo))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS: Focus(true, reinterpret_cast<HWND>(wp)); return 0;
    case WM_KILLFOCUS: Focus(false, reinterpret_cast<HWND>(wp)); return 0;
    case WM_KEYDOWN: return KeyDownMsg(wp);
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held: Alt+Up and Alt+Down are offered to the combo.
      if ((wp == VK_DOWN || wp == VK_UP) && (lp & (1 << 29))) {
        if (HWND combo = ComboOfEdit(hwnd))
          if (ComboTakesKey(combo, WM_SYSKEYDOWN, wp)) return 0;
      }
      return Default(msg, wp, lp);
    case WM_CHAR: return CharMsg(wp);
    case WM_LBUTTONDOWN: {
      if (!focused_) {
        ::SetFocus(hwnd);
        if (Dead()) return 0;
      }
      const int p = OffsetAt(GET_X_LPARAM(lp));
      // With shift the old anchor stays and the click extends the selection. The capture taken
      // next lets a drag continue outside the window.
      Select((wp & MK_SHIFT) ? anchor_ : p, p, true);
      ::SetCapture(hwnd);
      captured_ = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (captured_ && (wp & MK_LBUTTON)) Select(anchor_, OffsetAt(GET_X_LPARAM(lp)), true);
      return 0;
    case WM_LBUTTONUP:
      if (captured_) {
        captured_ = false;
        if (::GetCapture() == hwnd) ::ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: captured_ = false; return 0;
    case WM_LBUTTONDBLCLK: {
      bool trailing = false;
      const int p = CharAt(GET_X_LPARAM(lp), &trailing);
      int a = p, b = p;
      const bool space = p < Len() && text_[static_cast<std::size_t>(p)] == ' ';
      // A double click on a space only places the caret. Otherwise WordLeft starts from the end of
      // the clicked character: in "ab cd" a click on 'c' (byte 3) passes 4 and gets 3, while
      // passing 3 would skip back to "ab".
      if (!space) {
        a = WordLeft(p == Len() ? p : CharEnd(text_, p));
        b = WordEnd(p);
      }
      Select(a, b, true);
      return 0;
    }
    case WM_COPY: Copy(); return 0;
    case WM_CUT:
      if (!password_ && !ReadOnly()) {
        Copy();
        Clear();
      }
      return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo() ? TRUE : FALSE;
    case EM_CANUNDO: return canUndo_ ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: canUndo_ = false; return 0;
    case EM_GETSEL: {
      const DWORD s = static_cast<DWORD>(SelMin()), e = static_cast<DWORD>(SelMax());
      if (wp) *reinterpret_cast<DWORD*>(wp) = s;
      if (lp) *reinterpret_cast<DWORD*>(lp) = e;
      // The packed result holds 16 bits for each end; larger offsets are exact only through the
      // two pointers.
      return MAKELRESULT(s, e);
    }
    case EM_SETSEL: {
      const int s = static_cast<int>(static_cast<INT_PTR>(wp));
      int e = static_cast<int>(lp);
      // A start of -1 drops the selection at the caret. A negative end means the end of the text,
      // so 0 and -1 select everything. Neither scrolls; EM_SCROLLCARET does that.
      if (s == -1) {
        Select(caret_, caret_, false);
        return 0;
      }
      if (e < 0) e = Len();
      Select(s < 0 ? Len() : s, e, false);
      return 0;
    }
    case EM_REPLACESEL:
      Replace(SelMin(), SelMax(), lp ? std::string(reinterpret_cast<const char*>(lp)) : std::string(), true, true);
      return 0;
    case EM_SCROLLCARET:
      scrollPending_ = true;
      Refresh(kEditSelection);
      return TRUE;
    case EM_GETMODIFY: return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY: modified_ = wp != 0; return 0;
    case EM_SETREADONLY: {
      const DWORD st = Style();
      const DWORD ns = wp ? (st | ES_READONLY) : (st & ~ES_READONLY);
      if (ns != st) ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
      return TRUE;
    }
    case EM_SETLIMITTEXT: {
      const long long n = static_cast<long long>(static_cast<INT_PTR>(wp));
      // Zero asks for the largest limit. Text already present is not shortened.
      limit_ = (n <= 0 || n > kMaxLimit) ? kMaxLimit : static_cast<int>(n);
      return 0;
    }
    case EM_GETLIMITTEXT: return limit_;
    case EM_SETPASSWORDCHAR: {
      password_ = static_cast<char>(wp & 0xFF);
      const DWORD st = Style();
      const DWORD ns = password_ ? (st | ES_PASSWORD) : (st & ~ES_PASSWORD);
      if (ns != st) ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
      if (Dead()) return 0;
      Dirty();
      scrollPending_ = true;
      Refresh(kEditText | kEditStyle);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(password_);
    case EM_CHARFROMPOS: return MAKELRESULT(static_cast<DWORD>(OffsetAt(GET_X_LPARAM(lp))), 0);
    case EM_POSFROMCHAR: {
      const int i = static_cast<int>(static_cast<INT_PTR>(wp));
      // The offset at the end of the text has no character, so it gives -1 like any other offset
      // out of range.
      if (i < 0 || i >= Len()) return -1;
      const RECT f = Format();
      return MAKELRESULT(static_cast<DWORD>(f.left + XOf(CharStart(text_, i)) - scroll_), static_cast<DWORD>(f.top));
    }
    case EM_GETRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = Format();
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lp) {
        rect_ = *reinterpret_cast<const RECT*>(lp);
        customRect_ = true;
      } else {
        customRect_ = false;
      }
      scrollPending_ = true;
      Refresh(kEditGeometry);
      return 0;
    case EM_SETMARGINS: {
      int l = LOWORD(static_cast<DWORD_PTR>(lp)), r = HIWORD(static_cast<DWORD_PTR>(lp));
      // EC_USEFONTINFO has both margin bits set, so the two tests below then store both sides. An
      // average width of 7 gives margins of 3.
      if (wp == EC_USEFONTINFO) l = r = std::max(1, FontAveWidth(font_) / 2);
      if (wp & EC_LEFTMARGIN) marginL_ = l;
      if (wp & EC_RIGHTMARGIN) marginR_ = r;
      Dirty();
      scrollPending_ = true;
      Refresh(kEditGeometry);
      return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(static_cast<DWORD>(marginL_), static_cast<DWORD>(marginR_));
    case EM_GETLINECOUNT: return 1;
    case EM_LINEINDEX: return (static_cast<INT_PTR>(wp) == 0 || static_cast<INT_PTR>(wp) == -1) ? 0 : -1;
    case EM_LINELENGTH: return Len();
    case EM_LINEFROMCHAR: return 0;
    case EM_GETFIRSTVISIBLELINE: return 0;
    case EM_GETLINE: {
      if (wp != 0 || !lp) return 0;
      char* buf = reinterpret_cast<char*>(lp);
      WORD size;
      // The caller passes the buffer's size in its first WORD, which must be read before the text
      // overwrites it. No terminating zero is written; the result is the count of bytes.
      std::memcpy(&size, buf, sizeof size);
      const int n = CharStart(text_, std::min<int>(Len(), size));
      std::memcpy(buf, text_.data(), static_cast<std::size_t>(n));
      return n;
    }
    case WM_NCDESTROY:
      if (CaretRect(hwnd, nullptr) || ::HideCaret(hwnd)) ::DestroyCaret();
      RemoveProp(hwnd, kComboProp);
      return Default(msg, wp, lp);
    default: return Default(msg, wp, lp);
  }
}

Control* MakeEdit(HWND h, const CREATESTRUCT* cs) { return new Edit(h, cs); }
}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeEdit); }

HWND ComboOfEdit(HWND edit) { return static_cast<HWND>(::GetProp(edit, kComboProp)); }

}  // namespace mfc::ctl

// Null when the window has no edit state. The edit owns the back-end, so the pointer is good only
// as long as the edit exists.
mfc::EditBackEnd* mfc::EditBackEndOf(HWND edit) {
  auto* e = ctl::StateAs<ctl::Edit>(edit);
  return e ? e->View() : nullptr;
}
