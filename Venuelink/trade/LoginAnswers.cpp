#include "Venuelink/trade/LoginAnswers.h"

namespace Zelv::Venuelink {

void CLoginAnswers::Begin() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_bLive = m_bLoggedInBefore = true;
  m_bOrdersIn = m_bTradesIn = m_bFillMeanwhile = m_bChainWaits = false;
  m_again = EAgain::None;
  m_bMore = m_bDue = m_bWrong = m_bMoreWrong = false;
  // The answers of the session before never come into this one.
  m_nOwed = 0;
}

void CLoginAnswers::Lost() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_bLive = false;
  m_bOrdersIn = m_bTradesIn = m_bFillMeanwhile = m_bChainWaits = false;
  m_again = EAgain::None;
  m_bMore = m_bDue = m_bWrong = m_bMoreWrong = false;
  m_nOwed = 0;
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
  m_bDue = false;
  SentLocked(now);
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

void CLoginAnswers::SentLocked(std::int64_t now) {
  m_again = EAgain::Asked;
  m_bAskedBefore = true;
  m_nLastAsk = m_nWaitFrom = now;
  ++m_nOwed;
}

bool CLoginAnswers::StartLocked(std::int64_t now) {
  if (m_bAskedBefore && now - m_nLastAsk < kAskPauseTicks) {
    m_bDue = true;
    m_nDueAt = m_nLastAsk + kAskPauseTicks;
    return false;
  }
  m_bDue = false;
  SentLocked(now);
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
    case EAgain::Between:
      m_bMore = true;
      m_bMoreWrong = m_bMoreWrong || lotsWrong;
      return false;
    case EAgain::None:
      break;
  }
  m_bWrong = m_bWrong || lotsWrong;
  return StartLocked(now);
}

bool CLoginAnswers::TakeDue(std::int64_t now) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (!m_bLive) return false;
  if ((m_again == EAgain::Asked || m_again == EAgain::Between) && now - m_nWaitFrom >= kAnswerBoundTicks) {
    // Its answer has not come: the lots are asked again from the start. The
    // answer of that query has not begun either, so it holds what a
    // follower was for.
    m_bWrong = m_bWrong || m_bMoreWrong;
    m_bMore = m_bMoreWrong = false;
    SentLocked(now);
    return true;
  }
  if (!m_bDue || now < m_nDueAt || m_again != EAgain::None) return false;
  m_bDue = false;
  SentLocked(now);
  return true;
}

bool CLoginAnswers::Asking() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_again != EAgain::None || m_nOwed > 0;
}

bool CLoginAnswers::AskingOrDue() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_again != EAgain::None || m_bDue;
}

bool CLoginAnswers::TradesAnswered() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_bLive && m_bTradesIn;
}

void CLoginAnswers::AgainBegins() {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_again == EAgain::None && m_nOwed == 0) return;
  if (m_nOwed > 0) --m_nOwed;
  // An answer that begins holds every fill before it: an ask that waits
  // for its second is one with it.
  if (m_again == EAgain::None) m_bDue = false;
  m_again = EAgain::Answering;
}

void CLoginAnswers::AgainPartIn(std::int64_t now) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_again != EAgain::Answering) return;
  m_again = EAgain::Between;
  m_nWaitFrom = now;
}

void CLoginAnswers::AgainPartBegins() {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_again == EAgain::Between) m_again = EAgain::Answering;
}

CLoginAnswers::CDone CLoginAnswers::AgainDone(std::int64_t now, bool answered) {
  std::lock_guard<std::mutex> lk(m_lock);
  CDone done;
  if (m_again == EAgain::None) return done;
  m_again = EAgain::None;
  const bool wrong = m_bWrong || m_bFillMeanwhile;
  if (!answered && (wrong || m_bChainWaits)) {
    // The lots stay as they were: known wrong, or waited for by the login,
    // they are asked again once their second is up (a follower is one with
    // that ask); the login goes on only with an answer.
    m_bWrong = m_bWrong || m_bMoreWrong;
    m_bMore = m_bMoreWrong = false;
    done.askNow = StartLocked(now);
    return done;
  }
  m_bFillMeanwhile = false;
  m_bWrong = false;
  done.fundsAgain = answered && wrong;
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
  // Lots known wrong keep the gate shut while an answer is delivered too
  // (the ask that follows it mends them).
  return m_bLive && m_bOrdersIn && !m_bFillMeanwhile && !m_bWrong && !m_bMoreWrong;
}

}  // namespace Zelv::Venuelink
