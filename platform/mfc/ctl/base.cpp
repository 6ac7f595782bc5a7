// The shared machinery of the standard controls: state bound to windows, the
// class registry, notifications, colours, fonts, GBK offsets and the caret.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {

// ---- state ----

namespace {
std::mutex& ProcMutex() {
  // Built on first use, since g_registered below registers classes during static initialization
  // and other initializers may do so even earlier.
  static std::mutex m;
  return m;
}
std::set<WNDPROC>& Procs() {
  static std::set<WNDPROC> p;
  return p;
}
bool IsControlProc(WNDPROC p) {
  std::lock_guard<std::mutex> l(ProcMutex());
  return Procs().count(p) != 0;
}
// Slot 0 of the window's extra bytes holds the object. RegisterControlClass reserves that room, so
// this is valid just for windows of the classes it registers.
Control* Stored(HWND h) { return reinterpret_cast<Control*>(::GetWindowLongPtr(h, 0)); }
}  // namespace

LRESULT Control::Default(UINT msg, WPARAM wp, LPARAM lp) { return ::DefWindowProc(hwnd, msg, wp, lp); }

// Creates the state on WM_NCCREATE, dispatches to it and deletes it after WM_NCDESTROY. Because
// handlers send messages that can destroy their own window, depth_ counts the nested calls. If a
// parent destroys a button during BN_CLICKED, WM_NCDESTROY arrives in an inner call, which marks
// the object dead; the delete waits until the outer call brings depth_ back to 0.
LRESULT RunControl(HWND h, UINT msg, WPARAM wp, LPARAM lp, Control* (*make)(HWND, const CREATESTRUCT*)) {
  Control* c = Stored(h);
  if (!c) {
    // Messages that come before WM_NCCREATE, or after the slot was cleared, have no object and get
    // default handling.
    if (msg != WM_NCCREATE) return ::DefWindowProc(h, msg, wp, lp);
    c = make(h, reinterpret_cast<const CREATESTRUCT*>(lp));
    // Answering FALSE to WM_NCCREATE makes the window creation fail.
    if (!c) return FALSE;
    ::SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(c));
  }
  ++c->depth_;
  LRESULT r = 0;
  try {
    r = c->Proc(msg, wp, lp);
  } catch (...) {
    // The count must drop on this path too, or depth_ would never return to 0 and the object could
    // not be deleted.
    --c->depth_;
    throw;
  }
  --c->depth_;
  if (msg == WM_NCDESTROY && !c->dead_) {
    // Marking the object dead and clearing the slot cut it off from later messages, while handlers
    // still on the stack can go on reading Dead().
    c->dead_ = true;
    ::SetWindowLongPtr(h, 0, 0);
  }
  if (c->dead_ && c->depth_ == 0) delete c;
  return r;
}

ControlHold::~ControlHold() {
  // A hold counts in depth_ like a running handler, so whichever lets go last, hold or RunControl,
  // deletes a dead object.
  if (c_ && --c_->depth_ == 0 && c_->dead_) delete c_;
}

Control* StateOf(HWND h) {
  if (!::IsWindow(h)) return nullptr;
  // The slot may be read as a Control only if the class is one of ours. The class's procedure is
  // compared, not the window's, so a subclassed control is still recognised.
  if (!IsControlProc(reinterpret_cast<WNDPROC>(::GetClassLongPtr(h, GCLP_WNDPROC)))) return nullptr;
  Control* c = Stored(h);
  return c && !c->Dead() ? c : nullptr;
}

ATOM RegisterControlClass(const char* name, UINT classStyle, WNDPROC proc, LPCSTR cursor, HBRUSH background) {
  {
    std::lock_guard<std::mutex> l(ProcMutex());
    Procs().insert(proc);
  }
  // Registering a name again keeps the first registration and answers its atom.
  WNDCLASS wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = ::LoadCursor(nullptr, cursor ? cursor : IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return ::RegisterClass(&wc);
}

// ---- the parent ----

HWND NotifyTarget(HWND ctl) {
  if (!::IsWindow(ctl)) return nullptr;
  // A child reports to its parent, a popup to its owner. A control with neither, or directly on
  // the desktop, has no one to notify.
  HWND p = (::GetWindowLong(ctl, GWL_STYLE) & WS_CHILD) ? ::GetParent(ctl) : ::GetWindow(ctl, GW_OWNER);
  if (!p || p == ::GetDesktopWindow() || !::IsWindow(p)) return nullptr;
  return p;
}

void NotifyCommand(HWND ctl, UINT code) {
  // The send is synchronous and the parent may destroy the control inside it, so callers must test
  // Dead() before using the window again.
  HWND p = NotifyTarget(ctl);
  if (!p) return;
  ::SendMessage(p, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(::GetDlgCtrlID(ctl)), code), reinterpret_cast<LPARAM>(ctl));
}

LRESULT NotifyNotify(HWND ctl, NMHDR* hdr, UINT code) {
  // The header is filled before the target is looked up, so the caller's structure is complete
  // even when nobody receives it.
  hdr->hwndFrom = ctl;
  hdr->idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(ctl));
  hdr->code = code;
  HWND p = NotifyTarget(ctl);
  if (!p) return 0;
  return ::SendMessage(p, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

HBRUSH DefaultColors(HDC dc, UINT msg) {
  if (msg == WM_CTLCOLORSCROLLBAR) return ::GetSysColorBrush(COLOR_SCROLLBAR);
  const int back = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_3DFACE;
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(back));
  return ::GetSysColorBrush(back);
}

HBRUSH AskColors(HWND ctl, HDC dc, UINT msg) {
  HWND p = NotifyTarget(ctl);
  HBRUSH b = nullptr;
  // The parent may set the DC's colours and answer with a brush; a null answer falls back to the
  // defaults. Here too the control may be gone on return.
  if (p) b = reinterpret_cast<HBRUSH>(::SendMessage(p, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctl)));
  return b ? b : DefaultColors(dc, msg);
}

// ---- fonts and drawing ----

HFONT DrawFont(HFONT set) { return set ? set : static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)); }

bool FontAndTextMessage(Control* c, HFONT* font, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case WM_SETFONT:
      *font = reinterpret_cast<HFONT>(wp);
      // The redraw flag is passed on as 0 because the invalidation is decided on the next line.
      // The font handle is stored, not copied, and is not deleted here.
      c->Default(msg, wp, 0);
      if (!c->Dead() && LOWORD(static_cast<DWORD_PTR>(lp))) ::InvalidateRect(c->hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(*font); return true;
    case WM_SETTEXT:
      *result = c->Default(msg, wp, lp);
      if (!c->Dead()) ::InvalidateRect(c->hwnd, nullptr, TRUE);
      return true;
    default: return false;
  }
}

namespace {
TEXTMETRIC Metrics(HFONT font) {
  // Starts zeroed, so if the metrics cannot be read the callers below still get their minimum of
  // 1.
  TEXTMETRIC tm{};
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, DrawFont(font));
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return tm;
}
}  // namespace

int FontHeight(HFONT font) { return std::max<int>(1, Metrics(font).tmHeight); }
int FontAveWidth(HFONT font) { return std::max<int>(1, Metrics(font).tmAveCharWidth); }

void DrawDisabledText(HDC dc, const char* text, int n, RECT* rc, UINT format) {
  const COLORREF old = ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
  ::DrawText(dc, text, n, rc, format);
  ::SetTextColor(dc, old);
}

// ---- GBK offsets ----

int CharStart(const std::string& s, int i) {
  const int n = static_cast<int>(s.size());
  if (i <= 0) return 0;
  if (i >= n) return n;
  // Walks from the start because a GBK trail byte can have the value of a lead byte or of ASCII
  // and cannot be classified alone. With a one-byte and then a two-byte character, i = 2 steps to
  // p = 1, where 1 + 2 > 2, and answers 1.
  int p = 0;
  while (p < n) {
    const int step = GbkCharSize(s.data() + p, s.data() + n);
    if (p + step > i) return p;
    p += step;
  }
  return n;
}

// The start must lie on a character boundary and not be negative; from a trail byte the size would
// be measured wrongly.
int CharEnd(const std::string& s, int start) {
  const int n = static_cast<int>(s.size());
  if (start >= n) return n;
  return start + GbkCharSize(s.data() + start, s.data() + n);
}

int NextChar(const std::string& s, int i) { return CharEnd(s, CharStart(s, i)); }

int PrevChar(const std::string& s, int i) {
  const int p = CharStart(s, i);
  if (p < i) return p;  // inside a character: its start
  // Byte p - 1 is the last one of the previous character, and CharStart finds where that begins.
  return p <= 0 ? 0 : CharStart(s, p - 1);
}

namespace {
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

// Gives -1, 0 or 1, with a string sorting after its own prefix. Only single-byte letters a to z
// are folded; a trail byte can have the value of such a letter, and folding it would make two
// different characters equal.
int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int sa = GbkCharSize(a.data() + i, a.data() + a.size());
    const int sb = GbkCharSize(b.data() + j, b.data() + b.size());
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (sa == 1) ca = Fold(ca);
    if (sb == 1) cb = Fold(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (sa == 2 && sb == 2) {
      const unsigned char ta = static_cast<unsigned char>(a[i + 1]), tb = static_cast<unsigned char>(b[j + 1]);
      if (ta != tb) return ta < tb ? -1 : 1;
    } else if (sa != sb) {
      return sa < sb ? -1 : 1;
    }
    i += static_cast<std::size_t>(sa);
    j += static_cast<std::size_t>(sb);
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // Tested first so that the offsets below stay inside the text. An empty prefix matches any text.
  if (prefix.size() > text.size()) return false;
  // The prefix must end on a character boundary of the text.
  if (CharStart(text, static_cast<int>(prefix.size())) != static_cast<int>(prefix.size())) return false;
  return CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::string WindowText(HWND h) {
  const int n = ::GetWindowTextLength(h);
  if (n <= 0) return {};
  // One extra byte takes the terminator; the string is then cut to the count really copied, which
  // may be less than the announced length.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const int got = ::GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(std::max(0, got)));
  return s;
}

// ---- the class registry ----

namespace {
std::mutex& RegMutex() {
  static std::mutex m;
  return m;
}
std::vector<ControlRegistrar>& Registrars() {
  static std::vector<ControlRegistrar> r;
  return r;
}

void RegisterOwn() {
  RegisterControlClass(WC_EDIT, CS_DBLCLKS | CS_PARENTDC, EditProc, IDC_IBEAM);
  RegisterControlClass(WC_BUTTON, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ButtonProc);
  RegisterControlClass(WC_STATIC, CS_DBLCLKS | CS_PARENTDC, StaticProc);
  RegisterControlClass(WC_COMBOBOX, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ComboProc);
  RegisterControlClass(WC_COMBOLBOX, CS_DBLCLKS | CS_SAVEBITS, ComboListProc);
  RegisterControlClass(WC_SCROLLBAR, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ScrollBarProc);
  // Without CS_DBLCLKS the second of two quick clicks arrives as an ordinary button-down.
  RegisterControlClass(UPDOWN_CLASS, CS_HREDRAW | CS_VREDRAW, UpDownProc);
  RegisterControlClass(TOOLTIPS_CLASS, CS_DBLCLKS | CS_SAVEBITS, ToolTipProc);
}

// The classes are there as soon as the library is loaded.
const bool g_registered = [] {
  RegisterOwn();
  return true;
}();
}  // namespace

}  // namespace mfc::ctl

void mfc::RegisterStandardControls() {
  ctl::RegisterOwn();
  std::vector<ControlRegistrar> regs;
  {
    std::lock_guard<std::mutex> l(ctl::RegMutex());
    // The list is copied so that the registrars run without the lock; one that calls
    // AddControlRegistrar would otherwise deadlock or disturb the loop.
    regs = ctl::Registrars();
  }
  for (ControlRegistrar r : regs) r();
}

void mfc::AddControlRegistrar(ControlRegistrar registrar) {
  if (!registrar) return;
  {
    std::lock_guard<std::mutex> l(ctl::RegMutex());
    auto& v = ctl::Registrars();
    if (std::find(v.begin(), v.end(), registrar) == v.end()) v.push_back(registrar);
  }
  // Runs at once, even for a registrar already listed, so its classes exist without waiting for
  // the next RegisterStandardControls.
  registrar();
}

void InitCommonControls() { mfc::RegisterStandardControls(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* p) {
  // The size must match exactly. The class flags are not consulted: all the classes are
  // registered.
  if (!p || p->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  mfc::RegisterStandardControls();
  return TRUE;
}

// ---- the caret ----

namespace {
struct Caret {
  HWND owner = nullptr;
  int width = 1, height = 1;
  POINT pos{0, 0};
  int hidden = 1;  // shown when 0
};
// Each thread has its own caret, while the blink time is shared by all threads.
thread_local Caret t_caret;
UINT g_blink = 530;

RECT CaretBox(const Caret& c) { return RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height}; }
// Draws nothing: it marks the caret's box for repainting, and CaretRect tells a painter where the
// caret is. A hidden caret has nothing to refresh.
void InvalidateCaret(const Caret& c) {
  if (c.owner && ::IsWindow(c.owner) && c.hidden == 0) {
    RECT r = CaretBox(c);
    ::InvalidateRect(c.owner, &r, FALSE);
  }
}
// A null window means whichever window owns this thread's caret. IsWindow catches an owner
// destroyed without DestroyCaret.
bool OwnsCaret(HWND h) { return t_caret.owner && (!h || h == t_caret.owner) && ::IsWindow(t_caret.owner); }
}  // namespace

BOOL CreateCaret(HWND h, HBITMAP bitmap, int w, int hgt) {
  if (!::IsWindow(h)) return FALSE;
  DestroyCaret();
  t_caret.owner = h;
  BITMAP bm{};
  // Handle 1 is the Win32 value for a grey caret, not a real bitmap. A real one supplies just its
  // size, replacing w and hgt.
  if (bitmap && reinterpret_cast<std::uintptr_t>(bitmap) > 1 && ::GetObject(bitmap, sizeof bm, &bm)) {
    w = bm.bmWidth;
    hgt = bm.bmHeight;
  }
  t_caret.width = w > 0 ? w : ::GetSystemMetrics(SM_CXBORDER);
  t_caret.height = hgt > 0 ? hgt : ::GetSystemMetrics(SM_CYBORDER);
  t_caret.pos = POINT{0, 0};
  // A new caret starts hidden, so one ShowCaret is needed before it appears.
  t_caret.hidden = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!t_caret.owner) return FALSE;
  InvalidateCaret(t_caret);
  t_caret = Caret{};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!OwnsCaret(nullptr)) return FALSE;
  if (t_caret.pos.x == x && t_caret.pos.y == y) return TRUE;
  // Both boxes need repainting, and the old one must be marked before pos changes.
  InvalidateCaret(t_caret);
  t_caret.pos = POINT{x, y};
  InvalidateCaret(t_caret);
  return TRUE;
}

BOOL GetCaretPos(LPPOINT p) {
  if (!p || !OwnsCaret(nullptr)) return FALSE;
  *p = t_caret.pos;
  return TRUE;
}

BOOL ShowCaret(HWND h) {
  if (!OwnsCaret(h)) return FALSE;
  // The count stops at 0, so surplus calls are not saved up, whereas two HideCaret calls need two
  // ShowCaret calls.
  if (t_caret.hidden > 0 && --t_caret.hidden == 0) InvalidateCaret(t_caret);
  return TRUE;
}

BOOL HideCaret(HWND h) {
  if (!OwnsCaret(h)) return FALSE;
  // Must come before the increment, because InvalidateCaret skips a caret whose count is not 0.
  if (t_caret.hidden == 0) InvalidateCaret(t_caret);
  ++t_caret.hidden;
  return TRUE;
}

UINT GetCaretBlinkTime() { return g_blink; }
BOOL SetCaretBlinkTime(UINT ms) {
  g_blink = ms;
  return TRUE;
}

bool mfc::CaretRect(HWND h, RECT* rect) {
  if (!h || !OwnsCaret(h) || t_caret.hidden != 0) return false;
  if (rect) *rect = CaretBox(t_caret);
  return true;
}
