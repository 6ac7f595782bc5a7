// zelv-sanitize: asan
// The built resource library, read through the core's lookups as the
// terminal reads it. Literals are GBK, as the library's texts are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "mfc/afxctl_win.h"
#include "mfc/afxdlg.h"
#include "mfc/afxwin.h"
#include "mfc/font.h"
#include "mfc/dlgtemplate.h"
#include "mfc/icon.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

namespace {

// The library by its Windows name in the terminal's folder: the core opens
// Localpack.so there.
std::string LibraryName() {
  std::string path = ZELV_LOCALPACK_PATH;
  return path.substr(0, path.size() - 3) + ".dll";
}

// Loads the library and makes it the resource module for the test's scope.
class Pack {
 public:
  Pack() : h_(LoadLibrary(LibraryName().c_str())) {
    if (h_) AfxSetResourceHandle(h_);
  }
  ~Pack() {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    if (h_) FreeLibrary(h_);
  }
  HINSTANCE handle() const { return h_; }

 private:
  HINSTANCE h_;
};

// A string as the terminal's code reads one (LoadStr, CString::LoadString):
// along the resource search order.
std::string Str(UINT id) {
  CString s;
  if (!s.LoadString(id)) return "<none>";
  return std::string(s.GetString());
}

std::string ItemText(HMENU menu, int pos) {
  char buf[256];
  const int n = GetMenuString(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::vector<UINT> Commands(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST(Localpack, GivesTheStringsTheTerminalAsksForInChinese) {
  Pack pack;
  ASSERT_NE(pack.handle(), nullptr);
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {101, "关于 Zelvane(&A)..."},   {60012, "行情报价"}, {60013, "委托"},       {60015, "成交"},
      {60016, "盘口"},                {60017, "持仓"},     {60018, "资金"},       {60019, "下单"},
      {60020, "日志"},                {60023, "策略模块"}, {60024, "策略运行"},   {60026, "策略属性"},
      {60032, "条件单"},              {60220, "菜单栏"},   {60313, "全部策略"},   {60336, "操作"},
      {60378, "显示标签页标题"},      {60379, "停靠"},     {60380, "策略名称"},   {60382, "启动"},
      {60383, "暂停"},                {60384, "停止"},     {60406, "未命名策略"}, {60413, "视图(&V)"},
      {60435, "策略参数"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(c.id), c.text) << c.id;
  // Texts asked for without a fixed wording: present and not empty.
  for (UINT id : {60381u, 60397u, 60407u}) EXPECT_FALSE(Str(id).empty()) << id;
}

TEST(Localpack, EveryMenuAndDialogReadsThroughTheCore) {
  Pack pack;
  ASSERT_NE(pack.handle(), nullptr);
  const auto* table = static_cast<const ZelvResourceTable*>(GetProcAddress(pack.handle(), ZELV_RESOURCE_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);
  std::set<unsigned> dialogs, menus;
  for (unsigned i = 0; i < table->count; ++i) {
    const ZelvResourceEntry& e = table->entries[i];
    std::string error;
    if (!e.type_name && e.type_id == 5) {
      mfc::DialogTemplate t;
      EXPECT_TRUE(mfc::LoadDialogTemplate(nullptr, MAKEINTRESOURCE(e.id), &t, &error)) << e.id << ": " << error;
      dialogs.insert(e.id);
    } else if (!e.type_name && e.type_id == 4) {
      HMENU m = mfc::LoadMenuTemplate(nullptr, MAKEINTRESOURCE(e.id), &error);
      EXPECT_NE(m, nullptr) << e.id << ": " << error;
      if (m) DestroyMenu(m);
      menus.insert(e.id);
    }
  }
  EXPECT_EQ(dialogs, (std::set<unsigned>{100, 161, 166, 175, 178, 60500}));
  EXPECT_EQ(menus, (std::set<unsigned>{104, 184, 186}));
}

TEST(Localpack, TheMenuBarHasWhatTheMainWindowRebuilds) {
  Pack pack;
  HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(104));
  ASSERT_NE(bar, nullptr);
  ASSERT_GE(GetMenuItemCount(bar), 4);
  EXPECT_TRUE(Has(Commands(GetSubMenu(bar, 0)), 32850));
  for (UINT id : {32842u, 32843u, 32844u, 32848u, 32845u, 32854u}) EXPECT_TRUE(Has(Commands(GetSubMenu(bar, 1)), id)) << id;
  HMENU fourth = GetSubMenu(bar, 3);
  ASSERT_NE(fourth, nullptr);
  EXPECT_TRUE(Has(Commands(fourth), 32846));
  EXPECT_TRUE(Has(Commands(fourth), 32813));
  // One colour command per scheme, in scheme order.
  HMENU colours = nullptr;
  for (int i = 0; i < GetMenuItemCount(fourth); ++i)
    if (GetSubMenu(fourth, i)) colours = GetSubMenu(fourth, i);
  ASSERT_NE(colours, nullptr);
  std::vector<UINT> want;
  for (UINT c = 4325; c <= 4344; ++c) want.push_back(c);
  EXPECT_EQ(Commands(colours), want);
  DestroyMenu(bar);
}

TEST(Localpack, TheContextMenusHaveTheirCommands) {
  Pack pack;
  HMENU panes = LoadMenu(nullptr, MAKEINTRESOURCE(184));
  ASSERT_NE(panes, nullptr);
  ASSERT_GE(GetMenuItemCount(panes), 8);
  HMENU pane = GetSubMenu(panes, 7);
  ASSERT_NE(pane, nullptr);
  for (UINT id = 32814; id <= 32820; ++id) EXPECT_TRUE(Has(Commands(pane), id)) << id;
  EXPECT_EQ(ItemText(pane, 0), "浮动");
  DestroyMenu(panes);

  HMENU tree = LoadMenu(nullptr, MAKEINTRESOURCE(186));
  ASSERT_NE(tree, nullptr);
  for (int popup : {0, 1}) {
    ASSERT_NE(GetSubMenu(tree, popup), nullptr);
    for (UINT id : Commands(GetSubMenu(tree, popup))) {
      if (id != 0) {
        EXPECT_TRUE(id >= 32822 && id <= 32835) << id;  // the commands the tree takes
      }
    }
  }
  EXPECT_TRUE(Has(Commands(GetSubMenu(tree, 1)), 32828));
  DestroyMenu(tree);
}

TEST(Localpack, TheDialogsHaveTheControlsTheirOwnersUse) {
  Pack pack;
  auto load = [](int id, mfc::DialogTemplate* t) {
    std::string error;
    return mfc::LoadDialogTemplate(nullptr, MAKEINTRESOURCE(id), t, &error);
  };
  auto item = [](const mfc::DialogTemplate& t, int id) -> const mfc::DialogItemTemplate* {
    for (const auto& i : t.items)
      if (i.id == id) return &i;
    return nullptr;
  };
  mfc::DialogTemplate login;
  ASSERT_TRUE(load(60500, &login));
  ASSERT_NE(item(login, 60501), nullptr);
  EXPECT_EQ(item(login, 60501)->className, "ComboBox");
  EXPECT_EQ(item(login, 60501)->style & 0x3, 0x3u);  // a drop-down list: no typing of broker names
  ASSERT_NE(item(login, 60503), nullptr);
  EXPECT_EQ(item(login, 60503)->className, "Edit");
  EXPECT_TRUE(item(login, 60503)->style & ES_PASSWORD);
  ASSERT_NE(item(login, 60502), nullptr);
  EXPECT_FALSE(item(login, 60502)->style & ES_PASSWORD);
  for (int id : {60504, 60505, IDOK, IDCANCEL}) EXPECT_NE(item(login, id), nullptr) << id;

  mfc::DialogTemplate main;
  ASSERT_TRUE(load(161, &main));
  EXPECT_TRUE(main.style & WS_THICKFRAME);
  EXPECT_TRUE(main.items.empty());
  mfc::DialogTemplate top;
  ASSERT_TRUE(load(166, &top));
  EXPECT_TRUE(top.style & WS_CHILD);
  EXPECT_FALSE(top.style & WS_CAPTION);
  mfc::DialogTemplate about;
  ASSERT_TRUE(load(100, &about));
  ASSERT_FALSE(about.items.empty());
  EXPECT_EQ(about.items[0].text, "#104");  // the program's icon
  mfc::DialogTemplate ladder, assistant;
  ASSERT_TRUE(load(175, &ladder));
  ASSERT_TRUE(load(178, &assistant));
  for (int id : {1751, 1752, 1753, 1754}) EXPECT_NE(item(ladder, id), nullptr) << id;
  for (int id : {1780, 1781, 1782, 1783, 1784, 1785, 1786, 1787, 1788, IDCANCEL}) EXPECT_NE(item(assistant, id), nullptr) << id;
}

// A file beside the test program, for the snapshots people look at.
std::string Beside(const std::string& name) {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("./x");
  return exe.substr(0, exe.rfind('/') + 1) + name;
}

TEST(Localpack, EveryDialogBuildsWithAllItsControls) {
  Pack pack;
  const bool boxFont = mfc::BoxFontEverywhere();
  mfc::SetBoxFontEverywhere(false);  // the real faces, for the snapshots
  // The main window first: the top bar is a child of it.
  CDialog main(161);
  ASSERT_TRUE(main.Create(161, nullptr));
  for (int id : {100, 161, 166, 175, 178, 60500}) {
    SCOPED_TRACE(id);
    mfc::DialogTemplate t;
    ASSERT_TRUE(mfc::LoadDialogTemplate(nullptr, MAKEINTRESOURCE(id), &t));
    CDialog other(static_cast<UINT>(id));
    CDialog* dlg = &other;
    if (id == 161) {
      dlg = &main;
    } else {
      ASSERT_TRUE(other.Create(static_cast<UINT>(id), id == 166 ? &main : nullptr));
    }
    for (const mfc::DialogItemTemplate& item : t.items) {
      if (item.id == -1) continue;
      HWND control = ::GetDlgItem(dlg->m_hWnd, item.id);
      ASSERT_NE(control, nullptr) << item.id;
      char cls[64] = {};
      ::GetClassName(control, cls, sizeof cls);
      EXPECT_STREQ(cls, item.className.c_str()) << item.id;
    }
    dlg->ShowWindow(SW_SHOW);
    mfc::testing::Pump();
    if (auto surface = mfc::testing::SurfaceOf(id == 166 ? main.m_hWnd : dlg->m_hWnd))
      mfc::WritePng(*surface, Beside("localpack_dialog_" + std::to_string(id) + ".png"));
    if (dlg != &main) dlg->DestroyWindow();
  }
  main.DestroyWindow();
  mfc::testing::ResetThread();  // frees the temporary window objects of the paints
  mfc::SetBoxFontEverywhere(boxFont);
}

TEST(Localpack, TheIconAndTheCaptionImagesDecode) {
  Pack pack;
  // Icons are found as the program's code finds them: the module that holds
  // the group along the search order (a null module names the stock icons).
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCE(104), RT_GROUP_ICON);
  EXPECT_EQ(inst, pack.handle());
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImage(inst, MAKEINTRESOURCE(104), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    mfc::IconImage img;
    ASSERT_TRUE(mfc::GetIconImage(icon, &img));
    EXPECT_EQ(img.width, size);
    EXPECT_EQ(img.height, size);
    DestroyIcon(icon);
  }
  EXPECT_NE(LoadIcon(inst, MAKEINTRESOURCE(104)), nullptr);
  for (int id = 210; id <= 215; ++id) {
    const void* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(mfc::FindResourceBytes(nullptr, "PNG", MAKEINTRESOURCE(id), &data, &size)) << id;
    auto png = mfc::ReadPngBytes(static_cast<const std::uint8_t*>(data), size);
    ASSERT_NE(png, nullptr) << id;
    EXPECT_EQ(png->Width(), 14);
    EXPECT_EQ(png->Height(), 16);
  }
}

TEST(Localpack, WithoutItTheProgramsOwnResourcesAnswer) {
  // The program's folder has no Localpack: loading it by name fails and the
  // resource module stays the program's own.
  EXPECT_EQ(LoadLibrary("Localpack.dll"), nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
  ASSERT_TRUE(mfc::AddStringResource(AfxGetInstanceHandle(), 60012, "built-in"));
  EXPECT_EQ(Str(60012), "built-in");
  EXPECT_EQ(Str(60013), "<none>");
  {
    // While the library is current, its text wins; the program's own still
    // answer what the library lacks.
    Pack pack;
    ASSERT_NE(pack.handle(), nullptr);
    ASSERT_TRUE(mfc::AddStringResource(AfxGetInstanceHandle(), 59999, "only built in"));
    EXPECT_EQ(Str(60012), "行情报价");
    EXPECT_EQ(Str(59999), "only built in");
  }
  // Freed again: the built-in lookups are back.
  EXPECT_EQ(Str(60012), "built-in");
  EXPECT_EQ(Str(60013), "<none>");
  EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(104)), nullptr);
}

}  // namespace
