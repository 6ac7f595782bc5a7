#include "Plotwork/RealTime/Framework.h"

#include <cstdio>
#include <cstring>

#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Tickhall/RuntimeDateTime.h"
#include "prefstore/GlobalSetting.h"
#include "wincompat/Clock.h"

namespace Zelv::Dealcore {

CFrameworkBase::CFrameworkBase() = default;
CFrameworkBase::CFrameworkBase(const CFrameworkBase&) {}
CFrameworkBase& CFrameworkBase::operator=(const CFrameworkBase&) { return *this; }
CFrameworkBase::~CFrameworkBase() = default;

}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

using Tickhall::CRuntimeDateTime;
using Util::CMsg;
using Util::CTimePoint;

namespace {

constexpr int kLogDataLen = 255;

// The length of the longest prefix of the text that ends on a whole GBK
// character (a lead byte 0x81-0xFE takes the next byte with it).
std::size_t WholeGbkLength(const char* text, std::size_t len) {
  std::size_t i = 0;
  while (i < len) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t width = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    if (i + width > len) break;
    i += width;
  }
  return i;
}

}  // namespace

CFramework::CFramework(std::string name, int mode) : m_strName(std::move(name)), m_nMode(mode) {
  m_pSetting = new Config::CGlobalSetting;
  m_pMsgBus = new CMsgBus(this);
  m_pLocalTime = new CRuntimeDateTime(1, mode);
  m_pMsgBus->SetLocalTimerQueue(m_pLocalTime->GetTimerQueue());
  m_pExchangeTime = new CRuntimeDateTime(0, mode);
  m_pMsgBus->SetExchangeTimerQueue(m_pExchangeTime->GetTimerQueue());
  m_pMsgBuffer = new CMsgBuffer(this);
  m_pMsgManager = new CMsgManager(this, m_pMsgBus);
  m_pDataBaseProxy = new Venuelink::CDataBaseProxy;
  // The provider registries come here, before the quote manager.
  m_pQuoteManager = new Tickhall::CQuoteManager(m_pDataBaseProxy);
  m_pParkedOrderManager = new CParkedOrderManager(this);
  m_pPortfolioManager = new CPortfolioManager(this);
  // Running before the thread exists: the destructor's stop cannot be lost.
  m_nIdleState.store(1);
  m_pIdleThread = new std::thread(&CFramework::IdleProcessThread, this);
}

CFramework::~CFramework() {
  m_nIdleState.store(0);
  if (m_pIdleThread != nullptr) {
    m_pIdleThread->join();
    delete m_pIdleThread;
    m_pIdleThread = nullptr;
  }
  m_pMsgManager->Stop();
  Clear();
  delete m_pMsgBuffer;
  m_pMsgBuffer = nullptr;
  delete m_pMsgManager;
  m_pMsgManager = nullptr;
  delete m_pMsgBus;
  m_pMsgBus = nullptr;
  delete m_pLocalTime;
  m_pLocalTime = nullptr;
  delete m_pExchangeTime;
  m_pExchangeTime = nullptr;
  delete m_pQuoteManager;
  m_pQuoteManager = nullptr;
  delete m_pParkedOrderManager;
  m_pParkedOrderManager = nullptr;
  delete m_pPortfolioManager;
  m_pPortfolioManager = nullptr;
  delete m_pSetting;
  m_pSetting = nullptr;
  delete m_pDataBaseProxy;
  m_pDataBaseProxy = nullptr;
}

void CFramework::IdleProcessThread() {
  while (m_nIdleState.load() == 1) {
    Sleep(100);
    // Each ready trade client of the trade-provider registry gets its next
    // commission or margin query here.
  }
  m_nIdleState.store(-1);
}

void CFramework::LoadDefaultSetting() {
  m_pSetting->SetBoolSetting("FixPriceDirection", false);
  m_pSetting->SetBoolSetting("UseLimitPrice", false);
  m_pSetting->SetNumberSetting("MarketOrderTick", 10.0);
}

void CFramework::SetLogger(Util::CMsgLogger* pLogger) { m_pMsgManager->SetLogger(pLogger); }

Util::CMsgLogger* CFramework::GetLogger() const { return m_pMsgManager->GetLogger(); }

void CFramework::SetMsgDispatch(CMsgDispatch* pDispatch) { m_pMsgManager->SetMsgDispatch(pDispatch); }

void CFramework::AddLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AddLogV(format, args);
  va_end(args);
}

void CFramework::AddLogV(const char* format, va_list args) {
  Util::CMsgLogger* logger = GetLogger();
  if (logger == nullptr || format == nullptr) return;
  CMsg* msg = new CMsg(mtLog, kLogDataLen, false, 0);
  char* data = msg->GetData();
  std::memset(data, 0, kLogDataLen);
  const int n = std::vsnprintf(data, kLogDataLen, format, args);
  if (n >= kLogDataLen) {
    // Cut: no half of a double-byte character at the end.
    std::size_t keep = WholeGbkLength(data, std::strlen(data));
    std::memset(data + keep, 0, static_cast<std::size_t>(kLogDataLen) - keep);
  }
  logger->OnMsg(msg);
  delete msg;
}

void CFramework::Clear() {
  m_pMsgManager->ClearBus();
  // The instrument, subscription, order and portfolio managers are cleared
  // here, before message 86.
  if (m_pPortfolioManager != nullptr) m_pPortfolioManager->Clear();
  m_pMsgBuffer->EmitClear();
}

CTimePoint CFramework::GetLocalTime() { return m_pLocalTime->GetTime(); }

CTimePoint CFramework::GetExchangeTime() { return m_pExchangeTime->GetTime(); }

Dealcore::CDepthMarketData* CFramework::GetMarketData(int instrumentId) {
  return m_pQuoteManager->GetMarketData(instrumentId);
}

Dealcore::CBarData* CFramework::GetBarData(int instrumentId, int) { return m_pQuoteManager->GetBarData(instrumentId); }

bool CFramework::GetMarketData(Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote) {
  return m_pQuoteManager->GetMarketData(code, quote);
}

int CFramework::GetNextGuid(int kind) { return m_pDataBaseProxy->GetNextGuid(kind); }

int CFramework::GetNextKey(int kind) { return m_pDataBaseProxy->GetNextGuid(kind); }

bool CFramework::HasOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side) {
  return m_pDataBaseProxy->HasOrderByStratgegy(strategyId, instrumentId, untradedOnly, openClose, side);
}

bool CFramework::GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                                    std::vector<Dealcore::COrder>& orders) {
  return m_pDataBaseProxy->GetOrderByStrategy(strategyId, instrumentId, untradedOnly, openClose, side, orders);
}

bool CFramework::GetTradingAccount(int provider, Dealcore::CTradingAccount& account) {
  return m_pDataBaseProxy->GetTradingAccount(provider, account);
}

bool CFramework::GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts) {
  return m_pDataBaseProxy->GetTradingAccount(provider, accounts);
}

bool CFramework::GetPosition(int provider, std::vector<Dealcore::CPosition>& positions) {
  return m_pDataBaseProxy->GetPosition(provider, positions);
}

bool CFramework::GetPosition(int provider, int instrumentId, int direction,
                             std::vector<Dealcore::CPosition>& positions) {
  return m_pDataBaseProxy->GetPosition(provider, instrumentId, direction, positions);
}

bool CFramework::GetPositionDetail(int provider, std::vector<Dealcore::CPositionDetail>& details) {
  return m_pDataBaseProxy->GetPositionDetail(provider, details);
}

bool CFramework::GetPositionDetail(int provider, int instrumentId, std::vector<Dealcore::CPositionDetail>& details) {
  return m_pDataBaseProxy->GetPositionDetail(provider, instrumentId, details);
}

bool CFramework::GetOrder(int provider, int instrumentId, int status, std::vector<Dealcore::COrder>& orders,
                          int filter) {
  return m_pDataBaseProxy->GetOrder(provider, instrumentId, status, orders, filter);
}

bool CFramework::GetTrade(int provider, int instrumentId, std::vector<Dealcore::CTrade>& trades) {
  return m_pDataBaseProxy->GetTrade(provider, instrumentId, trades);
}

bool CFramework::GetNoTradeOrder(int provider, int instrumentId, std::vector<Dealcore::COrder>& orders) {
  return m_pDataBaseProxy->GetNoTradeOrder(provider, instrumentId, orders);
}

bool CFramework::GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges) {
  return m_pDataBaseProxy->GetExchange(provider, exchanges);
}

bool CFramework::GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                               Dealcore::CInstrument& instrument) {
  return m_pDataBaseProxy->GetInstrument(provider, symbol, exchangeId, instrument);
}

bool CFramework::GetInstrument(int provider, const std::string& exchangeId,
                               std::vector<Dealcore::CInstrument*>& instruments, bool withRates) {
  return m_pDataBaseProxy->GetInstrument(provider, exchangeId, instruments, withRates);
}

int CFramework::GetClosePosition(int provider, int instrumentId, const std::string& instrumentText, int direction,
                                 int hedgeFlag, int openClose) {
  return m_pDataBaseProxy->GetClosePosition(provider, instrumentId, instrumentText, direction, hedgeFlag,
                                            openClose);
}

void CFramework::GetLocalConditionOrder(int instrumentId, std::vector<Dealcore::CParkedOrder>& orders) {
  if (m_pParkedOrderManager != nullptr) m_pParkedOrderManager->GetLocalConditionOrder(instrumentId, orders);
}

bool CFramework::AddNewParkedOrder(Dealcore::COrder* pOrder, int nType, int nUnused,
                                   Dealcore::COrderCondition* pCondition) {
  return m_pParkedOrderManager != nullptr &&
         m_pParkedOrderManager->AddNewParkedOrder(pOrder, nType, nUnused, pCondition);
}

}  // namespace Zelv::Plotwork
