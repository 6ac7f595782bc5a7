// The presenter on a real X server (run by run_on_xvfb.sh): core windows on
// screen, real pointer and keyboard input through xdotool, native edits
// with Chinese text, a modal dialog that keeps the loop flowing, and
// screenshots taken as the display shows them (kept under the build folder).
#include <sys/epoll.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "asyncsock/EventLoop.h"
#include "mfc/afxctl.h"
#include "mfc/afxdlg.h"
#include "screen_util.h"

namespace {

using namespace screentest;


TEST_F(Screen, CoreWindowWithButtonAndEditIsShownClickedTypedIntoAndOnScreen) {
  HWND top = MakeTop("Zelvane", 100, 80, 360, 220);
  ASSERT_NE(nullptr, top);
  HWND button = MakeChild("Button", Utf8ToGbk("确定"), BS_PUSHBUTTON, 20, 20, 120, 32, top, 1);
  HWND edit = MakeChild("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 20, 80, 220, 24, top, 2);
  ASSERT_TRUE(button && edit);
  wxhost::Flush();
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditShown(edit); }));

  // The click comes from the X server and reaches the core button.
  const RECT b = ScreenRect(button);
  ASSERT_TRUE(ClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return !CodesFrom(button).empty(); }));
  EXPECT_EQ(std::vector<UINT>{BN_CLICKED}, CodesFrom(button));

  // Chinese text typed on the keyboard reaches the core edit through its
  // own processing, and EN_CHANGE finds the GBK bytes there.
  const RECT e = ScreenRect(edit);
  ASSERT_TRUE(ClickAt(e.left + 10, (e.top + e.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == edit; }));
  ASSERT_TRUE(Type("中文a"));
  const std::string typed = Utf8ToGbk("中文a");
  ASSERT_TRUE(WaitFor([&] { return !Notes().empty() && Notes().back().text == typed; }))
      << "edit holds: " << wincompat::GbkToUtf8(Notes().empty() ? "" : Notes().back().text);
  std::vector<UINT> codes = CodesFrom(edit);
  std::vector<UINT> changes;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == EN_CHANGE) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(static_cast<UINT>(EN_UPDATE), codes[i - 1]);  // EN_UPDATE, then EN_CHANGE
      changes.push_back(codes[i]);
    }
  EXPECT_EQ(3u, changes.size());  // one per character
  EXPECT_EQ("中文a", wxhost::NativeEditText(edit));

  // Text an input method commits into the field goes to the core too, and
  // the field follows the core when the core refuses (here: the limit).
  ASSERT_TRUE(wxhost::CommitToNativeEdit(edit, "市场"));
  ASSERT_TRUE(WaitFor([&] { return Notes().back().text == Utf8ToGbk("中文a市场"); }));
  EXPECT_EQ("中文a市场", wxhost::NativeEditText(edit));
  ::SendMessage(edit, EM_SETLIMITTEXT, 9, 0);
  Notes().clear();
  ASSERT_TRUE(wxhost::CommitToNativeEdit(edit, "价格"));
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditText(edit) == "中文a市场"; }));
  wxhost::RunFor(50);
  EXPECT_EQ("中文a市场", wxhost::NativeEditText(edit));
  EXPECT_EQ(Utf8ToGbk("中文a市场"), TextOf(edit));

  // The screen shows the core's pixels: the whole window but the native
  // field equals the core surface, and the background is the class colour.
  auto shot = Shot("core_window_button_edit");
  ASSERT_NE(nullptr, shot);
  auto surface = mfc::testing::SurfaceOf(top);
  ASSERT_NE(nullptr, surface);
  const RECT w = ScreenRect(top);
  EXPECT_EQ(0, Differ(*shot, *surface, w, &e));  // all but the native field
  EXPECT_EQ(mfc::ColorRefToRgb(kBack), At(*shot, b.right + 20, b.top + 5));
  EXPECT_EQ(mfc::ColorRefToRgb(::GetSysColor(COLOR_BTNFACE)), At(*shot, b.left + 5, b.bottom - 6));
  // Inside the field the text is drawn: some dark pixels.
  int dark = 0;
  for (int y = e.top + 2; y < e.bottom - 2; ++y)
    for (int x = e.left + 2; x < e.left + 60; ++x) dark += (At(*shot, x, y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 10);
}

TEST_F(Screen, NativeEditTwentyPixelsHighAndHiddenWhenItsCoreParentClipsIt) {
  HWND top = MakeTop("Small edits", 150, 120, 360, 200);
  HWND panel = MakeChild("Static", "", 0, 10, 40, 300, 100, top, 5);
  HWND edit = MakeChild("Edit", "", ES_AUTOHSCROLL, 10, 10, 200, 20, panel, 6);
  wxhost::Flush();
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditShown(edit); }));
  EXPECT_EQ(20, wxhost::NativeEditHeight(edit));
  // A subclass that refuses digits: the native field never shows what the
  // core's processing refused, because every key goes through the core first.
  static WNDPROC base = nullptr;
  base = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CHAR && w >= '0' && w <= '9') return 0;
        return ::CallWindowProc(base, h, m, w, l);
      })));
  ::SetFocus(edit);
  ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == edit; }));
  const RECT e = ScreenRect(edit);
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(e.left + 5), std::to_string(e.top + 5)}));
  ASSERT_TRUE(Type("A1b2c"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(edit) == "Abc"; })) << "edit holds: " << TextOf(edit);
  wxhost::RunFor(50);
  EXPECT_EQ("Abc", TextOf(edit));
  EXPECT_EQ("Abc", wxhost::NativeEditText(edit));
  EXPECT_EQ(20, wxhost::NativeEditHeight(edit));
  auto shot = Shot("native_edit_20px");
  ASSERT_NE(nullptr, shot);
  int dark = 0;
  for (int y = e.top; y < e.bottom; ++y)
    for (int x = e.left; x < e.left + 40; ++x) dark += (At(*shot, x, y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 10) << "the text shows inside 20 pixels";

  struct Case {
    const char* what;
    int x, y;
    bool shown;
  };
  const Case cases[] = {
      {"half outside the parent's right edge", 200, 10, false},
      {"below the parent", 10, 90, false},
      {"back inside", 50, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetWindowPos(edit, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditShown(edit) == c.shown; }));
  }
}

TEST_F(Screen, ClickFromOneNativeEditToAnotherKeepsTheCoresFocusOrder) {
  HWND top = MakeTop("Two edits", 100, 400, 360, 160);
  HWND first = MakeChild("Edit", "", WS_BORDER, 20, 20, 150, 22, top, 11);
  HWND second = MakeChild("Edit", "", WS_BORDER, 20, 60, 150, 22, top, 12);
  ::SetActiveWindow(top);
  ::SetFocus(first);
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditFocused(first); }));
  mfc::testing::MessageLog log;
  log.Only({WM_SETFOCUS, WM_KILLFOCUS});
  const RECT r = ScreenRect(second);
  ASSERT_TRUE(ClickAt(r.left + 10, r.top + 10));
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditFocused(second); }));
  EXPECT_EQ(second, ::GetFocus());
  EXPECT_FALSE(wxhost::NativeEditFocused(first));
  ASSERT_EQ(2u, log.Entries().size());
  EXPECT_EQ(static_cast<UINT>(WM_KILLFOCUS), log.Entries()[0].msg);
  EXPECT_EQ(first, log.Entries()[0].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_SETFOCUS), log.Entries()[1].msg);
  EXPECT_EQ(second, log.Entries()[1].hwnd);
  ASSERT_TRUE(Type("x"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(second) == "x"; }));
  EXPECT_EQ("", TextOf(first));
}

TEST_F(Screen, WithAnInputMethodKeysComposeInTheFieldAndTheCoreStillDecides) {
  struct Road {
    ~Road() { wxhost::SetInputMethodRoad(-1); }
  } road;
  wxhost::SetInputMethodRoad(1);
  HWND top = MakeTop("Input method", 500, 420, 300, 120);
  HWND edit = MakeChild("Edit", "", WS_BORDER, 20, 20, 200, 22, top, 13);
  static WNDPROC base = nullptr;  // refuses 'q' in its own processing
  base = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CHAR && w == 'q') return 0;
        return ::CallWindowProc(base, h, m, w, l);
      })));
  ::SetActiveWindow(top);
  ::SetFocus(edit);
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditFocused(edit); }));
  mfc::testing::MessageLog log;
  log.Watch(edit);
  log.Only({WM_KEYDOWN});
  const RECT e = ScreenRect(edit);
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(e.left + 5), std::to_string(e.top + 5)}));
  ASSERT_TRUE(Type("aqz"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(edit) == "az"; })) << "edit holds: " << TextOf(edit);
  wxhost::RunFor(50);
  EXPECT_EQ("az", wxhost::NativeEditText(edit));
  int processKeys = 0;
  for (const auto& entry : log.Entries()) processKeys += entry.wParam == VK_PROCESSKEY;
  EXPECT_GE(processKeys, 3);
}

TEST_F(Screen, DragOnTheCaptionMovesTheWindowThroughTheCoresMoveLoop) {
  HWND top = MakeTop("Drag me", 100, 100, 300, 160);
  wxhost::Flush();
  const RECT before = ScreenRect(top);
  const int x = before.left + 80, y = before.top + 8;  // on the caption
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
  // One xdotool run for the whole drag: the core's move loop runs (inside
  // this thread's pump) from the press to the release.
  std::vector<std::string> drag{"xdotool", "mousedown", "1"};
  for (int step = 1; step <= 5; ++step)
    for (const std::string& a : {std::string("mousemove"), std::string("--sync"), std::to_string(x + 30 * step),
                                 std::to_string(y + 20 * step)})
      drag.push_back(a);
  drag.push_back("mouseup");
  drag.push_back("1");
  const pid_t dragger = Spawn(drag);
  ASSERT_TRUE(WaitFor([&] { return ScreenRect(top).left == before.left + 150 && ::GetCapture() == nullptr; }))
      << "left at " << ScreenRect(top).left;
  EXPECT_TRUE(Reap(dragger));
  const RECT after = ScreenRect(top);
  EXPECT_EQ(before.top + 100, after.top);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  // The screen follows: the window is drawn at its new place.
  auto shot = Shot("window_moved");
  ASSERT_NE(nullptr, shot);
  EXPECT_EQ(0, Differ(*shot, *mfc::testing::SurfaceOf(top), after));
}

// ---- a modal dialog ----

constexpr UINT kFromWorker = WM_APP + 7;

class PostedDlg : public CDialog {
 public:
  PostedDlg() : CDialog(300) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(99, 20000, nullptr);  // a watchdog: a stuck loop fails instead of hanging
    HWND self = m_hWnd;
    // A descriptor of the thread's socket loop, made ready by another thread,
    // is served inside the modal loop as well.
    if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) == 0) reader.fd = pipe[0];
    if (reader.fd >= 0)
      token = asyncsock::EventLoop::Current()->Register(pipe[0], EPOLLIN, &reader);
    const int out = pipe[1];
    worker = std::thread([self, out] {
      [[maybe_unused]] auto n = ::write(out, "q", 1);
      ::PostMessage(self, kFromWorker, 42, 0);
    });
    return TRUE;
  }
  afx_msg LRESULT OnFromWorker(WPARAM w, LPARAM) {
    posted = static_cast<int>(w);
    SetTimer(1, 20, nullptr);  // the rest once the dialog is on screen
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == 99) {
      EndDialog(-2);
      return;
    }
    if (!IsWindowVisible()) return;
    KillTimer(1);
    shot = Shot("modal_dialog");
    GetWindowRect(&rect);
    surface = Copy(*mfc::testing::SurfaceOf(m_hWnd));
    // A real click on OK ends the dialog, through the same nested loop.
    CWnd* ok = GetDlgItem(IDOK);
    RECT r{};
    ok->GetWindowRect(&r);
    clicker = Spawn({"xdotool", "mousemove", "--sync", std::to_string((r.left + r.right) / 2),
                     std::to_string((r.top + r.bottom) / 2), "click", "1"});
  }
  afx_msg void OnDestroy() {
    if (token) asyncsock::EventLoop::Current()->Unregister(token);
    ::close(pipe[0]);
    ::close(pipe[1]);
    CDialog::OnDestroy();
  }
  struct Reader : asyncsock::IoHandler {
    int fd = -1, reads = 0;
    void OnIoEvent(std::uint32_t) override {
      char b[8];
      while (::read(fd, b, sizeof b) > 0) ++reads;
    }
  } reader;
  int pipe[2] = {-1, -1};
  std::uint64_t token = 0;
  std::thread worker;
  int posted = 0;
  pid_t clicker = -1;
  std::shared_ptr<mfc::Surface> shot, surface;
  RECT rect{};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PostedDlg, CDialog)
  ON_MESSAGE(kFromWorker, &PostedDlg::OnFromWorker)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// A resource module holding dialog 300, made current while alive.
class DialogModule {
 public:
  DialogModule() {
    module_ = mfc::CreateResourceModule("screen-dialogs");
    const std::string tmpl = Utf8ToGbk(
        "DIALOG 0, 0, 180, 80\n"
        "STYLE DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        "CAPTION \"下单确认\"\n"
        "FONT 9, \"宋体\"\n"
        "BEGIN\n"
        "  LTEXT \"买入 IF2412 1 手\", 10, 10, 10, 160, 12\n"
        "  DEFPUSHBUTTON \"确定\", IDOK, 30, 56, 50, 14\n"
        "  PUSHBUTTON \"取消\", IDCANCEL, 100, 56, 50, 14\n"
        "END\n");
    ok_ = mfc::AddResource(module_, RT_DIALOG, MAKEINTRESOURCE(300), tmpl.data(), static_cast<DWORD>(tmpl.size()));
    AfxSetResourceHandle(module_);
  }
  ~DialogModule() {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    mfc::DestroyResourceModule(module_);
  }
  bool Ok() const { return ok_; }

 private:
  HINSTANCE module_ = nullptr;
  bool ok_ = false;
};

TEST_F(Screen, ModalDialogHandlesACrossThreadPostAndRealInput) {
  DialogModule module;
  ASSERT_TRUE(module.Ok());
  HWND owner = MakeTop("Owner", 40, 40, 700, 500);
  ASSERT_NE(nullptr, owner);
  wxhost::Flush();
  PostedDlg dlg;
  const INT_PTR result = dlg.DoModal();
  dlg.worker.join();
  EXPECT_TRUE(Reap(dlg.clicker));
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(42, dlg.posted);
  EXPECT_GE(dlg.reader.reads, 1);
  ASSERT_NE(nullptr, dlg.shot);
  // The dialog was on screen over its owner, pixel for pixel.
  ASSERT_NE(nullptr, dlg.surface);
  EXPECT_EQ(0, Differ(*dlg.shot, *dlg.surface, dlg.rect));
  EXPECT_GT(dlg.rect.right - dlg.rect.left, 100);
}

// ---- the program's start under the presenter ----

constexpr UINT kGo = WM_APP + 20, kInDialog = WM_APP + 21;

class QuickDlg : public CDialog {
 public:
  QuickDlg() : CDialog(300) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    PostMessage(kInDialog, 0, 0);
    return TRUE;
  }
  afx_msg LRESULT OnInDialog(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(QuickDlg, CDialog)
  ON_MESSAGE(kInDialog, &QuickDlg::OnInDialog)
END_MESSAGE_MAP()

class MainWnd : public CWnd {
 public:
  afx_msg LRESULT OnGo(WPARAM, LPARAM) {
    SetTimer(1, 50, nullptr);
    boxAnswer = AfxMessageBox(Utf8ToGbk("委托已提交").c_str(), MB_YESNO | MB_ICONQUESTION);
    KillTimer(1);
    QuickDlg dlg;
    dialogResult = static_cast<int>(dlg.DoModal());
    ::PostQuitMessage(7);
    return 0;
  }
  // Runs while the box is up: once it is on screen, a screenshot, then a
  // real key press answers it. A press the box missed (sent before it took
  // keys, or one that still waits after 3 s) is sent again once the box has
  // stayed up for a second after it, a few times at most, so that the loop
  // never waits on a lost key.
  afx_msg void OnTimer(UINT_PTR) {
    ++ticksDuringBox;
    if (!wxhost::MessageBoxUp()) return;
    if (!boxShot) boxShot = Shot("message_box");
    const auto now = std::chrono::steady_clock::now();
    if (answerer > 0) {
      int status = 0;
      if (::waitpid(answerer, &status, WNOHANG) != answerer) {
        // One that waits for the box or its focus for long waits in vain.
        if (now - sent < std::chrono::seconds(3)) return;
        ::kill(answerer, SIGTERM);
        ::waitpid(answerer, &status, 0);
      }
      answerer = -1;
      answered = now;
    }
    if (presses > 0 && now - answered < std::chrono::seconds(1)) return;
    if (presses >= 5) return;
    ++presses;
    sent = now;
    // The box's own title alone (the main window's title begins the same).
    answerer = Spawn({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^ScreenApp$", "windowfocus",
                      "--sync", "key", "Return"});
  }
  int boxAnswer = 0, dialogResult = 0, ticksDuringBox = 0, presses = 0;
  pid_t answerer = -1;
  std::chrono::steady_clock::time_point sent, answered;
  std::shared_ptr<mfc::Surface> boxShot;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWnd, CWnd)
  ON_MESSAGE(kGo, &MainWnd::OnGo)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class ScreenApp : public CWinApp {
 public:
  ScreenApp() : CWinApp("ScreenApp") {}
  BOOL InitInstance() override {
    if (!main.CreateEx(0, AfxRegisterWndClass(0), "ScreenApp main", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60,
                       400, 300, nullptr, nullptr))
      return FALSE;
    m_pMainWnd = &main;
    main.PostMessage(kGo, 0, 0);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* m) override {
    if (m->message == kInDialog) ++seenInDialog;
    return CWinApp::PreTranslateMessage(m);
  }
  int ExitInstance() override {
    main.DestroyWindow();
    return CWinApp::ExitInstance();
  }
  MainWnd main;
  int seenInDialog = 0;
};

TEST_F(Screen, ProgramStartRunsTheAppsLoopsWithBoxesOnScreen) {
  DialogModule module;
  ASSERT_TRUE(module.Ok());
  ScreenApp app;
  EXPECT_EQ(7, wxhost::Main(0, nullptr));
  // The press that answered the box has ended, or it is an extra one still
  // looking for the box, which is gone.
  if (app.main.answerer > 0) {
    ::kill(app.main.answerer, SIGTERM);
    Reap(app.main.answerer);
  }
  EXPECT_GE(app.main.presses, 1);
  // The box was shown by wx (the core kept running under it) and answered
  // from the keyboard with its default button.
  ASSERT_NE(nullptr, app.main.boxShot);
  EXPECT_GT(app.main.ticksDuringBox, 0);
  EXPECT_EQ(IDYES, app.main.boxAnswer);
  // The modal dialog's loop took its message through the app's PreTranslateMessage.
  EXPECT_EQ(IDOK, app.main.dialogResult);
  EXPECT_EQ(1, app.seenInDialog);
  EXPECT_TRUE(wxhost::Started());
}

// ---- layered windows, popups, capture ----

LRESULT CALLBACK KeyedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    RECT all{0, 0, 260, 160}, hole{50, 40, 200, 120};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255)), key = ::CreateSolidBrush(RGB(255, 0, 255));
    ::FillRect(dc, &all, white);
    ::FillRect(dc, &hole, key);
    ::DeleteObject(white);
    ::DeleteObject(key);
    ::EndPaint(h, &ps);
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

TEST_F(Screen, ColourKeyOfALayeredWindowLetsWhatIsBelowShowThrough) {
  HWND below = MakeTop("Below", 600, 100, 320, 220);
  WNDCLASS wc{};
  wc.lpfnWndProc = KeyedProc;
  wc.lpszClassName = "ScreenTestKeyed";
  ::RegisterClass(&wc);
  HWND keyed = ::CreateWindowEx(WS_EX_LAYERED | WS_EX_TOPMOST, "ScreenTestKeyed", "", WS_POPUP, 630, 140, 260, 160,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(below && keyed);
  ::SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 0, LWA_COLORKEY);
  ::ShowWindow(keyed, SW_SHOWNOACTIVATE);
  auto shot = Shot("layered_colour_key");
  ASSERT_NE(nullptr, shot);
  EXPECT_EQ(0xFFFFFFu, At(*shot, 630 + 10, 140 + 10));                   // the keyed window's own white
  EXPECT_EQ(mfc::ColorRefToRgb(kBack), At(*shot, 630 + 120, 140 + 80));  // the hole: the window below
}

TEST_F(Screen, DroppedListOfAComboNeverTakesTheFocusFromItsNativeEdit) {
  HWND top = MakeTop("Combo", 200, 300, 360, 240);
  HWND combo = MakeChild("ComboBox", "", CBS_DROPDOWN | WS_VSCROLL, 20, 20, 200, 150, top, 8);
  ASSERT_NE(nullptr, combo);
  for (const char* s : {"IF2412", "IC2412", "IH2412"}) ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  HWND edit = ::GetDlgItem(combo, 1001);
  ASSERT_NE(nullptr, edit);
  ::SetActiveWindow(top);
  ::SetFocus(edit);
  ASSERT_TRUE(WaitFor([&] { return wxhost::NativeEditShown(edit) && wxhost::NativeEditFocused(edit); }));
  ::SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& t : mfc::testing::TopLevels())
      if (t.hwnd != top && t.visible) list = t.hwnd;
    return list != nullptr;
  }));
  wxhost::RunFor(100);
  auto shot = Shot("combo_dropped");
  ASSERT_NE(nullptr, shot);
  EXPECT_EQ(edit, ::GetFocus());
  EXPECT_EQ(top, ::GetActiveWindow());
  EXPECT_TRUE(wxhost::NativeEditFocused(edit));
  // The list is on screen where the core put it.
  auto surface = Copy(*mfc::testing::SurfaceOf(list));
  const RECT r = ScreenRect(list);
  EXPECT_EQ(0, Differ(*shot, *surface, r));
  EXPECT_GT(r.bottom - r.top, 20);
}

struct Captured {
  std::vector<POINT> moves;
  std::vector<POINT> downs;
};
Captured& Cap() {
  static Captured c;
  return c;
}
LRESULT CALLBACK CaptureProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  switch (m) {
    case WM_MOUSEMOVE: Cap().moves.push_back(p); return 0;
    case WM_LBUTTONDOWN:
      Cap().downs.push_back(p);
      if (::GetCapture() == h) ::ReleaseCapture();
      return 0;
    case WM_LBUTTONUP:
      if (Cap().downs.size() == 1) ::SetCapture(h);  // held after the button is up
      return 0;
    default: return ::DefWindowProc(h, m, w, l);
  }
}

TEST_F(Screen, CoreCaptureGrabsThePointerOutsideTheWindow) {
  Cap() = Captured{};
  WNDCLASS wc{};
  wc.lpfnWndProc = CaptureProc;
  wc.lpszClassName = "ScreenTestCapture";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
  ::RegisterClass(&wc);
  HWND h = ::CreateWindowEx(0, "ScreenTestCapture", "", WS_POPUP | WS_VISIBLE, 300, 300, 200, 150, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(nullptr, h);
  wxhost::Flush();
  ASSERT_TRUE(ClickAt(350, 350));
  ASSERT_TRUE(WaitFor([&] { return ::GetCapture() == h; }));
  wxhost::Flush();
  // No button held: only a grab brings these to the window.
  ASSERT_TRUE(Xdo({"mousemove", "--sync", "900", "700"}));
  ASSERT_TRUE(WaitFor([&] {
    return !Cap().moves.empty() && Cap().moves.back().x == 600 && Cap().moves.back().y == 400;
  }));
  ASSERT_TRUE(Xdo({"click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return Cap().downs.size() == 2; }));
  EXPECT_EQ(600, Cap().downs[1].x);
  EXPECT_EQ(400, Cap().downs[1].y);
  EXPECT_EQ(nullptr, ::GetCapture());
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
