// Shared set-up of the control tests: a clean thread on the virtual clock with
// the box font everywhere, a recording parent window, and helpers to make
// controls and read the composed screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mfc/afxctl.h"
#include "mfc/testing.h"

namespace ctltest {

// What the parent heard.
struct Note {
  UINT msg;
  UINT code;  // WM_COMMAND: the notification; WM_NOTIFY: the code; scroll: the scroll code
  int id;     // the control's id (scroll: the position)
  HWND from;
};

// A top-level popup (no frame, so client and screen coordinates agree at its
// origin) that records the notifications of its children and lets a test
// answer messages first.
class Parent {
 public:
  using Hook = std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)>;
  explicit Parent(int x = 0, int y = 0, int w = 400, int h = 300) {
    Register();
    Pending() = this;
    hwnd = ::CreateWindowEx(0, "CtlTestParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, nullptr,
                            nullptr, nullptr, nullptr);
    Pending() = nullptr;
  }
  ~Parent() {
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    Map().erase(hwnd);
  }
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  HWND hwnd = nullptr;
  std::vector<Note> notes;
  Hook hook;

  // The notification codes of one message kind, in order.
  std::vector<UINT> Codes(UINT msg = WM_COMMAND) const {
    std::vector<UINT> r;
    for (const Note& n : notes)
      if (n.msg == msg) r.push_back(n.code);
    return r;
  }
  int Count(UINT msg, UINT code) const {
    int c = 0;
    for (const Note& n : notes) c += n.msg == msg && n.code == code;
    return c;
  }
  void Clear() { notes.clear(); }

 private:
  static std::map<HWND, Parent*>& Map() {
    static std::map<HWND, Parent*> m;
    return m;
  }
  static Parent*& Pending() {
    static Parent* p = nullptr;
    return p;
  }
  static void Register() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
    wc.lpszClassName = "CtlTestParent";
    ::RegisterClass(&wc);
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto it = Map().find(h);
    if (it == Map().end() && Pending()) it = Map().emplace(h, Pending()).first;
    if (it == Map().end()) return ::DefWindowProc(h, m, w, l);
    Parent* p = it->second;
    switch (m) {
      case WM_COMMAND: p->notes.push_back({m, HIWORD(w), LOWORD(w), reinterpret_cast<HWND>(l)}); break;
      case WM_NOTIFY: {
        auto* n = reinterpret_cast<NMHDR*>(l);
        p->notes.push_back({m, n->code, static_cast<int>(n->idFrom), n->hwndFrom});
        break;
      }
      case WM_VSCROLL:
      case WM_HSCROLL:
        p->notes.push_back({m, LOWORD(w), static_cast<short>(HIWORD(w)), reinterpret_cast<HWND>(l)});
        break;
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORSCROLLBAR: p->notes.push_back({m, 0, 0, reinterpret_cast<HWND>(l)}); break;
      case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        p->notes.push_back({m, d->itemAction, static_cast<int>(d->itemState), d->hwndItem});
        break;
      }
      case WM_NCDESTROY: Map().erase(h); return ::DefWindowProc(h, m, w, l);
      default: break;
    }
    if (p->hook) {
      LRESULT r = 0;
      Hook copy = p->hook;  // the hook may replace itself
      if (copy(m, w, l, &r)) return r;
    }
    return ::DefWindowProc(h, m, w, l);
  }
};

inline HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent, int id,
                 DWORD ex = 0) {
  return ::CreateWindowEx(ex, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

inline std::string Text(HWND h) {
  char buf[1024] = {};
  ::GetWindowText(h, buf, sizeof buf);
  return buf;
}

// The colour of a screen pixel once everything pending is painted.
inline COLORREF ScreenPixel(int x, int y) {
  mfc::testing::Pump();
  return mfc::testing::Screen()->GetPixel(x, y);
}

// Keeps a PNG of the composed screen next to the test program for people to look at.
inline void Snapshot(const char* name) {
  mfc::testing::Pump();
  mfc::WritePng(*mfc::testing::Screen(), std::string(name) + ".png");
}

inline void PutClipboard(const std::string& s) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  char* p = static_cast<char*>(::GlobalLock(g));
  std::memcpy(p, s.c_str(), s.size() + 1);
  ::GlobalUnlock(g);
  ::SetClipboardData(CF_TEXT, g);
  ::CloseClipboard();
}
inline std::string GetClipboard() {
  std::string s;
  if (!::OpenClipboard(nullptr)) return s;
  if (HANDLE g = ::GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(::GlobalLock(g))) {
      s = p;
      ::GlobalUnlock(g);
    }
  }
  ::CloseClipboard();
  return s;
}

class CtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mfc::RegisterStandardControls();
    mfc::testing::ResetThread();
    mfc::SetBoxFontEverywhere(true);
    mfc::ResetBeeps();
  }
  void TearDown() override {
    mfc::testing::ResetThread();
    mfc::SetBoxFontEverywhere(false);
  }
  mfc::testing::VirtualClock clock_;
};

}  // namespace ctltest
