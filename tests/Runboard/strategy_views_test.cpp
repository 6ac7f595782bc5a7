// zelv-sanitize: asan
// The strategy views: the module tree's groups and leaves, its menu and the
// add command against the runtime manager, the runtime grid's rows and
// cells, and the property grid's one category and scheme colours.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "Runboard/views/StrategyPropertyGrid.h"
#include "Runboard/views/StrategyRunTimeGridCtrl.h"
#include "Runboard/views/StrategyTreeCtrl.h"
#include "common/ColorFontSetting.h"
#include "mfc/afxmenu.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;
using Zelv::Plotwork::CCPPStrategyModule;
using Zelv::Plotwork::CPythonStrategyModule;
using Zelv::Plotwork::CStrategyInfo;
using Zelv::Plotwork::CStrategyModuleBase;
using Zelv::Plotwork::CStrategyModuleManager;

namespace {

// Describe callbacks for native modules. The name set here comes back as the tree's leaf text and
// as the first column of the runtime grid.
void InfoAlpha(CStrategyInfo* info) { info->m_strName = "alpha"; }
void InfoBeta(CStrategyInfo* info) { info->m_strName = "beta"; }

// Returns a heap object that nobody owns yet, so each test hands it to modules_ at once. A null
// info is allowed and gives a module without a describe function.
CCPPStrategyModule* NativeModule(void (*info)(CStrategyInfo*)) {
  auto* m = new CCPPStrategyModule;
  m->m_pfnStrategyInfo = info;
  return m;
}

// The tree's parent: counts the add notifications.
class CHostWnd : public CWnd {
 public:
  // A running total that nothing resets, so tests compare it with the sum of notifications so far.
  int added = 0;
  // Both parameters of the notification must be zero. It is answered here with 0; other messages
  // go on to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_STRATEGY_ADDED) {
      EXPECT_EQ(wParam, 0u);
      EXPECT_EQ(lParam, 0);
      ++added;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Records every message box instead of showing it.
class CBoxSink : public mfc::MessageBoxSink {
 public:
  // Grows in step with types, one entry per box, so the same index in both describes the same box.
  std::vector<std::string> texts;
  std::vector<UINT> types;
  int Show(HWND, LPCSTR text, LPCSTR, UINT type) override {
    // A std::string cannot be built from a null pointer, so a box without text is recorded as
    // empty.
    texts.emplace_back(text ? text : "");
    types.push_back(type);
    // Answers as if the user had pressed OK, so the code under test carries on without waiting for
    // input.
    return IDOK;
  }
};

// Two popups, the group's first and the leaf's second. The leaf's first item is 32828, the add
// command; the group's is 32822, so choosing the first item of each popup has a different effect.
constexpr char kMenu186[] =
    "POPUP \"group\"\nBEGIN\n MENUITEM \"g\", 32822\nEND\n"
    "POPUP \"leaf\"\nBEGIN\n MENUITEM \"add\", 32828\nEND\n";

class StrategyViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    const HINSTANCE me = AfxGetInstanceHandle();
    mfc::AddStringResource(me, 60313, "Strategies");
    mfc::AddStringResource(me, 60406, "Unnamed");
    mfc::AddStringResource(me, 60407, "Already running");
    mfc::AddStringResource(me, 60435, "Parameters");
    // strlen leaves out the terminating zero, so the resource's size covers the menu text alone.
    mfc::AddResource(me, RT_MENU, MAKEINTRESOURCE(186), kMenu186, static_cast<DWORD>(std::strlen(kMenu186)));
    // The sink that was installed before is kept, because TearDown has to put it back before
    // boxes_ is destroyed.
    prevSink_ = mfc::SetMessageBoxSink(&boxes_);
    // A fatal failure here keeps the test body from running, though TearDown still does. The
    // window sits at the screen's origin without a border, which the pixel check of the property
    // grid relies on.
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  }
  // Undoes SetUp from the inside out: the child window goes before its parent, and the modules are
  // freed once the tree whose leaves hold their addresses has no window any more.
  void TearDown() override {
    // The grid tests do not call CreateTree, so the tree may have no window here.
    if (tree_.GetSafeHwnd()) tree_.DestroyWindow();
    host_.DestroyWindow();
    modules_.FreeAll();
    mfc::SetMessageBoxSink(prevSink_);
    mt::ResetThread();
  }
  // The tree stays empty until a test calls BuildTree, which leaves room to add modules or change
  // the pointers first. A failed assertion returns from this helper only, not from the test that
  // called it.
  void CreateTree() {
    ASSERT_TRUE(tree_.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 280), &host_, 7));
    tree_.m_pModuleManager = &modules_;
    tree_.m_pRuntimeManager = &runtime_;
    tree_.m_pHostContext = &host_;
  }
  // Texts of the direct children in sibling order, not of deeper levels. An item without children
  // gives an empty vector.
  std::vector<std::string> Children(HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM h = tree_.GetChildItem(parent); h; h = tree_.GetNextSiblingItem(h))
      out.emplace_back(static_cast<LPCTSTR>(tree_.GetItemText(h)));
    return out;
  }
  // Compares the whole text and searches one level. Where two siblings have the same text the
  // first wins; nullptr means there is none.
  HTREEITEM Find(HTREEITEM parent, const char* text) {
    for (HTREEITEM h = tree_.GetChildItem(parent); h; h = tree_.GetNextSiblingItem(h))
      if (tree_.GetItemText(h) == text) return h;
    return nullptr;
  }
  // Right-clicks an item and, when a menu opens, chooses its first item
  // with the keys; answers whether a menu opened.
  bool RightClickAndChooseFirst(HTREEITEM item) {
    // An item that is scrolled out or under a collapsed parent has no rectangle, so it must be
    // made visible before GetItemRect.
    tree_.EnsureVisible(item);
    CRect rc;
    // TRUE asks for the rectangle of the text alone, so the centre of it lies on the label and not
    // in the empty part of the row.
    tree_.GetItemRect(item, &rc, TRUE);
    CPoint p = rc.CenterPoint();
    tree_.ClientToScreen(&p);
    bool opened = false;
    // The step queued below runs once a menu is open. If the click opens none, it does not run and
    // opened stays false.
    mt::ModalScript script([](const char*) {});
    script.Then([&] {
      opened = true;
      // A popup opens with nothing selected: Down moves to its first item and Return chooses it.
      mt::Key(VK_DOWN);
      mt::Key(VK_RETURN);
    });
    mt::Click(p.x, p.y, mt::Button::kRight);
    mt::Pump();
    return opened;
  }

  CHostWnd host_;
  CStrategyTreeCtrl tree_;
  CStrategyModuleManager modules_;
  CStrategyRuntimeManager runtime_{nullptr, nullptr};
  CBoxSink boxes_;
  mfc::MessageBoxSink* prevSink_ = nullptr;
};

// The two "trend" modules are added with a script module between them, so the test shows that a
// group is found again by name and not only when its modules follow one another.
TEST_F(StrategyViewsTest, ModulesAreGroupedByNameUnderOneRoot) {
  CreateTree();
  CCPPStrategyModule* a = NativeModule(InfoAlpha);
  CCPPStrategyModule* b = NativeModule(InfoBeta);
  CCPPStrategyModule* noInfo = NativeModule(nullptr);  // describes nothing
  auto* script = new CPythonStrategyModule;
  ASSERT_TRUE(modules_.AddModule(a, "trend"));
  ASSERT_TRUE(modules_.AddModule(script, ""));
  ASSERT_TRUE(modules_.AddModule(b, "trend"));
  ASSERT_TRUE(modules_.AddModule(noInfo, "silent"));
  tree_.BuildTree();

  HTREEITEM root = tree_.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, tree_.m_hRootItem);
  EXPECT_STREQ(tree_.GetItemText(root), "Strategies");
  // The root and the groups hold 0 as item data, while a leaf holds the address of its module.
  EXPECT_EQ(tree_.GetItemData(root), 0u);
  EXPECT_EQ(tree_.GetItemState(root, TVIS_STATEIMAGEMASK), 0u);
  EXPECT_NE(tree_.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
  EXPECT_EQ(tree_.GetNextSiblingItem(root), nullptr);
  // Groups in the order their first module comes; the nameless one named.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"trend", "Unnamed", "silent"}));
  HTREEITEM trend = Find(root, "trend");
  EXPECT_EQ(Children(trend), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(tree_.GetItemData(trend), 0u);
  // The first leaf of "trend" is "alpha", as a was added before b, so its data must be a's
  // address.
  EXPECT_EQ(tree_.GetItemData(tree_.GetChildItem(trend)), reinterpret_cast<DWORD_PTR>(a));
  // A script module's leaf is its group's text.
  HTREEITEM unnamed = Find(root, "Unnamed");
  EXPECT_EQ(Children(unnamed), (std::vector<std::string>{"Unnamed"}));
  EXPECT_EQ(tree_.GetItemData(tree_.GetChildItem(unnamed)), reinterpret_cast<DWORD_PTR>(script));
  // A native module that describes nothing keeps its group, no leaf.
  EXPECT_EQ(Children(Find(root, "silent")), std::vector<std::string>{});

  EXPECT_EQ(tree_.GetGroupItem("trend"), trend);
  EXPECT_EQ(tree_.GetGroupItem("Trend"), nullptr);  // exact text only
  EXPECT_EQ(tree_.GetGroupItem(""), nullptr);
  EXPECT_EQ(tree_.GetGroupItem("alpha"), nullptr);  // leaves are not groups
}

TEST_F(StrategyViewsTest, BuildTreeAddsAndNeedsAModuleManager) {
  CreateTree();
  tree_.m_pModuleManager = nullptr;
  tree_.BuildTree();
  EXPECT_EQ(tree_.GetCount(), 0u);
  EXPECT_EQ(tree_.GetGroupItem("x"), nullptr);  // no root

  tree_.m_pModuleManager = &modules_;
  ASSERT_TRUE(modules_.AddModule(NativeModule(InfoAlpha), "trend"));
  tree_.BuildTree();
  // The root, the group "trend" and the leaf "alpha".
  EXPECT_EQ(tree_.GetCount(), 3u);
  // A second build adds a second root, and its leaf joins the group of the
  // first root (groups are looked up there): the host clears before it builds.
  HTREEITEM first = tree_.GetRootItem();
  tree_.BuildTree();
  // Two more and not three: a new root and a new leaf, since the group under the first root is
  // used again.
  EXPECT_EQ(tree_.GetCount(), 5u);
  EXPECT_NE(tree_.GetNextSiblingItem(first), nullptr);
  EXPECT_EQ(Children(Find(first, "trend")), (std::vector<std::string>{"alpha", "alpha"}));
}

// Sends the command straight to the tree, without a menu. The rows run in order on the same tree
// and runtime manager, so each one builds on what the rows before it left behind.
TEST_F(StrategyViewsTest, TheAddCommandAddsOnceAndTellsTheParent) {
  CreateTree();
  CCPPStrategyModule* a = NativeModule(InfoAlpha);
  auto* script = new CPythonStrategyModule;
  ASSERT_TRUE(modules_.AddModule(a, "trend"));
  ASSERT_TRUE(modules_.AddModule(script, "py"));
  tree_.BuildTree();
  HTREEITEM root = tree_.GetRootItem();
  HTREEITEM group = Find(root, "trend");
  HTREEITEM leaf = tree_.GetChildItem(group);

  struct Case {
    const char* what;
    HTREEITEM item;
    UINT command;
    bool context;
    // This and the two numbers after it are totals since the start of the test, not changes made
    // by the row. The script module's row expects 1, 2 and 1: no new instance, a second
    // notification and no further box.
    std::size_t instances;
    int added;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"a group adds nothing and sends nothing", group, 32828, true, 0, 0, 0},
      {"another command of the range does nothing", leaf, 32829, true, 0, 0, 0},
      {"without host context nothing happens", leaf, 32828, false, 0, 0, 0},
      {"the leaf adds an instance and notifies", leaf, 32828, true, 1, 1, 0},
      {"the same module again shows the duplicate box only", leaf, 32828, true, 1, 1, 1},
      {"a script module adds nothing but notifies", tree_.GetChildItem(Find(root, "py")), 32828, true, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands in for the right click that would otherwise record the item the command applies to.
    tree_.m_hRClickItem = c.item;
    tree_.m_pHostContext = c.context ? &host_ : nullptr;
    // SendMessage returns after the handler has run, so the counts can be read at once.
    tree_.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(runtime_.m_arrInstance.size(), c.instances);
    EXPECT_EQ(host_.added, c.added);
    // Fatal on purpose: texts[0] and types[0] are read after the loop and need the one box to be
    // there.
    ASSERT_EQ(boxes_.texts.size(), c.boxes);
  }
  EXPECT_EQ(boxes_.texts[0], "Already running");
  // The low four bits hold the choice of buttons; the icon bits above them are left out of the
  // comparison.
  EXPECT_EQ(boxes_.types[0] & 0xF, static_cast<UINT>(MB_OK));
  ASSERT_EQ(runtime_.m_arrInstance.size(), 1u);
  EXPECT_EQ(runtime_.m_arrInstance[0]->m_pStrategyModule, a);
}

TEST_F(StrategyViewsTest, RightClickMenusForGroupsAndLeavesOnly) {
  CreateTree();
  CCPPStrategyModule* a = NativeModule(InfoAlpha);
  ASSERT_TRUE(modules_.AddModule(a, "trend"));
  tree_.BuildTree();
  mt::Pump();
  HTREEITEM root = tree_.GetRootItem();
  HTREEITEM group = Find(root, "trend");
  HTREEITEM leaf = tree_.GetChildItem(group);
  EXPECT_FALSE(RightClickAndChooseFirst(root));  // no menu on the root
  // The click records its item even where no menu opens.
  EXPECT_EQ(tree_.m_hRClickItem, root);
  // The group's popup (its first item is not the add command).
  EXPECT_TRUE(RightClickAndChooseFirst(group));
  EXPECT_EQ(tree_.m_hRClickItem, group);
  // The group's first item is 32822 and not the add command, so neither an instance nor a
  // notification may follow.
  EXPECT_TRUE(runtime_.m_arrInstance.empty());
  EXPECT_EQ(host_.added, 0);
  // The leaf's popup: its first item adds an instance of the module.
  EXPECT_TRUE(RightClickAndChooseFirst(leaf));
  EXPECT_EQ(tree_.m_hRClickItem, leaf);
  ASSERT_EQ(runtime_.m_arrInstance.size(), 1u);
  EXPECT_EQ(runtime_.m_arrInstance[0]->m_pStrategyModule, a);
  EXPECT_EQ(host_.added, 1);
}

TEST_F(StrategyViewsTest, RuntimeGridShowsOneRowPerInstance) {
  mfc::AddStringResource(AfxGetInstanceHandle(), 60380, "Name");
  CStrategyRunTimeGridCtrl empty;
  EXPECT_EQ(empty.m_pRuntimeManager, nullptr);
  empty.RefreshData();  // nothing without a runtime manager
  // A grid that was never created already counts its header row.
  EXPECT_EQ(empty.GetRowCount(), 1);

  CStrategyRunTimeGridCtrl grid;
  grid.m_pRuntimeManager = &runtime_;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 380, 200), &host_, 9, WS_CHILD | WS_VISIBLE));
  ASSERT_EQ(grid.GetGridColumnCount(), 3);
  EXPECT_EQ(grid.GetGridColumn(0)->GetID(), 60380u);
  EXPECT_EQ(grid.GetGridColumn(1)->GetID(), 60381u);
  EXPECT_EQ(grid.GetGridColumn(2)->GetID(), 60336u);
  EXPECT_EQ(grid.GetGridColumn(2)->GetWidth(), 80);
  ASSERT_EQ(grid.GetActionCount(), 3);
  // Each pair is an action's command ID and the string ID of its label, in the order the buttons
  // are registered.
  const UINT actions[][2] = {{2146, 60382}, {2147, 60383}, {2148, 60384}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(grid.GetAction(i).nID, actions[i][0]);
    EXPECT_EQ(grid.GetAction(i).nLabelID, actions[i][1]);
  }
  grid.RefreshData();
  EXPECT_EQ(grid.GetRowCount(), 1);  // no instances: the header only

  ASSERT_TRUE(modules_.AddModule(NativeModule(InfoAlpha), "a"));
  ASSERT_TRUE(modules_.AddModule(NativeModule(InfoBeta), "b"));
  // Instances are added in module order, which is what puts "alpha" in row 1 and "beta" in row 2
  // below.
  for (CStrategyModuleBase* m : modules_.m_lstModule) ASSERT_EQ(runtime_.AddInstance(m), 0);
  grid.RefreshData();
  ASSERT_EQ(grid.GetRowCount(), 3);
  EXPECT_STREQ(grid.GetItemText(1, 0), "alpha");
  EXPECT_STREQ(grid.GetItemText(2, 0), "beta");
  for (int row = 1; row <= 2; ++row) {
    EXPECT_STREQ(grid.GetItemText(row, 1), "");
    EXPECT_STREQ(grid.GetItemText(row, 2), "");
    // Column 2 holds action cells; the name column must not.
    EXPECT_NE(dynamic_cast<CGridActionCell*>(grid.GetCell(row, 2)), nullptr);
    EXPECT_EQ(dynamic_cast<CGridActionCell*>(grid.GetCell(row, 0)), nullptr);
    EXPECT_EQ(grid.GetItemFormat(row, 0), static_cast<UINT>(DT_RIGHT | DT_VCENTER));
    EXPECT_EQ(grid.GetItemBkColour(row, 0), grid.GetGridBkColor());
    EXPECT_EQ(grid.GetItemFgColour(row, 0), grid.GetTextColor());
  }
  // An action click changes nothing.
  CCellID cell(1, 2);
  // Calls the handler directly with the first action's ID and a cell in the first instance's row.
  grid.ProcessSingleOpMsg(2146, cell);
  grid.RefreshData();
  EXPECT_EQ(runtime_.m_arrInstance.size(), 2u);
  EXPECT_STREQ(grid.GetItemText(1, 0), "alpha");
  EXPECT_FALSE(grid.DoKeyDown(VK_DOWN));

  GV_ITEM item{};
  // A marker: if SetItemData left the item alone, "x" would still be there. The second call starts
  // from "beta" in the same way and has to clear it.
  item.strText = "x";
  grid.SetItemData(grid.GetGridColumn(0), runtime_.m_arrInstance[1], item);
  EXPECT_STREQ(item.strText, "beta");
  grid.SetItemData(grid.GetGridColumn(2), runtime_.m_arrInstance[1], item);
  EXPECT_STREQ(item.strText, "");
  // The grid is a local whose window is a child of host_, so its window is closed while the object
  // still exists.
  grid.DestroyWindow();
}

TEST_F(StrategyViewsTest, PropertyGridShowsOneEmptyCategoryInTheScheme) {
  CStrategyPropertyGrid grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 250), &host_, 11));
  // Lends its address as a non-null pointer and nothing more. No strategy lies behind it, so
  // SetStrategy must not read through the pointer.
  int strategy = 0;
  for (Zelv::Plotwork::CStrategy* s : {static_cast<Zelv::Plotwork::CStrategy*>(nullptr),
                                       reinterpret_cast<Zelv::Plotwork::CStrategy*>(&strategy)}) {
    grid.SetStrategy(s);
    // Still one after the second round: setting a strategy replaces the category and does not add
    // another.
    ASSERT_EQ(grid.GetCategories().size(), 1u);
    EXPECT_STREQ(grid.GetCategories()[0]->GetCaption(), "Parameters");
    EXPECT_TRUE(grid.GetCategories()[0]->GetChilds().empty());
  }
  EXPECT_EQ(grid.GetPaintManager(), grid.GetTheme());

  grid.OnSetColorFontSeting(nullptr);  // nothing for null
  EXPECT_EQ(grid.GetColorFontSeting(), nullptr);

  // A font of the grid's own, which the toolkit's refresh passes to the
  // item metrics.
  LOGFONT lf{};
  // A negative height asks for the character height, without the internal leading.
  lf.lfHeight = -17;
  std::strcpy(lf.lfFaceName, "SimSun");
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  grid.SetFont(&font, FALSE);
  LOGFONT made{};
  // lf leaves the weight at 0, meaning the default, so the normal font is compared below with the
  // weight the created font reports.
  ASSERT_NE(font.GetLogFont(&made), 0);

  CColorFontSetting setting;
  grid.OnSetColorFontSeting(&setting);
  CStrategyPropertyGridTheme* t = grid.GetTheme();
  // The toolkit's standard metrics were refreshed first: the fonts are the
  // grid's, normal and bold.
  for (CFont* f : {&t->GetItemMetrics()->m_fontNormal, &t->GetItemMetrics()->m_fontBold}) {
    LOGFONT got{};
    ASSERT_NE(f->GetLogFont(&got), 0);
    EXPECT_EQ(got.lfHeight, -17);
    EXPECT_EQ(got.lfWeight, f == &t->GetItemMetrics()->m_fontBold ? FW_BOLD : made.lfWeight);
  }
  EXPECT_EQ(t->GetColorFontSeting(), &setting);
  const COLORREF four[] = {t->m_clrFace, t->m_clrShadow, t->m_clrHighlight, t->m_clrHighlightText};
  // Scheme indexes in the order of the colours in the array above: the face is 16, the shadow 30,
  // the highlight 23 and its text 15.
  const int fourIdx[] = {16, 30, 23, 15};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(four[i], setting.GetColor(fourIdx[i])) << i;
  CXTPPropertyGridItemMetrics* m = t->GetItemMetrics();
  const COLORREF seven[] = {m->m_clrHelpBack, m->m_clrHelpFore, m->m_clrLine,        m->m_clrFore,
                            m->m_clrCategoryFore, m->m_clrBack, m->m_clrReadOnlyFore};
  // Index 16 serves both backgrounds, and 27 both the category text and the read-only text.
  const int sevenIdx[] = {16, 15, 29, 14, 27, 16, 27};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seven[i], setting.GetColor(sevenIdx[i])) << i;
  // The colours follow a scheme switch.
  const int other = setting.GetSchemeIndex() == 0 ? 1 : 0;
  // The grid is not told about the switch. The theme has to learn of it through the setting it was
  // given.
  ASSERT_TRUE(setting.SetColorScheme(other));
  EXPECT_EQ(t->m_clrShadow, setting.GetColor(30));
  // Painted in the face colour.
  mt::Pump();
  const CRect view = grid.GetViewRect();
  CPoint p(view.left + 5, view.bottom - 3);  // below the category row
  // host_ starts at the screen's origin, so the screen point is also the point on its surface.
  grid.ClientToScreen(&p);
  EXPECT_EQ(mt::SurfaceOf(host_.GetSafeHwnd())->GetPixel(p.x, p.y) & 0xFFFFFF, setting.GetColor(16) & 0xFFFFFF);
  grid.DestroyWindow();
}

TEST_F(StrategyViewsTest, PropertyGridWithoutASchemePaintsNothing) {
  CStrategyPropertyGrid grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 200, 150), &host_, 11));
  grid.SetStrategy(nullptr);
  ASSERT_EQ(grid.GetTheme()->GetColorFontSeting(), nullptr);
  // Whatever the drawing context held stays: no face, no rows, no help.
  CClientDC screen(&host_);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  // Made from the window's context and not from dc, because a fresh memory context holds a
  // one-by-one monochrome bitmap and would give a monochrome one.
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 200, 150));
  CBitmap* old = dc.SelectObject(&bitmap);
  const COLORREF before = RGB(1, 2, 3);
  dc.FillSolidRect(CRect(0, 0, 200, 150), before);
  grid.GetTheme()->FillPropertyGrid(&dc);
  // One point near the top left corner, one in the middle of the rows and one near the bottom
  // edge.
  for (CPoint p : {CPoint(2, 2), grid.GetViewRect().CenterPoint(), CPoint(100, 148)})
    EXPECT_EQ(dc.GetPixel(p) & 0xFFFFFF, before) << p.x << "," << p.y;
  // A bitmap must not be deleted while it is selected, and its destructor runs at the end of this
  // test.
  dc.SelectObject(old);
  grid.DestroyWindow();
}

TEST(StrategyPropertyThemeTest, WithoutASchemeItKeepsTheToolkitsColours) {
  mt::ResetThread();
  CStrategyPropertyGrid grid;
  CStrategyPropertyGridTheme theme(&grid);
  // Set by hand so that a RefreshMetrics that touched the colour without a scheme would show.
  theme.m_clrFace = 0x123456;
  theme.RefreshMetrics();
  EXPECT_EQ(theme.m_clrFace, 0x123456u);
  CStrategyProviderGridItem byText("caption", CSize(3, 4), nullptr);
  EXPECT_STREQ(byText.GetCaption(), "caption");
  EXPECT_STREQ(byText.GetValue(), "");
  // There is no fixture here, so the test resets the thread's state at both ends itself.
  mt::ResetThread();
}

}  // namespace
