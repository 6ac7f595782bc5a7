// A stop watching one position of a strategy's portfolio: a fixed stop at a
// distance from a reference price, a trailing stop whose reference follows
// the market in the position's favour, or a time stop that triggers at a
// deadline on the framework's local clock. A stop never sends an order; it
// reports each status change to its strategy (DoStopChangeStatus) and the
// strategy decides what to do.
//
// Status (m_nStatus): 0 new, 1 active, 2 triggered, 3 canceled.
// Type (m_nType): 1 trailing, 2 time, any other value fixed.
// Mode (m_nMode): 0 amount, 1 fraction of the reference, 2 no price test.
//
// Ownership: the strategy that creates a stop keeps it (CStrategyBase::AddStop
// lends it to the strategy's registry); the stop's destructor takes it out of
// that registry again and removes its timer, so a freed stop is reached by
// neither ticks nor its timer.
//
// Threads: the stop's state is guarded by its own mutex, which is never held
// while the strategy is told of a status change, so a strategy may call the
// stop again from DoStopChangeStatus; Cancel may come from another thread
// while the message-manager thread delivers ticks and the timer.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "Dealcore/util/TimePoint.h"

namespace Zelv::Dealcore {
class CBarData;
class CDepthMarketData;
class CInstrument;
}  // namespace Zelv::Dealcore

namespace Zelv::Util {
class CMsg;
}

namespace Zelv::Plotwork {

class CFramework;
class CPortfolioPosition;
class CStrategy;
class CStrategyBase;

class CStop {
 public:
  enum EStatus { stNew = 0, stActive = 1, stTriggered = 2, stCanceled = 3 };
  enum EType { tpFixed = 0, tpTrailing = 1, tpTime = 2 };
  enum EMode { mdAmount = 0, mdFraction = 1, mdNoPrice = 2 };

  // Base construction: status 0, not connected, no report. A null position
  // or one with a negative instrument id: the assertion
  // "pPosition && pPosition->m_nInstrumentId >= 0" and a stop that watches
  // nothing (instrument id -1).
  CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition);
  // Time stop: m_tStartTime = now, the deadline kept in m_tDeadline and a
  // timer registered on the local clock for it (a deadline already passed is
  // refused by the clock: no timer), m_nType 2, m_dStopPrice =
  // GetCurrentPrice; status 0, not connected, no report. A time stop takes no
  // part in the price test.
  CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition, Util::CTimePoint deadline);
  // Armed stop: reference and stop price from GetCurrentPrice, connected,
  // status 1, reported before it returns. When no price was found the first
  // tick with a price above DBL_MIN becomes the reference and is then tested.
  CStop(CStrategy* pStrategy, CPortfolioPosition* pPosition, int nType, int nMode, double dAmount, int nTicks);
  // Copies every field; the copy shares strategy, position, framework and
  // instrument, is not registered with the strategy and has no timer of its
  // own (m_nTimerId -1).
  CStop(const CStop& other);
  CStop& operator=(const CStop& other);
  // Removes the timer and takes the stop out of its strategy's registry;
  // frees nothing else.
  virtual ~CStop();

  // Connected, status 1, m_tStatusTime = now, report; whatever the status
  // was. A time stop without a timer registers one for its deadline when the
  // deadline is still ahead.
  void Connect();
  // Removes a time stop's timer and clears the connected flag; no status
  // change, no report.
  void Disconnect();
  // Only at status 1: Disconnect, status 3, report; otherwise nothing.
  void Cancel();
  // m_nStatus = status, m_tStatusTime = now, report.
  void ChangeStatus(int nStatus);
  // The trigger test; a hit disconnects and reports status 2 once.
  void Check();
  // Sets m_dRefPrice to m_dLatestPrice and answers the stop price for it;
  // does not store m_dStopPrice.
  double GetStopPrice();
  // The price at which the position would be valued now: bid 1 (long) or
  // ask 1 (short), else the last price, else the latest bar's close, else 0.
  double GetCurrentPrice();
  void OnNewMarketData(Dealcore::CDepthMarketData* pTick);
  void OnBar(Dealcore::CBarData* pBar);
  void OnBarOpen(Dealcore::CBarData* pBar);
  // Cancel when the position is the watched one.
  void OnPositionClosed(CPortfolioPosition* pPosition);
  // The time stop's deadline: m_dStopPrice = GetCurrentPrice, status 2,
  // report. A triggered or canceled stop ignores it.
  void OnTimer(Util::CTimePoint& time, Util::CMsg* pMsg);

  // The strategy base forgets its stops when it is destroyed: the stop keeps
  // no pointer to a freed strategy and reports nothing any more.
  void DetachStrategy(CStrategyBase* pStrategy);

  // --- data, in order --------------------------------------------------------
  int m_nInstrumentId = -1;
  int m_nLongShort = 0;            // EPositionDirection: '1' net, '2' long, '3' short
  std::int32_t m_tStartTime = 0;   // time stop: construction time
  std::atomic<std::int32_t> m_tStatusTime{0};  // time of the latest status change
  double m_dRefPrice = 0;
  double m_dCurrentPrice = 0;
  double m_dLatestPrice = 0;
  double m_dTrackPrice = 0;
  double m_dStopPrice = 0;
  double m_dOpenPrice = 0;
  double m_dNetPosition = 0;
  double m_dAmount = 0;
  std::atomic<bool> m_bConnected{false};
  int m_nTicks = 0;
  int m_nMode = mdFraction;
  std::atomic<int> m_nStatus{stNew};
  int m_nType = tpTrailing;
  int m_nPriceSource = 2;
  int m_nTimerId = -1;
  CStrategy* m_pStrategy = nullptr;             // lent
  CPortfolioPosition* m_pPosition = nullptr;    // lent
  CFramework* m_pFramework = nullptr;           // lent
  Dealcore::CInstrument* m_pInstrument = nullptr;  // lent; null when unknown
  // Time stop: the deadline (seconds), kept apart from m_tStatusTime.
  std::int32_t m_tDeadline = 0;
  Util::CTimePoint m_deadline;  // the same deadline, to the tick, for the timer
  // Armed without a price: the next tick with a price sets the reference.
  bool m_bNeedReference = false;

 private:
  struct TimerLink;

  void BaseConstruct(CStrategy* pStrategy, CPortfolioPosition* pPosition);
  void CopyFrom(const CStop& other);
  std::int32_t Now() const;
  double StopPriceFor(double dRef) const;  // under the lock
  double CurrentPriceUnlocked();
  // Under the lock: registers the deadline's timer when none is and the
  // deadline is ahead; hands back the id of a timer to remove otherwise.
  void AddTimerLocked();
  int TakeTimerLocked();
  void RemoveTimer(int nTimerId);
  void DisconnectLocked(int& nTimerToRemove);
  void Report();
  void FireTimer();

  mutable std::recursive_mutex m_mutex;
  std::shared_ptr<TimerLink> m_pLink;
};

}  // namespace Zelv::Plotwork
