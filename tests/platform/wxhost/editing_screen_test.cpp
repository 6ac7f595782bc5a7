// Standard editing keys in native edits on a real X server (run by
// run_on_xvfb.sh): in a modal dialog, Tab and Shift+Tab move between the
// fields (the dialog's navigation), Ctrl+A selects the whole field and a
// double click selects a word. A driver thread types and clicks through
// xdotool while the dialog's modal loop runs on this thread, and reads the
// core only through messages.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "mfc/afxdlg.h"
#include "screen_util.h"

namespace {

using namespace screentest;

constexpr int kFirst = 401, kSecond = 402, kThird = 403;
constexpr UINT kAskFocus = WM_APP + 40;

class DialogModule {
 public:
  DialogModule() {
    module_ = mfc::CreateResourceModule("editing-dialogs");
    const std::string tmpl = Utf8ToGbk(
        "DIALOG 0, 0, 200, 110\n"
        "STYLE DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        "CAPTION \"编辑键\"\n"
        "FONT 9, \"宋体\"\n"
        "BEGIN\n"
        "  EDITTEXT 401, 10, 10, 180, 14, ES_AUTOHSCROLL\n"
        "  EDITTEXT 402, 10, 32, 180, 14, ES_AUTOHSCROLL\n"
        "  EDITTEXT 403, 10, 54, 180, 14, ES_AUTOHSCROLL\n"
        "  DEFPUSHBUTTON \"确定\", IDOK, 40, 86, 50, 14\n"
        "  PUSHBUTTON \"取消\", IDCANCEL, 110, 86, 50, 14\n"
        "END\n");
    ok_ = mfc::AddResource(module_, RT_DIALOG, MAKEINTRESOURCE(410), tmpl.data(), static_cast<DWORD>(tmpl.size()));
    AfxSetResourceHandle(module_);
  }
  ~DialogModule() {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    mfc::DestroyResourceModule(module_);
  }
  bool Ok() const { return ok_; }

 private:
  HINSTANCE module_ = nullptr;
  bool ok_ = false;
};

// Waits on the driver thread (a condition read through messages), bounded.
bool Until(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
std::string Text(HWND h) {
  char buf[256] = {};
  ::SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}
std::pair<int, int> Sel(HWND h) {
  DWORD s = 0, e = 0;
  ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {static_cast<int>(s), static_cast<int>(e)};
}
// Runs a program to its end (the driver thread blocks; the loops run on).
bool RunX(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
bool Key(const std::string& k) { return RunX({"xdotool", "key", k}); }
bool TypeKeys(const std::string& ascii) {
  for (char c : ascii)
    if (!RunX({"xdotool", "type", std::string(1, c)})) return false;
  return true;
}

class EditingDlg : public CDialog {
 public:
  EditingDlg() : CDialog(410) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(99, 60000, nullptr);  // a watchdog: a stuck driver fails instead of hanging
    SetTimer(1, 20, nullptr);
    for (int id : {kFirst, kSecond, kThird}) edit[id - kFirst] = GetDlgItem(id)->GetSafeHwnd();
    return TRUE;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == 99) EndDialog(-2);
    if (id == 1 && IsWindowVisible()) {
      KillTimer(1);
      for (int i = 0; i < 3; ++i) ::GetWindowRect(edit[i], &rect[i]);
      up = true;
    }
  }
  // The focus of the dialog's thread, asked by the driver.
  afx_msg LRESULT OnAskFocus(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(::GetFocus()); }
  HWND edit[3] = {};
  RECT rect[3] = {};
  std::atomic<bool> up{false};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditingDlg, CDialog)
  ON_WM_TIMER()
  ON_MESSAGE(kAskFocus, &EditingDlg::OnAskFocus)
END_MESSAGE_MAP()

TEST_F(Screen, TabShiftTabCtrlAAndDoubleClickInADialogsNativeEdits) {
  DialogModule module;
  ASSERT_TRUE(module.Ok());
  EditingDlg dlg;
  std::string failed;
  std::thread driver([&] {
    auto fail = [&](const std::string& what) {
      failed = what;
      ::PostMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    };
    if (!Until([&] { return dlg.up.load(); })) return fail("the dialog never came up");
    HWND first = dlg.edit[0], second = dlg.edit[1], third = dlg.edit[2];
    const HWND self = dlg.GetSafeHwnd();
    auto focus = [self] { return reinterpret_cast<HWND>(::SendMessage(self, kAskFocus, 0, 0)); };
    RECT r = dlg.rect[0];
    if (!RunX({"xdotool", "mousemove", "--sync", std::to_string(r.left + 20), std::to_string(r.top + 8), "click", "1"}))
      return fail("click");
    if (!Until([&] { return focus() == first; })) return fail("focus on the first field");
    if (!RunX({"xdotool", "type", "--delay", "12", "abc def"})) return fail("type");
    if (!Until([&] { return Text(first) == "abc def"; })) return fail("first field holds " + Text(first));
    if (!Key("Tab")) return fail("tab");
    if (!Until([&] { return focus() == second; })) return fail("Tab did not move to the second field");
    if (!TypeKeys("12")) return fail("type");
    if (!Until([&] { return Text(second) == "12"; })) return fail("second field holds " + Text(second));
    if (Text(first) != "abc def") return fail("the first field changed: " + Text(first));
    if (!Key("shift+Tab")) return fail("shift+tab");
    if (!Until([&] { return focus() == first; })) return fail("Shift+Tab did not move back");
    // Ctrl+A: the whole field selected, so a key replaces it.
    if (!Key("End") || !Key("ctrl+a")) return fail("ctrl+a");
    if (!Until([&] { return Sel(first) == std::make_pair(0, 7); }))
      return fail("Ctrl+A selected " + std::to_string(Sel(first).first) + "-" + std::to_string(Sel(first).second) +
                  ", field holds " + Text(first));
    if (!TypeKeys("x")) return fail("type");
    if (!Until([&] { return Text(first) == "x"; })) return fail("after Ctrl+A and x the field holds " + Text(first));
    // A double click on a word selects it.
    ::SendMessage(third, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("rb2510 buy 3"));
    r = dlg.rect[2];
    if (!RunX({"xdotool", "mousemove", "--sync", std::to_string(r.left + 6), std::to_string(r.top + 8), "click",
               "--repeat", "2", "--delay", "80", "1"}))
      return fail("double click");
    if (!Until([&] { return focus() == third && Sel(third) == std::make_pair(0, 6); }))
      return fail("the double click selected " + std::to_string(Sel(third).first) + "-" +
                  std::to_string(Sel(third).second));
    ::PostMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  });
  const INT_PTR result = dlg.DoModal();
  driver.join();
  EXPECT_EQ("", failed);
  EXPECT_EQ(IDOK, result);
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
