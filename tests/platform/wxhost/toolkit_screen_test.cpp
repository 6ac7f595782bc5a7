// The toolkit's pieces on a real X server: docking panes docked, tabbed,
// floating (a frame of its own above the site), closed and vetoed, their
// layout saved and loaded back; a property grid painted in a scheme's
// colours; the skinned message box of a running program answered by a real
// click, Enter, Escape and a posted command. Screenshots are kept under the
// build folder.
#include <chrono>
#include <cstdio>

#include "common/ColorFontSetting.h"
#include "common/CommMessageBox.h"
#include "mfc/afxmenu.h"
#include "screen_util.h"
#include "xtp/XTPDockingPane.h"
#include "xtp/XTPPropertyGrid.h"

namespace {

using namespace screentest;

std::uint32_t Rgb(COLORREF c) { return mfc::ColorRefToRgb(c); }

// The screen pixel at a client point of a window.
std::uint32_t AtClient(const mfc::Surface& shot, HWND h, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(h, &p);
  return At(shot, p.x, p.y);
}

// ---- docking panes ----

constexpr UINT kPaneA = 60012, kPaneB = 60013, kPaneC = 60014, kPaneD = 60015, kPaneE = 60016;

class Site : public CWnd {
 public:
  afx_msg LRESULT OnDockingNotify(WPARAM code, LPARAM l) {
    codes.push_back(static_cast<int>(code));
    if (code == XTP_DPN_ACTION) {
      auto* a = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(l);
      if (a->action == xtpPaneActionFloating && a->pPane && a->pPane->GetID() == vetoFloatOf) {
        a->bCancel = TRUE;
        ++vetoed;
      }
    } else if (code == XTP_DPN_CLOSEPANE) {
      closed.push_back(reinterpret_cast<CXTPDockingPane*>(l)->GetID());
    } else if (code == XTP_DPN_CONTEXTMENU) {
      auto* c = reinterpret_cast<XTP_DOCKINGPANE_CLICK*>(l);
      clicks.push_back({c->pPane ? c->pPane->GetID() : 0, c->pContainer, c->pt});
    }
    return TRUE;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == kWatchMenu) {
      // A menu that opened instead of the notification ends, so the test
      // fails instead of waiting in its loop.
      if (mfc::IsMenuLoopActive() && ::EndMenu()) ++menusEnded;
      return;
    }
    CWnd* o = manager ? manager->GetDropOutline() : nullptr;
    if (o && o->GetSafeHwnd() && o->IsWindowVisible()) outlineSeen = true;
  }
  static constexpr UINT_PTR kWatchOutline = 7, kWatchMenu = 8;
  struct Click {
    UINT pane;
    CXTPDockingPaneTabbedContainer* container;
    CPoint pt;
  };
  std::vector<int> codes;
  std::vector<UINT> closed;
  std::vector<Click> clicks;
  UINT vetoFloatOf = 0;
  int vetoed = 0;
  CXTPDockingPaneManager* manager = nullptr;
  bool outlineSeen = false;
  int menusEnded = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Site, CWnd)
  ON_MESSAGE(XTPWM_DOCKINGPANE_NOTIFY, &Site::OnDockingNotify)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// A pane's content: a window of one colour.
struct Content {
  CWnd wnd;
  COLORREF color;
  Content(CWnd* parent, COLORREF c) : color(c) {
    wnd.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(c)), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                 parent->m_hWnd, nullptr);
  }
};

// The centre of a pane's content on screen shows its colour.
void ExpectContentShown(const mfc::Surface& shot, const Content& c) {
  RECT r{};
  ::GetWindowRect(c.wnd.m_hWnd, &r);
  ASSERT_LT(r.left, r.right);
  EXPECT_EQ(Rgb(c.color), At(shot, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

TEST_F(Screen, DockingPanesDockedTabbedFloatingClosedVetoedAndTheirLayoutReloaded) {
  Site site;
  ASSERT_TRUE(site.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(RGB(90, 90, 90))), "Terminal",
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN, 60, 40, 900, 600,
                            nullptr, nullptr));
  // Floating panes come after their site is on screen.
  wxhost::Flush();
  CXTPDockingPaneManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  Content a(&site, RGB(200, 40, 40)), b(&site, RGB(40, 160, 40)), c(&site, RGB(40, 40, 200)),
      d(&site, RGB(220, 180, 30)), e(&site, RGB(150, 40, 170));
  CXTPDockingPane* pa = manager.CreatePane(kPaneA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* pb = manager.CreatePane(kPaneB, CRect(0, 0, 180, 0), xtpPaneDockRight);
  CXTPDockingPane* pc = manager.CreatePane(kPaneC, CRect(0, 0, 0, 160), xtpPaneDockBottom);
  CXTPDockingPane* pd = manager.CreatePane(kPaneD, CRect(0, 0, 0, 160), xtpPaneDockBottom);
  CXTPDockingPane* pe = manager.CreatePane(kPaneE, CRect(0, 0, 0, 120), xtpPaneDockTop);
  ASSERT_TRUE(pa && pb && pc && pd && pe);
  pa->SetTitle("Quotes");
  pb->SetTitle("Orders");
  pc->SetTitle("Positions");
  pd->SetTitle("Trades");
  pe->SetTitle("Log");
  pa->Attach(&a.wnd);
  pb->Attach(&b.wnd);
  pc->Attach(&c.wnd);
  pd->Attach(&d.wnd);
  pe->Attach(&e.wnd);
  ASSERT_TRUE(manager.AttachPane(pd, pc));
  ASSERT_TRUE(manager.FloatPane(pe, CRect(620, 120, 880, 280)));  // over the site
  site.vetoFloatOf = kPaneA;
  EXPECT_FALSE(manager.FloatPane(pa, CRect(300, 300, 500, 450)));
  EXPECT_EQ(1, site.vetoed);
  ASSERT_TRUE(manager.ClosePane(pb));
  EXPECT_EQ(std::vector<UINT>{kPaneB}, site.closed);
  EXPECT_NE(site.codes.end(), std::find(site.codes.begin(), site.codes.end(), static_cast<int>(XTP_DPN_ACTION)));

  auto check = [&](const char* name) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(pa->IsFloating());
    EXPECT_FALSE(pa->IsClosed());
    EXPECT_TRUE(pb->IsClosed());
    EXPECT_TRUE(pc->IsTabbed());
    EXPECT_EQ(pc->GetContainer(), pd->GetContainer());
    ASSERT_TRUE(pe->IsFloating());
    CWnd* frame = pe->GetContainer()->GetFloatingFrame();
    ASSERT_NE(nullptr, frame);
    auto shot = Shot(name);
    ASSERT_NE(nullptr, shot);
    // The floating frame is on screen above its site, pixel for pixel, and
    // the site shows the core's drawing everywhere else.
    const RECT fr = ScreenRect(frame->m_hWnd);
    auto frameSurface = mfc::testing::SurfaceOf(frame->m_hWnd), siteSurface = mfc::testing::SurfaceOf(site.m_hWnd);
    ASSERT_TRUE(frameSurface && siteSurface);
    EXPECT_EQ(0, Differ(*shot, *frameSurface, fr));
    EXPECT_EQ(0, Differ(*shot, *siteSurface, ScreenRect(site.m_hWnd), &fr));
    ExpectContentShown(*shot, a);
    ExpectContentShown(*shot, pc->IsSelected() ? c : d);
    ExpectContentShown(*shot, e);
  };
  wxhost::Flush();
  check("docking_panes");

  // The layout goes to a file and comes back after the panes were moved.
  const std::string path = ShotPath("docking_layout").append(".txt");
  ASSERT_TRUE(manager.SaveLayoutToFile(path.c_str()));
  ASSERT_NE(nullptr, manager.ShowPane(kPaneB));
  ASSERT_TRUE(manager.DockPane(pe, xtpPaneDockLeft));
  site.vetoFloatOf = 0;
  ASSERT_TRUE(manager.FloatPane(pc, CRect(200, 200, 400, 350)));
  wxhost::Flush();
  EXPECT_FALSE(pb->IsClosed());
  EXPECT_FALSE(pe->IsFloating());
  std::string error;
  ASSERT_TRUE(manager.LoadLayoutFromFile(path.c_str(), &error)) << error;
  wxhost::Flush();
  check("docking_reloaded");
  std::remove(path.c_str());
}

// A floating pane docks back by a drag of its frame's caption over the site
// (the outline shows where, a release docks it there), and a right click on
// that caption names the pane to the site as a docked caption does, instead
// of opening the frame's system menu.
TEST_F(Screen, AFloatingPaneDocksByADragAndItsCaptionRightClickNamesThePane) {
  Site site;
  ASSERT_TRUE(site.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(RGB(90, 90, 90))), "Docking site",
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN, 60, 40, 900, 600,
                            nullptr, nullptr));
  wxhost::Flush();
  CXTPDockingPaneManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  Content a(&site, RGB(200, 40, 40)), b(&site, RGB(40, 160, 40));
  CXTPDockingPane* pa = manager.CreatePane(kPaneA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* pb = manager.CreatePane(kPaneB, CRect(0, 0, 180, 0), xtpPaneDockRight);
  ASSERT_TRUE(pa && pb);
  pa->SetTitle("Quotes");
  pb->SetTitle("Log");
  pa->Attach(&a.wnd);
  pb->Attach(&b.wnd);
  ASSERT_TRUE(manager.FloatPane(pb, CRect(560, 240, 800, 420)));
  CWnd* frame = pb->GetContainer()->GetFloatingFrame();
  ASSERT_NE(nullptr, frame);
  wxhost::Flush();
  // The frame is on screen: its content's colour shows.
  ASSERT_TRUE(WaitFor([&] {
    RECT r{};
    ::GetWindowRect(b.wnd.m_hWnd, &r);
    auto shot = Shot("floating_pane_before_drag");
    return shot && At(*shot, (r.left + r.right) / 2, (r.top + r.bottom) / 2) == Rgb(b.color);
  }));
  const RECT fr = ScreenRect(frame->m_hWnd);
  const int cx = fr.left + 60, cy = fr.top + 8;  // on the frame's caption
  ASSERT_EQ(HTCAPTION, ::SendMessage(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(cx, cy)));

  // The right click.
  site.codes.clear();
  site.clicks.clear();
  site.SetTimer(Site::kWatchMenu, 2000, nullptr);
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(cx), std::to_string(cy)}));
  ASSERT_TRUE(Xdo({"click", "3"}));
  const bool heard = WaitFor([&] { return !site.clicks.empty() || site.menusEnded > 0; });
  site.KillTimer(Site::kWatchMenu);
  EXPECT_EQ(0, site.menusEnded) << "a menu opened on the caption";
  ASSERT_TRUE(heard && !site.clicks.empty()) << "no context notification from the caption";
  EXPECT_EQ(kPaneB, site.clicks[0].pane);
  EXPECT_EQ(pb->GetContainer(), site.clicks[0].container);
  EXPECT_EQ(CPoint(cx, cy), site.clicks[0].pt);
  EXPECT_TRUE(pb->IsFloating());

  // The drag: over the site's client area near its left edge (beside the
  // docked pane), in one xdotool run; the core's move loop runs from the
  // press to the release. The outline is seen while the button is held.
  RECT client{};
  ::GetWindowRect(manager.m_hWnd, &client);
  const int tx = client.left + 200 + 12, ty = client.top + 250;
  std::vector<std::string> drag{"xdotool", "mousedown", "1"};
  for (int step = 1; step <= 8; ++step)
    for (const std::string& arg : {std::string("mousemove"), std::string("--sync"),
                                   std::to_string(cx + (tx - cx) * step / 8), std::to_string(cy + (ty - cy) * step / 8)})
      drag.push_back(arg);
  drag.insert(drag.end(), {"sleep", "0.3", "mouseup", "1"});
  site.outlineSeen = false;
  site.manager = &manager;
  site.SetTimer(Site::kWatchOutline, 20, nullptr);  // looks for the outline while the move loop runs
  const pid_t dragger = Spawn(drag);
  ASSERT_TRUE(WaitFor([&] { return !pb->IsFloating() && ::GetCapture() == nullptr; }))
      << "the frame stayed floating at " << ScreenRect(frame->m_hWnd).left << "," << ScreenRect(frame->m_hWnd).top;
  EXPECT_TRUE(Reap(dragger));
  site.KillTimer(Site::kWatchOutline);
  EXPECT_TRUE(site.outlineSeen) << "no docking place was shown while dragging";
  EXPECT_EQ(xtpPaneDockLeft, pb->GetDockDirection());
  EXPECT_NE(pa->GetContainer(), pb->GetContainer());
  wxhost::Flush();
  auto shot = Shot("floating_pane_docked_by_drag");
  ASSERT_NE(nullptr, shot);
  ExpectContentShown(*shot, a);
  ExpectContentShown(*shot, b);
}

// ---- the property grid ----

class SchemePaintManager : public CXTPPropertyGridPaintManager {
 public:
  SchemePaintManager(CXTPPropertyGrid* grid, CColorFontSetting* setting)
      : CXTPPropertyGridPaintManager(grid), setting_(setting) {}
  void RefreshMetrics() override {
    CXTPPropertyGridPaintManager::RefreshMetrics();
    m_clrFace = setting_->GetColor(common::kClrFace);
    m_clrShadow = setting_->GetColor(common::kClrFrame);
    m_clrHighlight = setting_->GetColor(common::kClrSelectBk);
    m_clrHighlightText = setting_->GetColor(common::kClrSelectText);
    CXTPPropertyGridItemMetrics* m = GetItemMetrics();
    m->m_clrHelpBack = setting_->GetColor(common::kClrPanel);
    m->m_clrHelpFore = setting_->GetColor(common::kClrText);
    m->m_clrLine = setting_->GetColor(common::kClrGridLine);
    m->m_clrFore = setting_->GetColor(common::kClrWindowText);
    m->m_clrCategoryFore = setting_->GetColor(common::kClrText);
    m->m_clrBack = setting_->GetColor(common::kClrWindowBk);
    m->m_clrReadOnlyFore = setting_->GetColor(common::kClrDisabledText);
  }

 private:
  CColorFontSetting* setting_;
};

TEST_F(Screen, PropertyGridPaintedInASchemesColours) {
  int dark = 0;
  while (dark < common::kSchemeCount && !common::BuiltInScheme(dark).dark) ++dark;
  ASSERT_LT(dark, common::kSchemeCount);
  CColorFontSetting setting(dark);
  HWND top = MakeTop("Strategy", 300, 120, 420, 420);
  CXTPPropertyGrid grid;
  ASSERT_TRUE(grid.Create(CRect(10, 10, 400, 380), CWnd::FromHandle(top), 50));
  SchemePaintManager theme(&grid, &setting);
  grid.SetCustomTheme(&theme);
  CXTPPropertyGridItem* category = grid.AddCategory(Utf8ToGbk("策略参数").c_str());
  CXTPPropertyGridItem* contract =
      category->AddChildItem(new CXTPPropertyGridItem(Utf8ToGbk("合约").c_str(), "IF2412"));
  CXTPPropertyGridItem* lots = category->AddChildItem(new CXTPPropertyGridItem(Utf8ToGbk("手数").c_str(), "1"));
  contract->SetDescription(Utf8ToGbk("交易的合约代码").c_str());
  grid.AddVerb(Utf8ToGbk("重置").c_str(), 100);
  grid.SetSelectedItem(contract);
  wxhost::Flush();
  auto shot = Shot("property_grid");
  ASSERT_NE(nullptr, shot);
  auto surface = mfc::testing::SurfaceOf(top);
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(0, Differ(*shot, *surface, ScreenRect(top)));
  // The scheme's colours where the grid paints them.
  const CRect row = grid.GetItemRect(lots);
  ASSERT_FALSE(row.IsRectEmpty());
  EXPECT_EQ(Rgb(setting.GetColor(common::kClrWindowBk)), AtClient(*shot, grid.m_hWnd, row.right - 3, row.CenterPoint().y));
  const CRect help = grid.GetHelpRect();
  ASSERT_FALSE(help.IsRectEmpty());
  EXPECT_EQ(Rgb(setting.GetColor(common::kClrPanel)), AtClient(*shot, grid.m_hWnd, help.right - 4, help.bottom - 4));
  const CRect selected = grid.GetItemRect(contract);
  int highlighted = 0;
  for (int x = selected.left; x < selected.right; ++x)
    highlighted += AtClient(*shot, grid.m_hWnd, x, selected.top + 2) == Rgb(setting.GetColor(common::kClrSelectBk));
  EXPECT_GT(highlighted, 10) << "the selected row is marked in the scheme's selection colour";
}

// ---- the skinned message box of a running program ----

enum class Answer { kClickOk, kEnter, kEscape, kPostedOk };
struct BoxCase {
  UINT type;
  Answer answer;
  int expected;
};

constexpr UINT kShowBoxes = WM_APP + 30;
constexpr UINT_PTR kDriveTimer = 7;

// Shows each box from its own message handler while the program's loop runs;
// a timer answers the box once it is on screen and, past a generous bound,
// ends the modal run with a quit so that a box which never closes fails
// instead of hanging.
class BoxOwner : public CWnd {
 public:
  afx_msg LRESULT OnShowBoxes(WPARAM, LPARAM) {
    CColorFontSetting setting;
    for (const BoxCase& c : cases) {
      CCommMessageBox box(&setting, c.type, 0, Utf8ToGbk("行情服务器已断开").c_str(), nullptr);
      box_ = &box;
      case_ = &c;
      driver_ = -1;
      deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      SetTimer(kDriveTimer, 50, nullptr);
      results.push_back(static_cast<int>(box.DoModal()));
      KillTimer(kDriveTimer);
      box_ = nullptr;
      drove.push_back(driver_ == 0 || Reap(driver_));
      boxGone.push_back(!::IsWindow(boxHwnd_));
    }
    ::PostQuitMessage(5);
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id != kDriveTimer || !box_) return;
    if (std::chrono::steady_clock::now() > deadline_) {
      boundHit = true;
      ::PostQuitMessage(9);  // the box's loop ends on the quit
      return;
    }
    if (driver_ >= 0 || !box_->m_hWnd || !box_->IsWindowVisible()) return;
    boxHwnd_ = box_->m_hWnd;
    if (shot == nullptr) {
      shot = Shot("skinned_message_box");
      boxRect = ScreenRect(boxHwnd_);
      if (auto surface = mfc::testing::SurfaceOf(boxHwnd_)) boxSurface = Copy(*surface);
    }
    RECT ok{};
    if (CWnd* b = box_->GetDlgItem(IDOK)) ::GetWindowRect(b->m_hWnd, &ok);
    const std::string x = std::to_string((ok.left + ok.right) / 2), y = std::to_string((ok.top + ok.bottom) / 2);
    switch (case_->answer) {
      case Answer::kClickOk:
        driver_ = Spawn({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
        break;
      case Answer::kEnter:
        driver_ = Spawn({"xdotool", "key", "Return"});
        break;
      case Answer::kEscape:
        driver_ = Spawn({"xdotool", "key", "Escape"});
        break;
      case Answer::kPostedOk:
        box_->PostMessage(WM_COMMAND, IDOK, 0);
        driver_ = 0;
        break;
    }
  }
  std::vector<BoxCase> cases;
  std::vector<int> results;
  std::vector<bool> drove, boxGone;
  bool boundHit = false;
  std::shared_ptr<mfc::Surface> shot, boxSurface;
  RECT boxRect{};

 private:
  CCommMessageBox* box_ = nullptr;
  const BoxCase* case_ = nullptr;
  HWND boxHwnd_ = nullptr;
  pid_t driver_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BoxOwner, CWnd)
  ON_MESSAGE(kShowBoxes, &BoxOwner::OnShowBoxes)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class BoxApp : public CWinApp {
 public:
  BoxApp() : CWinApp("BoxApp") {}
  BOOL InitInstance() override {
    if (!owner.CreateEx(0, AfxRegisterWndClass(0), "BoxApp main", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 60, 600,
                        400, nullptr, nullptr))
      return FALSE;
    m_pMainWnd = &owner;
    owner.PostMessage(kShowBoxes, 0, 0);
    return TRUE;
  }
  int ExitInstance() override {
    owner.DestroyWindow();
    return CWinApp::ExitInstance();
  }
  BoxOwner owner;
};

TEST_F(Screen, SkinnedMessageBoxOfARunningProgramAnswersClickEnterEscapeAndAPostedCommand) {
  BoxApp app;
  app.owner.cases = {
      {MB_OK | MB_ICONEXCLAMATION, Answer::kClickOk, IDOK},
      {MB_OK | MB_ICONEXCLAMATION, Answer::kEnter, IDOK},
      {MB_OKCANCEL, Answer::kEscape, IDCANCEL},
      {MB_OK, Answer::kPostedOk, IDOK},
  };
  EXPECT_EQ(5, wxhost::Main(0, nullptr));
  EXPECT_FALSE(app.owner.boundHit) << "a box's modal run was ended by the bound, not by its answer";
  std::vector<int> expected;
  for (const BoxCase& c : app.owner.cases) expected.push_back(c.expected);
  EXPECT_EQ(expected, app.owner.results);
  EXPECT_EQ(std::vector<bool>(expected.size(), true), app.owner.drove);
  EXPECT_EQ(std::vector<bool>(expected.size(), true), app.owner.boxGone);
  // The box was on screen as the core drew it.
  ASSERT_NE(nullptr, app.owner.shot);
  ASSERT_NE(nullptr, app.owner.boxSurface);
  EXPECT_EQ(0, Differ(*app.owner.shot, *app.owner.boxSurface, app.owner.boxRect));
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
