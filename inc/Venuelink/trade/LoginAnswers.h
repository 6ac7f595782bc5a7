// What a trade adapter takes of the broker's returns while the answers of a
// login arrive, and when the book asks the broker for its lots again.
//
// The answers and the returns of a connection come on one thread, in the
// order the broker sent them, so an answer holds every return that came
// before it: an order return before the order answer is in that answer, a
// trade return before the trade answer is one of its rows. Those returns
// are left to their answers (a return older than its answer would undo
// it). But the book's lots come from an earlier answer (the position
// details, or the positions where the broker answers no details), and a
// fill whose return came after the login may be missing from them: the
// trade answer's rows move no lots. So a fill that comes while the answers
// arrive makes the adapter ask for the lots again once the trade answer is
// in, before the login ends; the returns from the trade answer on are
// placed as they come, and the lots answered again hold every fill before
// them. Every fill of the day is then on the lots once.
//
// The book asks for its lots again at other times too: a fill it could not
// place on its lots, a lot opened before its instrument's margin rate on a
// position the broker's answer did not margin. Those asks are at most one a
// second: one due sooner waits (the adapter's request thread sends it when
// it is due), one made while an asked-again answer is coming is covered by
// it when that answer has not begun, and follows it otherwise.
//
// Settled: the order answer and the answers the lots stand on are in, and
// no ask for lots the book knows wrong (a fill it could not place) is
// coming or due; until then the lots may hold what the working closes
// hold, or lots the broker no longer has, and the order pre-check counts
// none of them free. An ask for the broker's margin of a lot leaves the
// lots settled.
//
// Thread-safe: the callbacks' thread, the request thread and readers of
// Settled meet here.
#pragma once
#include <cstdint>
#include <mutex>

namespace Zelv::Venuelink {

class CLoginAnswers {
 public:
  // How long an asked-again answer waits after the one before it.
  static constexpr std::int64_t kAskPauseTicks = 10'000'000;  // 1 s in 100-ns ticks

  // A login succeeded: its answers begin.
  void Begin();
  // The front went: no return is taken until the next login's answers.
  void Lost();
  // The order answer's last part came.
  void OrdersIn();
  // The trade answer's last part came: true when a fill came while the
  // answers arrived, so the lots are asked again now and the login goes on
  // once they are in (AgainDone).
  bool TradesIn(std::int64_t now);

  // Whether order returns are taken (the order answer is in).
  bool TakesOrderReturns() const;
  // A trade return: true when the book takes it (the trade answer is in);
  // one that came earlier is left to the trade answer, and the lots are
  // asked again after it.
  bool TakeTradeReturn();

  // The book asks for its lots again (`lotsWrong`: it knows them wrong):
  // true when the caller sends the query now; false when the login's own
  // answers are still coming, when an asked-again answer covers it, or
  // when it waits until it is due.
  bool AskAgain(std::int64_t now, bool lotsWrong);
  // An ask that waited and is due now: true once, when the caller sends it.
  bool TakeDue(std::int64_t now);
  // Whether an asked-again answer is coming (its query sent).
  bool Asking() const;
  // Whether one is coming or an ask waits until it is due.
  bool AskingOrDue() const;
  // The asked-again lots answer's first part came.
  void AgainBegins();
  // The asked-again answers are all in (or one came with an error: the
  // lots stay as they are). What comes next.
  struct CDone {
    bool chainWaits = false;  // the login goes on now
    bool askNow = false;      // another ask followed this one and is sent now
  };
  CDone AgainDone(std::int64_t now);

  // The lots and working closes stand on answers all in (see above).
  bool Settled() const;

 private:
  enum class EAgain { None, Asked, Answering };
  bool StartLocked(std::int64_t now);

  mutable std::mutex m_lock;
  bool m_bLive = false;           // logged in, answers coming or in
  bool m_bLoggedInBefore = false;
  bool m_bOrdersIn = false;
  bool m_bTradesIn = false;
  bool m_bFillMeanwhile = false;  // a fill came before the trade answer was in
  bool m_bChainWaits = false;     // the login waits for the asked-again answers
  EAgain m_again = EAgain::None;
  bool m_bMore = false;           // another ask follows the one answering now
  bool m_bWrong = false;          // the lots asked for now (or due) are known wrong
  bool m_bMoreWrong = false;      // and those of the ask that follows
  bool m_bAskedBefore = false;
  std::int64_t m_nLastAsk = 0;    // ticks of the last ask sent
  bool m_bDue = false;            // an ask waits until m_nDueAt
  std::int64_t m_nDueAt = 0;
};

}  // namespace Zelv::Venuelink
