// A program that links the desktop core as a whole but calls only the
// window layer's menu functions still gets the dialog layer's menu loader
// and popup loop (the layer is linked even where no symbol of it is named).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace {

namespace mt = mfc::testing;

TEST(BareLink, CoreMenuCallsReachTheDialogLayer) {
  mt::VirtualClock clock;
  mt::ResetThread();
  HINSTANCE mod = mfc::CreateResourceModule("bare");
  static const char kMenu[] = "MENU BEGIN POPUP \"p\" BEGIN MENUITEM \"a\", 7 END END";
  ASSERT_TRUE(mfc::AddResource(mod, RT_MENU, MAKEINTRESOURCE(1), kMenu, sizeof kMenu));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(1));
  HWND owner = ::CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(owner);
  std::string shown;
  mt::ModalScript script;
  script.Then([&] {
    for (const auto& t : mt::TopLevels()) {
      char cls[32] = {};
      ::GetClassName(t.hwnd, cls, sizeof cls);
      if (t.visible && std::strcmp(cls, "#32768") == 0) shown = cls;
    }
    mt::Key(VK_RETURN);
  });
  mt::Key(VK_DOWN);  // queued before the popup opens: it lights the first item
  EXPECT_EQ(7, ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD, 10, 10, 0, owner, nullptr));
  EXPECT_EQ("#32768", shown);
  EXPECT_EQ(0, script.Failures());
  menu.DestroyMenu();
  mt::ResetThread();
  mfc::DestroyResourceModule(mod);
}

}  // namespace
