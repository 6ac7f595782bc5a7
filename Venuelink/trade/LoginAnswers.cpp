#include "Venuelink/trade/LoginAnswers.h"

namespace Zelv::Venuelink {

void CLoginAnswers::Begin() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_bLive = m_bLoggedInBefore = true;
  m_bOrdersIn = m_bTradesIn = m_bFillMeanwhile = m_bChainWaits = false;
  m_again = EAgain::None;
  m_bMore = m_bDue = m_bWrong = m_bMoreWrong = false;
}

void CLoginAnswers::Lost() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_bLive = false;
  m_bOrdersIn = m_bTradesIn = m_bFillMeanwhile = m_bChainWaits = false;
  m_again = EAgain::None;
  m_bMore = m_bDue = m_bWrong = m_bMoreWrong = false;
}

void CLoginAnswers::OrdersIn() {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_bLive) m_bOrdersIn = true;
}

bool CLoginAnswers::TradesIn(std::int64_t now) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (!m_bLive) return false;
  // A later trade answer (a query of the day's trades) changes nothing.
  if (m_bTradesIn) return false;
  m_bTradesIn = true;
  if (!m_bFillMeanwhile) return false;
  // The lots are asked again at once, whatever was asked a moment ago.
  m_bChainWaits = true;
  m_again = EAgain::Asked;
  m_bAskedBefore = true;
  m_nLastAsk = now;
  m_bDue = false;
  return true;
}

bool CLoginAnswers::TakesOrderReturns() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_bLive && m_bOrdersIn;
}

bool CLoginAnswers::TakeTradeReturn() {
  std::lock_guard<std::mutex> lk(m_lock);
  if (!m_bLive) return false;
  if (m_bTradesIn) return true;
  m_bFillMeanwhile = true;
  return false;
}

bool CLoginAnswers::StartLocked(std::int64_t now) {
  if (m_bAskedBefore && now - m_nLastAsk < kAskPauseTicks) {
    m_bDue = true;
    m_nDueAt = m_nLastAsk + kAskPauseTicks;
    return false;
  }
  m_again = EAgain::Asked;
  m_bAskedBefore = true;
  m_nLastAsk = now;
  m_bDue = false;
  return true;
}

bool CLoginAnswers::AskAgain(std::int64_t now, bool lotsWrong) {
  std::lock_guard<std::mutex> lk(m_lock);
  // The login's own answers are still coming (they bring the lots).
  if (!m_bLive || !m_bTradesIn) return false;
  if (m_bDue) {
    m_bWrong = m_bWrong || lotsWrong;  // the ask that waits covers it
    return false;
  }
  switch (m_again) {
    case EAgain::Asked:
      m_bWrong = m_bWrong || lotsWrong;  // its answer has not begun: it holds this fill
      return false;
    case EAgain::Answering:
      m_bMore = true;
      m_bMoreWrong = m_bMoreWrong || lotsWrong;
      return false;
    case EAgain::None:
      break;
  }
  m_bWrong = lotsWrong;
  return StartLocked(now);
}

bool CLoginAnswers::TakeDue(std::int64_t now) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (!m_bLive || !m_bDue || now < m_nDueAt || m_again != EAgain::None) return false;
  m_bDue = false;
  m_again = EAgain::Asked;
  m_nLastAsk = now;
  return true;
}

bool CLoginAnswers::Asking() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_again != EAgain::None;
}

bool CLoginAnswers::AskingOrDue() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_again != EAgain::None || m_bDue;
}

void CLoginAnswers::AgainBegins() {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_again == EAgain::Asked) m_again = EAgain::Answering;
}

CLoginAnswers::CDone CLoginAnswers::AgainDone(std::int64_t now) {
  std::lock_guard<std::mutex> lk(m_lock);
  CDone done;
  if (m_again == EAgain::None) return done;
  m_again = EAgain::None;
  m_bFillMeanwhile = false;
  m_bWrong = false;
  done.chainWaits = m_bChainWaits;
  m_bChainWaits = false;
  if (m_bMore) {
    m_bMore = false;
    m_bWrong = m_bMoreWrong;
    m_bMoreWrong = false;
    done.askNow = StartLocked(now);
  }
  return done;
}

bool CLoginAnswers::Settled() const {
  std::lock_guard<std::mutex> lk(m_lock);
  // Before the first login there are no answers to wait for; once the front
  // went, the rows of the session that ended are no longer the broker's.
  if (!m_bLoggedInBefore) return true;
  return m_bLive && m_bOrdersIn && !m_bFillMeanwhile && !m_bWrong;
}

}  // namespace Zelv::Venuelink
