// zelv-sanitize: asan
// The login dialog without a display: a trade front nobody answers on is
// reported at once while a front that never answers still times out; the
// password leaves no copy in the dialog and a password that is too long is
// refused, not cut; the status line grows until its text fits and the
// buttons stay below it, the longest reason a bad set-up of the simulated
// broker gives included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/SingleLoginDlg.h"
#include "Plotwork/RealTime/Framework.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "TestTemp.h"
#include "wincompat/Codepage.h"

namespace {

// The dialog with its password buffer in view.
class LoginDlg : public CSingleLoginDlg {
 public:
  using CSingleLoginDlg::CSingleLoginDlg;
  bool PasswordBufferIsBlank() const {
    return std::all_of(std::begin(m_szPassword), std::end(m_szPassword), [](char c) { return c == '\0'; });
  }
};

std::string Fresh(const char* what) {
  static int serial = 0;
  return "tcp://127.0.0.1:1/" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

std::string Brokers(const std::string& trade, const std::string& md) {
  return "<brokers><broker name=\"b\" type=\"2\" id=\"8000\"><trade>" + trade + "</trade><marketdata>" + md +
         "</marketdata><investor>880001</investor></broker></brokers>";
}

std::string Text(CWnd& dlg, int id) {
  char buf[1024] = {};
  ::GetDlgItemText(dlg.GetSafeHwnd(), id, buf, sizeof buf);
  return buf;
}

CRect RectOf(CWnd& dlg, int id) {
  CRect r;
  dlg.GetDlgItem(id)->GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  return r;
}

class Login : public ::testing::Test {
 protected:
  void TearDown() override {
    dlg_.reset();  // undoes a login in progress
    document_.DetachFramework();
    mfc::testing::ResetThread();  // frees the windows' temporary objects too
  }
  // The dialog on that broker list (or a list that does not parse), shown
  // without a modal loop.
  void Open(const std::string& brokers, const std::string& name = "broker.xml") {
    scenario_.GetServerData().ParseData(brokers, name);
    dlg_ = std::make_unique<LoginDlg>(&scenario_);
    ASSERT_TRUE(dlg_->Create(IDD_SINGLE_LOGIN));
  }
  void Press(const std::string& password) {
    ::SetDlgItemText(dlg_->GetSafeHwnd(), IDC_LOGIN_PASSWORD, password.c_str());
    dlg_->SendMessage(WM_COMMAND, IDOK, 0);
  }
  // Runs the dialog's timer and the framework's messages until the login
  // ended, for at most `seconds`.
  bool UntilEnded(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (dlg_->IsLoggingIn()) {
      if (std::chrono::steady_clock::now() > end) return false;
      MSG msg{};
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_FRAMEWORK_MSG && msg.hwnd == nullptr) {
          document_.GetUIMsgDispatch()->ProcessMsg(reinterpret_cast<Zelv::Util::CMsg*>(msg.wParam));
          continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
      std::this_thread::yield();
    }
    return true;
  }
  std::string Status() { return static_cast<LPCTSTR>(dlg_->GetStatusText()); }

  Zelv::Plotwork::CFramework framework_{"LoginTest", 2};
  CDurozEvovarDocument document_{nullptr, &framework_};
  CDurozEvovarScenario scenario_{&document_};
  std::unique_ptr<LoginDlg> dlg_;
};

TEST_F(Login, ATradeFrontNobodyAnswersOnIsReportedWithItsAddressWellBeforeTheTimeout) {
  const std::string trade = Fresh("refused");
  Open(Brokers(trade, Fresh("refused-md")));
  Press("zelv-sim-880001");
  ASSERT_TRUE(dlg_->IsLoggingIn());
  // The bound is far below the login's timeout: only the report ends it.
  ASSERT_LT(10, CSingleLoginDlg::kTimeoutMs / 1000);
  ASSERT_TRUE(UntilEnded(10)) << Status();
  EXPECT_EQ("交易登录失败: 无法连接交易前置 " + trade, Status());
  EXPECT_EQ(nullptr, framework_.GetFirstTradeProvider());  // the client left the framework
  EXPECT_TRUE(::IsWindowEnabled(dlg_->GetDlgItem(IDOK)->GetSafeHwnd()));
}

TEST_F(Login, AFrontThatTakesTheConnectionAndNeverAnswersTimesOut) {
  auto engine = std::make_shared<simbroker::Engine>();
  simbroker::Rule silent;
  silent.kind = simbroker::Req::Login;
  silent.silent = true;
  silent.times = 0;
  engine->AddRule(silent);
  const std::string trade = Fresh("silent");
  simbroker::RegisterFront(trade, engine);
  Open(Brokers(trade, trade));
  dlg_->SetTimeoutMs(1500);
  Press("zelv-sim-880001");
  ASSERT_TRUE(UntilEnded(20)) << Status();
  EXPECT_EQ("交易登录超时", Status());
  dlg_.reset();
  simbroker::UnregisterFront(trade);
}

TEST_F(Login, ThePasswordLeavesNoCopyAndOneThatIsTooLongIsRefusedNotCut) {
  struct Case {
    const char* name;
    std::string investor, password, status;  // status: how the text begins
    bool starts;                             // a login starts
  };
  const std::string tooLong(CSingleLoginDlg::kMaxPasswordBytes + 1, 'p');
  const std::string longest(CSingleLoginDlg::kMaxPasswordBytes, 'q');
  const Case cases[] = {
      {"no investor", "", "secret-one", "请输入投资者代码", false},
      {"too long", "880001", tooLong, "密码过长：最多 255 个字符", false},
      {"far too long", "880001", std::string(4000, 'x'), "密码过长：最多 255 个字符", false},
      {"the longest", "880001", longest, "正在登录交易账户 880001", true},
      {"a login", "880001", "secret-two", "正在登录交易账户 880001", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Brokers(Fresh("refused"), Fresh("refused-md")));
    ::SetDlgItemText(dlg_->GetSafeHwnd(), IDC_LOGIN_INVESTOR, c.investor.c_str());
    Press(c.password);
    EXPECT_TRUE(dlg_->PasswordBufferIsBlank());
    EXPECT_EQ(c.starts, dlg_->IsLoggingIn());
    EXPECT_EQ(0u, Status().rfind(c.status, 0)) << Status();
    if (c.status.rfind("密码过长", 0) == 0) {
      EXPECT_EQ("", Text(*dlg_, IDC_LOGIN_PASSWORD));
    }
    dlg_.reset();
  }
}

// The status line holds its whole text (laid out in the line's font and
// width) and the buttons stay below it, inside the dialog.
void ExpectTheStatusFitsAboveTheButtons(CWnd& dlg, const std::string& text) {
  const CRect status = RectOf(dlg, IDC_LOGIN_STATUS);
  CRect need(0, 0, status.Width(), 0);
  {
    CWnd* line = dlg.GetDlgItem(IDC_LOGIN_STATUS);
    CClientDC dc(line);
    CFont* old = dc.SelectObject(line->GetFont());
    dc.DrawText(text.c_str(), need, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    dc.SelectObject(old);
  }
  EXPECT_GT(need.Height(), 38) << "the text needs more than the template's two lines";
  EXPECT_GE(status.Height(), need.Height());
  EXPECT_LE(need.Width(), status.Width()) << "a long word breaks inside the line";
  CRect client;
  dlg.GetClientRect(&client);
  for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL)}) {
    const CRect button = RectOf(dlg, id);
    EXPECT_GE(button.top, status.bottom) << id;
    EXPECT_LE(button.bottom, client.bottom) << id;
  }
}

TEST_F(Login, TheStatusLineGrowsUntilItsTextFitsWithTheButtonsBelowIt) {
  std::string folder = "/opt/zelvane";
  for (int i = 0; i < 8; ++i) folder += "/a-folder-with-a-rather-long-name";
  Open("<brokers><broker name=\"x\"", folder + "/broker.xml");
  const std::string error = Status();
  ASSERT_NE(std::string::npos, error.find("broker.xml")) << error;
  ExpectTheStatusFitsAboveTheButtons(*dlg_, error);
  // A short text: back to the template's height, the dialog with it.
  const int grown = RectOf(*dlg_, IDC_LOGIN_STATUS).Height();
  CRect client;
  dlg_->GetClientRect(&client);
  const int tall = client.Height();
  dlg_->SendMessage(WM_COMMAND, IDOK, 0);  // no broker: a one-line answer
  EXPECT_EQ("没有可登录的经纪商", Status());
  EXPECT_EQ(38, RectOf(*dlg_, IDC_LOGIN_STATUS).Height());
  dlg_->GetClientRect(&client);
  EXPECT_EQ(tall - (grown - 38), client.Height());
}

// The simulated broker's set-up at `path` for the scope, read afresh.
class SetupAt {
 public:
  explicit SetupAt(const std::string& path) {
    if (const char* was = std::getenv(kVariable)) was_ = was;
    ::setenv(kVariable, path.c_str(), 1);
    simbroker::ForgetDefaultSetupForTesting();
  }
  ~SetupAt() {
    if (was_.empty())
      ::unsetenv(kVariable);
    else
      ::setenv(kVariable, was_.c_str(), 1);
    simbroker::ForgetDefaultSetupForTesting();
  }

 private:
  static constexpr const char* kVariable = "ZELV_SIMBROKER_SETUP";
  std::string was_;
};

TEST_F(Login, TheLongestReasonOfTheSetUpFitsAboveTheButtons) {
  const testtemp::Folder folder("zelv-login-setup");
  ASSERT_FALSE(folder.Path().empty());
  const std::string path = folder / "simbroker-default.ini";
  // The reader's longest reason: two ids of wide characters, each cut short,
  // on a line with as many digits as a file under the cap can number.
  std::string id;
  for (int i = 0; i < 40; ++i) id += reinterpret_cast<const char*>(u8"籍");
  const std::string account = "broker = " + id + "\ninvestor = " + id + "\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << "[broker]\nfronts = tcp://127.0.0.1:1/unused\n[account a]\n" << account << std::string(10'000'000, '\n')
        << "[account b]\n" << account;
  }
  {
    SetupAt setup(path);
    Open(Brokers(Fresh("setup"), Fresh("setup-md")));
    Press("zelv-sim-880001");
    ASSERT_TRUE(UntilEnded(20)) << Status();
    const std::string status = Status();
    EXPECT_EQ(0u, status.rfind("交易登录失败: 模拟经纪商设置文件无效：" + path + "（第 10000006 行：经纪公司 ", 0))
        << wincompat::GbkToUtf8(status);
    EXPECT_NE(std::string::npos, status.find("重复）")) << wincompat::GbkToUtf8(status);
    ExpectTheStatusFitsAboveTheButtons(*dlg_, status);
  }
}

}  // namespace
