// zelv-sanitize: asan tsan
#include "Tickhall/BarFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Tickhall::CBarFactory;
using Zelv::Tickhall::CBarFactoryItem;
using Zelv::Tickhall::CBarSliceFactory;
using Zelv::Tickhall::CRuntimeDateTime;
using Zelv::Tickhall::CTimer;
using Zelv::Util::CMsg;
using Zelv::Util::CTimePoint;

namespace {

// "HH:MM:SS" or "HH:MM:SS.mmm".
struct ClockTime {
  // Zero defaults matter: a time written without milliseconds leaves ms at 0.
  int h = 0, m = 0, s = 0, ms = 0;
};
// "09:01:00.300" gives 9, 1, 0 and 300. The fraction is read as a whole number, so it needs all
// three digits: ".3" would mean 3 milliseconds. %d reads "09" as decimal, where %i would take the
// leading zero for octal.
ClockTime Parse(const char* text) {
  ClockTime t;
  std::sscanf(text, "%d:%d:%d.%d", &t.h, &t.m, &t.s, &t.ms);
  return t;
}

// Splits the time the way the market data carries it: "09:00:59.800" becomes "09:00:59" plus 800
// milliseconds. volume is a running total and not the size of one trade; bars count its increases.
CDepthMarketData Tick(int inst, const std::string& tradingDay, const char* time, double price, int volume) {
  ClockTime t = Parse(time);
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", t.h, t.m, t.s);
  CDepthMarketData md;
  md.m_nInstrumentID = inst;
  md.m_strTradingDay = tradingDay;
  md.m_strUpdateTime = hms;
  md.m_nUpdateMillisec = t.ms;
  md.m_dPrice = price;
  md.m_nVolume = volume;
  md.m_dAmount = price * volume;
  return md;
}

// The date is needed where a test crosses midnight or trading days; elsewhere the shorter form
// keeps the expected lines readable.
std::string Fmt(const CTimePoint& t, bool withDate) {
  return t.Format(withDate ? "%Y%m%d-%H:%M:%S" : "%H:%M:%S");
}

// One bar message as a line: instrument type/size state open-update
// ticks volume open/high/low/close.
std::string Describe(const CBarData& b, bool withDate = false) {
  // "1 0/60 s5 09:00:00-09:01:00 n3 v30 p10/12/9/9" is instrument 1, type 0, size 60, finished,
  // with three ticks and a volume of 30. State 2 comes with a newly opened bar, state 5 with a
  // finished one. %g prints whole prices without decimals.
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d %d/%d s%d %s-%s n%d v%g p%g/%g/%g/%g", b.m_nInstrumentID, b.m_nBarType,
                b.m_nBarSize, b.m_nState, Fmt(b.m_openTime, withDate).c_str(), Fmt(b.m_updateTime, withDate).c_str(),
                b.m_nTickCount, b.m_dBarVolume, b.m_dOpenPrice, b.m_dHighPrice, b.m_dLowPrice, b.m_dClosePrice);
  return buf;
}

// A factory on a local clock driven by a fake system clock; the harness plays
// the message bus: due timers run before the next tick, as in real time.
class FactoryHarness {
 public:
  explicit FactoryHarness(bool withDespatch = true) {
    // The date has to be set first, as the clock is built from it. 08:59 lies before the ticks of
    // the day session.
    SetDay(2016, 5, 5);
    clock_.SetLocal(year_, month_, day_, 8, 59, 0);
    factory_ = std::make_unique<CBarFactory>();
    // Without this pointer time bars cannot register a timer and end with their own tick.
    factory_->m_pRunTimeDateTime = &rt_;
    if (withDespatch) factory_->SetMsgDespatchFunc([this](CMsg*& m) { Take(m); });
  }
  // Destroys the factory while bars_, onBar_ and the clock are still alive. Left to the order of
  // the members, bars_ and onBar_ would go first, and Take uses both.
  ~FactoryHarness() { factory_.reset(); }

  // Changes the date for later calls of SetClock; the clock itself does not move.
  void SetDay(int y, int m, int d) {
    year_ = y;
    month_ = m;
    day_ = d;
  }
  // Runs no timers, so a test can let a tick arrive between the moment a timer falls due and its
  // execution.
  void SetClock(const char* time) {
    ClockTime t = Parse(time);
    clock_.SetLocal(year_, month_, day_, t.h, t.m, t.s, t.ms);
  }
  // Pops and runs every timer due by the clock, as the bus and the timer
  // handler do: taken first, and put back when it is not due yet (another
  // thread may remove the earliest timer between a look and a take).
  void RunDue() {
    auto* q = rt_.GetTimerQueue();
    while (CMsg* top = q->Pop()) {
      // The queue hands out the earliest timer first, so once one is not due the rest are not
      // either, and the loop can stop.
      if (top->m_time > rt_.GetTime()) {
        q->Push(top);
        break;
      }
      // The timer has left the queue and belongs to this scope when it runs. If it registers
      // another that is already due, the same loop picks that one up.
      std::unique_ptr<CTimer> timer(static_cast<CTimer*>(top));
      timer->Execute();
    }
  }
  // Timers waiting at the clock.
  std::size_t QueuedTimers() {
    auto* q = rt_.GetTimerQueue();
    // Counts by emptying the queue and filling it again, so it must not be used while another
    // thread works on the same clock.
    std::vector<CMsg*> popped;
    while (CMsg* m = q->Pop()) popped.push_back(m);
    for (CMsg* m : popped) q->Push(m);
    return popped.size();
  }
  void Feed(CDepthMarketData md) { factory_->OnMarketData(&md); }

  // Acts as the receiver and owns the message: it copies the bar out, deletes the message and sets
  // the caller's pointer to null to show that it is gone.
  void Take(CMsg*& m) {
    ASSERT_EQ(m->GetType(), 79);
    ASSERT_TRUE(m->m_bObject);
    ASSERT_EQ(m->GetDataLen(), static_cast<int>(sizeof(CBarData)));
    bars_.push_back(*reinterpret_cast<CBarData*>(m->GetData()));
    // The callback may feed a tick, which comes back into Take and can make bars_ reallocate. It
    // must therefore finish reading its bar before it feeds anything.
    if (onBar_) onBar_(bars_.back());
    delete m;
    m = nullptr;
  }

  std::vector<std::string> Lines(bool withDate = false) const {
    std::vector<std::string> out;
    for (const CBarData& b : bars_) out.push_back(Describe(b, withDate));
    return out;
  }

  // The order of the members counts: the fake clock exists before scoped_ installs it, and rt_ is
  // built when it is already in place. Destruction runs the other way round.
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_{&clock_};
  CRuntimeDateTime rt_{1, 0};
  std::unique_ptr<CBarFactory> factory_;
  std::vector<CBarData> bars_;
  std::function<void(const CBarData&)> onBar_;
  int year_ = 0, month_ = 0, day_ = 0;
};

struct Builder {
  int inst;
  short type, size;
  // What AddNewItem is expected to answer, false for a duplicate.
  bool added;
};
// T: the clock moves to the time, due timers run, then the tick. S: the clock
// moves, nothing runs. L: the tick arrives without the clock moving.
// A: the clock moves and due timers run.
struct Event {
  char kind;
  const char* time;
  // Unused for S and A events, whose rows carry zeros for the instrument, price and volume.
  int inst;
  double price;
  int volume;
};
struct FactoryCase {
  const char* name;
  std::vector<Builder> builders;
  std::vector<Event> events;
  std::vector<std::string> bars;
};

// In the first case the totals 100, 110 and 130 give a volume of 30, and the prices 10, 12 and 9
// give open 10, high 12, low 9 and close 9. A message is expected when a bar opens and when it
// finishes, so the second and third ticks produce none of their own.
TEST(BarFactory, TickSequencesGiveBarMessages) {
  // In the case of the restarting counter, 5000 to 5060 adds 60. The drop to 30 is taken as a
  // fresh start and adds 30, and 30 to 80 adds 50. That makes 140, which passes 100 and finishes
  // the bar; the surplus stays in it and is not carried over.
  const FactoryCase cases[] = {
      {"a 60-second bar closed by its timer",
       {{1, 0, 60, true}},
       {{'T', "09:00:05", 1, 10, 100},
        {'T', "09:00:30", 1, 12, 110},
        {'T', "09:00:59", 1, 9, 130},
        {'A', "09:01:00", 0, 0, 0},
        {'T', "09:01:02", 1, 11, 140}},
       {"1 0/60 s2 09:00:00-09:00:05 n1 v0 p10/10/10/10", "1 0/60 s5 09:00:00-09:01:00 n3 v30 p10/12/9/9",
        "1 0/60 s2 09:01:00-09:01:02 n1 v0 p11/11/11/11"}},
      {"a late tick before the timer joins the old bar",
       {{1, 0, 60, true}},
       {{'T', "09:00:05", 1, 10, 100},
        {'S', "09:01:00.300", 0, 0, 0},
        {'L', "09:00:59.800", 1, 11, 120},
        {'A', "09:01:00.300", 0, 0, 0}},
       {"1 0/60 s2 09:00:00-09:00:05 n1 v0 p10/10/10/10", "1 0/60 s5 09:00:00-09:01:00 n2 v20 p10/11/10/11"}},
      {"two instruments share one close second",
       {{1, 0, 60, true}, {2, 0, 60, true}},
       {{'T', "09:00:05", 1, 10, 100}, {'T', "09:00:10", 2, 20, 200}, {'A', "09:01:00", 0, 0, 0}},
       {"1 0/60 s2 09:00:00-09:00:05 n1 v0 p10/10/10/10", "2 0/60 s2 09:00:00-09:00:10 n1 v0 p20/20/20/20",
        "1 0/60 s5 09:00:00-09:01:00 n1 v0 p10/10/10/10", "2 0/60 s5 09:00:00-09:01:00 n1 v0 p20/20/20/20"}},
      {"60-second and 300-second bars closing together, shorter first",
       {{1, 0, 300, true}, {1, 0, 60, true}},
       {{'T', "09:04:10", 1, 10, 100}, {'A', "09:05:00", 0, 0, 0}},
       {"1 0/300 s2 09:00:00-09:04:10 n1 v0 p10/10/10/10", "1 0/60 s2 09:04:00-09:04:10 n1 v0 p10/10/10/10",
        "1 0/60 s5 09:04:00-09:05:00 n1 v0 p10/10/10/10", "1 0/300 s5 09:00:00-09:05:00 n1 v0 p10/10/10/10"}},
      {"tick-count bar of 3",
       {{1, 1, 3, true}},
       {{'T', "09:00:01", 1, 10, 100},
        {'T', "09:00:02", 1, 11, 101},
        {'T', "09:00:03", 1, 12, 105},
        {'T', "09:00:04", 1, 13, 106}},
       {"1 1/3 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10", "1 1/3 s5 09:00:01-09:00:03 n3 v5 p10/12/10/12",
        "1 1/3 s2 09:00:04-09:00:04 n1 v0 p13/13/13/13"}},
      {"tick-count bar of 1",
       {{1, 1, 1, true}},
       {{'T', "09:00:01", 1, 10, 100}, {'T', "09:00:02", 1, 11, 101}},
       {"1 1/1 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10", "1 1/1 s5 09:00:01-09:00:01 n1 v0 p10/10/10/10",
        "1 1/1 s2 09:00:02-09:00:02 n1 v0 p11/11/11/11", "1 1/1 s5 09:00:02-09:00:02 n1 v0 p11/11/11/11"}},
      {"volume bar of 100",
       {{1, 2, 100, true}},
       {{'T', "09:00:01", 1, 10, 1000},
        {'T', "09:00:02", 1, 11, 1050},
        {'T', "09:00:03", 1, 12, 1099},
        {'T', "09:00:04", 1, 13, 1100},
        {'T', "09:00:05", 1, 14, 1150}},
       {"1 2/100 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10", "1 2/100 s5 09:00:01-09:00:04 n4 v100 p10/13/10/13",
        "1 2/100 s2 09:00:05-09:00:05 n1 v0 p14/14/14/14"}},
      {"volume bar across a restarting volume counter",
       {{1, 2, 100, true}},
       {{'T', "09:00:01", 1, 10, 5000},
        {'T', "09:00:02", 1, 11, 5060},
        {'T', "09:00:03", 1, 12, 30},
        {'T', "09:00:04", 1, 13, 80}},
       {"1 2/100 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10", "1 2/100 s5 09:00:01-09:00:04 n4 v140 p10/13/10/13"}},
      {"a duplicate builder is refused",
       {{1, 1, 3, true}, {1, 1, 3, false}, {1, 1, 4, true}, {2, 1, 3, true}},
       {{'T', "09:00:01", 1, 10, 100}},
       {"1 1/3 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10", "1 1/4 s2 09:00:01-09:00:01 n1 v0 p10/10/10/10"}},
      {"a close time already past finishes the bar with its tick, every time",
       {{1, 0, 60, true}},
       {{'S', "09:02:00.500", 0, 0, 0}, {'L', "09:00:30", 1, 10, 100}, {'L', "09:00:40", 1, 11, 105}},
       {"1 0/60 s2 09:00:00-09:00:30 n1 v0 p10/10/10/10", "1 0/60 s5 09:00:00-09:00:30 n1 v0 p10/10/10/10",
        "1 0/60 s2 09:00:00-09:00:40 n1 v0 p11/11/11/11", "1 0/60 s5 09:00:00-09:00:40 n1 v0 p11/11/11/11"}},
      {"range bars build nothing; unknown instruments are ignored",
       {{1, 3, 10, true}},
       {{'T', "09:00:01", 1, 10, 100}, {'T', "09:00:02", 7, 10, 100}},
       {}},
  };
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh factory and clock for each case, so no bar or timer is carried into the next.
    FactoryHarness h;
    for (const Builder& b : c.builders)
      EXPECT_EQ(h.factory_->AddNewItem(b.inst, b.type, b.size), b.added) << b.inst << " " << b.type << "/" << b.size;
    for (const Event& e : c.events) {
      switch (e.kind) {
        case 'T':
          h.SetClock(e.time);
          h.RunDue();
          h.Feed(Tick(e.inst, "20160505", e.time, e.price, e.volume));
          break;
        // The tick's time may lie behind the clock. In the late tick case 09:00:59.800 arrives at
        // 09:01:00.300 and still joins the old bar, because the due timer has not run yet.
        case 'L': h.Feed(Tick(e.inst, "20160505", e.time, e.price, e.volume)); break;
        case 'S': h.SetClock(e.time); break;
        case 'A':
          h.SetClock(e.time);
          h.RunDue();
          break;
      }
    }
    // Compares the whole list, so a message too many, one missing or two in the wrong order also
    // fail.
    EXPECT_EQ(h.Lines(), c.bars);
  }
}

TEST(BarFactory, ClosesOnTimeAcrossNightMidnightAndBreak) {
  FactoryHarness h;
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 60));
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 300));
  // Night session of the trading day 2016-05-05 starts on the evening of the 4th.
  h.SetDay(2016, 5, 4);
  // The ticks carry the trading day of the 5th while the clock is on the evening of the 4th. The
  // bars are expected to show the calendar date.
  h.SetClock("21:00:05");
  h.Feed(Tick(1, "20160505", "21:00:05", 10, 100));
  h.SetClock("21:01:00");
  // Closes the 60-second bar only; the 300-second one is not due until 21:05.
  h.RunDue();
  h.SetClock("23:59:30");
  // The close due at 21:05 runs here, almost three hours late, and must still be stamped 21:05:00
  // and not with the current time.
  h.RunDue();
  // Bars start on multiples of their size: 23:59:30 falls into the minute from 23:59:00 and into
  // the five minutes from 23:55:00. Both end at midnight.
  h.Feed(Tick(1, "20160505", "23:59:30", 11, 110));
  h.SetDay(2016, 5, 5);
  h.SetClock("00:00:00");
  // One close second for both bars, the shorter one first, and their end carries the new date.
  h.RunDue();
  h.SetClock("02:29:40");
  h.RunDue();
  h.Feed(Tick(1, "20160505", "02:29:40", 12, 120));
  h.SetClock("02:30:00");
  h.RunDue();
  h.SetClock("09:00:03");
  // Both bars were closed at 02:30:00, so nothing is left to run after the break.
  h.RunDue();
  h.Feed(Tick(1, "20160505", "09:00:03", 13, 130));
  const std::vector<std::string> want = {
      "1 0/60 s2 20160504-21:00:00-20160504-21:00:05 n1 v0 p10/10/10/10",
      "1 0/300 s2 20160504-21:00:00-20160504-21:00:05 n1 v0 p10/10/10/10",
      "1 0/60 s5 20160504-21:00:00-20160504-21:01:00 n1 v0 p10/10/10/10",
      // The 300-second bar opened at 21:00 closed at 21:05 while nothing ticked.
      "1 0/300 s5 20160504-21:00:00-20160504-21:05:00 n1 v0 p10/10/10/10",
      "1 0/60 s2 20160504-23:59:00-20160504-23:59:30 n1 v0 p11/11/11/11",
      "1 0/300 s2 20160504-23:55:00-20160504-23:59:30 n1 v0 p11/11/11/11",
      "1 0/60 s5 20160504-23:59:00-20160505-00:00:00 n1 v0 p11/11/11/11",
      "1 0/300 s5 20160504-23:55:00-20160505-00:00:00 n1 v0 p11/11/11/11",
      "1 0/60 s2 20160505-02:29:00-20160505-02:29:40 n1 v0 p12/12/12/12",
      "1 0/300 s2 20160505-02:25:00-20160505-02:29:40 n1 v0 p12/12/12/12",
      "1 0/60 s5 20160505-02:29:00-20160505-02:30:00 n1 v0 p12/12/12/12",
      "1 0/300 s5 20160505-02:25:00-20160505-02:30:00 n1 v0 p12/12/12/12",
      "1 0/60 s2 20160505-09:00:00-20160505-09:00:03 n1 v0 p13/13/13/13",
      "1 0/300 s2 20160505-09:00:00-20160505-09:00:03 n1 v0 p13/13/13/13",
  };
  EXPECT_EQ(h.Lines(true), want);
}

TEST(BarFactory, YesterdaysClosingSnapshotSeenInTheMorningDoesNotSwallowTheDay) {
  FactoryHarness h;
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 60));
  // Before the day session the front replays the previous day's 15:00 close.
  h.SetDay(2016, 5, 5);
  h.SetClock("08:50:00");
  // By the time of day 15:00 lies ahead of the clock's 08:50, but it belongs to the day before.
  // Taken for today, it would hold the bar open until the afternoon.
  h.Feed(Tick(1, "20160504", "15:00:00", 10, 100));
  h.SetClock("09:00:03");
  h.RunDue();
  h.Feed(Tick(1, "20160505", "09:00:03", 11, 110));
  h.SetClock("09:01:00");
  h.RunDue();
  // A tick exactly on the minute belongs to the new bar: the timer has closed the old one at
  // 09:01:00, and this tick opens the next.
  h.Feed(Tick(1, "20160505", "09:01:00", 12, 120));
  const std::vector<std::string> want = {
      "1 0/60 s2 20160504-15:00:00-20160504-15:00:00 n1 v0 p10/10/10/10",
      // The snapshot's bar of yesterday ends at the day's first tick; the day
      // session's bars open and close on the day's own minutes.
      "1 0/60 s5 20160504-15:00:00-20160504-15:00:00 n1 v0 p10/10/10/10",
      "1 0/60 s2 20160505-09:00:00-20160505-09:00:03 n1 v0 p11/11/11/11",
      "1 0/60 s5 20160505-09:00:00-20160505-09:01:00 n1 v0 p11/11/11/11",
      "1 0/60 s2 20160505-09:01:00-20160505-09:01:00 n1 v0 p12/12/12/12",
  };
  EXPECT_EQ(h.Lines(true), want);
}

// The three 60-second bars end at the same second and the 120-second bar a minute later, so four
// open bars need two timers.
TEST(BarFactory, SharedCloseSecondQueuesOneTimer) {
  FactoryHarness h;
  for (int inst = 1; inst <= 3; ++inst) ASSERT_TRUE(h.factory_->AddNewItem(inst, 0, 60));
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 120));
  h.SetClock("09:00:05");
  for (int inst = 1; inst <= 3; ++inst) h.Feed(Tick(inst, "20160505", "09:00:05", 10, 100));
  EXPECT_EQ(h.factory_->GetPendingCloseCount(), 2u);  // 09:01:00, and 09:02:00 for the 120
  // The clock's queue has to agree with the factory's own count, one timer for each close second.
  EXPECT_EQ(h.QueuedTimers(), 2u);
}

TEST(BarFactory, WithoutDespatchBarsAreStillBuiltAndFinished) {
  FactoryHarness h(false);
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 60));
  ASSERT_TRUE(h.factory_->AddNewItem(1, 1, 2));
  // The factory keeps the builders; these pointers just look into them and stay usable as long as
  // it lives.
  CBarFactoryItem* time = h.factory_->GetBarFactoryItem(1, 0, 60);
  CBarFactoryItem* count = h.factory_->GetBarFactoryItem(1, 1, 2);
  ASSERT_NE(time, nullptr);
  ASSERT_NE(count, nullptr);
  h.SetClock("09:00:05");
  h.Feed(Tick(1, "20160505", "09:00:05", 10, 100));
  ASSERT_NE(time->GetBarData(), nullptr);
  EXPECT_EQ(count->GetBarData()->m_nTickCount, 1);
  // The total volume has not changed, yet the tick counts: it fills the bar of two ticks and is
  // the second in the time bar.
  h.Feed(Tick(1, "20160505", "09:00:06", 11, 100));
  EXPECT_EQ(count->GetBarData(), nullptr);  // finished and deleted
  EXPECT_EQ(time->GetBarData()->m_nTickCount, 2);
  h.SetClock("09:01:00");
  h.RunDue();
  EXPECT_EQ(time->GetBarData(), nullptr);
  EXPECT_TRUE(h.bars_.empty());
  // The first dispatch function installed stays.
  int calls = 0;
  // A dispatch function takes over the message, so even one that only counts has to delete it and
  // clear the pointer.
  h.factory_->SetMsgDespatchFunc([&](CMsg*& m) { ++calls, delete m, m = nullptr; });
  h.factory_->SetMsgDespatchFunc([&](CMsg*&) { ADD_FAILURE() << "second function installed"; });
  h.Feed(Tick(1, "20160505", "09:01:01", 11, 100));
  // The tick opens one bar in each of the two builders, which makes two messages.
  EXPECT_EQ(calls, 2);
}

TEST(BarFactory, CloseRegisteredForTheSecondBeingClosedIsNotLost) {
  // Instrument 1's bar finishes at 09:01:00; its message brings a late tick of
  // instrument 2, whose 30-second bar also ends at 09:01:00 and registers
  // while that second is being closed.
  for (const char* runAt : {"09:01:00", "09:01:00.500"}) {
    SCOPED_TRACE(runAt);
    FactoryHarness h;
    ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 60));
    ASSERT_TRUE(h.factory_->AddNewItem(2, 0, 30));
    // Runs inside Take, and so in the middle of the timer that is closing 09:01:00. The check for
    // instrument 1 and state 5 keeps the messages of instrument 2's bars from feeding further
    // ticks.
    h.onBar_ = [&](const CBarData& b) {
      if (b.m_nInstrumentID == 1 && b.m_nState == 5) h.Feed(Tick(2, "20160505", "09:00:45", 20, 200));
    };
    h.SetClock("09:00:05");
    h.Feed(Tick(1, "20160505", "09:00:05", 10, 100));
    h.SetClock(runAt);
    // At 09:01:00 sharp the second timer is added while the first one executes, and the loop in
    // RunDue still reaches it. Half a second later the close time is already past, so the bar
    // finishes with its tick.
    h.RunDue();
    // Fatal, as the entries 2 and 3 are read next. The four are the open and the close of each
    // instrument's bar.
    ASSERT_EQ(h.bars_.size(), 4u);
    EXPECT_EQ(Describe(h.bars_[2]), "2 0/30 s2 09:00:30-09:00:45 n1 v0 p20/20/20/20");
    // Closed by a timer of its own at 09:01:00, or, that second being past,
    // with its tick.
    EXPECT_EQ(Describe(h.bars_[3]),
              std::string(runAt) == "09:01:00" ? "2 0/30 s5 09:00:30-09:01:00 n1 v0 p20/20/20/20"
                                               : "2 0/30 s5 09:00:30-09:00:45 n1 v0 p20/20/20/20");
    EXPECT_EQ(h.factory_->GetBarFactoryItem(2, 0, 30)->GetBarData(), nullptr);
    // Nothing may stay registered for a second that has been dealt with.
    EXPECT_EQ(h.factory_->GetPendingCloseCount(), 0u);
  }
}

TEST(BarFactory, DestroyedFactoryTakesItsTimersOffTheClock) {
  FactoryHarness h;
  ASSERT_TRUE(h.factory_->AddNewItem(1, 0, 60));
  ASSERT_TRUE(h.factory_->AddNewItem(2, 0, 300));
  h.SetClock("09:00:05");
  h.Feed(Tick(1, "20160505", "09:00:05", 10, 100));
  h.Feed(Tick(2, "20160505", "09:00:05", 10, 100));
  // A timer of someone else stays.
  int other = 0;
  CTimePoint due = h.rt_.GetTime();
  due.AddSecond(30);
  // Due at 09:00:35 and added to the same clock without the factory's knowledge.
  ASSERT_GE(h.rt_.AddTimer3([&](CTimePoint, CMsg*) { ++other; }, due, nullptr), 0);
  // The two closes at 09:01:00 and 09:05:00, plus the foreign timer.
  ASSERT_EQ(h.QueuedTimers(), 3u);
  h.factory_.reset();
  EXPECT_EQ(h.QueuedTimers(), 1u);
  h.SetClock("09:10:00");
  h.RunDue();  // would call into the destroyed factory
  // The clock has passed all three due times, but only the foreign callback is left to run.
  EXPECT_EQ(other, 1);
  EXPECT_TRUE(h.rt_.GetTimerQueue()->Empty());
}

// Separates input that is refused with an assertion from input that is refused quietly. The
// recorder catches the assertions, so the test can go on and look for their text.
TEST(BarFactory, BadInputIsRefusedWithoutHarm) {
  wincompat::AssertRecorder rec;
  FactoryHarness h;
  struct {
    int inst;
    short type, size;
    // A type outside the known range or a negative instrument asserts; a size of zero or less is
    // just turned down.
    bool asserts;
  } refused[] = {{1, 4, 60, true}, {1, -1, 60, true}, {-1, 0, 60, true}, {1, 0, 0, false}, {1, 1, -5, false}};
  for (auto& r : refused) {
    // Cleared in each round, so an assertion of the row before cannot satisfy this one.
    rec.clear();
    EXPECT_FALSE(h.factory_->AddNewItem(r.inst, r.type, r.size)) << r.inst << " " << r.type << "/" << r.size;
    EXPECT_EQ(rec.saw("false"), r.asserts) << r.type;
  }
  // Refused builders leave no list behind for the instrument.
  EXPECT_EQ(h.factory_->GetBarFactoryItemList(1), nullptr);
  rec.clear();
  EXPECT_FALSE(h.factory_->AddNewItem(nullptr));
  EXPECT_TRUE(rec.saw("false"));

  ASSERT_TRUE(h.factory_->AddNewItem(1, 1, 3));
  rec.clear();
  h.factory_->OnMarketData(nullptr);
  CDepthMarketData bad = Tick(-1, "20160505", "09:00:01", 10, 100);
  h.factory_->OnMarketData(&bad);
  // One assertion for the null tick and one for the negative instrument.
  EXPECT_EQ(rec.count(), 2u);
  EXPECT_TRUE(h.bars_.empty());

  // A builder already in a factory is refused by another one; a builder alone
  // fed a null tick or a timer without a bar stays empty.
  CBarFactory other;
  // The builder stays with the first factory, which goes on owning it.
  EXPECT_FALSE(other.AddNewItem(h.factory_->GetBarFactoryItem(1, 1, 3)));
  Zelv::Tickhall::CTimeBarFactoryItem lone(5, 60);
  rec.clear();
  lone.OnNewQuote(nullptr);
  lone.OnTimer(CTimePoint(std::time_t(0)));
  EXPECT_TRUE(rec.saw("pMarketData != NULL"));
  EXPECT_TRUE(rec.saw("m_pBarData != NULL"));
  EXPECT_EQ(lone.GetBarData(), nullptr);
  // A time bar without a factory clock cannot get a timer: it ends with its tick.
  CBarFactory noClock;
  // Builders can be added without a clock; it is missed only when the first tick wants to register
  // a close.
  ASSERT_TRUE(noClock.AddNewItem(5, 0, 60));
  rec.clear();
  h.SetClock("09:00:05");
  CDepthMarketData md = Tick(5, "20160505", "09:00:05", 10, 100);
  noClock.OnMarketData(&md);
  EXPECT_TRUE(rec.saw("m_pRunTimeDateTime && pItem"));
  EXPECT_EQ(noClock.GetBarFactoryItem(5, 0, 60)->GetBarData(), nullptr);
}

// It says yes to every bar, and to a null pointer as well, so callers need not have a bar to ask
// about.
TEST(BarFactory, SliceFactoryAnswersEveryBarOpen) {
  CBarSliceFactory slices;
  CBarData bar(1, 0, 60);
  EXPECT_TRUE(slices.IsBarOpen(&bar));
  slices.OnBarOpen(&bar);
  EXPECT_TRUE(slices.IsBarOpen(nullptr));
}

// The factory runs on the message-manager thread while other threads add and
// remove their own timers on the same clock.
TEST(BarFactory, FactoryThreadWithTimersAddedElsewhere) {
  FactoryHarness h;
  // Starts at 0 on purpose: it is a valid instrument, and only negative ones are refused.
  for (int inst = 0; inst < 4; ++inst) ASSERT_TRUE(h.factory_->AddNewItem(inst, 0, 60));
  h.SetClock("09:00:00");
  std::thread managerThread([&] {
    // One step per second from 09:00:00 to 09:02:59; second 125, for example, becomes "09:02:05".
    for (int sec = 0; sec < 180; ++sec) {
      char t[16];
      std::snprintf(t, sizeof t, "09:%02d:%02d", sec / 60, sec % 60);
      h.SetClock(t);
      h.RunDue();
      for (int inst = 0; inst < 4; ++inst) h.Feed(Tick(inst, "20160505", t, 10 + sec, 100 + sec));
    }
  });
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      CTimePoint due = h.rt_.GetTime();
      // An hour ahead is far beyond the three minutes played here, so these timers do not fall due
      // even if RunDue takes one out before it is removed.
      due.AddSecond(3600);
      h.rt_.RemoveTimer(h.rt_.AddTimer3([](CTimePoint, CMsg*) {}, due, nullptr));
    }
  });
  // bars_ has no lock. It is filled on the manager thread alone and may be read here only after
  // the join.
  managerThread.join();
  other.join();
  // Bars of 09:00 and 09:01 finished, those of 09:02 are open.
  int finished = 0, opened = 0;
  // The conditional picks one of the two counters itself, and the increment applies to that one.
  for (const CBarData& b : h.bars_) (b.m_nState == 5 ? finished : opened)++;
  // Four instruments with two finished minutes each; 12 openings are the same four over three
  // minutes.
  EXPECT_EQ(finished, 8);
  EXPECT_EQ(opened, 12);
}

}  // namespace
