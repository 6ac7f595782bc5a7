// Stops: price tests on ticks, bars that only move the prices, the time
// stop's timer on the local clock, and the status reports to the strategy.
#include "Plotwork/Strategy/Stop.h"

#include <cfloat>
#include <cmath>
#include <condition_variable>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Msg.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Tickhall/QuoteManager.h"
#include "Tickhall/RuntimeDateTime.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

using Dealcore::CBarData;
using Dealcore::CDepthMarketData;
using Util::CTimePoint;

// What the local clock's timer holds instead of the stop itself: a timer
// popped by the bus may run after the stop's destructor began, so the
// destructor cuts the link and waits for a running timer to finish.
struct CStop::TimerLink {
  // Guards stop, busy and runner. It is separate from the stop's own mutex because it must outlive
  // the stop.
  std::mutex mutex;
  std::condition_variable done;
  CStop* stop = nullptr;
  int busy = 0;
  // Thread now inside FireTimer; lets Cut recognise a call made from within the timer itself.
  std::thread::id runner;

  // Counts itself as busy under the lock, then calls the stop without it, so Cut can take the lock
  // and wait. A timer that arrives after Cut finds a null stop and returns.
  static void Fire(const std::shared_ptr<TimerLink>& link) {
    CStop* stop = nullptr;
    {
      std::lock_guard<std::mutex> lock(link->mutex);
      if (link->stop == nullptr) return;
      stop = link->stop;
      ++link->busy;
      link->runner = std::this_thread::get_id();
    }
    stop->FireTimer();
    {
      // The report may have destroyed the stop by now, so from here on only the link is touched;
      // the caller's shared_ptr keeps that alive.
      std::lock_guard<std::mutex> lock(link->mutex);
      if (--link->busy == 0) link->runner = std::thread::id();
    }
    link->done.notify_all();
  }

  // Clearing the pointer first turns away new timers; the wait then covers one that already got
  // past the check in Fire.
  void Cut() {
    std::unique_lock<std::mutex> lock(mutex);
    stop = nullptr;
    // The stop freed from inside its own timer's report does not wait for
    // itself.
    done.wait(lock, [this] { return busy == 0 || runner == std::this_thread::get_id(); });
  }
};

namespace {

// Net positions are handled as long: their stop lies below the price.
bool IsLong(int nLongShort) { return nLongShort == Dealcore::posLong || nLongShort == Dealcore::posNet; }

Tickhall::CRuntimeDateTime* LocalClock(CFramework* pFramework) {
  return pFramework != nullptr ? pFramework->m_pLocalTime : nullptr;
}

}  // namespace

// --- construction ------------------------------------------------------------------------

void CStop::BaseConstruct(CStrategy* pStrategy, CPortfolioPosition* pPosition) {
  m_pStrategy = pStrategy;
  m_pPosition = pPosition;
  // Set before the position check, so that Now() can use the framework's clock even for a stop
  // without a valid position.
  if (pStrategy != nullptr) m_pFramework = pStrategy->GetFramework();
  // On failure the method returns before m_nInstrumentId is assigned; the constructors test that
  // field to decide whether to arm.
  if (!(pPosition && pPosition->m_nInstrumentId >= 0)) {
    ZELV_ASSERT(pPosition && pPosition->m_nInstrumentId >= 0);
    m_pPosition = nullptr;
    return;
  }
  // These values are a snapshot: later changes to the position do not reach the stop.
  m_nInstrumentId = pPosition->m_nInstrumentId;
  m_nLongShort = pPosition->m_nLongShort;
  m_dOpenPrice = pPosition->m_dOpenPrice;
  m_dNetPosition = pPosition->m_dNetPosition;
  if (m_pFramework != nullptr && m_pFramework->m_pInstrumentManager != nullptr)
    m_pInstrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(m_nInstrumentId);
}

CStop::CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition) : m_deadline(std::time_t(0)) {
  BaseConstruct(pStrategy, pPosition);
}

CStop::CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition, CTimePoint deadline) : m_deadline(deadline) {
  BaseConstruct(pStrategy, pPosition);
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_tStartTime = Now();
  m_tDeadline = static_cast<std::int32_t>(deadline.GetTime_t());
  m_nType = tpTime;
  // Just the price at creation; OnTimer overwrites it with the price at expiry.
  m_dStopPrice = CurrentPriceUnlocked();
  if (m_nInstrumentId >= 0) AddTimerLocked();
}

CStop::CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition, int nType, int nMode, double dAmount, int nTicks)
    : m_deadline(std::time_t(0)) {
  BaseConstruct(pStrategy, pPosition);
  if (m_nInstrumentId < 0) return;  // no position: nothing to arm
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nType = nType;
    m_nMode = nMode;
    m_dAmount = dAmount;
    m_nTicks = nTicks;
    // The price must be stored in m_dLatestPrice before GetStopPrice runs, because that is where
    // it takes its reference from.
    const double p = CurrentPriceUnlocked();
    m_dCurrentPrice = m_dLatestPrice = p;
    m_dStopPrice = GetStopPrice();
    // No price to arm from: the first tick with a price sets the reference,
    // so a short stop is not hit by the first tick against a reference of 0.
    m_bNeedReference = !(p > DBL_MIN);
    m_bConnected = true;
    m_nStatus = stActive;
    m_tStatusTime = Now();
  }
  Report();
}

// Takes no lock itself, so callers hold the mutexes needed. The timer id and the link are left
// out, since both belong to one particular object.
void CStop::CopyFrom(const CStop& o) {
  m_nInstrumentId = o.m_nInstrumentId;
  m_nLongShort = o.m_nLongShort;
  m_tStartTime = o.m_tStartTime;
  m_tStatusTime = o.m_tStatusTime.load();
  m_dRefPrice = o.m_dRefPrice;
  m_dCurrentPrice = o.m_dCurrentPrice;
  m_dLatestPrice = o.m_dLatestPrice;
  m_dTrackPrice = o.m_dTrackPrice;
  m_dStopPrice = o.m_dStopPrice;
  m_dOpenPrice = o.m_dOpenPrice;
  m_dNetPosition = o.m_dNetPosition;
  m_dAmount = o.m_dAmount;
  m_bConnected = o.m_bConnected.load();
  m_nTicks = o.m_nTicks;
  m_nMode = o.m_nMode;
  m_nStatus = o.m_nStatus.load();
  m_nType = o.m_nType;
  m_nPriceSource = o.m_nPriceSource;
  m_pStrategy = o.m_pStrategy;
  m_pPosition = o.m_pPosition;
  m_pFramework = o.m_pFramework;
  m_pInstrument = o.m_pInstrument;
  m_tDeadline = o.m_tDeadline;
  m_deadline = o.m_deadline;
  m_bNeedReference = o.m_bNeedReference;
}

CStop::CStop(const CStop& other) : m_deadline(other.m_deadline) {
  std::lock_guard<std::recursive_mutex> lock(other.m_mutex);
  CopyFrom(other);
  m_nTimerId = -1;  // the original's timer stays the original's
}

// The target drops its own timer and does not get one for the copied deadline; a later Connect
// adds it.
CStop& CStop::operator=(const CStop& other) {
  if (this == &other) return *this;
  int timer = -1;
  CFramework* framework = nullptr;
  {
    // Locks both mutexes without risk of deadlock when two threads assign a pair of stops to each
    // other.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    timer = TakeTimerLocked();
    // Saved before CopyFrom overwrites it, because the old timer sits on the old framework's
    // clock.
    framework = m_pFramework;
    CopyFrom(other);
  }
  if (timer >= 0)
    if (Tickhall::CRuntimeDateTime* clock = LocalClock(framework)) clock->RemoveTimer(timer);
  return *this;
}

CStop::~CStop() {
  // Must come first: once it returns, no timer on another thread can still be using the members
  // torn down below.
  if (m_pLink) m_pLink->Cut();
  int timer = -1;
  CStrategy* strategy = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    timer = TakeTimerLocked();
    strategy = m_pStrategy;
    m_pStrategy = nullptr;
  }
  RemoveTimer(timer);
  if (strategy != nullptr) strategy->RemoveStop(this);
}

// Does nothing unless pStrategy is the current owner. Afterwards the stop has no strategy to
// report to, and its destructor no longer calls RemoveStop.
void CStop::DetachStrategy(CStrategyBase* pStrategy) {
  int timer = -1;
  CFramework* framework = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_pStrategy == nullptr || static_cast<CStrategyBase*>(m_pStrategy) != pStrategy) return;
    timer = TakeTimerLocked();
    // Kept in a local because the member is cleared next, and RemoveTimer() would then find no
    // clock.
    framework = m_pFramework;
    m_pStrategy = nullptr;
    m_pFramework = nullptr;
    m_pInstrument = nullptr;
    m_bConnected = false;
  }
  if (timer >= 0)
    if (Tickhall::CRuntimeDateTime* clock = LocalClock(framework)) clock->RemoveTimer(timer);
}

// --- helpers -----------------------------------------------------------------------------

std::int32_t CStop::Now() const {
  // Prefers the framework's local clock, so status times follow the same clock as the timers;
  // system time is the fallback.
  if (Tickhall::CRuntimeDateTime* clock = LocalClock(m_pFramework))
    return static_cast<std::int32_t>(clock->GetTime().GetTime_t());
  return static_cast<std::int32_t>(CTimePoint::Now().GetTime_t());
}

void CStop::AddTimerLocked() {
  // Only time stops have a timer, and an id already held means one is queued, so repeated calls do
  // not add a second.
  if (m_nType != tpTime || m_nTimerId >= 0) return;
  Tickhall::CRuntimeDateTime* clock = LocalClock(m_pFramework);
  if (clock == nullptr) return;
  // A deadline that has passed is refused by the clock: no timer.
  if (m_deadline < clock->GetTime()) return;
  // Created once and reused by later timers of this stop, so a single Cut disables them all.
  if (!m_pLink) {
    m_pLink = std::make_shared<TimerLink>();
    m_pLink->stop = this;
  }
  std::shared_ptr<TimerLink> link = m_pLink;
  m_nTimerId = clock->AddTimer3([link](CTimePoint, Util::CMsg*) { TimerLink::Fire(link); }, m_deadline, nullptr);
}

// Hands out the id once and clears it, so two paths that end the stop cannot both remove the same
// timer.
int CStop::TakeTimerLocked() {
  const int id = m_nTimerId;
  m_nTimerId = -1;
  return id;
}

// Accepts -1 as "no timer", so callers can pass on whatever they took. The clock is called after
// m_mutex is released.
void CStop::RemoveTimer(int nTimerId) {
  if (nTimerId < 0) return;
  CFramework* framework = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    framework = m_pFramework;
  }
  if (Tickhall::CRuntimeDateTime* clock = LocalClock(framework)) clock->RemoveTimer(nTimerId);
}

// Leaves nTimerToRemove alone for price stops, so callers must start it at -1. They remove the
// timer once they have unlocked.
void CStop::DisconnectLocked(int& nTimerToRemove) {
  if (m_nType == tpTime) nTimerToRemove = TakeTimerLocked();
  m_bConnected = false;
}

// Call it without holding m_mutex and as the last step: the strategy's handler may free the stop,
// after which no member may be touched. A detached stop reports nothing.
void CStop::Report() {
  CStrategy* strategy = nullptr;
  CFramework* framework = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    strategy = m_pStrategy;
    framework = m_pFramework;
  }
  if (strategy == nullptr) return;
  // Through the session manager: not while another thread starts or stops
  // the strategy.
  if (framework != nullptr && framework->m_pStrategySessionManager != nullptr)
    framework->m_pStrategySessionManager->CallStrategy(strategy, [this](CStrategyBase* s) { s->DoStopChangeStatus(this); });
  else
    strategy->DoStopChangeStatus(this);
}

// Puts the stop on the losing side of reference r. With r = 100, an amount of 5 gives 95 for long
// and 105 for short; a fraction of 0.02 gives 98 and 102. The sign of m_dAmount does not matter,
// and other modes give 0.
double CStop::StopPriceFor(double r) const {
  if (m_nMode != mdAmount && m_nMode != mdFraction) return 0;
  const double a = std::fabs(m_dAmount);
  const double distance = m_nMode == mdAmount ? a : a * r;
  if (IsLong(m_nLongShort)) return r - distance;
  if (m_nLongShort == Dealcore::posShort) return r + distance;
  ZELV_ASSERT(false);
  return 0;
}

double CStop::CurrentPriceUnlocked() {
  if (m_pFramework == nullptr || m_pFramework->m_pQuoteManager == nullptr || m_nInstrumentId < 0) return 0;
  Tickhall::CQuoteManager* quotes = m_pFramework->m_pQuoteManager;
  CDepthMarketData* quote = quotes->GetMarketData(m_nInstrumentId);
  if (quote == nullptr) return 0;
  // A long position is valued at the bid and a short one at the ask, the prices at which each
  // could be closed. If that side is empty, the last price is used, then the bar's close, then 0.
  // Net positions start at the last price.
  if (m_nLongShort == Dealcore::posLong && quote->m_dBidPrice1 > DBL_MIN) return quote->m_dBidPrice1;
  if (m_nLongShort == Dealcore::posShort && quote->m_dAskPrice1 > DBL_MIN) return quote->m_dAskPrice1;
  if (quote->m_dPrice > DBL_MIN) return quote->m_dPrice;
  CBarData* bar = quotes->GetBarData(m_nInstrumentId);
  return bar != nullptr ? bar->m_dClosePrice : 0;
}

// --- operations ----------------------------------------------------------------------------

void CStop::Connect() {
  {
    // Makes the stop active again whatever its status was, and queues the timer of a time stop if
    // none is pending. The stop price is not recalculated.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bConnected = true;
    m_nStatus = stActive;
    m_tStatusTime = Now();
    AddTimerLocked();
  }
  Report();
}

// Unlike Cancel, this keeps the status and sends no report.
void CStop::Disconnect() {
  int timer = -1;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    DisconnectLocked(timer);
  }
  RemoveTimer(timer);
}

void CStop::Cancel() {
  int timer = -1;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A repeated cancel, or one after the trigger, changes nothing and sends no second report.
    if (m_nStatus != stActive) return;
    DisconnectLocked(timer);
    m_nStatus = stCanceled;
    m_tStatusTime = Now();
  }
  RemoveTimer(timer);
  Report();
}

// Sets status and time and reports; the timer and the connected flag stay as they are.
void CStop::ChangeStatus(int nStatus) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nStatus = nStatus;
    m_tStatusTime = Now();
  }
  Report();
}

// Not a plain getter: it moves the reference to the latest price, which is how a trailing stop
// advances. Check calls it with the mutex already held, which works because the mutex is
// recursive.
double CStop::GetStopPrice() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_dRefPrice = m_dLatestPrice;
  return StopPriceFor(m_dRefPrice);
}

double CStop::GetCurrentPrice() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return CurrentPriceUnlocked();
}

void CStop::Check() {
  int timer = -1;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A triggered stop reports its trigger once; a canceled one is done; a
    // time stop is decided by its deadline alone.
    if (m_nStatus == stTriggered || m_nStatus == stCanceled) return;
    if (m_nType == tpTime) return;
    // A price of 0 means none is known yet; without this test a long stop would trigger on it.
    if (std::fabs(m_dCurrentPrice) < DBL_MIN || m_nMode == mdNoPrice) return;
    bool hit = false;
    if (IsLong(m_nLongShort)) {
      if (m_dCurrentPrice > m_dStopPrice) {
        // The trailing stop only follows gains. Long, amount 5, reference 100, stop 95: a tick at
        // 103 moves the reference to 103 and the stop to 98. A fall to 99 leaves both alone, and
        // 98 triggers, since equality counts as a hit.
        if (m_nType == tpTrailing && m_dLatestPrice > m_dRefPrice) m_dStopPrice = GetStopPrice();
      } else {
        hit = true;
      }
    } else if (m_nLongShort == Dealcore::posShort) {
      if (m_dCurrentPrice < m_dStopPrice) {
        // Mirror image for short: with amount 5 and reference 100 the stop is 105, and a tick at
        // 97 lowers it to 102.
        if (m_nType == tpTrailing && m_dLatestPrice < m_dRefPrice) m_dStopPrice = GetStopPrice();
      } else {
        hit = true;
      }
    } else {
      ZELV_ASSERT(false);
      return;
    }
    if (!hit) return;
    // Disconnect and status change happen under the same lock as the test, so two threads checking
    // at once cannot both trigger and report.
    DisconnectLocked(timer);
    m_nStatus = stTriggered;
    m_tStatusTime = Now();
  }
  RemoveTimer(timer);
  Report();
}

void CStop::OnNewMarketData(CDepthMarketData* pTick) {
  if (pTick == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_pInstrument == nullptr) return;
    const double price = pTick->m_dPrice;
    m_dCurrentPrice = m_dLatestPrice = price;
    // Offset by whole ticks: at price 100 with 2 ticks of 0.5, the result is 99 for long or net
    // and 101 for short.
    if (m_nPriceSource == 3) {
      const double move = m_nTicks * m_pInstrument->m_dTickSize;
      m_dTrackPrice = m_nLongShort == Dealcore::posShort ? price + move : price - move;
    }
    // Runs after m_dLatestPrice is set and before Check. If the first priced tick is 50, a long
    // stop with amount 5 gets reference 50 and stop 45, and is then tested against 45 rather than
    // a level derived from 0.
    if (m_bNeedReference && price > DBL_MIN) {
      m_bNeedReference = false;
      m_dStopPrice = GetStopPrice();
    }
  }
  Check();
}

void CStop::OnBar(CBarData* pBar) {
  if (pBar == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The close drives trailing, while the bar's worst price for the position, low for long and high
  // for short, becomes the price to test. No check is made here.
  m_dLatestPrice = pBar->m_dClosePrice;
  if (IsLong(m_nLongShort))
    m_dCurrentPrice = pBar->m_dLowPrice;
  else if (m_nLongShort == Dealcore::posShort)
    m_dCurrentPrice = pBar->m_dHighPrice;
  if (m_nPriceSource == 0) m_dTrackPrice = pBar->m_dClosePrice;
  if (m_nPriceSource == 1) m_dTrackPrice = m_dCurrentPrice;
}

void CStop::OnBarOpen(CBarData*) {}

void CStop::OnPositionClosed(CPortfolioPosition* pPosition) {
  // Compared by pointer, so only the very position the stop was built on cancels it. Cancel runs
  // after the lock is released because it ends in a report.
  bool mine = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    mine = pPosition != nullptr && pPosition == m_pPosition;
  }
  if (mine) Cancel();
}

void CStop::OnTimer(CTimePoint&, Util::CMsg*) {
  int timer = -1;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The deadline can race with a cancel or an earlier trigger; whichever takes the lock first
    // decides the outcome.
    if (m_nStatus == stTriggered || m_nStatus == stCanceled) return;
    timer = TakeTimerLocked();  // called directly: the queued timer goes too
    // For a time stop this records the market price at expiry, or 0 if no quote is available.
    m_dStopPrice = CurrentPriceUnlocked();
    m_nStatus = stTriggered;
    m_tStatusTime = Now();
  }
  RemoveTimer(timer);
  Report();
}

void CStop::FireTimer() {
  // A placeholder: OnTimer ignores both of its arguments.
  CTimePoint now;
  OnTimer(now, nullptr);
}

}  // namespace Zelv::Plotwork
