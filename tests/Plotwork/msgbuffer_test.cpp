// zelv-sanitize: asan tsan
#include "Plotwork/RealTime/MsgBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "PlotworkTestSupport.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"

using namespace plotwork_test;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CReplaceOrder;
using Zelv::Plotwork::CMsgBuffer;
using Zelv::Plotwork::CPortfolioPosition;
using Zelv::Plotwork::NewPointerMsg;

namespace {

// Shares one framework and one record of each kind among the tests. The buffer is handed only the
// records' addresses, so default-built records do, and what went out is judged by the message
// types in journal_, in order.
class MsgBufferTest : public FrameworkFixture {
 protected:
  void SetUp() override { MakeFramework(2); }
  CMsgBuffer& Buffer() { return *fw_->m_pMsgBuffer; }

  COrder order_;
  CExecutionReport report_{5};
  CReplaceOrder replace_;
  // A position of no portfolio: the position rows find no strategy for it.
  CPortfolioPosition positionRecord_{nullptr, 0, 0};
  CPortfolioPosition* position_ = &positionRecord_;
};

// One emitter call and the message type it must produce. emit takes a pointer of every kind,
// though each lambda uses just one, so a single loop can drive the whole table.
struct EmitCase {
  int type;
  bool held;  // while a report is handled on this thread
  std::function<void(CMsgBuffer&, COrder*, CExecutionReport*, CReplaceOrder*, CPortfolioPosition*)> emit;
};

// The row order matters, since the tests build their expected sequences from it. Types 67, 71, 72
// and 73 come twice because their emitters take a flag: with true the event is held during a
// report, with false it goes at once even then.
std::vector<EmitCase> Cases() {
  using B = CMsgBuffer&;
  using O = COrder*;
  using R = CExecutionReport*;
  using P = CReplaceOrder*;
  using Q = CPortfolioPosition*;
  return {
      {54, false, [](B b, O o, R, P, Q) { b.EmitPendingNewOrder(o); }},
      {55, true, [](B b, O o, R, P, Q) { b.EmitNewOrder(o); }},
      {57, true, [](B b, O o, R, P, Q) { b.EmitOrderCanceled(o); }},
      {58, true, [](B b, O o, R, P, Q) { b.EmitOrderDone(o); }},
      {59, true, [](B b, O o, R, P, Q) { b.EmitOrderTraded(o); }},
      {60, true, [](B b, O o, R, P, Q) { b.EmitOrderPartTraded(o); }},
      {61, true, [](B b, O, R r, P, Q) { b.EmitOrderStatusChanged(r); }},
      {62, true, [](B b, O o, R, P, Q) { b.EmitOrderFailed(o); }},
      {63, true, [](B b, O o, R, P, Q) { b.EmitActionOrderFailed(o); }},
      {64, false, [](B b, O, R, P p, Q) { b.EmitNewReplaceOrder(p); }},
      {65, false, [](B b, O, R, P p, Q) { b.EmitReplaceOrderCanceled(p); }},
      {66, false, [](B b, O o, R, P, Q) { b.EmitReplaceSendNewOrder(o); }},
      {67, true, [](B b, O, R r, P, Q) { b.EmitTrade(r, true); }},
      {67, false, [](B b, O, R r, P, Q) { b.EmitTrade(r, false); }},
      {71, true, [](B b, O, R, P, Q q) { b.EmitPositionOpened(q, true); }},
      {71, false, [](B b, O, R, P, Q q) { b.EmitPositionOpened(q, false); }},
      {72, true, [](B b, O, R, P, Q q) { b.EmitPositionChanged(q, true); }},
      {72, false, [](B b, O, R, P, Q q) { b.EmitPositionChanged(q, false); }},
      {73, true, [](B b, O, R, P, Q q) { b.EmitPositionClosed(q, true); }},
      {73, false, [](B b, O, R, P, Q q) { b.EmitPositionClosed(q, false); }},
  };
}

TEST_F(MsgBufferTest, HeldWhileAReportIsHandledThenFlushedInOrder) {
  std::vector<int> atOnce, held;
  Buffer().BeginReport();
  for (const EmitCase& c : Cases()) {
    c.emit(Buffer(), &order_, &report_, &replace_, position_);
    (c.held ? held : atOnce).push_back(c.type);
  }
  // With the report still open, only the rows not held have gone out: 54, 64, 65, 66, 67, 71, 72,
  // 73.
  EXPECT_EQ(journal_.Types(), atOnce);
  Buffer().EndReport();
  // Emptied after EndReport and before Flush, so the next check proves that Flush delivers the
  // held events; had EndReport sent them, they would be wiped here and missed below.
  journal_.Clear();
  Buffer().Flush();
  EXPECT_EQ(journal_.Types(), held);
  EXPECT_EQ(Buffer().GetHeldCount(), 0u);
}

// Without an open report the flag of the trade and position emitters changes nothing: all rows
// arrive in table order, both 67s included.
TEST_F(MsgBufferTest, OutsideAReportEveryEventGoesAtOnce) {
  std::vector<int> types;
  for (const EmitCase& c : Cases()) {
    c.emit(Buffer(), &order_, &report_, &replace_, position_);
    types.push_back(c.type);
  }
  EXPECT_EQ(journal_.Types(), types);
  EXPECT_EQ(Buffer().GetHeldCount(), 0u);
}

TEST_F(MsgBufferTest, EventsCarryThePointerAndNullBuildsNothing) {
  // Notes each message's pointer and data length before passing it on to the base logger, which
  // still fills the journal.
  struct PtrLogger : RecordingLogger {
    using RecordingLogger::RecordingLogger;
    void OnMsg(Zelv::Util::CMsg* m) override {
      pointers.push_back(Zelv::Plotwork::PointerOf<void>(m));
      lengths.push_back(m->GetDataLen());
      RecordingLogger::OnMsg(m);
    }
    std::vector<void*> pointers;
    std::vector<int> lengths;
  } ptrLogger(journal_);
  fw_->SetLogger(&ptrLogger);
  // No report is open, so a message built from a null pointer would be logged here rather than
  // wait unseen in the buffer.
  for (const EmitCase& c : Cases()) c.emit(Buffer(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(journal_.Types().empty());
  Buffer().EmitOrderFailed(&order_);
  Buffer().EmitTrade(&report_, false);
  EXPECT_EQ(ptrLogger.pointers, (std::vector<void*>{&order_, &report_}));
  // Eight bytes is one pointer on a 64-bit build: the message carries the record's address, not a
  // copy, so the record must outlive its delivery.
  EXPECT_EQ(ptrLogger.lengths, (std::vector<int>{8, 8}));
  // ptrLogger is local while the framework lives on and logs again when it is destroyed, so the
  // fixture's logger goes back first.
  fw_->SetLogger(&logger_);
}

// Holding depends on the thread that began the report. Type 62 would be held on this thread, yet
// from the other it goes at once and overtakes nothing held here.
TEST_F(MsgBufferTest, AnotherThreadsEventsAreNotHeldByTheReportThread) {
  Buffer().BeginReport();
  std::thread other([this] { Buffer().EmitOrderFailed(&order_); });
  other.join();
  EXPECT_EQ(journal_.Types(), (std::vector<int>{62}));
  Buffer().EmitNewOrder(&order_);
  EXPECT_EQ(Buffer().GetHeldCount(), 1u);
  Buffer().EndReport();
  Buffer().Flush();
  EXPECT_EQ(journal_.Types(), (std::vector<int>{62, 55}));
}

TEST_F(MsgBufferTest, ClearGoesOutAndIsFreedEvenWithADispatcher) {
  RecordingDispatch dispatch(journal_);
  fw_->SetMsgDispatch(&dispatch);
  Buffer().EmitClear();  // the leak check sees 86 freed
  // The logger and the dispatcher write to the same journal, hence 86 twice for one message.
  EXPECT_EQ(journal_.Types(), (std::vector<int>{86, 86}));
  fw_->SetMsgDispatch(nullptr);
}

// A report handled inside another report's handling (a sell-side strategy's
// report) delivers its own events only; the outer report's stay held.
TEST_F(MsgBufferTest, ANestedReportFlushesOnlyItsOwnEvents) {
  COrder inner;
  // BeginReport returns how many events are already held, which marks where this report's own
  // begin: 0 for the outer, 1 for the nested one.
  const std::size_t outer = Buffer().BeginReport();
  Buffer().EmitNewOrder(&order_);
  const std::size_t nested = Buffer().BeginReport();
  EXPECT_EQ(nested, 1u);
  Buffer().EmitNewOrder(&inner);
  Buffer().EmitOrderTraded(&inner);
  Buffer().EndReport();
  // Three events are held now; flushing from mark 1 sends the inner 55 and 59 and leaves the outer
  // 55 at index 0.
  Buffer().Flush(nested);
  EXPECT_EQ(journal_.Types(), (std::vector<int>{55, 59}));
  EXPECT_EQ(Buffer().GetHeldCount(), 1u);
  Buffer().EmitOrderDone(&order_);  // still inside the outer report: held
  Buffer().EndReport();
  journal_.Clear();
  Buffer().Flush(outer);
  EXPECT_EQ(journal_.Types(), (std::vector<int>{55, 58}));
  EXPECT_EQ(Buffer().GetHeldCount(), 0u);
}

// Events never flushed are dropped with the buffer, not delivered late: neither 55 nor 59 reaches
// the journal.
TEST_F(MsgBufferTest, HeldMessagesAreFreedWithTheBuffer) {
  Buffer().BeginReport();
  Buffer().EmitNewOrder(&order_);
  Buffer().EmitOrderTraded(&order_);
  Buffer().EndReport();
  EXPECT_EQ(Buffer().GetHeldCount(), 2u);
  fw_.reset();  // the leak check sees both freed; 82 and 86 went out
  EXPECT_EQ(journal_.Types(), (std::vector<int>{82, 86}));
}

}  // namespace
