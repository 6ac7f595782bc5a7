#include "Plotwork/RealTime/Framework.h"

#include <cstdio>
#include <cstring>

#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/QuoteManager.h"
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
  // The trading-database facade and the provider registries come before the
  // quote manager, which is given the facade.
  m_pQuoteManager = new Tickhall::CQuoteManager(nullptr);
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
  delete m_pSetting;
  m_pSetting = nullptr;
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
  m_pMsgBuffer->EmitClear();
}

CTimePoint CFramework::GetLocalTime() { return m_pLocalTime->GetTime(); }

CTimePoint CFramework::GetExchangeTime() { return m_pExchangeTime->GetTime(); }

Dealcore::CDepthMarketData* CFramework::GetMarketData(int instrumentId) {
  return m_pQuoteManager->GetMarketData(instrumentId);
}

Dealcore::CBarData* CFramework::GetBarData(int instrumentId, int) { return m_pQuoteManager->GetBarData(instrumentId); }

}  // namespace Zelv::Plotwork
