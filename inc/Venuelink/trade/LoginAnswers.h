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
// Every wait on the broker here has a bound. An ask whose answer has not
// begun within kAnswerBoundTicks of the query is asked again (the request
// thread looks at the bound as it sends the due asks); so is the second
// query of a two-part answer (the CTP adapter's positions after its
// details) that has not begun within the bound of the first part's end.
// An answer that has begun is not "not come": its records come on the
// broker's one callback thread, back to back, until its last one or the
// front's loss (Lost), and a second query would mix its records into it.
// An answer of the lots that begins while one is owed is taken as the
// ask's, whichever query it answers: the broker answers after every return
// it sent before, so it holds every fill that came before it. An error
// answer leaves the lots as they are: lots the book knows wrong (and those
// a login waits for) are asked again once their second is up, and the
// login goes on only with an answer.
//
// Settled: the order answer and the answers the lots stand on are in, and
// no ask for lots the book knows wrong (a fill it could not place) is
// coming, being answered, followed or due; until then the lots may hold
// what the working closes hold, or lots the broker no longer has, and the
// order pre-check counts none of them free. An ask for the broker's margin
// of a lot leaves the lots settled.
//
// The money: once lots asked again because the book knew them wrong are
// in, the adapter asks the broker's funds again (CDone::fundsAgain) unless
// its start-up chain asks them next: the funds answer holds the close
// profit and fees of the fills the book could not place, and every fill
// after it moves the funds from there.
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
  // How long an asked-again answer may take to begin before it is asked
  // again.
  static constexpr std::int64_t kAnswerBoundTicks = 10 * kAskPauseTicks;  // 10 s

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
  // An ask that waited and is due now, or one whose answer has not begun
  // within the bound: true once, when the caller sends the lots query.
  bool TakeDue(std::int64_t now);
  // Whether an answer of the lots is taken as an asked-again one: an ask is
  // on its way or answered now, or a query asked again is still owed.
  bool Asking() const;
  // Whether an ask is on its way or being answered, or waits until it is
  // due.
  bool AskingOrDue() const;
  // Whether the login's trade answer is in: a lots or funds answer that is
  // not an asked-again one is then no step of the start-up chain.
  bool TradesAnswered() const;
  // The asked-again lots answer's first record came.
  void AgainBegins();
  // A two-part answer: its first part is in and the query of the second is
  // sent now (`now`: the bound of its answer counts from here).
  void AgainPartIn(std::int64_t now);
  // The second part's first record came.
  void AgainPartBegins();
  // The asked-again answers are all in (`answered`), or one came with an
  // error (the lots stay as they are). What comes next.
  struct CDone {
    bool chainWaits = false;  // the login goes on now
    bool askNow = false;      // another ask (a follower, or this one again after an error) is sent now
    bool fundsAgain = false;  // the lots were known wrong: the broker's funds are asked after them
  };
  CDone AgainDone(std::int64_t now, bool answered = true);

  // The lots and working closes stand on answers all in (see above).
  bool Settled() const;

 private:
  // None: no ask on its way. Asked: a lots query sent, no answer begun since.
  // Answering: an answer's records are coming. Between: a two-part answer's
  // first part is in, its second not begun.
  enum class EAgain { None, Asked, Answering, Between };
  // Sends the ask now, or makes it due at the end of its second.
  bool StartLocked(std::int64_t now);
  // A lots query goes now.
  void SentLocked(std::int64_t now);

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
  std::int64_t m_nWaitFrom = 0;   // Asked, Between: the answer's bound counts from here
  int m_nOwed = 0;                // lots queries sent whose answers have not begun
  bool m_bDue = false;            // an ask waits until m_nDueAt
  std::int64_t m_nDueAt = 0;
};

}  // namespace Zelv::Venuelink
