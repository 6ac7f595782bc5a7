/*
 * Logs a user in to a broker's trade front and then to its market-data front while the window
 * keeps running. OnOK checks the inputs, connects a trade client and starts a timer; each tick
 * runs Poll, which moves from the trade stage to the market-data stage and ends the attempt
 * through Finish. The state of an attempt lives in m_login, and broker errors and log lines from
 * the dispatcher count only while its stage is above 0. After success the clients stay with the
 * framework; on failure, cancel or destruction Undo removes them.
 */
#include "Paneframe/SingleLoginDlg.h"

#include <algorithm>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Exchange.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "mfc/afxapp.h"
#include "mfc/resource.h"
#include "simbroker/Registry.h"
#include "wincompat/Codepage.h"
#include "wincompat/UserFolders.h"

namespace pw = Zelv::Plotwork;
namespace dc = Zelv::Dealcore;

namespace {
constexpr UINT_PTR kTimerId = 1;
// Tested as ++gracepolls <= kErrorGracePolls, so ten polls go by waiting for the broker's text and
// the eleventh reports without it.
constexpr int kErrorGracePolls = 10;
constexpr const char* kEntryInvestor = "Investor";
constexpr const char* kEntryRemember = "Remember";
constexpr const char* kEntryBroker = "Broker";
}  // namespace

// One login attempt, created by OnOK and dropped by Finish or Undo. Stage 0 means it is still
// being set up: IsLoggingIn stays false until the trade client has connected.
struct CSingleLoginDlg::Login {
  int stage = 0;  // 1 the trade login, 2 the market-data login
  int elapsedMs = 0;
  // Dropping this struct does not delete the clients. Undo takes them out through the provider
  // managers, and a successful Finish relies on them outliving it.
  pw::CDurozEvovar* trade = nullptr;         // the registry's once connected
  pw::CMarketDataClient* marketData = nullptr;
  int tradeId = -1;
  int clientType = 0;
  // Counts the waiting polls of the current stage; Poll sets it back to 0 on entering the
  // market-data stage.
  int gracepolls = 0;
  // Stays set once seen, so the attempt still ends as refused if a later poll reads another API
  // status.
  bool refused = false;  // the broker refused the trade login (final)
  std::string brokerError;  // the broker's last error text for this login (GBK)
  dc::CConnectionInfo info{dc::ctCtp};
};

IMPLEMENT_DYNAMIC(CSingleLoginDlg, CDialog)

BEGIN_MESSAGE_MAP(CSingleLoginDlg, CDialog)
  ON_WM_TIMER()
  ON_CBN_SELCHANGE(IDC_LOGIN_BROKER, &CSingleLoginDlg::OnBrokerChange)
END_MESSAGE_MAP()

const char* CSingleLoginDlg::BuiltInTemplate() {
  // The numeric control ids must equal the IDC_LOGIN_ constants the code looks the controls up by.
  // The combo box has no CBS_SORT, so its positions keep the order in which the brokers were
  // added.
  return "DIALOG 0, 0, 360, 232\n"
         "STYLE DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
         "CAPTION \"登录\"\n"
         "FONT 9, \"宋体\"\n"
         "UNITS PIXELS\n"
         "BEGIN\n"
         "  LTEXT \"经纪商\", -1, 20, 22, 76, 20\n"
         "  COMBOBOX 60501, 100, 18, 236, 200, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n"
         "  LTEXT \"投资者代码\", -1, 20, 58, 76, 20\n"
         "  EDITTEXT 60502, 100, 54, 236, 24, ES_AUTOHSCROLL\n"
         "  LTEXT \"密码\", -1, 20, 94, 76, 20\n"
         "  EDITTEXT 60503, 100, 90, 236, 24, ES_AUTOHSCROLL | ES_PASSWORD\n"
         "  AUTOCHECKBOX \"记住投资者代码\", 60504, 100, 124, 200, 20\n"
         "  LTEXT \"\", 60505, 20, 150, 320, 38, SS_NOPREFIX | SS_EDITCONTROL\n"
         "  DEFPUSHBUTTON \"登录\", IDOK, 156, 194, 84, 26\n"
         "  PUSHBUTTON \"取消\", IDCANCEL, 252, 194, 84, 26\n"
         "END\n";
}

CSingleLoginDlg::CSingleLoginDlg(CDurozEvovarScenario* pScenario, CWnd* pParent)
    : CDialog(IDD_SINGLE_LOGIN, pParent), m_pScenario(pScenario) {
  // The resources may hold the dialog (the resource library's); else the
  // program's module gets the built-in one.
  if (::FindResource(nullptr, MAKEINTRESOURCE(IDD_SINGLE_LOGIN), RT_DIALOG) == nullptr) {
    const char* text = BuiltInTemplate();
    // Must happen before the dialog window is created, since the base class was only given the
    // template's id. The length leaves out the terminating null.
    mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(IDD_SINGLE_LOGIN), text,
                     static_cast<DWORD>(std::strlen(text)));
  }
}

// Destroying the dialog in mid-login removes the half-connected clients. After a success m_login
// is already empty, so Undo does nothing and they live on.
CSingleLoginDlg::~CSingleLoginDlg() {
  Undo();
  if (m_bSubscribed) {
    if (CUIMsgDispatch* d = Dispatch()) d->Unsubscribe(this);
  }
}

CUIMsgDispatch* CSingleLoginDlg::Dispatch() const {
  CDurozEvovarDocument* doc = m_pScenario != nullptr ? m_pScenario->GetDocument() : nullptr;
  return doc != nullptr ? doc->GetUIMsgDispatch() : nullptr;
}

BOOL CSingleLoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CUIMsgDispatch* d = Dispatch()) {
    // Error records feed OnUIMsg. The flag makes the destructor unsubscribe only what was really
    // subscribed, so the dispatcher keeps no pointer to a dead dialog.
    d->Subscribe(this, {pw::mtError});
    m_bSubscribed = true;
  }
  CWinApp* app = AfxGetApp();
  const CString remembered = app != nullptr ? app->GetProfileString(kProfileSection, kEntryInvestor, "") : CString();
  const bool remember = app != nullptr && app->GetProfileInt(kProfileSection, kEntryRemember, 0) != 0;
  const CString lastBroker = app != nullptr ? app->GetProfileString(kProfileSection, kEntryBroker, "") : CString();
  // Falls back to the first broker when the remembered name is no longer listed. If two brokers
  // share that name, the later one is selected.
  int select = 0;
  if (m_pScenario != nullptr) {
    const auto& brokers = m_pScenario->GetServerData().GetBrokers();
    for (std::size_t i = 0; i < brokers.size(); ++i) {
      SendDlgItemMessage(IDC_LOGIN_BROKER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(brokers[i].m_strName.c_str()));
      if (lastBroker == brokers[i].m_strName.c_str()) select = static_cast<int>(i);
    }
    if (!brokers.empty()) SendDlgItemMessage(IDC_LOGIN_BROKER, CB_SETCURSEL, select, 0);
  }
  CheckDlgButton(IDC_LOGIN_REMEMBER, remember ? BST_CHECKED : BST_UNCHECKED);
  const CBrokerInfo* broker = m_pScenario != nullptr ? m_pScenario->GetServerData().GetBroker(select) : nullptr;
  // A remembered investor id wins over the one configured for the broker; changing the broker
  // afterwards replaces it through OnBrokerChange.
  if (remember && !remembered.IsEmpty())
    SetDlgItemText(IDC_LOGIN_INVESTOR, remembered);
  else
    FillInvestor(broker);
  if (broker == nullptr) {
    // The conditional yields a temporary string, and binding it to the const reference keeps it
    // alive to the end of the block.
    const std::string& why = m_pScenario != nullptr ? m_pScenario->GetServerData().GetLastError() : std::string();
    SetStatus(why.empty() ? std::string("没有可登录的经纪商") : why);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
  }
  // The password is where the person types.
  if (CWnd* password = GetDlgItem(IDC_LOGIN_PASSWORD)) {
    GotoDlgCtrl(password);
    // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the first
    // tab stop.
    return FALSE;
  }
  return TRUE;
}

void CSingleLoginDlg::FillInvestor(const CBrokerInfo* pBroker) {
  SetDlgItemText(IDC_LOGIN_INVESTOR, pBroker != nullptr ? pBroker->m_strInvestorId.c_str() : "");
}

void CSingleLoginDlg::OnBrokerChange() {
  // With nothing selected CB_GETCURSEL gives CB_ERR, which is -1, hence the test for index >= 0.
  const int index = static_cast<int>(SendDlgItemMessage(IDC_LOGIN_BROKER, CB_GETCURSEL, 0, 0));
  if (m_pScenario != nullptr && index >= 0) FillInvestor(m_pScenario->GetServerData().GetBroker(index));
}

void CSingleLoginDlg::SetStatus(const std::string& gbk) {
  m_strStatus = gbk.c_str();
  SetDlgItemText(IDC_LOGIN_STATUS, m_strStatus);
  FitStatus();
}

// The status line takes as many lines as its text needs (at least the
// template's height, at most kMaxStatusLines lines): the buttons below it
// move down and the dialog grows with it, and shrink back for a short text.
void CSingleLoginDlg::FitStatus() {
  CWnd* status = GetDlgItem(IDC_LOGIN_STATUS);
  if (status == nullptr) return;
  CRect rc;
  status->GetWindowRect(&rc);
  ScreenToClient(&rc);
  // Taken once, before the first resize, because later the control's own height is no longer the
  // template's. 0 means not yet taken.
  if (m_nStatusHeight == 0) m_nStatusHeight = rc.Height();
  int needed = 0, line = 0;
  {
    CClientDC dc(status);
    CFont* font = status->GetFont();
    // A new DC starts with the system font, so the control's font has to be selected or the
    // measured height would be wrong. The old one goes back before the DC is released.
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    line = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
    if (!m_strStatus.IsEmpty()) {
      CRect text(0, 0, rc.Width(), 0);
      // DT_CALCRECT draws nothing: it breaks the text at the control's width and extends the
      // rectangle's bottom to the height needed.
      dc.DrawText(m_strStatus, text, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
      needed = text.Height();
    }
    if (old != nullptr) dc.SelectObject(old);
  }
  const int height = std::max(m_nStatusHeight, std::min(needed, kMaxStatusLines * line));
  // The change is relative to the present height, so repeated calls don't add up. From 38 with 60
  // needed and allowed, delta is 22 and the buttons and dialog shift by 22; a short text next
  // gives 38 - 60 = -22 and undoes it.
  const int delta = height - rc.Height();
  if (delta == 0) return;
  status->SetWindowPos(nullptr, 0, 0, rc.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL)}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) continue;
    CRect b;
    button->GetWindowRect(&b);
    // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect answers
    // in screen coordinates.
    ScreenToClient(&b);
    button->SetWindowPos(nullptr, b.left, b.top + delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CRect wr;
  GetWindowRect(&wr);
  SetWindowPos(nullptr, 0, 0, wr.Width(), wr.Height() + delta, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
}

CString CSingleLoginDlg::GetStatusText() const { return m_strStatus; }

bool CSingleLoginDlg::IsLoggingIn() const { return m_login != nullptr && m_login->stage > 0; }

void CSingleLoginDlg::EnableInputs(bool bEnable) {
  // Cancel is left out on purpose of this list, so a running login can still be abandoned.
  for (int id : {IDC_LOGIN_BROKER, IDC_LOGIN_INVESTOR, IDC_LOGIN_PASSWORD, IDC_LOGIN_REMEMBER, static_cast<int>(IDOK)})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(bEnable ? TRUE : FALSE);
}

static std::string ItemText(CWnd* dlg, int id) {
  // Holds 255 bytes and the terminator; a longer text is cut.
  char buf[256] = {};
  ::GetDlgItemText(dlg->GetSafeHwnd(), id, buf, sizeof buf);
  return buf;
}

// The fronts of a broker list, for a text.
static std::string Fronts(const std::vector<std::string>& fronts) {
  std::string out;
  for (const std::string& f : fronts) out += (out.empty() ? "" : ", ") + f;
  return out;
}

// Why a login's fronts could not be reached (GBK): the embedded simulated
// broker serves every front, so when its set-up file could not be used that
// file and its reason are the answer; else the fronts tried.
static std::string Unreachable(const char* login, const char* front, const std::vector<std::string>& fronts) {
  simbroker::SetupProblem problem;
  if (simbroker::DefaultSetupFailure(&problem))
    return std::string(login) + (problem.unreadable ? "模拟经纪商设置文件无法读取：" : "模拟经纪商设置文件无效：") +
           wincompat::Utf8ToGbk(problem.path) + "（" + problem.reason + "）";
  return std::string(login) + "无法连接" + front + " " + Fronts(fronts);
}

void CSingleLoginDlg::OnOK() {
  if (IsLoggingIn()) return;
  // Whatever way this ends, no copy of the password stays in the buffer.
  struct Wipe {
    char* p;
    std::size_t n;
    ~Wipe() { wincompat::SecureZeroMemory(p, n); }
  } wipe{m_szPassword, sizeof m_szPassword};
  pw::CFramework* framework = m_pScenario != nullptr ? m_pScenario->GetFramework() : nullptr;
  const int index = static_cast<int>(SendDlgItemMessage(IDC_LOGIN_BROKER, CB_GETCURSEL, 0, 0));
  // The combo position is used directly as the broker's index, so both lists must stay in the same
  // order.
  const CBrokerInfo* broker = m_pScenario != nullptr && index >= 0 ? m_pScenario->GetServerData().GetBroker(index) : nullptr;
  if (framework == nullptr || broker == nullptr) {
    SetStatus("没有可登录的经纪商");
    return;
  }
  const std::string investor = ItemText(this, IDC_LOGIN_INVESTOR);
  if (investor.empty()) {
    SetStatus("请输入投资者代码");
    return;
  }
  // The buffer holds one byte more than a password may have: a longer text
  // shows as too long instead of being cut.
  const int length =
      static_cast<int>(::GetDlgItemText(GetSafeHwnd(), IDC_LOGIN_PASSWORD, m_szPassword, sizeof m_szPassword));
  if (length > kMaxPasswordBytes) {
    SetDlgItemText(IDC_LOGIN_PASSWORD, "");
    SetStatus("密码过长：最多 " + std::to_string(kMaxPasswordBytes) + " 个字符，请重新输入");
    if (CWnd* password = GetDlgItem(IDC_LOGIN_PASSWORD)) GotoDlgCtrl(password);
    return;
  }
  if (length <= 0) {
    SetStatus("请输入密码");
    return;
  }
  m_login = std::make_unique<Login>();
  Login& l = *m_login;
  l.info = dc::CConnectionInfo(broker->m_nClientType);
  // SetUser wipes the copy it is handed.
  l.info.SetUser(investor, std::string(m_szPassword, static_cast<std::size_t>(length)), "");
  l.info.SetBrokerInfo(broker->m_strBrokerId, broker->m_strName);
  for (const std::string& f : broker->m_vecTradeFront) l.info.AddTradeFront(f);
  for (const std::string& f : broker->m_vecMarketDataFront) l.info.AddQuoteFront(f);
  l.clientType = broker->m_nClientType;
  l.info.m_nSyncConnect = 0;  // the window keeps running: the states are polled

  CWinApp* app = AfxGetApp();
  const bool remember = IsDlgButtonChecked(IDC_LOGIN_REMEMBER) == BST_CHECKED;
  if (app != nullptr) {
    app->WriteProfileInt(kProfileSection, kEntryRemember, remember ? 1 : 0);
    // Writing an empty string when the box is not ticked clears an id remembered earlier. These
    // entries are saved before the outcome is known, so a failed login keeps them too.
    app->WriteProfileString(kProfileSection, kEntryInvestor, remember ? investor.c_str() : "");
    app->WriteProfileString(kProfileSection, kEntryBroker, broker->m_strName.c_str());
  }

  EnableInputs(false);
  SetStatus("正在登录交易账户 " + investor + " ...");
  auto* trade = new pw::CDurozEvovar(framework, broker->m_nClientType);
  // The client gets a heap copy, because l.info is needed again for the market-data login. On
  // failure l.trade is still null, so the Undo inside Finish does not touch the client deleted
  // here.
  if (trade->Connect(new dc::CConnectionInfo(l.info)) != 0) {
    delete trade;  // no longer registered
    Finish(false, "交易登录失败: 无法连接交易前置");
    return;
  }
  l.trade = trade;
  l.tradeId = trade->GetProviderId();
  // Set only after the client and its id are stored, since from here on Poll and OnUIMsg use them.
  l.stage = 1;
  SetTimer(kTimerId, kPollMs, nullptr);
}

void CSingleLoginDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerId) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  Poll();
}

void CSingleLoginDlg::Poll() {
  if (!IsLoggingIn()) return;
  // Finish frees *m_login, so l must not be used after calling it. The texts passed to it are
  // built as separate strings beforehand.
  Login& l = *m_login;
  // Counts ticks, not clock time: WM_TIMER messages don't pile up, so a busy message loop
  // stretches the timeout.
  l.elapsedMs += static_cast<int>(kPollMs);
  // No null check is needed: OnOK starts a login only after getting a framework from the scenario.
  pw::CFramework* framework = m_pScenario->GetFramework();
  const dc::CBroker* broker = l.info.m_pBroker;
  if (l.stage == 1) {
    const int api = l.trade->GetApiStatus();
    if (api == dc::tasLoginFailed) l.refused = true;
    // Ready is tested before the refusal, the lost front and the timeout, so a login that
    // completes on the last tick still succeeds.
    if (l.trade->GetConnStatus() == dc::csReady) {
      SetStatus("交易账户已就绪, 正在登录行情 ...");
      l.gracepolls = 0;
      auto* md = new pw::CMarketDataClient(framework, l.clientType);
      if (md->Connect(new dc::CConnectionInfo(l.info)) != 0) {
        delete md;
        Finish(false, "行情登录失败: 无法连接行情前置");
        return;
      }
      l.marketData = md;
      l.stage = 2;
      // Each stage gets the full m_nTimeoutMs.
      l.elapsedMs = 0;
    } else if (l.refused) {
      // The broker's answer travels the message road after the state
      // changed: a few polls more for its text.
      if (l.brokerError.empty() && ++l.gracepolls <= kErrorGracePolls) return;
      Finish(false, "交易登录失败: " + (l.brokerError.empty() ? std::string("经纪商拒绝登录") : l.brokerError));
    } else if (api == dc::tasFrontDisconnected) {
      // The broker API could not reach the front (or lost it): no answer
      // will come, so the login ends now rather than at the timeout.
      Finish(false, Unreachable("交易登录失败: ", "交易前置", broker->m_vecTradeFront));
    } else if (l.elapsedMs >= m_nTimeoutMs) {
      Finish(false, "交易登录超时");
    }
    return;
  }
  if (l.stage == 2) {
    const int st = l.marketData->GetConnStatus();
    if (st == dc::csReady) {
      Finish(true, "登录成功");
    } else if (!l.brokerError.empty() && st != dc::csLoggedIn) {
      Finish(false, "行情登录失败: " + l.brokerError);
    } else if (st == dc::csDisconnected) {
      // A refused login's text may still be on its way; without one the
      // front could not be reached.
      if (++l.gracepolls <= kErrorGracePolls) return;
      Finish(false, Unreachable("行情登录失败: ", "行情前置", broker->m_vecQuoteFront));
    } else if (l.elapsedMs >= m_nTimeoutMs) {
      Finish(false, "行情登录超时");
    }
  }
}

void CSingleLoginDlg::Undo() {
  // Makes repeated calls harmless: cancelling runs Undo, and the destructor runs it again.
  if (!m_login) return;
  pw::CFramework* framework = m_pScenario != nullptr ? m_pScenario->GetFramework() : nullptr;
  if (framework != nullptr) {
    // Removal disconnects and deletes the clients.
    if (m_login->marketData != nullptr && framework->m_pMarketDataProviderManager != nullptr)
      framework->m_pMarketDataProviderManager->RemoveProvider(m_login->marketData);
    if (m_login->trade != nullptr && framework->m_pTradeProviderManager != nullptr)
      framework->m_pTradeProviderManager->RemoveProvider(m_login->trade);
  }
  m_login.reset();
}

void CSingleLoginDlg::Finish(bool bOk, const std::string& why) {
  // Stopped first, so no further tick polls an attempt that is over.
  if (GetSafeHwnd() != nullptr) KillTimer(kTimerId);
  SetStatus(why);
  if (bOk) {
    // Has to be emptied before the dialog goes away, or the destructor's Undo would remove the
    // clients just logged in.
    m_login.reset();  // the clients stay with the framework
    EndDialog(IDOK);
    return;
  }
  Undo();
  // Comes before the focus change below, because a disabled control cannot take the focus.
  EnableInputs(true);
  SetDlgItemText(IDC_LOGIN_PASSWORD, "");
  if (CWnd* password = GetDlgItem(IDC_LOGIN_PASSWORD)) GotoDlgCtrl(password);
}

void CSingleLoginDlg::OnCancel() {
  if (GetSafeHwnd() != nullptr) KillTimer(kTimerId);
  Undo();
  CDialog::OnCancel();
}

void CSingleLoginDlg::OnUIMsg(Zelv::Util::CMsg* pMsg) {
  if (!IsLoggingIn()) return;
  auto* error = pw::RecordOf<dc::CErrorMsg>(pMsg);
  if (error == nullptr) return;
  // Only the client of the current stage counts. With trade id 3 and market-data id 4, stage 2
  // ignores an error from 3 but takes one from 4, or one with a negative id, which names no
  // provider. A later error replaces an earlier one.
  const int ours = m_login->stage == 2 && m_login->marketData != nullptr ? m_login->marketData->GetProviderId()
                                                                          : m_login->tradeId;
  if (error->m_nProviderId == ours || error->m_nProviderId < 0) m_login->brokerError = error->m_strErrorMsg;
}

void CSingleLoginDlg::OnUILog(const std::string& line) {
  // Progress lines show only during an attempt; once m_login is gone they can't overwrite the
  // result.
  if (IsLoggingIn() && !line.empty()) SetStatus(line);
}
