// zelv-sanitize: asan
// Menus as data: lookups by command (depth-first) and by position, the
// deleting and removing calls, item states and texts, stale handles, and
// popups through the tracker.
#include <string>

#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

class WndMenus : public WndTest {};

// A bar with two popups; the second popup holds a nested popup.
struct Bar {
  HMENU bar = ::CreateMenu();
  HMENU first = ::CreatePopupMenu();
  HMENU second = ::CreatePopupMenu();
  HMENU nested = ::CreatePopupMenu();
  Bar() {
    ::AppendMenu(first, MF_STRING, 10, "打开(&O)");
    ::AppendMenu(first, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(first, MF_STRING, 11, "Exit");
    ::AppendMenu(nested, MF_STRING, 30, "Deep");
    ::AppendMenu(nested, MF_STRING, 11, "Also 11");
    ::AppendMenu(second, MF_POPUP, reinterpret_cast<UINT_PTR>(nested), "Nested");
    ::AppendMenu(second, MF_STRING, 20, "Twenty");
    ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(first), "File");
    ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(second), "Edit");
  }
};

TEST_F(WndMenus, LookupsStatesAndTexts) {
  Bar b;
  EXPECT_EQ(::GetMenuItemCount(b.bar), 2);
  EXPECT_EQ(::GetSubMenu(b.bar, 1), b.second);
  EXPECT_EQ(::GetMenuItemID(b.bar, 0), static_cast<UINT>(-1));  // a popup
  EXPECT_EQ(::GetMenuItemID(b.first, 1), 0u);                      // a separator
  EXPECT_EQ(::GetMenuItemID(b.first, 9), static_cast<UINT>(-1));
  // By command, sub-menus depth-first: 11 is found in the first popup first.
  char buf[32];
  EXPECT_EQ(::GetMenuString(b.bar, 11, buf, sizeof buf, MF_BYCOMMAND), 4);
  EXPECT_STREQ(buf, "Exit");
  EXPECT_EQ(::GetMenuString(b.bar, 30, buf, sizeof buf, MF_BYCOMMAND), 4);
  EXPECT_EQ(::GetMenuString(b.first, 10, nullptr, 0, MF_BYCOMMAND), 8);  // length without a buffer
  EXPECT_EQ(::GetMenuString(b.first, 10, buf, 5, MF_BYCOMMAND), 4);
  EXPECT_EQ(::GetMenuString(b.first, 10, buf, 4, MF_BYCOMMAND), 2);  // not half of 开
  EXPECT_EQ(::GetMenuString(b.first, 99, buf, sizeof buf, MF_BYCOMMAND), 0);
  // States: previous values come back, popups report their item count.
  EXPECT_EQ(::CheckMenuItem(b.bar, 20, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(::CheckMenuItem(b.bar, 20, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(::EnableMenuItem(b.bar, 30, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(::GetMenuState(b.nested, 30, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(::GetMenuState(b.bar, 1, MF_BYPOSITION), (2u << 8) | MF_POPUP);
  EXPECT_EQ(::GetMenuState(b.bar, 77, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(::CheckMenuItem(b.bar, 77, MF_BYCOMMAND), static_cast<DWORD>(-1));
  // Inserting before a command and by position; modifying.
  EXPECT_TRUE(::InsertMenu(b.bar, 20, MF_BYCOMMAND | MF_STRING, 19, "Nineteen"));
  EXPECT_EQ(::GetMenuItemID(b.second, 1), 19u);
  EXPECT_TRUE(::InsertMenu(b.first, 0, MF_BYPOSITION | MF_STRING, 9, "Nine"));
  EXPECT_TRUE(::InsertMenu(b.first, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 12, "Twelve"));
  EXPECT_EQ(::GetMenuItemID(b.first, 0), 9u);
  EXPECT_EQ(::GetMenuItemID(b.first, 4), 12u);
  EXPECT_TRUE(::ModifyMenu(b.bar, 12, MF_BYCOMMAND | MF_STRING, 13, "Thirteen"));
  EXPECT_EQ(::GetMenuItemID(b.first, 4), 13u);
  ::DestroyMenu(b.bar);
  for (HMENU m : {b.bar, b.first, b.second, b.nested}) EXPECT_FALSE(::IsMenu(m));
}

TEST_F(WndMenus, DeleteDestroysSubMenusRemoveDoesNot) {
  Bar b;
  EXPECT_TRUE(::RemoveMenu(b.second, 0, MF_BYPOSITION));
  EXPECT_TRUE(::IsMenu(b.nested));
  EXPECT_EQ(::GetMenuItemCount(b.second), 1);
  EXPECT_TRUE(::DeleteMenu(b.bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(::IsMenu(b.second));
  EXPECT_TRUE(::DeleteMenu(b.bar, 11, MF_BYCOMMAND));  // searched into the first popup
  EXPECT_EQ(::GetMenuItemCount(b.first), 2);
  EXPECT_FALSE(::DeleteMenu(b.bar, 11, MF_BYCOMMAND));
  ::DestroyMenu(b.bar);
  ::DestroyMenu(b.nested);
  // Stale and invented handles are answered with failure values.
  HMENU bad = b.bar;
  EXPECT_EQ(::GetMenuItemCount(bad), -1);
  EXPECT_FALSE(::AppendMenu(bad, MF_STRING, 1, "x"));
  EXPECT_EQ(::GetSubMenu(bad, 0), nullptr);
  EXPECT_FALSE(::DestroyMenu(bad));
  EXPECT_FALSE(::AppendMenu(::CreatePopupMenu(), MF_POPUP, 0x5555, "no such popup"));
}

TEST_F(WndMenus, TrackingPostsTheCommandAfterThePopupOrReturnsIt) {
  static HMENU seen;
  mfc::SetPopupMenuTracker([](HMENU m, UINT, int, int, HWND) -> std::uint32_t {
    seen = m;
    return 11;
  });
  std::vector<WPARAM> commands;
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND) commands.push_back(w);
    return false;
  });
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 11, "Eleven");
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, CWnd::FromHandle(h)));
  EXPECT_EQ(seen, menu.m_hMenu);
  EXPECT_TRUE(commands.empty());  // posted, not sent
  mt::Pump();
  EXPECT_EQ(commands, std::vector<WPARAM>{11});
  EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, h, nullptr), 11);
  mt::Pump();
  EXPECT_EQ(commands.size(), 1u);
  mfc::SetPopupMenuTracker(nullptr);
  EXPECT_FALSE(menu.TrackPopupMenu(0, 0, 0, CWnd::FromHandle(h)));  // nobody shows popups
  CString s;
  EXPECT_EQ(menu.GetMenuString(11, s, MF_BYCOMMAND), 6);
  EXPECT_EQ(s, CString("Eleven"));
  CMenu* temp = CMenu::FromHandle(menu.m_hMenu);
  EXPECT_EQ(temp, &menu);  // the attached object
}

}  // namespace
