// zelv-sanitize: asan
// The main window, headless: its menu bar, the colour and pane-view
// commands, the docking-pane notifications and the pane context commands,
// the caption buttons, the frame it paints (also minimised), the stored
// placement, saved layouts that leave every pane usable and the quotes
// five rows at the normal size (also after a drag while maximised), the close
// question, the start without its bars, the status bar's latest log line
// and the teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/QuotesView.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "PumpUntil.h"
#include "TestTemp.h"
#include "ZelvaneDlg.h"
#include "mfc/afxapp.h"
#include "mfc/afxmenu.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;
namespace fs = std::filesystem;
using PM = CZlvDurozEvovarPaneManager;

namespace {

// The program's folder, removed when it ends (after the program object).
std::string TempDir() {
  static const testtemp::Folder dir = [] {
    testtemp::Folder d("zelv-mainwnd");
    ::setenv("XDG_CONFIG_HOME", d.Path().c_str(), 1);
    return d;
  }();
  return dir.Path();
}

// The program object: the profile lives under the test's folder.
CWinApp& App() {
  TempDir();
  static CWinApp app("zelvmainwnd");
  return app;
}

class CBoxes : public mfc::MessageBoxSink {
 public:
  int answer = IDNO;
  std::vector<std::string> texts;
  std::vector<std::string> log;  // what happened, in order
  int Show(HWND, LPCSTR text, LPCSTR, UINT) override {
    texts.emplace_back(text ? text : "");
    log.emplace_back("box");
    return answer;
  }
};

constexpr char kMain[] =
    "DIALOG 0, 0, 900, 640\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | "
    "WS_MAXIMIZEBOX | WS_CLIPCHILDREN\nCAPTION \"Zelvane\"\nUNITS PIXELS\nBEGIN\nEND\n";
constexpr char kTopBar[] = "DIALOG 0, 0, 900, 24\nSTYLE WS_CHILD\nUNITS PIXELS\nBEGIN\nEND\n";
constexpr char kAbout[] =
    "DIALOG 0, 0, 200, 90\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU\nCAPTION \"About\"\nUNITS PIXELS\n"
    "BEGIN\n DEFPUSHBUTTON \"OK\", IDOK, 120, 60, 60, 20\nEND\n";
constexpr char kMenu104[] =
    "POPUP \"&System\"\nBEGIN\n MENUITEM \"Lock\", 32850\n MENUITEM \"Save layout\", 32813\n"
    " MENUITEM \"E&xit\", 57665\nEND\n"
    "POPUP \"Trade\"\nBEGIN\n MENUITEM \"Quick\", 32842\n MENUITEM \"Batch\", 32844\n MENUITEM \"Parked\", 32843\n"
    " MENUITEM \"Bank\", 32848\n MENUITEM \"Ladders\", 32845\n MENUITEM \"Assistant\", 32854\nEND\n"
    "POPUP \"Quotes\"\nBEGIN\n MENUITEM \"Subscribe\", 32851\nEND\n"
    "POPUP \"Window\"\nBEGIN\n MENUITEM \"Views\", 32846\n MENUITEM SEPARATOR\n"
    " POPUP \"Schemes\"\n BEGIN\n  MENUITEM \"Light\", 4325\n  MENUITEM \"Dark\", 4326\n END\nEND\n"
    "POPUP \"Help\"\nBEGIN\n MENUITEM \"Topics\", 57670\nEND\n";
constexpr char kMenu184[] =
    "POPUP \"0\"\nBEGIN\n MENUITEM \"a\", 32860\nEND\nPOPUP \"1\"\nBEGIN\n MENUITEM \"a\", 32863\nEND\n"
    "POPUP \"2\"\nBEGIN\n MENUITEM \"a\", 32865\nEND\nPOPUP \"3\"\nBEGIN\n MENUITEM \"a\", 32866\nEND\n"
    "POPUP \"4\"\nBEGIN\n MENUITEM \"a\", 32868\nEND\nPOPUP \"5\"\nBEGIN\n MENUITEM \"a\", 32870\nEND\n"
    "POPUP \"6\"\nBEGIN\n MENUITEM \"a\", 32871\nEND\n"
    "POPUP \"Pane\"\nBEGIN\n MENUITEM \"Float\", 32814\n MENUITEM \"Close\", 32815\n MENUITEM \"Hide tabs\", 32816\n"
    " MENUITEM \"Show title\", 32817\n MENUITEM SEPARATOR\n MENUITEM \"Closable\", 32818\n"
    " MENUITEM \"Dockable\", 32819\n MENUITEM \"Floatable\", 32820\nEND\n";

void AddText(HINSTANCE m, LPCTSTR type, UINT id, const char* text) {
  mfc::AddResource(m, type, MAKEINTRESOURCE(id), text, static_cast<DWORD>(std::strlen(text)));
}

// The colour of the window's icon (group icon 104): one colour over all
// of its 32 x 32 pixels.
constexpr COLORREF kIconColour = RGB(200, 40, 160);

void AddSolidIcon(HINSTANCE m, UINT group, UINT image) {
  const int n = 32;
  std::vector<unsigned char> icon, dir;
  auto put16 = [](std::vector<unsigned char>& v, unsigned x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
  };
  auto put32 = [&](std::vector<unsigned char>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  // A 32-bit DIB (height doubled for the mask), its pixels, an empty mask.
  for (unsigned x : {40u, static_cast<unsigned>(n), static_cast<unsigned>(2 * n)}) put32(icon, x);
  put16(icon, 1);
  put16(icon, 32);
  for (int i = 0; i < 6; ++i) put32(icon, 0);
  const unsigned argb = 0xFF000000u | (GetRValue(kIconColour) << 16) | (GetGValue(kIconColour) << 8) |
                        GetBValue(kIconColour);
  for (int i = 0; i < n * n; ++i) put32(icon, argb);
  icon.insert(icon.end(), static_cast<std::size_t>(n * 4), 0);
  dir = {0, 0, 1, 0, 1, 0, static_cast<unsigned char>(n), static_cast<unsigned char>(n), 0, 0};
  put16(dir, 1);
  put16(dir, 32);
  put32(dir, static_cast<unsigned>(icon.size()));
  put16(dir, image);
  mfc::AddResource(m, RT_ICON, MAKEINTRESOURCE(image), icon.data(), static_cast<DWORD>(icon.size()));
  mfc::AddResource(m, RT_GROUP_ICON, MAKEINTRESOURCE(group), dir.data(), static_cast<DWORD>(dir.size()));
}

// The caption buttons' images (210-215): 14 x 16 of one colour each, the
// left column transparent.
constexpr COLORREF kCaptionImageColour = RGB(220, 30, 40);
void AddCaptionImages(HINSTANCE m) {
  auto s = mfc::Surface::Make(14, 16, 32);
  const std::uint32_t argb = 0xFF000000u | mfc::ColorRefToRgb(kCaptionImageColour);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 14; ++x) s->Row32(y)[x] = x == 0 ? 0x00FFFFFFu : argb;
  std::vector<std::uint8_t> png;
  if (!mfc::EncodePng(*s, true, &png)) return;
  for (UINT id = 210; id <= 215; ++id)
    mfc::AddResource(m, "PNG", MAKEINTRESOURCE(id), png.data(), static_cast<DWORD>(png.size()));
}

// The resources as a resource library holds them.
HINSTANCE Pack(bool = true) {
  auto make = [](bool bar) {
    HINSTANCE m = mfc::CreateResourceModule("pack");
    AddSolidIcon(m, 104, 1);
    AddCaptionImages(m);
    AddText(m, RT_DIALOG, 161, kMain);
    AddText(m, RT_DIALOG, 100, kAbout);
    AddText(m, RT_MENU, 104, kMenu104);
    AddText(m, RT_MENU, 184, kMenu184);
    if (bar) AddText(m, RT_DIALOG, 166, kTopBar);
    mfc::AddStringResource(m, 101, "About Zelvane...");
    mfc::AddStringResource(m, 60220, "Menu bar");
    mfc::AddStringResource(m, 60413, "Views");
    mfc::AddStringResource(m, 60397, "Quit?");
    mfc::AddStringResource(m, 60378, "Show tab titles");
    mfc::AddStringResource(m, 60379, "Dock");
    for (int k = 1; k <= 21; ++k) mfc::AddStringResource(m, 60011 + k, ("pane " + std::to_string(60011 + k)).c_str());
    return m;
  };
  static HINSTANCE pack = make(true);
  return pack;
}

std::string MenuText(CMenu* m, UINT pos) {
  CString s;
  m->GetMenuString(pos, s, MF_BYPOSITION);
  return static_cast<LPCTSTR>(s);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    App();
    AfxSetResourceHandle(Pack(true));
    AddText(Pack(true), RT_DIALOG, 166, kTopBar);
    prev_ = mfc::SetMessageBoxSink(&boxes_);
    folder_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    doc_.m_strFolder = folder_.c_str();
    App().WriteProfileBinary("ZelvaneDlg", "WindowPlacement", nullptr, 0);
    // The layouts of this test in a configuration folder of its own (the
    // profile stays where it was opened).
    ::setenv("XDG_CONFIG_HOME", (folder_ + "config").c_str(), 1);
  }
  void TearDown() override {
    dlg_.reset();
    AfxSetResourceHandle(AfxGetInstanceHandle());
    mfc::SetMessageBoxSink(prev_);
    mt::ResetThread();
  }
  void Open() {
    dlg_ = std::make_unique<CZelvaneDlg>(&scenario_);
    ASSERT_TRUE(dlg_->Create(161, nullptr));
    dlg_->ShowWindow(SW_SHOW);
    mt::Pump();
  }
  PM* Panes() { return dlg_->GetPaneManager(); }
  LRESULT Notify(WPARAM code, void* data) {
    return dlg_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, code, reinterpret_cast<LPARAM>(data));
  }

  mt::VirtualClock clock_;
  CDurozEvovarDocument doc_;
  CDurozEvovarScenario scenario_{&doc_};
  std::unique_ptr<CZelvaneDlg> dlg_;
  CBoxes boxes_;
  mfc::MessageBoxSink* prev_ = nullptr;
  std::string folder_;
};

TEST_F(MainWindowTest, MenuBarHasTheViewPopupAndLosesTheRemovedItems) {
  Open();
  CXTPMenuBar* bar = dlg_->GetCaptialBar().m_pMenuBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(doc_.m_pCommandBars, dlg_->GetCommandBars());
  EXPECT_EQ(bar->GetFlags() & 0x1F, 0u);
  CMenu* menu = CMenu::FromHandle(bar->GetMenu());
  ASSERT_NE(menu, nullptr);
  // The third top-level popup is gone.
  ASSERT_EQ(menu->GetMenuItemCount(), 4u);
  EXPECT_EQ(MenuText(menu, 2), "Window");
  // First popup: 32850 deleted; second: four deleted, the tools stay.
  EXPECT_EQ(menu->GetSubMenu(0)->GetMenuState(32850, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(menu->GetSubMenu(0)->GetMenuState(32813, MF_BYCOMMAND), static_cast<UINT>(-1));
  CMenu* trade = menu->GetSubMenu(1);
  for (UINT id : {32842u, 32844u, 32843u, 32848u}) EXPECT_EQ(trade->GetMenuState(id, MF_BYCOMMAND), static_cast<UINT>(-1)) << id;
  EXPECT_EQ(trade->GetMenuItemCount(), 2u);
  // The view popup stands where 32846 stood.
  CMenu* window = menu->GetSubMenu(2);
  EXPECT_EQ(window->GetMenuState(32846, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(MenuText(window, 0), "Views");
  CMenu* views = window->GetSubMenu(0);
  ASSERT_NE(views, nullptr);
  const int ks[] = {1, 2, 4, 6, 7, 8, 9, 12, 13, 15, 21};
  ASSERT_EQ(views->GetMenuItemCount(), 11u);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(views->GetMenuItemID(i), static_cast<UINT>(4224 + ks[i]));
    EXPECT_EQ(MenuText(views, i), "pane " + std::to_string(60011 + ks[i]));
  }
}

TEST_F(MainWindowTest, StartsWithBarsPanesHookAndAboutItem) {
  Open();
  EXPECT_NE(dlg_->GetStatusBar().GetSafeHwnd(), nullptr);
  EXPECT_EQ(dlg_->GetStatusBar().GetDlgCtrlID(), 0xE801);
  EXPECT_EQ(dlg_->GetCaptialBar().GetDlgCtrlID(), 166);
  ASSERT_NE(Panes()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(Panes()->GetDlgCtrlID(), 0xE900);
  EXPECT_TRUE(Panes()->IsClientHidden());
  EXPECT_FALSE(Panes()->m_bAutoFloat);
  EXPECT_NE(dlg_->GetMouseHook(), nullptr);
  // The panes take what the bars leave.
  CRect client, panes, status, top;
  dlg_->GetClientRect(&client);
  Panes()->GetWindowRect(&panes);
  dlg_->GetStatusBar().GetWindowRect(&status);
  dlg_->GetCaptialBar().GetWindowRect(&top);
  EXPECT_EQ(panes.bottom, status.top);
  EXPECT_GE(panes.top, top.bottom);
  // The menu bar lies over the top bar's left half.
  CRect menuBar;
  dlg_->GetCaptialBar().m_pMenuBar->GetWindowRect(&menuBar);
  EXPECT_EQ(menuBar.TopLeft(), top.TopLeft());
  EXPECT_EQ(menuBar.Height(), top.Height());
  EXPECT_EQ(menuBar.Width(), top.Width() / 2);
  // Every pane of the default arrangement has its view and its title.
  for (UINT id : {PM::kQuotes, PM::kOrders, PM::kTrades, PM::kLadder, PM::kPositions, PM::kFunds, PM::kOrderTicket,
                  PM::kLog, PM::kStrategyTree, PM::kStrategyRuntime, PM::kStrategyProperty, PM::kParkedOrders}) {
    CXTPDockingPane* pane = Panes()->FindPane(id);
    ASSERT_NE(pane, nullptr) << id;
    EXPECT_NE(Panes()->GetPaneView(id), nullptr) << id;
    EXPECT_EQ(std::string(pane->GetTitle()), "pane " + std::to_string(id));
  }
  // The system menu's about item.
  CMenu* sys = dlg_->GetSystemMenu(FALSE);
  CString text;
  sys->GetMenuString(16, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "About Zelvane...");
  // 16 runs the about box modally.
  bool shown = false;
  mt::ModalScript script;
  script.Then([&] {
    HWND about = ::GetActiveWindow();
    char title[32] = {};
    ::GetWindowText(about, title, sizeof title);
    shown = std::string(title) == "About";
    ::SendMessage(about, WM_COMMAND, IDOK, 0);
  });
  dlg_->SendMessage(WM_SYSCOMMAND, 16 | 0x3, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(dlg_->SendMessage(0x789, 0, 0), 1);
  EXPECT_EQ(dlg_->SendMessage(0x78A, 0, 0), 1);
}

// While alive the status bar's window class is unknown, so that no status
// bar can be made.
class NoStatusBarClass {
 public:
  NoStatusBarClass() {
    // The class is registered when the first bar is made.
    CWnd site;
    site.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    {
      CStatusBar bar;
      bar.Create(&site);
    }
    site.DestroyWindow();
    known_ = ::GetClassInfo(AfxGetInstanceHandle(), kName, &wc_) != FALSE;
    ::UnregisterClass(kName, AfxGetInstanceHandle());
  }
  ~NoStatusBarClass() {
    wc_.lpszClassName = kName;
    if (known_) AfxRegisterClass(&wc_);
  }
  bool Known() const { return known_; }

 private:
  static constexpr const char* kName = "AfxControlBar";
  WNDCLASS wc_{};
  bool known_ = false;
};

// A status bar or a top bar that cannot be made: the window runs without
// the placement, the panes, the caption buttons and the mouse hook.
TEST_F(MainWindowTest, WithoutItsStatusBarOrTopBarItRunsWithoutPlacementPanesButtonsAndHook) {
  struct Case {
    const char* what;
    bool statusBar;  // false: the status bar fails, else the top bar
  };
  for (const Case c : {Case{"no top bar", true}, Case{"no status bar", false}}) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NoStatusBarClass> noStatus;
    if (c.statusBar) {
      AddText(Pack(true), RT_DIALOG, 166, "not a template");
    } else {
      noStatus = std::make_unique<NoStatusBarClass>();
      ASSERT_TRUE(noStatus->Known());
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = CRect(40, 30, 1040, 730);
    App().WriteProfileBinary("ZelvaneDlg", "WindowPlacement", reinterpret_cast<LPBYTE>(&wp), sizeof wp);
    Open();
    AddText(Pack(true), RT_DIALOG, 166, kTopBar);
    noStatus.reset();
    if (c.statusBar) {
      EXPECT_NE(dlg_->GetStatusBar().GetSafeHwnd(), nullptr);
      EXPECT_EQ(dlg_->GetCaptialBar().GetSafeHwnd(), nullptr);
    } else {
      EXPECT_EQ(dlg_->GetStatusBar().GetSafeHwnd(), nullptr);
      EXPECT_NE(dlg_->GetCaptialBar().GetSafeHwnd(), nullptr);  // the top bar is still made
    }
    EXPECT_EQ(Panes()->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dlg_->GetMouseHook(), nullptr);
    CRect wr;
    dlg_->GetWindowRect(&wr);
    EXPECT_NE(wr, CRect(40, 30, 1040, 730));  // the placement was skipped too
    // The caption buttons were not given their messages: a click sends none.
    mt::MessageLog log;
    log.Only({0x789u, 0x78Au});
    dlg_->DoNcLButtonDown(30, CPoint(0, 0));
    dlg_->DoNcLbuttonUp(30, CPoint(0, 0));
    mt::Pump();
    EXPECT_TRUE(log.Entries().empty());
    // The hook procedure passes events on without a pane manager's window.
    EXPECT_EQ(CZelvaneDlg::MouseHookProc(0, WM_MOUSEMOVE, 0), 0);
    dlg_->DestroyWindow();
    EXPECT_EQ(dlg_->GetPaneManager(), nullptr);
    dlg_.reset();
  }
}

TEST_F(MainWindowTest, ColourCommandsSwitchOnlyToAnotherScheme) {
  Open();
  CColorFontSetting* s = doc_.GetCfSetting();
  ASSERT_TRUE(s->SetColorScheme(0));
  mt::Pump();
  {
    mt::MessageLog log;
    log.Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND});
    dlg_->SendMessage(WM_COMMAND, 4325, 0);  // the current scheme
    mt::Pump();
    EXPECT_EQ(s->GetSchemeIndex(), 0);
    EXPECT_TRUE(log.Entries().empty());
  }
  mt::MessageLog log;
  log.Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND});
  log.Watch(dlg_->GetSafeHwnd());
  dlg_->SendMessage(WM_COMMAND, 4325 + 3, 0);
  EXPECT_EQ(s->GetSchemeIndex(), 3);
  EXPECT_FALSE(log.Entries().empty());  // repainted at once, inside the command
}

// The window's own frame: a one-pixel line round it, the side and bottom
// strips, the caption band with the icon and the title, and the separator
// left of the system buttons, each in its scheme colour.
TEST_F(MainWindowTest, PaintsItsFrameAndCaptionInTheScheme) {
  Open();
  CColorFontSetting* s = doc_.GetCfSetting();
  ASSERT_NE(s, nullptr);
  // Colours the probes can tell apart.
  for (int a : {14, 16, 17, 19, 29})
    for (int b : {14, 16, 17, 19, 29})
      if (a < b) {
        ASSERT_NE(s->GetColor(a) & 0xFFFFFF, s->GetColor(b) & 0xFFFFFF) << a << " " << b;
      }
  dlg_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  mt::Pump();
  auto surface = mt::SurfaceOf(dlg_->GetSafeHwnd());
  ASSERT_NE(surface, nullptr);
  CRect wr, cr;
  dlg_->GetWindowRect(&wr);
  dlg_->GetClientRect(&cr);
  const int w = wr.Width(), h = wr.Height();
  const int side = (w - cr.Width()) / 2, bottom = (h - cr.Height()) / 2;
  const int caption = dlg_->GetCaptionHeight(), t = dlg_->GetCaptionBtnTop(), margin = dlg_->GetCaptionMargin();
  ASSERT_GE(side, 2);
  ASSERT_GE(bottom, 2);
  const int sx = ::GetSystemMetrics(SM_CXSMICON), sy = ::GetSystemMetrics(SM_CYSMICON);
  auto at = [&](CPoint p) { return surface->GetPixel(p.x, p.y) & 0xFFFFFF; };
  struct Probe {
    const char* what;
    CPoint at;
    COLORREF colour;
  };
  const Probe probes[] = {
      {"frame, top", {w / 2, 0}, s->GetColor(29)},
      {"frame, left", {0, h / 2}, s->GetColor(29)},
      {"frame, right", {w - 1, h / 2}, s->GetColor(29)},
      {"frame, bottom", {w / 2, h - 1}, s->GetColor(29)},
      {"left strip", {side / 2 + 1, h / 2}, s->GetColor(16)},
      {"right strip", {w - 1 - side / 2 - 1, h / 2}, s->GetColor(16)},
      {"bottom strip", {w / 2, h - 2}, s->GetColor(16)},
      {"caption band", {w / 2, 1 + caption / 2}, s->GetColor(17)},
      {"icon", {margin + 20 + sx / 2, (caption - sy) / 2 + 1 + sy / 2}, kIconColour},
      {"separator", {dlg_->GetSeparatorRect().left, t + 16}, s->GetColor(19)},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.at), p.colour & 0xFFFFFF) << p.what;
  // The title's letters right of the icon: their darkest pixel is colour
  // 14 (the edges of the letters are blended into the band).
  const COLORREF text = s->GetColor(14) & 0xFFFFFF;
  int nearest = 255;
  for (int y = 1; y < 1 + caption; ++y)
    for (int x = margin + 25 + sx; x < margin + 25 + sx + 80; ++x) {
      const COLORREF c = at(CPoint(x, y));
      nearest = std::min(nearest, std::max({std::abs(GetRValue(c) - GetRValue(text)),
                                            std::abs(GetGValue(c) - GetGValue(text)),
                                            std::abs(GetBValue(c) - GetBValue(text))}));
    }
  EXPECT_LE(nearest, 8);
}

// Minimised, the window's client area shows its icon, centred. (A
// minimised window has no client height: it is given some, and the panes,
// which would cover the middle, are hidden, so that the icon can be seen.)
TEST_F(MainWindowTest, MinimisedItPaintsItsIconCentred) {
  Open();
  dlg_->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(dlg_->IsIconic());
  dlg_->SetWindowPos(nullptr, 0, 0, 301, 202, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Panes()->ShowWindow(SW_HIDE);
  ASSERT_TRUE(dlg_->IsIconic());
  dlg_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  mt::Pump();
  auto surface = mt::SurfaceOf(dlg_->GetSafeHwnd());
  ASSERT_NE(surface, nullptr);
  CRect cr;
  dlg_->GetClientRect(&cr);
  ASSERT_GT(cr.Height(), 80);
  ASSERT_EQ(cr.Width() % 2, 1);  // odd: the half pixel of the centring shows
  ASSERT_EQ(cr.Height() % 2, 1);
  const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
  const CRect icon(CPoint((cr.Width() - cx + 1) / 2, (cr.Height() - cy + 1) / 2), CSize(cx, cy));
  auto at = [&](int x, int y) {
    CPoint p(x, y);
    dlg_->ClientToScreen(&p);
    CRect wr;
    dlg_->GetWindowRect(&wr);
    return surface->GetPixel(p.x - wr.left, p.y - wr.top) & 0xFFFFFF;
  };
  EXPECT_EQ(at(icon.left, icon.top), kIconColour);
  EXPECT_EQ(at(icon.right - 1, icon.bottom - 1), kIconColour);
  EXPECT_EQ(at(icon.CenterPoint().x, icon.CenterPoint().y), kIconColour);
  EXPECT_NE(at(icon.left - 1, icon.top), kIconColour);
  EXPECT_NE(at(icon.right, icon.bottom - 1), kIconColour);
}

// 32816 on a pane in a tabbed container flips the display flag of those of
// its container's panes that are not tabbed: as every pane of a tabbed
// container is tabbed, none; the quotes, alone in their container, are left
// as they are too. Either way every pane is redrawn.
TEST_F(MainWindowTest, TheTabsCommandRedrawsEveryPane) {
  Open();
  for (UINT id : {PM::kOrders, PM::kQuotes}) {
    SCOPED_TRACE(id);
    CXTPDockingPane* pane = Panes()->FindPane(id);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IsTabbed(), id == PM::kOrders);  // the quotes are alone in their container
    mt::ModalScript script([](const char*) {});
    script.Then([] { EndMenu(); });
    dlg_->ShowPaneContextMenu(pane, pane->GetContainer(), 5, 5);
    ASSERT_EQ(dlg_->GetContextPane(), pane);
    std::vector<BOOL> flags;
    const auto& panes = pane->GetContainer()->GetPanes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
      panes[i]->SetDisplayFlag(i % 2 == 0);
      flags.push_back(panes[i]->GetDisplayFlag());
    }
    mt::Pump();
    mt::MessageLog log;
    log.Only({WM_PAINT});
    dlg_->SendMessage(WM_COMMAND, 32816, 0);
    mt::Pump();
    for (std::size_t i = 0; i < panes.size(); ++i) EXPECT_EQ(panes[i]->GetDisplayFlag(), flags[i]) << i;
    for (CXTPDockingPaneTabbedContainer* c : Panes()->GetContainers()) {
      const std::vector<UINT> got = log.MessagesOf(c->GetSafeHwnd());
      EXPECT_NE(std::find(got.begin(), got.end(), static_cast<UINT>(WM_PAINT)), got.end()) << c->GetSafeHwnd();
    }
  }
}

TEST_F(MainWindowTest, PaneViewCommandsAskForTheirPanes) {
  Open();
  // 4229 is in no menu and still asks for the ladder.
  CXTPDockingPane* ladder = Panes()->FindPane(PM::kLadder);
  ASSERT_TRUE(Panes()->ClosePane(ladder));
  EXPECT_EQ(Panes()->GetPaneView(PM::kLadder), nullptr);
  dlg_->SendMessage(WM_COMMAND, 4229, 0);
  EXPECT_FALSE(ladder->IsClosed());
  EXPECT_NE(Panes()->GetPaneView(PM::kLadder), nullptr);
  // An id without a view does nothing.
  dlg_->SendMessage(WM_COMMAND, 4224 + 3, 0);  // 60014
  EXPECT_EQ(Panes()->FindPane(60014), nullptr);
}

TEST_F(MainWindowTest, DockingPaneNotificationsAndTheirResults) {
  Open();
  auto* orders = static_cast<CZlvDockingPane*>(Panes()->FindPane(PM::kOrders));
  ASSERT_NE(orders, nullptr);
  // 1: the view hears it was shown.
  const int shown = orders->GetView()->m_nShown;
  EXPECT_EQ(Notify(XTP_DPN_SHOWWINDOW, orders), 1);
  EXPECT_EQ(orders->GetView()->m_nShown, shown + 1);
  // 4: without a pane, 0 and nothing cancelled; a refused action is cancelled.
  XTP_DOCKINGPANE_ACTION none{xtpPaneActionClosing, FALSE, nullptr, nullptr};
  EXPECT_EQ(Notify(XTP_DPN_ACTION, &none), 0);
  EXPECT_FALSE(none.bCancel);
  auto* quotes = static_cast<CZlvDockingPane*>(Panes()->FindPane(PM::kQuotes));
  struct Case {
    CZlvDockingPane* pane;
    XTPDockingPaneAction action;
    BOOL cancelled;
  };
  const Case cases[] = {
      {quotes, xtpPaneActionClosing, TRUE},
      {quotes, xtpPaneActionFloating, FALSE},
      {orders, xtpPaneActionClosing, FALSE},
  };
  for (const Case& c : cases) {
    XTP_DOCKINGPANE_ACTION a{c.action, FALSE, c.pane, nullptr};
    EXPECT_EQ(Notify(XTP_DPN_ACTION, &a), 1);
    EXPECT_EQ(a.bCancel, c.cancelled) << c.pane->GetID() << " " << c.action;
  }
  EXPECT_FALSE(Panes()->ClosePane(quotes));  // vetoed through the window
  // 5: with neither pane nor container, 0 and no menu.
  XTP_DOCKINGPANE_CLICK empty{nullptr, nullptr, CPoint(0, 0)};
  EXPECT_EQ(Notify(XTP_DPN_CONTEXTMENU, &empty), 0);
  EXPECT_EQ(dlg_->GetContextPane(), nullptr);
  // 5 with a pane: remembered, menu shown.
  mt::ModalScript script([](const char*) {});
  script.Then([] { EndMenu(); });
  XTP_DOCKINGPANE_CLICK click{orders, orders->GetContainer(), CPoint(10, 10)};
  EXPECT_EQ(Notify(XTP_DPN_CONTEXTMENU, &click), 1);
  EXPECT_EQ(dlg_->GetContextPane(), orders);
  EXPECT_EQ(dlg_->GetContextContainer(), orders->GetContainer());
  EXPECT_EQ(script.StepsLeft(), 0u);
  // 3: the view ends, the remembered pane is forgotten; the ladder's close
  // refreshes the ladder dialog.
  EXPECT_EQ(Notify(XTP_DPN_CLOSEPANE, nullptr), 1);
  ASSERT_TRUE(Panes()->ClosePane(orders));
  EXPECT_EQ(orders->GetView(), nullptr);
  EXPECT_EQ(dlg_->GetContextPane(), nullptr);
  EXPECT_EQ(dlg_->GetContextContainer(), nullptr);
  dlg_->SendMessage(WM_COMMAND, 32817, 0);  // no pane: nothing happens
  const int refreshes = Panes()->m_nLadderRefreshes;
  ASSERT_TRUE(Panes()->ClosePane(Panes()->FindPane(PM::kTrades)));
  EXPECT_EQ(Panes()->m_nLadderRefreshes, refreshes);
  ASSERT_TRUE(Panes()->ClosePane(Panes()->FindPane(PM::kLadder)));
  EXPECT_EQ(Panes()->m_nLadderRefreshes, refreshes + 1);
  EXPECT_EQ(Notify(99, nullptr), 1);
}

TEST_F(MainWindowTest, PaneContextMenuChecksAndTexts) {
  Open();
  CXTPDockingPane* orders = Panes()->FindPane(PM::kOrders);  // tabbed with the trades
  ASSERT_TRUE(orders->IsTabbed());
  struct Case {
    DWORD options;
    BOOL display;
    bool floating;
  };
  const Case cases[] = {{0, FALSE, false}, {xtpPaneNoCloseable | xtpPaneNoFloatable, TRUE, false}, {xtpPaneNoDockable, FALSE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    orders->SetOptions(0);
    if (c.floating) {
      ASSERT_TRUE(Panes()->FloatPane(orders, CRect(100, 100, 400, 300)));
    }
    orders->SetOptions(c.options);
    orders->SetDisplayFlag(c.display);
    CMenu menu;
    CMenu* popup = dlg_->BuildPaneContextMenu(menu, orders);
    ASSERT_NE(popup, nullptr);
    auto checked = [&](UINT id) { return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    EXPECT_EQ(checked(32820), !(c.options & 0x4));
    EXPECT_EQ(checked(32819), !(c.options & 0x20));
    EXPECT_EQ(checked(32818), !(c.options & 0x1));
    EXPECT_EQ(checked(32817), c.display != FALSE);
    CString dock, tabs;
    popup->GetMenuString(32814, dock, MF_BYCOMMAND);
    popup->GetMenuString(32816, tabs, MF_BYCOMMAND);
    EXPECT_STREQ(dock, c.floating ? "Dock" : "Float");
    EXPECT_STREQ(tabs, orders->IsTabbed() ? "Show tab titles" : "Hide tabs");
  }
}

TEST_F(MainWindowTest, PaneCommandsOnTheRememberedPane) {
  Open();
  CXTPDockingPane* log = Panes()->FindPane(PM::kLog);
  mt::ModalScript script([](const char*) {});
  script.Then([] { EndMenu(); });
  dlg_->ShowPaneContextMenu(log, log->GetContainer(), 5, 5);
  ASSERT_EQ(dlg_->GetContextPane(), log);
  // 32814 on a docked pane floats it (0x20 set, 0x4 cleared) ...
  dlg_->SendMessage(WM_COMMAND, 32814, 0);
  EXPECT_TRUE(log->IsFloating());
  EXPECT_EQ(log->GetOptions() & 0x24, 0x20u);
  // ... and on a floating one docks it back with 0x4 set.
  dlg_->SendMessage(WM_COMMAND, 32814, 0);
  EXPECT_FALSE(log->IsFloating());
  EXPECT_EQ(log->GetOptions() & 0x24, 0x4u);
  struct Toggle {
    UINT command;
    DWORD bit;
  };
  for (const Toggle& t : {Toggle{32818, 0x1}, Toggle{32819, 0x20}, Toggle{32820, 0x4}}) {
    const DWORD before = log->GetOptions();
    dlg_->SendMessage(WM_COMMAND, t.command, 0);
    EXPECT_EQ(log->GetOptions(), before ^ t.bit) << t.command;
  }
  const BOOL display = log->GetDisplayFlag();
  dlg_->SendMessage(WM_COMMAND, 32817, 0);
  EXPECT_NE(log->GetDisplayFlag(), display);
  // 32815 closes the view and forgets the pane: later commands do nothing.
  log->SetOptions(log->GetOptions() & ~0x1u);
  dlg_->SendMessage(WM_COMMAND, 32815, 0);
  EXPECT_TRUE(log->IsClosed());
  EXPECT_EQ(Panes()->GetPaneView(PM::kLog), nullptr);
  EXPECT_EQ(log->GetOptions() & 0x4, 0u);
  EXPECT_EQ(dlg_->GetContextPane(), nullptr);
  const DWORD after = log->GetOptions();
  dlg_->SendMessage(WM_COMMAND, 32818, 0);
  EXPECT_EQ(log->GetOptions(), after);
}

// Once the log pane floats, the main window where it was (its container,
// which keeps the other tabs) holds what a repaint of the whole window
// paints there: nothing of the pane is left unpainted.
TEST_F(MainWindowTest, WhereAFloatedPaneWasTheMainWindowIsPaintedAnew) {
  Open();
  CXTPDockingPane* log = Panes()->ShowPane(PM::kLog);
  ASSERT_NE(log, nullptr);
  const HWND container = log->GetContainer()->GetSafeHwnd();
  mt::Pump();
  ASSERT_TRUE(Panes()->FloatPane(log, CRect(500, 300, 800, 500)));
  mt::Pump();
  ASSERT_TRUE(::IsWindow(container));
  CRect was, top;
  ::GetWindowRect(container, &was);
  dlg_->GetWindowRect(&top);
  was.OffsetRect(-top.left, -top.top);
  auto pixels = [&] {
    auto s = mt::SurfaceOf(dlg_->GetSafeHwnd());
    std::vector<std::uint32_t> v;
    for (int y = was.top; y < was.bottom; ++y) v.insert(v.end(), s->Row32(y) + was.left, s->Row32(y) + was.right);
    return v;
  };
  const std::vector<std::uint32_t> shown = pixels();
  dlg_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  mt::Pump();
  EXPECT_TRUE(shown == pixels());
}

TEST_F(MainWindowTest, CaptionButtonsLayoutAndHitTests) {
  Open();
  CRect wr;
  dlg_->GetWindowRect(&wr);
  const int w = wr.Width(), t = dlg_->GetCaptionBtnTop();
  EXPECT_EQ(dlg_->GetButton1Rect(), CRect(w - 208, t + 8, w - 194, t + 24));
  EXPECT_EQ(dlg_->GetButton2Rect(), CRect(w - 174, t + 8, w - 160, t + 24));
  EXPECT_EQ(dlg_->GetSeparatorRect(), CRect(w - 140, t + 8, w - 140, t + 24));
  EXPECT_EQ(dlg_->GetButton1().GetRect(), dlg_->GetButton1Rect());
  auto hit = [&](CPoint windowPoint) {
    return dlg_->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(wr.left + windowPoint.x, wr.top + windowPoint.y));
  };
  EXPECT_EQ(hit(dlg_->GetButton1Rect().CenterPoint()), 30);
  EXPECT_EQ(hit(dlg_->GetButton2Rect().CenterPoint()), 31);
  EXPECT_EQ(hit(CPoint(w - 150, t + 16)), HTCAPTION);
  // Hover, press and click of the first button.
  dlg_->DoNcMouseMove(30, CPoint(0, 0));
  EXPECT_EQ(dlg_->GetButton1().GetState(), 1);
  EXPECT_EQ(dlg_->GetButton2().GetState(), 0);
  mt::MessageLog log;
  log.Only({0x789u, 0x78Au});
  dlg_->DoNcLButtonDown(30, CPoint(0, 0));
  EXPECT_EQ(dlg_->GetPressedPart(), 4);
  dlg_->DoNcLbuttonUp(30, CPoint(0, 0));
  dlg_->DoNcLButtonDown(31, CPoint(0, 0));
  EXPECT_EQ(dlg_->GetPressedPart(), 3);
  dlg_->DoNcLbuttonUp(31, CPoint(0, 0));
  mt::Pump();
  std::vector<UINT> got;
  for (const auto& e : log.Entries()) got.push_back(e.msg);
  EXPECT_EQ(got, (std::vector<UINT>{0x789u, 0x78Au}));
}

// The two caption buttons stand on the caption band's colour of the scheme
// shown, whichever way the scheme changed.
TEST_F(MainWindowTest, TheCaptionButtonsStandOnTheSchemesOwnCaptionColour) {
  Open();
  CColorFontSetting* s = doc_.GetCfSetting();
  ASSERT_TRUE(s->SetColorScheme(0));
  dlg_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  mt::Pump();
  struct Case {
    const char* how;
    int scheme;
    bool byCommand;  // else set on the colour setting and the window repainted
  };
  const Case cases[] = {
      {"dark, by the colour command", 1, true},
      {"back to the first, by the colour command", 0, true},
      {"dark, set elsewhere and repainted", 1, false},
      {"another, by the colour command", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (c.byCommand) {
      dlg_->SendMessage(WM_COMMAND, 4325 + c.scheme, 0);
    } else {
      ASSERT_TRUE(s->SetColorScheme(c.scheme));
      dlg_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    }
    mt::Pump();
    ASSERT_EQ(s->GetSchemeIndex(), c.scheme);
    const COLORREF band = common::BuiltInScheme(c.scheme).colors[17] & 0xFFFFFF;
    ASSERT_EQ(s->GetColor(17) & 0xFFFFFF, band);
    auto surface = mt::SurfaceOf(dlg_->GetSafeHwnd());
    ASSERT_NE(surface, nullptr);
    for (const CRect& r : {dlg_->GetButton1Rect(), dlg_->GetButton2Rect()}) {
      // The image's transparent column and the rectangle's edges show the
      // band; the image itself its own colour.
      EXPECT_EQ(surface->GetPixel(r.left, r.top + 8) & 0xFFFFFF, band);
      EXPECT_EQ(surface->GetPixel(r.left + 7, r.top + 8) & 0xFFFFFF, kCaptionImageColour);
    }
  }
}

TEST(MainWindowPlacementTest, StoredPlacementIsMadeVisible) {
  const RECT work{0, 0, 1280, 800};
  struct Case {
    const char* what;
    UINT show;
    RECT normal;
    UINT wantShow;
    RECT want;
  };
  const Case cases[] = {
      {"normal inside stays", SW_SHOWNORMAL, {100, 100, 900, 700}, SW_SHOWNORMAL, {100, 100, 900, 700}},
      {"maximised stays maximised", SW_SHOWMAXIMIZED, {100, 100, 900, 700}, SW_SHOWMAXIMIZED, {100, 100, 900, 700}},
      {"minimised becomes normal", SW_SHOWMINIMIZED, {100, 100, 900, 700}, SW_SHOWNORMAL, {100, 100, 900, 700}},
      {"hidden becomes normal", SW_HIDE, {100, 100, 900, 700}, SW_SHOWNORMAL, {100, 100, 900, 700}},
      {"a screen that is gone", SW_SHOWNORMAL, {3000, 1200, 3800, 1800}, SW_SHOWNORMAL, {480, 200, 1280, 800}},
      {"larger than the screen", SW_SHOWNORMAL, {-50, -40, 2000, 1500}, SW_SHOWNORMAL, {0, 0, 1280, 800}},
      {"collapsed", SW_SHOWNORMAL, {10, 10, 10, 10}, SW_SHOWNORMAL, {10, 10, 210, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = c.show;
    wp.rcNormalPosition = c.normal;
    CZelvaneDlg::MakePlacementVisible(wp, work);
    EXPECT_EQ(wp.showCmd, c.wantShow);
    EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(c.want));
  }
}

TEST_F(MainWindowTest, PlacementIsAppliedOnlyAtExactly44Bytes) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.showCmd = SW_SHOWMINIMIZED;
  // Larger than the template: the window's smallest size is the template's.
  wp.rcNormalPosition = CRect(60, 50, 1060, 750);
  for (UINT size : {43u, 45u, 44u}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> bytes(size, 0);
    std::memcpy(bytes.data(), &wp, std::min<std::size_t>(size, sizeof wp));
    App().WriteProfileBinary("ZelvaneDlg", "WindowPlacement", bytes.data(), size);
    Open();
    CRect rc;
    dlg_->GetWindowRect(&rc);
    if (size == 44) {
      EXPECT_EQ(rc, CRect(60, 50, 1060, 750));
      EXPECT_FALSE(dlg_->IsIconic());  // shown normal, not minimised
    } else {
      EXPECT_NE(rc, CRect(60, 50, 1060, 750));
    }
    dlg_->DestroyWindow();
    dlg_.reset();
  }
  // The teardown wrote the current 44-byte placement.
  LPBYTE data = nullptr;
  UINT n = 0;
  ASSERT_TRUE(App().GetProfileBinary("ZelvaneDlg", "WindowPlacement", &data, &n));
  EXPECT_EQ(n, 44u);
  WINDOWPLACEMENT saved{};
  std::memcpy(&saved, data, sizeof saved);
  delete[] data;
  EXPECT_EQ(CRect(saved.rcNormalPosition), CRect(60, 50, 1060, 750));
}

TEST_F(MainWindowTest, CloseAsksAndOnlyYesEnds) {
  dlg_ = std::make_unique<CZelvaneDlg>(&scenario_);
  const std::string colXml = folder_ + "config/Zelvane/ColumnLayout.xml";  // the user's configuration folder
  bool afterNo = false, afterKeys = false;
  mt::ModalScript script;
  script.Then([&] {
    HWND h = dlg_->GetSafeHwnd();
    // Escape and Enter do not end the window.
    mt::Key(VK_ESCAPE);
    mt::Key(VK_RETURN);
    mt::Pump();
    afterKeys = ::IsWindow(h) && ::IsWindowVisible(h);
    boxes_.answer = IDNO;
    dlg_->SendMessage(WM_CLOSE);
    afterNo = ::IsWindowVisible(h) && !fs::exists(colXml);
    boxes_.answer = IDYES;
    dlg_->PostMessage(WM_CLOSE);
  });
  EXPECT_EQ(dlg_->DoModal(), IDCANCEL);
  EXPECT_TRUE(afterKeys);
  EXPECT_TRUE(afterNo);
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Quit?", "Quit?"}));
  EXPECT_TRUE(fs::exists(colXml));  // saved before the window ended
  EXPECT_EQ(dlg_->GetPaneManager(), nullptr);
  EXPECT_EQ(dlg_->GetMouseHook(), nullptr);
}

// Exit in the menu (Alt+S, X) closes the window as its close box does: the
// quit question comes, No keeps the window, Yes ends it.
TEST_F(MainWindowTest, ExitFromTheMenuAsksTheQuitQuestionAndOnlyYesEnds) {
  dlg_ = std::make_unique<CZelvaneDlg>(&scenario_);
  App().m_pMainWnd = dlg_.get();  // as the application makes it
  const auto altS = [] {
    mt::KeyDown(VK_MENU);
    mt::Key('S');
    mt::KeyUp(VK_MENU);
  };
  bool afterNo = false;
  mt::ModalScript script;
  script.Then([&] { altS(); })
      .Then([] { mt::Key('X'); })
      .Then([&] {
        afterNo = dlg_->IsWindowVisible() && boxes_.texts.size() == 1;
        boxes_.answer = IDYES;
        altS();
      })
      .Then([] { mt::Key('X'); });
  EXPECT_EQ(dlg_->DoModal(), IDCANCEL);
  App().m_pMainWnd = nullptr;
  EXPECT_EQ(0, script.Failures());
  EXPECT_TRUE(afterNo);
  EXPECT_EQ(boxes_.texts, (std::vector<std::string>{"Quit?", "Quit?"}));
}

TEST_F(MainWindowTest, SaveLayoutCommandWritesThePaneLayoutThatTheNextStartReads) {
  Open();
  CXTPDockingPane* funds = Panes()->FindPane(PM::kFunds);
  ASSERT_TRUE(Panes()->FloatPane(funds, CRect(200, 150, 500, 350)));
  dlg_->SendMessage(WM_COMMAND, 32813, 0);
  ASSERT_TRUE(fs::exists(Panes()->GetDefaultLayoutPath().GetString()));
  dlg_->DestroyWindow();
  dlg_.reset();
  Open();
  funds = Panes()->FindPane(PM::kFunds);
  ASSERT_NE(funds, nullptr);
  EXPECT_TRUE(funds->IsFloating());
  EXPECT_NE(Panes()->GetPaneView(PM::kFunds), nullptr);
}

// The terminal's panes in their docking order, and a layout line of one.
constexpr UINT kEveryPane[] = {PM::kStrategyTree, PM::kStrategyRuntime, PM::kStrategyProperty, PM::kOrderTicket,
                               PM::kLadder,       PM::kOrders,          PM::kTrades,           PM::kPositions,
                               PM::kFunds,        PM::kParkedOrders,    PM::kLog,              PM::kQuotes};
std::string PaneLine(UINT id, int state, int side, int container, int size, CRect frame = CRect(0, 0, 0, 0)) {
  std::string line = "pane " + std::to_string(id);
  for (long v : {long{state}, long{side}, long{container}, 1L, long{size}, long{frame.left}, long{frame.top},
                 long{frame.right}, long{frame.bottom}, 0L, 0L, state == 1 ? 1L : 0L})
    line += " " + std::to_string(v);
  return line + "\n";
}
// Every pane docked in a container of its own, the sides in turn, at one
// size; a line given for a pane stands in for its own.
std::string EveryPaneDocked(int size, const std::map<UINT, std::string>& instead = {}) {
  std::string text = "ZelvaneDockingLayout 1\nclient 1\n";
  int i = 0;
  for (UINT id : kEveryPane) {
    const auto it = instead.find(id);
    text += it != instead.end() ? it->second : PaneLine(id, 0, i % 4, i, size);
    ++i;
  }
  return text + "end\n";
}

// A saved layout, however it sizes, closes or places the panes, leaves
// every pane it shows usable: docked ones with at least the least size
// inside the main window, floating ones no larger than the screen with
// their caption on it; and the quotes, which the trader cannot close,
// shown. A layout the reader refuses, or one naming no pane of the
// terminal, leaves the default arrangement.
TEST_F(MainWindowTest, ASavedLayoutLeavesEveryShownPaneUsableAndTheQuotesShown) {
  Open();
  auto layout = [&] {
    CXTPDockingPaneLayout l;
    Panes()->GetLayout(l);
    return l.ToText();
  };
  const std::string defaults = layout();
  const std::string path = static_cast<LPCTSTR>(Panes()->GetDefaultLayoutPath());
  dlg_->DestroyWindow();
  dlg_.reset();
  const std::string good = EveryPaneDocked(200);
  const struct Row {
    const char* name;
    std::string text;
    bool applied;
  } rows[] = {
      {"sizes 0", EveryPaneDocked(0), true},
      {"sizes 1", EveryPaneDocked(1), true},
      {"sizes 32767", EveryPaneDocked(32767), true},
      {"sizes above 32767", EveryPaneDocked(32768), false},
      {"the quotes closed", EveryPaneDocked(200, {{PM::kQuotes, PaneLine(PM::kQuotes, 2, 3, 0, 200)}}), true},
      {"frames at absurd places and sizes",
       EveryPaneDocked(200, {{PM::kFunds, PaneLine(PM::kFunds, 1, 0, 20, 200, CRect(-32768, -32768, 32767, 32767))},
                             {PM::kLog, PaneLine(PM::kLog, 1, 0, 21, 200, CRect(32766, 32766, 32767, 32767))}}),
       true},
      {"an unknown pane id", "ZelvaneDockingLayout 1\nclient 1\n" + PaneLine(7, 0, 0, 0, 200) + "end\n", false},
      {"a pane id twice", EveryPaneDocked(200, {{PM::kLog, PaneLine(PM::kQuotes, 0, 0, 10, 200)}}), false},
      {"cut short", good.substr(0, good.size() / 2), false},
  };
  const CRect desk(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  constexpr int kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << r.text;
    Open();
    EXPECT_EQ(layout() != defaults, r.applied);
    CRect room;
    Panes()->GetWindowRect(&room);
    for (CXTPDockingPane* p : Panes()->GetPaneList()) {
      if (p->IsClosed()) continue;
      SCOPED_TRACE(p->GetID());
      const CRect rc = p->GetPaneWindowRect();
      CRect seen;
      if (p->IsFloating()) {
        EXPECT_GE(rc.Width(), kLeast);
        EXPECT_GE(rc.Height(), kLeast);
        EXPECT_LE(rc.Width(), desk.Width());
        EXPECT_LE(rc.Height(), desk.Height());
        const CRect caption(rc.left, rc.top, rc.right, rc.top + CXTPDockingPaneTabbedContainer::kCaptionHeight);
        EXPECT_TRUE(seen.IntersectRect(&desk, &caption) && seen.Height() == caption.Height() && seen.Width() >= 40)
            << rc.left << "," << rc.top;
      } else {
        seen.IntersectRect(&room, &rc);
        EXPECT_GE(seen.Width(), kLeast) << rc.Width();
        EXPECT_GE(seen.Height(), kLeast) << rc.Height();
      }
    }
    EXPECT_FALSE(Panes()->FindPane(PM::kQuotes)->IsClosed());
    EXPECT_NE(Panes()->GetPaneView(PM::kQuotes), nullptr);
    dlg_->DestroyWindow();
    dlg_.reset();
  }
}

// A screen of 1920 x 1080 while alive (the one before put back afterwards).
struct WideScreen {
  const CSize was{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  WideScreen() { mfc::SetScreenSize(1920, 1080); }
  ~WideScreen() { mfc::SetScreenSize(was.cx, was.cy); }
};

// Drags a docked container's edge by d with the mouse.
void DragSplitter(CXTPDockingPaneTabbedContainer* c, CSize d) {
  CPoint from = c->SplitterRect().CenterPoint();
  c->ClientToScreen(&from);
  mt::MouseMove(from.x, from.y);
  mt::MouseDown(mt::Button::kLeft, from.x, from.y);
  mt::MouseMove(from.x + d.cx, from.y + d.cy);
  mt::MouseUp(mt::Button::kLeft, from.x + d.cx, from.y + d.cy);
  mt::Pump();
}

// The quotes keep their room at the window's normal size: after the log is
// dragged tall while maximised and the window restored, at a start with a
// layout saved maximised, and at one with every size at the most the reader
// takes, the quotes grid shows at least five whole rows below its header.
TEST_F(MainWindowTest, TheQuotesShowFiveRowsAtTheNormalSizeAfterAnyLayout) {
  // A screen on which the maximised window holds a log 670 high above the
  // quotes.
  const WideScreen screen;
  Open();
  const std::string path = static_cast<LPCTSTR>(Panes()->GetDefaultLayoutPath());
  CRect normal;
  dlg_->GetWindowRect(&normal);
  dlg_->DestroyWindow();
  dlg_.reset();
  // Maximised, the log's container dragged by its edge to 670 high.
  auto maximiseAndDragTheLog = [&] {
    dlg_->ShowWindow(SW_MAXIMIZE);
    mt::Pump();
    ASSERT_TRUE(dlg_->IsZoomed());
    CXTPDockingPaneTabbedContainer* c = Panes()->FindPane(PM::kLog)->GetContainer();
    ASSERT_EQ(c->GetDirection(), xtpPaneDockBottom);
    CRect shown;
    c->GetWindowRect(&shown);
    DragSplitter(c, CSize(0, shown.Height() - 670));
    c->GetWindowRect(&shown);
    ASSERT_EQ(shown.Height(), 670);
  };
  const struct Row {
    const char* name;
    std::function<void()> make;  // leaves the window open at its normal size
  } rows[] = {
      {"maximised, the log dragged to 670 high, restored",
       [&] {
         Open();
         maximiseAndDragTheLog();
         dlg_->ShowWindow(SW_RESTORE);
         mt::Pump();
       }},
      {"a start with a layout saved maximised",
       [&] {
         Open();
         maximiseAndDragTheLog();
         dlg_->SendMessage(WM_COMMAND, 32813, 0);  // save the layout
         dlg_->DestroyWindow();
         dlg_.reset();
         App().WriteProfileBinary("ZelvaneDlg", "WindowPlacement", nullptr, 0);
         Open();
       }},
      {"a start with a layout of every size at 32767",
       [&] {
         fs::create_directories(fs::path(path).parent_path());
         std::ofstream(path, std::ios::binary | std::ios::trunc) << EveryPaneDocked(32767);
         Open();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(path);
    r.make();
    ASSERT_TRUE(dlg_ && dlg_->GetSafeHwnd());
    CRect now;
    dlg_->GetWindowRect(&now);
    ASSERT_EQ(now.Size(), normal.Size());
    auto* quotes = dynamic_cast<CQuotesView*>(Panes()->GetPaneView(PM::kQuotes));
    ASSERT_NE(quotes, nullptr);
    ASSERT_TRUE(quotes->IsWindowVisible());
    for (int i = 0; i < 12; ++i) {
      Zelv::Dealcore::CDepthMarketData md;
      md.m_strInstrumentID = "rb26" + std::to_string(10 + i);
      md.m_dPrice = 3500 + i;
      quotes->OnQuote(md);
    }
    mt::Pump();
    const CCellRange seen = quotes->GetUnobstructedNonFixedCellRange(TRUE);
    EXPECT_GE(seen.GetMaxRow() - seen.GetMinRow() + 1, 5) << seen.GetMinRow() << ".." << seen.GetMaxRow();
    dlg_->DestroyWindow();
    dlg_.reset();
    App().WriteProfileBinary("ZelvaneDlg", "WindowPlacement", nullptr, 0);
  }
}

// A start with a layout of every size at 32767 (every pane in a strip of its
// own, the sides in turn, the quotes last): the quotes keep at least their
// least width and height at any size of the window, and a drag of the edge
// of the strip beside them or above them gives them what it takes from the
// strip, which keeps what it shows from then on, and takes it back.
TEST_F(MainWindowTest, AfterALayoutOfEverySizeAt32767ADragBesideTheQuotesMovesRoomToThemAndBack) {
  const WideScreen screen;
  Open();
  const std::string path = static_cast<LPCTSTR>(Panes()->GetDefaultLayoutPath());
  dlg_->DestroyWindow();
  dlg_.reset();
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << EveryPaneDocked(32767);
  auto rectOf = [&](UINT id) { return Panes()->FindPane(id)->GetPaneWindowRect(); };
  const struct {
    const char* what;
    UINT strip;
    XTPDockingPaneDirection side;
    CSize way;  // the way a drag narrows the strip
  } cases[] = {
      {"the strip at their right", PM::kParkedOrders, xtpPaneDockRight, CSize(1, 0)},
      {"the strip above them", PM::kLog, xtpPaneDockTop, CSize(0, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    const int least = Panes()->GetRestMinSize();
    ASSERT_GT(least, CXTPDockingPaneTabbedContainer::kMinSize);
    const std::function<void()> sizes[] = {
        [&] { dlg_->ShowWindow(SW_MAXIMIZE); },
        [&] { dlg_->ShowWindow(SW_RESTORE); },
        [&] { dlg_->SetWindowPos(nullptr, 0, 0, 700, 520, SWP_NOMOVE | SWP_NOZORDER); },
        [&] { dlg_->SetWindowPos(nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER); },
    };
    for (const auto& size : sizes) {
      size();
      mt::Pump();
      EXPECT_GE(rectOf(PM::kQuotes).Width(), least);
      EXPECT_GE(rectOf(PM::kQuotes).Height(), least);
    }
    CXTPDockingPaneTabbedContainer* strip = Panes()->FindPane(c.strip)->GetContainer();
    ASSERT_EQ(strip->GetDirection(), c.side);
    const bool horz = c.way.cx != 0;
    auto along = [horz](const CRect& r) { return horz ? r.Width() : r.Height(); };
    const int quotes = along(rectOf(PM::kQuotes)), shown = along(rectOf(c.strip));
    const int by = (shown - CXTPDockingPaneTabbedContainer::kMinSize) / 2;  // half of what it can give
    ASSERT_GT(by, 10);
    DragSplitter(strip, CSize(c.way.cx * by, c.way.cy * by));
    EXPECT_EQ(along(rectOf(PM::kQuotes)), quotes + by);
    EXPECT_EQ(along(rectOf(c.strip)), shown - by);
    dlg_->ShowWindow(SW_MAXIMIZE);
    mt::Pump();
    EXPECT_EQ(along(rectOf(c.strip)), shown - by);
    dlg_->ShowWindow(SW_RESTORE);
    mt::Pump();
    EXPECT_EQ(along(rectOf(PM::kQuotes)), quotes + by);
    DragSplitter(strip, CSize(-c.way.cx * by, -c.way.cy * by));
    EXPECT_EQ(along(rectOf(PM::kQuotes)), quotes);
    EXPECT_EQ(along(rectOf(c.strip)), shown);
    dlg_->DestroyWindow();
    dlg_.reset();
  }
}

// The order ticket is a pane's window inside the main window, not a dialog:
// Tab and Shift+Tab still move along its fields in their order (wrapping
// there), each field reached selected whole, so the next key replaces it.
TEST_F(MainWindowTest, TabMovesAlongTheOrderTicketsFields) {
  Open();
  Panes()->ShowPane(PM::kOrderTicket);
  mt::Pump();
  auto* ticket = dynamic_cast<COrderTicketView*>(Panes()->GetPaneView(PM::kOrderTicket));
  ASSERT_NE(ticket, nullptr);
  auto field = [&](UINT id) { return ::GetDlgItem(ticket->GetSafeHwnd(), static_cast<int>(id)); };
  using T = COrderTicketView;
  const UINT order[] = {T::IDC_INSTRUMENT, T::IDC_EXCHANGE, T::IDC_DIRECTION, T::IDC_OFFSET,
                        T::IDC_PRICE,      T::IDC_VOLUME,   T::IDC_SEND,      T::IDC_INSTRUMENT};
  ::SetFocus(field(T::IDC_INSTRUMENT));
  for (std::size_t i = 1; i < std::size(order); ++i) {
    SCOPED_TRACE(order[i]);
    mt::Key(VK_TAB);
    mt::Pump();
    EXPECT_EQ(::GetFocus(), field(order[i]));
  }
  ::SetFocus(field(T::IDC_PRICE));
  ::SetWindowText(field(T::IDC_VOLUME), "12");
  mt::Key(VK_TAB);
  mt::Pump();
  ASSERT_EQ(::GetFocus(), field(T::IDC_VOLUME));
  DWORD from = 0, to = 0;
  ::SendMessage(field(T::IDC_VOLUME), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 2u);
  mt::KeyDown(VK_SHIFT);
  mt::Key(VK_TAB);
  mt::KeyUp(VK_SHIFT);
  mt::Pump();
  EXPECT_EQ(::GetFocus(), field(T::IDC_PRICE));
}

// A colour command repaints the order ticket's result box in the new
// scheme inside the command, whether the ticket is docked in the main window
// or floats in a frame of its own.
TEST_F(MainWindowTest, AColourCommandRepaintsTheTicketsResultBoxAtOnceDockedOrFloating) {
  Open();
  CColorFontSetting* s = doc_.GetCfSetting();
  ASSERT_TRUE(s->SetColorScheme(0));
  Panes()->ShowPane(PM::kOrderTicket);
  mt::Pump();
  auto* ticket = dynamic_cast<COrderTicketView*>(Panes()->GetPaneView(PM::kOrderTicket));
  ASSERT_NE(ticket, nullptr);
  EXPECT_FALSE(ticket->SendTicket());  // no instrument: the box says so
  mt::Pump();
  const HWND result = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_RESULT);
  // A pixel of the box beside its text, as its top-level's surface holds it.
  auto probe = [&] {
    RECT r{}, t{};
    const HWND top = ::GetAncestor(result, GA_ROOT);
    ::GetWindowRect(result, &r);
    ::GetWindowRect(top, &t);
    return mt::SurfaceOf(top)->GetPixel(r.right - 3 - t.left, r.bottom - 3 - t.top) & 0xFFFFFF;
  };
  EXPECT_EQ(probe(), s->GetColor(common::kClrPanel) & 0xFFFFFF);
  struct Case {
    const char* where;
    bool floating;
    int scheme;
  };
  for (const Case& c : {Case{"docked", false, 3}, Case{"floating", true, 1}}) {
    SCOPED_TRACE(c.where);
    if (c.floating) {
      ASSERT_TRUE(Panes()->FloatPane(Panes()->FindPane(PM::kOrderTicket), CRect(300, 200, 560, 480)));
      mt::Pump();
      ASSERT_NE(::GetAncestor(result, GA_ROOT), dlg_->GetSafeHwnd());
    }
    dlg_->SendMessage(WM_COMMAND, 4325 + c.scheme, 0);  // no pump: at once
    EXPECT_EQ(probe(), common::BuiltInScheme(c.scheme).colors[common::kClrPanel] & 0xFFFFFF);
  }
}

TEST_F(MainWindowTest, TheStatusBarShowsTheLatestLogLineWithTheLogPaneClosed) {
  Zelv::Plotwork::CFramework framework("MainWindowLog", 2);
  CDurozEvovarDocument fed(nullptr, &framework);
  fed.m_strFolder = folder_.c_str();
  CDurozEvovarScenario scenario(&fed);
  {
    CZelvaneDlg dlg(&scenario);
    ASSERT_TRUE(dlg.Create(161, nullptr));
    dlg.ShowWindow(SW_SHOW);
    PM* panes = dlg.GetPaneManager();
    ASSERT_NE(panes, nullptr);
    if (CXTPDockingPane* log = panes->FindPane(PM::kLog)) panes->DeletePaneView(log);
    ASSERT_EQ(panes->GetPaneView(PM::kLog), nullptr);
    for (const char* line : {"登录成功", "委托 3（m2509）被拒绝：可平仓位不足"}) {
      SCOPED_TRACE(line);
      fed.GetUIMsgDispatch()->PostLog(line);
      EXPECT_TRUE(PumpUntil(fed.GetUIMsgDispatch(), [&] {
        return dlg.GetStatusBar().GetPaneTextById(CCommStatusBar::kPaneLog) == line;
      }, 10));
    }
    dlg.DestroyWindow();
  }
  scenario.ForgetFramework();
  fed.DetachFramework();
}

// The layouts cannot be saved (a file stands where the configuration folder
// goes): the save command and the close say so, and the close still ends.
TEST_F(MainWindowTest, ALayoutThatCannotBeSavedIsToldOnScreen) {
  std::ofstream(folder_ + "config") << "not a folder";
  Open();
  dlg_->SendMessage(WM_COMMAND, 32813, 0);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], "窗口布局未能保存。\n文件夹 " + folder_ + "config/Zelvane/ 无法创建：路径上有同名的文件");
  mt::ModalScript script;
  script.Then([&] {
    boxes_.answer = IDYES;
    dlg_->PostMessage(WM_CLOSE);
  });
  dlg_->ShowWindow(SW_HIDE);
  dlg_->DestroyWindow();
  dlg_ = std::make_unique<CZelvaneDlg>(&scenario_);
  EXPECT_EQ(dlg_->DoModal(), IDCANCEL);
  ASSERT_EQ(boxes_.texts.size(), 3u);
  EXPECT_EQ(boxes_.texts[1], "Quit?");
  EXPECT_EQ(boxes_.texts[2].rfind("列宽布局未能保存。\n文件夹 " + folder_ + "config/Zelvane/ 无法创建", 0), 0u)
      << boxes_.texts[2];
}

}  // namespace
