// Helpers of the order-manager and instrument-manager tests: a fake trade
// provider that stamps what it is sent, rows of the trading database, a
// logger that records message types with the pointers they carry, and a
// framework fixture with providers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "PlotworkTestSupport.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"
#include "wincompat/Codepage.h"
#include "prefstore/GlobalSetting.h"

namespace order_test {

using Zelv::Dealcore::CExecutionCommond;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CPosition;
using Zelv::Plotwork::CFramework;
using Zelv::Util::CMsg;

// What the fake broker was handed, shared with the test (the registry owns
// and deletes the provider itself).
struct BrokerState {
  // Guards sent and nextRef. Send holds it while answer runs, so answer must not call Sent() or
  // send again: the mutex is not recursive and the thread would block on itself.
  std::mutex m;
  // Holds refused commands too, since Send appends before it asks answer.
  std::vector<CExecutionCommond> sent;  // every command, as stamped
  // Answer of Send for the n-th command (0-based); true when unset.
  std::function<bool(int n, const CExecutionCommond&)> answer;
  // Runs after a command is stamped (the test's broker reply).
  std::function<void(const CExecutionCommond&)> reply;
  // Only new-order commands use up a number. Accounts built over the same state share the counter,
  // so their references never collide.
  int nextRef = 1;

  // Returns a copy made under the lock, so a test can walk it while other threads go on sending.
  std::vector<CExecutionCommond> Sent() {
    std::lock_guard<std::mutex> l(m);
    return sent;
  }
};

class FakeTrade : public Zelv::Dealcore::CTradeProvider {
 public:
  // CConnectionProvider is a virtual base, so this most derived class has to construct it itself.
  FakeTrade(std::shared_ptr<BrokerState> state, const std::string& user)
      : CConnectionProvider(2), CTradeProvider(2), state_(std::move(state)), info_(2) {
    info_.m_strUserID = user;
    // Set here because info_ is constructed only after the bases. The pointer is good as long as
    // this provider lives.
    m_pConnectionInfo = &info_;
    m_nConnStatus.store(Zelv::Dealcore::csReady);
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  // Stamps the caller's order in place: a new order gets a reference, session, front and submit
  // status, while every other command type counts as a cancel and changes only the submit status.
  bool Send(CExecutionCommond* pCommond) override {
    bool ok = true;
    // Declared outside the locked block because reply needs it after the mutex is released.
    CExecutionCommond copy(*pCommond);
    {
      std::lock_guard<std::mutex> l(state_->m);
      COrder& o = pCommond->m_order;
      if (pCommond->m_nCommondType == Zelv::Dealcore::cmdNew) {
        char ref[16];
        // Zero-padded to 12 digits: nextRef 1 gives "000000000001", which fits the 16 bytes with
        // its terminator.
        std::snprintf(ref, sizeof ref, "%012d", state_->nextRef++);
        o.m_strOrigOrdId = ref;
        o.m_nSessionId = 7;
        o.m_nFrontId = 1;
        o.m_nSubmitStatus = Zelv::Dealcore::ossInsertHanded;
      } else {
        o.m_nSubmitStatus = Zelv::Dealcore::ossCancelHanded;
      }
      // Copied again after stamping, so sent, answer and reply all see the reference and the new
      // status.
      copy = *pCommond;
      // Taken before the append, so the first command is number 0. The count runs over all
      // accounts sharing the state.
      const int n = static_cast<int>(state_->sent.size());
      state_->sent.push_back(copy);
      if (state_->answer) ok = state_->answer(n, copy);
    }
    // Runs without the lock, so a reply may call Sent() or trigger another Send. A refused command
    // gets no reply.
    if (ok && state_->reply) state_->reply(copy);
    return ok;
  }
  bool Replace(COrder*, COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override { return false; }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }

 private:
  std::shared_ptr<BrokerState> state_;
  Zelv::Dealcore::CConnectionInfo info_;
};

// One dispatched message: type, the pointer it carries (event messages),
// the log text (90).
struct Event {
  int type;
  const void* ptr;
  std::string text;
};

// Copies what it needs out of each message, so the events stay readable after the message is
// freed. The lock lets framework threads log while the test reads.
class EventLog : public Zelv::Util::CMsgLogger {
 public:
  void OnMsg(CMsg* pMsg) override {
    // ptr stays null unless a non-object message carries exactly 8 bytes, which are then taken as
    // a pointer. Use it to compare identity; the log does not keep the target alive.
    Event e{pMsg->GetType(), nullptr, {}};
    if (e.type == 90) e.text = pMsg->GetData();
    else if (!pMsg->m_bObject && pMsg->GetDataLen() == 8) std::memcpy(&e.ptr, pMsg->GetData(), sizeof(void*));
    std::lock_guard<std::mutex> l(m_);
    events_.push_back(e);
  }
  void OnLog(std::string) override {}
  // Types, Lines and Count each work on such a snapshot, so two calls in a row may see different
  // events.
  std::vector<Event> Get() const {
    std::lock_guard<std::mutex> l(m_);
    return events_;
  }
  // The types, log lines (90) left out.
  std::vector<int> Types() const {
    std::vector<int> t;
    for (const Event& e : Get())
      if (e.type != 90) t.push_back(e.type);
    return t;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> t;
    for (const Event& e : Get())
      if (e.type == 90) t.push_back(e.text);  // GBK, as the test's literals
    return t;
  }
  int Count(int type) const {
    int n = 0;
    for (const Event& e : Get()) n += e.type == type;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(m_);
    events_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<Event> events_;
};

// A framework (mode 2, still clock at 2016-05-05 09:00 local) with two
// connected fake accounts, a third one not connected, and database rows.
class OrderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The still clock is already installed by the member initializers, so the framework starts on
    // the fixed time.
    fw_ = std::make_unique<CFramework>("DurozEvovar", 2);
    // Set before the providers are added, so that messages from their registration can be logged
    // too.
    fw_->SetLogger(&log_);
    auto* a = new FakeTrade(broker_, "a");
    auto* b = new FakeTrade(broker_, "b");
    auto* c = new FakeTrade(broker_, "c");
    // Changed before AddProvider, so the registry never sees this account as ready.
    c->m_nConnStatus.store(Zelv::Dealcore::csCreated);
    ASSERT_TRUE(fw_->m_pTradeProviderManager->AddProvider(a));
    ASSERT_TRUE(fw_->m_pTradeProviderManager->AddProvider(b));
    ASSERT_TRUE(fw_->m_pTradeProviderManager->AddProvider(c));
    p_ = a->GetProviderId();
    p2_ = b->GetProviderId();
    offline_ = c->GetProviderId();
    // Borrowed, not owned; PeekInstance is dereferenced unchecked, so the instance must exist by
    // now.
    db_ = &Zelv::Venuelink::CDataBase::PeekInstance()->GetDatabase();
  }
  // Destroys the framework while the logger, broker state and clock it uses are still alive.
  void TearDown() override { fw_.reset(); }

  // Returns the id of the stored row, which tests pass on to Quote and Position.
  int Instrument(int provider, const std::string& symbol, const std::string& exchange, double tick,
                 int type = '1') {
    Zelv::Venuelink::CInstrumentTable i;
    i.m_nProviderId = provider;
    i.m_strSymbol = symbol;
    i.m_strExchangeID = exchange;
    i.m_dTickSize = tick;
    i.m_nType = type;
    // Declared before the cursor, so it is destroyed after it and covers the cursor's whole life.
    memdb::AttachScope attach(*db_);
    memdb::Cursor<Zelv::Venuelink::CInstrumentTable> c(*db_);
    c.setCurrent(db_->insert(i));
    return c->m_nID;
  }
  // Nothing checks that id, symbol and exchange match an instrument row; the caller keeps them
  // consistent. Fields not set here keep their defaults.
  void Quote(int provider, int id, const std::string& symbol, const std::string& exchange, double bid, double ask,
             double lower, double upper, double last = 0) {
    Zelv::Venuelink::CDepthMarketDataTable q;
    q.m_nProviderId = provider;
    q.m_nInstrumentID = id;
    q.m_strInstrumentID = symbol;
    q.m_strExchangeID = exchange;
    q.m_dBidPrice1 = bid;
    q.m_dAskPrice1 = ask;
    q.m_dLowerLimitPrice = lower;
    q.m_dUpperLimitPrice = upper;
    q.m_dPrice = last;
    memdb::AttachScope attach(*db_);
    db_->insert(q);
  }
  void Position(int provider, int id, const std::string& symbol, int longShort, int yd, int today) {
    Zelv::Venuelink::CPositionTable p;
    p.m_nProviderId = provider;
    p.m_nInstrumentId = id;
    p.m_strInstrumentId = symbol;
    p.m_nLongShort = longShort;
    p.m_nHedgeFlag = '1';
    p.m_nYdPosition = yd;
    p.m_nTodayPosition = today;
    // The total is derived, so a row cannot contradict itself: yd 3 and today 2 give 5.
    p.m_nTotalPosition = yd + today;
    memdb::AttachScope attach(*db_);
    db_->insert(p);
  }
  // A new order of account p_.
  COrder* NewOrder(const std::string& symbol, const std::string& exchange, int side, int openClose, double price,
                   int qty, int priceType = '2', int provider = -2) {
    // A default argument cannot name the member p_, so -2 stands for it, which leaves -1 free to
    // be passed as a real value. The fixture keeps no pointer to the order.
    return new COrder(provider == -2 ? p_ : provider, 5, symbol, exchange, -1, side, openClose, '1', price, qty,
                      priceType, std::string(), 0, 0);
  }
  // A report of the order as the broker sees it now, handled as the
  // message-manager thread handles message 69 (on this thread).
  void Report(const COrder& order, int type, int status, int cumQty = 0, int lastStatus = -1,
              const std::string& confirm = "") {
    CMsg* msg = CMsg::Emplace<CExecutionReport>(69, 0, type);
    CExecutionReport* r = Zelv::Plotwork::RecordOf<CExecutionReport>(msg);
    // Edits a copy, so the caller's order changes only through what the dispatch does.
    COrder o(order);
    o.m_nStatus = status;
    o.m_CumQty = cumQty;
    // Quantity 5 with cumQty 2 leaves 3. cumQty is the running total, not the size of the last
    // fill.
    o.m_LeavesQty = o.m_nQty - cumQty;
    // An empty confirm keeps the id the order already has.
    if (!confirm.empty()) o.m_strConfirmId = confirm;
    r->SetOrder(o);
    r->m_nLastStatus = lastStatus;
    // Releases the message and with it the report, so neither msg nor r may be used afterwards.
    fw_->m_pMsgManager->DispatchAndRelease(msg);
  }
  Zelv::Plotwork::COrderManager* Orders() { return fw_->m_pOrderManager; }

  // Members are built in declaration order: t0_ must precede clock_, and clock_ must precede
  // scoped_, which installs it. The temporary FakeClock only converts the local time to ticks.
  std::int64_t t0_ = [] {
    wincompat::FakeClock f;
    f.SetLocal(2016, 5, 5, 9, 0, 0);
    return f.NowTicks();
  }();
  plotwork_test::StillClock clock_{t0_};
  wincompat::ScopedClock scoped_{&clock_};
  EventLog log_;
  std::shared_ptr<BrokerState> broker_ = std::make_shared<BrokerState>();
  // Declared after the log, broker state and clock, so it is destroyed before them even without
  // TearDown.
  std::unique_ptr<CFramework> fw_;
  memdb::Database* db_ = nullptr;
  // Stay -1 if an assertion stops SetUp early.
  int p_ = -1, p2_ = -1, offline_ = -1;
};

}  // namespace order_test
