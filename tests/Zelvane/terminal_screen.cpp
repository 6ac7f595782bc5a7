// The terminal on a real X server (run by run_on_xvfb.sh): it starts, F1 in
// the login dialog shows the help box and, once it is closed, the keys
// typed go to the password field again; the login dialog logs in to the
// simulated broker's default account by typed input (a wrong password
// first, typed so, whose broker error is shown), the main
// window appears, closing it ends the start with the teardown in order; a
// broker list that is not valid is named in the terminal's skinned box
// (captioned with the program's name), which a click on its OK button
// closes, and the login offers no broker and shows the whole reason. A
// driver thread types and clicks through xdotool while the user-interface
// thread runs the modal loops; it reads the core only through the messages
// any thread may send. Screenshots are kept as artefacts.

#include "Plotwork/RealTime/Framework.h"
#include "terminal_driver.h"

namespace {

using namespace terminalscreen;

using Terminal = Screen;

TEST_F(Terminal, StartsLogsInAfterAWrongPasswordShowsTheMainWindowAndTearsDownInOrder) {
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  std::string error, investor;
  bool typedAfterHelp = false;
  // A driver that stops early ends what it left open (DriveStart).
  const bool drove = DriveStart(app, board, [&] {
    if (!board.Wait([&] { return board.login != nullptr; })) return false;
    if (!ShownWindow(board.login, &board.loginAt)) return false;
    investor = TextX(board.investor);
    // F1 with the pointer over the login (the keys follow it without a
    // window manager), no field clicked: the help box; its OK closes it.
    const unsigned long loginWindow = ShownXWindow(board.login, &board.loginAt);
    int sx = 0, sy = 0;
    Center(board.statusLine, &sx, &sy);
    if (!X({"mousemove", "--sync", std::to_string(sx), std::to_string(sy)})) return false;
    if (!Until([&] { return KeysGoTo(loginWindow); }) || !X({"key", "F1"})) return false;
    if (!board.Wait([&] { return board.box != nullptr; })) return false;
    if (!ShownWindow(board.box, &board.boxAt)) return false;
    ShotX("terminal_login_help");
    int bx = 0, by = 0;
    Center(board.boxOk, &bx, &by);
    if (!ClickAtX(bx, by) || !Until([&] { return !::IsWindow(board.box); })) return false;
    {
      std::lock_guard<std::mutex> l(board.lock);
      board.box = nullptr;
    }
    // Typed without a click: the keys land in the password field.
    if (!X({"mousemove", "--sync", std::to_string(sx), std::to_string(sy)})) return false;
    if (!Until([&] { return KeysGoTo(loginWindow); }) || !TypeX("wrong")) return false;
    if (!Until([&] { return TextX(board.passwordEdit) == "wrong"; }, 10)) return false;
    typedAfterHelp = true;
    if (!X({"key", "Return"})) return false;
    int x = 0, y = 0;
    Center(board.password, &x, &y);
    if (!Until([&] { return TextX(board.status).find("用户名或密码错误") != std::string::npos; })) return false;
    error = TextX(board.status);
    ShotX("terminal_login_refused");
    if (!TypeIntoX(board.login, board.loginAt, board.passwordEdit, x, y, "zelv-sim-880001")) return false;
    ShotX("terminal_login");
    if (!X({"key", "Return"})) return false;
    if (!board.Wait([&] { return board.main != nullptr; })) return false;
    const RECT mainAt = CoreRect(board.main);
    if (!ShownWindow(board.main, &mainAt)) return false;
    ShotX("terminal_main");
    // Closing asks first; Yes on the question ends the window.
    return CloseWithYes(board, "terminal_close_question");
  });
  EXPECT_NE(nullptr, app.m_hResourceDll) << "Localpack was not loaded (the terminal folder is on LD_LIBRARY_PATH)";
  EXPECT_TRUE(drove) << "the driver stopped early; status: " << wincompat::GbkToUtf8(error);
  EXPECT_EQ((std::vector<int>{IDOK, IDYES}), app.answers);
  const std::string firstBox = app.boxes.empty() ? std::string() : app.boxes[0];
  EXPECT_EQ("没有找到本程序的帮助文件，无法显示帮助。", firstBox);
  EXPECT_TRUE(typedAfterHelp) << "the password field did not get the keys typed after the help box";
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

TEST_F(Terminal, ABrokerListThatIsNotValidIsNamedAndTheLoginOffersNoBroker) {
  Board board;
  g_board = &board;
  // A reason long enough for more lines than the status line's two.
  // (The file is UTF-8, whatever this program's narrow literals are.)
  const std::string folder = Folder(reinterpret_cast<const char*>(
      u8"<brokers><broker name=\"新开户的期货公司模拟交易与行情账户\" type=\"9\" id=\"1\">"
      u8"<trade>t</trade><marketdata>m</marketdata></broker></brokers>"));
  GuiApp app(folder);
  std::string status;
  bool okEnabled = true, drove = false;
  bool boxClicked = false;
  std::string boxCaption;
  RECT statusLine{}, ok{};
  int statusNeeds = 0;
  std::thread driver([&] {
    // The box that names the broken list comes first; a click on OK closes it.
    if (!board.Wait([&] { return board.box != nullptr; })) return;
    if (!ShownWindow(board.box, &board.boxAt)) return;
    boxCaption = TextX(board.box);
    ShotX("terminal_bad_broker_list_box");
    int bx = 0, by = 0;
    Center(board.boxOk, &bx, &by);
    boxClicked = ClickAtX(bx, by);
    if (!board.Wait([&] { return board.login != nullptr; })) return;
    if (!ShownWindow(board.login, &board.loginAt)) return;
    status = TextX(board.status);
    okEnabled = board.okEnabled;
    statusLine = board.statusLine;
    ok = board.ok;
    statusNeeds = board.statusNeeds;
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
  EXPECT_NE(std::string::npos, app.boxes[0].find("经纪商列表 " + folder + "broker.xml 无效：")) << app.boxes[0];
  EXPECT_EQ("Zelvane 交易终端", boxCaption);  // the program's name, as the main window's caption
  EXPECT_EQ(std::vector<int>{IDOK}, app.answers);
  EXPECT_NE(std::string::npos, status.find("broker.xml")) << wincompat::GbkToUtf8(status);
  EXPECT_FALSE(okEnabled);
  // The whole reason shows: the line holds it, the buttons are below it.
  EXPECT_GT(statusNeeds, 0);
  EXPECT_GE(statusLine.bottom - statusLine.top, statusNeeds);
  EXPECT_LE(statusLine.bottom, ok.top);
  ASSERT_FALSE(app.steps.empty());
  EXPECT_EQ("exit 0", app.steps.back());
  EXPECT_EQ(nullptr, app.m_pFramework);
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
