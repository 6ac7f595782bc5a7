// The terminal on a real X server, shared by its screen tests: the driver
// thread's tools (xdotool, xwininfo, screenshots, waits with bounds; no core
// call but SendMessage/PostMessage), the board on which the dialogs tell the
// driver where they are, and the application with its seams set for a run
// on screen.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Hubdesk/DurozEvovarScenario.h"
#include "Paneframe/SingleLoginDlg.h"
#include "ZelvaneApp.h"
#include "ZelvaneDlg.h"
#include "ZelvaneDocument.h"
#include "common/CommMessageBox.h"
#include "TestTemp.h"
#include "screen_util.h"

namespace terminalscreen {

using namespace screentest;
using Steps = std::vector<std::string>;

// ---- the driver thread's tools (no core call but SendMessage/PostMessage) ----

inline bool Run(const std::vector<std::string>& args) {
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
// A program's standard output, for at most 30 s (null when it could not
// run or failed).
inline std::optional<std::string> Output(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  std::vector<std::string> all{"timeout", "30"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, fds[1], 1);
  posix_spawn_file_actions_addclose(&io, fds[0]);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}
inline bool X(const std::vector<std::string>& args) {
  std::string line = "xdotool";
  for (const auto& a : args) line += " " + a;
  std::vector<std::string> all{"timeout", "30", "xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  if (Run(all)) return true;
  std::fprintf(stderr, "%s failed or did not end within 30 s\n", line.c_str());
  return false;
}
inline bool ClickAtX(int x, int y) {
  return X({"mousemove", "--sync", std::to_string(x), std::to_string(y)}) && X({"click", "1"});
}
inline bool TypeX(const std::string& ascii) {
  for (char c : ascii)
    if (!X({"type", std::string(1, c)})) return false;
  return true;
}
inline bool ShotX(const std::string& name) { return Run({"import", "-window", "root", ShotPath(name)}); }
inline std::string TextX(HWND h) {
  char buf[512] = {};
  ::SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}
// Waits on a condition with a bound (the driver thread only).
inline bool Until(const std::function<bool()>& cond, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
// The X window of a core top-level (found by its caption), 0 when none.
inline unsigned long XWindowOf(HWND h) {
  const auto info = Output({"xwininfo", "-name", wincompat::GbkToUtf8(TextX(h))});
  const auto at = info ? info->find("Window id: ") : std::string::npos;
  return at == std::string::npos ? 0 : std::strtoul(info->c_str() + at + 11, nullptr, 16);
}
// The X window is mapped and all its ancestors are (it is on the screen).
inline bool Viewable(unsigned long id) {
  const auto i = Output({"xwininfo", "-id", std::to_string(id)});
  return i && i->find("IsViewable") != std::string::npos;
}
// Window `w` is `top` or lies inside it.
inline bool Within(unsigned long w, unsigned long top) {
  if (w == top) return true;
  const auto tree = Output({"xwininfo", "-tree", "-id", std::to_string(top)});
  char id[32];
  std::snprintf(id, sizeof id, " 0x%lx ", w);
  return tree && tree->find(id) != std::string::npos;
}
// The keyboard's keys go to the X window `top`: it has the input focus (a
// window manager gave it), or the focus follows the pointer (no window
// manager) and the pointer is over it.
inline bool KeysGoTo(unsigned long top) {
  const auto focus = Output({"xdotool", "getwindowfocus", "-f"});
  if (!focus) return false;
  unsigned long w = std::strtoul(focus->c_str(), nullptr, 10);
  if (w == 1) {  // PointerRoot
    const auto at = Output({"xdotool", "getmouselocation", "--shell"});
    const auto p = at ? at->find("WINDOW=") : std::string::npos;
    if (p == std::string::npos) return false;
    w = std::strtoul(at->c_str() + p + 7, nullptr, 10);
  }
  return w != 0 && Within(w, top);
}

// The X windows named so (UTF-8), each with where it is on the screen.
struct XTop {
  unsigned long id = 0;
  RECT at{};
  std::string line;  // as xwininfo tells it
};
inline std::vector<XTop> XWindowsNamed(const std::string& name) {
  std::vector<XTop> out;
  const auto tree = Output({"xwininfo", "-root", "-tree"});
  for (std::size_t from = 0, end; tree && from < tree->size(); from = end + 1) {
    end = tree->find('\n', from);
    if (end == std::string::npos) end = tree->size();
    const std::string line = tree->substr(from, end - from);
    const auto named = line.find(" \"" + name + "\":");
    if (named == std::string::npos) continue;
    // ... "name": ("res" "class")  WxH+x+y  +X+Y
    XTop t;
    t.id = std::strtoul(line.c_str() + line.find("0x"), nullptr, 16);
    t.line = line;
    const auto size = line.rfind("  ", line.rfind("  ") - 1);
    int w = 0, h = 0, rx = 0, ry = 0, x = 0, y = 0;
    if (size == std::string::npos || size < named ||
        std::sscanf(line.c_str() + size, " %dx%d%d%d %d%d", &w, &h, &rx, &ry, &x, &y) != 6)
      continue;
    t.at = RECT{x, y, x + w, y + h};
    out.push_back(t);
  }
  return out;
}
// The X window of the core top-level h on the screen: of its caption,
// mapped, and where the core has h when `at` is given (a box can share the
// caption of the window it is over). 0 when there is none.
inline unsigned long ShownXWindow(HWND h, const RECT* at = nullptr) {
  for (const XTop& t : XWindowsNamed(wincompat::GbkToUtf8(TextX(h))))
    if ((!at || ::EqualRect(&t.at, at)) && Viewable(t.id)) return t.id;
  return 0;
}
// Waits until the core window's top-level is on the screen (ShownXWindow),
// so that a click there reaches it. Said on stderr when it is not so within
// 30 s, with every X window of its caption.
inline bool ShownWindow(HWND h, const RECT* at = nullptr) {
  if (Until([&] { return ShownXWindow(h, at) != 0; })) return true;
  const std::string name = wincompat::GbkToUtf8(TextX(h));
  std::fprintf(stderr, "the window \"%s\" is not on the screen%s after 30 s; X windows of that name:\n", name.c_str(),
               at ? (" at " + std::to_string(at->left) + "," + std::to_string(at->top)).c_str() : "");
  for (const XTop& t : XWindowsNamed(name)) {
    std::fprintf(stderr, "  %s (%s)\n", t.line.c_str(), Viewable(t.id) ? "viewable" : "not viewable");
    // What the window manager and the toolkit have said of it.
    const auto props = Output({"xprop", "-id", std::to_string(t.id), "WM_STATE", "_NET_FRAME_EXTENTS",
                               "_NET_WM_STATE", "WM_HINTS", "WM_NORMAL_HINTS"});
    if (props) std::fprintf(stderr, "%s", props->c_str());
  }
  const auto wm = Output({"wmctrl", "-m"});
  std::fprintf(stderr, "window manager: %s\n", wm ? wm->substr(0, wm->find('\n')).c_str() : "none answers");
  return false;
}

// Types ascii into a core edit of the top-level `top` (where the core has it:
// topAt) with a click on it
// (at x, y) first: the keys are typed only once they go to the top-level's
// window, and the edit is read back until it holds exactly the text; keys
// lost on the way (the window not yet mapped or not yet focused by the
// window manager) are typed again on an emptied edit, a few times. What was
// awaited is said on stderr when a bound runs out.
inline bool TypeIntoX(HWND top, const RECT& topAt, HWND edit, int x, int y, const std::string& ascii) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (!ShownWindow(top, &topAt)) return false;
    const unsigned long window = ShownXWindow(top, &topAt);
    if (!ClickAtX(x, y)) return false;
    if (!Until([&] { return KeysGoTo(window); }, 30)) {
      std::fprintf(stderr, "typing: keys do not go to window 0x%lx after 30 s\n", window);
      return false;
    }
    if (!TypeX(ascii)) return false;
    if (Until([&] { return TextX(edit) == ascii; }, 10)) return true;
    std::fprintf(stderr, "typing: try %d of 3: the edit holds %zu of the %zu characters typed\n", attempt,
                 TextX(edit).size(), ascii.size());
    ::SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  }
  return false;
}

// A screen point of a caption button of the window at r (hit: HTMINBUTTON,
// HTMAXBUTTON, ...), asked of the window's hit test; false when there is
// none.
inline bool CaptionButton(HWND main, const RECT& r, LRESULT hit, int* x, int* y) {
  for (int py = r.top + 2; py < r.top + 40; py += 2)
    for (int px = r.right - 4; px > r.right - 240; px -= 2)
      if (::SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(px, py)) == hit) {
        *x = px - 1;  // not on the button's edge
        *y = py + 2;
        return true;
      }
  return false;
}
inline RECT Center(const RECT& r, int* x, int* y) {
  *x = (r.left + r.right) / 2;
  *y = (r.top + r.bottom) / 2;
  return r;
}

// What the dialogs tell the driver once they are up.
struct Board {
  std::mutex lock;
  std::condition_variable cv;
  HWND login = nullptr, status = nullptr, investor = nullptr, passwordEdit = nullptr, main = nullptr, box = nullptr;
  bool okEnabled = true;
  RECT password{}, cancel{}, boxOk{};
  RECT loginAt{}, boxAt{};  // the login's and the box's windows (screen)
  // The login's status line and OK button (screen), and the height the
  // status text needs in the line's font and width.
  RECT statusLine{}, ok{};
  int statusNeeds = 0;
  template <class F>
  bool Wait(F ready) {
    std::unique_lock<std::mutex> l(lock);
    return cv.wait_for(l, std::chrono::seconds(60), [&] { return ready(); });
  }
};
inline Board* g_board = nullptr;

class LoginDlg : public CSingleLoginDlg {
 public:
  using CSingleLoginDlg::CSingleLoginDlg;
  BOOL OnInitDialog() override {
    const BOOL r = CSingleLoginDlg::OnInitDialog();
    std::lock_guard<std::mutex> l(g_board->lock);
    g_board->login = GetSafeHwnd();
    GetWindowRect(&g_board->loginAt);
    g_board->status = GetDlgItem(IDC_LOGIN_STATUS)->GetSafeHwnd();
    g_board->investor = GetDlgItem(IDC_LOGIN_INVESTOR)->GetSafeHwnd();
    g_board->passwordEdit = GetDlgItem(IDC_LOGIN_PASSWORD)->GetSafeHwnd();
    g_board->okEnabled = GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
    GetDlgItem(IDC_LOGIN_PASSWORD)->GetWindowRect(&g_board->password);
    GetDlgItem(IDCANCEL)->GetWindowRect(&g_board->cancel);
    GetDlgItem(IDOK)->GetWindowRect(&g_board->ok);
    CWnd* line = GetDlgItem(IDC_LOGIN_STATUS);
    line->GetWindowRect(&g_board->statusLine);
    {
      CClientDC dc(line);
      CFont* old = dc.SelectObject(line->GetFont());
      CRect need(0, 0, g_board->statusLine.right - g_board->statusLine.left, 0);
      const CString text = GetStatusText();
      if (!text.IsEmpty()) dc.DrawText(text, need, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
      g_board->statusNeeds = need.Height();
      dc.SelectObject(old);
    }
    g_board->cv.notify_all();
    return r;
  }
};
// Runs a piece of the test on the user-interface thread, between two
// messages of its loop: the driver sends it (SendMessage waits for it).
constexpr UINT WM_RUN_ON_UI = WM_APP + 0x3F0;
using OnUi = std::function<void(CZelvaneDlg&)>;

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
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RUN_ON_UI) {
      (*reinterpret_cast<OnUi*>(lParam))(*this);
      return 1;
    }
    return CZelvaneDlg::WindowProc(message, wParam, lParam);
  }
};

// The driver hands the main window a piece to run on its thread; true once
// it ran.
inline bool RunOnUi(HWND main, const OnUi& what) {
  return ::SendMessage(main, WM_RUN_ON_UI, 0, reinterpret_cast<LPARAM>(&what)) == 1;
}
// Where the core has the main window (screen).
inline RECT CoreRect(HWND main) {
  RECT r{};
  RunOnUi(main, [&](CZelvaneDlg& dlg) { dlg.GetWindowRect(&r); });
  return r;
}
// Waits (driver thread) until a condition read on the user-interface thread
// holds.
inline bool UntilOnUi(HWND main, const std::function<bool(CZelvaneDlg&)>& cond, int seconds = 30) {
  return Until(
      [&] {
        bool holds = false;
        return RunOnUi(main, [&](CZelvaneDlg& dlg) { holds = cond(dlg); }) && holds;
      },
      seconds);
}

class ShownBox : public CCommMessageBox {
 public:
  using CCommMessageBox::CCommMessageBox;
  BOOL OnInitDialog() override {
    const BOOL r = CCommMessageBox::OnInitDialog();
    std::lock_guard<std::mutex> l(g_board->lock);
    g_board->box = GetSafeHwnd();
    GetWindowRect(&g_board->boxAt);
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
  // The terminal's skinned box, as the terminal shows it and owned as its
  // boxes are, shown and answered on screen (its start-up tells the driver
  // where it is); its prompt and answer are kept.
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT id) override {
    boxes.push_back(prompt ? prompt : "");
    if (m_pDocument == nullptr) return CZelvaneApp::DoMessageBox(prompt, type, id);
    ShownBox box(m_pDocument->GetCfSetting(), type, id, prompt, CWnd::GetSafeOwner());
    const int answer = static_cast<int>(box.DoModal());
    answers.push_back(answer);
    return answer;
  }
  Steps steps;
  std::vector<std::string> boxes;
  std::vector<int> answers;
};

inline const Steps kTeardown = {"stop manual-order process", "stop strategy scenarios", "delete strategy scenarios", "delete framework",
                         "delete runtime manager", "delete document", "delete manual-order process",
                         "delete scenario"};

// The user's folders of a terminal run: under `f`, never the real home.
inline void UserFoldersIn(const std::string& f) {
  ::setenv("XDG_CONFIG_HOME", (f + "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (f + "state").c_str(), 1);
}

// A terminal folder of its own with that broker list, and the user's
// folders beside it, removed when the program ends; a second start names
// the first's folder through ZELV_SCREEN_FOLDER and finds it as it was left.
inline std::string Folder(const std::string& brokers) {
  if (const char* again = std::getenv("ZELV_SCREEN_FOLDER"); again && *again) {
    const std::string f = again;
    UserFoldersIn(f);
    return f;
  }
  static std::vector<testtemp::Folder> made;
  if (made.emplace_back("zelvane_screen").Path().empty()) return "";
  const std::string f = made.back().Path() + "/";
  UserFoldersIn(f);
  std::ofstream(f + "broker.xml", std::ios::binary) << brokers;
  return f;
}

inline std::string DefaultBrokers() {
  std::ifstream in(ZELV_DEFAULT_BROKER_LIST, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace terminalscreen

namespace terminalscreen {

// The driver's login on the default account: the password typed into its
// edit (clicked first; see TypeIntoX), then Return. What it waited for in
// vain is said on stderr, with the login's status line.
inline bool LogInOnScreen(Board& board, const std::string& shot) {
  if (!board.Wait([&] { return board.login != nullptr; })) {
    std::fprintf(stderr, "login: no login dialog after 60 s\n");
    return false;
  }
  int x = 0, y = 0;
  Center(board.password, &x, &y);
  if (!TypeIntoX(board.login, board.loginAt, board.passwordEdit, x, y, "zelv-sim-880001")) return false;
  if (!shot.empty()) ShotX(shot);
  if (!X({"key", "Return"})) return false;
  if (!board.Wait([&] { return board.main != nullptr; })) {
    std::fprintf(stderr, "login: no main window 60 s after Return; the login's status: \"%s\"\n",
                 wincompat::GbkToUtf8(TextX(board.status)).c_str());
    return false;
  }
  const RECT at = CoreRect(board.main);
  return ShownWindow(board.main, &at);
}

// A driver that stops early ends whatever modal window is open, so the
// test fails instead of waiting for ever: the box with No, the main window
// and the login dialog with their end.
inline void EndWhatIsOpen(Board& board) {
  HWND box, main, login;
  {
    std::lock_guard<std::mutex> l(board.lock);
    box = board.box;
    main = board.main;
    login = board.login;
  }
  if (box != nullptr && ::IsWindow(box)) ::PostMessage(box, WM_COMMAND, IDNO, 0);
  if (main != nullptr && ::IsWindow(main)) {
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.EndDialog(IDCANCEL); });
  } else if (login != nullptr && ::IsWindow(login)) {
    ::PostMessage(login, WM_COMMAND, IDCANCEL, 0);
  }
}

// The steps a driver goes through, each said on stderr; the last one done
// names where a driver stopped.
struct DriverSteps {
  std::string stopped = "the start";
  bool operator()(const char* what, bool ok) {
    if (ok) stopped = what;
    std::fprintf(stderr, "step %s: %s\n", what, ok ? "done" : "failed");
    return ok;
  }
};

// Starts the program on this thread while `drive` works it from another;
// a driver that stops early ends what it left open, so the start returns.
// True when the driver went all the way.
inline bool DriveStart(GuiApp& app, Board& board, const std::function<bool()>& drive) {
  bool drove = false;
  std::thread driver([&] {
    drove = drive();
    if (!drove) EndWhatIsOpen(board);
  });
  EXPECT_FALSE(app.InitInstance());
  driver.join();
  return drove;
}

// Closes the main window and answers its question with a click on Yes.
inline bool CloseWithYes(Board& board, const std::string& shot) {
  ::PostMessage(board.main, WM_CLOSE, 0, 0);
  if (!board.Wait([&] { return board.box != nullptr; })) return false;
  if (!ShownWindow(board.box, &board.boxAt)) return false;
  if (!shot.empty()) ShotX(shot);
  int bx = 0, by = 0;
  Center(board.boxOk, &bx, &by);
  return ClickAtX(bx, by);
}

}  // namespace terminalscreen
