// Shared set-up of the dialog and menu tests: a clean thread, the box font,
// a resource module for templates, and "Probe", a control whose
// WM_GETDLGCODE answer a test chooses by control id and which records what
// the dialog manager sends it.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mfc/afxmenu.h"
#include "mfc/afxwin.h"
#include "mfc/font.h"
#include "mfc/testing.h"

namespace dlgtest {

namespace mt = mfc::testing;

struct ProbeCall {
  int id;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  UINT askedFor = 0;  // WM_GETDLGCODE: the message of its MSG (0 for a query without one)
};

inline std::map<int, UINT>& ProbeCodes() {
  static std::map<int, UINT> codes;
  return codes;
}
inline std::vector<ProbeCall>& ProbeCalls() {
  static std::vector<ProbeCall> calls;
  return calls;
}

inline LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const int id = ::GetDlgCtrlID(h);
  switch (m) {
    case WM_GETDLGCODE: {
      const MSG* msg = reinterpret_cast<const MSG*>(l);
      ProbeCalls().push_back({id, m, w, l, msg ? msg->message : 0});
      auto it = ProbeCodes().find(id);
      return it == ProbeCodes().end() ? 0 : it->second;
    }
    case EM_SETSEL:
    case BM_SETSTYLE:
    case BM_CLICK:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SETFONT:
      ProbeCalls().push_back({id, m, w, l});
      if (m == BM_SETSTYLE)
        ::SetWindowLong(h, GWL_STYLE,
                        static_cast<LONG>((::GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (w & 0xFFFF)));
      return 0;
    default: return ::DefWindowProc(h, m, w, l);
  }
}

// The calls of one message (to any probe, or to the one with that id).
inline std::vector<ProbeCall> CallsOf(UINT msg, int id = 0) {
  std::vector<ProbeCall> out;
  for (const ProbeCall& c : ProbeCalls())
    if (c.msg == msg && (!id || c.id == id)) out.push_back(c);
  return out;
}

// Takes every pending message through IsDialogMessage of dlg, as a loop of
// a modeless dialog does.
inline void PumpDialog(HWND dlg) {
  MSG m;
  for (int i = 0; i < 10000 && ::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) break;
    if (!::IsDialogMessage(dlg, &m)) {
      ::TranslateMessage(&m);
      ::DispatchMessage(&m);
    }
  }
}

inline std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A file beside the test program, for the PNG snapshots people look at.
inline std::string Beside(const std::string& name) {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("./x");
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

// A key pressed with Shift or Alt held.
inline void KeyWith(int modifier, int vk) {
  mt::KeyDown(modifier);
  mt::Key(vk);
  mt::KeyUp(modifier);
}

// The application object, which takes thread message 0x531 in its
// PreTranslateMessage (as the terminal's does) and records its wParam.
class CRecordingApp : public CWinApp {
 public:
  CRecordingApp() : CWinApp("DlgTest") {}
  BOOL PreTranslateMessage(MSG* m) override {
    if (m->message == WM_USER + 0x131) {
      taken.push_back(m->wParam);
      return TRUE;
    }
    return CWinApp::PreTranslateMessage(m);
  }
  std::vector<WPARAM> taken;
};

class DlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mfc::SetBoxFontEverywhere(true);
    mt::ResetThread();
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "Probe";
    ::RegisterClass(&wc);
    ProbeCodes().clear();
    ProbeCalls().clear();
    module_ = mfc::CreateResourceModule(::testing::UnitTest::GetInstance()->current_test_info()->name());
    mfc::InstallDialogLayer();
    mfc::ResetBeeps();
  }
  void TearDown() override {
    mt::ResetThread();
    mfc::DestroyResourceModule(module_);
    mfc::SetBoxFontEverywhere(false);
  }
  void AddDialog(UINT id, const char* text) {
    ASSERT_TRUE(mfc::AddResource(module_, RT_DIALOG, MAKEINTRESOURCE(id), text, static_cast<DWORD>(std::strlen(text))));
  }
  void AddMenu(UINT id, const char* text) {
    ASSERT_TRUE(mfc::AddResource(module_, RT_MENU, MAKEINTRESOURCE(id), text, static_cast<DWORD>(std::strlen(text))));
  }
  // An owner window for dialogs and menus: a visible top-level at (100, 100).
  HWND MakeOwner(int cx = 400, int cy = 300) {
    return ::CreateWindowEx(0, "Probe", "owner", WS_OVERLAPPED | WS_VISIBLE, 100, 100, cx, cy, nullptr, nullptr,
                            nullptr, nullptr);
  }
  mt::VirtualClock clock_;
  HINSTANCE module_ = nullptr;
};

}  // namespace dlgtest
