// Shared set-up of the window layer's tests: a virtual clock, a clean thread
// state around every test, and a window class whose procedure a test sets
// per window.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace wndtest {

// The behaviour of one window of the "TestWnd" classes: return true with
// *result set to answer a message, false to let DefWindowProc do it.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

inline std::map<HWND, Handler>& Handlers() {
  static std::map<HWND, Handler> h;
  return h;
}
inline Handler& Pending() {
  static Handler h;
  return h;
}

inline LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto it = Handlers().find(h);
  if (it == Handlers().end() && Pending()) {
    // The first message of a window being made picks up the pending handler.
    it = Handlers().emplace(h, std::move(Pending())).first;
    Pending() = nullptr;
  }
  LRESULT r = 0;
  if (it != Handlers().end() && it->second) {
    Handler copy = it->second;  // the handler may destroy the window (and its entry)
    if (copy(h, m, w, l, &r)) return r;
  }
  if (m == WM_NCDESTROY) Handlers().erase(h);
  return ::DefWindowProc(h, m, w, l);
}

// Registers "TestWnd" (CS_DBLCLKS, white brush) and "TestWndPlain" (no
// double clicks, no brush) once.
inline void RegisterTestClasses() {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TestProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "TestWnd";
  ::RegisterClass(&wc);
  wc.style = 0;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = "TestWndPlain";
  ::RegisterClass(&wc);
}

inline HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, Handler h = nullptr,
                 LPCSTR cls = "TestWnd", DWORD ex = 0, UINT id = 0) {
  Pending() = std::move(h);
  HWND w = ::CreateWindowEx(ex, cls, "", style, x, y, cx, cy, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  Pending() = nullptr;
  return w;
}

// A framework window whose modal loop a WM_APP ends, with wParam as the result.
class CEndsOnApp : public CWnd {
 public:
  afx_msg LRESULT OnEnd(WPARAM w, LPARAM) {
    EndModalLoop(static_cast<int>(w));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// Each test program includes this header from one file only.
BEGIN_MESSAGE_MAP(CEndsOnApp, CWnd)
  ON_MESSAGE(WM_APP, &CEndsOnApp::OnEnd)
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    mfc::testing::ResetThread();
  }
  void TearDown() override {
    Handlers().clear();  // handlers refer to the test body's locals, gone by now
    mfc::testing::ResetThread();
    Handlers().clear();
  }
  mfc::testing::VirtualClock clock_;
};

}  // namespace wndtest
