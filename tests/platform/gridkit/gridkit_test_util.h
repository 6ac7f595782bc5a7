// Shared set-up of the grid kit's tests: a clean thread on the virtual clock
// with the box font, and a frameless top-level owner at the screen's origin
// (client, window and screen coordinates agree) that records the grid's
// notifications and may answer them.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "gridkit/GridCtrl.h"
#include "mfc/font.h"
#include "mfc/testing.h"

namespace gridtest {

namespace mt = mfc::testing;

struct Heard {
  UINT code;
  int row;
  int col;
};

class Owner {
 public:
  // Answers a notification before it is recorded (return the reply).
  std::function<LRESULT(UINT code, int row, int col)> reply;
  std::vector<Heard> heard;
  HWND hwnd = nullptr;

  explicit Owner(int w = 400, int h = 300) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "GridTestOwner";
    ::RegisterClass(&wc);
    Current() = this;
    hwnd = ::CreateWindowEx(0, "GridTestOwner", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, w, h, nullptr,
                            nullptr, nullptr, nullptr);
  }
  ~Owner() {
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    Current() = nullptr;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  int Count(int code) const {
    int n = 0;
    for (const Heard& h : heard) n += h.code == static_cast<UINT>(code);
    return n;
  }
  CWnd* Wnd() const { return CWnd::FromHandle(hwnd); }

 private:
  static Owner*& Current() {
    static Owner* o = nullptr;
    return o;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Owner* o = Current();
    if (m == WM_NOTIFY && o) {
      auto* nm = reinterpret_cast<NM_GRIDVIEW*>(l);
      LRESULT r = o->reply ? o->reply(nm->hdr.code, nm->iRow, nm->iColumn) : 0;
      o->heard.push_back({nm->hdr.code, nm->iRow, nm->iColumn});
      return r;
    }
    return ::DefWindowProc(h, m, w, l);
  }
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mfc::RegisterStandardControls();
    mt::ResetThread();
    mfc::SetBoxFontEverywhere(true);
  }
  void TearDown() override {
    mt::ResetThread();
    mfc::SetBoxFontEverywhere(false);
  }
  mt::VirtualClock clock_;
};

inline COLORREF Pixel(HWND top, int x, int y) {
  mt::Pump();
  auto s = mt::SurfaceOf(top);
  return s ? s->GetPixel(x, y) : CLR_INVALID;
}

}  // namespace gridtest
