// zelv-sanitize: tsan asan
// Dialogs and menus on two user-interface threads at once: each thread's
// dialogs, menu loop and templates are its own.
#include <atomic>
#include <thread>

#include "dlg_test_util.h"

namespace dlgtest {
namespace {

class Threads : public DlgTest {};

// One thread's run: a dialog from a template navigated by Tab, then a popup
// menu chosen by keyboard.
void RunOneThread(HINSTANCE module, int* tabbedTo, UINT* chosen) {
  mt::ResetThread();
  HWND dlg = CreateDialogParam(module, MAKEINTRESOURCE(300), nullptr, nullptr, 0);
  if (!dlg) return;
  ::SetFocus(::GetDlgItem(dlg, 1));
  mt::Key(VK_TAB);
  PumpDialog(dlg);
  *tabbedTo = ::GetDlgCtrlID(::GetFocus());
  static const char kMenu[] = "MENUITEM \"a\", 11 MENUITEM \"b\", 12";
  HMENU bar = mfc::ParseMenuTemplate(kMenu, sizeof kMenu - 1);
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, 21, "甲");
  ::AppendMenu(popup, MF_STRING, 22, "乙");
  {
    mt::ModalScript script;
    script.Then([] { mt::Key(VK_UP), mt::Key(VK_RETURN); });
    *chosen = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, dlg, nullptr));
  }
  ::DestroyMenu(popup);
  ::DestroyMenu(bar);
  ::DestroyWindow(dlg);
  mt::ResetThread();
}

TEST_F(Threads, TwoThreadsRunTheirOwnDialogsAndMenus) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ::DefWindowProc;  // a control that records nothing shared
  wc.lpszClassName = "Quiet";
  ::RegisterClass(&wc);
  AddDialog(300,
            "DIALOG 0, 0, 100, 40 STYLE WS_POPUP | WS_VISIBLE FONT 9, \"宋体\"\n"
            "BEGIN\n"
            "  CONTROL \"\", 1, \"Quiet\", WS_TABSTOP, 0, 0, 10, 10\n"
            "  CONTROL \"\", 2, \"Quiet\", 0, 10, 0, 10, 10\n"
            "  CONTROL \"\", 3, \"Quiet\", WS_TABSTOP, 20, 0, 10, 10\n"
            "END\n");
  int tabbed[2] = {0, 0};
  UINT chosen[2] = {0, 0};
  std::thread a([&] { RunOneThread(module_, &tabbed[0], &chosen[0]); });
  std::thread b([&] { RunOneThread(module_, &tabbed[1], &chosen[1]); });
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(3, tabbed[i]);
    EXPECT_EQ(22u, chosen[i]);
  }
}

}  // namespace
}  // namespace dlgtest
