// zelv-sanitize: asan tsan
// The terminal's start and end without a display: the order in which the
// application builds and tears down its objects (the framework's default
// settings and the document's resource handle with them), a failed
// crash-reporter install, a cancelled login, a broken broker list, a real
// login on the embedded simulated broker (a wrong password first),
// framework messages reaching the dispatcher inside both modal loops, and
// the message boxes, plain and skinned.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/SingleLoginDlg.h"
#include "Paneframe/TradeAssistantDlg.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "TestTemp.h"
#include "ZelvaneApp.h"
#include "ZelvaneDlg.h"
#include "ZelvaneDocument.h"
#include "common/CommMessageBox.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "prefstore/GlobalSetting.h"
#include "simbroker/Registry.h"
#include "wincompat/Codepage.h"
#include "wincompat/Sys.h"

namespace {

namespace mt = mfc::testing;
using Steps = std::vector<std::string>;

const Steps kCreation = {"new framework", "new document", "new runtime manager", "new scenario",
                         "new manual-order process"};
const Steps kTeardown = {"stop manual-order process", "stop strategy scenarios", "delete strategy scenarios", "delete framework",
                         "delete runtime manager", "delete document", "delete manual-order process",
                         "delete scenario"};

Steps Join(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pumps the thread (its PreTranslateMessage included) until cond holds, for
// at most twenty seconds.
bool WaitPumping(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    mt::Pump();
    std::this_thread::yield();
  }
  return true;
}

// Records the plain boxes (::MessageBox) instead of showing them.
class BoxSink : public mfc::MessageBoxSink {
 public:
  BoxSink() : prev_(mfc::SetMessageBoxSink(this)) {}
  ~BoxSink() override { mfc::SetMessageBoxSink(prev_); }
  int Show(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override {
    shown.push_back({owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
  }
  struct Box {
    HWND owner;
    std::string text, caption;
    UINT type;
  };
  std::vector<Box> shown;

 private:
  mfc::MessageBoxSink* prev_;
};

class TestApp : public CZelvaneApp {
 public:
  TestApp() {
    Seams().crashInstall = [this](const CCrashInstall& r) {
      record = r;
      log.push_back("crash install");
      return crashResult;
    };
    Seams().crashLastError = [](char* b, int n) { std::snprintf(b, n, "%s", "no handler"); };
    Seams().login = [this](CDurozEvovarScenario*) {
      log.push_back("login");
      return loginResult;
    };
    Seams().mainWindow = [this](CDurozEvovarScenario* s) {
      log.push_back(std::string("main window ") + (s != nullptr && s->IsRunning() ? "running" : "idle"));
      return INT_PTR{IDOK};
    };
    Seams().exitProcess = [this](int code) { log.push_back("exit " + std::to_string(code)); };
    Seams().step = [this](const char* what) { log.push_back(what); };
  }
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT id) override {
    boxes.push_back(prompt != nullptr ? prompt : "");
    boxDocument.push_back(m_pDocument != nullptr);
    if (realBoxes) return CZelvaneApp::DoMessageBox(prompt, type, id);
    // A question (the main window's before it closes) is answered Yes.
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  bool realBoxes = false;  // the application's own boxes are shown
  Steps log;
  std::vector<std::string> boxes;
  std::vector<bool> boxDocument;
  CCrashInstall record;
  int crashResult = 0;
  INT_PTR loginResult = IDOK;
};

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(program_.Path().empty());
    folder_ = program_.Path() + "/";
    // The user's folders: beside this test's program folder, never in it.
    ASSERT_FALSE(user_.Path().empty());
    home_ = user_.Path() + "/";
    ::setenv("XDG_CONFIG_HOME", (home_ + "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home_ + "state").c_str(), 1);
    WriteFile(folder_ + "broker.xml", ReadFile(ZELV_DEFAULT_BROKER_LIST));
  }
  void TearDown() override { mt::ResetThread(); }
  testtemp::Folder program_{"zelvane_app"}, user_{"zelvane_app_home"};
  std::string folder_;  // the program folder of the test's terminal
  std::string home_;    // holds the user's configuration and state folders
};

TEST_F(App, BuildsInOrderLogsInRunsTheMainWindowAndTearsDownOnce) {
  TestApp app;
  app.Seams().folder = folder_;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(Join(Join({"crash install"}, kCreation), {"login", "main window running"}), app.log);
  EXPECT_TRUE(app.boxes.empty());
  ASSERT_NE(nullptr, app.m_pDocument);
  EXPECT_EQ(app.m_pScenario, app.m_pDocument->m_pScenario);
  EXPECT_NE(nullptr, app.m_pDocument->m_pStrategyRuntimeManager);
  EXPECT_NE(nullptr, app.m_pScenario->m_pManualOrderProcess);
  EXPECT_EQ(1u, app.m_pScenario->m_ServerData.GetBrokers().size());
  EXPECT_EQ(CString(folder_.c_str()), app.m_pDocument->m_strFolder);
  // The registry key and the crash record (no restart, no memory image, the
  // reporter's own per-user folder).
  EXPECT_STREQ("Zelvane", app.m_pszRegistryKey);
  EXPECT_EQ("CZelvaneApp", app.record.appName);
  EXPECT_EQ("2.0.160504_1", app.record.version);
  EXPECT_EQ(0x1FFFu | 0x8000u, app.record.flags);
  EXPECT_EQ(0u, app.record.flags & 0x10000u);
  EXPECT_EQ(0, app.record.dumpType);
  EXPECT_TRUE(app.record.folder.empty());
  app.log.clear();
  app.ExitInstance();
  EXPECT_EQ(kTeardown, app.log);
  EXPECT_EQ(nullptr, app.m_pFramework);
  EXPECT_EQ(nullptr, app.m_pDocument);
  EXPECT_EQ(nullptr, app.m_pScenario);
  app.log.clear();
  app.ExitInstance();  // once only
  EXPECT_TRUE(app.log.empty());
}

// A module made in the test: its scenario runs one strategy.
class RunStrategy : public Zelv::Plotwork::CStrategy {
 public:
  explicit RunStrategy(Zelv::Plotwork::CStrategySession* s) : CStrategy(s, "RunStrategy") {}
};
class RunScenario : public Zelv::Plotwork::CScenario {
 public:
  using CScenario::CScenario;
  void Run() override {}
};
Zelv::Plotwork::CScenario* RunMain(Zelv::Plotwork::CFramework* f, Zelv::Plotwork::CScenario* s) {
  if (s == nullptr) {
    s = new RunScenario(f);
    s->m_pStrategy = new RunStrategy(s->m_pStrategySession);
  }
  s->StartStrategy(0);
  return s;
}

TEST_F(App, TeardownStopsARunningStrategyInstanceWhileTheFrameworkLives) {
  TestApp app;
  app.Seams().folder = folder_;
  app.InitInstance();
  Zelv::Plotwork::CCPPStrategyModule module;
  module.m_pfnStrategyMain = &RunMain;
  CStrategyRuntimeManager* runtime = app.m_pDocument->m_pStrategyRuntimeManager;
  ASSERT_EQ(0, runtime->AddInstance(&module));
  auto* instance = static_cast<CCPPStrategyInstance*>(runtime->m_arrInstance[0]);
  Zelv::Plotwork::CScenario* scenario = instance->StartScenario(app.m_pFramework);
  ASSERT_NE(nullptr, scenario);
  ASSERT_EQ(0, scenario->GetStatus());
  int statusWhenStopped = -1;
  bool frameworkAlive = false, orderThreadStopped = false, kept = false, scenarioGone = false;
  app.Seams().step = [&](const char* what) {
    app.log.push_back(what);
    if (std::string(what) == "stop strategy scenarios") {
      statusWhenStopped = scenario->GetStatus();
      frameworkAlive = app.m_pFramework != nullptr;
      kept = instance->m_pScenario == scenario;
      orderThreadStopped = !app.m_pScenario->m_pManualOrderProcess->IsRunning();
    }
    if (std::string(what) == "delete strategy scenarios")
      scenarioGone = instance->m_pScenario == nullptr && app.m_pFramework != nullptr;
  };
  app.log.clear();
  app.ExitInstance();
  EXPECT_EQ(kTeardown, app.log);
  EXPECT_EQ(2, statusWhenStopped);
  EXPECT_TRUE(frameworkAlive);
  EXPECT_TRUE(orderThreadStopped);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(scenarioGone);  // deleted by its host before the framework
}

TEST_F(App, AFailedCrashInstallShowsItsBoxAndBuildsNothing) {
  BoxSink boxes;
  TestApp app;
  app.crashResult = 1;
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(1u, boxes.shown.size());
  EXPECT_EQ("CrashRpt Install error", boxes.shown[0].caption);
  EXPECT_EQ("no handler", boxes.shown[0].text);
  EXPECT_EQ(nullptr, boxes.shown[0].owner);
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.shown[0].type);
  EXPECT_EQ(Steps{"crash install"}, app.log);
  EXPECT_EQ(nullptr, app.m_pFramework);
  EXPECT_EQ(nullptr, app.m_hResourceDll);
  EXPECT_TRUE(app.boxes.empty());  // a plain box, not the application's
  app.ExitInstance();
  EXPECT_EQ(Steps{"crash install"}, app.log);
}

TEST_F(App, AnUnknownProgramFolderStopsStartUpWithItsBoxBeforeAnything) {
  BoxSink boxes;
  TestApp app;
  wincompat::SetProgramLinkForTesting("/nonexistent/zelv-program-link");
  ::testing::internal::CaptureStderr();
  const BOOL result = app.InitInstance();
  const std::string err = ::testing::internal::GetCapturedStderr();
  wincompat::SetProgramLinkForTesting("");
  EXPECT_FALSE(result);
  ASSERT_EQ(1u, boxes.shown.size());
  // The box in GBK (as this file's literals), under the terminal's title;
  // the standard error in UTF-8, the console's encoding.
  const std::string text =
      "程序所在文件夹未知：/nonexistent/zelv-program-link 无法读取：文件或文件夹不存在；"
      "终端停止运行，不从工作文件夹加载资源库、策略模块和经纪商列表";
  EXPECT_EQ(std::string(CZelvaneApp::kTitle), boxes.shown[0].caption);
  EXPECT_EQ(text, boxes.shown[0].text);
  EXPECT_EQ("zelvane: " + wincompat::GbkToUtf8(text) + "\n", err);
  EXPECT_EQ(nullptr, boxes.shown[0].owner);
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), boxes.shown[0].type);
  EXPECT_TRUE(app.log.empty());  // not even the crash reporter
  EXPECT_EQ(nullptr, app.m_pFramework);
  EXPECT_EQ(nullptr, app.m_hResourceDll);
  app.ExitInstance();
  EXPECT_TRUE(app.log.empty());
}

TEST_F(App, ACancelledLoginTearsDownAndEndsWithZeroWithoutTheMainWindow) {
  TestApp app;
  app.Seams().folder = folder_;
  app.loginResult = IDCANCEL;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(Join(Join(Join({"crash install"}, kCreation), {"login"}), Join(kTeardown, {"exit 0"})), app.log);
  EXPECT_EQ(nullptr, app.m_pFramework);
  EXPECT_EQ(nullptr, app.m_pDocument);
}

TEST_F(App, ABrokenBrokerListIsNamedAndStartUpGoesOnWithNoBroker) {
  struct Case {
    const char* text;  // null: no file
  };
  for (const Case c : {Case{nullptr}, Case{"<brokers><broker name=\"x\""}}) {
    std::remove((folder_ + "broker.xml").c_str());
    if (c.text != nullptr) WriteFile(folder_ + "broker.xml", c.text);
    TestApp app;
    app.Seams().folder = folder_;
    app.loginResult = IDCANCEL;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(1u, app.boxes.size());
    EXPECT_NE(std::string::npos, app.boxes[0].find(folder_ + "broker.xml")) << app.boxes[0];
    EXPECT_TRUE(app.boxDocument[0]);  // shown with the document's colours
    // Start-up went on to the login; the cancel ended it.
    EXPECT_EQ("exit 0", app.log.back());
    EXPECT_NE(app.log.end(), std::find(app.log.begin(), app.log.end(), "login"));
  }
}

// The framework's defaults are in place once it is made, before the
// document: what it held before they were loaded is overwritten.
TEST_F(App, TheFrameworksDefaultSettingsAreLoadedRightAfterItIsMade) {
  TestApp app;
  app.Seams().folder = folder_;
  app.loginResult = IDCANCEL;
  bool fix = true, limit = true, known = false;
  double tick = 0;
  app.Seams().step = [&](const char* what) {
    app.log.push_back(what);
    Zelv::Config::CGlobalSetting* s = app.m_pFramework != nullptr ? app.m_pFramework->m_pSetting : nullptr;
    if (s == nullptr) return;
    if (std::string(what) == "new framework") {
      s->SetBoolSetting("FixPriceDirection", true);
      s->SetBoolSetting("UseLimitPrice", true);
      s->SetNumberSetting("MarketOrderTick", 3.0);
    }
    if (std::string(what) == "new document")
      known = s->GetBoolSetting("FixPriceDirection", fix) && s->GetBoolSetting("UseLimitPrice", limit) &&
              s->GetNumberSetting("MarketOrderTick", tick);
  };
  app.InitInstance();
  EXPECT_TRUE(known);
  EXPECT_FALSE(fix);
  EXPECT_FALSE(limit);
  EXPECT_DOUBLE_EQ(10.0, tick);
}

TEST_F(App, TheDocumentGetsTheResourceLibrarysHandle) {
  TestApp app;
  app.Seams().folder = folder_;
  const HINSTANCE library = mfc::CreateResourceModule("zelv_app_test_library");
  ASSERT_NE(nullptr, library);
  app.m_hResourceDll = library;  // as start-up left it after loading the library
  app.CreateTradeObjects();
  ASSERT_NE(nullptr, app.m_pDocument);
  EXPECT_EQ(library, app.m_pDocument->m_hResourceDll);
  app.DestroyTradeObjects();
  app.m_hResourceDll = nullptr;
}

// With a document every box of the application is the skinned one, in the
// document's colours, modal and without owner, and answers with the button
// pressed: the broken broker list at start-up, the close question after it.
// The boxes' loops are driven with the pointer.
TEST_F(App, MessageBoxesWithADocumentAreSkinnedAndAnswerWithThePressedButton) {
  mfc::AddStringResource(AfxGetInstanceHandle(), 60397, "Quit?");
  std::remove((folder_ + "broker.xml").c_str());
  BoxSink plain;
  TestApp app;
  app.realBoxes = true;
  app.Seams().folder = folder_;
  struct Box {
    bool skinned = false;
    CColorFontSetting* setting = nullptr;
    bool documentSetting = false;
    std::string prompt;
    UINT type = 0;
    std::vector<int> buttons;
    HWND owner = nullptr;
  };
  std::vector<Box> shown;
  // Looks at the box on top and clicks its button `answer` (once what the
  // box has queued for itself is done).
  auto press = [&](int answer) {
    return [&shown, &app, answer] {
      mt::Pump();
      const HWND h = ::GetActiveWindow();
      Box b;
      auto* box = dynamic_cast<CCommMessageBox*>(CWnd::FromHandlePermanent(h));
      b.skinned = box != nullptr;
      if (box != nullptr) {
        b.setting = box->GetColorFontSeting();
        b.documentSetting = app.m_pDocument != nullptr && b.setting == app.m_pDocument->GetCfSetting();
        b.prompt = static_cast<LPCTSTR>(box->GetPrompt());
        b.type = box->GetType();
        b.buttons = box->GetButtonIds();
      }
      b.owner = ::GetWindow(h, GW_OWNER);
      shown.push_back(b);
      CRect r;
      ::GetWindowRect(::GetDlgItem(h, answer), &r);
      mt::Click(r.CenterPoint().x, r.CenterPoint().y);
    };
  };
  std::vector<int> answers;
  app.Seams().mainWindow = [&](CDurozEvovarScenario*) {
    for (int i = 0; i < 2; ++i) answers.push_back(AfxMessageBox(60397, MB_YESNO | MB_ICONQUESTION));
    return INT_PTR{IDOK};
  };
  mt::ModalScript script;
  script.Then(press(IDOK)).Then(press(IDNO)).Then(press(IDYES));
  app.InitInstance();
  EXPECT_EQ(0u, script.StepsLeft());
  EXPECT_EQ(0, script.Failures());
  EXPECT_TRUE(plain.shown.empty());
  ASSERT_EQ(3u, shown.size());
  const struct {
    const char* what;
    std::string prompt;
    UINT type;
    std::vector<int> buttons;
  } want[] = {
      {"broker list", folder_ + "broker.xml", MB_OK | MB_ICONEXCLAMATION, {IDOK}},
      {"close question, No", "Quit?", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}},
      {"close question, Yes", "Quit?", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].what);
    EXPECT_TRUE(shown[i].skinned);
    EXPECT_NE(nullptr, shown[i].setting);
    EXPECT_TRUE(shown[i].documentSetting);
    EXPECT_NE(std::string::npos, shown[i].prompt.find(want[i].prompt)) << shown[i].prompt;
    EXPECT_EQ(want[i].type, shown[i].type);
    EXPECT_EQ(want[i].buttons, shown[i].buttons);
    EXPECT_EQ(nullptr, shown[i].owner);
  }
  EXPECT_EQ((std::vector<int>{IDNO, IDYES}), answers);
  app.ExitInstance();
}

TEST_F(App, BrokerFilePathAppendsTheNameToTheFolderText) {
  const struct {
    const char* folder;
    const char* path;
  } cases[] = {{"/opt/zelvane/", "/opt/zelvane/broker.xml"},
               {"C:\\Zelvane\\", "C:\\Zelvane\\broker.xml"},
               {"", "broker.xml"},
               {"/no/separator", "/no/separatorbroker.xml"}};
  for (const auto& c : cases) EXPECT_EQ(CString(c.path), GetBrokerFilePath(c.folder)) << c.folder;
}

TEST_F(App, MessageBoxesWithoutADocumentArePlain) {
  // Before the objects exist and after teardown there is no colour setting:
  // the application's boxes are plain ones.
  BoxSink boxes;
  CZelvaneApp app;
  app.Seams().crashInstall = [](const CCrashInstall&) { return 0; };
  app.Seams().login = [](CDurozEvovarScenario*) { return INT_PTR{IDCANCEL}; };
  app.Seams().exitProcess = [](int) {};
  app.Seams().folder = folder_;
  EXPECT_EQ(IDOK, AfxMessageBox("before", MB_OK));
  app.InitInstance();
  EXPECT_EQ(nullptr, app.m_pDocument);
  EXPECT_EQ(IDOK, AfxMessageBox("after", MB_OK));
  ASSERT_EQ(2u, boxes.shown.size());
  EXPECT_EQ("before", boxes.shown[0].text);
  EXPECT_EQ("after", boxes.shown[1].text);
  // Captioned with the program's name, in Chinese as every text it shows.
  for (const auto& box : boxes.shown) EXPECT_EQ("Zelvane 交易终端", box.caption);
}

TEST_F(App, AFrameworkWakeUpIsConsumedWhateverWindowItNamesAndWithoutADocument) {
  TestApp app;
  MSG forged{};
  forged.message = WM_FRAMEWORK_MSG;
  forged.wParam = reinterpret_cast<WPARAM>(&forged);  // no entry of any dispatcher
  EXPECT_TRUE(app.PreTranslateMessage(&forged));  // no document yet
  app.Seams().folder = folder_;
  app.Seams().mainWindow = nullptr;
  app.InitInstance();
  HWND top = ::CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  forged.hwnd = top;
  EXPECT_TRUE(app.PreTranslateMessage(&forged));
  MSG other{};
  other.message = WM_USER + 1;
  EXPECT_FALSE(app.PreTranslateMessage(&other));
  ::DestroyWindow(top);
  app.ExitInstance();
  forged.hwnd = nullptr;
  EXPECT_TRUE(app.PreTranslateMessage(&forged));  // after teardown
}

// The log lines the dispatcher hands over, on the user-interface thread.
class LogSink : public CUIMsgSink {
 public:
  void OnUILog(const std::string& line) override { lines.push_back(line); }
  bool Saw(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
  std::vector<std::string> lines;
};

TEST_F(App, LogsInOnTheSimulatedBrokerAfterAWrongPasswordWithMessagesFlowingInBothLoops) {
  TestApp app;
  app.Seams().folder = folder_;
  LogSink sink;
  std::string firstError, mainCaption;
  bool endedWhileLoggingIn = true;
  mt::ModalScript script;
  CSingleLoginDlg* dlg = nullptr;
  app.Seams().login = [&](CDurozEvovarScenario* scenario) {
    app.m_pDocument->GetUIMsgDispatch()->Subscribe(&sink);
    CSingleLoginDlg login(scenario);
    dlg = &login;
    const INT_PTR r = login.DoModal();
    dlg = nullptr;
    return r;
  };
  app.Seams().mainWindow = [&](CDurozEvovarScenario* scenario) {
    CZelvaneDlg main(scenario);
    app.m_pMainWnd = &main;
    const INT_PTR r = main.DoModal();
    app.m_pMainWnd = nullptr;
    return r;
  };
  script
      .Then([&] {
        // The default account is filled in; a framework log line reaches
        // the dispatcher inside the login's loop.
        char investor[64] = {};
        ::GetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_INVESTOR, investor, sizeof investor);
        EXPECT_STREQ("880001", investor);
        app.m_pFramework->AddLog("%s", "in the login loop");
        ASSERT_TRUE(WaitPumping([&] { return sink.Saw("in the login loop"); }));
        ::SetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_PASSWORD, "wrong-password");
        ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(dlg->IsLoggingIn());
        ASSERT_TRUE(WaitPumping([&] { return !dlg->IsLoggingIn(); }));
        firstError = static_cast<LPCTSTR>(dlg->GetStatusText());
        // The failed client left the framework; the form is open again.
        EXPECT_EQ(nullptr, app.m_pFramework->GetFirstTradeProvider());
        char password[64] = {};
        ::GetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_PASSWORD, password, sizeof password);
        EXPECT_STREQ("", password);
        ::SetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_PASSWORD, "zelv-sim-880001");
        ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitPumping([&] { return !dlg->IsLoggingIn(); }));
        endedWhileLoggingIn = false;
      })
      .Then([&] {
        // The main window's loop: a log line reaches the dispatcher too.
        ASSERT_NE(nullptr, AfxGetMainWnd());
        char buf[128] = {};
        ::GetWindowText(AfxGetMainWnd()->GetSafeHwnd(), buf, sizeof buf);
        mainCaption = buf;
        app.m_pFramework->AddLog("%s", "in the main loop");
        ASSERT_TRUE(WaitPumping([&] { return sink.Saw("in the main loop"); }));
        ::PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
      });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(0, script.Failures());
  EXPECT_FALSE(endedWhileLoggingIn);
  EXPECT_NE(std::string::npos, firstError.find("用户名或密码错误")) << firstError;
  EXPECT_FALSE(mainCaption.empty());
  // Both logins are with the framework.
  ASSERT_NE(nullptr, app.m_pFramework);
  EXPECT_NE(nullptr, app.m_pFramework->GetFirstTradeProvider());
  EXPECT_NE(nullptr, app.m_pFramework->GetFirstMarketDataProvider());
  EXPECT_TRUE(app.m_pScenario->IsRunning());
  app.m_pDocument->GetUIMsgDispatch()->Unsubscribe(&sink);
  app.log.clear();
  app.ExitInstance();
  EXPECT_EQ(kTeardown, app.log);
}

// Every path under `root` with its size and time of last change ("" when
// the folder does not exist).
std::map<std::string, std::string> Tree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    out[it->path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                               std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// A terminal start on the simulated broker that logs in through the real
// dialog and runs `inMain` in the main window's loop, then closes it (Yes).
void StartLogInAndClose(TestApp& app, const std::function<void(CZelvaneDlg&)>& inMain) {
  mt::ResetThread();  // as a new process starts: nothing left of an earlier start
  mt::ModalScript script;
  CSingleLoginDlg* dlg = nullptr;
  CZelvaneDlg* main = nullptr;
  app.Seams().login = [&](CDurozEvovarScenario* scenario) {
    CSingleLoginDlg login(scenario);
    dlg = &login;
    const INT_PTR r = login.DoModal();
    dlg = nullptr;
    return r;
  };
  app.Seams().mainWindow = [&](CDurozEvovarScenario* scenario) {
    CZelvaneDlg window(scenario);
    main = &window;
    app.m_pMainWnd = &window;
    const INT_PTR r = window.DoModal();
    app.m_pMainWnd = nullptr;
    main = nullptr;
    return r;
  };
  script
      .Then([&] {
        ::SetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_PASSWORD, "zelv-sim-880001");
        ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitPumping([&] { return !dlg->IsLoggingIn(); }));
      })
      .Then([&] {
        ASSERT_NE(nullptr, main);
        inMain(*main);
        ::PostMessage(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
      });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(0, script.Failures());
  app.ExitInstance();
}

TEST_F(App, AReadOnlyProgramFolderGetsNothingWhileTheLayoutIsSavedAndComesBackOnTheNextStart) {
  using PM = CZlvDurozEvovarPaneManager;
  // What the terminal used to write beside itself.
  const std::string beside = wincompat::ProgramDir();
  const char* const kBeside[] = {"config", "log", "user", "CrashRptDmp"};
  std::map<std::string, std::map<std::string, std::string>> besideBefore;
  for (const char* name : kBeside) besideBefore[name] = Tree(beside + name);
  const auto programFolder = Tree(folder_);
  ASSERT_EQ(0, ::chmod(folder_.c_str(), 0555));
  bool floated = false, logged = false;
  {
    TestApp app;
    app.Seams().folder = folder_;
    LogSink sink;
    app.Seams().step = [&](const char* what) {
      app.log.push_back(what);
      if (std::string(what) == "new manual-order process") app.m_pDocument->GetUIMsgDispatch()->Subscribe(&sink);
    };
    StartLogInAndClose(app, [&](CZelvaneDlg& main) {
      PM* panes = main.GetPaneManager();
      CXTPDockingPane* funds = panes->FindPane(PM::kFunds);
      ASSERT_NE(nullptr, funds);
      ASSERT_TRUE(panes->FloatPane(funds, CRect(200, 150, 500, 350)));
      main.SendMessage(WM_COMMAND, 32813, 0);  // save the layout
      // The terminal's own log line, in Chinese as every text it shows.
      logged = WaitPumping([&] { return sink.Saw("终端开始运行"); });
    });
    EXPECT_TRUE(logged);
    EXPECT_EQ(1u, app.boxes.size()) << "only the question before closing: no save failed";
    if (app.m_pDocument != nullptr) app.m_pDocument->GetUIMsgDispatch()->Unsubscribe(&sink);
  }
  // The layouts in the user's configuration folder, the broker flows in the
  // state folder, each under the names they always had.
  const std::string config = home_ + "config/Zelvane/", state = home_ + "state/Zelvane/";
  EXPECT_TRUE(std::filesystem::is_regular_file(config + "PaneLayout.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(config + "ColumnLayout.xml"));
  EXPECT_TRUE(std::filesystem::is_directory(state + "log/880001"));
  EXPECT_TRUE(std::filesystem::is_directory(state + "log/md/880001"));
  {
    TestApp again;
    again.Seams().folder = folder_;
    StartLogInAndClose(again, [&](CZelvaneDlg& main) {
      CXTPDockingPane* funds = main.GetPaneManager()->FindPane(PM::kFunds);
      floated = funds != nullptr && funds->IsFloating();
    });
  }
  EXPECT_TRUE(floated) << "the saved layout came back";
  // Nothing was written into the program folder, nor beside the program.
  EXPECT_EQ(programFolder, Tree(folder_));
  for (const char* name : kBeside) EXPECT_EQ(besideBefore[name], Tree(beside + name)) << beside + name;
  ::chmod(folder_.c_str(), 0755);
}

// The colour scheme picked in the main window is kept in the profile and
// is the document's again at the next start, before its login.
TEST_F(App, TheColourSchemePickedIsBackAtTheNextStart) {
  constexpr int kScheme = 7;
  {
    TestApp app;
    app.Seams().folder = folder_;
    StartLogInAndClose(app, [&](CZelvaneDlg& main) {
      main.SendMessage(WM_COMMAND, 4325 + kScheme, 0);
      EXPECT_EQ(kScheme, app.m_pDocument->GetCfSetting()->GetSchemeIndex());
    });
  }
  mt::ResetThread();
  TestApp again;
  again.Seams().folder = folder_;
  int scheme = -1;
  again.Seams().login = [&](CDurozEvovarScenario*) {
    scheme = again.m_pDocument->GetCfSetting()->GetSchemeIndex();
    return INT_PTR{IDCANCEL};
  };
  EXPECT_FALSE(again.InitInstance());
  EXPECT_EQ(kScheme, scheme);
}

// Help: the menu's help topics (the command it posts to the main window)
// and F1 reach the handler the terminal maps; with no help file on this
// system a box says so, and the terminal goes on.
TEST_F(App, TheHelpTopicsCommandAndF1SayThereIsNoHelpFile) {
  TestApp app;
  app.Seams().folder = folder_;
  std::vector<std::string> seen;
  StartLogInAndClose(app, [&](CZelvaneDlg& main) {
    const struct {
      const char* what;
      std::function<void()> ask;
    } cases[] = {
        {"help topics", [&] { main.PostMessage(WM_COMMAND, ID_HELP, 0); }},
        {"F1", [] { mt::Key(VK_F1); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      app.boxes.clear();
      c.ask();
      mt::Pump();
      EXPECT_EQ(std::vector<std::string>{"没有找到本程序的帮助文件，无法显示帮助。"}, app.boxes);
      EXPECT_TRUE(main.IsWindowVisible());
    }
  });
}

// F1 in the login dialog, before there is a main window: the help box
// answers there too, owned by the dialog (which waits under it); once it is
// closed the password field, where the dialog put the focus, has it again
// and takes the keys typed.
TEST_F(App, F1InTheLoginDialogSaysThereIsNoHelpFileInABoxOwnedByTheDialogAndGivesThePasswordItsFocusBack) {
  mt::ResetThread();
  TestApp app;
  app.realBoxes = true;  // the terminal's own box, in its own loop
  app.Seams().folder = folder_;
  app.Seams().login = [](CDurozEvovarScenario* scenario) {
    CSingleLoginDlg login(scenario);
    return login.DoModal();
  };
  HWND login = nullptr, owner = nullptr, password = nullptr, before = nullptr, after = nullptr;
  std::string prompt;
  char typed[32] = {};
  bool loginWaits = false;
  mt::ModalScript script;
  script
      .Then([&] {
        login = ::GetActiveWindow();
        password = ::GetDlgItem(login, IDC_LOGIN_PASSWORD);
        before = ::GetFocus();
        mt::Key(VK_F1);
        mt::Pump();
        after = ::GetFocus();
        for (const char c : std::string("zelv")) mt::Char(static_cast<unsigned char>(c));
        mt::Pump();
        ::GetDlgItemText(login, IDC_LOGIN_PASSWORD, typed, sizeof typed);
        ::SendMessage(login, WM_COMMAND, IDCANCEL, 0);
      })
      .Then([&] {  // inside the box's loop
        mt::Pump();
        const HWND box = ::GetActiveWindow();
        if (auto* shown = dynamic_cast<CCommMessageBox*>(CWnd::FromHandlePermanent(box)))
          prompt = static_cast<LPCTSTR>(shown->GetPrompt());
        owner = ::GetWindow(box, GW_OWNER);
        loginWaits = !::IsWindowEnabled(login);
        ::SendMessage(box, WM_COMMAND, IDOK, 0);
      });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ(0u, script.StepsLeft()) << "no box came";
  EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", prompt);
  EXPECT_NE(nullptr, login);
  EXPECT_EQ(login, owner);
  EXPECT_TRUE(loginWaits);
  EXPECT_NE(nullptr, password);
  EXPECT_EQ(password, before);
  EXPECT_EQ(password, after);
  EXPECT_STREQ("zelv", typed);
  app.ExitInstance();
}

// F1 in the trade assistant, a modal dialog of the main window: the help box
// is owned by the assistant, and once it is closed the assistant has the
// keyboard again: Escape closes it.
TEST_F(App, AfterTheHelpBoxOfF1EscapeStillClosesTheTradeAssistant) {
  {  // the assistant's template, as the resource library holds it
    const std::string path = ZELV_LOCALPACK_PATH;  // opened by its Windows name
    const HINSTANCE pack = ::LoadLibrary((path.substr(0, path.size() - 3) + ".dll").c_str());
    ASSERT_NE(nullptr, pack);
    const HRSRC found = ::FindResource(pack, MAKEINTRESOURCE(CTradeAssistantDlg::IDD), RT_DIALOG);
    ASSERT_NE(nullptr, found);
    const auto* text = static_cast<const char*>(::LockResource(::LoadResource(pack, found)));
    if (::FindResource(nullptr, MAKEINTRESOURCE(CTradeAssistantDlg::IDD), RT_DIALOG) == nullptr) {
      ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(CTradeAssistantDlg::IDD), text,
                                   ::SizeofResource(pack, found)));
    }
    ::FreeLibrary(pack);
  }
  TestApp app;
  app.Seams().folder = folder_;
  HWND assistant = nullptr, owner = nullptr;
  std::string prompt;
  StartLogInAndClose(app, [&](CZelvaneDlg& main) {
    app.realBoxes = true;
    mt::ModalScript inner;
    inner
        .Then([&] {  // the assistant's loop
          assistant = ::GetActiveWindow();
          mt::Key(VK_F1);
          mt::Pump();
          mt::Key(VK_ESCAPE);
        })
        .Then([&] {  // the box's loop
          mt::Pump();
          const HWND box = ::GetActiveWindow();
          if (auto* shown = dynamic_cast<CCommMessageBox*>(CWnd::FromHandlePermanent(box)))
            prompt = static_cast<LPCTSTR>(shown->GetPrompt());
          owner = ::GetWindow(box, GW_OWNER);
          ::SendMessage(box, WM_COMMAND, IDOK, 0);
        });
    main.SendMessage(WM_COMMAND, 32854, 0);  // the trade assistant, until it is closed
    EXPECT_EQ(0, inner.Failures());
    EXPECT_EQ(0u, inner.StepsLeft());
    EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
    app.realBoxes = false;  // the question before closing is answered Yes
  });
  EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", prompt);
  EXPECT_NE(nullptr, assistant);
  EXPECT_EQ(assistant, owner);
}

// The program folder as the build made it (its broker list and the
// simulated broker's set-up), copied away from the source tree, the program
// found there, and the set-up read only beside it: the login logs in; without
// the set-up it names the file and why, and the dialog stays open.
TEST_F(App, AProgramFolderAwayFromTheSourceTreeLogsInWithItsSetUpOrNamesTheMissingOne) {
  ASSERT_TRUE(std::filesystem::is_regular_file(ZELV_DEFAULT_SETUP)) << "the build puts the set-up beside the program";
  const std::string setup = folder_ + "simbroker-default.ini";
  const std::string link = home_ + "zelvane";
  ASSERT_EQ(0, ::symlink((folder_ + "zelvane").c_str(), link.c_str()));
  const char* const harness = std::getenv("ZELV_SIMBROKER_SETUP");
  const std::string harnessSetup = harness != nullptr ? harness : "";
  ::unsetenv("ZELV_SIMBROKER_SETUP");
  wincompat::SetProgramLinkForTesting(link);
  const struct {
    const char* what;
    bool setup;
    std::string status;
    std::string last;  // the last step of the start
  } cases[] = {
      {"beside the program", true, "登录成功", "main window running"},
      {"missing", false, "交易登录失败: 模拟经纪商设置文件无法读取：" + setup + "（文件或文件夹不存在）", "exit 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(setup.c_str());
    if (c.setup) WriteFile(setup, ReadFile(ZELV_DEFAULT_SETUP));
    simbroker::ForgetDefaultSetupForTesting();  // as a new process starts
    mt::ResetThread();
    TestApp app;  // the document's folder is the program's
    std::string status, folder;
    mt::ModalScript script;
    CSingleLoginDlg* dlg = nullptr;
    app.Seams().login = [&](CDurozEvovarScenario* scenario) {
      app.log.push_back("login");
      folder = static_cast<LPCTSTR>(app.m_pDocument->m_strFolder);
      CSingleLoginDlg login(scenario);
      dlg = &login;
      const INT_PTR r = login.DoModal();
      dlg = nullptr;
      return r;
    };
    script.Then([&] {
      ::SetDlgItemText(dlg->GetSafeHwnd(), IDC_LOGIN_PASSWORD, "zelv-sim-880001");
      ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
      ASSERT_TRUE(WaitPumping([&] { return !dlg->IsLoggingIn(); }));
      status = static_cast<LPCTSTR>(dlg->GetStatusText());
      if (status != "登录成功") ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);  // it stayed open
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(0, script.Failures());
    EXPECT_EQ(folder_, folder);
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.last, app.log.back());
    app.ExitInstance();
  }
  wincompat::SetProgramLinkForTesting("");
  if (!harnessSetup.empty()) ::setenv("ZELV_SIMBROKER_SETUP", harnessSetup.c_str(), 1);
  simbroker::ForgetDefaultSetupForTesting();
}

}  // namespace

namespace {

// The help menu's topics item, as the terminal's resource library has it:
// its command reaches the application, which says in a box that there is no
// help file; the command of the id after it shows nothing.
TEST(AppCommands, TheHelpMenusTopicsItemShowsTheNoHelpFileBox) {
  const std::string path = ZELV_LOCALPACK_PATH;  // opened by its Windows name
  const HINSTANCE pack = ::LoadLibrary((path.substr(0, path.size() - 3) + ".dll").c_str());
  ASSERT_NE(nullptr, pack);
  const HMENU bar = ::LoadMenu(pack, MAKEINTRESOURCE(104));
  ASSERT_NE(nullptr, bar);
  UINT topics = 0;
  for (int i = 0; i < ::GetMenuItemCount(bar) && topics == 0; ++i) {
    const HMENU popup = ::GetSubMenu(bar, i);
    for (int k = 0; popup != nullptr && k < ::GetMenuItemCount(popup); ++k) {
      char text[128] = {};
      ::GetMenuString(popup, static_cast<UINT>(k), text, sizeof text, MF_BYPOSITION);
      if (std::string(text).rfind("帮助主题", 0) == 0) topics = ::GetMenuItemID(popup, k);
    }
  }
  ::DestroyMenu(bar);
  ::FreeLibrary(pack);
  ASSERT_NE(0u, topics) << "the help menu has its topics item";
  BoxSink boxes;
  CZelvaneApp app;
  app.OnCmdMsg(topics, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(1u, boxes.shown.size());
  EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", boxes.shown[0].text);
  app.OnCmdMsg(topics + 1, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(1u, boxes.shown.size());
}

}  // namespace
