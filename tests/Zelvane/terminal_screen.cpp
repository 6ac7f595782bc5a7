// The terminal on a real X server (run by run_on_xvfb.sh): it starts, the
// login dialog logs in to the simulated broker's default account by typed
// input (a wrong password first, whose broker error is shown), the main
// window appears, closing it ends the start with the teardown in order; a
// broker list that does not parse is named in the terminal's skinned box,
// which a click on its OK button closes, and the login offers no broker. A
// driver thread types and clicks through xdotool while the user-interface
// thread runs the modal loops; it reads the core only through the messages
// any thread may send. Screenshots are kept as artefacts.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "Plotwork/RealTime/Framework.h"
#include "ZelvaneApp.h"
#include "common/CommMessageBox.h"
#include "ZelvaneDlg.h"
#include "ZelvaneDocument.h"
#include "hubdesk/DurozEvovarScenario.h"
#include "paneframe/SingleLoginDlg.h"
#include "screen_util.h"

namespace {

using namespace screentest;
using Steps = std::vector<std::string>;

// ---- the driver thread's tools (no core call but SendMessage/PostMessage) ----

bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
bool X(const std::vector<std::string>& args) {
  std::string line = "xdotool";
  for (const auto& a : args) line += " " + a;
  std::vector<std::string> all{"timeout", "30", "xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  return Run(all);
}
bool ClickAtX(int x, int y) {
  return X({"mousemove", "--sync", std::to_string(x), std::to_string(y)}) && X({"click", "1"});
}
bool TypeX(const std::string& ascii) {
  for (char c : ascii)
    if (!X({"type", std::string(1, c)})) return false;
  return true;
}
bool ShotX(const std::string& name) { return Run({"import", "-window", "root", ShotPath(name)}); }
std::string TextX(HWND h) {
  char buf[512] = {};
  ::SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}
// Waits on a condition with a bound (the driver thread only).
bool Until(const std::function<bool()>& cond, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
// A top-level window of that name (UTF-8) exists on the X server.
bool Shown(const std::string& name) {
  return Until([&] { return Run({"xwininfo", "-name", name}); });
}
// The core window's top-level is on the X server under the caption the
// window has (its resource's text, read from the window itself).
bool ShownWindow(HWND h) {
  const std::string caption = TextX(h);
  return !caption.empty() && Shown(wincompat::GbkToUtf8(caption));
}
RECT Center(const RECT& r, int* x, int* y) {
  *x = (r.left + r.right) / 2;
  *y = (r.top + r.bottom) / 2;
  return r;
}

// What the dialogs tell the driver once they are up.
struct Board {
  std::mutex lock;
  std::condition_variable cv;
  HWND login = nullptr, status = nullptr, investor = nullptr, main = nullptr, box = nullptr;
  bool okEnabled = true;
  RECT password{}, cancel{}, boxOk{};
  template <class F>
  bool Wait(F ready) {
    std::unique_lock<std::mutex> l(lock);
    return cv.wait_for(l, std::chrono::seconds(60), [&] { return ready(); });
  }
};
Board* g_board = nullptr;

class LoginDlg : public CSingleLoginDlg {
 public:
  using CSingleLoginDlg::CSingleLoginDlg;
  BOOL OnInitDialog() override {
    const BOOL r = CSingleLoginDlg::OnInitDialog();
    std::lock_guard<std::mutex> l(g_board->lock);
    g_board->login = GetSafeHwnd();
    g_board->status = GetDlgItem(IDC_LOGIN_STATUS)->GetSafeHwnd();
    g_board->investor = GetDlgItem(IDC_LOGIN_INVESTOR)->GetSafeHwnd();
    g_board->okEnabled = GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
    GetDlgItem(IDC_LOGIN_PASSWORD)->GetWindowRect(&g_board->password);
    GetDlgItem(IDCANCEL)->GetWindowRect(&g_board->cancel);
    g_board->cv.notify_all();
    return r;
  }
};
class MainDlg : public CZelvaneDlg {
 public:
  using CZelvaneDlg::CZelvaneDlg;
  BOOL OnInitDialog() override {
    const BOOL r = CZelvaneDlg::OnInitDialog();
    std::lock_guard<std::mutex> l(g_board->lock);
    g_board->main = GetSafeHwnd();
    g_board->cv.notify_all();
    return r;
  }
};

class ShownBox : public CCommMessageBox {
 public:
  using CCommMessageBox::CCommMessageBox;
  BOOL OnInitDialog() override {
    const BOOL r = CCommMessageBox::OnInitDialog();
    std::lock_guard<std::mutex> l(g_board->lock);
    g_board->box = GetSafeHwnd();
    CWnd* ok = GetDlgItem(IDOK);  // OK, or Yes of a question
    if (!ok) ok = GetDlgItem(IDYES);
    if (ok) ok->GetWindowRect(&g_board->boxOk);
    g_board->cv.notify_all();
    return r;
  }
};

class GuiApp : public CZelvaneApp {
 public:
  explicit GuiApp(const std::string& folder) {
    Seams().folder = folder;
    Seams().crashInstall = [](const CCrashInstall&) { return 0; };
    Seams().login = [](CDurozEvovarScenario* s) {
      LoginDlg dlg(s);
      return dlg.DoModal();
    };
    Seams().mainWindow = [this](CDurozEvovarScenario* s) {
      MainDlg dlg(s);
      m_pMainWnd = &dlg;
      const INT_PTR r = dlg.DoModal();
      m_pMainWnd = nullptr;
      return r;
    };
    Seams().exitProcess = [this](int code) { steps.push_back("exit " + std::to_string(code)); };
    Seams().step = [this](const char* s) { steps.push_back(s); };
  }
  // The terminal's skinned box, as the terminal shows it, shown and answered
  // on screen (its start-up tells the driver where it is); its prompt and
  // answer are kept.
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT id) override {
    boxes.push_back(prompt ? prompt : "");
    if (m_pDocument == nullptr) return CZelvaneApp::DoMessageBox(prompt, type, id);
    ShownBox box(m_pDocument->GetCfSetting(), type, id, prompt, nullptr);
    const int answer = static_cast<int>(box.DoModal());
    answers.push_back(answer);
    return answer;
  }
  Steps steps;
  std::vector<std::string> boxes;
  std::vector<int> answers;
};

const Steps kTeardown = {"stop manual-order process", "stop strategy scenarios", "delete strategy scenarios", "delete framework",
                         "delete runtime manager", "delete document", "delete manual-order process",
                         "delete scenario"};

std::string Folder(const std::string& brokers) {
  char tmpl[] = "/tmp/zelvane_screen_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return "";
  const std::string f = std::string(tmpl) + "/";
  ::setenv("XDG_CONFIG_HOME", (f + "config").c_str(), 1);
  std::ofstream(f + "broker.xml", std::ios::binary) << brokers;
  return f;
}

std::string DefaultBrokers() {
  std::ifstream in(ZELV_DEFAULT_BROKER_LIST, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Terminal = Screen;

TEST_F(Terminal, StartsLogsInAfterAWrongPasswordShowsTheMainWindowAndTearsDownInOrder) {
  Board board;
  g_board = &board;
  GuiApp app(Folder(DefaultBrokers()));
  std::string error, investor;
  bool drove = false;
  std::thread driver([&] {
    if (!board.Wait([&] { return board.login != nullptr; })) return;
    if (!ShownWindow(board.login)) return;
    investor = TextX(board.investor);
    int x = 0, y = 0;
    Center(board.password, &x, &y);
    if (!ClickAtX(x, y) || !TypeX("wrong") || !X({"key", "Return"})) return;
    if (!Until([&] { return TextX(board.status).find("用户名或密码错误") != std::string::npos; })) return;
    error = TextX(board.status);
    ShotX("terminal_login_refused");
    if (!ClickAtX(x, y) || !TypeX("zelv-sim-880001")) return;
    ShotX("terminal_login");
    if (!X({"key", "Return"})) return;
    if (!board.Wait([&] { return board.main != nullptr; })) return;
    if (!ShownWindow(board.main)) return;
    ShotX("terminal_main");
    // Closing asks first; Yes on the question ends the window.
    ::PostMessage(board.main, WM_CLOSE, 0, 0);
    if (!board.Wait([&] { return board.box != nullptr; })) return;
    if (!ShownWindow(board.box)) return;
    ShotX("terminal_close_question");
    int bx = 0, by = 0;
    Center(board.boxOk, &bx, &by);
    drove = ClickAtX(bx, by);
  });
  EXPECT_FALSE(app.InitInstance());
  driver.join();
  EXPECT_NE(nullptr, app.m_hResourceDll) << "Localpack was not loaded (the terminal folder is on LD_LIBRARY_PATH)";
  EXPECT_TRUE(drove) << "the driver stopped early; status: " << wincompat::GbkToUtf8(error);
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  EXPECT_EQ("880001", investor);
  EXPECT_NE(std::string::npos, error.find("用户名或密码错误"));
  ASSERT_NE(nullptr, app.m_pFramework);
  EXPECT_NE(nullptr, app.m_pFramework->GetFirstTradeProvider());
  EXPECT_NE(nullptr, app.m_pFramework->GetFirstMarketDataProvider());
  app.steps.clear();
  app.ExitInstance();
  EXPECT_EQ(kTeardown, app.steps);
  g_board = nullptr;
}

TEST_F(Terminal, ABrokerListThatDoesNotParseIsNamedAndTheLoginOffersNoBroker) {
  Board board;
  g_board = &board;
  GuiApp app(Folder("<brokers><broker name=\"x\" type=\"2\""));
  std::string status;
  bool okEnabled = true, drove = false;
  bool boxClicked = false;
  std::thread driver([&] {
    // The box that names the broken list comes first; a click on OK closes it.
    if (!board.Wait([&] { return board.box != nullptr; })) return;
    if (!ShownWindow(board.box)) return;
    ShotX("terminal_bad_broker_list_box");
    int bx = 0, by = 0;
    Center(board.boxOk, &bx, &by);
    boxClicked = ClickAtX(bx, by);
    if (!board.Wait([&] { return board.login != nullptr; })) return;
    if (!ShownWindow(board.login)) return;
    status = TextX(board.status);
    okEnabled = board.okEnabled;
    ShotX("terminal_bad_broker_list");
    int x = 0, y = 0;
    Center(board.cancel, &x, &y);
    drove = ClickAtX(x, y);
  });
  EXPECT_FALSE(app.InitInstance());
  driver.join();
  EXPECT_TRUE(boxClicked);
  EXPECT_TRUE(drove);
  ASSERT_EQ(1u, app.boxes.size());
  EXPECT_NE(std::string::npos, app.boxes[0].find("broker.xml"));
  EXPECT_EQ(std::vector<int>{IDOK}, app.answers);
  EXPECT_NE(std::string::npos, status.find("broker.xml")) << wincompat::GbkToUtf8(status);
  EXPECT_FALSE(okEnabled);
  ASSERT_FALSE(app.steps.empty());
  EXPECT_EQ("exit 0", app.steps.back());
  EXPECT_EQ(nullptr, app.m_pFramework);
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
