// zelv-sanitize: asan
// CDialog modal and modeless, and DialogBoxParam: the run, its end, the
// owner's state around it and the thread's PreTranslateMessage inside it.
#include <functional>

#include "dlg_test_util.h"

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

// ---- DialogBoxParam ----

class CScriptApp : public CWinApp {
 public:
  CScriptApp() : CWinApp("DlgTest") {}
  BOOL PreTranslateMessage(MSG* m) override {
    if (m->message == WM_USER + 0x131) {
      taken.push_back(m->wParam);
      return TRUE;
    }
    return CWinApp::PreTranslateMessage(m);
  }
  std::vector<WPARAM> taken;
};

INT_PTR CALLBACK EndOnCommand(HWND h, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    ::EndDialog(h, LOWORD(w) == IDOK ? IDYES : IDNO);
    return TRUE;
  }
  return FALSE;
}

TEST_F(CDialogRun, DialogBoxRunsThreadMessagesThroughThePreTranslateHook) {
  CScriptApp app;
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

}  // namespace
}  // namespace dlgtest
