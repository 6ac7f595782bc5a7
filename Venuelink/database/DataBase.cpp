#include "Venuelink/database/DataBase.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>

#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/trade/ExecutionReportProcess.h"
#include "Venuelink/database/FrozenHelper.h"
#include "Venuelink/database/SettleHelper.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using memdb::Access;
using memdb::Cursor;

namespace {

std::mutex g_instanceMutex;
CDataBase* g_pInstance = nullptr;  // under g_instanceMutex
int g_nFacades = 0;                // under g_instanceMutex
std::atomic<bool> g_bFailNextOpen{false};

// The per-broker writers' factories, by client type (filled by static
// registrars while the library loads).
constexpr int kFactorySlots = 8;
std::mutex& FactoryMutex() {
  static std::mutex m;
  return m;
}
CDataBase::HelperFactory* Factories() {
  static CDataBase::HelperFactory f[kFactorySlots] = {};
  return f;
}

constexpr std::chrono::milliseconds kTimerStep(500);
constexpr int kFreshSeconds = 10;

}  // namespace

CDataBase* CDataBase::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_pInstance == nullptr) g_pInstance = new CDataBase;
  return g_pInstance;
}

CDataBase* CDataBase::PeekInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  return g_pInstance;
}

void CDataBase::ReleaseInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  delete g_pInstance;
  g_pInstance = nullptr;
}

CDataBase* CDataBase::AcquireFacade() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  ++g_nFacades;
  if (g_pInstance == nullptr) g_pInstance = new CDataBase;
  return g_pInstance;
}

void CDataBase::ReleaseFacade() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_nFacades > 0) --g_nFacades;
  if (g_nFacades > 0) return;
  delete g_pInstance;
  g_pInstance = nullptr;
}

void CDataBase::RegisterHelperFactory(int clientType, HelperFactory factory) {
  if (clientType < 0 || clientType >= kFactorySlots) return;
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factories()[clientType] = factory;
}

CDatabaseHelperBase* CDataBase::GetHelper(int clientType) const {
  if (clientType < 0 || clientType >= kHelperSlots) return nullptr;
  return m_pHelpers[clientType];
}

void CDataBase::EndAnswers(const Dealcore::CDataApi* pApi) {
  for (CDatabaseHelperBase* h : m_pHelpers)
    if (h) h->EndAnswers(pApi);
}

void CDataBase::MarkRatesChanged(int provider) {
  m_bRateChanged.exchange(true);
  std::lock_guard<std::mutex> lock(m_rateLock);
  for (int p : m_rateChangedProviders)
    if (p == provider) return;
  m_rateChangedProviders.push_back(provider);
}

void CDataBase::ClearRatesChanged(int provider) {
  m_bRateChanged.exchange(false);
  TakeRatesChanged(provider);
}

bool CDataBase::TakeRatesChanged(int provider) {
  std::lock_guard<std::mutex> lock(m_rateLock);
  for (auto it = m_rateChangedProviders.begin(); it != m_rateChangedProviders.end(); ++it) {
    if (*it == provider) {
      m_rateChangedProviders.erase(it);
      return true;
    }
  }
  return false;
}

void CDataBase::FailNextOpen() { g_bFailNextOpen.store(true); }

CDataBase::CDataBase() {
  m_bRunning = true;
  // "Trader" is private to the process; the open fails only when a test
  // asks for it.
  m_bOpen = !g_bFailNextOpen.exchange(false);
  if (!m_bOpen) {
    wincompat::ReportAssert("IsOpen()", __FILE__, __LINE__);
    return;
  }
  m_bRateChanged = false;
  m_pDBCommon = new CDBCommon(this);
  m_pSettleHelper = new CSettleHelper(this, m_pDBCommon);
  m_pFrozenHelper = new CFrozenHelper(this, m_pSettleHelper, m_pDBCommon);
  m_pPrepareFrozenHelper = new CPrepareFrozenHelper(this, m_pDBCommon);
  m_pExecutionReportProcess = new CExecutionReportProcess;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    for (int i = 0; i < kFactorySlots && i < kHelperSlots; ++i)
      if (HelperFactory f = Factories()[i]) m_pHelpers[i] = f(this, m_pSettleHelper, m_pFrozenHelper, m_pDBCommon);
  }
  m_timerThread = std::thread([this] { TimerThread(); });
  m_bTimerStarted = true;
}

CDataBase::~CDataBase() {
  m_bRunning = false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bTimerStarted) {
      // Wake the loop now rather than at its next tick.
      if (m_pIo != nullptr) static_cast<boost::asio::io_context*>(m_pIo)->stop();
      m_cvTimerEnd.wait(lock, [this] { return m_bTimerEnded; });
    }
  }
  if (m_timerThread.joinable()) m_timerThread.join();
  for (CDatabaseHelperBase*& h : m_pHelpers) {
    delete h;
    h = nullptr;
  }
  delete m_pExecutionReportProcess;
  m_pExecutionReportProcess = nullptr;
  delete m_pSettleHelper;
  delete m_pFrozenHelper;
  delete m_pPrepareFrozenHelper;
  m_pSettleHelper = nullptr;
  m_pFrozenHelper = nullptr;
  m_pPrepareFrozenHelper = nullptr;
  delete m_pDBCommon;
  m_pDBCommon = nullptr;
  // The rate cache files, before the database closes.
  SaveCommissionMargin();
}

void CDataBase::MarkMarketData() { m_tLastMarketData.store(static_cast<int>(wincompat::NowSeconds())); }

void CDataBase::TimerThread() {
  boost::asio::io_context io;
  boost::asio::steady_timer timer(io);
  timer.expires_after(kTimerStep);
  std::function<void(const boost::system::error_code&)> onTimer = [&](const boost::system::error_code& ec) {
    if (ec) return;
    if (!TimerStep()) {
      io.stop();
      return;
    }
    // Steps keep their 500 ms rhythm however long a pass took.
    timer.expires_at(timer.expiry() + kTimerStep);
    timer.async_wait(onTimer);
  };
  bool run = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRunning) {
      m_pIo = &io;
      run = true;
    }
  }
  if (run) {
    timer.async_wait(onTimer);
    io.run();
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pIo = nullptr;
    m_bTimerEnded = true;
  }
  m_cvTimerEnd.notify_all();
}

bool CDataBase::TimerStep(bool* recalculated) {
  if (recalculated) *recalculated = false;
  if (!m_bRunning) return false;
  const long long now = static_cast<long long>(wincompat::NowSeconds());
  const int last = m_tLastMarketData.load();
  if (last != 0 && now - last < kFreshSeconds) {
    RecalcAccounts();
    if (recalculated) *recalculated = true;
  }
  return true;
}

void CDataBase::RecalcAccounts() {
  if (!m_bOpen) return;
  CDatabaseAttach attach(this);
  Cursor<CAccountDataTable> accounts(m_database, Access::ForUpdate);
  if (accounts.select() > 0) {
    do {
      RecalcAccount(*accounts);
      accounts.update();
    } while (accounts.next());
  }
  ++m_nRecalcCount;
}

void CDataBase::RecalcAccount(CAccountDataTable& account) {
  Cursor<CPositionDetailTable> detail(m_database, Access::ForUpdate);
  Cursor<CPositionTable> position(m_database, Access::ForUpdate);
  Cursor<CInstrumentTable> instrument(m_database);
  Cursor<CTradingAccountTable> funds(m_database, Access::ForUpdate);
  double profit = 0, margin = 0;
  for (const auto& ref : account.m_arrRefPositionDetail) {
    if (!detail.setCurrent(ref) || !detail->GetInstrument(instrument)) continue;
    m_pSettleHelper->CalcDetailMargin(detail, instrument);
    m_pSettleHelper->CalcPositionProfitByDate(detail, instrument);
    profit += detail->m_dPositionProfitByDate;
    detail.update();
  }
  for (const auto& ref : account.m_arrRefPosition) {
    if (!position.setCurrent(ref)) continue;
    position->Recalc(m_database);
    margin += position->m_dMargin;
    position.update();
  }
  if (account.GetTradingAccount(funds)) {
    funds->m_dPositionProfit = profit;
    funds->m_dUseMargin = margin;
    funds->Calc();
    funds.update();
  }
}

CDatabaseAttach::CDatabaseAttach(CDataBase* pDataBase) : m_pDataBase(pDataBase) {
  ZELV_ASSERT(pDataBase && pDataBase->IsOpen());
  if (m_pDataBase && m_pDataBase->IsOpen()) {
    m_pDataBase->GetDatabase().attach();
    m_bAttached = true;
  }
}

CDatabaseAttach::~CDatabaseAttach() {
  if (m_bAttached) m_pDataBase->GetDatabase().detach();
}

}  // namespace Zelv::Venuelink
