#include "Venuelink/database/DataBase.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <unordered_map>

#include "Venuelink/database/CloseHoldings.h"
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

namespace {

// What a pass knows of one instrument.
struct InstrumentFacts {
  const CInstrumentTable* row = nullptr;  // null: no such instrument
  bool quoted = false;
  QuotePrices quote;
  // The margin ratios, read on first use: [0] long, [1] short.
  signed char ratios[2] = {-1, -1};  // -1 not read yet, 0 no rate row, 1 read
  double byMoney[2] = {0, 0};
  double byVolume[2] = {0, 0};
};

}  // namespace

struct CDataBase::RecalcScratch {
  // Instruments by provider and symbol (the details' lookup) and by symbol
  // alone (the positions' lookup, any provider); cleared every pass.
  std::unordered_map<std::string, InstrumentFacts> byProviderSymbol;
  std::unordered_map<std::string, const CInstrumentTable*> bySymbol;
  std::string key;
  std::string lastSymbol;
  CPositionTable sums;
};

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
  m_pCloseHoldings = new CCloseHoldings(m_database);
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
  delete m_pCloseHoldings;
  m_pCloseHoldings = nullptr;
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

// ---- the marking-to-market pass ------------------------------------------------
//
// One pass reads every row in place (nothing is copied but the funds row of
// each account) and writes only the columns whose values change. Each
// detail, its instrument, the instrument's quote and margin ratios, and the
// account's trading day are read once per pass; the positions are summed
// from the same rows. The figures are those of the row-by-row formulas
// (CSettleHelper's detail margin and profit, CPositionTable::Recalc), bit for
// bit. A detail whose provider is not its account's takes those formulas on
// its row as they stand (they may link it to another account), and so do the
// details after it in that account.

void CDataBase::RecalcAccounts() {
  if (!m_bOpen) return;
  CDatabaseAttach attach(this);
  if (!m_pRecalc) m_pRecalc = std::make_unique<RecalcScratch>();
  m_pRecalc->byProviderSymbol.clear();
  m_pRecalc->bySymbol.clear();
  memdb::RowCursor<CAccountDataTable> accounts(m_database);
  if (accounts.select() > 0) {
    do {
      RecalcAccount(accounts.currentId());
    } while (accounts.next());
  }
  ++m_nRecalcCount;
}

void CDataBase::RecalcAccount(memdb::Ref<CAccountDataTable> ref) {
  RecalcScratch& scratch = *m_pRecalc;
  memdb::RowCursor<CAccountDataTable> account(m_database);
  if (!account.setCurrent(ref)) return;
  const CAccountDataTable& a = *account;
  const int provider = a.m_nProviderId;
  const std::string& tradingDay = a.m_tradingDay;

  // Lots of one instrument usually follow each other: the previous
  // detail's facts are reused without a lookup when the key is the same.
  InstrumentFacts* last = nullptr;
  int lastProvider = 0;
  std::string& lastSymbol = scratch.lastSymbol;
  auto detailInstrument = [&](const CPositionDetailTable& d) -> InstrumentFacts& {
    if (last != nullptr && d.m_nProviderId == lastProvider && d.m_strInstrumentId == lastSymbol) return *last;
    scratch.key.assign(reinterpret_cast<const char*>(&d.m_nProviderId), sizeof d.m_nProviderId);
    scratch.key += d.m_strInstrumentId;
    auto [it, fresh] = scratch.byProviderSymbol.try_emplace(scratch.key);
    InstrumentFacts& f = it->second;
    if (fresh) {
      memdb::RowCursor<CInstrumentTable> ins(m_database);
      memdb::Query<CInstrumentTable> q;
      q.eq(&CInstrumentTable::m_nProviderId, d.m_nProviderId).eq(&CInstrumentTable::m_strSymbol, d.m_strInstrumentId);
      if (ins.select(q) > 0) {
        f.row = ins.get();
        f.quoted = QuotePricesOf(m_database, *f.row, f.quote);
      }
    }
    last = &f;  // the map's elements stay where they are
    lastProvider = d.m_nProviderId;
    lastSymbol = d.m_strInstrumentId;
    return f;
  };
  // The detail's lot was opened on the trading day of its account.
  auto isToday = [&](const CPositionDetailTable& d) {
    if (d.m_refAccountData == ref && d.m_nProviderId == provider) return d.IsTodayPosition(tradingDay);
    CPositionDetailTable copy(d);  // another account's lot: the row's own lookup
    return copy.IsToday(m_database);
  };

  // The details: margin, then profit by date.
  double profit = 0;
  memdb::RowCursor<CPositionDetailTable> detail(m_database, Access::ForUpdate);
  const auto& details = a.m_arrRefPositionDetail;
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (!detail.setCurrent(details[i])) continue;
    const CPositionDetailTable& d = *detail;
    if (d.m_refAccountData != ref || d.m_nProviderId != provider) {
      // The formulas on the rows may relink details of this account: they
      // run over the rest of the account's details as they are now.
      const std::vector<memdb::Ref<CPositionDetailTable>> rest(details.begin() + static_cast<std::ptrdiff_t>(i),
                                                               details.end());
      for (const auto& r : rest) RecalcDetailByRow(r, profit);
      break;
    }
    InstrumentFacts& f = detailInstrument(d);
    if (!f.row) continue;
    const double factor = f.row->m_dFactor;
    detail.set(&CPositionDetailTable::m_nInstrumentId, f.row->m_nID);
    const bool today = d.IsTodayPosition(tradingDay);
    const bool present = f.quoted && IsPricePresent(f.quote.last);
    double price;
    if (MarginPriceOf(d, today, f.quoted, present ? f.quote.last : 0, factor, price)) {
      const int side = d.m_nLongShort == Dealcore::posLong ? 0 : 1;
      if (f.ratios[side] < 0)
        f.ratios[side] = MarginRatiosOf(m_database, *f.row, d.m_nLongShort, f.byMoney[side], f.byVolume[side]) ? 1 : 0;
      // Without the instrument's margin rate the lot keeps the broker's margin.
      if (f.ratios[side])
        detail.set(&CPositionDetailTable::m_dMargin,
                   MarginOf(price, d.m_dVolume, factor, f.byMoney[side], f.byVolume[side]));
    }
    if (!f.quoted) {
      detail.set(&CPositionDetailTable::m_dPositionProfitByDate, 0.0);
    } else if (const double base = today ? d.m_dOpenPrice : f.quote.preSettlement; present && IsPricePresent(base)) {
      detail.set(&CPositionDetailTable::m_dPositionProfitByDate,
                 ProfitByDateOf(d.m_nLongShort, f.quote.last, base, d.m_dVolume, factor));
    }
    profit += d.m_dPositionProfitByDate;
  }

  // The positions, from the details just marked.
  double margin = 0;
  memdb::RowCursor<CPositionTable> position(m_database, Access::ForUpdate);
  memdb::RowCursor<CPositionDetailTable> lot(m_database);
  for (const auto& pref : a.m_arrRefPosition) {
    if (!position.setCurrent(pref)) continue;
    const CPositionTable& p = *position;
    const CInstrumentTable* ins = nullptr;
    if (!p.m_arrRefPositionDetail.empty()) {
      auto [it, fresh] = scratch.bySymbol.try_emplace(p.m_strInstrumentId, nullptr);
      if (fresh) {
        memdb::RowCursor<CInstrumentTable> c(m_database);
        memdb::Query<CInstrumentTable> q;
        q.eq(&CInstrumentTable::m_strSymbol, p.m_strInstrumentId);
        if (c.select(q) > 0) it->second = c.get();
      }
      ins = it->second;
    }
    if (!ins) {  // no details, or no instrument: the position keeps its figures
      margin += p.m_dMargin;
      continue;
    }
    const double factor = ins->m_dFactor;
    CPositionTable& sum = scratch.sums;
    sum.InitData();
    for (const auto& dref : p.m_arrRefPositionDetail)
      if (lot.setCurrent(dref)) sum.AddDetailSums(*lot, isToday(*lot), factor);
    sum.EndDetailSums(factor);
    sum.WriteSums(position);
    margin += sum.m_dMargin;
  }

  // The funds. An account that does not name its funds row yet looks it up
  // and keeps the reference, as its row object does.
  Cursor<CTradingAccountTable> funds(m_database, Access::ForUpdate);
  bool found = false;
  if (a.m_refTradingAccount && funds.setCurrent(a.m_refTradingAccount) && funds->m_nProviderId == provider) {
    found = true;
  } else {
    Cursor<CAccountDataTable> row(m_database, Access::ForUpdate);
    if (row.setCurrent(ref)) {
      found = row->GetTradingAccount(funds);
      row.update();
    }
  }
  if (found) {
    funds->m_dPositionProfit = profit;
    funds->m_dUseMargin = margin;
    funds->Calc();
    funds.update();
  }
}

void CDataBase::RecalcDetailByRow(memdb::Ref<CPositionDetailTable> ref, double& profit) {
  Cursor<CPositionDetailTable> detail(m_database, Access::ForUpdate);
  Cursor<CInstrumentTable> instrument(m_database);
  if (!detail.setCurrent(ref) || !detail->GetInstrument(instrument)) return;
  m_pSettleHelper->CalcDetailMargin(detail, instrument);
  m_pSettleHelper->CalcPositionProfitByDate(detail, instrument);
  profit += detail->m_dPositionProfitByDate;
  detail.update();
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
