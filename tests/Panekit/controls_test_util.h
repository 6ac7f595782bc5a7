// Shared pieces of the widget-control tests: a framework parent window that
// reflects its children's notifications to their objects and records what
// reaches it, an application object that keeps the boxes the program shows,
// and pixel reading of the composed screen.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/mfc/ctl/ctl_test_util.h"
#include "mfc/afxapp.h"
#include "mfc/png.h"

namespace paneltest {

namespace mt = mfc::testing;

// What a message box showed.
struct Box {
  std::string text;
  UINT type;
};

class TestApp : public CWinApp {
 public:
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) override {
    boxes.push_back({lpszPrompt ? lpszPrompt : "", nType});
    return IDOK;
  }
  std::vector<Box> boxes;
};

// A frameless top-level window at the screen's origin (client, window and
// screen coordinates agree) filled with `back`, which keeps the commands
// and the application messages that reach it.
class Host : public CWnd {
 public:
  struct Heard {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  explicit Host(COLORREF back = RGB(40, 200, 90), int w = 320, int h = 200, DWORD style = 0) : back_(back) {
    brush_.CreateSolidBrush(back);
    CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, nullptr, static_cast<HBRUSH>(brush_.GetSafeHandle())), "",
             WS_POPUP | WS_VISIBLE | style, 0, 0, w, h, nullptr, nullptr);
  }
  ~Host() override {
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
  COLORREF Back() const { return back_; }
  std::vector<Heard> heard;
  int Count(UINT msg) const {
    int n = 0;
    for (const Heard& h : heard) n += h.msg == msg;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message >= WM_APP) heard.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF back_;
  CBrush brush_;
};

// The client area of w in its window's coordinates (where its non-client
// edge leaves it).
inline CRect ClientInWindow(CWnd& w) {
  CRect wr, cr;
  w.GetWindowRect(&wr);
  w.GetClientRect(&cr);
  w.ClientToScreen(&cr);
  cr.OffsetRect(-wr.left, -wr.top);
  return cr;
}

// The colour of a screen pixel once everything pending is painted.
inline COLORREF Pixel(int x, int y) { return ctltest::ScreenPixel(x, y); }
// The same without painting first (what the screen holds now).
inline COLORREF PixelNow(int x, int y) { return mt::Screen()->GetPixel(x, y); }

// Pixels of colour c inside r on the composed screen.
inline int CountOf(const RECT& r, COLORREF c) {
  mt::Pump();
  auto s = mt::Screen();
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s->GetPixel(x, y) == c;
  return n;
}

inline void Snapshot(const char* name) { ctltest::Snapshot(name); }

// The parent's pending update rectangle (empty when nothing is invalid).
inline CRect UpdateRect(CWnd& w) {
  CRect r;
  if (!w.GetUpdateRect(&r, FALSE)) return CRect(0, 0, 0, 0);
  return r;
}

class ControlsTest : public ctltest::CtlTest {};

}  // namespace paneltest
