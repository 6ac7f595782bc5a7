// zelv-sanitize: asan tsan
// The user-interface dispatcher: what it frees and what it leaves, what a
// forged wake-up can do, the copies it makes of the framework's records,
// the coalescing of ticks, log lines, and a nested loop inside a sink.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "mfc/testing.h"
#include "wincompat/AssertRecorder.h"

namespace {

using Zelv::Util::CMsg;
namespace pw = Zelv::Plotwork;

std::atomic<int> g_alive{0};
struct Counted {
  explicit Counted(int v) : value(v) { ++g_alive; }
  ~Counted() { --g_alive; }
  int value;
};

struct Seen {
  int type;
  int value;  // the record's value, the tick's volume, or -1
  bool object;
  int instrument = -1;  // a tick's
};

class Recorder : public CUIMsgSink {
 public:
  void OnUIMsg(CMsg* m) override {
    int v = -1;
    if (auto* c = pw::RecordOf<Counted>(m); c != nullptr && m->GetType() == 1000) v = c->value;
    int instrument = -1;
    if (auto* q = pw::RecordOf<Zelv::Dealcore::CDepthMarketData>(m); q != nullptr && m->GetType() == pw::mtDepthMarketData) {
      v = q->m_nVolume;
      instrument = q->m_nInstrumentID;
    }
    if (!m->m_bObject && m->GetDataLen() >= 4 && m->GetType() == 1001) std::memcpy(&v, m->GetData(), 4);
    seen.push_back({m->GetType(), v, m->m_bObject, instrument});
    if (onMsg) onMsg(m);
  }
  void OnUILog(const std::string& line) override { logs.push_back(line); }
  std::vector<Seen> seen;
  std::vector<std::string> logs;
  std::function<void(CMsg*)> onMsg;
};

// Takes the thread's framework wake-ups to the dispatcher, as the shell's
// PreTranslateMessage does; answers what reached the sinks.
int PumpTo(CUIMsgDispatch& d) {
  int n = 0;
  MSG msg{};
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_FRAMEWORK_MSG) n += d.ProcessMsg(reinterpret_cast<CMsg*>(msg.wParam));
  }
  return n;
}

bool WaitUntil(const std::function<bool()>& cond, CUIMsgDispatch* d = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (d != nullptr) PumpTo(*d);
    std::this_thread::yield();
  }
  return true;
}

CMsg* Tick(int provider, int instrument, int volume) {
  CMsg* m = CMsg::Emplace<Zelv::Dealcore::CDepthMarketData>(pw::mtDepthMarketData, 0);
  auto* q = pw::RecordOf<Zelv::Dealcore::CDepthMarketData>(m);
  q->m_nProviderId = provider;
  q->m_nInstrumentID = instrument;
  q->m_strInstrumentID = "i" + std::to_string(instrument);
  q->m_nVolume = volume;
  return m;
}

CMsg* Plain(int type, int value) {
  auto* m = new CMsg(type, 4, false, 0);
  std::memcpy(m->GetData(), &value, 4);
  return m;
}

class Dispatch : public ::testing::Test {
 protected:
  void TearDown() override { mfc::testing::ResetThread(); }
};

TEST_F(Dispatch, OwnedMessagesAreHandedOverAndFreedTheOthersCopiedAndLeft) {
  g_alive = 0;
  Recorder r;
  {
    CUIMsgDispatch d(nullptr);
    d.Subscribe(&r);
    // Owned: a record message arrives with its record and is freed after.
    d.OnNewMsg(CMsg::Emplace<Counted>(1000, 0, 7));
    // Not owned: auto-delete clear, message 86, the kept command 68.
    CMsg* kept = Plain(1001, 11);
    kept->m_bAutoDelete = false;
    CMsg* clear = Plain(pw::mtClear, 0);
    CMsg* command = CMsg::Emplace<Counted>(pw::mtExecutionCommond, 0, 9);
    command->m_bAutoDelete = false;
    d.OnNewMsg(kept);
    d.OnNewMsg(clear);
    d.OnNewMsg(command);
    EXPECT_EQ(4u, d.Waiting());
    EXPECT_EQ(4, PumpTo(d));
    ASSERT_EQ(4u, r.seen.size());
    EXPECT_EQ(1000, r.seen[0].type);
    EXPECT_EQ(7, r.seen[0].value);
    EXPECT_EQ(11, r.seen[1].value);  // the copy carries the plain data
    EXPECT_EQ(pw::mtClear, r.seen[2].type);
    EXPECT_EQ(pw::mtExecutionCommond, r.seen[3].type);
    // The owned record is gone; the others' owners still hold theirs.
    EXPECT_EQ(1, g_alive.load());
    EXPECT_EQ(11, *reinterpret_cast<int*>(kept->GetData()));
    pw::DeleteMsg(kept);
    pw::DeleteMsg(clear);
    pw::DeleteMsg(command);
    EXPECT_EQ(0, g_alive.load());
    // Entries still waiting when the dispatcher goes are freed with it.
    d.OnNewMsg(CMsg::Emplace<Counted>(1000, 0, 8));
    EXPECT_EQ(1, g_alive.load());
  }
  EXPECT_EQ(0, g_alive.load());
}

TEST_F(Dispatch, AKeptCommandRecordIsNeverByteCopied) {
  g_alive = 0;
  Recorder r;
  wincompat::AssertRecorder asserts;
  {
    CUIMsgDispatch d(nullptr);
    d.Subscribe(&r);
    std::vector<char> bytes;
    r.onMsg = [&](CMsg* m) { bytes.assign(m->GetData(), m->GetData() + m->GetDataLen()); };
    CMsg* command = CMsg::Emplace<Counted>(pw::mtExecutionCommond, 0, 9);
    command->m_bAutoDelete = false;
    d.OnNewMsg(command);
    EXPECT_EQ(1, PumpTo(d));
    ASSERT_EQ(1u, r.seen.size());
    EXPECT_EQ(pw::mtExecutionCommond, r.seen[0].type);
    // Blank: no bytes of the owner's record, nothing to destroy.
    EXPECT_FALSE(r.seen[0].object);
    EXPECT_EQ(std::vector<char>(pw::kEventDataLen, 0), bytes);
    EXPECT_EQ(1, g_alive.load());   // the owner's record is left to its owner
    pw::DeleteMsg(command);
  }
  EXPECT_EQ(0u, asserts.count());
  EXPECT_EQ(0, g_alive.load());
}

TEST_F(Dispatch, AWakeUpNamingAnythingElseReadsNothing) {
  Recorder r;
  CUIMsgDispatch d(nullptr);
  d.Subscribe(&r);
  CMsg outsider(1001, 4, false, 0);
  int junk = 0;
  EXPECT_EQ(0, d.ProcessMsg(&outsider));
  EXPECT_EQ(0, d.ProcessMsg(reinterpret_cast<CMsg*>(&junk)));
  EXPECT_EQ(0, d.ProcessMsg(nullptr));
  // A raw wake-up posted by anyone is dropped the same way.
  ::PostThreadMessage(::GetCurrentThreadId(), WM_FRAMEWORK_MSG, reinterpret_cast<WPARAM>(&junk), 0);
  EXPECT_EQ(0, PumpTo(d));
  EXPECT_TRUE(r.seen.empty());
  // An entry is delivered once: a replayed wake-up finds nothing.
  d.OnNewMsg(Plain(1001, 5));
  MSG msg{};
  ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_FRAMEWORK_MSG, WM_FRAMEWORK_MSG, PM_REMOVE));
  EXPECT_EQ(1, d.ProcessMsg(reinterpret_cast<CMsg*>(msg.wParam)));
  EXPECT_EQ(0, d.ProcessMsg(reinterpret_cast<CMsg*>(msg.wParam)));
  EXPECT_EQ(1u, r.seen.size());
}

TEST_F(Dispatch, TicksOfABusyMarketCoalesceToTheLatestPerInstrument) {
  Recorder r;
  CUIMsgDispatch d(nullptr, 20);
  d.Subscribe(&r, {pw::mtDepthMarketData});
  constexpr int kPerInstrument = 2000;
  std::thread producer([&] {
    for (int v = 1; v <= kPerInstrument; ++v)
      for (int instrument = 1; instrument <= 3; ++instrument) d.OnNewMsg(Tick(1, instrument, v));
  });
  producer.join();
  // However many ticks came, at most one batch waits in the thread's queue.
  ASSERT_TRUE(WaitUntil([&] { return d.TickBatches() >= 1; }));
  EXPECT_LE(d.Waiting(), 1u);
  EXPECT_EQ(3u * kPerInstrument, d.TicksReceived());
  ASSERT_TRUE(WaitUntil([&] {
    int finals = 0;
    for (const Seen& s : r.seen) finals += s.value == kPerInstrument;
    return finals == 3;
  }, &d));
  // Far fewer deliveries than ticks; each instrument's values only go up
  // and end at its latest.
  EXPECT_LT(d.TicksDelivered(), d.TicksReceived());
  EXPECT_EQ(r.seen.size(), d.TicksDelivered());
  std::map<int, int> lastOf;
  for (const Seen& s : r.seen) {
    EXPECT_EQ(pw::mtDepthMarketData, s.type);
    EXPECT_GT(s.value, lastOf[s.instrument]) << "instrument " << s.instrument;
    lastOf[s.instrument] = s.value;
  }
  EXPECT_EQ((std::map<int, int>{{1, kPerInstrument}, {2, kPerInstrument}, {3, kPerInstrument}}), lastOf);
}

TEST_F(Dispatch, LogLinesReachTheSinksThroughTheSamePost) {
  pw::CFramework framework("DispatchLog", 2);
  {
    Recorder r;
    CUIMsgDispatch d(&framework);
    CUILogger logger(&d);
    d.Subscribe(&r);
    framework.SetLogger(&logger);
    framework.AddLog("line %d", 1);
    logger.OnLog("line 2");
    ASSERT_TRUE(WaitUntil([&] { return r.logs.size() == 2; }, &d));
    EXPECT_EQ("line 1", r.logs[0]);
    EXPECT_EQ("line 2", r.logs[1]);
    EXPECT_TRUE(r.seen.empty());  // a log line is no framework message for the sinks
    framework.SetLogger(nullptr);
  }
}

// A broker adapter's text (message 92) on the framework's trade road reaches
// the log sinks (the log pane, the status bar) as a log line.
TEST_F(Dispatch, AnAdaptersTextOnTheTradeRoadReachesTheLogSinks) {
  pw::CFramework framework("DispatchAdapterText", 2);
  Zelv::Util::CMsgQueue trade;
  framework.m_pMsgBus->GetTradePipe()->AddMsgQueue(&trade);
  {
    Recorder r;
    CUIMsgDispatch d(&framework);
    CUILogger logger(&d);
    d.Subscribe(&r, {-1});
    framework.SetLogger(&logger);
    framework.SetMsgDispatch(&d);
    const std::string text = "错误:1,成交回报没有找到相关的持仓明细,rb2510 平仓成交 1 手未能记入持仓";
    auto* m = new CMsg(pw::mtAdapterLog, 255, false, 0);
    std::memset(m->GetData(), 0, 255);
    std::memcpy(m->GetData(), text.data(), text.size());
    trade.Push(m);
    ASSERT_TRUE(WaitUntil([&] { return !r.logs.empty(); }, &d));
    EXPECT_EQ(std::vector<std::string>{text}, r.logs);
    framework.SetMsgDispatch(nullptr);
    framework.SetLogger(nullptr);
    PumpTo(d);
  }
  framework.m_pMsgBus->GetTradePipe()->DeleteMsgQueye(&trade);
  while (CMsg* m = trade.Pop()) delete m;
}

TEST_F(Dispatch, ANestedLoopInsideASinkDoesNotReenter) {
  Recorder r;
  CUIMsgDispatch d(nullptr);
  int depth = 0, maxDepth = 0;
  r.onMsg = [&](CMsg*) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (r.seen.size() == 1) PumpTo(d);  // a modal loop runs inside the first delivery
    --depth;
  };
  d.Subscribe(&r);
  d.OnNewMsg(Plain(1001, 1));
  d.OnNewMsg(Plain(1001, 2));
  d.OnNewMsg(Plain(1001, 3));
  EXPECT_EQ(3, PumpTo(d));
  EXPECT_EQ(1, maxDepth);
  ASSERT_EQ(3u, r.seen.size());
  EXPECT_EQ(1, r.seen[0].value);
  EXPECT_EQ(2, r.seen[1].value);
  EXPECT_EQ(3, r.seen[2].value);
}

TEST_F(Dispatch, ASinkLeavingWhileMessagesAreDeliveredIsNotCalledAgain) {
  Recorder a, b;
  CUIMsgDispatch d(nullptr);
  a.onMsg = [&](CMsg*) { d.Unsubscribe(&b); };
  d.Subscribe(&a);
  d.Subscribe(&b);
  d.OnNewMsg(Plain(1001, 1));
  d.OnNewMsg(Plain(1001, 2));
  PumpTo(d);
  EXPECT_EQ(2u, a.seen.size());
  EXPECT_TRUE(b.seen.empty());
}

TEST_F(Dispatch, ProducersOnManyThreadsLoseNothing) {
  Recorder r;
  CUIMsgDispatch d(nullptr, 5);
  d.Subscribe(&r, {1001});
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        d.OnNewMsg(Plain(1001, t * kEach + i));
        if (i % 7 == 0) d.OnNewMsg(Tick(t, i % 3, i));
        if (i % 50 == 0) d.PostLog("log");
      }
    });
  ASSERT_TRUE(WaitUntil([&] { return r.seen.size() == static_cast<std::size_t>(kThreads * kEach); }, &d));
  for (auto& p : producers) p.join();
  std::vector<bool> got(kThreads * kEach, false);
  for (const Seen& s : r.seen) got[s.value] = true;
  for (bool g : got) EXPECT_TRUE(g);
}

TEST_F(Dispatch, RecordPointersNeverReachTheSinksOnlyCopiesOrBlanks) {
  enum class Shape { kOrder, kReport, kBlank };
  struct Case {
    int type;
    Shape shape;
  };
  const Case cases[] = {
      {pw::mtSendOrder, Shape::kOrder},          {pw::mtNewOrder, Shape::kOrder},
      {pw::mtOrderFailed, Shape::kOrder},        {pw::mtReplaceSendNewOrder, Shape::kOrder},
      {pw::mtOrderStatusChanged, Shape::kReport}, {pw::mtStrategyTrade, Shape::kReport},
      {pw::mtReplaceNewOrder, Shape::kBlank},    {pw::mtPositionChanged, Shape::kBlank},
      {pw::mtSpreadInstrumentAdded, Shape::kBlank}, {76, Shape::kBlank},
  };
  struct Got {
    int type = 0;
    bool pointer = false;  // a pointer still in the data area
    int orderId = -1;
    int tradeId = -1;
  };
  std::vector<Got> got;
  Recorder r;
  r.onMsg = [&](CMsg* m) {
    Got g;
    g.type = m->GetType();
    g.pointer = pw::PointerOf<void>(m) != nullptr;
    if (auto* o = pw::RecordOf<Zelv::Dealcore::COrder>(m); o && m->GetType() != pw::mtOrderStatusChanged &&
                                                           m->GetType() != pw::mtStrategyTrade)
      g.orderId = o->m_nID;
    if (auto* rep = pw::RecordOf<Zelv::Dealcore::CExecutionReport>(m);
        rep && (m->GetType() == pw::mtOrderStatusChanged || m->GetType() == pw::mtStrategyTrade)) {
      g.orderId = rep->m_order.m_nID;
      g.tradeId = rep->m_nTradeId;
    }
    got.push_back(g);
  };
  CUIMsgDispatch d(nullptr);
  d.Subscribe(&r);
  for (const Case& c : cases) {
    // Ids below zero: nothing coalesces, each event goes over by itself.
    auto order = std::make_unique<Zelv::Dealcore::COrder>();
    order->m_nID = -2;
    auto report = std::make_unique<Zelv::Dealcore::CExecutionReport>(0);
    report->m_order.m_nID = -3;
    report->m_nTradeId = 9;
    const void* record = c.shape == Shape::kReport ? static_cast<const void*>(report.get()) : order.get();
    d.OnNewMsg(pw::NewPointerMsg(c.type, record));
    // Freed at once: the sinks read only what was copied during OnNewMsg.
  }
  ASSERT_TRUE(WaitUntil([&] { return got.size() == std::size(cases); }, &d));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(got[i].type, cases[i].type);
    EXPECT_EQ(got[i].orderId, cases[i].shape == Shape::kOrder ? -2 : cases[i].shape == Shape::kReport ? -3 : -1);
    EXPECT_EQ(got[i].tradeId, cases[i].shape == Shape::kReport ? 9 : -1);
    if (cases[i].shape == Shape::kBlank) {
      EXPECT_FALSE(got[i].pointer);
    }
  }
}

TEST_F(Dispatch, ALogFloodWaitsInOneBoundedBatchAndSaysHowManyLinesWent) {
  Recorder r;
  CUIMsgDispatch d(nullptr);
  d.Subscribe(&r);
  const std::size_t kFlood = CUIMsgDispatch::kMaxWaitingLogLines + 3000;
  std::thread producer([&] {
    for (std::size_t i = 0; i < kFlood; ++i) d.PostLog("line " + std::to_string(i));
  });
  producer.join();
  EXPECT_EQ(1u, d.Waiting());  // one wake-up for the whole flood
  EXPECT_EQ(static_cast<int>(CUIMsgDispatch::kMaxWaitingLogLines) + 1, PumpTo(d));
  ASSERT_EQ(r.logs.size(), CUIMsgDispatch::kMaxWaitingLogLines + 1);
  EXPECT_NE(r.logs.front().find("3000"), std::string::npos) << r.logs.front();
  EXPECT_EQ(r.logs[1], "line 3000");
  EXPECT_EQ(r.logs.back(), "line " + std::to_string(kFlood - 1));
  EXPECT_EQ(3000u, d.LogLinesDropped());
  // After the hand-over the next line goes by itself, with no note.
  d.PostLog("after");
  ASSERT_TRUE(WaitUntil([&] { return r.logs.size() == CUIMsgDispatch::kMaxWaitingLogLines + 2; }, &d));
  EXPECT_EQ(r.logs.back(), "after");
}

}  // namespace
