#include "Plotwork/RealTime/MsgManager.h"

#include <cstring>
#include <initializer_list>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Component/MsgDispatch.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/Strategy/StrategyRoutes.h"
#include "Tickhall/BarFactory.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Plotwork {

using Dealcore::CBarData;
using Dealcore::CDepthMarketData;
using Dealcore::CExecutionReport;
using Tickhall::CBarFactory;
using Tickhall::CBarSliceFactory;
using Tickhall::CRuntimeDateTime;
using Tickhall::CTimer;
using Util::CMsg;
using Util::CTimePoint;

// --- CMsgHandler --------------------------------------------------------------

CMsgHandler::CMsgHandler(CFramework* pFramework, CMsgBus* pMsgBus)
    : m_pMsgBus(pMsgBus),
      m_pFramework(pFramework),
      m_pBarFactory(new CBarFactory),
      m_pBarSliceFactory(new CBarSliceFactory) {
  if (pFramework != nullptr) {
    m_pBarFactory->SetMsgDespatchFunc([pFramework](CMsg*& pMsg) {
      if (pFramework->m_pMsgBuffer != nullptr)
        pFramework->m_pMsgBuffer->Dispatch(pMsg);
      else
        DeleteMsg(pMsg);
    });
    m_pBarFactory->m_pRunTimeDateTime = pFramework->m_pLocalTime;
  }
}

CMsgHandler::~CMsgHandler() {
  delete m_pBarFactory;
  delete m_pBarSliceFactory;
}

void CMsgHandler::OnExecutionReport(CMsg* pMsg) {
  CExecutionReport* report = RecordOf<CExecutionReport>(pMsg);
  if (report == nullptr || m_pFramework == nullptr) return;
  CRuntimeDateTime* local = m_pFramework->m_pLocalTime;
  if (local != nullptr && local->GetMode() == 0) report->m_time = local->GetTime();
  CMsgBuffer* buffer = m_pFramework->m_pMsgBuffer;
  if (buffer == nullptr) return;
  // The order manager, the report's portfolio and the strategy sessions see
  // the report here, in that order, with the order events they raise held.
  const std::size_t mark = buffer->BeginReport();
  if (m_pFramework->m_pOrderManager != nullptr) m_pFramework->m_pOrderManager->ProcessExecutionReport(report);
  // The report's portfolio (its trade and position events go out at once),
  // then the strategy sessions' OnExecutionReport.
  if (m_pFramework->m_pPortfolioManager != nullptr) m_pFramework->m_pPortfolioManager->OnExecutionReport(report);
  if (m_pFramework->m_pStrategySessionManager != nullptr)
    m_pFramework->m_pStrategySessionManager->OnExecutionReport(report);
  buffer->EndReport();
  // Only this report's events: a report handled inside another report's
  // handling leaves the outer report's events held.
  buffer->Flush(mark);
}

void CMsgHandler::OnTimer(CMsg* pMsg) {
  CTimer* timer = dynamic_cast<CTimer*>(pMsg);
  if (timer == nullptr) return;
  CRuntimeDateTime* clock = timer->m_pDateTime;
  if (clock != nullptr && (!clock->FollowsSystemClock() || clock->GetMode() == 1))
    clock->SetTime(timer->GetTime());
  timer->Execute();
}

void CMsgHandler::OnMarketData(CMsg* pMsg) {
  CDepthMarketData* tick = RecordOf<CDepthMarketData>(pMsg);
  if (tick == nullptr || m_pFramework == nullptr) return;
  CTimePoint t = tick->GetTimePoint();
  if (CRuntimeDateTime* local = m_pFramework->m_pLocalTime)
    local->SetTime(local->GetMode() == 1 ? t : CTimePoint::Now());
  if (CRuntimeDateTime* exchange = m_pFramework->m_pExchangeTime) {
    if (exchange->GetTime() < t) exchange->SetTime(t);
  }
  // Bars opened or finished by the tick come back through the buffer as
  // message 79 before the quote manager sees the tick.
  m_pBarFactory->OnMarketData(tick);
  if (m_pFramework->m_pQuoteManager != nullptr) m_pFramework->m_pQuoteManager->OnMarketData(tick);
  // Local conditional orders that the new quote triggers are sent before the
  // strategies see the tick.
  if (m_pFramework->m_pParkedOrderManager != nullptr) m_pFramework->m_pParkedOrderManager->RefreshLocal();
  // The strategy sessions get the tick last.
  if (m_pFramework->m_pStrategySessionManager != nullptr) m_pFramework->m_pStrategySessionManager->OnMarketData(tick);
}

void CMsgHandler::OnBar(CMsg* pMsg) {
  CBarData* bar = RecordOf<CBarData>(pMsg);
  if (bar == nullptr || m_pFramework == nullptr) return;
  if (bar->m_nState == Dealcore::bsFinished) {
    if (m_pFramework->m_pQuoteManager != nullptr) m_pFramework->m_pQuoteManager->OnBar(bar);
    if (m_pFramework->m_pStrategySessionManager != nullptr) m_pFramework->m_pStrategySessionManager->OnBar(bar);
    if (bar->m_nBarType == Dealcore::btTime) m_pBarSliceFactory->OnBarOpen(bar);
  }
  // An opened or updated bar goes to the strategy sessions' OnBarOpen (the
  // slice factory answers every bar as open).
  else if (m_pFramework->m_pStrategySessionManager != nullptr) {
    m_pFramework->m_pStrategySessionManager->OnBarOpen(bar);
  }
}

// The rows whose target is the strategy-session manager (and the market-data
// rows 50 and 51, which tell the subscription manager first).
void CMsgManager::AddSessionHandlers() {
  auto sessions = [this]() -> CStrategySessionManager* {
    return m_pFramework != nullptr ? m_pFramework->m_pStrategySessionManager : nullptr;
  };
  auto intOf = [](CMsg* m, int& out) {
    if (m == nullptr || m->GetData() == nullptr || m->GetDataLen() < static_cast<int>(sizeof(int))) return false;
    std::memcpy(&out, m->GetData(), sizeof(int));
    return true;
  };
  m_mapHandler[mtError] = [sessions](CMsg* m) {
    if (auto* s = sessions()) s->OnError(RecordOf<Dealcore::CErrorMsg>(m));
  };
  m_mapHandler[mtLoginSuccess] = [sessions](CMsg* m) {
    // A login starts the provider's position answers afresh.
    Dealcore::CAccountData* account = RecordOf<Dealcore::CAccountData>(m);
    if (auto* s = sessions(); s != nullptr && account != nullptr) s->ResetPositionAnswer(account->m_nProviderId);
  };
  m_mapHandler[mtInstrumentBegin] = [sessions, intOf](CMsg* m) {
    int providerId = -1;
    if (!intOf(m, providerId)) return;
    if (auto* s = sessions()) s->OnInstrumentBegin(providerId);
  };
  m_mapHandler[mtPosition] = [sessions](CMsg* m) {
    Dealcore::CPosition* position = RecordOf<Dealcore::CPosition>(m);
    auto* s = sessions();
    if (position == nullptr || s == nullptr) return;
    const bool opens = s->NotePositionMessage(position->m_nProviderId, m->m_bLast);
    s->OnRspPosition(position, opens);
  };
  m_mapHandler[mtTradeConnected] = [sessions](CMsg* m) {
    if (auto* s = sessions()) s->OnTradeConnected(RecordOf<Dealcore::CAccountData>(m));
  };
  m_mapHandler[mtMarketDataConnected] = [this, sessions](CMsg* m) {
    Dealcore::CAccountData* account = RecordOf<Dealcore::CAccountData>(m);
    if (account == nullptr || account->m_pConnectionInfo == nullptr || m_pFramework == nullptr) return;
    CMarketDataProviderManager* providers = m_pFramework->m_pMarketDataProviderManager;
    if (providers == nullptr || providers->GetMarketDataProvider(account->m_pConnectionInfo) == nullptr) return;
    if (m_pFramework->m_pSubscriptionManager != nullptr)
      m_pFramework->m_pSubscriptionManager->OnConnected(account->m_nProviderId);
    if (auto* s = sessions()) s->OnMarketDataConnected(account);
  };
  m_mapHandler[mtMarketDataDisconnected] = [this, sessions](CMsg* m) {
    Dealcore::CAccountData* account = RecordOf<Dealcore::CAccountData>(m);
    if (account == nullptr || m_pFramework == nullptr) return;
    if (m_pFramework->m_pSubscriptionManager != nullptr)
      m_pFramework->m_pSubscriptionManager->UnSubscribe(account->m_nProviderId, false);
    if (auto* s = sessions()) s->OnMarketDataDisconnected(account);
    CMarketDataProviderManager* providers = m_pFramework->m_pMarketDataProviderManager;
    if (providers != nullptr) {
      if (Dealcore::CMarketDataProvider* provider = providers->GetProviderById(account->m_nProviderId))
        provider->OnDisconnect(account);
    }
  };
  m_mapHandler[mtExchangeStatus] = [sessions](CMsg* m) {
    if (auto* s = sessions()) s->OnExchangeStatusChange(RecordOf<Dealcore::CExchangeStatus>(m));
  };
}

// --- CMsgManager --------------------------------------------------------------

CMsgManager::CMsgManager(CFramework* pFramework, CMsgBus* pMsgBus) : CMsgHandler(pFramework, pMsgBus) {
  auto nothing = [](CMsg*) {};
  for (int type : std::initializer_list<int>{mtLoginSuccess, mtLoginFailed, mtInstrument, mtOrder, mtTrade, mtReplaceNewOrder,
                   mtReplaceCanceled, mtReplaceSendNewOrder, mtExecutionCommond, 70, mtSpreadInstrumentAdded,
                   80, 91})
    m_mapHandler[type] = nothing;
  m_mapHandler[mtExecutionReport] = [this](CMsg* m) { OnExecutionReport(m); };
  // Order events (48, 53-63), the trade event (67) and the position events
  // (71-73) go to their strategy.
  AddStrategyRoutes(m_mapHandler, pFramework);
  m_mapHandler[mtInstrumentEnd] = [this](CMsg* m) {
    int providerId = -1;
    if (m == nullptr || m->GetData() == nullptr || m->GetDataLen() < static_cast<int>(sizeof(int))) return;
    std::memcpy(&providerId, m->GetData(), sizeof(int));
    if (m_pFramework != nullptr && m_pFramework->m_pInstrumentManager != nullptr)
      m_pFramework->m_pInstrumentManager->OnInstrumentEnd(providerId);
    if (m_pFramework != nullptr && m_pFramework->m_pStrategySessionManager != nullptr)
      m_pFramework->m_pStrategySessionManager->OnInstrumentEnd(providerId);
  };
  m_mapHandler[mtTradeDisconnected] = [this](CMsg* m) {
    Dealcore::CAccountData* account = RecordOf<Dealcore::CAccountData>(m);
    if (account == nullptr || m_pFramework == nullptr) return;
    // The provider's pending replacements and cancels in flight are dropped.
    if (m_pFramework->m_pOrderManager != nullptr) m_pFramework->m_pOrderManager->OnTradeDisconnected(account);
    if (m_pFramework->m_pStrategySessionManager != nullptr)
      m_pFramework->m_pStrategySessionManager->OnTradeDisconnected(account);
  };
  AddSessionHandlers();
  m_mapHandler[mtTimer] = [this](CMsg* m) { OnTimer(m); };
  m_mapHandler[mtDepthMarketData] = [this](CMsg* m) { OnMarketData(m); };
  m_mapHandler[mtBar] = [this](CMsg* m) { OnBar(m); };

  if (pMsgBus != nullptr) {
    // Running before the thread exists: a stop that comes before the
    // thread's first statement is not overwritten.
    m_nThreadState.store(1);
    m_pThread = new std::thread(&CMsgManager::ProcessThread, this);
  }
}

CMsgManager::~CMsgManager() {
  m_nThreadState.store(0);
  if (m_pMsgBus != nullptr) m_pMsgBus->StopRunning();  // wakes the thread
  if (m_pThread != nullptr) {
    if (m_pThread->get_id() == std::this_thread::get_id()) {
      ZELV_ASSERT(!IsManagerThread());
      m_pThread->detach();
    } else {
      m_pThread->join();
    }
    delete m_pThread;
    m_pThread = nullptr;
  }
  m_mapHandler.clear();
}

bool CMsgManager::IsManagerThread() const {
  return m_pThread != nullptr && m_pThread->get_id() == std::this_thread::get_id();
}

void CMsgManager::ProcessThread() {
  // Running unless a Stop came first. Under the turn lock: a Stop racing
  // this start stores its final status only once it holds that lock, so it
  // cannot be overwritten here.
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bStopRequested.load()) m_nStatus.store(msRunning);
  }
  while (m_nThreadState.load() == 1) {
    bool handled = false;
    // Noted before the turn: whatever arrives after it ends the wait below.
    const std::uint64_t seen = m_pMsgBus->ArrivalSequence();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_nStatus.load() == msRunning && m_pMsgBus->IsRunning()) {
        if (CMsg* msg = m_pMsgBus->TryPop()) {
          m_bInDispatch.store(true);
          DispatchAndRelease(msg);
          m_nDispatched.fetch_add(1);
          m_bInDispatch.store(false);
          handled = true;
        }
      }
    }
    if (handled) {
      if (m_nTurnWaiters.load() > 0) {
        { std::lock_guard<std::mutex> lock(m_turnMutex); }
        m_turnCond.notify_all();
      }
    } else {
      // Outside the turn lock: a Stop does not wait for the idle wait.
      m_pMsgBus->WaitArrival(seen);
    }
  }
  m_nThreadState.store(-1);
}

std::unique_lock<std::mutex> CMsgManager::HoldTurn() {
  if (IsManagerThread()) return {};
  return std::unique_lock<std::mutex>(m_mutex);
}

bool CMsgManager::Dispatch(CMsg* pMsg) {
  if (pMsg == nullptr) return false;
  auto it = m_mapHandler.find(pMsg->GetType());
  if (it != m_mapHandler.end()) it->second(pMsg);
  if (Util::CMsgLogger* logger = m_pLogger.load()) logger->OnMsg(pMsg);
  if (CMsgDispatch* dispatch = m_pMsgDispatch.load()) {
    dispatch->OnNewMsg(pMsg);
    return true;
  }
  return false;
}

void CMsgManager::Release(CMsg* pMsg, int nType, bool bDispatched) {
  if (pMsg == nullptr) return;
  if (nType == mtClear) {
    DeleteMsg(pMsg);
    return;
  }
  // A dispatcher that took the message may have freed it already: it is not
  // touched again.
  if (!bDispatched && pMsg->m_bAutoDelete) DeleteMsg(pMsg);
}

void CMsgManager::DispatchAndRelease(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  const int type = pMsg->GetType();
  Release(pMsg, type, Dispatch(pMsg));
}

void CMsgManager::Start() {
  if (m_nStatus.exchange(msRunning) == msRunning) return;
  if (m_pMsgBus != nullptr) m_pMsgBus->Wake();
  CMsg* msg = new CMsg(mtStart, kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, kEventDataLen);
  DispatchAndRelease(msg);
}

void CMsgManager::Stop() {
  if (m_bStopRequested.exchange(true)) return;
  if (m_pMsgBus != nullptr) m_pMsgBus->StopRunning();
  m_nStatus.store(msStopping);
  if (!IsManagerThread()) {
    // The thread's current turn (one message at most) ends; it does not
    // hold the lock while it waits for messages.
    std::lock_guard<std::mutex> lock(m_mutex);
  }
  m_nStatus.store(msStopped);
  ClearBus();
  CMsg* msg = new CMsg(mtStop, kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, kEventDataLen);
  DispatchAndRelease(msg);
}

bool CMsgManager::RequestBar(int instrumentId, short barType, short barSize) {
  CStrategySessionManager* sessions = m_pFramework != nullptr ? m_pFramework->m_pStrategySessionManager : nullptr;
  if (m_pThread == nullptr || IsManagerThread() || m_nThreadState.load() != 1 || sessions == nullptr)
    return m_pBarFactory->AddNewItem(instrumentId, barType, barSize);
  const bool known = barType == Dealcore::btTime || barType == Dealcore::btTickCount ||
                     barType == Dealcore::btVolume || barType == Dealcore::btRange;
  if (!known || barSize <= 0) return false;
  Util::CMsgQueue* queue = sessions->GetServiceQueue();
  if (queue == nullptr) return false;
  // A timer without a clock: the manager thread runs it when it takes it.
  CBarFactory* factory = m_pBarFactory;
  queue->Push(new CTimer(
      [factory, instrumentId, barType, barSize](CTimePoint, CMsg*) {
        factory->AddNewItem(instrumentId, barType, barSize);
      },
      CTimePoint::Now(), nullptr));
  return true;
}

void CMsgManager::WaitTurn() {
  if (IsManagerThread() || !m_bInDispatch.load()) return;
  // The message being handled now is done once the count moves on.
  const std::uint64_t handled = m_nDispatched.load();
  // The thread counts the message, leaves the dispatch, then looks for
  // waiters; a waiter counts itself before it looks at the dispatch under
  // the mutex, so one of the two sees the other.
  m_nTurnWaiters.fetch_add(1);
  {
    std::unique_lock<std::mutex> lock(m_turnMutex);
    auto done = [&] { return !m_bInDispatch.load() || m_nDispatched.load() != handled; };
    while (!done()) m_turnCond.wait_for(lock, std::chrono::milliseconds(1));
  }
  m_nTurnWaiters.fetch_sub(1);
}

void CMsgManager::ClearBus() {
  if (m_pMsgBus != nullptr) m_pMsgBus->Clear();
  m_pBarFactory->ForgetPendingCloses();
}

}  // namespace Zelv::Plotwork
