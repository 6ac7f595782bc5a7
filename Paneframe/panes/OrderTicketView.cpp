#include "Paneframe/OrderTicketView.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "closerule/CloseRule.h"
#include "mfc/afxctl.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

COrderTicketView::COrderTicketView(CDurozEvovarDocument* pDocument) : m_pDoc(pDocument) {}

COrderTicketView::~COrderTicketView() {
  if (m_bSubscribed && m_pDoc && m_pDoc->GetUIMsgDispatch()) m_pDoc->GetUIMsgDispatch()->Unsubscribe(this);
  if (GetSafeHwnd()) {
    DropAnswers(GetSafeHwnd());
    DestroyWindow();
  }
}

BOOL COrderTicketView::CreateView(CWnd* pParent, UINT nID) {
  if (!CreateEx(0, nullptr, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 220, 220, pParent->GetSafeHwnd(),
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID))))
    return FALSE;
  struct Field {
    UINT id;
    const char* cls;
    DWORD style;
  };
  const Field fields[] = {
      {IDC_INSTRUMENT, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_EXCHANGE, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_DIRECTION, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {IDC_OFFSET, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {IDC_PRICE, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_VOLUME, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_SEND, "Button", BS_PUSHBUTTON | WS_TABSTOP},
      // Wrapped between words and double-byte characters, and inside a word
      // longer than the line (a long code or price typed).
      {IDC_RESULT, "Static", SS_LEFT | SS_EDITCONTROL},
  };
  m_bFilling = true;  // the fields as made are no edits of the trader's
  for (const Field& f : fields) {
    HWND h = ::CreateWindowEx(0, f.cls, f.id == IDC_SEND ? "下单" : "", WS_CHILD | WS_VISIBLE | f.style, 0, 0, 10,
                              10, GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(f.id)), nullptr,
                              nullptr);
    if (!h) {
      m_bFilling = false;
      return FALSE;
    }
    // Creation order is the fields' tab order: each goes below the ones before it.
    ::SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  for (const char* s : {"买", "卖"}) ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  for (const char* s : {"开仓", "平仓", "平今"}) ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_SETCURSEL, 0, 0);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_SETCURSEL, 0, 0);
  const std::pair<UINT, int> limits[] = {{IDC_INSTRUMENT, kInstrumentChars},
                                         {IDC_EXCHANGE, kExchangeChars},
                                         {IDC_PRICE, kNumberChars},
                                         {IDC_VOLUME, kNumberChars}};
  for (const auto& [id, chars] : limits) ::SendMessage(::GetDlgItem(GetSafeHwnd(), id), EM_SETLIMITTEXT, chars, 0);
  SetDlgItemText(IDC_VOLUME, "1");
  m_bFilling = false;
  Layout(220, 220);
  if (m_pDoc && m_pDoc->GetUIMsgDispatch()) {
    // The quotes (exchange and price of the instrument) and the orders (the
    // one sent is followed).
    m_pDoc->GetUIMsgDispatch()->Subscribe(this, {kMsgTick, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63});
    m_bSubscribed = true;
  }
  return TRUE;
}

void COrderTicketView::Layout(int cx, int cy) {
  const int label = 50, h = 20, gap = 6;
  const int width = cx - label - 12 > 60 ? cx - label - 12 : 60;
  const UINT ids[] = {IDC_INSTRUMENT, IDC_EXCHANGE, IDC_DIRECTION, IDC_OFFSET, IDC_PRICE, IDC_VOLUME};
  int y = 6;
  for (UINT id : ids) {
    const bool combo = id == IDC_DIRECTION || id == IDC_OFFSET;
    ::MoveWindow(::GetDlgItem(GetSafeHwnd(), id), label + 6, y, width, combo ? 120 : h, TRUE);
    y += h + gap;
  }
  ::MoveWindow(::GetDlgItem(GetSafeHwnd(), IDC_SEND), label + 6, y, 70, h + 2, TRUE);
  y += h + gap + 2;
  // The result box takes the room left below the button, down to the
  // pane's bottom (never less than two lines): the longest messages (a
  // broker's reason, a long code or price named) take several lines.
  const int below = cy - 6 - y;
  ::MoveWindow(::GetDlgItem(GetSafeHwnd(), IDC_RESULT), 6, y, cx - 12 > 20 ? cx - 12 : 20,
               below > 2 * h ? below : 2 * h, TRUE);
}

CString COrderTicketView::FieldText(UINT id) const {
  // Whole, however long: a part of a price or a code is another one.
  const HWND field = GetSafeHwnd() ? ::GetDlgItem(GetSafeHwnd(), id) : nullptr;
  const int n = field ? ::GetWindowTextLength(field) : 0;
  if (n <= 0) return "";
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowText(field, text.data(), n + 1)));
  return text.c_str();
}

void COrderTicketView::FillField(UINT id, const char* text) {
  if (!GetSafeHwnd() || FieldText(id) == (text ? text : "")) return;
  m_bFilling = true;
  SetDlgItemText(id, text ? text : "");
  m_bFilling = false;
}

void COrderTicketView::SetFields(const char* instrument, const char* exchange, int direction, int offset,
                                 const char* price, const char* volume) {
  FillField(IDC_INSTRUMENT, instrument);
  m_strInstrument = static_cast<LPCTSTR>(FieldText(IDC_INSTRUMENT));
  m_bExchangePending = m_bPricePending = false;
  FillField(IDC_EXCHANGE, exchange);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_SETCURSEL, direction, 0);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_SETCURSEL, offset, 0);
  FillField(IDC_PRICE, price);
  FillField(IDC_VOLUME, volume);
}

void COrderTicketView::InstrumentChanged() {
  const std::string code = static_cast<LPCTSTR>(FieldText(IDC_INSTRUMENT));
  if (code == m_strInstrument) return;
  m_strInstrument = code;
  // The new instrument's exchange and latest price, as the account knows
  // them; what is not known yet comes with its next quote.
  std::string exchange;
  double price = 0;
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (fw && !code.empty()) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    Zelv::Dealcore::CTradeProvider* p = fw->GetFirstTradeProvider();
    const Zelv::Dealcore::CInstrument* instrument = p ? fw->GetInstrumentBySymbol(p->GetProviderId(), code) : nullptr;
    if (instrument) exchange = instrument->m_strExchangeID;
  }
  if (fw && !exchange.empty()) {
    Zelv::Dealcore::CInstrumentLongCode key(code, exchange);
    CDepthMarketData quote;
    if (fw->GetMarketData(key, quote) && std::isfinite(quote.m_dPrice) && quote.m_dPrice > 0) price = quote.m_dPrice;
    // Its quotes from now on.
    if (CDurozEvovarScenario* scenario = m_pDoc->m_pScenario) scenario->SubscribeInstrument(code, exchange);
  }
  FillField(IDC_EXCHANGE, exchange.c_str());
  FillField(IDC_PRICE, price > 0 ? static_cast<LPCTSTR>(Num(price)) : "");
  m_bExchangePending = !code.empty() && exchange.empty();
  m_bPricePending = !code.empty() && price <= 0;
}

void COrderTicketView::FillFromQuote(const CDepthMarketData& md) {
  if (!GetSafeHwnd() || m_strInstrument.empty() || md.m_strInstrumentID != m_strInstrument) return;
  // Never a field the trader is in.
  const HWND focus = ::GetFocus();
  if (m_bExchangePending && !md.m_strExchangeID.empty() && focus != ::GetDlgItem(GetSafeHwnd(), IDC_EXCHANGE)) {
    FillField(IDC_EXCHANGE, md.m_strExchangeID.c_str());
    m_bExchangePending = false;
  }
  if (m_bPricePending && std::isfinite(md.m_dPrice) && md.m_dPrice > 0 &&
      focus != ::GetDlgItem(GetSafeHwnd(), IDC_PRICE)) {
    FillField(IDC_PRICE, Num(md.m_dPrice));
    m_bPricePending = false;
  }
}

void COrderTicketView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg) return;
  // A record is read by its message's type.
  const int type = pMsg->GetType();
  if (type == kMsgTick) {
    if (const CDepthMarketData* md = TickOf(pMsg)) FillFromQuote(*md);
    return;
  }
  if (type < kMsgOrderFirst || type > kMsgOrderLast) return;
  if (type == kMsgOrderStatusChanged) {
    if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) OnOrderUpdate(report->m_order);
    return;
  }
  if (const COrder* order = RecordOf<COrder>(pMsg)) OnOrderUpdate(*order);
}

void COrderTicketView::OnOrderUpdate(const COrder& order) {
  if (order.m_nID < 0) return;
  // Kept for a while: the order's refusal may come before the process's
  // answer that names it.
  OrderState& state = m_seen[order.m_nID];
  if (InsertRefused(order)) {
    state.refused = true;
    state.why = order.m_StatusMsg;
  }
  while (m_seen.size() > kSeenOrders) m_seen.erase(m_seen.begin());
  if (order.m_nID == m_nFollowed) ShowFollowed();
}

void COrderTicketView::ShowFollowed() {
  auto it = m_seen.find(m_nFollowed);
  if (it != m_seen.end() && it->second.refused) {
    ShowResult(CString("委托被拒绝：") + (it->second.why.empty() ? "交易所或期货公司拒绝" : it->second.why.c_str()),
               true);
    return;
  }
  ShowResult("委托已发送", false);
}

void COrderTicketView::ShowResult(const CString& text, bool bError) {
  m_strResult = text;
  m_bError = bError;
  if (GetSafeHwnd()) SetDlgItemText(IDC_RESULT, text);
}

CString COrderTicketView::GetResultText() const { return m_strResult; }

namespace {

// A tick as the trader knows it: the shortest decimal that reads back as
// the same number ("1", "0.2", "0.005").
std::string TickText(double tick) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, tick, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::to_string(tick);
}

// A number as the trader types it: plain decimal digits, a price with at
// most one point among them ("3950", "3950.2", ".5"), nothing before or
// after them - no sign, space, exponent, hexadecimal, infinity or NaN.
bool PlainDecimal(const char* text, bool point) {
  std::size_t digits = 0, points = 0;
  for (const char* c = text; *c; ++c) {
    if (*c >= '0' && *c <= '9')
      ++digits;
    else if (point && *c == '.' && points == 0)
      ++points;
    else
      return false;
  }
  return digits > 0;
}

bool ReadPrice(const char* text, double* price) {
  if (!PlainDecimal(text, true)) return false;
  const char* end = text + std::strlen(text);
  const std::from_chars_result r = std::from_chars(text, end, *price, std::chars_format::fixed);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(*price);
}

bool ReadVolume(const char* text, long* volume) {
  if (!PlainDecimal(text, false)) return false;
  const char* end = text + std::strlen(text);
  const std::from_chars_result r = std::from_chars(text, end, *volume, 10);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

BOOL COrderTicketView::SendTicket() {
  // A new attempt: the line is this one's, and no longer follows the order
  // sent before (nor shows that order's answer still to come).
  ++m_nAttempt;
  m_nFollowed = -1;
  const CString instrument = FieldText(IDC_INSTRUMENT), exchange = FieldText(IDC_EXCHANGE);
  const CString price = FieldText(IDC_PRICE), volume = FieldText(IDC_VOLUME);
  const int direction = static_cast<int>(::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_GETCURSEL, 0, 0));
  const int offset = static_cast<int>(::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_GETCURSEL, 0, 0));
  double dPrice = 0;
  const bool priceOk = ReadPrice(price, &dPrice) && dPrice > 0;
  long qty = 0;
  const bool qtyOk = ReadVolume(volume, &qty) && qty > 0 && qty <= 100000;
  if (instrument.IsEmpty()) {
    ShowResult("请输入合约代码", true);
    return FALSE;
  }
  CManualOrderProcess* process = ManualOrderProcessOf(m_pDoc);
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  int provider = -1;
  bool known = false;
  double tick = 0;
  CString listedOn;  // the instrument's exchange, as the account's instruments give it
  if (fw) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    if (Zelv::Dealcore::CTradeProvider* p = fw->GetFirstTradeProvider()) {
      provider = p->GetProviderId();
      if (const Zelv::Dealcore::CInstrument* i = fw->GetInstrumentBySymbol(provider, static_cast<LPCTSTR>(instrument))) {
        known = true;
        tick = i->m_dTickSize;
        listedOn = i->m_strExchangeID.c_str();
      }
    }
  }
  // An instrument the account does not have is named first, whatever the
  // other fields hold.
  if (provider >= 0 && !known) {
    ShowResult("合约 " + instrument + " 不存在，委托未发送", true);
    return FALSE;
  }
  // The order goes out on the instrument's own exchange (the close rule by
  // exchange reads it: a close-today elsewhere would leave as a close; none
  // typed, the order manager takes the instrument's); an exchange typed
  // that is not the instrument's (in any case) is refused, naming it.
  if (!listedOn.IsEmpty() && !exchange.IsEmpty() &&
      !closerule::SameExchange(static_cast<LPCTSTR>(exchange), static_cast<LPCTSTR>(listedOn))) {
    ShowResult("合约 " + instrument + " 属于交易所 " + listedOn + "，不是 " + exchange + "，委托未发送", true);
    return FALSE;
  }
  const CString onExchange = listedOn.IsEmpty() ? exchange : listedOn;
  if (!priceOk) {
    ShowResult("价格无效", true);
    return FALSE;
  }
  // Only the price typed is sent: one off the tick grid would be moved by
  // the order manager, so it is refused here.
  bool onGrid = true;
  if (known) Zelv::Plotwork::COrderManager::GridPrice(dPrice, tick, onGrid);
  if (!onGrid) {
    ShowResult("价格 " + price + " 不是最小变动价位 " + TickText(tick).c_str() + " 的整数倍，委托未发送", true);
    return FALSE;
  }
  if (!qtyOk) {
    ShowResult("数量无效", true);
    return FALSE;
  }
  if (!process || provider < 0) {
    ShowResult("未登录交易账户，委托未发送", true);
    return FALSE;
  }
  // The instrument's quotes from now on (the ladder and the quotes pane
  // show it).
  if (CDurozEvovarScenario* scenario = m_pDoc ? m_pDoc->m_pScenario : nullptr)
    scenario->SubscribeInstrument(static_cast<LPCTSTR>(instrument), static_cast<LPCTSTR>(onExchange));
  const int side = direction == 1 ? Zelv::Dealcore::sideSell : Zelv::Dealcore::sideBuy;
  const int oc = offset == 1   ? Zelv::Dealcore::ocClose
                 : offset == 2 ? Zelv::Dealcore::ocCloseToday
                               : Zelv::Dealcore::ocOpen;
  // The trader's own order belongs to no strategy and no portfolio (-1, the
  // record's defaults): the framework hands an order's events and fills to
  // the strategy whose id it carries, and strategies are numbered from 0.
  auto* order = new COrder(provider, -1, static_cast<LPCTSTR>(instrument), static_cast<LPCTSTR>(onExchange), -1, side,
                           oc, Zelv::Dealcore::hfSpeculation, dPrice, static_cast<int>(qty),
                           Zelv::Dealcore::optLimitPrice, "", 0, 0);
  std::shared_ptr<Answers> box = AnswersOf(this);
  const long attempt = m_nAttempt;
  if (!process->SendOrder(order, [box, attempt](bool ok, const std::string& why, int id) {
        box->Add(ok, why, id, attempt);
      })) {
    ShowResult("下单通道已停止，委托未发送", true);
    return FALSE;
  }
  // The line follows this order from its answer on.
  ShowResult("委托提交中……", false);
  return TRUE;
}

LRESULT COrderTicketView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ZLV_ANSWERS:
      for (const Answer& a : AnswersOf(this)->Take()) {
        if (a.attempt != m_nAttempt) continue;  // an earlier attempt's: the line is the latest one's
        if (!a.ok) {
          m_nFollowed = -1;
          ShowResult(CString("委托失败：") + a.why.c_str(), true);
          continue;
        }
        m_nFollowed = a.order;
        ShowFollowed();
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SEND && HIWORD(wParam) == BN_CLICKED) {
        SendTicket();
        return 0;
      }
      if (!m_bFilling) {
        // The trader's own edits: the instrument fills the others; a field
        // taken or typed in is no longer filled from quotes.
        const UINT id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_INSTRUMENT && code == EN_CHANGE) InstrumentChanged();
        if ((id == IDC_PRICE || id == IDC_EXCHANGE) && (code == EN_CHANGE || code == EN_SETFOCUS))
          (id == IDC_PRICE ? m_bPricePending : m_bExchangePending) = false;
      }
      break;
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_PAINT: {
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      CColorFontSetting* s = m_pDoc ? m_pDoc->GetCfSetting() : nullptr;
      dc.FillSolidRect(rc, s ? s->GetColor(16) : ::GetSysColor(COLOR_BTNFACE));
      dc.SetBkMode(TRANSPARENT);
      dc.SetTextColor(s ? s->GetColor(14) : ::GetSysColor(COLOR_BTNTEXT));
      const char* labels[] = {"合约", "交易所", "方向", "开平", "价格", "数量"};
      for (int i = 0; i < 6; ++i) dc.TextOut(6, 8 + i * 26, labels[i]);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // The result box in the scheme's panel colour, as the scheme is now.
      CColorFontSetting* s = m_pDoc ? m_pDoc->GetCfSetting() : nullptr;
      if (!s || reinterpret_cast<HWND>(lParam) != ::GetDlgItem(GetSafeHwnd(), IDC_RESULT)) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, s->GetColor(14));
      ::SetBkColor(dc, s->GetColor(30));
      ::SetDCBrushColor(dc, s->GetColor(30));
      return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
    }
    case WM_DESTROY:
      DropAnswers(GetSafeHwnd());
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
