/*
 * Runs the terminal's main window: it builds the menu, the top and status bars and the docking
 * panes, and paints its own caption with two extra buttons. OnInitDialog sets everything up in
 * order, and a one-second timer then copies connection state, accounts and times from the
 * framework into the bars. Commands and docking notifications are mostly passed to the pane
 * manager, with the pane last right-clicked kept as the target of the pane commands. OnDestroy
 * takes the parts down while the window still exists and stores its placement for the next start.
 */
#include "ZelvaneDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "common/CommCommandBars.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/RealTime/Framework.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "mfc/resource.h"
#include "Paneframe/QuotesView.h"
#include "Paneframe/TradeAssistantDlg.h"
#include "wincompat/Clock.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "xtp/XTPDockingPane.h"

namespace {

constexpr UINT IDM_ABOUTBOX = 16;
constexpr UINT IDS_ABOUTBOX = 101;
constexpr UINT IDR_MAINFRAME = 104;  // the icon and the menu
constexpr UINT IDS_MENUBAR = 60220;
constexpr UINT IDS_VIEW_POPUP = 60413;
constexpr UINT IDS_CLOSE_QUESTION = 60397;
constexpr UINT IDS_SHOW_TABS = 60378;
constexpr UINT IDS_DOCK = 60379;
constexpr UINT IDR_PANE_MENU = 184;
constexpr UINT ID_VIEW_PLACEHOLDER = 32846;
constexpr UINT ID_PANE_DOCKING = 32814, ID_PANE_CLOSE = 32815, ID_PANE_TABS = 32816, ID_PANE_DISPLAY = 32817,
               ID_PANE_CLOSABLE = 32818, ID_PANE_DOCKABLE = 32819, ID_PANE_FLOATABLE = 32820;
// Command 4225, for example, asks for pane 4225 + 55787 = 60012, which is item k = 1 of the list
// below.
constexpr UINT kFirstViewCommand = 4224;  // command c asks for pane c + 55787
// The first scheme command stands for index 0, so the mapped range 4325 to 4344 covers indexes 0
// to 19.
constexpr UINT kFirstSchemeCommand = 4325;
constexpr int kPaneCommandOffset = 55787;
// Hit-test results for the two extra caption buttons. They lie above the standard Windows codes,
// so they cannot be mistaken for a border, the caption or a system button.
constexpr int kHitButton1 = 30, kHitButton2 = 31;
constexpr char kEntryPlacement[] = "WindowPlacement";
// The items of the pane-view popup: k of command 4224 + k and pane 60011 + k.
constexpr int kViewItems[] = {1, 2, 4, 6, 7, 8, 9, 12, 13, 15, 21};

// A hook procedure receives no object pointer, so it finds the dialog through this variable. It is
// null when no dialog is registered.
CZelvaneDlg* g_pMainDlg = nullptr;  // the window the mouse hook serves

// The program's own templates of the window and its top bar, used when no
// resource library has them.
const char kBuiltInMain[] =
    "DIALOG 0, 0, 1024, 680\n"
    "STYLE DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | "
    "WS_CLIPCHILDREN\n"
    "CAPTION \"Zelvane 交易终端\"\n"
    "FONT 9, \"宋体\"\n"
    "UNITS PIXELS\n"
    "BEGIN\nEND\n";
const char kBuiltInTopBar[] =
    "DIALOG 0, 0, 1024, 24\nSTYLE WS_CHILD | WS_CLIPCHILDREN\nFONT 9, \"宋体\"\nUNITS PIXELS\nBEGIN\nEND\n";

// Adds the built-in text only when no template with this number is found, so a resource library's
// own version wins. The length leaves out the terminating zero.
void EnsureTemplate(UINT nID, const char* text) {
  if (::FindResource(nullptr, MAKEINTRESOURCE(nID), RT_DIALOG) == nullptr)
    mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(nID), text,
                     static_cast<DWORD>(std::strlen(text)));
}

// Gives an empty string when the resource is missing; OnInitDialog relies on that to leave out the
// about item.
CString ResString(UINT nID) {
  CString s;
  s.LoadString(nID);
  return s;
}

}  // namespace

IMPLEMENT_DYNAMIC(CZelvaneDlg, CCommResizeDialog)

BEGIN_MESSAGE_MAP(CZelvaneDlg, CCommResizeDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_COMMAND(32813, &CZelvaneDlg::OnSaveLayout)
ON_COMMAND(32845, &CZelvaneDlg::OnOpenLadderManager)
ON_COMMAND(32854, &CZelvaneDlg::OnTradeAssistant)
ON_MESSAGE(XTPWM_DOCKINGPANE_NOTIFY, &CZelvaneDlg::OnDockingPaneNotify)
ON_COMMAND_RANGE(32814, 32820, &CZelvaneDlg::OnPaneCommand)
ON_COMMAND_RANGE(4224, 4324, &CZelvaneDlg::OnShowPaneView)
ON_COMMAND_RANGE(4325, 4344, &CZelvaneDlg::OnColorScheme)
ON_MESSAGE(0x789, &CZelvaneDlg::OnCaptionButtonMsg)
ON_MESSAGE(0x78A, &CZelvaneDlg::OnCaptionButtonMsg)
END_MESSAGE_MAP()

static CColorFontSetting* SettingOfScenario(CDurozEvovarScenario* s) {
  // A free function because the base class constructor needs the setting before m_pScenario is
  // initialised, when the GetDocument member could not be used yet.
  CDurozEvovarDocument* d = s ? s->GetDocument() : nullptr;
  return d ? d->GetCfSetting() : nullptr;
}

// Creates no window yet. The pane manager is made here, but its panes wait for OnInitDialog.
CZelvaneDlg::CZelvaneDlg(CDurozEvovarScenario* pScenario, CWnd* pParent)
    : CCommResizeDialog(IDD, SettingOfScenario(pScenario), pParent),
      m_rcButton1(0, 0, 0, 0),
      m_rcButton2(0, 0, 0, 0),
      m_rcSeparator(0, 0, 0, 0),
      m_pPaneManager(new CZlvDurozEvovarPaneManager(pScenario ? pScenario->GetDocument() : nullptr)),
      m_strSection("ZelvaneDlg"),
      m_pScenario(pScenario) {
  // Both templates must exist before the dialog and its top bar are created from them.
  EnsureTemplate(IDD, kBuiltInMain);
  EnsureTemplate(166, kBuiltInTopBar);
  HINSTANCE res = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_MAINFRAME), RT_GROUP_ICON);
  m_hIcon = ::LoadIcon(res, MAKEINTRESOURCE(IDR_MAINFRAME));
  SetResizeBorder(10);
  SetNcFlags(1);
  // The dialog constructed last becomes the one the mouse hook serves.
  g_pMainDlg = this;
}

// Repeats the essential clean-up for a dialog whose window was never created, where OnDestroy does
// not run. After OnDestroy the pointers are null and these steps do nothing.
CZelvaneDlg::~CZelvaneDlg() {
  StopLogFeed();
  // Cleared only if it still names this dialog, so a newer dialog's registration survives.
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
  if (m_hMouseHook) ::UnhookWindowsHookEx(m_hMouseHook);
  delete m_pPaneManager;
}

CDurozEvovarDocument* CZelvaneDlg::GetDocument() const { return m_pScenario ? m_pScenario->GetDocument() : nullptr; }

void CZelvaneDlg::DoDataExchange(CDataExchange* pDX) { CCommResizeDialog::DoDataExchange(pDX); }

BOOL CZelvaneDlg::OnInitDialog() {
  CCommResizeDialog::OnInitDialog();
  HideSizeGrip();
  const CString about = ResString(IDS_ABOUTBOX);
  // Without the text there would be a blank entry in the system menu, so the separator and the
  // item are both left out.
  if (!about.IsEmpty()) {
    if (CMenu* sys = GetSystemMenu(FALSE)) {
      sys->AppendMenu(MF_SEPARATOR);
      sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  // TRUE sets the large icon and FALSE the small one; both come from the same handle.
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  CDurozEvovarDocument* doc = GetDocument();
  CColorFontSetting* setting = doc ? doc->GetCfSetting() : nullptr;
  if (InitCommandBars(RUNTIME_CLASS(CCommCommandBars))) {
    if (doc) doc->m_pCommandBars = GetCommandBars();
    GetCommandBars()->SetPaintManager(new CCommCommandBarsPaintManager(setting));
    GetCommandBars()->GetCommandBarsOptions()->bShowExpandButtonAlways = 1;
  }
  // Has to follow the command bars, which hold the menu bar, and comes before the top bar is
  // created so that the bar already has its m_pMenuBar.
  CreateMenuBar();

  // A bar that cannot be made skips the placement, the panes, the caption
  // buttons and the hook; the other bar is still made.
  const bool statusBar = m_wndStatusBar.Create(this, 0x56008200, 0xE801) != FALSE;
  if (statusBar) {
    m_wndStatusBar.SetColorFontSeting(setting);
    m_wndStatusBar.Initialize(doc);
    if (CUIMsgDispatch* dispatch = doc ? doc->GetUIMsgDispatch() : nullptr) {
      // The sink gets its bar before it is subscribed, so the first log line already has somewhere
      // to go.
      m_logSink.m_pBar = &m_wndStatusBar;
      dispatch->Subscribe(&m_logSink, {-1});  // log lines only
      // The dispatcher is remembered because StopLogFeed has to unsubscribe from this same object.
      m_pLogFeed = dispatch;
    }
  }
  // Document, framework and colours are handed over before Create, so they are available while the
  // bar's window is being made.
  m_wndCaptialBar.m_pDocument = doc;
  m_wndCaptialBar.m_pFramework = m_pScenario ? m_pScenario->GetFramework() : nullptr;
  m_wndCaptialBar.SetColorFontSeting(setting);
  const bool topBar = m_wndCaptialBar.Create(this, 166, 0x2800, 166) != FALSE;
  if (!statusBar || !topBar) return TRUE;

  LPBYTE data = nullptr;
  UINT bytes = 0;
  if (AfxGetApp() && AfxGetApp()->GetProfileBinary(m_strSection, kEntryPlacement, &data, &bytes)) {
    // A stored block of another size cannot be a WINDOWPLACEMENT and is ignored; the window then
    // keeps the position from its template.
    if (bytes == sizeof(WINDOWPLACEMENT)) {
      WINDOWPLACEMENT wp;
      std::memcpy(&wp, data, sizeof wp);
      RECT work{0, 0, 0, 0};
      ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
      // The monitors may have changed since the placement was saved, so it is fitted to the
      // current work area before use.
      MakePlacementVisible(wp, work);
      SetWindowPlacement(&wp);
    }
  }
  // GetProfileBinary allocates the buffer with new[] and leaves it to the caller. Deleting null is
  // fine when nothing was stored.
  delete[] data;

  m_pPaneManager->Init();
  // The manager is given both bars and its floating setting before CreatePanes, so the panes are
  // created with these in place.
  m_pPaneManager->m_pCaptialBar = &m_wndCaptialBar;
  m_pPaneManager->m_pStatusBar = &m_wndStatusBar;
  m_pPaneManager->m_bAutoFloat = FALSE;
  m_pPaneManager->CreatePanes(doc ? doc->m_hResourceDll : AfxGetResourceHandle(), this,
                              m_pPaneManager->GetDefaultLayoutPath(), 506, 0);
  if (m_pPaneManager->GetSafeHwnd()) {
    m_pPaneManager->HideClient(TRUE);
    m_pPaneManager->SetWindowLock(FALSE);
  }
  LoadCaptionButtons();
  // Limited to this thread, so no module handle is needed and mouse input of other programs does
  // not come through it. It is installed after the panes because the procedure passes each event
  // to the pane manager.
  m_hMouseHook = ::SetWindowsHookEx(WH_MOUSE, &CZelvaneDlg::MouseHookProc, nullptr, ::GetCurrentThreadId());
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  // Fills the bars at once; otherwise they would stay blank until the first timer tick a second
  // later.
  RefreshBars();
  SetTimer(kTimerBars, 1000, nullptr);
  return TRUE;
}

void CZelvaneDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerBars) RefreshBars();
}

// Collects everything from the framework first and then writes it to whichever bars exist. A
// missing framework shows as disconnected, with no accounts.
void CZelvaneDlg::RefreshBars() {
  Zelv::Plotwork::CFramework* fw = m_pScenario ? m_pScenario->GetFramework() : nullptr;
  bool trade = false, market = false;
  std::string accounts;
  if (fw) {
    // Taken before the raw provider pointers are fetched and held to the end of the block. Keep
    // every use of those pointers inside it.
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      if (!p) continue;
      // One provider that is ready or logged in is enough to show trading as connected.
      if (p->GetConnStatus() == Zelv::Dealcore::csReady || p->GetConnStatus() == Zelv::Dealcore::csLoggedIn)
        trade = true;
      const Zelv::Dealcore::CConnectionInfo* info = p->GetConnectionInfo();
      // Without connection details the provider id stands in for the user. A user A1 and a
      // provider 7 without details give the text "A1 7".
      const std::string user = info ? info->m_strUserID : std::to_string(p->GetProviderId());
      if (!user.empty()) accounts += (accounts.empty() ? "" : " ") + user;
    }
    if (Zelv::Dealcore::CMarketDataProvider* md = fw->GetFirstMarketDataProvider())
      market = md->GetConnStatus() == Zelv::Dealcore::csReady || md->GetConnStatus() == Zelv::Dealcore::csLoggedIn;
  }
  if (m_wndStatusBar.GetSafeHwnd()) {
    m_wndStatusBar.SetTradeConnected(trade);
    m_wndStatusBar.SetMarketConnected(market);
    char local[16];
    std::tm tm{};
    wincompat::LocalNow(&tm);
    std::snprintf(local, sizeof local, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The quotes pane may be closed or not yet created, so the lookup can give null; the exchange
    // time is then shown as dashes.
    auto* quotes = m_pPaneManager ? dynamic_cast<CQuotesView*>(m_pPaneManager->GetPaneView(CZlvDurozEvovarPaneManager::kQuotes)) : nullptr;
    const std::string exchange = quotes && !quotes->m_strLastUpdate.empty() ? quotes->m_strLastUpdate : "--:--:--";
    m_wndStatusBar.SetTimes(local, exchange.c_str());
  }
  if (m_wndCaptialBar.GetSafeHwnd()) {
    // The joined text is a temporary that lives to the end of this statement, so the bar must not
    // keep the pointer.
    m_wndCaptialBar.SetAccounts(accounts.empty() ? "" : (std::string("账户 ") + accounts).c_str());
    m_wndCaptialBar.SetState(m_pScenario && m_pScenario->IsRunning() ? "运行中" : "未运行");
  }
}

// Moves and, if needed, shrinks a saved placement so that the whole window lies in the work area.
// With a work area of 1920 by 1040, a 1000 by 700 window saved at (2500, -50) goes to (920, 0).
void CZelvaneDlg::MakePlacementVisible(WINDOWPLACEMENT& wp, const RECT& rcWork) {
  // A window saved as minimized or hidden comes back in its normal state, while a maximized one
  // stays maximized.
  if (wp.showCmd != SW_SHOWMAXIMIZED && wp.showCmd != SW_SHOWNORMAL) wp.showCmd = SW_SHOWNORMAL;
  CRect work(rcWork);
  // Without a work area there is nothing to fit into, so the saved rectangle is kept.
  if (work.IsRectEmpty()) return;
  CRect r(wp.rcNormalPosition);
  // Swaps reversed edges, so that width and height are not negative when they are clamped.
  r.NormalizeRect();
  const int w = std::clamp(static_cast<int>(r.Width()), 200, static_cast<int>(work.Width()));
  const int h = std::clamp(static_cast<int>(r.Height()), 150, static_cast<int>(work.Height()));
  // The right limit is reduced by the width already settled, which is why the size has to be
  // worked out before the position.
  const int x = std::clamp(static_cast<int>(r.left), static_cast<int>(work.left), static_cast<int>(work.right) - w);
  const int y = std::clamp(static_cast<int>(r.top), static_cast<int>(work.top), static_cast<int>(work.bottom) - h);
  wp.rcNormalPosition = CRect(x, y, x + w, y + h);
}

// Loads the menu resource, adapts it and hands it to the command bars. False means that the menu
// or the bars are missing; OnInitDialog carries on without a menu bar.
BOOL CZelvaneDlg::CreateMenuBar() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_MAINFRAME)) return FALSE;
  if (CMenu* fourth = menu.GetSubMenu(3)) {
    CMenu views;
    views.CreatePopupMenu();
    for (int k : kViewItems)
      views.AppendMenu(MF_STRING, kFirstViewCommand + k, ResString(60011 + k));
    // The popup goes in front of the placeholder, which is deleted afterwards; the other order
    // would lose the insertion point. Detach passes the handle to the parent menu, since the local
    // CMenu would otherwise destroy it at the end of the block.
    fourth->InsertMenu(ID_VIEW_PLACEHOLDER, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(views.Detach()),
                       ResString(IDS_VIEW_POPUP));
    fourth->DeleteMenu(ID_VIEW_PLACEHOLDER, MF_BYCOMMAND);
  }
  if (CMenu* first = menu.GetSubMenu(0)) first->DeleteMenu(32850, MF_BYCOMMAND);
  if (CMenu* second = menu.GetSubMenu(1))
    for (UINT id : {32842u, 32844u, 32843u, 32848u}) second->DeleteMenu(id, MF_BYCOMMAND);
  // Removed by position, so it must come after the submenus have been fetched by index: deleting
  // entry 2 moves the fourth menu to index 2.
  menu.DeleteMenu(2, MF_BYPOSITION);
  auto* bars = dynamic_cast<CCommCommandBars*>(GetCommandBars());
  if (!bars) return FALSE;
  CCommMenuBar* bar = bars->SetMenuBar(ResString(IDS_MENUBAR), IDR_MAINFRAME, &menu);
  if (!bar) return FALSE;
  bar->SetFlags(0, 0x1F);
  CDurozEvovarDocument* doc = GetDocument();
  bar->SetColorFontSeting(doc ? doc->GetCfSetting() : nullptr);
  m_wndCaptialBar.m_pMenuBar = bar;
  return TRUE;
}

void CZelvaneDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing. The about command, 16, has none of them set and passes the mask unchanged.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CCommResizeDialog::OnSysCommand(nID, lParam);
}

void CZelvaneDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    // Centres the icon: a 32-pixel icon in a 36-pixel client area starts at (36 - 32 + 1) / 2 = 2.
    dc.DrawIcon((rc.Width() - cx + 1) / 2, (rc.Height() - cy + 1) / 2, m_hIcon);
    return;
  }
  CXTPResizeDialog::OnPaint();
}

HCURSOR CZelvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CZelvaneDlg::OnSize(UINT nType, int cx, int cy) {
  CXTPResizeDialog::OnSize(nType, cx, cy);
  // The bars are placed after the base class has handled the new size, so that they fit the final
  // client area.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
}

// Any answer but Yes keeps the terminal open. The column layout is saved here because the pane
// manager is gone once OnDestroy has run.
void CZelvaneDlg::OnClose() {
  if (AfxMessageBox(IDS_CLOSE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A column layout that cannot be saved is told; the terminal still ends,
  // as asked.
  if (m_pPaneManager && !m_pPaneManager->SaveColXml())
    AfxMessageBox("列宽布局未能保存。\n" + m_pPaneManager->GetSaveError(), MB_OK | MB_ICONEXCLAMATION);
  EndDialog(IDCANCEL);
}

// The bar's window can be missing while the sink is still subscribed, so both the pointer and the
// window are checked.
void CZelvaneDlg::CLastLogSink::OnUILog(const std::string& line) {
  if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->SetLastLog(line.c_str());
}

// Can be called repeatedly, as both OnDestroy and the destructor do: the pointer is cleared after
// the first call.
void CZelvaneDlg::StopLogFeed() {
  if (m_pLogFeed) m_pLogFeed->Unsubscribe(&m_logSink);
  m_pLogFeed = nullptr;
}

// The order matters: log lines stop before the bars go, and the panes are destroyed while their
// parent window still exists.
void CZelvaneDlg::OnDestroy() {
  StopLogFeed();
  if (m_pPaneManager) {
    if (m_pPaneManager->GetSafeHwnd()) m_pPaneManager->DestroyWindow();
    delete m_pPaneManager;
    // Cleared at once, because timer, hook and command handlers test this pointer before they use
    // the panes.
    m_pPaneManager = nullptr;
  }
  // Both point at objects that belonged to the panes just destroyed, so a late pane command must
  // not find them.
  m_pContextPane = nullptr;
  m_pContextContainer = nullptr;
  if (m_hMouseHook) {
    ::UnhookWindowsHookEx(m_hMouseHook);
    m_hMouseHook = nullptr;
  }
  CXTPResizeDialog::OnDestroy();
  WINDOWPLACEMENT wp{};
  // Windows requires the length to be filled in before GetWindowPlacement is called.
  wp.length = sizeof wp;
  if (GetWindowPlacement(&wp) && AfxGetApp())
    AfxGetApp()->WriteProfileBinary(m_strSection, kEntryPlacement, reinterpret_cast<LPBYTE>(&wp), sizeof wp);
}

void CZelvaneDlg::OnSaveLayout() {
  if (m_pPaneManager && !m_pPaneManager->OnSavelayOut(""))
    AfxMessageBox("窗口布局未能保存。\n" + m_pPaneManager->GetSaveError(), MB_OK | MB_ICONEXCLAMATION);
}

void CZelvaneDlg::OnOpenLadderManager() {
  if (m_pPaneManager) m_pPaneManager->OpenLadderManagerDlg();
}

void CZelvaneDlg::OnTradeAssistant() {
  CTradeAssistantDlg dlg(GetDocument(), nullptr);
  dlg.DoModal();
}

// Answers 1 for a notification that was dealt with or needs nothing, and 0 when an action or click
// arrives without usable data. The type behind lParam depends on the notification.
LRESULT CZelvaneDlg::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: {
      auto* pane = dynamic_cast<CZlvDockingPane*>(reinterpret_cast<CXTPDockingPane*>(lParam));
      if (pane && pane->GetView()) pane->GetView()->OnInitShowWindow();
      return 1;
    }
    case XTP_DPN_CLOSEPANE: {
      auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
      if (!pane) return 1;
      // A pane that is gone is not the target of a pane command any more.
      if (pane == m_pContextPane) {
        m_pContextPane = nullptr;
        m_pContextContainer = nullptr;
      }
      // The id is read first because the pane must not be touched after DeletePaneView.
      const UINT id = pane->GetID();
      if (m_pPaneManager) {
        m_pPaneManager->DeletePaneView(pane);
        // Closing a ladder pane changes what an open ladder dialog should list, so that dialog is
        // refreshed after the view has gone.
        if (id == CZlvDurozEvovarPaneManager::kLadder) m_pPaneManager->RefreshOpenLadderDlg(TRUE);
      }
      return 1;
    }
    case XTP_DPN_ACTION: {
      auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      if (!action || !action->pPane) return 0;
      // The pane itself decides whether it accepts the action; bCancel tells the docking library
      // not to carry it out.
      if (auto* pane = dynamic_cast<CZlvDockingPane*>(action->pPane))
        if (pane->IsActionRefused(action->action)) action->bCancel = TRUE;
      return 1;
    }
    case XTP_DPN_CONTEXTMENU: {
      auto* click = reinterpret_cast<XTP_DOCKINGPANE_CLICK*>(lParam);
      // A click on a container without a pane is accepted; only a click with neither is turned
      // away.
      if (!click || (!click->pPane && !click->pContainer)) return 0;
      CPoint pt;
      ::GetCursorPos(&pt);
      ShowPaneContextMenu(click->pPane, click->pContainer, pt.x, pt.y);
      return 1;
    }
    default:
      return 1;
  }
}

// The returned popup belongs to the menu passed in, so the caller must keep that menu alive while
// the popup is shown. Null means the resource or its submenu is missing.
CMenu* CZelvaneDlg::BuildPaneContextMenu(CMenu& menu, CXTPDockingPane* pPane) {
  if (!menu.LoadMenu(IDR_PANE_MENU)) return nullptr;
  CMenu* popup = menu.GetSubMenu(7);
  if (!popup) return nullptr;
  // Without a pane the options count as 0, so the three permission items appear checked and the
  // display item unchecked.
  const DWORD options = pPane ? pPane->GetOptions() : 0;
  if (pPane) {
    CXTPDockingPaneTabbedContainer* c = pPane->GetContainer();
    if (c && c->IsTabbed())
      popup->ModifyMenu(ID_PANE_TABS, MF_BYCOMMAND | MF_STRING, ID_PANE_TABS, ResString(IDS_SHOW_TABS));
    if (pPane->IsFloating())
      popup->ModifyMenu(ID_PANE_DOCKING, MF_BYCOMMAND | MF_STRING, ID_PANE_DOCKING, ResString(IDS_DOCK));
  }
  auto check = [&](UINT id, bool on) { popup->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  // The option bits forbid something while the menu items allow it, so a check mark means that the
  // bit is clear.
  check(ID_PANE_FLOATABLE, !(options & xtpPaneNoFloatable));
  check(ID_PANE_DOCKABLE, !(options & xtpPaneNoDockable));
  check(ID_PANE_CLOSABLE, !(options & xtpPaneNoCloseable));
  check(ID_PANE_DISPLAY, pPane && pPane->GetDisplayFlag());
  return popup;
}

void CZelvaneDlg::ShowPaneContextMenu(CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pContainer, int x,
                                      int y) {
  if (!pPane && !pContainer) return;
  // Stored before the menu opens, because the chosen command arrives in OnPaneCommand with nothing
  // but its number.
  m_pContextPane = pPane;
  m_pContextContainer = pContainer;
  CMenu menu;
  if (CMenu* popup = BuildPaneContextMenu(menu, pPane))
    TracePopMenuEx(GetCommandBars(), popup, TPM_RIGHTBUTTON, CPoint(x, y), this, 0);
}

void CZelvaneDlg::TogglePaneOption(DWORD dwOption) {
  // Exclusive or flips this one bit and leaves the others: a forbidden action becomes allowed and
  // the next call forbids it again.
  if (m_pContextPane) m_pContextPane->SetOptions(m_pContextPane->GetOptions() ^ dwOption);
}

// Acts on the pane remembered by ShowPaneContextMenu. After a click on a bare container there is
// no pane and the command is ignored.
void CZelvaneDlg::OnPaneCommand(UINT nID) {
  CXTPDockingPane* pane = m_pContextPane;
  if (!pane || !m_pPaneManager) return;
  switch (nID) {
    case ID_PANE_DOCKING:
      if (pane->IsFloating()) {
        // The pane is allowed to dock before it is asked to, and floating is forbidden in the same
        // step so that it stays docked. The branch below does the reverse.
        pane->SetOptions((pane->GetOptions() & ~xtpPaneNoDockable) | xtpPaneNoFloatable);
        m_pPaneManager->ToggleDocking(pane);
      } else {
        pane->SetOptions((pane->GetOptions() & ~xtpPaneNoFloatable) | xtpPaneNoDockable);
        m_pPaneManager->FloatPane(pane, pane->GetPaneWindowRect());
      }
      break;
    case ID_PANE_CLOSE:
      pane->SetOptions(pane->GetOptions() & ~xtpPaneNoFloatable);
      // The target is forgotten before the pane is deleted, so nothing triggered by the deletion
      // can reach it through these pointers.
      m_pContextPane = nullptr;
      m_pContextContainer = nullptr;
      m_pPaneManager->DeletePaneView(pane);
      break;
    case ID_PANE_TABS:
      if (CXTPDockingPaneTabbedContainer* c = pane->GetContainer(); c && c->IsTabbed()) {
        // Switches the display flag of the container's panes that are not tabbed themselves, each
        // according to its own present state.
        for (CXTPDockingPane* p : c->GetPanes())
          if (!p->IsTabbed()) p->SetDisplayFlag(!p->GetDisplayFlag());
      }
      m_pPaneManager->RedrawPanes();
      break;
    case ID_PANE_DISPLAY:
      pane->SetDisplayFlag(!pane->GetDisplayFlag());
      break;
    case ID_PANE_CLOSABLE:
      TogglePaneOption(xtpPaneNoCloseable);
      break;
    case ID_PANE_DOCKABLE:
      TogglePaneOption(xtpPaneNoDockable);
      break;
    case ID_PANE_FLOATABLE:
      TogglePaneOption(xtpPaneNoFloatable);
      break;
    default:
      break;
  }
}

void CZelvaneDlg::OnShowPaneView(UINT nID) {
  // The offset turns the command into a pane id: 4226 + 55787 gives 60013.
  if (m_pPaneManager) m_pPaneManager->AddPaneView(nID + kPaneCommandOffset);
}

void CZelvaneDlg::OnColorScheme(UINT nID) {
  CDurozEvovarDocument* doc = GetDocument();
  CColorFontSetting* setting = doc ? doc->GetCfSetting() : nullptr;
  if (!setting) return;
  const int index = static_cast<int>(nID - kFirstSchemeCommand);
  // Choosing the current scheme again would only cost a save and a full repaint.
  if (index == setting->GetSchemeIndex()) return;
  // Kept at once: the next start (even after a crash) comes up in it.
  if (setting->SetColorScheme(index)) doc->SaveColorScheme();
  // Includes the frame and all children, and paints at once, so the caption and the panes change
  // colour together with the client area.
  const UINT redraw = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN;
  RedrawWindow(nullptr, nullptr, redraw);
  // Floating panes are windows of their own, not children: they are
  // painted anew at once as well.
  if (m_pPaneManager && m_pPaneManager->GetSafeHwnd())
    for (CXTPDockingPaneTabbedContainer* c : m_pPaneManager->GetContainers())
      if (CWnd* frame = c->GetFloatingFrame(); frame && frame->GetSafeHwnd())
        frame->RedrawWindow(nullptr, nullptr, redraw);
}

LRESULT CZelvaneDlg::OnCaptionButtonMsg(WPARAM, LPARAM) { return 1; }

// Passes events to the pane manager while there is one. Before the dialog is registered and during
// teardown they go on to the next hook, so mouse input keeps working.
LRESULT CALLBACK CZelvaneDlg::MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (g_pMainDlg && g_pMainDlg->m_pPaneManager)
    return g_pMainDlg->m_pPaneManager->ProcessMouseHook(nCode, wParam, lParam);
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// ---- the caption ----

void CZelvaneDlg::LoadCaptionButtons() {
  // The same colour that DoNcPaint fills the caption band with, so the pictures blend into it.
  // DoNcPaint calls this method again when that colour has changed.
  const COLORREF back = NcColor(17);
  HINSTANCE res = AfxGetResourceHandle();
  m_btnCaption1.LoadPic(res, 210, 211, 212, back);
  m_btnCaption1.SetMsgHandle(this, kCaptionButton1Msg);
  m_btnCaption2.LoadPic(res, 213, 214, 215, back);
  m_btnCaption2.SetMsgHandle(this, kCaptionButton2Msg);
}

// Places the buttons by their distance from the right edge, in window coordinates. At a width of
// 1024 the first spans 816 to 830, the second 850 to 864, and the separator stands at 884.
void CZelvaneDlg::LayoutCaptionButtons(const CRect& rcWindow) {
  const int w = rcWindow.Width();
  const int t = GetCaptionBtnTop();
  m_rcButton1 = CRect(w - 208, t + 8, w - 194, t + 24);
  m_rcButton2 = CRect(w - 174, t + 8, w - 160, t + 24);
  // Has no width on purpose: only its left edge is used, as the position of the separator line.
  m_rcSeparator = CRect(w - 140, t + 8, w - 140, t + 24);
  m_btnCaption1.SetRect(m_rcButton1);
  m_btnCaption2.SetRect(m_rcButton2);
}

LRESULT CZelvaneDlg::DoNcHitTest(CPoint point) {
  const CRect wr = WindowRect();
  // The button rectangles are relative to the window, so the window rectangle is passed along with
  // the point. They are tested before the base class, which would otherwise claim this area.
  if (PtInRect(wr, m_rcButton1, point)) return kHitButton1;
  if (PtInRect(wr, m_rcButton2, point)) return kHitButton2;
  return CCommResizeDialog::DoNcHitTest(point);
}

void CZelvaneDlg::DoNcMouseMove(UINT nHitTest, CPoint point) {
  // Both buttons are set on every move, so the one the mouse has just left loses its highlight
  // without a separate leave event.
  m_btnCaption1.SetState(nHitTest == static_cast<UINT>(kHitButton1) ? 1 : 0, FALSE);
  m_btnCaption2.SetState(nHitTest == static_cast<UINT>(kHitButton2) ? 1 : 0, FALSE);
  m_btnCaption1.Redraw();
  m_btnCaption2.Redraw();
  CCommResizeDialog::DoNcMouseMove(nHitTest, point);
}

// A press on one of the two buttons is handled here and not passed to the base class, which gets
// every other press.
void CZelvaneDlg::DoNcLButtonDown(UINT nHitTest, CPoint point) {
  if (nHitTest == static_cast<UINT>(kHitButton1)) {
    SetPressedPart(4);
    m_btnCaption1.OnLButtonDown();
    m_btnCaption1.Redraw();
    return;
  }
  if (nHitTest == static_cast<UINT>(kHitButton2)) {
    SetPressedPart(3);
    m_btnCaption2.OnLButtonDown();
    m_btnCaption2.Redraw();
    return;
  }
  CCommResizeDialog::DoNcLButtonDown(nHitTest, point);
}

// Must use the same hit codes as the press handler, so that a button pressed there is released
// here.
void CZelvaneDlg::DoNcLbuttonUp(UINT nHitTest, CPoint point) {
  if (nHitTest == static_cast<UINT>(kHitButton1)) {
    m_btnCaption1.OnLButtonUp();
    m_btnCaption1.Redraw();
    return;
  }
  if (nHitTest == static_cast<UINT>(kHitButton2)) {
    m_btnCaption2.OnLButtonUp();
    m_btnCaption2.Redraw();
    return;
  }
  CCommResizeDialog::DoNcLbuttonUp(nHitTest, point);
}

// Paints in layers: frame, border strips, caption band, then icon, title and buttons on top. A
// later layer covers an earlier one, so the order has to be kept.
void CZelvaneDlg::DoNcPaint(CWnd* pWnd) {
  if (!m_pColorFontSetting) return;
  const DWORD style = GetStyle();
  // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with just a
  // border has one of them and no caption.
  if ((style & WS_CAPTION) != WS_CAPTION) return;
  CDC* dc = GetNcDC();
  if (!dc) return;
  // Paired with RestoreDC at the end, which undoes the text colour and background mode for the
  // next user of this device context.
  const int saved = dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  CRect wr, cr;
  GetWindowRect(&wr);
  GetClientRect(&cr);
  const int w = wr.Width(), h = wr.Height();
  // The client area is taken as centred horizontally: a window 1024 wide with a client width of
  // 1008 has 8 pixels on each side.
  const int side = (w - cr.Width()) / 2;
  const int bottom = (h - cr.Height()) / 2;
  const int caption = GetCaptionHeight();
  {
    CBrush frame(NcColor(29));
    dc->FrameRect(CRect(0, 0, w, h), &frame);
  }
  dc->FillSolidRect(CRect(1, 1, 1 + side, h - 1), NcColor(16));
  dc->FillSolidRect(CRect(w - 1 - side, 1, w - 1, h - 1), NcColor(16));
  dc->FillSolidRect(CRect(1, h - 1 - bottom, w - 1, h - 1), NcColor(16));
  // Comes after the side strips, because it runs the full width and covers their upper ends.
  dc->FillSolidRect(CRect(1, 1, w - 1, 1 + caption), NcColor(17));
  const int sx = ::GetSystemMetrics(SM_CXSMICON), sy = ::GetSystemMetrics(SM_CYSMICON);
  const int margin = GetCaptionMargin();
  if (m_hIcon) ::DrawIconEx(dc->GetSafeHdc(), margin + 20, (caption - sy) / 2 + 1, m_hIcon, sx, sy, 0, nullptr, DI_NORMAL);
  CString title;
  GetWindowText(title);
  if (!title.IsEmpty()) {
    CFont* font = m_pColorFontSetting->GetFont(4);
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetTextColor(NcColor(14));
    const CSize ext = dc->GetTextExtent(title);
    // With a 16-pixel icon starting at margin + 20, the text starts at margin + 41, which leaves a
    // gap of 5 pixels.
    const int x = margin + 25 + sx;
    const int y = (caption - ext.cy) / 2 + 1;
    dc->TextOut(x, y, title);
    // The font belongs to the colour setting, so it is taken out of the device context once the
    // title is drawn.
    if (old) dc->SelectObject(old);
  }
  if (style & WS_MAXIMIZEBOX) DrawMaxButton(dc);
  DrawCloseButton(dc);
  if (style & WS_MINIMIZEBOX) DrawMinButton(dc);
  // The buttons' images are composed over the caption band's colour: in
  // another scheme they are composed anew over its own.
  const COLORREF band = NcColor(17);
  // A picture without a size is not counted as stale, so one that failed to load is not loaded
  // again on every paint.
  auto stale = [band](const CPngStateImage& b) { return b.GetImageSize().cx > 0 && b.GetBackColor() != band; };
  if (stale(m_btnCaption1) || stale(m_btnCaption2)) LoadCaptionButtons();
  m_btnCaption2.Draw(dc);
  m_btnCaption1.Draw(dc);
  {
    // The pen lives only in this block, so the old one is selected back before it is destroyed.
    CPen pen(PS_SOLID, 2, NcColor(19));
    CPen* old = dc->SelectObject(&pen);
    const int t = GetCaptionBtnTop();
    dc->MoveTo(m_rcSeparator.left, t + 10);
    dc->LineTo(m_rcSeparator.left, t + 22);
    dc->SelectObject(old);
  }
  dc->RestoreDC(saved);
}
