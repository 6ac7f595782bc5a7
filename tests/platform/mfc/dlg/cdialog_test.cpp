// zelv-sanitize: asan
// CDialog modal and modeless, and DialogBoxParam: the run, its end, the
// owner's state around it and the thread's PreTranslateMessage inside it;
// the routing of a dialog's commands (owner, application), the exit command
// and the help command with F1; a dialog's focus after a box over it.
#include <functional>

#include "dlg_test_util.h"
#include "mfc/afxctl_bars.h"
#include "mfc/png.h"

namespace dlgtest {
namespace {

class CDialogRun : public DlgTest {
 protected:
  void SetUp() override {
    DlgTest::SetUp();
    AddDialog(200,
              "DIALOG 20, 20, 200, 100\n"
              "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
              "CAPTION \"登录\"\n"
              "FONT 9, \"宋体\"\n"
              "BEGIN\n"
              "  EDITTEXT 10, 8, 8, 100, 12\n"
              "  DEFPUSHBUTTON \"确定\", IDOK, 100, 80, 40, 14\n"
              "  PUSHBUTTON \"取消\", IDCANCEL, 150, 80, 40, 14\n"
              "END\n");
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    DlgTest::TearDown();
  }
};

class CLoginDlg : public CDialog {
 public:
  CLoginDlg(CWnd* parent, HWND owner) : CDialog(200, parent), owner_(owner) {}
  BOOL OnInitDialog() override {
    ++inits;
    CDialog::OnInitDialog();
    if (endInInit) EndDialog(endInInit);
    return TRUE;
  }
  void OnOK() override {
    ++oks;
    CDialog::OnOK();
  }
  afx_msg void OnDestroy() {
    ownerEnabledAtDestroy = owner_ && ::IsWindowEnabled(owner_);
    CDialog::OnDestroy();
  }
  afx_msg void OnShowWindow(BOOL show, UINT status) {
    shows += show ? 1 : 0;
    CDialog::OnShowWindow(show, status);
  }
  int shows = 0;
  int inits = 0;
  int oks = 0;
  int endInInit = 0;
  bool ownerEnabledAtDestroy = false;

 private:
  HWND owner_;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
  ON_WM_DESTROY()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

TEST_F(CDialogRun, DoModalEndsByEnterEscapeOrCloseAndGivesTheOwnerBack) {
  HWND ownerWnd = MakeOwner();
  ::SetActiveWindow(ownerWnd);
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    INT_PTR result;
    int oks;
  };
  const Case cases[] = {
      {"enter", [](HWND) { mt::Key(VK_RETURN); }, IDOK, 1},
      {"escape", [](HWND) { mt::Key(VK_ESCAPE); }, IDCANCEL, 0},
      {"close", [](HWND dlg) { ::PostMessage(dlg, WM_CLOSE, 0, 0); }, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLoginDlg dlg(CWnd::FromHandle(ownerWnd), ownerWnd);
    bool ownerDisabled = false, shown = false;
    HWND focus = nullptr, edit = nullptr;
    mt::ModalScript script;
    script.Then([&] {
      ownerDisabled = !::IsWindowEnabled(ownerWnd);
      shown = dlg.IsWindowVisible() != FALSE;
      focus = ::GetFocus();
      edit = dlg.GetDlgItem(10)->GetSafeHwnd();
      c.act(dlg.m_hWnd);
    });
    EXPECT_EQ(c.result, dlg.DoModal());
    EXPECT_EQ(0, script.Failures());
    EXPECT_EQ(0u, script.StepsLeft());
    EXPECT_EQ(1, dlg.inits);
    EXPECT_EQ(c.oks, dlg.oks);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(shown);
    EXPECT_EQ(edit, focus);
    EXPECT_TRUE(dlg.ownerEnabledAtDestroy);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_TRUE(::IsWindowEnabled(ownerWnd));
    EXPECT_EQ(ownerWnd, ::GetActiveWindow());
    EXPECT_EQ(1u, mt::TopLevels().size());  // the owner alone
  }
}

TEST_F(CDialogRun, EndDialogInOnInitDialogNeverShowsTheDialog) {
  HWND ownerWnd = MakeOwner();
  CLoginDlg dlg(CWnd::FromHandle(ownerWnd), ownerWnd);
  dlg.endInInit = IDNO;
  mt::ModalScript script;  // nothing scripted: the loop never idles
  EXPECT_EQ(IDNO, dlg.DoModal());
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ(1, dlg.inits);
  EXPECT_EQ(0, dlg.shows);
  EXPECT_TRUE(::IsWindowEnabled(ownerWnd));
}

TEST_F(CDialogRun, DoModalWithoutItsTemplateOrWithAnEmptyScript) {
  CDialog missing(999);
  EXPECT_EQ(-1, missing.DoModal());
  std::vector<std::string> failures;
  mt::ModalScript empty([&](const char* what) { failures.push_back(what); });
  CLoginDlg dlg(nullptr, nullptr);
  EXPECT_EQ(-1, dlg.DoModal());
  EXPECT_EQ(1u, failures.size());
  EXPECT_TRUE(mt::TopLevels().empty());
}

TEST_F(CDialogRun, ModelessDialogNavigatesThroughTheThreadPump) {
  HWND ownerWnd = MakeOwner();
  CLoginDlg dlg(nullptr, ownerWnd);
  ASSERT_TRUE(dlg.Create(200, CWnd::FromHandle(ownerWnd)));
  EXPECT_EQ(ownerWnd, ::GetWindow(dlg.m_hWnd, GW_OWNER));
  EXPECT_EQ(1, dlg.inits);
  dlg.ShowWindow(SW_SHOW);
  mt::Pump();
  // Tab through the framework's PreTranslateMessage, which hands input to
  // the dialog manager.
  HWND edit = dlg.GetDlgItem(10)->GetSafeHwnd();
  ::SetFocus(edit);
  mt::Key(VK_TAB);
  mt::Pump();
  EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetSafeHwnd(), ::GetFocus());
  mt::Key(VK_RETURN);
  mt::Pump();
  EXPECT_EQ(1, dlg.oks);
  EXPECT_FALSE(dlg.IsWindowVisible());  // EndDialog of a modeless dialog hides it
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  dlg.DestroyWindow();
}

// ---- command routing ----

// Who took a command, in order.
std::vector<std::string>& Took() {
  static std::vector<std::string> took;
  return took;
}

// The main window (and the owner of the dialog below): a dialog of its own
// whose close only says it was asked.
class CMainDlg : public CDialog {
 public:
  CMainDlg() : CDialog(201) {}
  afx_msg void OnClose() { Took().push_back("main closes"); }
  afx_msg void OnMine() { Took().push_back("main"); }
  afx_msg void OnOther() { Took().push_back("main: not routed"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
  ON_WM_CLOSE()
  ON_COMMAND(0x8101, &CMainDlg::OnMine)
  ON_CONTROL(EN_CHANGE, 0x8103, &CMainDlg::OnOther)
  ON_COMMAND(0xF100, &CMainDlg::OnOther)
  ON_COMMAND(0x0105, &CMainDlg::OnOther)
END_MESSAGE_MAP()

class COwnedDlg : public CDialog {
 public:
  explicit COwnedDlg(CWnd* owner) : CDialog(200, owner) {}
  afx_msg void OnMine() { Took().push_back("dialog"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnedDlg, CDialog)
  ON_COMMAND(0x8100, &COwnedDlg::OnMine)
END_MESSAGE_MAP()

// The application maps one command of its own and the help command to the
// base's help handler; the exit command is its base map's.
// With modalBoxes its boxes are modal dialogs of the core (template 202),
// owned as the application's boxes are, as the terminal's are.
class CRoutingApp : public CWinApp {
 public:
  CRoutingApp() : CWinApp("Routing") {}
  afx_msg void OnMine() { Took().push_back("app"); }
  afx_msg void OnOther() { Took().push_back("app: not routed"); }
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT help) override {
    if (!modalBoxes) return CWinApp::DoMessageBox(prompt, type, help);
    CDialog box(202, CWnd::GetSafeOwner());
    return static_cast<int>(box.DoModal());
  }
  bool modalBoxes = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRoutingApp, CWinApp)
  ON_COMMAND(0x8102, &CRoutingApp::OnMine)
  ON_CONTROL(EN_CHANGE, 0x8103, &CRoutingApp::OnOther)
  ON_COMMAND(0xF100, &CRoutingApp::OnOther)
  ON_COMMAND(0x0105, &CRoutingApp::OnOther)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

class BoxLog : public mfc::MessageBoxSink {
 public:
  BoxLog() : prev_(mfc::SetMessageBoxSink(this)) {}
  ~BoxLog() override { mfc::SetMessageBoxSink(prev_); }
  int Show(HWND owner, LPCSTR text, LPCSTR, UINT) override {
    owners.push_back(owner);
    texts.emplace_back(text ? text : "");
    return IDOK;
  }
  std::vector<HWND> owners;
  std::vector<std::string> texts;

 private:
  mfc::MessageBoxSink* prev_;
};

class CommandRouting : public CDialogRun {
 protected:
  void SetUp() override {
    CDialogRun::SetUp();
    AddDialog(201,
              "DIALOG 0, 0, 300, 200\nSTYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\nCAPTION \"主窗口\"\n"
              "BEGIN\nEND\n");
    AddDialog(202,
              "DIALOG 60, 60, 120, 50\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\nCAPTION \"提示\"\n"
              "BEGIN\n  DEFPUSHBUTTON \"确定\", IDOK, 40, 28, 40, 14\nEND\n");
    AddDialog(203,
              "DIALOG 30, 30, 200, 100\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
              "CAPTION \"下单\"\nFONT 9, \"宋体\"\nBEGIN\n"
              "  EDITTEXT 10, 8, 8, 100, 12\n  EDITTEXT 11, 8, 26, 100, 12\n"
              "  DEFPUSHBUTTON \"确定\", IDOK, 100, 80, 40, 14\n  PUSHBUTTON \"取消\", IDCANCEL, 150, 80, 40, 14\n"
              "END\n");
    Took().clear();
    ASSERT_TRUE(main_.Create(201, nullptr));
    app_.m_pMainWnd = &main_;
    ASSERT_TRUE(dlg_.Create(200, &main_));
    dlg_.ShowWindow(SW_SHOW);
    mt::Pump();
  }
  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    dlg_.DestroyWindow();
    main_.DestroyWindow();
    CDialogRun::TearDown();
  }
  CRoutingApp app_;
  CMainDlg main_;
  COwnedDlg dlg_{&main_};
};

// A dialog's command that its map does not take goes to its owner, then to
// the application; a control's notification, an id below 0x8000 and a
// system command stop at the dialog, however the others map them.
TEST_F(CommandRouting, ADialogsCommandGoesToItsOwnerThenToTheApplication) {
  const HWND edit = dlg_.GetDlgItem(10)->GetSafeHwnd();
  const struct {
    const char* what;
    WPARAM wParam;
    HWND from;
    std::vector<std::string> took;
  } cases[] = {
      {"the dialog's own", 0x8100, nullptr, {"dialog"}},
      {"the owner's", 0x8101, nullptr, {"main"}},
      {"the application's", 0x8102, nullptr, {"app"}},
      {"a control notification", MAKEWPARAM(0x8103, EN_CHANGE), edit, {}},
      {"a system command", 0xF100, nullptr, {}},
      {"an id below 0x8000", 0x0105, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Took().clear();
    dlg_.SendMessage(WM_COMMAND, c.wParam, reinterpret_cast<LPARAM>(c.from));
    EXPECT_EQ(c.took, Took());
  }
}

// The exit command closes the main window as its close box does: WM_CLOSE,
// once, whatever window of the program it came to.
TEST_F(CommandRouting, TheExitCommandClosesTheMainWindowAsItsCloseBoxDoes) {
  mt::MessageLog log;
  log.Watch(main_.GetSafeHwnd());
  log.Only({WM_CLOSE});
  const struct {
    const char* what;
    HWND to;
    UINT msg;
    WPARAM wParam;
  } cases[] = {
      {"the close box", main_.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE},
      {"exit in the main window", main_.GetSafeHwnd(), WM_COMMAND, ID_APP_EXIT},
      {"exit in an owned dialog", dlg_.GetSafeHwnd(), WM_COMMAND, ID_APP_EXIT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Took().clear();
    log.Clear();
    ::SendMessage(c.to, c.msg, c.wParam, 0);
    EXPECT_EQ(std::vector<std::string>{"main closes"}, Took());
    EXPECT_EQ(std::vector<UINT>{WM_CLOSE}, log.Messages());
  }
}

// The help command, and F1 in any window of the program, reach the help
// handler the application maps: with no help file it says so in a box
// owned by the main window's window active then (its dialog, or itself).
TEST_F(CommandRouting, TheHelpCommandAndF1ShowTheNoHelpBoxOwnedByTheActiveWindowOfTheMainWindow) {
  const struct {
    const char* what;
    std::function<void()> ask;
    HWND owner;
  } cases[] = {
      {"the command in the owned dialog", [&] { dlg_.SendMessage(WM_COMMAND, ID_HELP); }, dlg_.GetSafeHwnd()},
      {"F1 in the owned dialog's edit", [&] {
         ::SetFocus(dlg_.GetDlgItem(10)->GetSafeHwnd());
         mt::Key(VK_F1);
       }, dlg_.GetSafeHwnd()},
      {"F1 in the main window", [&] {
         ::SetActiveWindow(main_.GetSafeHwnd());
         ::SetFocus(main_.GetSafeHwnd());
         mt::Key(VK_F1);
       }, main_.GetSafeHwnd()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoxLog boxes;
    c.ask();
    mt::Pump();
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", boxes.texts[0]);
    EXPECT_EQ(c.owner, boxes.owners[0]);
  }
  // F1 with Shift, Ctrl or Alt held is no help command.
  for (const int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    SCOPED_TRACE(modifier);
    BoxLog boxes;
    ::SetFocus(dlg_.GetDlgItem(10)->GetSafeHwnd());
    KeyWith(modifier, VK_F1);
    mt::Pump();
    EXPECT_TRUE(boxes.texts.empty());
  }
}

// Before there is a main window (a login dialog the program shows first),
// F1 in a dialog of no owner reaches the same help handler, and the box is
// owned by that dialog.
TEST_F(CommandRouting, BeforeThereIsAMainWindowF1InADialogShowsTheNoHelpBoxOwnedByIt) {
  app_.m_pMainWnd = nullptr;
  COwnedDlg login(nullptr);
  ASSERT_TRUE(login.Create(200, nullptr));
  ASSERT_EQ(nullptr, ::GetWindow(login.GetSafeHwnd(), GW_OWNER));
  login.ShowWindow(SW_SHOW);
  ::SetActiveWindow(login.GetSafeHwnd());
  ::SetFocus(login.GetDlgItem(10)->GetSafeHwnd());
  BoxLog boxes;
  mt::Key(VK_F1);
  mt::Pump();
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", boxes.texts[0]);
  EXPECT_EQ(login.GetSafeHwnd(), boxes.owners[0]);
  login.DestroyWindow();
}

// A box over a modal dialog of the main window (one the dialog opens itself,
// the help box of F1, the application's message box) is owned by that
// dialog; once it is closed the dialog is active again with the focus on the
// control that had it (not its first one): a typed key lands there and
// Escape still ends the dialog.
TEST_F(CommandRouting, AfterABoxOverADialogItsFocusIsBackAndEscapeStillEndsIt) {
  app_.modalBoxes = true;
  const struct {
    const char* what;
    std::function<void(CDialog&)> show;
  } cases[] = {
      {"a modal box of the dialog", [](CDialog& dlg) {
         CDialog box(202, &dlg);
         box.DoModal();
       }},
      {"the help box of F1", [](CDialog&) {
         mt::Key(VK_F1);
         mt::Pump();
       }},
      {"the application's message box", [](CDialog&) { AfxMessageBox("已保存"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDialog ticket(203, &main_);
    HWND shown = nullptr, second = nullptr, boxOwner = nullptr, focus = nullptr, active = nullptr;
    char typed[16] = {};
    mt::ModalScript script;
    script
        .Then([&] {
          shown = ticket.GetSafeHwnd();
          second = ::GetDlgItem(shown, 11);
          ::SetFocus(second);
          c.show(ticket);
          focus = ::GetFocus();
          active = ::GetActiveWindow();
          mt::Char('7');
          mt::Pump();
          ::GetWindowText(second, typed, sizeof typed);
          mt::Key(VK_ESCAPE);
        })
        .Then([&] {  // inside the box's loop
          boxOwner = ::GetWindow(::GetActiveWindow(), GW_OWNER);
          mt::Key(VK_RETURN);
        });
    EXPECT_EQ(IDCANCEL, ticket.DoModal());
    EXPECT_EQ(0, script.Failures());
    EXPECT_EQ(0u, script.StepsLeft()) << "no box came";
    EXPECT_EQ(shown, boxOwner);
    EXPECT_EQ(second, focus);
    EXPECT_EQ(shown, active);
    EXPECT_STREQ("7", typed);
  }
}

// ---- DialogBoxParam ----

INT_PTR CALLBACK EndOnCommand(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    ::EndDialog(h, LOWORD(w) == IDOK ? IDYES : IDNO);
    return TRUE;
  }
  return FALSE;
}

TEST_F(CDialogRun, DialogBoxRunsThreadMessagesThroughThePreTranslateHook) {
  CRecordingApp app;
  HWND ownerWnd = MakeOwner();
  mt::MessageLog idle;
  idle.Watch(ownerWnd);
  idle.Only({WM_ENTERIDLE});
  bool ownerDisabled = false;
  mt::ModalScript script;
  script.Then([&] {
    ownerDisabled = !::IsWindowEnabled(ownerWnd);
    ::PostThreadMessage(::GetCurrentThreadId(), WM_USER + 0x131, 77, 0);
  });
  script.Then([&] { mt::Key(VK_RETURN); });
  EXPECT_EQ(IDYES, DialogBoxParam(module_, MAKEINTRESOURCE(200), ownerWnd, EndOnCommand, 0));
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ(std::vector<WPARAM>{77}, app.taken);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(::IsWindowEnabled(ownerWnd));
  ASSERT_FALSE(idle.Entries().empty());
  EXPECT_EQ(static_cast<WPARAM>(MSGF_DIALOGBOX), idle.Entries()[0].wParam);
  EXPECT_EQ(1u, mt::TopLevels().size());
}


// ---- dialog bars and the look of real controls ----

TEST_F(CDialogRun, ADialogBarIsItsTemplateAsAChildWhoseControlsJoinTheParent) {
  AddDialog(166,
            "DIALOG 0, 0, 200, 20\n"
            "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
            "FONT 9, \"宋体\"\n"
            "BEGIN\n"
            "  EDITTEXT 1001, 4, 4, 60, 12\n"
            "  PUSHBUTTON \"查询\", 1002, 70, 3, 40, 14\n"
            "END\n");
  CLoginDlg host(nullptr, nullptr);
  ASSERT_TRUE(host.Create(200, nullptr));
  host.ShowWindow(SW_SHOW);
  CDialogBar bar;
  ASSERT_TRUE(bar.Create(&host, 166, CBRS_TOP, 166));
  EXPECT_EQ(&bar, CWnd::FromHandlePermanent(bar.m_hWnd));
  EXPECT_EQ(host.m_hWnd, ::GetParent(bar.m_hWnd));
  EXPECT_EQ(166, bar.GetDlgCtrlID());
  const DWORD st = bar.GetStyle();
  EXPECT_TRUE(st & WS_CHILD);
  EXPECT_FALSE(st & (WS_POPUP | WS_CAPTION | WS_SYSMENU));
  EXPECT_TRUE(bar.GetExStyle() & WS_EX_CONTROLPARENT);
  HWND edit = ::GetDlgItem(bar.m_hWnd, 1001), find = ::GetDlgItem(bar.m_hWnd, 1002);
  ASSERT_TRUE(edit && find);
  EXPECT_EQ(::SendMessage(bar.m_hWnd, WM_GETFONT, 0, 0), ::SendMessage(find, WM_GETFONT, 0, 0));
  // Tab from the host's Cancel button goes into the bar (it came last, so it is on top).
  ::SetFocus(host.GetDlgItem(IDCANCEL)->m_hWnd);
  mt::Key(VK_TAB);
  mt::Pump();
  EXPECT_EQ(edit, ::GetFocus());
  // A missing template makes no bar.
  CDialogBar none;
  EXPECT_FALSE(none.Create(&host, 999, CBRS_TOP, 167));
  bar.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(CDialogRun, RealControlsPaintOnTheDialogFace) {
  mfc::SetBoxFontEverywhere(false);  // the real faces, for people to look at
  AddDialog(201,
            "DIALOG 10, 10, 220, 110\n"
            "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\n"
            "CAPTION \"下单\"\n"
            "FONT 9, \"宋体\"\n"
            "BEGIN\n"
            "  GROUPBOX \"委托\", -1, 6, 4, 208, 58\n"
            "  LTEXT \"合约(&C):\", -1, 14, 18, 40, 8\n"
            "  EDITTEXT 10, 56, 16, 80, 12, ES_AUTOHSCROLL\n"
            "  AUTORADIOBUTTON \"买入\", 20, 14, 36, 40, 10, WS_GROUP\n"
            "  AUTORADIOBUTTON \"卖出\", 21, 60, 36, 40, 10\n"
            "  AUTOCHECKBOX \"平今\", 22, 110, 36, 40, 10\n"
            "  DEFPUSHBUTTON \"确定\", IDOK, 110, 88, 50, 14\n"
            "  PUSHBUTTON \"取消\", IDCANCEL, 164, 88, 50, 14\n"
            "END\n");
  CDialog dlg(201);
  ASSERT_TRUE(dlg.Create(201, nullptr));
  dlg.SetDlgItemText(10, "rb2410");
  dlg.CheckRadioButton(20, 21, 20);
  mt::Pump();
  auto surface = mt::SurfaceOf(dlg.m_hWnd);
  ASSERT_TRUE(surface);
  EXPECT_TRUE(mfc::WritePng(*surface, Beside("dialog_controls.png")));
  // Below the group box and left of the buttons: the dialog's face.
  POINT blank{20, 150};
  ::MapWindowPoints(dlg.m_hWnd, nullptr, &blank, 1);
  RECT w;
  ::GetWindowRect(dlg.m_hWnd, &w);
  EXPECT_EQ(::GetSysColor(COLOR_3DFACE) & 0xFFFFFF, surface->GetPixel(blank.x - w.left, blank.y - w.top) & 0xFFFFFF);
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace dlgtest
