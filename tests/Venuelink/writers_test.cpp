// zelv-sanitize: asan tsan
// The record writer base on the database singleton: answers cut short by a
// disconnection, rows replaced by key, the order road's rows, trade returns
// building positions, a trade before its order, a live fill's fee paid from
// the funds and its lots valued at once, fills and orders priced when their
// rates come later, a product's margin rate, quote links, the execution
// report types and the rate cache file's bytes; lots keeping the broker's
// margin until their rate comes, rate values that are no number, and the
// order rates are asked in; what the working closes hold as the order answer
// rebuilds it and as their fills count against them, and the lots asked
// again after a fill the book cannot place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/provider/DefaultProvider.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/database/CommissionMarginFile.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/database/SettleHelper.h"
#include "Venuelink/trade/ExecutionReportProcess.h"
#include "QuietTradeApi.h"
#include "Venuelink/trade/TradeApi.h"
#include "closerule/CloseRule.h"
#include "wincompat/Clock.h"
#include "wincompat/Sys.h"
#include "wincompat/UserFolders.h"

namespace closerule {
void PrintTo(const Lots& l, std::ostream* os) { *os << l.today << " of today's, " << l.earlier << " earlier"; }
}  // namespace closerule

namespace {

using namespace Zelv::Venuelink;
using Zelv::Util::CMsg;
using memdb::Cursor;
using memdb::Query;

// The vendors' "no value" markers and a negative value: none is a rate or a
// margin.
const double kNoNumbers[] = {DBL_MAX, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.05};

class WriterApi : public vt::QuietTradeApi {
 public:
  WriterApi(int provider, Zelv::Dealcore::CConnectionInfo* info) : QuietTradeApi(2) {
    m_nProviderId = provider;
    m_pConnectionInfo = info;
    SetResultQueue(&queue);
  }
  ~WriterApi() override {
    StopThread();
    while (CMsg* m = queue.Pop()) delete m;
  }
  int ReqQryInstrumentMarginRate(std::string id, char) override {
    marginQueries.push_back(id);
    rateQueries.push_back("margin " + id);
    return 0;
  }
  int ReqQryInstrumentCommissionRate(std::string id) override {
    rateQueries.push_back("commission " + id);
    return 0;
  }
  void SendLotsQuery() override { ++lotQueries; }

  // Messages of a type taken off the result queue (the rest stay freed).
  std::vector<CMsg*> Take(int type) {
    std::vector<CMsg*> out;
    while (CMsg* m = queue.Pop()) {
      if (m->GetType() == type) {
        out.push_back(m);
      } else {
        delete m;
      }
    }
    return out;
  }

  Zelv::Util::CMsgQueue queue;
  std::vector<std::string> marginQueries;
  std::vector<std::string> rateQueries;  // both kinds, in the order sent
  std::atomic<int> lotQueries{0};        // the lots asked again
};

class TestHelper : public CDatabaseHelperBase {
 public:
  using CDatabaseHelperBase::CDatabaseHelperBase;
  bool FindInputOrder(CTradeApi* pApi, const std::string& ref, memdb::RowCursor<CInputOrderTable>& c) override {
    Query<CInputOrderTable> q;
    q.eq(&CInputOrderTable::m_nProviderId, pApi->m_nProviderId).eq(&CInputOrderTable::m_strOrigOrdId, ref);
    if (ref.empty() || c.select(q) == 0) return false;
    while (c.next()) {
    }
    return true;
  }
  bool FindRejectedOrder(CTradeApi*, Zelv::Dealcore::COrder*, Cursor<COrderTable>&) override { return false; }
};

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    CDataBase::ReleaseInstance();
    db_ = CDataBase::GetInstance();
    helper_ = new TestHelper(db_, db_->GetSettleHelper(), db_->GetFrozenHelper(), db_->GetDBCommon());
    info_.SetUser(user_, "secret", "");
    info_.SetBrokerInfo("9999", "sim");
    api_ = new WriterApi(7, &info_);
  }
  void TearDown() override {
    delete api_;
    delete helper_;
    CDataBase::ReleaseInstance();
    std::remove((CommissionMarginFolder() + CommissionMarginFileName(2, "9999", user_)).c_str());
  }
  memdb::Database& Db() { return db_->GetDatabase(); }
  template <class T>
  std::size_t Rows(int provider) {
    memdb::AttachScope a(Db());
    Cursor<T> c(Db());
    Query<T> q;
    q.eq(&T::m_nProviderId, provider);
    return c.select(q);
  }
  void Login(WriterApi* api, const std::string& day = "20250110") {
    CAccountDataTable a;
    a.m_nProviderId = api->m_nProviderId;
    a.m_nClientType = 2;
    a.m_nApiType = 0;
    a.m_tradingDay = day;
    a.m_strBrokerID = "9999";
    a.m_strUserID = user_;
    a.m_nApiData = reinterpret_cast<std::intptr_t>(api);
    ASSERT_TRUE(helper_->SaveAccountData(&a));
  }
  void AddInstrument(WriterApi* api, const std::string& symbol, bool first = true, bool last = true,
                     const std::string& exchange = "shfe") {
    CInstrumentTable i;
    i.m_strSymbol = symbol;
    i.m_strExchangeID = exchange;
    i.m_strProduct = symbol.substr(0, 2);
    i.m_nType = '1';
    i.m_dFactor = 10;
    ASSERT_TRUE(helper_->SaveInstrument(api, &i, first, last));
  }
  CTradeTable Trade(const std::string& confirm, int volume, int openClose = '0') {
    CTradeTable t;
    t.m_strInstrumentID = "cu2501";
    t.m_strConfirmId = confirm;
    t.m_strTradeID = "T" + confirm + std::to_string(volume);
    t.m_nVolume = volume;
    t.m_dPrice = 70000;
    t.m_nSide = '0';
    t.m_nOpenClose = openClose;
    t.m_nHedgeFlag = '1';
    return t;
  }
  COrderTable Order(const std::string& confirm, int status, int qty) {
    COrderTable o;
    o.m_strInstrumentID = "cu2501";
    o.m_strConfirmId = confirm;
    o.m_nSpecialKey = 41;
    o.m_nStatus = status;
    o.m_nQty = qty;
    o.m_nSide = '0';
    o.m_nOpenClose = '0';
    o.m_nHedgeFlag = '1';
    return o;
  }

  // An order of the symbol (its own key) and its fill; answers the fill's
  // fee as the trade row holds it (-1: no row).
  double Fill(const std::string& symbol, const std::string& confirm, int side, int offset, int volume,
              const char* day, double price = 70000) {
    COrderTable o = Order(confirm, '0', volume);
    o.m_strInstrumentID = symbol;
    o.m_nSide = side;
    o.m_nOpenClose = offset;
    o.m_nSpecialKey = nextKey_++;
    delete helper_->OnRtnOrder(api_, &o);
    CTradeTable t = Trade(confirm, volume, offset);
    t.m_strInstrumentID = symbol;
    t.m_nSide = side;
    t.m_dPrice = price;
    t.m_strTradingDay = day;
    delete helper_->OnRtnTrade(api_, &t);
    return TradeFee(confirm);
  }
  double TradeFee(const std::string& confirm) {
    memdb::AttachScope attach(Db());
    Cursor<CTradeTable> trade(Db());
    Query<CTradeTable> q;
    q.eq(&CTradeTable::m_strConfirmId, confirm);
    return trade.select(q) == 1 ? trade->m_dCommission : -1.0;
  }
  CTradingAccountTable FundsOf(int provider) {
    memdb::AttachScope attach(Db());
    Cursor<CTradingAccountTable> funds(Db());
    Query<CTradingAccountTable> q;
    q.eq(&CTradingAccountTable::m_nProviderId, provider);
    EXPECT_EQ(funds.select(q), 1u);
    return funds.isEmpty() ? CTradingAccountTable() : *funds;
  }
  // The login's lots as the broker gives them: 2 long lots of the symbol of
  // an earlier day at their last settlement, with its margin of them.
  void BrokersLots(const std::string& symbol, double settlement, double margin) {
    CPositionDetailTable lot;
    lot.m_strInstrumentId = symbol;
    lot.m_nLongShort = '2';
    lot.m_nHedgeFlag = '1';
    lot.m_strTransactDate = "20250109";
    lot.m_dVolume = lot.m_nOpenVolume = 2;
    lot.m_dOpenPrice = lot.m_dLastSettlementPrice = settlement;
    lot.m_dMargin = margin;
    ASSERT_TRUE(helper_->SavePositionDetail(api_, &lot, true, true));
    CPositionTable pos;
    pos.m_strInstrumentId = symbol;
    pos.m_nLongShort = '2';
    pos.m_nHedgeFlag = '1';
    pos.m_nYdPosition = pos.m_nTotalPosition = 2;
    pos.m_dMargin = margin;
    ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, false));
  }
  // A margin rate of the instrument by money, long and short; whether the
  // book took it.
  bool SaveMarginRate(double longByMoney, double shortByMoney, const std::string& symbol = "cu2501") {
    CMarginRateTable r;
    r.m_strInstrumentId = symbol;
    r.m_nHedgeFlag = '1';
    r.m_dLongMarginRatioByMoney = longByMoney;
    r.m_dShortMarginRatioByMoney = shortByMoney;
    return helper_->SaveMarginRate(api_, &r);
  }
  // The instrument's margin rate by money, long and short.
  void MarginRate(const std::string& symbol, double byMoney) { ASSERT_TRUE(SaveMarginRate(byMoney, byMoney, symbol)); }
  // A quote of the instrument from the market-data connection.
  void Quote(const std::string& symbol, double last, double preSettlement = 69900) {
    Zelv::Dealcore::CDepthMarketData q;
    q.m_strInstrumentID = symbol;
    q.m_dPrice = last;
    q.m_dPreSettlementPrice = preSettlement;
    ASSERT_TRUE(helper_->SaveDepthMarketData(&md_, &q));
  }
  // The long lots of the symbol the book holds.
  closerule::Lots LotsOf(const std::string& symbol) {
    memdb::AttachScope attach(Db());
    Cursor<CPositionTable> pos(Db());
    Query<CPositionTable> q;
    q.eq(&CPositionTable::m_nProviderId, 7).eq(&CPositionTable::m_strInstrumentId, symbol);
    return pos.select(q) == 1 ? pos->OpenLots(Db()) : closerule::Lots{};
  }
  // The order pre-check: the long lots of the symbol a sell of the offset
  // may close.
  int Closable(const std::string& symbol, int offset) {
    memdb::AttachScope attach(Db());
    return db_->GetDBCommon()->GetClosePosition(7, -1, symbol, '2', '1', offset);
  }
  // The log lines that contain `text` (the other lines are dropped).
  std::vector<std::string> LinesWith(const std::string& text) {
    std::vector<std::string> lines;
    for (CMsg* m : api_->Take(kMsgErrorLog)) {
      if (std::string(m->GetData()).find(text) != std::string::npos) lines.emplace_back(m->GetData());
      delete m;
    }
    return lines;
  }
  // The lines that tell of a fill the book could not place.
  std::vector<std::string> Lines() { return LinesWith("未能记入持仓"); }
  // The broker's funds answer: the pre-balance, the fees and the margin it
  // counts.
  void FundsAnswer(double preBalance, double commission = 0, double margin = 0) {
    CTradingAccountTable answer;
    answer.m_dPreBalance = preBalance;
    answer.m_dUseCommission = commission;
    answer.m_dUseMargin = margin;
    ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  }

  // A fresh database with the login, cu2501 and a funds answer of 1,000,000
  // (a test's cases each start anew).
  void Anew() {
    TearDown();
    SetUp();
    Login(api_);
    AddInstrument(api_, "cu2501");
    FundsAnswer(1000000);
  }

  // One user per test: ctest runs the tests of this file side by side, and
  // a test's rate cache file is named after the user.
  std::string user_ = std::string("writer-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  Zelv::Dealcore::CConnectionInfo info_{2};
  CDataBase* db_ = nullptr;
  TestHelper* helper_ = nullptr;
  WriterApi* api_ = nullptr;
  WriterApi md_{20, nullptr};
  std::int64_t nextKey_ = 100;
};

TEST_F(Writers, AnAnswerCutByADisconnectionReleasesTheDatabase) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  CPositionTable p;
  p.m_strInstrumentId = "cu2501";
  p.m_nLongShort = '2';
  p.m_nHedgeFlag = '1';
  p.m_nTodayPosition = p.m_nTotalPosition = 3;
  ASSERT_TRUE(helper_->SavePosition(api_, &p, true, false, false));
  EXPECT_TRUE(Db().isAttached()) << "one answer, one attachment";
  EXPECT_TRUE(helper_->IsAnswerOpen(api_, akPosition));

  CMsg* msg = helper_->OnFrontDisconnected(api_);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->GetType(), kMsgTradeDisconnected);
  delete msg;
  EXPECT_FALSE(Db().isAttached());
  EXPECT_FALSE(helper_->IsAnswerOpen(api_, akPosition));
  EXPECT_EQ(Rows<CPositionTable>(7), 0u);
  EXPECT_EQ(Rows<CInstrumentTable>(7), 1u) << "instrument rows stay for the process";

  // The rest of the cut answer after a reconnection is stored on its own
  // attachment, which it releases: none leaks.
  EXPECT_TRUE(helper_->SavePosition(api_, &p, false, true, false));
  EXPECT_EQ(Rows<CPositionTable>(7), 1u);
  EXPECT_FALSE(Db().isAttached());
}

TEST_F(Writers, RecordsThatAreNotStoredStillEndTheirAnswer) {
  Login(api_);
  CPositionTable zero;
  zero.m_strInstrumentId = "cu2501";
  EXPECT_FALSE(helper_->SavePosition(api_, &zero, true, true, true));
  EXPECT_FALSE(Db().isAttached());
  EXPECT_FALSE(helper_->SavePositionDetail(api_, nullptr, true, false));
  EXPECT_TRUE(Db().isAttached());
  EXPECT_FALSE(helper_->SavePositionDetail(api_, nullptr, false, true)) << "an empty last record";
  EXPECT_FALSE(Db().isAttached());
}

TEST_F(Writers, InstrumentAndAccountRowsAreRefreshedNotDuplicated) {
  Login(api_, "20250110");
  AddInstrument(api_, "cu2501");
  int firstId;
  {
    memdb::AttachScope a(Db());
    Cursor<CInstrumentTable> c(Db());
    ASSERT_TRUE(db_->GetDBCommon()->SelectInstrument(7, "cu2501", "shfe", c));
    firstId = c->m_nID;
  }
  WriterApi again(7, &info_);  // a reconnected adapter is a new object
  Login(&again, "20250113");
  AddInstrument(&again, "cu2501");
  EXPECT_EQ(Rows<CInstrumentTable>(7), 1u);
  EXPECT_EQ(Rows<CAccountDataTable>(7), 1u);
  memdb::AttachScope a(Db());
  Cursor<CInstrumentTable> c(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectInstrument(7, "cu2501", "shfe", c));
  EXPECT_EQ(c->m_nID, firstId);
  Cursor<CAccountDataTable> acc(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectAccountData(7, acc));
  EXPECT_EQ(acc->m_tradingDay, "20250113");
  EXPECT_EQ(acc->m_nApiData, reinterpret_cast<std::intptr_t>(&again));
}

TEST_F(Writers, RefusedSendRemovesExactlyTheRowsItsSaveInserted) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  Zelv::Dealcore::COrder close;
  close.m_nProviderId = 7;
  close.m_strInstrumentID = "cu2501";
  close.m_nOpenClose = '1';
  close.m_nSide = '1';
  close.m_nHedgeFlag = '1';
  close.m_nQty = 2;
  close.m_nID = 5;
  close.m_strOrigOrdId = "000000000005";
  CSavedOrderRows insert = helper_->SaveOrder(&close, false);
  CSavedOrderRows cancel = helper_->SaveOrder(&close, true);
  EXPECT_EQ(Rows<CInputOrderTable>(7), 2u);
  // The cancel of a close reserves no lots of its own: they are the close's.
  EXPECT_EQ(Rows<CPrepareForzen>(7), 1u);
  EXPECT_FALSE(cancel.m_refPrepareFrozen);
  helper_->RemoveOrderRows(cancel);  // a refused cancel
  EXPECT_EQ(Rows<CInputOrderTable>(7), 1u);
  EXPECT_EQ(Rows<CPrepareForzen>(7), 1u);
  helper_->RemoveOrderRows(insert);
  EXPECT_EQ(Rows<CInputOrderTable>(7), 0u);
  EXPECT_EQ(Rows<CPrepareForzen>(7), 0u);

  Zelv::Dealcore::COrder open = close;
  open.m_nOpenClose = '0';
  CSavedOrderRows rows = helper_->SaveOrder(&open, false);
  EXPECT_TRUE(rows.m_refInputOrder);
  EXPECT_FALSE(rows.m_refPrepareFrozen) << "an opening order reserves no lots";
}

TEST_F(Writers, OpeningTradeBuildsALinkedPosition) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  COrderTable o = Order("C1", '0', 2);
  delete helper_->OnRtnOrder(api_, &o);
  CTradeTable t = Trade("C1", 2);
  CMsg* report = helper_->OnRtnTrade(api_, &t);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(reinterpret_cast<Zelv::Dealcore::CExecutionReport*>(report->GetData())->m_nType,
            Zelv::Dealcore::ertAllTraded);
  delete report;

  memdb::AttachScope a(Db());
  Cursor<CPositionTable> pos(Db());
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, 7);
  ASSERT_EQ(pos.select(q), 1u);
  EXPECT_EQ(pos->m_nTotalPosition, 2);
  EXPECT_TRUE(pos->m_refAccountData) << "closes of the position need its account";
  ASSERT_EQ(pos->m_arrRefPositionDetail.size(), 1u);
  Cursor<CAccountDataTable> acc(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectAccountData(7, acc));
  EXPECT_EQ(acc->m_arrRefPosition.size(), 1u);
}

// A close fill that the book cannot place, all of it or a part, is said in
// the adapter's log line (message 92) with the instrument and the volume left
// unplaced; one it places in full says nothing. Every fill stays recorded.
TEST_F(Writers, ACloseTheBookCannotPlaceIsToldWithTheInstrumentAndTheVolume) {
  Login(api_);
  AddInstrument(api_, "cu2501");  // SHFE: a plain close takes earlier days' lots only
  CTradingAccountTable answer;
  ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  COrderTable o = Order("O1", '0', 3);
  delete helper_->OnRtnOrder(api_, &o);
  CTradeTable opened = Trade("O1", 3);
  opened.m_strTradingDay = "20250110";
  delete helper_->OnRtnTrade(api_, &opened);  // 3 of today's lots
  api_->Take(0);
  struct Case {
    const char* confirm;
    int offset, volume;
    int unplaced;  // 0: no line
    int left;      // today's lots after the fill
  } cases[] = {
      {"C1", '1', 1, 1, 3},  // a plain close finds no earlier lot
      {"C2", '3', 1, 0, 2},  // a close-today placed in full
      {"C3", '3', 3, 1, 0},  // a close-today places 2 of its 3
  };
  int key = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirm);
    COrderTable close = Order(c.confirm, '0', c.volume);
    close.m_nSide = '1';
    close.m_nOpenClose = c.offset;
    close.m_nSpecialKey = key++;
    delete helper_->OnRtnOrder(api_, &close);
    CTradeTable t = Trade(c.confirm, c.volume, c.offset);
    t.m_nSide = '1';
    t.m_strTradingDay = "20250110";
    delete helper_->OnRtnTrade(api_, &t);
    std::vector<CMsg*> logs = api_->Take(kMsgErrorLog);
    std::vector<std::string> lines;
    for (CMsg* m : logs) {
      lines.emplace_back(m->GetData());
      delete m;
    }
    ASSERT_EQ(lines.size(), c.unplaced > 0 ? 1u : 0u) << (lines.empty() ? "" : lines[0]);
    if (c.unplaced > 0) {
      EXPECT_EQ(lines[0].rfind("错误:1,成交回报没有找到相关的持仓明细,", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find("cu2501 平仓成交 " + std::to_string(c.unplaced) + " 手未能记入持仓"), std::string::npos)
          << lines[0];
    }
    memdb::AttachScope a(Db());
    Cursor<CPositionTable> pos(Db());
    Query<CPositionTable> q;
    q.eq(&CPositionTable::m_nProviderId, 7);
    EXPECT_EQ(pos.select(q), c.left > 0 ? 1u : 0u);
    if (c.left > 0) {
      EXPECT_EQ(pos->m_nTodayPosition, c.left);
    }
  }
  EXPECT_EQ(Rows<CTradeTable>(7), 1 + std::size(cases)) << "every fill is recorded";
}

TEST_F(Writers, TradeBeforeItsOrderIsKeptAndReportedWhenTheOrderComes) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  api_->Take(0);
  CTradeTable t = Trade("C9", 3);
  EXPECT_EQ(helper_->OnRtnTrade(api_, &t), nullptr);
  EXPECT_EQ(Rows<CTradeTable>(7), 1u) << "the fill is not lost";
  EXPECT_EQ(Rows<CPositionTable>(7), 1u) << "and the position has it";

  COrderTable o = Order("C9", '0', 3);
  CMsg* orderReport = helper_->OnRtnOrder(api_, &o);
  delete orderReport;  // all traded: the order return itself reports nothing new
  std::vector<CMsg*> reports = api_->Take(kMsgExecutionReport);
  ASSERT_EQ(reports.size(), 1u);
  auto* r = reinterpret_cast<Zelv::Dealcore::CExecutionReport*>(reports[0]->GetData());
  EXPECT_EQ(r->m_nType, Zelv::Dealcore::ertAllTraded);
  EXPECT_EQ(r->m_dTradeVolume, 3);
  for (CMsg* m : reports) delete m;
  memdb::AttachScope a(Db());
  Cursor<CTradeTable> tc(Db());
  Query<CTradeTable> q;
  q.eq(&CTradeTable::m_strConfirmId, std::string("C9"));
  ASSERT_EQ(tc.select(q), 1u);
  EXPECT_GE(tc->m_nOrderId, -1);
  Cursor<COrderTable> oc(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectOrderBySpecialKey(7, 41, oc));
  EXPECT_EQ(tc->m_nOrderId, oc->m_nID);
  EXPECT_DOUBLE_EQ(oc->m_dAvgPrice, 70000);
}

TEST_F(Writers, ALiveFillPaysItsFeeFromTheFundsAtOnce) {
  // The broker's funds answer (before the fills) and the account's rates:
  // cu by the lot, al by the traded value, zn with a rate that is no number
  // (not taken: its fill waits for a rate).
  Zelv::Dealcore::CDefaultCommissionProvider fees(2);
  api_->m_pCommissionProvider = &fees;
  Login(api_);
  AddInstrument(api_, "cu2501", true, false);
  AddInstrument(api_, "al2501", false, false);
  AddInstrument(api_, "zn2501", false, true);
  CTradingAccountTable answer;
  answer.m_dPreBalance = 1000000;
  answer.m_dStaticEquity = answer.m_dBalance = answer.m_dDynamicEquity = answer.m_dAvailable = 1000000;
  ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  struct Case {
    const char* symbol;
    double byVolume, byMoney;
    double fee;  // of 2 lots at 70000, multiplier 10
    bool stored;
  };
  const Case cases[] = {
      {"cu2501", 3, 0, 6, true},
      {"al2501", 0, 0.0001, 2 * 70000 * 10 * 0.0001, true},
      {"zn2501", NAN, 0, 0, false},
  };
  double paid = 0;
  int key = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    CCommissionRateTable rate;
    rate.m_strInstrumentId = std::string(c.symbol).substr(0, 2);
    rate.m_dBuyOpenRatioByVolume = c.byVolume;
    rate.m_dBuyOpenRatioByMoney = c.byMoney;
    ASSERT_EQ(helper_->SaveCommissionRate(api_, &rate), c.stored);
    const std::string confirm = std::string("F") + c.symbol;
    COrderTable o = Order(confirm, '0', 2);
    o.m_strInstrumentID = c.symbol;
    o.m_nSpecialKey = key++;
    delete helper_->OnRtnOrder(api_, &o);
    CTradeTable t = Trade(confirm, 2);
    t.m_strInstrumentID = c.symbol;
    delete helper_->OnRtnTrade(api_, &t);
    paid += c.fee;
    memdb::AttachScope attach(Db());
    Cursor<CTradeTable> trade(Db());
    Query<CTradeTable> q;
    q.eq(&CTradeTable::m_strConfirmId, confirm);
    ASSERT_EQ(trade.select(q), 1u);
    EXPECT_DOUBLE_EQ(trade->m_dCommission, c.fee);
    Cursor<CTradingAccountTable> funds(Db());
    Query<CTradingAccountTable> f;
    f.eq(&CTradingAccountTable::m_nProviderId, 7);
    ASSERT_EQ(funds.select(f), 1u);
    EXPECT_DOUBLE_EQ(funds->m_dUseCommission, paid);
    // The derived funds follow without waiting for the recalculation.
    EXPECT_DOUBLE_EQ(funds->m_dDynamicEquity, 1000000 + funds->m_dPositionProfit + funds->m_dFuturesCloseProfit - paid);
    EXPECT_DOUBLE_EQ(funds->m_dBalance, 1000000 + funds->m_dFuturesCloseProfit - paid);
  }
}

// A close pays the fee of the lots it takes, by the close rule of the
// instrument's exchange: today's lots at the close-today rate, earlier
// days' at the close rate, whatever the offset flag; a fill that takes both
// pays each its own. Each instrument holds 2 earlier days' and 2 of today's
// long lots.
TEST_F(Writers, ACloseIsChargedByTheLotsItTakes) {
  Zelv::Dealcore::CDefaultCommissionProvider fees(2);
  api_->m_pCommissionProvider = &fees;
  Login(api_);
  struct Case {
    const char* symbol;
    const char* exchange;
    int offset, volume;
    double fee;  // close 1 a lot, close today 10 a lot
  } cases[] = {
      {"IF2501", "CFFEX", '1', 3, 2 * 10 + 1 * 1},  // today's first
      {"m2501", "DCE", '1', 3, 2 * 1 + 1 * 10},     // earlier days' first
      {"SR501", "CZCE", '1', 4, 2 * 1 + 2 * 10},
      {"rb2501", "SHFE", '1', 2, 2 * 1},            // earlier days' only
      {"ag2501", "SHFE", '3', 1, 10},
      {"c2501", "DCE", '4', 2, 2 * 1},
      {"au2501", "SHFE", '3', 3, 3 * 10},  // 2 of today's to place: all of it at the close-today rate
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    AddInstrument(api_, cases[i].symbol, i == 0, i + 1 == std::size(cases), cases[i].exchange);
  CTradingAccountTable answer;
  answer.m_dPreBalance = answer.m_dBalance = answer.m_dAvailable = 1000000;
  ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    CCommissionRateTable rate;
    rate.m_strInstrumentId = c.symbol;
    rate.m_strExchangeId = c.exchange;
    rate.m_dBuyOpenRatioByVolume = 0.5;
    rate.m_dBuyCloseRatioByVolume = 1;
    rate.m_dBuyCloseTodayRatioByVolume = 10;
    ASSERT_TRUE(helper_->SaveCommissionRate(api_, &rate));
    const std::string s = c.symbol;
    EXPECT_DOUBLE_EQ(Fill(s, s + "-e", '0', '0', 2, "20250109"), 2 * 0.5);
    EXPECT_DOUBLE_EQ(Fill(s, s + "-t", '0', '0', 2, "20250110"), 2 * 0.5);
    EXPECT_DOUBLE_EQ(Fill(s, s + "-c", '1', c.offset, c.volume, "20250110"), c.fee);
  }
}

// Fills and orders that come before their instrument's commission rate (a
// first login without a rate cache) are priced when the rate comes: a close
// by the lots its walk took, a fill of the trade query in its row only (the
// broker's funds answer counts its fee), and the funds follow.
TEST_F(Writers, FillsAndOrdersBeforeTheirRateArePricedWhenItComes) {
  Zelv::Dealcore::CDefaultCommissionProvider fees(2);
  api_->m_pCommissionProvider = &fees;
  Login(api_);
  AddInstrument(api_, "IF2501", true, true, "CFFEX");  // a plain close takes today's lots first
  CTradeTable queried = Trade("Q1", 1);
  queried.m_strInstrumentID = "IF2501";
  ASSERT_TRUE(helper_->SaveTradeRecord(api_, &queried, true, true));
  FundsAnswer(1000000, 0.5);
  EXPECT_EQ(Fill("IF2501", "O1", '0', '0', 2, "20250110"), 0) << "no rate yet";
  FundsAnswer(1000000, 1.5);  // the broker counts the open's fee
  EXPECT_EQ(Fill("IF2501", "C1", '1', '1', 1, "20250110"), 0);
  COrderTable resting = Order("R1", '3', 3);
  resting.m_strInstrumentID = "IF2501";
  resting.m_LeavesQty = 3;
  resting.m_nSpecialKey = nextKey_++;
  delete helper_->OnRtnOrder(api_, &resting);
  EXPECT_EQ(FundsOf(7).m_dFrozenCommission, 0);

  CCommissionRateTable rate;
  rate.m_strInstrumentId = "IF";
  rate.m_dBuyOpenRatioByVolume = 0.5;
  rate.m_dBuyCloseRatioByVolume = 1;
  rate.m_dBuyCloseTodayRatioByVolume = 10;
  ASSERT_TRUE(helper_->SaveCommissionRate(api_, &rate));
  EXPECT_DOUBLE_EQ(TradeFee("O1"), 2 * 0.5);
  EXPECT_DOUBLE_EQ(TradeFee("C1"), 10) << "the close took a lot of today's";
  EXPECT_DOUBLE_EQ(TradeFee("Q1"), 0.5);
  const CTradingAccountTable f = FundsOf(7);
  EXPECT_DOUBLE_EQ(f.m_dUseCommission, 1.5 + 10) << "the open's fee is paid once";
  EXPECT_DOUBLE_EQ(f.m_dFrozenCommission, 3 * 0.5);
  EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - 11.5 - 1.5);
  // Priced once: a rate stored again pays nothing more.
  ASSERT_TRUE(helper_->SaveCommissionRate(api_, &rate));
  EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseCommission, 11.5);
}

// A margin or commission rate quoted for a product applies to the product's
// instruments, but not to one that holds a rate of its own; a margin rate's
// arrival margins the lots it prices at once (earlier days' lots at their
// last settlement price, no quote needed) and the funds follow.
TEST_F(Writers, AProductsRatesPriceItsInstrumentsAndAMarginRateTheirLotsAtOnce) {
  Login(api_);
  AddInstrument(api_, "IF2507", true, false, "CFFEX");
  AddInstrument(api_, "IF2508", false, false, "CFFEX");
  AddInstrument(api_, "IC2507", false, true, "CFFEX");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("IF2507", 3950, 0));
  FundsAnswer(1000000);
  auto ratio = [&](const char* symbol) {
    Zelv::Dealcore::CInstrument i;
    memdb::AttachScope attach(Db());
    EXPECT_TRUE(db_->GetDBCommon()->GetInstrumentBySymbol(7, symbol, i));
    const double margin = i.GetMarginRate() ? i.GetMarginRate()->m_dLongMarginRatioByMoney : -1.0;
    const double fee = i.GetCommissionRate() ? i.GetCommissionRate()->m_dBuyOpenRatioByMoney : -1.0;
    EXPECT_EQ(fee, margin) << symbol << " takes its commission rate as its margin rate";
    return margin;
  };
  auto store = [&](const char* id, double r) {
    CMarginRateTable rate;
    rate.m_strInstrumentId = id;
    rate.m_nHedgeFlag = '1';
    rate.m_dLongMarginRatioByMoney = rate.m_dShortMarginRatioByMoney = r;
    CCommissionRateTable fee;
    fee.m_strInstrumentId = id;
    fee.m_dBuyOpenRatioByMoney = r;
    const bool feeStored = helper_->SaveCommissionRate(api_, &fee);
    EXPECT_EQ(helper_->SaveMarginRate(api_, &rate), feeStored);
    return feeStored;
  };
  struct Step {
    const char* id;
    double ratio;
    double if07, if08, ic07;  // each instrument's long ratio after it (-1: none)
  } steps[] = {
      {"IF", 0.12, 0.12, 0.12, -1},
      {"IF2508", 0.2, 0.12, 0.2, -1},
      {"IF", 0.15, 0.15, 0.2, -1},  // the instrument's own rate stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.id << " " << s.ratio);
    ASSERT_TRUE(store(s.id, s.ratio));
    EXPECT_DOUBLE_EQ(ratio("IF2507"), s.if07);
    EXPECT_DOUBLE_EQ(ratio("IF2508"), s.if08);
    EXPECT_DOUBLE_EQ(ratio("IC2507"), s.ic07);
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_DOUBLE_EQ(f.m_dUseMargin, 3950 * 2 * 10 * s.if07);
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - f.m_dUseMargin);
  }
  EXPECT_FALSE(store("IH", 0.1)) << "a product without instruments prices nothing";
}

// A fill's lots are valued from the last price as the fill comes, without
// waiting for the next quote: the position profit and the margin of the
// funds follow an open and a close.
TEST_F(Writers, AFillsLotsAreValuedFromTheLastPriceAtOnce) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  FundsAnswer(1000000);
  MarginRate("cu2501", 0.1);
  Quote("cu2501", 70010);
  struct Step {
    const char* confirm;
    int side, offset;
    double price;
    int held;  // today's long lots after it
    double closeProfit;
  } steps[] = {
      {"O1", '0', '0', 70000, 2, 0},
      {"C1", '1', '3', 70005, 1, (70005 - 70000) * 10},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.confirm);
    Fill("cu2501", s.confirm, s.side, s.offset, 1 + (s.offset == '0'), "20250110", s.price);
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_DOUBLE_EQ(f.m_dPositionProfit, (70010 - 70000) * s.held * 10);
    EXPECT_DOUBLE_EQ(f.m_dUseMargin, 70010 * s.held * 10 * 0.1);
    EXPECT_DOUBLE_EQ(f.m_dFuturesCloseProfit, s.closeProfit);
    EXPECT_DOUBLE_EQ(f.m_dDynamicEquity, 1000000 + f.m_dPositionProfit + s.closeProfit);
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 + f.m_dPositionProfit + s.closeProfit - f.m_dUseMargin);
  }
}

// The lots the broker gave keep its margin through the recalculation until
// their instrument's margin rate comes; a lot opened before the rate weighs
// what its position's lots weigh a lot, and is margined by the rate when it
// comes; the funds' margin is the positions' at every step.
TEST_F(Writers, LotsKeepTheBrokersMarginUntilTheRateAndLotsOpenedBeforeItAreMarginedWhenItComes) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));  // at 0.10
  FundsAnswer(1000000, 0, 14000);
  ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70100, 70000));
  Fill("cu2501", "O1", '0', '0', 1, "20250110", 70050);

  db_->RecalcAccounts();
  EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 21000) << "the broker's lots keep its margin, the new lot weighs one of them";
  ASSERT_TRUE(SaveMarginRate(0.12, 0.12));
  const double book = 70000 * 2 * 10 * 0.12 + 70100 * 1 * 10 * 0.12;
  for (const char* step : {"the rate came", "a recalculation after it"}) {
    SCOPED_TRACE(step);
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_DOUBLE_EQ(f.m_dUseMargin, book);
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 + f.m_dPositionProfit - book);
    db_->RecalcAccounts();
  }
}

// Once a margin rate came, the funds' margin is the sum of the positions',
// whatever the broker's figure for the account was (here below its lots':
// a one-sided margin).
TEST_F(Writers, AMarginRateLeavesTheFundsMarginTheSumOfThePositions) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));
  FundsAnswer(1000000, 0, 12000);
  ASSERT_TRUE(SaveMarginRate(0.12, 0.12));
  EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70000 * 2 * 10 * 0.12);
}

// A broker's margin of a lot or a position that is no number counts as none:
// the recalculation keeps it, so it must not be one.
TEST_F(Writers, ABrokersMarginThatIsNoNumberCountsAsNone) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  auto margins = [&] {
    memdb::AttachScope attach(Db());
    Cursor<CPositionTable> p(Db());
    Cursor<CPositionDetailTable> d(Db());
    Query<CPositionTable> positions;
    positions.eq(&CPositionTable::m_nProviderId, 7);
    Query<CPositionDetailTable> lots;
    lots.eq(&CPositionDetailTable::m_nProviderId, 7);
    EXPECT_EQ(p.select(positions), 1u);
    EXPECT_EQ(d.select(lots), 1u);
    return std::vector<double>{p.isEmpty() ? -1 : p->m_dMargin, d.isEmpty() ? -1 : d->m_dMargin,
                               FundsOf(7).m_dUseMargin};
  };
  for (double bad : kNoNumbers) {
    SCOPED_TRACE(bad);
    ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, bad));
    FundsAnswer(1000000);
    EXPECT_EQ(margins(), (std::vector<double>{0, 0, 0})) << "as stored";
    db_->RecalcAccounts();
    EXPECT_EQ(margins(), (std::vector<double>{0, 0, 0})) << "after a recalculation";
  }
}

// Every figure of the funds, in the record's order.
std::vector<double> FundsFigures(const Zelv::Dealcore::CTradingAccount& f) {
  return {f.m_dFuturesCloseProfit, f.m_dOptionsCloseProfit, f.m_dUseCommission, f.m_dUseMargin, f.m_dPremium,
          f.m_dCredit, f.m_dDeposit, f.m_dFrozenCash, f.m_dFrozenCommission, f.m_dFrozenMargin, f.m_dFrozenPremium,
          f.m_dInterest, f.m_dInterestBase, f.m_dMortgage, f.m_dPositionProfit, f.m_dFloatProfit, f.m_dPreBalance,
          f.m_dPreCredit, f.m_dPreMortgage, f.m_dWithdraw, f.m_dWithdrawQuota, f.m_dOptionsMarketValue, f.m_dBalance,
          f.m_dCloseProfit, f.m_dStaticEquity, f.m_dDynamicEquity, f.m_dAvailable, f.m_dRisk};
}

// The broker's hostile figures: none is one a sum of the book can hold,
// but -1 is a sound figure where money may be negative (a profit, a
// premium), and stays there.
struct HostileFigure {
  double value;
  double asSigned;  // what a figure that may be negative keeps of it
};
const HostileFigure kHostile[] = {
    {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    {-std::numeric_limits<double>::infinity(), 0}, {1.7e308, 0}, {-1, -1}, {1e16, 0},
};

class BrokersFigures : public Writers {
 protected:
  // Every funds figure a number, at the step named.
  void ExpectFundsFinite(const char* step) {
    const std::vector<double> figures = FundsFigures(FundsOf(7));
    for (std::size_t i = 0; i < figures.size(); ++i)
      EXPECT_TRUE(std::isfinite(figures[i])) << step << ": figure " << i << " is " << figures[i];
  }
};

// A funds answer whose figures are all hostile but its pre-balance: each
// counts as absent (a margin is the positions', the derived figures are
// worked from the others), and the funds are numbers.
TEST_F(BrokersFigures, AFundsAnswersFiguresNoSumCanHoldCountAsAbsent) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));
  for (const HostileFigure& bad : kHostile) {
    SCOPED_TRACE(bad.value);
    CTradingAccountTable answer;
    for (double* v : {&answer.m_dFuturesCloseProfit, &answer.m_dOptionsCloseProfit, &answer.m_dUseCommission,
                      &answer.m_dUseMargin, &answer.m_dPremium, &answer.m_dCredit, &answer.m_dDeposit,
                      &answer.m_dFrozenCash, &answer.m_dFrozenCommission, &answer.m_dFrozenMargin,
                      &answer.m_dFrozenPremium, &answer.m_dInterest, &answer.m_dInterestBase, &answer.m_dMortgage,
                      &answer.m_dPositionProfit, &answer.m_dFloatProfit, &answer.m_dPreCredit,
                      &answer.m_dPreMortgage, &answer.m_dWithdraw, &answer.m_dWithdrawQuota,
                      &answer.m_dOptionsMarketValue, &answer.m_dBalance, &answer.m_dCloseProfit,
                      &answer.m_dStaticEquity, &answer.m_dDynamicEquity, &answer.m_dAvailable, &answer.m_dRisk})
      *v = bad.value;
    answer.m_dPreBalance = 1000000;
    ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
    EXPECT_EQ(LinesWith("资金 的数值不可用").size(), 1u);
    ExpectFundsFinite("the answer");
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_EQ(f.m_dUseMargin, 14000) << "the positions' margin";
    EXPECT_EQ(f.m_dFrozenMargin, 0) << "no working order freezes any";
    EXPECT_EQ(f.m_dFuturesCloseProfit, bad.asSigned);
    // Available: the pre-balance less the margin, with the premium, the
    // position profit and the close profit that may be negative.
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - 14000 + 3 * bad.asSigned);
    db_->RecalcAccounts();
    ExpectFundsFinite("a recalculation");
  }
}

// A position answered without its lots whose cost and margin are hostile:
// its lot of today opens at the position's open cost, a close of it books a
// sound profit, a new lot and the rate's margin leave every funds figure a
// number, and the recalculation marks them all from the prices.
TEST_F(BrokersFigures, APositionsFiguresNoSumCanHoldCountAsAbsent) {
  for (const HostileFigure& bad : kHostile) {
    SCOPED_TRACE(bad.value);
    Anew();
    CPositionTable pos;
    pos.m_strInstrumentId = "cu2501";
    pos.m_nLongShort = '2';
    pos.m_nHedgeFlag = '1';
    pos.m_nTodayPosition = pos.m_nTotalPosition = 2;
    pos.m_dPositionCost = pos.m_dMargin = pos.m_dCommission = bad.value;
    pos.m_dOpenCost = 70000.0 * 2 * 10;
    pos.m_dLastSettlementPrice = 69900;
    pos.m_strPositionDate = "20250110";
    ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, true));
    EXPECT_EQ(LinesWith("持仓 cu2501 的数值不可用").size(), 1u);
    {
      memdb::AttachScope attach(Db());
      Cursor<CPositionDetailTable> lot(Db());
      Query<CPositionDetailTable> q;
      q.eq(&CPositionDetailTable::m_nProviderId, 7);
      ASSERT_EQ(lot.select(q), 1u);
      EXPECT_EQ(lot->m_dOpenPrice, 70000) << "the open cost's price";
      EXPECT_EQ(lot->m_dMargin, 0) << "no broker's margin";
    }
    ExpectFundsFinite("the position");
    Fill("cu2501", "C1", '1', '3', 1, "20250110", 70100);
    ExpectFundsFinite("a close of today's lot");
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dFuturesCloseProfit, (70100 - 70000) * 10);
    Fill("cu2501", "O1", '0', '0', 1, "20250110", 70050);
    ExpectFundsFinite("a new lot");
    MarginRate("cu2501", 0.1);
    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70200));
    db_->RecalcAccounts();
    ExpectFundsFinite("the rate and a quote");
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_DOUBLE_EQ(f.m_dUseMargin, 70200 * 2 * 10 * 0.1);
    EXPECT_DOUBLE_EQ(f.m_dPositionProfit, (70200 - 70000) * 10 + (70200 - 70050) * 10);
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - f.m_dUseMargin + f.m_dPositionProfit + (70100 - 70000) * 10);
  }
}

// Lots answered with hostile prices and money: a lot without an open price
// is marked from its last settlement, and without either it is marked from
// no price (its profit stays, its closes book none).
TEST_F(BrokersFigures, ALotsFiguresNoSumCanHoldCountAsAbsent) {
  for (const HostileFigure& bad : kHostile) {
    SCOPED_TRACE(bad.value);
    Anew();
    MarginRate("cu2501", 0.1);
    struct Lot {
      const char* trade;
      double settlement;
    } lots[] = {{"L1", 69900}, {"L2", bad.value}};
    for (const Lot& l : lots) {
      CPositionDetailTable lot;
      lot.m_strInstrumentId = "cu2501";
      lot.m_nLongShort = '2';
      lot.m_nHedgeFlag = '1';
      lot.m_strTransactDate = lot.m_strTradingDay = "20250110";
      lot.m_strTradeID = l.trade;
      lot.m_dVolume = lot.m_nOpenVolume = 1;
      lot.m_dOpenPrice = lot.m_dOpenAmount = lot.m_dMargin = lot.m_dPositionProfitByDate = bad.value;
      lot.m_dLastSettlementPrice = l.settlement;
      ASSERT_TRUE(helper_->SavePositionDetail(api_, &lot, &l == &lots[0], &l == &lots[1]));
    }
    CPositionTable pos;
    pos.m_strInstrumentId = "cu2501";
    pos.m_nLongShort = '2';
    pos.m_nHedgeFlag = '1';
    pos.m_nTodayPosition = pos.m_nTotalPosition = 2;
    ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, false));
    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70000));
    db_->RecalcAccounts();
    ExpectFundsFinite("the lots");
    // Both lots are margined at the last price; the first is marked from
    // its settlement, the second keeps the profit it was answered with.
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dPositionProfit, (70000 - 69900) * 10 + bad.asSigned);
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70000 * 2 * 10 * 0.1);
    Fill("cu2501", "C1", '1', '3', 2, "20250110", 70100);
    ExpectFundsFinite("a close of both");
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dFuturesCloseProfit, (70100 - 69900) * 10) << "the lot without a price books none";
  }
}

// An instrument whose multiplier is hostile has none: its lots keep the
// broker's margin when its rate comes, and the funds are numbers.
TEST_F(BrokersFigures, AMultiplierNoSumCanHoldCountsAsAbsent) {
  for (const HostileFigure& bad : kHostile) {
    SCOPED_TRACE(bad.value);
    TearDown();
    SetUp();
    Login(api_);
    CInstrumentTable i;
    i.m_strSymbol = "cu2501";
    i.m_strExchangeID = "shfe";
    i.m_strProduct = "cu";
    i.m_nType = '1';
    i.m_dFactor = bad.value;
    ASSERT_TRUE(helper_->SaveInstrument(api_, &i, true, true));
    EXPECT_EQ(LinesWith("合约 cu2501 的数值不可用").size(), 1u);
    ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));
    FundsAnswer(1000000, 0, 14000);
    MarginRate("cu2501", 0.1);
    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70100, 70000));
    db_->RecalcAccounts();
    ExpectFundsFinite("the rate and a quote");
    EXPECT_EQ(FundsOf(7).m_dUseMargin, 14000);
    EXPECT_EQ(FundsOf(7).m_dPositionProfit, 0);
  }
}

// A fill whose price is no price (0, no number, beyond the bound; a
// negative one is a price, a spread's) is taken at its order's price, else
// at the instrument's last price, with a log line: its lot opens at that
// price, the close of it books the profit from there, and the funds are
// numbers all along.
TEST_F(BrokersFigures, AFillsPriceNoSumCanHoldCountsAsAbsent) {
  std::vector<double> prices = {0.0};
  for (const HostileFigure& bad : kHostile)
    if (bad.asSigned == 0) prices.push_back(bad.value);
  for (double bad : prices) {
    for (const double orderPrice : {69990.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << bad << " order at " << orderPrice);
      Anew();
      MarginRate("cu2501", 0.1);
      ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70000));
      COrderTable o = Order("O1", '0', 2);
      o.m_dPrice = orderPrice;
      delete helper_->OnRtnOrder(api_, &o);
      CTradeTable t = Trade("O1", 2);
      t.m_dPrice = bad;
      t.m_strTradingDay = "20250110";
      delete helper_->OnRtnTrade(api_, &t);
      EXPECT_EQ(LinesWith("的数值不可用").size(), 1u);
      const double taken = orderPrice > 0 ? orderPrice : 70000;
      ExpectFundsFinite("the open");
      EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70000 * 2 * 10 * 0.1);
      Fill("cu2501", "C1", '1', '3', 2, "20250110", 70100);
      ExpectFundsFinite("its close");
      EXPECT_DOUBLE_EQ(FundsOf(7).m_dFuturesCloseProfit, (70100 - taken) * 2 * 10);
    }
  }
}

// A quote without a usable last price (0, no number, the largest double or
// near it) after good ones marks no lot: each keeps its margin and its profit by
// date, and the funds stay; a margin rate that comes meanwhile margins a
// lot at the price it was marked at; a lot opened meanwhile, which no usable
// price has marked, weighs its open price; the next good tick marks them all.
TEST_F(Writers, AQuoteWithoutAUsableLastPriceMovesNoMargin) {
  for (double bad : {0.0, std::numeric_limits<double>::quiet_NaN(), DBL_MAX, 1.7e308}) {
    SCOPED_TRACE(bad);
    Anew();
    MarginRate("cu2501", 0.1);
    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70000));
    Fill("cu2501", "O1", '0', '0', 2, "20250110", 69990);
    // The lots' margins and profits by date by trade, and the funds'.
    auto money = [&] {
      memdb::AttachScope attach(Db());
      Cursor<CPositionDetailTable> lot(Db());
      Query<CPositionDetailTable> q;
      q.eq(&CPositionDetailTable::m_nProviderId, 7);
      std::map<std::string, std::pair<double, double>> lots;
      if (lot.select(q) > 0) {
        do {
          lots[lot->m_strTradeID] = {lot->m_dMargin, lot->m_dPositionProfitByDate};
        } while (lot.next());
      }
      const CTradingAccountTable f = FundsOf(7);
      return std::make_pair(lots, std::vector<double>{f.m_dUseMargin, f.m_dPositionProfit, f.m_dAvailable});
    };
    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70010));
    db_->RecalcAccounts();
    const auto good = money();
    ASSERT_EQ(good.first.size(), 1u);
    EXPECT_DOUBLE_EQ(good.second[0], 70010 * 2 * 10 * 0.1);
    EXPECT_DOUBLE_EQ(good.second[1], (70010 - 69990) * 2 * 10);

    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", bad));
    db_->RecalcAccounts();
    EXPECT_EQ(money(), good) << "the bad tick";
    ASSERT_TRUE(SaveMarginRate(0.12, 0.12));
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70010 * 2 * 10 * 0.12) << "a rate during the bad tick";
    // A close of one of the two lots takes its share of their profit.
    Fill("cu2501", "C1", '1', '3', 1, "20250110", 70015);
    db_->RecalcAccounts();
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70010 * 10 * 0.12) << "a close during the bad tick";
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dPositionProfit, (70010 - 69990) * 10);
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dFuturesCloseProfit, (70015 - 69990) * 10);
    Fill("cu2501", "O2", '0', '0', 1, "20250110", 70005);
    db_->RecalcAccounts();
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70010 * 10 * 0.12 + 70005 * 10 * 0.12) << "a lot opened meanwhile";
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dPositionProfit, (70010 - 69990) * 10);

    ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70020));
    db_->RecalcAccounts();
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 70020 * 2 * 10 * 0.12) << "the next good tick";
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dPositionProfit, (70020 - 69990) * 10 + (70020 - 70005) * 10);
  }
}

// A margin or commission rate value that is no number (DBL_MAX, NaN, an
// infinity: the vendors' "no value") or negative counts as absent: it keeps
// what the instrument had, a record with nothing else is not taken, and the
// funds' margin stays the sum of the positions' at every step.
TEST_F(Writers, RateValuesThatAreNoNumberOrNegativeCountAsAbsent) {
  Zelv::Dealcore::CDefaultCommissionProvider calc(2);
  api_->m_pCommissionProvider = &calc;
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));
  FundsAnswer(1000000, 0, 14000);
  auto fee = [&](double openByVolume, double closeByVolume) {
    CCommissionRateTable r;
    r.m_strInstrumentId = "cu";
    r.m_dBuyOpenRatioByVolume = openByVolume;
    r.m_dBuyCloseRatioByVolume = closeByVolume;
    return helper_->SaveCommissionRate(api_, &r);
  };
  auto ratios = [&] {
    Zelv::Dealcore::CInstrument i;
    memdb::AttachScope attach(Db());
    EXPECT_TRUE(db_->GetDBCommon()->GetInstrumentBySymbol(7, "cu2501", i));
    const auto* m = i.GetMarginRate();
    const auto* c = i.GetCommissionRate();
    return std::vector<double>{m ? m->m_dLongMarginRatioByMoney : -1, m ? m->m_dShortMarginRatioByMoney : -1,
                               c ? c->m_dBuyOpenRatioByVolume : -1, c ? c->m_dBuyCloseRatioByVolume : -1};
  };
  // The position's margin is `want` and the funds' the positions' sum.
  auto margined = [&](double want) {
    memdb::AttachScope attach(Db());
    Cursor<CPositionTable> p(Db());
    Query<CPositionTable> byProvider;
    byProvider.eq(&CPositionTable::m_nProviderId, 7);
    ASSERT_EQ(p.select(byProvider), 1u);
    EXPECT_DOUBLE_EQ(p->m_dMargin, want);
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_DOUBLE_EQ(f.m_dUseMargin, p->m_dMargin);
    EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - f.m_dUseCommission - p->m_dMargin);
  };

  // Without a rate: a record of nothing usable is none.
  for (double bad : kNoNumbers) {
    SCOPED_TRACE(testing::Message() << "no rate yet, then " << bad);
    EXPECT_FALSE(SaveMarginRate(bad, 0));
    EXPECT_FALSE(fee(bad, 0));
    EXPECT_EQ(Rows<CMarginRateTable>(7), 0u);
    EXPECT_EQ(Rows<CCommissionRateTable>(7), 0u);
    margined(14000);
  }
  double good = 0.10, paid = 0;
  ASSERT_TRUE(SaveMarginRate(good, good));
  ASSERT_TRUE(fee(2, 2));
  margined(70000 * 2 * 10 * good);
  int n = 0;
  for (double bad : kNoNumbers) {
    SCOPED_TRACE(testing::Message() << "a rate of " << bad);
    const std::vector<double> before = ratios();
    // Nothing usable: not taken, the rates stay.
    EXPECT_FALSE(SaveMarginRate(bad, bad));
    EXPECT_FALSE(fee(bad, bad));
    EXPECT_EQ(ratios(), before);
    margined(70000 * (2 + n) * 10 * good);  // with the lots filled today
    // A usable value beside it: taken, the bad one keeps what was there.
    ASSERT_TRUE(SaveMarginRate(bad, 0.3));
    ASSERT_TRUE(fee(bad, 3));
    EXPECT_EQ(ratios(), (std::vector<double>{before[0], 0.3, before[2], 3}));
    margined(70000 * (2 + n) * 10 * good);  // with the lots filled today
    const double lotFee = Fill("cu2501", "B" + std::to_string(n++), '0', '0', 1, "20250110");
    EXPECT_DOUBLE_EQ(lotFee, before[2]) << "the open's fee by the rate it had";
    paid += lotFee;
    // The good rate that follows.
    good += 0.01;
    ASSERT_TRUE(SaveMarginRate(good, good));
    ASSERT_TRUE(fee(2 + n, 2));
    margined(70000 * (2 + n) * 10 * good);  // with the lots filled today
    EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseCommission, paid);
  }
}

// A fill leaves the funds' margin the sum of the positions', as a rate's
// arrival does, whatever figure the funds held before it (here the funds
// answer's, below what the broker's lots weigh).
TEST_F(Writers, AFillLeavesTheFundsMarginThePositionsSum) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));
  FundsAnswer(1000000, 0, 9000);
  ASSERT_NO_FATAL_FAILURE(Quote("cu2501", 70010));
  ASSERT_GE(Fill("cu2501", "B1", '0', '0', 1, "20250110"), 0);
  memdb::AttachScope attach(Db());
  Cursor<CPositionTable> p(Db());
  Query<CPositionTable> byProvider;
  byProvider.eq(&CPositionTable::m_nProviderId, 7);
  ASSERT_EQ(p.select(byProvider), 1u);
  EXPECT_EQ(p->m_nTotalPosition, 3);
  EXPECT_DOUBLE_EQ(p->m_dMargin, 21000) << "no rate yet: the broker's lots keep theirs, the new one weighs one of them";
  EXPECT_DOUBLE_EQ(FundsOf(7).m_dUseMargin, 21000);
}

// The rates of the instruments with lots or working orders are asked first
// (both kinds, commission before margin), then the others'; each once, and
// one whose rate the cache answered is not asked. The working orders of the
// login's order answer go before the lots (both rates of each, the last
// answered first), as one that works from a return does.
TEST_F(Writers, TheRatesOfInstrumentsWithLotsOrWorkingOrdersAreAskedFirst) {
  Login(api_);
  const char* symbols[] = {"ag2506", "al2501", "cu2501", "ni2501", "zn2501"};
  for (std::size_t i = 0; i < std::size(symbols); ++i)
    AddInstrument(api_, symbols[i], i == 0, i + 1 == std::size(symbols));
  CPositionDetailTable lot;
  lot.m_strInstrumentId = "zn2501";
  lot.m_nLongShort = '2';
  lot.m_nHedgeFlag = '1';
  lot.m_strTransactDate = "20250109";
  lot.m_dVolume = lot.m_nOpenVolume = 1;
  ASSERT_TRUE(helper_->SavePositionDetail(api_, &lot, true, true));
  CPositionTable pos;
  pos.m_strInstrumentId = "ni2501";
  pos.m_nLongShort = '3';
  pos.m_nHedgeFlag = '1';
  pos.m_nYdPosition = pos.m_nTotalPosition = 1;
  ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, false));
  COrderTable working = Order("W1", '3', 1);
  COrderTable workingToo = Order("W2", '1', 2);
  workingToo.m_strInstrumentID = "al2501";
  workingToo.m_nSpecialKey = 43;
  COrderTable done = Order("D1", '0', 1);
  done.m_strInstrumentID = "ag2506";
  done.m_nSpecialKey = 42;
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &working, true, false));  // cu2501
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &workingToo, false, false));
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &done, false, true));
  api_->DelQueryMargin("ni2501", '1');  // as a cached rate answers it
  while (api_->QueryNextRate()) {
  }
  EXPECT_EQ(api_->rateQueries,
            (std::vector<std::string>{"commission al2501", "commission cu2501", "margin al2501", "margin cu2501",
                                      "commission ni2501", "commission zn2501", "margin zn2501", "commission ag2506",
                                      "margin ag2506"}));
}

// An instrument with a fill or a working order from a return before its
// rates is asked before every other (both rates, the latest first), before
// the instruments with lots; an order that no longer works asks nothing
// next.
TEST_F(Writers, AnInstrumentWithAFillOrAWorkingOrderBeforeItsRatesIsAskedBeforeTheOthers) {
  Login(api_);
  const char* symbols[] = {"ag2506", "al2501", "cu2501", "ni2501", "zn2501"};
  for (std::size_t i = 0; i < std::size(symbols); ++i)
    AddInstrument(api_, symbols[i], i == 0, i + 1 == std::size(symbols));
  CPositionTable pos;
  pos.m_strInstrumentId = "zn2501";
  pos.m_nLongShort = '2';
  pos.m_nHedgeFlag = '1';
  pos.m_nYdPosition = pos.m_nTotalPosition = 1;
  ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, false));
  COrderTable working = Order("W1", Zelv::Dealcore::osNoTradeQueueing, 1);  // cu2501
  working.m_LeavesQty = 1;
  delete helper_->OnRtnOrder(api_, &working);
  ASSERT_GE(Fill("al2501", "F1", '0', '0', 1, "20250110"), 0);
  COrderTable done = Order("D1", Zelv::Dealcore::osCanceled, 1);
  done.m_strInstrumentID = "ni2501";
  done.m_nSpecialKey = 77;
  delete helper_->OnRtnOrder(api_, &done);
  while (api_->QueryNextRate()) {
  }
  EXPECT_EQ(api_->rateQueries,
            (std::vector<std::string>{"commission al2501", "commission cu2501", "margin al2501", "margin cu2501",
                                      "commission ni2501", "commission zn2501", "margin ni2501", "margin zn2501",
                                      "commission ag2506", "margin ag2506"}));
}

// Until its instrument's margin rate comes, a working open freezes the
// broker's margin of a lot of the position it adds to, for the lots it has
// left (the available funds are never above the broker's by its margin);
// the rate then prices it.
TEST_F(Writers, AWorkingOpenBeforeItsMarginRateFreezesTheBrokersMarginOfALotOfItsPosition) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  ASSERT_NO_FATAL_FAILURE(BrokersLots("cu2501", 70000, 14000));  // 7,000 a lot
  FundsAnswer(1000000, 0, 14000);
  COrderTable open = Order("R1", Zelv::Dealcore::osNoTradeQueueing, 3);
  open.m_dPrice = 70100;
  struct Step {
    const char* what;
    int status, leaves;
    bool rate;
    double frozen;
  } steps[] = {
      {"resting, 3 left", Zelv::Dealcore::osNoTradeQueueing, 3, false, 3 * 7000},
      {"filled in part, 2 left", Zelv::Dealcore::osPartTradedQueueing, 2, false, 2 * 7000},
      {"the margin rate came", Zelv::Dealcore::osPartTradedQueueing, 2, true, 0.012 * 70100 * 10 * 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.rate) {
      MarginRate("cu2501", 0.012);
    } else {
      open.m_nStatus = s.status;
      open.m_LeavesQty = s.leaves;
      open.m_CumQty = 3 - s.leaves;
      delete helper_->OnRtnOrder(api_, &open);
    }
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_NEAR(f.m_dFrozenMargin, s.frozen, 1e-6);
    EXPECT_NEAR(f.m_dAvailable, 1000000 - f.m_dUseMargin - s.frozen, 1e-6);
  }
}

// The working orders of the login's answer whose instruments have no rate
// yet freeze what the broker's funds answer counts beyond the orders the
// book prices (an open alone takes all the margin left; the fee left is
// shared by value), per lot as they fill; each rate then prices its own.
TEST_F(Writers, TheFundsAnswerFreezesForOrdersWithoutRatesWhatTheBrokerFreezes) {
  Zelv::Dealcore::CDefaultCommissionProvider fees(2);
  api_->m_pCommissionProvider = &fees;
  Login(api_);
  const char* symbols[] = {"al2501", "cu2501", "zn2501"};
  for (std::size_t i = 0; i < std::size(symbols); ++i)
    AddInstrument(api_, symbols[i], i == 0, i + 1 == std::size(symbols));
  CCommissionRateTable znFee;
  znFee.m_strInstrumentId = "zn";
  znFee.m_dBuyCloseRatioByVolume = 2;
  ASSERT_TRUE(helper_->SaveCommissionRate(api_, &znFee));
  auto order = [&](const char* symbol, std::int64_t key, int side, int offset, int qty, double price) {
    COrderTable o = Order(std::string("L") + symbol, Zelv::Dealcore::osNoTradeQueueing, qty);
    o.m_strInstrumentID = symbol;
    o.m_nSpecialKey = key;
    o.m_nSide = side;
    o.m_nOpenClose = offset;
    o.m_LeavesQty = qty;
    o.m_dPrice = price;
    return o;
  };
  COrderTable open = order("cu2501", 1, '0', '0', 2, 70000);   // value 1,400,000
  COrderTable close = order("al2501", 2, '1', '1', 1, 20000);  // value 200,000
  COrderTable priced = order("zn2501", 3, '1', '1', 3, 25000);  // its fee priced: 6
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &open, true, false));
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &close, false, false));
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &priced, false, true));
  CTradingAccountTable answer;
  answer.m_dPreBalance = 1000000;
  answer.m_dFrozenMargin = 14000;
  answer.m_dFrozenCommission = 6 + 32;
  answer.m_dFrozenCash = 14000 + 38;
  ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  struct Want {
    double margin, commission;
  };
  auto check = [&](const char* what, Want w) {
    SCOPED_TRACE(what);
    const CTradingAccountTable f = FundsOf(7);
    EXPECT_NEAR(f.m_dFrozenMargin, w.margin, 1e-6);
    EXPECT_NEAR(f.m_dFrozenCommission, w.commission, 1e-6);
    EXPECT_NEAR(f.m_dAvailable, 1000000 - w.margin - w.commission, 1e-6);
  };
  check("the funds answer", {14000, 38});
  // The open fills 1 of 2: it holds half of what it froze.
  open.m_nStatus = Zelv::Dealcore::osPartTradedQueueing;
  open.m_LeavesQty = 1;
  open.m_CumQty = 1;
  delete helper_->OnRtnOrder(api_, &open);
  check("the open filled in part", {7000, 6 + 28 / 2.0 + 4});
  MarginRate("cu2501", 0.012);
  check("cu's margin rate", {0.012 * 70000 * 10, 6 + 14 + 4});
  CCommissionRateTable alFee;
  alFee.m_strInstrumentId = "al";
  alFee.m_dBuyCloseRatioByVolume = 1.5;
  ASSERT_TRUE(helper_->SaveCommissionRate(api_, &alFee));
  check("al's commission rate", {0.012 * 70000 * 10, 6 + 14 + 1.5});
}

// A working close holds the lots it took at its first return: a plain close
// accepted after it takes other lots, a cancel gives its lots back. Each
// instrument holds 3 earlier days' and 5 of today's long lots; a close rests,
// a plain close fills, then the resting close fills (or was cancelled).
TEST_F(Writers, AWorkingCloseKeepsTheLotsItWasAcceptedAgainst) {
  Login(api_);
  struct Case {
    const char* symbol;
    const char* exchange;
    int restingOffset, restingVolume;
    bool cancelled;
    int plainVolume;
    closerule::Lots afterPlain, atEnd;  // {today's, earlier days'}
  } cases[] = {
      {"m2501", "DCE", '4', 3, false, 5, {0, 3}, {}},     // earlier days' first, but those are held
      {"SR501", "CZCE", '4', 3, false, 5, {0, 3}, {}},
      {"p2501", "dce", '4', 2, false, 3, {3, 2}, {3, 0}},  // one earlier lot free, then today's
      {"IF2501", "CFFEX", '3', 5, false, 3, {5, 0}, {}},  // today's first, but those are held
      {"c2501", "DCE", '4', 3, true, 5, {3, 0}, {3, 0}},  // the cancel gave them back
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    AddInstrument(api_, cases[i].symbol, i == 0, i + 1 == std::size(cases), cases[i].exchange);
  CTradingAccountTable answer;
  ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
  api_->Take(0);
  int key = 60;
  auto order = [&](const std::string& symbol, const std::string& confirm, int side, int offset, int volume) {
    COrderTable o = Order(confirm, Zelv::Dealcore::osNoTradeQueueing, volume);
    o.m_strInstrumentID = symbol;
    o.m_nSide = side;
    o.m_nOpenClose = offset;
    o.m_nSpecialKey = key++;
    o.m_LeavesQty = volume;
    delete helper_->OnRtnOrder(api_, &o);
    return o;
  };
  auto end = [&](COrderTable o, int status, int traded) {
    o.m_nStatus = status;
    o.m_CumQty = traded;
    o.m_LeavesQty = 0;
    delete helper_->OnRtnOrder(api_, &o);
  };
  auto fill = [&](const COrderTable& o, const char* day) {
    CTradeTable t = Trade(o.m_strConfirmId, o.m_nQty, o.m_nOpenClose);
    t.m_strInstrumentID = o.m_strInstrumentID;
    t.m_nSide = o.m_nSide;
    t.m_strTradingDay = day;
    delete helper_->OnRtnTrade(api_, &t);
  };
  auto lots = [&](const std::string& symbol) {
    memdb::AttachScope attach(Db());
    Cursor<CPositionTable> pos(Db());
    Query<CPositionTable> q;
    q.eq(&CPositionTable::m_nProviderId, 7).eq(&CPositionTable::m_strInstrumentId, symbol);
    return pos.select(q) == 1 ? pos->OpenLots(Db()) : closerule::Lots{};
  };
  using Zelv::Dealcore::osAllTraded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::string s = c.symbol;
    const COrderTable earlier = order(s, s + "-e", '0', '0', 3);
    end(earlier, osAllTraded, 3);
    fill(earlier, "20250109");
    const COrderTable today = order(s, s + "-t", '0', '0', 5);
    fill(today, "20250110");  // its fill before its last return
    end(today, osAllTraded, 5);
    ASSERT_EQ(lots(s), (closerule::Lots{5, 3}));

    const COrderTable resting = order(s, s + "-r", '1', c.restingOffset, c.restingVolume);
    if (c.cancelled) end(resting, Zelv::Dealcore::osCanceled, 0);
    const COrderTable plain = order(s, s + "-p", '1', '1', c.plainVolume);
    end(plain, osAllTraded, c.plainVolume);  // its last return before its fill
    fill(plain, "20250110");
    EXPECT_EQ(lots(s), c.afterPlain);
    if (!c.cancelled) {
      fill(resting, "20250110");
      end(resting, osAllTraded, c.restingVolume);
    }
    EXPECT_EQ(lots(s), c.atEnd);
    std::vector<CMsg*> logs = api_->Take(kMsgErrorLog);
    for (CMsg* m : logs) ADD_FAILURE() << m->GetData();
    for (CMsg* m : logs) delete m;
  }
}

// Working closes hold their lots from their first return, even one that
// still reads unanswered; a fill of an order the book does not know yet
// (its trade return before any return of the order) takes only lots no
// working close holds; and the broker's order and position answers rebuild
// what the working closes hold, so that a fill the book never saw (it came
// while the day was read again) no longer counts as to come. DCE: 3 earlier
// days' long lots and 5 of today's.
class WorkingCloses : public Writers {
 protected:
  void SetUp() override {
    Writers::SetUp();
    Login(api_);
    AddInstrument(api_, "m2501", true, true, "DCE");
    CTradingAccountTable answer;
    ASSERT_TRUE(helper_->SaveTradingAccount(api_, &answer));
    Fill("m2501", "E1", '0', '0', 3, "20250109");
    Fill("m2501", "T1", '0', '0', 5, "20250110");
    api_->Take(0);
  }
  COrderTable Close(const std::string& confirm, int offset, int volume, int status, int traded = 0) {
    COrderTable o = Order(confirm, status, volume);
    o.m_strInstrumentID = "m2501";
    o.m_nSide = '1';
    o.m_nOpenClose = offset;
    o.m_nSpecialKey = 900 + offset * 10 + volume;
    o.m_CumQty = traded;
    o.m_LeavesQty = volume - traded;
    return o;
  }
  void Return(COrderTable o) { delete helper_->OnRtnOrder(api_, &o); }
  void FillOf(const std::string& confirm, int offset, int volume) {
    CTradeTable t = Trade(confirm, volume, offset);
    t.m_strInstrumentID = "m2501";
    t.m_nSide = '1';
    t.m_strTradingDay = "20250110";
    delete helper_->OnRtnTrade(api_, &t);
  }
  closerule::Lots Lots() { return LotsOf("m2501"); }
  using Writers::Closable;
  int Closable(int offset) { return Closable("m2501", offset); }
};

TEST_F(WorkingCloses, ACloseHoldsItsLotsFromAFirstReturnThatStillReadsUnanswered) {
  Return(Close("Y1", '4', 3, Zelv::Dealcore::osUnknown));
  EXPECT_EQ(Closable('1'), 5) << "the earlier days' lots are the close-yesterday's";
  EXPECT_EQ(Closable('3'), 5);
  // A plain close of 5 takes today's lots: the earlier days' are held.
  Return(Close("P1", '1', 5, Zelv::Dealcore::osAllTraded, 5));
  FillOf("P1", '1', 5);
  EXPECT_EQ(Lots(), (closerule::Lots{0, 3}));
  FillOf("Y1", '4', 3);
  EXPECT_EQ(Lots(), (closerule::Lots{}));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(WorkingCloses, AFillOfAnOrderNotYetKnownTakesOnlyLotsNoWorkingCloseHolds) {
  Return(Close("Y1", '4', 3, Zelv::Dealcore::osNoTradeQueueing));
  // The trade return of a plain close of 2 before any return of its order.
  FillOf("P2", '1', 2);
  EXPECT_EQ(Lots(), (closerule::Lots{3, 3})) << "today's lots, the earlier days' being held";
  Return(Close("P2", '1', 2, Zelv::Dealcore::osAllTraded, 2));
  EXPECT_EQ(Closable('1'), 3);
  FillOf("Y1", '4', 3);
  EXPECT_EQ(Lots(), (closerule::Lots{3, 0}));
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(WorkingCloses, TheBrokersAnswersRebuildWhatTheWorkingClosesHold) {
  // The day read again after a reconnection: the order answer holds a
  // close-yesterday of 3 resting, placed before (its return never came to
  // this connection) ...
  helper_->SaveOrderRecord(api_, nullptr, true, false);  // its first part clears the rows
  COrderTable resting = Close("Y1", '4', 3, Zelv::Dealcore::osNoTradeQueueing);
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &resting, false, false));
  COrderTable done = Close("P0", '1', 2, Zelv::Dealcore::osCanceled);
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &done, false, true));
  EXPECT_EQ(Closable('1'), 5);
  EXPECT_EQ(Closable('3'), 5);
  // ... then 1 lot of it fills while the trades are read: its order return
  // counts it, its trade return was not for this connection. The
  // positions read again hold the 2 earlier days' lots left.
  Return(Close("Y1", '4', 3, Zelv::Dealcore::osPartTradedQueueing, 1));
  EXPECT_EQ(Closable('1'), 5) << "it holds 3 until the lots are read again";
  CPositionTable pos;
  pos.m_strInstrumentId = "m2501";
  pos.m_nLongShort = '2';
  pos.m_nHedgeFlag = '1';
  pos.m_nYdPosition = 3;  // the broker's figure of the previous day: it stays
  pos.m_nTodayPosition = 5;
  pos.m_nTotalPosition = 7;
  pos.m_dPositionCost = 3000.0 * 10 * 7;
  helper_->SavePosition(api_, nullptr, true, false, false);
  CPositionDetailTable earlier, today;
  for (auto* d : {&earlier, &today}) {
    d->m_strInstrumentId = "m2501";
    d->m_nLongShort = '2';
    d->m_nHedgeFlag = '1';
    d->m_dOpenPrice = 3000;
  }
  earlier.m_dVolume = 2;
  earlier.m_strTransactDate = "20250109";
  today.m_dVolume = 5;
  today.m_strTransactDate = "20250110";
  ASSERT_TRUE(helper_->SavePositionDetail(api_, &earlier, true, false));
  ASSERT_TRUE(helper_->SavePositionDetail(api_, &today, false, true));
  ASSERT_TRUE(helper_->SavePosition(api_, &pos, false, true, false));
  EXPECT_EQ(Lots(), (closerule::Lots{5, 2}));
  EXPECT_EQ(Closable('1'), 5) << "the close holds its 2 left, the earlier days' lots there are";
  EXPECT_EQ(Closable('3'), 5);
  FillOf("Y1", '4', 2);
  Return(Close("Y1", '4', 3, Zelv::Dealcore::osAllTraded, 3));
  EXPECT_EQ(Lots(), (closerule::Lots{5, 0}));
  EXPECT_EQ(Closable('1'), 5);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// The order answer of a login rebuilds what the working closes hold: each,
// in the order the exchange accepted them (by exchange order id, a shorter
// one first, those without one last, whatever order the answer lists them
// in), its remaining volume (volume less traded) of the lots the closes
// before it left free. So the pre-check counts what the broker does, and
// the closes' fills, in the order accepted, find their lots. DCE: a plain
// close takes earlier days' lots, then today's.
TEST_F(Writers, TheOrderAnswerRebuildsTheHoldsInTheOrderTheExchangeAcceptedTheCloses) {
  Login(api_);
  struct Close {
    const char* id;  // the exchange order id ("": not yet answered)
    int offset, volume, traded;
  };
  struct Filled {
    const char* id;
    int offset, volume;
  };
  struct Case {
    const char* symbol;
    int earlier, today;          // the long lots
    std::vector<Close> listed;   // as the order answer lists them
    int close, closeToday;       // the pre-check after it
    std::vector<Filled> fills;   // the closes' fills, in the order accepted
    closerule::Lots atEnd;
  } cases[] = {
      // Part filled: it holds the 2 earlier lots left, not 3 of 7.
      {"m2501", 2, 5, {{"5", '1', 3, 1}}, 5, 5, {{"5", '1', 2}}, {5, 0}},
      // The close-yesterday was accepted first: it holds the earlier days'
      // lots, the plain close today's.
      {"c2501", 3, 5, {{"12", '1', 5, 0}, {"11", '4', 3, 0}}, 0, 0, {{"11", '4', 3}, {"12", '1', 5}}, {}},
      {"p2501", 3, 5, {{"99", '4', 3, 0}, {"100", '1', 5, 0}}, 0, 0, {{"99", '4', 3}, {"100", '1', 5}}, {}},
      // One without an id (no answer yet) came after those with one.
      {"a2501", 3, 5, {{"", '1', 5, 0}, {"7", '4', 3, 0}}, 0, 0, {{"7", '4', 3}}, {5, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    AddInstrument(api_, cases[i].symbol, i == 0, i + 1 == std::size(cases), "DCE");
  FundsAnswer(1000000);
  for (const Case& c : cases) {
    const std::string s = c.symbol;
    Fill(s, s + "-e", '0', '0', c.earlier, "20250109");
    Fill(s, s + "-t", '0', '0', c.today, "20250110");
    ASSERT_EQ(LotsOf(s), (closerule::Lots{c.today, c.earlier})) << s;
  }
  helper_->SaveOrderRecord(api_, nullptr, true, false);
  for (const Case& c : cases) {
    for (const Close& w : c.listed) {
      const bool answered = *w.id != 0;
      COrderTable o = Order(w.id, !answered    ? Zelv::Dealcore::osUnknown
                                  : w.traded ? Zelv::Dealcore::osPartTradedQueueing
                                             : Zelv::Dealcore::osNoTradeQueueing,
                            w.volume);
      o.m_strInstrumentID = c.symbol;
      o.m_nSide = '1';
      o.m_nOpenClose = w.offset;
      o.m_nSpecialKey = nextKey_++;
      o.m_CumQty = w.traded;
      o.m_LeavesQty = w.volume - w.traded;
      ASSERT_TRUE(helper_->SaveOrderRecord(api_, &o, false, false));
    }
  }
  helper_->SaveOrderRecord(api_, nullptr, false, true);
  api_->Take(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(Closable(c.symbol, '1'), c.close);
    EXPECT_EQ(Closable(c.symbol, '3'), c.closeToday);
    for (const auto& f : c.fills) {
      CTradeTable t = Trade(f.id, f.volume, f.offset);
      t.m_strInstrumentID = c.symbol;
      t.m_nSide = '1';
      t.m_strTradingDay = "20250110";
      delete helper_->OnRtnTrade(api_, &t);
    }
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    EXPECT_EQ(LotsOf(c.symbol), c.atEnd);
  }
}

// A position the broker answers without its lots (earlier days' only here)
// is sliced into a lot that weighs the broker's margin of it until the
// instrument's margin rate comes: the funds count it, a recalculation keeps
// it, and a close of one lot of two takes half of it with it.
TEST_F(Writers, APositionAnsweredWithoutItsLotsGivesItsLotTheBrokersMargin) {
  Login(api_);
  AddInstrument(api_, "cu2501");  // SHFE: a plain close takes earlier days' lots
  FundsAnswer(1000000);
  CPositionTable pos;
  pos.m_strInstrumentId = "cu2501";
  pos.m_nLongShort = '2';
  pos.m_nHedgeFlag = '1';
  pos.m_nYdPosition = pos.m_nTotalPosition = 2;
  pos.m_dPositionCost = 70000.0 * 10 * 2;
  pos.m_dLastSettlementPrice = 70000;
  pos.m_strPositionDate = "20250109";
  pos.m_dMargin = 14000;
  ASSERT_TRUE(helper_->SavePosition(api_, &pos, true, true, true));
  // The lot's volume and margin, the position's margin and the funds'.
  auto margins = [&] {
    memdb::AttachScope attach(Db());
    Cursor<CPositionDetailTable> lot(Db());
    Query<CPositionDetailTable> lots;
    lots.eq(&CPositionDetailTable::m_nProviderId, 7);
    Cursor<CPositionTable> p(Db());
    Query<CPositionTable> positions;
    positions.eq(&CPositionTable::m_nProviderId, 7);
    EXPECT_EQ(lot.select(lots), 1u);
    EXPECT_EQ(p.select(positions), 1u);
    return std::vector<double>{lot.isEmpty() ? -1.0 : lot->m_dVolume, lot.isEmpty() ? -1 : lot->m_dMargin,
                               p.isEmpty() ? -1 : p->m_dMargin, FundsOf(7).m_dUseMargin};
  };
  EXPECT_EQ(LotsOf("cu2501"), (closerule::Lots{0, 2}));
  EXPECT_EQ(margins(), (std::vector<double>{2, 14000, 14000, 14000})) << "as answered";
  db_->RecalcAccounts();
  EXPECT_EQ(margins(), (std::vector<double>{2, 14000, 14000, 14000})) << "after a recalculation";
  Fill("cu2501", "C1", '1', '1', 1, "20250110");
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  EXPECT_EQ(margins(), (std::vector<double>{1, 7000, 7000, 7000})) << "a close of one lot";
}

// A close's fill counts against its close even when the book has no
// position to place it on (it came before the position answer): the close
// holds nothing any more, and lots opened after it are free to close.
TEST_F(Writers, ACloseFillWithoutAPositionStillCountsAgainstItsClose) {
  Login(api_);
  AddInstrument(api_, "m2501", true, true, "DCE");
  FundsAnswer(1000000);
  COrderTable close = Order("C1", Zelv::Dealcore::osNoTradeQueueing, 2);
  close.m_strInstrumentID = "m2501";
  close.m_nSide = '1';
  close.m_nOpenClose = '1';
  close.m_LeavesQty = 2;
  COrderTable working = close;
  delete helper_->OnRtnOrder(api_, &working);
  CTradeTable t = Trade("C1", 2, '1');
  t.m_strInstrumentID = "m2501";
  t.m_nSide = '1';
  t.m_strTradingDay = "20250110";
  delete helper_->OnRtnTrade(api_, &t);
  EXPECT_EQ(LinesWith("成交回报没有找到相关的持仓").size(), 1u) << "the fill found no position";
  Fill("m2501", "O1", '0', '0', 3, "20250110");
  ASSERT_EQ(LotsOf("m2501"), (closerule::Lots{3, 0}));
  for (const char* step : {"lots opened after the fill", "the close's last return"}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Closable("m2501", '1'), 3);
    EXPECT_EQ(Closable("m2501", '3'), 3);
    COrderTable done = close;
    done.m_nStatus = Zelv::Dealcore::osAllTraded;
    done.m_CumQty = 2;
    done.m_LeavesQty = 0;
    delete helper_->OnRtnOrder(api_, &done);
  }
}

// A close fill the book cannot place on its lots makes the adapter ask for
// them again, at most once a second: one within the second of the last ask
// waits until it is due (it is not lost); a fill placed in full asks
// nothing.
TEST_F(Writers, AFillTheBookCannotPlaceAsksForTheLotsAgainAtMostOnceASecond) {
  wincompat::FakeClock clock;
  clock.SetLocal(2025, 1, 10, 10, 0, 0);
  wincompat::ScopedClock scoped(&clock);
  Login(api_);
  AddInstrument(api_, "cu2501");  // SHFE: a plain close takes earlier days' lots only
  FundsAnswer(1000000);
  Fill("cu2501", "O1", '0', '0', 3, "20250110");
  // The login's answers are in.
  CLoginAnswers& answers = api_->Answers();
  answers.Begin();
  answers.OrdersIn();
  ASSERT_FALSE(answers.TradesIn(wincompat::NowTicks()));
  ASSERT_FALSE(answers.AskingOrDue());
  api_->Take(0);
  struct Step {
    const char* confirm;
    int offset;
    std::int64_t afterMs;  // since the step before
    std::size_t unplaced;  // lines
    int asked;             // lots queries sent so far
    bool due;              // an ask waits until it is due
  } steps[] = {
      {"C1", '3', 0, 0, 0, false},    // a close-today placed in full
      {"C2", '1', 0, 1, 1, false},    // no earlier lot: asked at once
      {"C3", '1', 500, 1, 1, true},   // within the second of it: waits
  };
  const std::int64_t start = wincompat::NowTicks();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.confirm);
    clock.AdvanceMs(s.afterMs);
    Fill("cu2501", s.confirm, '1', s.offset, 1, "20250110");
    EXPECT_EQ(Lines().size(), s.unplaced);
    EXPECT_EQ(api_->lotQueries.load(), s.asked);
    EXPECT_EQ(answers.AskingOrDue(), s.asked > 0);
    if (answers.Asking()) {
      // The lots answered again.
      answers.AgainBegins();
      const CLoginAnswers::CDone done = answers.AgainDone(wincompat::NowTicks());
      EXPECT_FALSE(done.askNow);
    }
    EXPECT_EQ(answers.AskingOrDue(), s.due);
  }
  EXPECT_FALSE(answers.TakeDue(wincompat::NowTicks()));
  clock.Set(start + CLoginAnswers::kAskPauseTicks);
  EXPECT_TRUE(answers.TakeDue(wincompat::NowTicks())) << "a second after the first ask";
  EXPECT_EQ(api_->lotQueries.load(), 1);
}

TEST_F(Writers, AnOrdersAveragePriceTakesOnlyItsOwnTrades) {
  // Two exchanges number their orders alike: one confirm id, two orders.
  Login(api_);
  AddInstrument(api_, "cu2501", true, false);
  AddInstrument(api_, "m2509", false, true);
  COrderTable shfe = Order("7001", '3', 2);
  COrderTable dce = Order("7001", '3', 2);
  dce.m_strInstrumentID = "m2509";
  dce.m_nSpecialKey = 42;
  delete helper_->OnRtnOrder(api_, &shfe);
  delete helper_->OnRtnOrder(api_, &dce);
  CTradeTable a = Trade("7001", 2);
  a.m_dPrice = 70000;
  delete helper_->OnRtnTrade(api_, &a);
  CTradeTable b = Trade("7001", 2);
  b.m_strInstrumentID = "m2509";
  b.m_dPrice = 3000;
  delete helper_->OnRtnTrade(api_, &b);
  memdb::AttachScope attach(Db());
  Cursor<COrderTable> oc(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectOrderBySpecialKey(7, 41, oc));
  EXPECT_DOUBLE_EQ(oc->m_dAvgPrice, 70000);
  ASSERT_TRUE(db_->GetDBCommon()->SelectOrderBySpecialKey(7, 42, oc));
  EXPECT_DOUBLE_EQ(oc->m_dAvgPrice, 3000);
}

// A return moves the account's frozen totals by what its own order holds,
// exactly: working opens are accepted, partly filled and cancelled in a
// shuffled order, and after each return the totals are those a walk of the
// orders sums, bit for bit, and exactly 0 once none works. An order row
// written by another road is not read by the return of another order; the
// records of an order query are summed anew at the next return.
TEST_F(Writers, AReturnMovesTheFrozenTotalsByItsOwnOrderAlone) {
  Zelv::Dealcore::CDefaultCommissionProvider fees(2);
  api_->m_pCommissionProvider = &fees;
  Login(api_);
  AddInstrument(api_, "cu2501");
  CCommissionRateTable rate;
  rate.m_strInstrumentId = "cu";
  rate.m_dBuyOpenRatioByMoney = rate.m_dSellOpenRatioByMoney = 0.000051;
  ASSERT_TRUE(helper_->SaveCommissionRate(api_, &rate));
  MarginRate("cu2501", 0.07);
  FundsAnswer(1000000);
  using Frozen = std::pair<double, double>;
  auto frozen = [&] {
    const CTradingAccountTable f = FundsOf(7);
    return Frozen{f.m_dFrozenMargin, f.m_dFrozenCommission};
  };
  auto walked = [&] {
    {
      memdb::AttachScope attach(Db());
      Cursor<CAccountDataTable> account(Db());
      EXPECT_TRUE(db_->GetDBCommon()->SelectAccountData(7, account));
      db_->GetSettleHelper()->RecalcAccountFrozen(account, false);
    }
    return frozen();
  };
  std::vector<COrderTable> orders;
  for (int k = 0; k < 12; ++k) {
    COrderTable o = Order("W" + std::to_string(k), Zelv::Dealcore::osNoTradeQueueing, 1 + k % 3);
    o.m_nSpecialKey = 500 + k;
    o.m_nSide = k % 2 == 0 ? '0' : '1';
    o.m_dPrice = 70000 + 7 * k;
    o.m_LeavesQty = o.m_nQty;
    orders.push_back(o);
  }
  auto send = [&](COrderTable& o, int status) {
    o.m_nStatus = status;
    o.m_CumQty = status == Zelv::Dealcore::osPartTradedQueueing ? 1 : 0;
    o.m_LeavesQty = status == Zelv::Dealcore::osCanceled ? 0 : o.m_nQty - o.m_CumQty;
    COrderTable r = o;
    delete helper_->OnRtnOrder(api_, &r);
  };
  const int statuses[] = {Zelv::Dealcore::osNoTradeQueueing, Zelv::Dealcore::osPartTradedQueueing,
                          Zelv::Dealcore::osCanceled};
  std::mt19937 rng(20250110);
  for (int step = 0; step < 80; ++step) {
    send(orders[rng() % orders.size()], statuses[rng() % std::size(statuses)]);
    const Frozen moved = frozen();
    ASSERT_EQ(moved, walked()) << "step " << step;
  }
  for (COrderTable& o : orders) send(o, Zelv::Dealcore::osCanceled);
  EXPECT_EQ(frozen(), (Frozen{0, 0}));

  send(orders[0], Zelv::Dealcore::osNoTradeQueueing);
  send(orders[1], Zelv::Dealcore::osNoTradeQueueing);
  const Frozen two = frozen();
  ASSERT_GT(two.first, 0);
  {
    memdb::AttachScope attach(Db());
    Cursor<COrderTable> row(Db(), memdb::Access::ForUpdate);
    ASSERT_TRUE(db_->GetDBCommon()->SelectOrderBySpecialKey(7, orders[0].m_nSpecialKey, row));
    row->m_dFrozenMargin += 1000;
    row.update();
  }
  send(orders[1], Zelv::Dealcore::osNoTradeQueueing);
  EXPECT_EQ(frozen(), two) << "the return of one order read another";
  COrderTable queried = Order("Q1", Zelv::Dealcore::osNoTradeQueueing, 1);
  queried.m_nSpecialKey = 600;
  queried.m_LeavesQty = 1;
  queried.m_dPrice = 70000;
  ASSERT_TRUE(helper_->SaveOrderRecord(api_, &queried, false, true));
  send(orders[1], Zelv::Dealcore::osNoTradeQueueing);
  const Frozen summed = frozen();
  EXPECT_GT(summed.first, two.first + 1000);
  EXPECT_EQ(summed, walked());
}

// The position's figures as CPositionTable::Recalc sums them from its rows.
void ExpectSumsOfItsLots(memdb::Database& db, const std::string& symbol) {
  memdb::AttachScope attach(db);
  Cursor<CPositionTable> pos(db);
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, 7).eq(&CPositionTable::m_strInstrumentId, symbol);
  ASSERT_EQ(pos.select(q), 1u);
  CPositionTable sums = *pos;
  ASSERT_TRUE(sums.Recalc(db));
  const CPositionTable& p = *pos;
  EXPECT_EQ(p.m_nTodayPosition, sums.m_nTodayPosition);
  EXPECT_EQ(p.m_nYdPosition, sums.m_nYdPosition);
  EXPECT_EQ(p.m_nTotalPosition, sums.m_nTotalPosition);
  EXPECT_EQ(p.m_nOpenVolume, sums.m_nOpenVolume);
  EXPECT_EQ(p.m_dCloseVolume, sums.m_dCloseVolume);
  EXPECT_EQ(p.m_dCloseAmount, sums.m_dCloseAmount);
  EXPECT_EQ(p.m_dOpenAmount, sums.m_dOpenAmount);
  constexpr double kTiny = 1e-6;
  EXPECT_NEAR(p.m_dPositionProfit, sums.m_dPositionProfit, kTiny);
  EXPECT_NEAR(p.m_dCloseProfit, sums.m_dCloseProfit, kTiny);
  EXPECT_NEAR(p.m_dMargin, sums.m_dMargin, kTiny);
  EXPECT_NEAR(p.m_dPositionCost, sums.m_dPositionCost, kTiny);
  EXPECT_NEAR(p.m_dAvePrice, sums.m_dAvePrice, kTiny);
}

// A fill moves its position by the lots it touches: the lot an open makes
// and the lots a close takes are marked at the last price, the others keep
// the marks they had (the timer's pass marks them), and the position holds
// the sums of its lots as they stand, lots a close emptied left out. The
// funds take what the touched lots changed.
TEST_F(Writers, AFillMovesItsPositionByTheLotsItTouches) {
  Login(api_);
  AddInstrument(api_, "cu2501");  // SHFE: a close-today takes today's lots, newest first
  FundsAnswer(1000000);
  MarginRate("cu2501", 0.07);
  Quote("cu2501", 70010);
  Fill("cu2501", "O1", '0', '0', 1, "20250110", 70000);
  Fill("cu2501", "O2", '0', '0', 2, "20250110", 70020);
  ExpectSumsOfItsLots(Db(), "cu2501");
  Quote("cu2501", 70100);
  Fill("cu2501", "O3", '0', '0', 1, "20250110", 70090);
  Fill("cu2501", "C1", '1', '3', 2, "20250110", 70110);  // O3's lot and one of O2's
  ExpectSumsOfItsLots(Db(), "cu2501");

  memdb::AttachScope attach(Db());
  Cursor<CPositionDetailTable> lot(Db());
  Query<CPositionDetailTable> q;
  q.eq(&CPositionDetailTable::m_nProviderId, 7);
  ASSERT_EQ(lot.select(q), 2u);
  struct Lot {
    int volume, closed;
    double margin, profit;
  } want[] = {
      {1, 0, 70010 * 10 * 0.07, (70010 - 70000) * 10},  // untouched: as the first price marked it
      {1, 1, 70100 * 10 * 0.07, (70100 - 70020) * 10},  // O2's, one of two closed
  };
  double profit = 0, used = 0;
  for (const Lot& w : want) {
    SCOPED_TRACE(lot->m_dOpenPrice);
    EXPECT_EQ(lot->m_dVolume, w.volume);
    EXPECT_EQ(lot->m_nCloseVolume, w.closed);
    EXPECT_DOUBLE_EQ(lot->m_dMargin, w.margin);
    EXPECT_DOUBLE_EQ(lot->m_dPositionProfitByDate, w.profit);
    profit += w.profit;
    used += w.margin;
    lot.next();
  }
  Cursor<CTradingAccountTable> funds(Db());
  Query<CTradingAccountTable> f;
  f.eq(&CTradingAccountTable::m_nProviderId, 7);
  ASSERT_EQ(funds.select(f), 1u);
  EXPECT_NEAR(funds->m_dPositionProfit, profit, 1e-6);
  EXPECT_NEAR(funds->m_dUseMargin, used, 1e-6);
}

// The broker's position answer writes its own figures into a position: its
// next fill sums it from its lots again, and the fills after it move it.
TEST_F(Writers, APositionTheBrokerWroteIsSummedFromItsLotsAtItsNextFill) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  FundsAnswer(1000000);
  Quote("cu2501", 70010);
  Fill("cu2501", "O1", '0', '0', 2, "20250110", 70000);
  CPositionTable broker;
  broker.m_strInstrumentId = "cu2501";
  broker.m_nLongShort = '2';
  broker.m_nHedgeFlag = '1';
  broker.m_nTodayPosition = broker.m_nTotalPosition = 1;
  broker.m_dPositionProfit = 123;
  broker.m_dMargin = 4567;
  ASSERT_TRUE(helper_->SavePosition(api_, &broker, false, true, false));
  Fill("cu2501", "O2", '0', '0', 1, "20250110", 70005);
  ExpectSumsOfItsLots(Db(), "cu2501");
  Fill("cu2501", "O3", '0', '0', 1, "20250110", 70008);
  ExpectSumsOfItsLots(Db(), "cu2501");
}

TEST(ExecutionReportTypes, OrderStatusBySubmitStatusAndTradeVolumes) {
  struct Case {
    int status, submit, type;
  } orders[] = {
      {'3', '3', 2},  {'4', '3', 6},  {'5', '4', 3},  {'5', '5', 11}, {'5', '6', 12},
      {'5', '3', 8},  {'0', '3', -1}, {'1', '3', -1}, {'a', '0', -1}, {'c', '0', -1},
  };
  for (const Case& c : orders)
    EXPECT_EQ(CExecutionReportProcess::OrderReportType(c.status, c.submit), c.type) << char(c.status);
  struct Fill {
    int status;
    double traded, qty;
    int type;
  } fills[] = {
      {'0', 0, 5, 5}, {'1', 0, 5, 4}, {'2', 5, 5, 4},
      // the trade came first: the volumes decide
      {'3', 2, 5, 4}, {'3', 5, 5, 5}, {'a', 6, 5, 5},
  };
  for (const Fill& f : fills)
    EXPECT_EQ(CExecutionReportProcess::TradeReportType(f.status, f.traded, f.qty), f.type) << char(f.status);
}

TEST_F(Writers, SecondQuoteConnectionDoesNotFlipTheInstrumentsQuote) {
  Login(api_);
  AddInstrument(api_, "cu2501");
  WriterApi md1(20, nullptr), md2(21, nullptr);
  Zelv::Dealcore::CDepthMarketData q;
  q.m_strInstrumentID = "cu2501";
  q.m_dPrice = 1;
  ASSERT_TRUE(helper_->SaveDepthMarketData(&md1, &q));
  q.m_dPrice = 2;
  ASSERT_TRUE(helper_->SaveDepthMarketData(&md2, &q));
  EXPECT_GE(q.m_nInstrumentID, 0) << "the second connection's quote still names the instrument";
  const int named = q.m_nInstrumentID;
  // A second account logs in with the instrument: the second connection's
  // quote row was settled at its first tick and keeps naming the first
  // instrument (no search at each tick, no id changing mid-stream).
  WriterApi other(8, &info_);
  Login(&other);
  AddInstrument(&other, "cu2501");
  q.m_dPrice = 3;
  ASSERT_TRUE(helper_->SaveDepthMarketData(&md2, &q));
  EXPECT_EQ(q.m_nInstrumentID, named);
  memdb::AttachScope a(Db());
  Cursor<CInstrumentTable> c(Db());
  ASSERT_TRUE(db_->GetDBCommon()->SelectInstrument(7, "cu2501", "", c));
  Cursor<CDepthMarketDataTable> quote(Db());
  ASSERT_TRUE(quote.setCurrent(c->m_refMarketData));
  EXPECT_EQ(quote->m_nProviderId, 20);
}

// ---- the rate cache file ------------------------------------------------------

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CommissionMarginFile, BytesAreThoseOfTheStoredFormat) {
  CCommissionRateTable c;
  c.m_strInstrumentId = "cu";
  c.m_strExchangeId = "shfe";
  c.m_dBuyOpenRatioByVolume = 3;  // a whole number stays a 0xCB double
  CMarginRateTable m;
  m.m_strInstrumentId = "cu2501";
  m.m_nHedgeFlag = '1';
  m.m_dLongMarginRatioByMoney = 0.1;
  const std::vector<unsigned char> b = Bytes(PackCommissionMargin("20250110", {c, c}, {m}));
  ASSERT_GT(b.size(), 20u);
  EXPECT_EQ(b[0], 0xA8);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 9), "20250110");
  EXPECT_EQ(b[9], 0x92);
  EXPECT_EQ(b[10], 0xDC);
  EXPECT_EQ(b[11], 0x00);
  EXPECT_EQ(b[12], 0x12);
  EXPECT_EQ(b[13], 0xA2);  // "cu"
  // the third member (a double): 0xCB then the IEEE bytes of 0.0
  const std::size_t firstDouble = 13 + 3 + 5;
  EXPECT_EQ(b[firstDouble], 0xCB);
  const std::vector<unsigned char> three = {0xCB, 0x40, 0x08, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(three.begin(), three.end(), b.begin() + firstDouble + 9));
  const std::size_t commissionLen = 3 + 3 + 5 + 16 * 9;
  const std::size_t margins = 10 + 2 * commissionLen;
  EXPECT_EQ(b[margins], 0x91);
  EXPECT_EQ(b[margins + 1], 0x96);
  EXPECT_EQ(b[margins + 2], 0xA6);
  EXPECT_EQ(b[margins + 9], 0x31) << "hedge flag '1' is the single byte 0x31";
  EXPECT_EQ(b.size(), margins + 2 + 7 + 1 + 4 * 9);

  std::vector<CCommissionRateTable> sixteen(16, c);
  const std::vector<unsigned char> s = Bytes(PackCommissionMargin("", sixteen, {}));
  EXPECT_EQ(s[0], 0xA0);
  EXPECT_EQ(s[1], 0xDC);
  EXPECT_EQ(s[2], 0x00);
  EXPECT_EQ(s[3], 0x10);
  EXPECT_EQ(Bytes(PackCommissionMargin("", {}, {})), (std::vector<unsigned char>{0xA0, 0x90, 0x90}));
}

TEST(CommissionMarginFile, RoundTripAndBadFilesLoadNothing) {
  CCommissionRateTable c;
  c.m_strInstrumentId = "cu";
  c.m_dSellReserve2 = -1.5;
  CMarginRateTable m;
  m.m_strInstrumentId = "cu2501";
  m.m_nHedgeFlag = '1';
  m.m_dShortMarginRatioByVolume = 12.25;
  const std::string bytes = PackCommissionMargin("20250110", {c}, {m});
  std::string day;
  std::vector<CCommissionRateTable> cs;
  std::vector<CMarginRateTable> ms;
  ASSERT_TRUE(UnpackCommissionMargin(bytes.data(), bytes.size(), day, cs, ms));
  EXPECT_EQ(day, "20250110");
  ASSERT_EQ(cs.size(), 1u);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(cs[0].m_strInstrumentId, "cu");
  EXPECT_EQ(cs[0].m_dSellReserve2, -1.5);
  EXPECT_EQ(ms[0].m_nHedgeFlag, '1');
  EXPECT_EQ(ms[0].m_dShortMarginRatioByVolume, 12.25);

  const std::string bad[] = {
      bytes.substr(0, bytes.size() - 3),                        // truncated
      bytes.substr(0, 9),                                       // one object only
      std::string("\xA0\xDD\xFF\xFF\xFF\xF0\x90", 7),           // a corrupt count
      std::string("\xA0\x91\x92\xC0\xC0\x90", 6),               // an id that is not a string
      std::string("\x01\x90\x90", 3),                           // no trading day
  };
  for (const std::string& b : bad) {
    std::vector<CCommissionRateTable> c2(1);
    EXPECT_FALSE(UnpackCommissionMargin(b.data(), b.size(), day, c2, ms));
    EXPECT_EQ(c2.size(), 1u) << "nothing is filled";
  }
  // Fewer members fill only the leading ones.
  const std::string ids("\xA0\x91\x92\xA2" "cu" "\xA0\x90", 9);
  ASSERT_TRUE(UnpackCommissionMargin(ids.data(), ids.size(), day, cs, ms));
  EXPECT_EQ(cs[0].m_strInstrumentId, "cu");
  EXPECT_EQ(cs[0].m_dBuyOpenRatioByMoney, 0);
}

TEST(CommissionMarginFile, BrokerPartsCannotLeaveTheFolder) {
  const std::string name = CommissionMarginFileName(2, "../..", "a/b");
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_EQ(CommissionMarginFileName(2, "9999", "0001"), "2-9999-0001-CommissionMargin.Dat");
}

// The cache lives in the user's state folder, never beside the program.
TEST(CommissionMarginFile, TheFolderIsUserInTheStateFolder) {
  const std::string state = wincompat::UserStateFolder();
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state + "user/", CommissionMarginFolder());
  EXPECT_EQ(std::string::npos, CommissionMarginFolder().find(wincompat::ProgramDir()));
}

TEST_F(Writers, CachedRatesLoadAtTheLastInstrumentAndSurviveADisconnection) {
  Login(api_);
  CMarginRateTable m;
  m.m_strInstrumentId = "cu2501";
  m.m_nHedgeFlag = '1';
  m.m_dLongMarginRatioByMoney = 0.07;
  ASSERT_TRUE(wincompat::CreateDirectories(CommissionMarginFolder()));
  ASSERT_TRUE(WriteFileReplacing(CommissionMarginFolder() + CommissionMarginFileName(2, "9999", user_),
                                 PackCommissionMargin("20250109", {}, {m})));
  AddInstrument(api_, "cu2501");
  EXPECT_EQ(Rows<CMarginRateTable>(7), 1u);
  std::vector<CMsg*> delivered = api_->Take(kMsgMarginRate);
  EXPECT_EQ(delivered.size(), 1u) << "a cached rate is delivered as an answer";
  for (CMsg* msg : delivered) delete msg;
  EXPECT_FALSE(api_->QueryNextMargin()) << "its pending query was answered by the file";
  EXPECT_FALSE(db_->IsRateChanged());

  // Stored again from the broker: replaced in place, not added.
  m.m_dLongMarginRatioByMoney = 0.08;
  ASSERT_TRUE(helper_->SaveMarginRate(api_, &m));
  EXPECT_EQ(Rows<CMarginRateTable>(7), 1u);
  EXPECT_TRUE(db_->TakeRatesChanged(7));

  delete helper_->OnFrontDisconnected(api_);
  EXPECT_EQ(Rows<CMarginRateTable>(7), 1u) << "a reconnection does not query rates again";
  EXPECT_EQ(Rows<CAccountDataTable>(7), 0u);
}

// A rate cache file past the reader's bounds is set aside with a log line
// before anything is allocated for it; the account's rate queries stay
// pending, and the broker's answers make the file anew.
TEST_F(Writers, ARateCacheFileBeyondTheBoundsIsSetAsideAndRebuilt) {
  const std::string path = CommissionMarginFolder() + CommissionMarginFileName(2, "9999", user_);
  auto manyRates = [] {
    const std::size_t n = kCommissionMarginMaxRates + 1;  // of empty elements: one byte each
    std::string b("\xA0\xDD", 2);
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((n >> shift) & 0xFF));
    return b + std::string(n, '\x90') + "\x90";
  };
  struct Case {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"larger than the bound", [&] { std::filesystem::resize_file(path, kCommissionMarginMaxBytes + 1); }},
      {"more rates than the bound", [&] { ASSERT_TRUE(WriteFileReplacing(path, manyRates())); }},
  };
  int provider = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((path + ".bad").c_str());
    ASSERT_TRUE(wincompat::CreateDirectories(CommissionMarginFolder()));
    ASSERT_TRUE(WriteFileReplacing(path, PackCommissionMargin("20250109", {}, {})));
    c.write();
    WriterApi api(++provider, &info_);
    Login(&api);
    AddInstrument(&api, "cu2501");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
    std::vector<CMsg*> logs = api.Take(kMsgErrorLog);
    ASSERT_EQ(logs.size(), 1u);
    const std::string line = logs[0]->GetData();
    for (CMsg* m : logs) delete m;
    EXPECT_NE(line.find(path + " 超出上限"), std::string::npos) << line;
    EXPECT_NE(line.find("已改名为 .bad"), std::string::npos) << line;
    EXPECT_TRUE(api.QueryNextMargin()) << "the rate is queried from the broker";

    CMarginRateTable m;
    m.m_strInstrumentId = "cu2501";
    m.m_nHedgeFlag = '1';
    m.m_dLongMarginRatioByMoney = 0.09;
    ASSERT_TRUE(helper_->SaveMarginRate(&api, &m));
    ASSERT_TRUE(db_->SaveProviderCommissionMargin(provider, 2, "9999", user_, "20250110"));
    std::string bytes, day;
    std::vector<CCommissionRateTable> cs;
    std::vector<CMarginRateTable> ms;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    ASSERT_TRUE(UnpackCommissionMargin(bytes.data(), bytes.size(), day, cs, ms));
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].m_dLongMarginRatioByMoney, 0.09);
    delete helper_->OnFrontDisconnected(&api);
  }
  std::remove((path + ".bad").c_str());
}

// A disk that fills up while the cache is written (a file size limit stands
// in for it) leaves the earlier file as it was, and the log says so.
TEST_F(Writers, ARateCacheThatCannotBeWrittenKeepsTheEarlierFileAndSaysWhy) {
  const std::string path = CommissionMarginFolder() + CommissionMarginFileName(2, "9999", user_);
  const std::string earlier = PackCommissionMargin("20250109", {}, {});
  ASSERT_TRUE(wincompat::CreateDirectories(CommissionMarginFolder()));
  ASSERT_TRUE(WriteFileReplacing(path, earlier));
  Login(api_);
  AddInstrument(api_, "cu2501");
  CMarginRateTable m;
  m.m_strInstrumentId = "cu2501";
  m.m_nHedgeFlag = '1';
  ASSERT_TRUE(helper_->SaveMarginRate(api_, &m));  // the new file is longer than the limit below
  ASSERT_TRUE(db_->IsRateChanged());

  std::string why, printed;
  {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = earlier.size() + 8;
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = db_->SaveProviderCommissionMargin(7, 2, "9999", user_, "20250110", &why);
    // What the database runs as it goes, its standard error read through a
    // pipe (a file would meet the limit too).
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::fflush(stderr);
    const int savedErr = dup(2);
    dup2(pipeFds[1], 2);
    db_->SaveCommissionMargin();
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(pipeFds[1]);
    char buf[1024];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(saved);
  }
  EXPECT_NE(why.find(path), std::string::npos) << why;
  EXPECT_NE(why.find(wincompat::ErrnoText(EFBIG)), std::string::npos) << why;
  EXPECT_EQ(printed, RateCacheNotWritten(why) + "\n");
  EXPECT_EQ(0u, printed.rfind(reinterpret_cast<const char*>(u8"费率缓存未能保存：文件 "), 0)) << printed;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, earlier);
  for (auto& e : std::filesystem::directory_iterator(CommissionMarginFolder()))
    EXPECT_EQ(e.path().string().find(path + ".tmp"), std::string::npos) << "a temporary file was left";
}

}  // namespace
