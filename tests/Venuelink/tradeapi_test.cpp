// zelv-sanitize: asan tsan
// The trade adapter base: request thread pacing and retries on the fake
// clock, stopping, API status rules, delivery, texts; the two API proxies.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/QueryRate.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/TradeApi.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "ctp/CtpRecords.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

namespace {

using namespace Zelv::Venuelink;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CSubscribeInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

// A one-shot gate with a bounded wait.
class Gate {
 public:
  // The flag changes under the mutex, so a waiter cannot check it and then miss the wake-up.
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> l(m_);
    // The predicate makes a gate opened earlier return at once. After ten seconds of real time the
    // result is false, so a stuck thread fails the test instead of hanging it.
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// One request as the request thread handed it over; the time is read from the test's clock, which
// is why exact distances can be compared.
struct Sent {
  int type;
  std::int64_t ms;
};

// Builds its requests as a broker adapter does and records what the request
// thread hands it.
class FakeTradeApi : public CTradeApi {
 public:
  FakeTradeApi() : CTradeApi(2) {}
  // The request thread calls ProcessRequestMsg and uses the members below, so it has to end before
  // this class is taken apart; in the base destructor it would be too late.
  ~FakeTradeApi() override { StopThread(); }

  // Keeps the queue, the connection and the calculator but not the provider id: the fixture sets
  // that itself, and behind a proxy it has to come from the proxy.
  int Init(TradeApiConnParam& p) override {
    m_pConnectionInfo = p.m_pConnInfo;
    SetResultQueue(p.m_pMsgQueue);
    m_pCommissionProvider = p.m_pCommissionProvider;
    return initResult;
  }
  void Destory() override {
    std::lock_guard<std::mutex> l(m);
    destroyedWhileInFlight = inFlight;
    destroyed = true;
    // The results are also written to variables of the test, because the adapter may be gone by
    // the time they are looked at.
    if (destroyedOut) *destroyedOut = true;
    if (whileInFlightOut) *whileInFlightOut = inFlight;
  }
  // For most queries only the type matters to the tests, so the body is just 16 bytes that nobody
  // fills in.
  int Queue(int type) {
    AddRequestMsg(NewRequestMsg(type, 16));
    return 0;
  }
  // Uses the real login record with user and password filled in, so the logger test has something
  // that must not show.
  int ReqUserLogin() override {
    CMsg* msg = NewRequestMsg(rtUserLogin, sizeof(CThostFtdcReqUserLoginField));
    auto* r = reinterpret_cast<CThostFtdcReqUserLoginField*>(msg->GetData());
    if (m_pConnectionInfo) {
      CopyGbkText(r->UserID, sizeof r->UserID, m_pConnectionInfo->m_strUserID);
      CopyGbkText(r->Password, sizeof r->Password, m_pConnectionInfo->m_strPassword);
    }
    AddRequestMsg(msg);
    return 0;
  }
  int ReqUserLogOut() override { return Queue(rtUserLogout); }
  int ReqQryOrder() override { return Queue(rtQryOrder); }
  int ReqQryTrade() override { return Queue(rtQryTrade); }
  int ReqQryExchange(std::string) override { return Queue(rtQryExchange); }
  int ReqQryDepthMarketData(std::string) override { return Queue(rtQryDepthMarketData); }
  int ReqQrySettlementInfo(std::string) override { return Queue(rtQrySettlementInfo); }
  int ReqSettlementInfoConfirm() override { return Queue(rtSettlementInfoConfirm); }
  int ReqQrySettlementInfoConfirm() override { return Queue(rtQrySettlementInfoConfirm); }
  int ReqQryInvestorPosition(std::string) override { return Queue(rtQryInvestorPosition); }
  int ReqQryInvestorPositionDetail(std::string) override { return Queue(rtQryInvestorPositionDetail); }
  int ReqQryTradingAccount() override { return Queue(rtQryTradingAccount); }
  int ReqQryInstrument(std::string) override { return Queue(rtQryInstrument); }
  int ReqQryNotice() override { return Queue(rtQryNotice); }
  int ReqQryInvestorPositionCombineDetail(std::string) override {
    return Queue(rtQryInvestorPositionCombineDetail);
  }
  // The instrument and hedge flag go into the real record: a rate query dropped at a disconnection
  // has to become pending again, and that takes the instrument it was for.
  int ReqQryInstrumentMarginRate(std::string id, char hedge) override {
    CMsg* msg = NewRequestMsg(rtQryInstrumentMarginRate, sizeof(CThostFtdcQryInstrumentMarginRateField));
    auto* r = reinterpret_cast<CThostFtdcQryInstrumentMarginRateField*>(msg->GetData());
    CopyGbkText(r->InstrumentID, sizeof r->InstrumentID, id);
    r->HedgeFlag = hedge;
    AddRequestMsg(msg);
    return 0;
  }
  int ReqQryInstrumentCommissionRate(std::string id) override {
    CMsg* msg =
        NewRequestMsg(rtQryInstrumentCommissionRate, sizeof(CThostFtdcQryInstrumentCommissionRateField));
    auto* r = reinterpret_cast<CThostFtdcQryInstrumentCommissionRateField*>(msg->GetData());
    CopyGbkText(r->InstrumentID, sizeof r->InstrumentID, id);
    AddRequestMsg(msg);
    return 0;
  }
  int ReqQueryMaxOrderVolume() override { return Queue(rtQueryMaxOrderVolume); }
  int ReqQryBrokerTradingParams() override { return Queue(rtQryBrokerTradingParams); }
  int ReqQryBrokerTradingAlgos(std::string, std::string) override { return Queue(rtQryBrokerTradingAlgos); }
  int ReqQryInvestor() override { return Queue(rtQryInvestor); }
  int ReqParkedOrderInsert(COrder*) override { return 0; }
  int ReqParkedOrderAction() override { return 0; }
  int ReqQryTradingCode() override { return Queue(rtQryTradingCode); }
  int ReqQryComplianceParam(std::string) override { return Queue(rtQryComplianceParam); }
  // Notes the API status seen while the order call runs, so a test can tell the status during the
  // call from the one after it.
  int ReqOrderInsert(COrder*) override {
    std::lock_guard<std::mutex> l(GetOrderMutex());
    statusDuringCall = GetApiStatus();
    return orderResult;
  }
  int ReqOrderAction(COrder&) override {
    std::lock_guard<std::mutex> l(GetOrderMutex());
    statusDuringCall = GetApiStatus();
    return orderResult;
  }

  // Runs on the request thread. The lock is taken for the in-flight mark and released before the
  // gate, so that Destory on another thread can take it and see a request still in flight. Holding
  // it throughout would hide the very state the tear-down test looks for.
  int ProcessRequestMsg(CMsg* pMsg) override {
    {
      std::lock_guard<std::mutex> l(m);
      inFlight = true;
    }
    if (gate) {
      // The test is told that the request is inside before it blocks. The gate is cleared
      // afterwards, so only one request is held.
      entered.Open();
      gate->Wait();
      gate = nullptr;
    }
    // Drops the queue from within the call, on the request thread itself, as when a disconnection
    // arrives during a send.
    if (dropInside) {
      dropInside = false;
      DropQueuedRequests();
    }
    std::lock_guard<std::mutex> l(m);
    // Refused attempts are recorded as well, so doneAfter counts attempts and not accepted
    // requests; a refused one returns before it could open the gate.
    sent.push_back({pMsg->GetType(), wincompat::NowMilliseconds()});
    inFlight = false;
    if (refuse > 0 && pMsg->GetType() == refuseType) {
      --refuse;
      return -2;
    }
    if (doneAfter > 0 && sent.size() == static_cast<std::size_t>(doneAfter)) done.Open();
    return 0;
  }

  // Holds the request lock: requests queued meanwhile wait for the thread.
  std::unique_lock<std::recursive_mutex> Hold() { return std::unique_lock<std::recursive_mutex>(m_reqLock); }

  std::vector<Sent> Sends() {
    std::lock_guard<std::mutex> l(m);
    return sent;
  }

  std::mutex m;
  std::vector<Sent> sent;
  bool inFlight = false;
  bool destroyed = false;
  bool destroyedWhileInFlight = false;
  bool* destroyedOut = nullptr;
  bool* whileInFlightOut = nullptr;
  // How many attempts of refuseType are still to be turned down, each with -2.
  int refuse = 0;
  int refuseType = 0;
  // The number of recorded sends at which done opens; 0 leaves it shut.
  int doneAfter = 0;
  Gate done;
  Gate entered;
  Gate* gate = nullptr;  // set before the first request only
  bool dropInside = false;
  int initResult = 0;
  int orderResult = 0;
  // None of the statuses in the tests is -100, so an order call that never reached the adapter
  // shows.
  int statusDuringCall = -100;
};

class Logger : public Zelv::Util::CMsgLogger {
 public:
  // May be called from the request thread, hence the lock. A message counts as all zero only if
  // each byte of its body is.
  void OnMsg(CMsg* p) override {
    std::lock_guard<std::mutex> l(m);
    types.push_back(p->GetType());
    bool zero = true;
    for (int i = 0; i < p->GetDataLen(); ++i) zero = zero && p->GetData()[i] == 0;
    allZero.push_back(zero);
  }
  void OnLog(std::string text) override {
    std::lock_guard<std::mutex> l(m);
    lines.push_back(text);
  }
  std::mutex m;
  std::vector<int> types;
  std::vector<bool> allZero;
  std::vector<std::string> lines;
};

class TradeApiTest : public ::testing::Test {
 protected:
  // The test clock is put in place before the constructor body starts the adapter off, so the
  // times it reads come from there.
  TradeApiTest() : scoped_(&clock_) {
    clock_.SetSeconds(1700000000);
    info_.SetUser("8001", "secret-pw", "");
    info_.SetBrokerInfo("9999", "sim");
    info_.SetPlatformType(2);
    param_.m_nProviderId = 7;
    param_.m_pConnInfo = &info_;
    param_.m_pMsgQueue = &results_;
    api_.Init(param_);
    // The fake's Init does not take the provider id over from the parameters.
    api_.m_nProviderId = 7;
  }
  ~TradeApiTest() override {
    // The thread is stopped first: while it runs it could add results behind the loop that empties
    // the queue.
    api_.StopThread();
    while (CMsg* p = results_.Pop()) delete p;
    // A proxy made the database, whose timer thread reads the clock: it ends
    // before the test's clock goes.
    CDataBase::ReleaseInstance();
  }
  // Empties the queue; the caller owns the messages and deletes them.
  std::vector<CMsg*> Results() {
    std::vector<CMsg*> out;
    while (CMsg* p = results_.Pop()) out.push_back(p);
    return out;
  }

  // The order of declaration matters: members go in reverse, so the adapter is destroyed before
  // the queue, the connection and the clock it uses.
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_;
  CConnectionInfo info_{2};
  CMsgQueue results_;
  TradeApiConnParam param_;
  FakeTradeApi api_;
};

TEST_F(TradeApiTest, FirstRequestAtOnceThenOnePer300ms) {
  api_.doneAfter = 4;
  const std::int64_t t0 = wincompat::NowMilliseconds();
  {
    // While the lock is held the thread cannot take the first request, so all four are queued at
    // the same clock time; otherwise the pacing would depend on how fast this thread queues.
    auto hold = api_.Hold();
    api_.ReqQryOrder();  // starts the thread, which waits for the lock
    api_.ReqQryTrade();
    api_.ReqQryInvestor();
    api_.ReqQryNotice();
  }
  ASSERT_TRUE(api_.done.Wait());
  std::vector<Sent> s = api_.Sends();
  ASSERT_EQ(s.size(), 4u);
  const int types[] = {rtQryOrder, rtQryTrade, rtQryInvestor, rtQryNotice};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].type, types[i]);
    // The distances are exact because time comes from the fake clock: 0, 300, 600 and 900 ms.
    EXPECT_EQ(s[i].ms - t0, static_cast<std::int64_t>(300 * i)) << i;
  }
}

TEST_F(TradeApiTest, RefusedRequestStaysInFrontAndIsRetried) {
  api_.refuse = 2;
  api_.refuseType = rtQryTradingAccount;
  api_.doneAfter = 4;
  {
    auto hold = api_.Hold();
    api_.ReqQryTradingAccount();
    api_.ReqQryInstrument("");
  }
  ASSERT_TRUE(api_.done.Wait());
  std::vector<Sent> s = api_.Sends();
  ASSERT_EQ(s.size(), 4u);
  // Two refusals mean three attempts for the account at 0, 300 and 600 ms, and the instrument
  // query follows at 900. Retries keep the same pace, and nothing overtakes a refused request.
  const int types[] = {rtQryTradingAccount, rtQryTradingAccount, rtQryTradingAccount, rtQryInstrument};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s[i].type, types[i]) << i;
  EXPECT_EQ(s[3].ms - s[0].ms, 900);
  // The last request time is kept in seconds while the recorded sends are in milliseconds.
  EXPECT_GE(api_.m_tLastRequestTime.load(), static_cast<std::int32_t>(s[2].ms / 1000));
}

TEST_F(TradeApiTest, LoginPasswordNeverReachesTheLogger) {
  Logger logger;
  api_.SetLogger(&logger);
  api_.doneAfter = 1;
  api_.ReqUserLogin();
  ASSERT_TRUE(api_.done.Wait());
  api_.StopThread();  // the logger has seen the message once this returns
  std::lock_guard<std::mutex> l(logger.m);
  ASSERT_EQ(logger.types.size(), 1u);
  EXPECT_EQ(logger.types[0], rtUserLogin);
  // The body did hold user and password when it was queued, so nothing but zeros means it was
  // wiped before the logger was given the message.
  EXPECT_TRUE(logger.allZero[0]);
}

TEST_F(TradeApiTest, StoppedAdapterQueuesAndDeliversNothing) {
  // StopThread returns the status it found, so the first call reports an adapter just created and
  // the second one already stopped.
  EXPECT_EQ(api_.StopThread(), Zelv::Dealcore::tasCreated);
  EXPECT_EQ(api_.StopThread(), Zelv::Dealcore::tasStopped);
  api_.ReqQryOrder();
  EXPECT_EQ(api_.GetRequestCount(), 0u);
  // The test hands this message over and does not delete it; a stopped adapter has to dispose of
  // it, as it will not reach the queue.
  api_.AddTradeMsg(new CMsg(1, 4, false, 0), true);
  api_.AddErrorLog("%s", "late");
  api_.OnTradeConnected();
  EXPECT_TRUE(Results().empty());
  EXPECT_TRUE(api_.Sends().empty());
}

// A store is refused only when the status is negative and the new one is not. From -2 to -1 is
// allowed, from 3 to -2 as well, but -1 to 0 is turned down and the status stays.
TEST_F(TradeApiTest, StatusStoresNeverReopenANegativeStatus) {
  struct Case {
    int start, store;
    bool stored;
    int after;
  } cases[] = {
      {0, 3, true, 3},    {14, 15, true, 15}, {-1, 14, false, -1}, {-2, 1, false, -2},
      {-2, -1, true, -1}, {3, -2, true, -2},  {-1, 0, false, -1},
  };
  for (const Case& c : cases) {
    // Each row needs an adapter of its own, because one that has reached a negative status could
    // not be set to the next row's start.
    FakeTradeApi api;
    api.SetApiStatus(static_cast<Zelv::Dealcore::ETradeApiStatus>(c.start));
    EXPECT_EQ(api.SetApiStatus(static_cast<Zelv::Dealcore::ETradeApiStatus>(c.store)), c.stored)
        << c.start << "->" << c.store;
    EXPECT_EQ(api.GetApiStatus(), c.after) << c.start << "->" << c.store;
  }
  FakeTradeApi api;
  EXPECT_FALSE(api.CompareAndSetApiStatus(3, 15));  // it is 0
  EXPECT_TRUE(api.CompareAndSetApiStatus(0, 15));
  api.SetApiStatus(Zelv::Dealcore::tasStopped);
  EXPECT_FALSE(api.CompareAndSetApiStatus(-1, 14));
}

TEST_F(TradeApiTest, ErrorLogIsBoundedStampedAndNeverAFormat) {
  std::string longText(300, 'x');
  api_.AddErrorLog("%s", longText.c_str());
  // The broker's text goes in as an argument to %s, so its percent signs must come out unchanged
  // and not be read as a format.
  api_.AddErrorLog("%s", "%n%s%x broker text");
  std::vector<CMsg*> r = Results();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->GetType(), kMsgErrorLog);
  EXPECT_EQ(r[0]->GetDataLen(), kErrorLogLen);
  // Of the 300 characters 254 remain; the message keeps its fixed length.
  EXPECT_EQ(std::string(r[0]->GetData()), std::string(254, 'x'));
  EXPECT_TRUE(r[0]->m_bLast);
  EXPECT_EQ(std::string(r[1]->GetData()), "%n%s%x broker text");
  EXPECT_EQ(StampUser(r[1]), "8001");
  int platform = 0;
  // The platform number sits at byte 4 of the stamp and is copied out, which avoids reading an int
  // from an address that may not be aligned.
  std::memcpy(&platform, r[1]->GetExtData() + 4, 4);
  EXPECT_EQ(platform, 2);
  for (CMsg* p : r) delete p;
}

TEST_F(TradeApiTest, TradeConnectedWithoutDatabaseSendsAnEmptyAccount) {
  api_.OnTradeConnected();
  EXPECT_EQ(api_.GetConnStatus(), Zelv::Dealcore::csReady);
  std::vector<CMsg*> r = Results();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->GetType(), kMsgTradeConnected);
  // The body is a live account object and not plain bytes. Without a database there is no account
  // to send, so it carries provider -1.
  EXPECT_TRUE(r[0]->m_bObject);
  EXPECT_EQ(reinterpret_cast<CAccountDataTable*>(r[0]->GetData())->m_nProviderId, -1);
  delete r[0];
}

TEST_F(TradeApiTest, DisconnectDropsQueueAndReturnsRateQueries) {
  api_.dropInside = true;  // the call in flight sees the disconnection
  api_.doneAfter = 1;
  {
    // All four requests are queued before the first can leave, so exactly three are waiting when
    // the call in flight drops the queue. Of these only the margin and commission queries come
    // back as pending; the trade query is simply gone.
    auto hold = api_.Hold();
    api_.ReqQryOrder();
    api_.ReqQryInstrumentMarginRate("rb2510", '1');
    api_.ReqQryInstrumentCommissionRate("cu2510");
    api_.ReqQryTrade();
  }
  ASSERT_TRUE(api_.done.Wait());
  // The request in flight completes; nothing queued behind it is sent.
  api_.StopThread();
  std::vector<Sent> s = api_.Sends();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].type, rtQryOrder);
  EXPECT_EQ(api_.GetRequestCount(), 0u);
  // The two rate queries are pending again (each leaves once).
  EXPECT_TRUE(api_.QueryNextMargin());
  EXPECT_FALSE(api_.QueryNextMargin());
  EXPECT_TRUE(api_.QueryNextCommission());
  EXPECT_FALSE(api_.QueryNextCommission());
}

TEST_F(TradeApiTest, StopRacesQueuingWithoutLossOrLeak) {
  // The race falls differently each time, so it is repeated. Each round has a new adapter, since a
  // stopped one does not start again.
  for (int round = 0; round < 20; ++round) {
    FakeTradeApi api;
    api.Init(param_);
    std::thread producer([&] {
      // Some of these calls may come before the stop and some after it, so the test checks no
      // number of sends, only that the status is final and the count no longer grows.
      for (int i = 0; i < 50; ++i) api.ReqQryOrder();
    });
    std::thread stopper([&] { api.StopThread(); });
    producer.join();
    stopper.join();
    EXPECT_EQ(api.GetApiStatus(), Zelv::Dealcore::tasStopped);
    api.ReqQryOrder();
    // Nothing is queued after the stop, and no thread was started after it.
    std::size_t n = api.GetRequestCount();
    api.ReqQryOrder();
    EXPECT_EQ(api.GetRequestCount(), n);
  }
}

// The size includes the closing zero: rb2510 needs 7 bytes and is cut to rb251 in 6. A Chinese
// character takes two bytes and is kept or dropped as a whole, so 4 bytes hold one of them. The
// result says whether the text fitted entirely.
TEST(ApiText, CopyIsBoundedAndCutsOnWholeCharacters) {
  struct Case {
    std::string src;
    std::size_t size;
    std::string out;
    bool whole;
  } cases[] = {
      {"rb2510", 32, "rb2510", true},
      {"rb2510", 7, "rb2510", true},
      {"rb2510", 6, "rb251", false},
      {"", 1, "", true},
      {"\xd6\xd0\xce\xc4", 4, "\xd6\xd0", false},  // 2 whole chars need 5 bytes
      {"a\xd6\xd0", 3, "a", false},                // never half a character
      {"a\xd6\xd0", 4, "a\xd6\xd0", true},
  };
  for (const Case& c : cases) {
    char buf[40];
    // The buffer is filled with a letter first, so a missing closing zero would show in the string
    // compared below.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(CopyGbkText(buf, c.size, c.src), c.whole) << c.src << "/" << c.size;
    EXPECT_EQ(std::string(buf), c.out) << c.src << "/" << c.size;
  }
}

TEST(ApiText, StampHoldsPlatformAndAtMost19UserCharacters) {
  CConnectionInfo info(5);
  info.SetUser(std::string(25, 'u'), "pw", "");
  info.SetPlatformType(5);
  CMsg* m = NewStampedMsg(92, 10, &info);
  EXPECT_EQ(m->GetExtDataLen(), kApiStampLen);
  // A longer user name is cut silently: of 25 characters the stamp keeps 19.
  EXPECT_EQ(StampUser(m), std::string(19, 'u'));
  int platform = 0;
  std::memcpy(&platform, m->GetExtData() + 4, 4);
  EXPECT_EQ(platform, 5);
  delete m;
}

// ---- the trade proxy --------------------------------------------------

FakeTradeApi* g_lastTrade = nullptr;
// The proxy gets its adapter from a factory function, so the test reaches the new one through a
// global. The pointer owns nothing and is valid only as long as the proxy keeps the adapter.
CTradeApi* MakeFakeTrade(int type) {
  if (type != 2) return nullptr;
  g_lastTrade = new FakeTradeApi();
  return g_lastTrade;
}

class TradeProxyTest : public TradeApiTest {
 protected:
  // The factory is shared by all proxies, so the previous one is remembered and put back, or later
  // tests would get fake adapters too.
  TradeProxyTest() { prev_ = CTradeApiProxy::SetAdapterFactory(&MakeFakeTrade); }
  ~TradeProxyTest() override { CTradeApiProxy::SetAdapterFactory(prev_); }
  CTradeApiProxy::AdapterFactory prev_;
};

TEST_F(TradeProxyTest, WithoutAdapterEveryQuestionHasItsEmptyAnswer) {
  wincompat::AssertRecorder rec;
  CTradeApiProxy proxy;
  COrder order;
  std::vector<COrder> orders;
  EXPECT_EQ(proxy.SendOrder(&order), -1);
  EXPECT_EQ(proxy.SendOrderAction(order), -1);
  EXPECT_EQ(proxy.GetApiStatus(), Zelv::Dealcore::tasStopped);
  EXPECT_EQ(proxy.GetConnStatus(), 0);
  EXPECT_EQ(proxy.GetProviderId(), -1);
  EXPECT_EQ(proxy.GetLastRequestTime(), 0);
  EXPECT_EQ(proxy.GetMaxHand(1, true), 0);
  EXPECT_FALSE(proxy.QueryNextMargin());
  EXPECT_FALSE(proxy.GetOrder(-1, -1, orders));
  EXPECT_FALSE(proxy.DestoryApi());
  EXPECT_FALSE(proxy.Request(rtQryOrder, nullptr));
  // Of all these calls on an empty proxy just one may trip the assertion on the adapter; the
  // others answer quietly. An added assertion in the proxy would change this count.
  ASSERT_EQ(rec.entries().size(), 1u);
  EXPECT_EQ(rec.entries()[0].condition, std::string("m_pApi"));
}

TEST_F(TradeProxyTest, CreateApiByClientType) {
  // Declared before the proxies, so it outlives the adapters that hold its address.
  Logger logger;
  param_.m_pLogger = &logger;
  struct Case {
    int type;
    bool created;
  } cases[] = {{4, false}, {0, false}, {99, false}, {3, false}, {2, true}};
  for (const Case& c : cases) {
    CTradeApiProxy proxy;
    EXPECT_EQ(proxy.CreateApi(c.type, param_), c.created) << c.type;
    EXPECT_EQ(proxy.GetApi() != nullptr, c.created) << c.type;
    if (c.created) {
      // The fake's Init stores neither the provider id nor the logger, so both must have been set
      // by the proxy.
      EXPECT_EQ(proxy.GetProviderId(), 7);
      EXPECT_EQ(proxy.GetApi()->m_nClientType, 2);
      EXPECT_EQ(proxy.GetApi()->GetLogger(), &logger);
    }
  }
  std::lock_guard<std::mutex> l(logger.m);
  EXPECT_EQ(logger.lines.size(), 4u);  // one line per refused type
}

TEST_F(TradeProxyTest, FailedInitLeavesTheAdapterForDestoryApi) {
  CTradeApiProxy proxy;
  // The factory is a plain function that can carry no state, so the failing result is built into a
  // static member.
  struct Fail {
    static CTradeApi* Make(int) {
      auto* a = new FakeTradeApi();
      a->initResult = -1;
      return a;
    }
  };
  CTradeApiProxy::SetAdapterFactory(&Fail::Make);
  EXPECT_FALSE(proxy.CreateApi(2, param_));
  // A failed Init reports false but keeps the adapter, so the caller still has to release it with
  // DestoryApi.
  EXPECT_NE(proxy.GetApi(), nullptr);
  EXPECT_TRUE(proxy.DestoryApi());
  EXPECT_EQ(proxy.GetApi(), nullptr);
}

TEST_F(TradeProxyTest, RequestTypeTable) {
  CTradeApiProxy proxy;
  ASSERT_TRUE(proxy.CreateApi(2, param_));
  FakeTradeApi* api = g_lastTrade;
  // The lock is recursive, so this thread can go on queuing while the request thread waits, and
  // the count stays what was queued. As the lock was taken after the proxy was made, it is
  // released before the proxy ends its thread.
  auto hold = api->Hold();  // the thread sends nothing meanwhile
  char text[] = "rb2510";
  struct Case {
    int type;
    bool withText;
    bool ok;
  } cases[] = {
      {3, false, true},  {4, false, true},  {5, false, true},  {6, false, false}, {6, true, true},
      {7, false, false}, {8, false, false}, {10, false, true}, {11, false, true}, {12, false, true},
      {13, false, true}, {14, false, true}, {15, false, true}, {16, false, false}, {17, false, false},
      {18, false, true}, {19, false, true}, {20, false, true}, {21, false, false}, {22, false, true},
      {23, false, false}, {23, true, true}, {1, false, false}, {0, false, false}, {99, false, false},
  };
  int queued = 0;
  for (const Case& c : cases) {
    // Types 6 and 23 are accepted only with a text. Type 8 is refused here and accepted below,
    // once the adapter is logged in and has the right status.
    EXPECT_EQ(proxy.Request(c.type, c.withText ? text : nullptr), c.ok) << c.type;
    if (c.ok) ++queued;
  }
  EXPECT_EQ(api->GetRequestCount(), static_cast<std::size_t>(queued));
  // Confirmation only while logged in and the start-up chain waits for it.
  api->m_nConnStatus = Zelv::Dealcore::csLoggedIn;
  api->SetApiStatus(Zelv::Dealcore::tasSettlementInfo);
  EXPECT_TRUE(proxy.Request(8, nullptr));
  api->SetApiStatus(Zelv::Dealcore::tasIdle);
  EXPECT_FALSE(proxy.Request(8, nullptr));
  EXPECT_EQ(api->GetRequestCount(), static_cast<std::size_t>(queued + 1));
}

// Inserting sets status 15 and cancelling 16 for the time of the call. A negative result puts the
// earlier status back, 14 or 13 here, while after success the new one stays. A negative status is
// not touched, yet the call still reaches the adapter.
TEST_F(TradeProxyTest, OrderRoadStatusIsSetAndRestoredOnRefusal) {
  CTradeApiProxy proxy;
  ASSERT_TRUE(proxy.CreateApi(2, param_));
  FakeTradeApi* api = g_lastTrade;
  COrder order;
  struct Case {
    int start;
    int result;
    bool cancel;
    int during, after;
  } cases[] = {
      {14, 0, false, 15, 15}, {14, -1, false, 15, 14}, {14, 0, true, 16, 16},
      {13, -3, true, 16, 13}, {-2, 0, false, -2, -2},  {-1, -1, true, -1, -1},
  };
  for (const Case& c : cases) {
    // The rows share one adapter, so those with a negative start must come last, and -2 before -1:
    // a negative status cannot be set back to a positive one.
    api->SetApiStatus(static_cast<Zelv::Dealcore::ETradeApiStatus>(c.start));
    api->orderResult = c.result;
    int r = c.cancel ? proxy.SendOrderAction(order) : proxy.SendOrder(&order);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(api->statusDuringCall, c.during) << c.start << " " << c.result;
    EXPECT_EQ(api->GetApiStatus(), c.after) << c.start << " " << c.result;
  }
}

TEST_F(TradeProxyTest, TearDownWaitsForTheRequestInFlight) {
  CTradeApiProxy proxy;
  ASSERT_TRUE(proxy.CreateApi(2, param_));
  FakeTradeApi* api = g_lastTrade;
  Gate gate;
  // The gate is set before the first request, as the request thread reads it without a lock.
  api->gate = &gate;
  proxy.Request(rtQryOrder, nullptr);
  ASSERT_TRUE(api->entered.Wait());
  // Starts as true so that only a Destory that really ran and found nothing in flight can turn it
  // to false.
  bool destroyed = false, whileInFlight = true;
  api->destroyedOut = &destroyed;
  api->whileInFlightOut = &whileInFlight;
  std::thread closer([&] { proxy.DestoryApi(); });
  // Let the tear-down start waiting; whenever it gets there, the vendor API
  // is released only after the request in flight returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gate.Open();
  closer.join();
  // The adapter no longer exists here, so only the test's own variables are read and not the api
  // pointer.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(whileInFlight);
  EXPECT_EQ(proxy.GetApi(), nullptr);
}

// ---- the market-data proxy --------------------------------------------

class FakeMdApi : public CMarketDataApi {
 public:
  FakeMdApi() : CMarketDataApi(2) {}
  int Init(MarketDataApiConnParam& p) override {
    m_pConnectionInfo = p.m_pConnInfo;
    // Notes which queue the adapter already has when Init runs; a queue handed over later would
    // miss messages sent during Init.
    queueAtInit = GetMsgQueue();
    return 0;
  }
  void Destory() override {}
  int ReqUserLogin() override { return 0; }
  int ReqUserLogOut() override { return 0; }
  bool SubscribeMarketData(std::vector<std::string>& ids) override {
    subscribed.insert(subscribed.end(), ids.begin(), ids.end());
    return true;
  }
  bool UnSubscribeMarketData(std::vector<std::string>& ids) override {
    unsubscribed.insert(unsubscribed.end(), ids.begin(), ids.end());
    return true;
  }
  // Turns the set into a list of codes and passes it to SubscribeMarketData, so whichever way the
  // proxy subscribes, the codes end up in one list.
  bool Subscribe(CSubscribeInstrument* pSet) override {
    std::vector<std::string> ids;
    pSet->GetSubscribe(ids);
    return SubscribeMarketData(ids);
  }
  std::vector<std::string> subscribed, unsubscribed;
  CMsgQueue* queueAtInit = nullptr;
};

FakeMdApi* g_lastMd = nullptr;
CMarketDataApi* MakeFakeMd(int type) {
  if (type != 2) return nullptr;
  g_lastMd = new FakeMdApi();
  return g_lastMd;
}

// These tests have no fixture, so the factory is swapped for the life of this object. It is
// declared before the proxy and thus puts the old factory back only after the proxy has gone.
struct MdFactory {
  MdFactory() { prev = CMarketDataApiProxy::SetAdapterFactory(&MakeFakeMd); }
  ~MdFactory() { CMarketDataApiProxy::SetAdapterFactory(prev); }
  CMarketDataApiProxy::AdapterFactory prev;
};

TEST(MarketDataProxy, WithoutAdapterAndRefusedTypes) {
  MdFactory f;
  CMarketDataApiProxy proxy;
  EXPECT_EQ(proxy.GetKey(), "");
  EXPECT_EQ(proxy.GetClientId(), -1);
  EXPECT_EQ(proxy.GetConnStatus(), 0);
  EXPECT_EQ(proxy.GetType(), 0);
  EXPECT_EQ(proxy.GetSubscribeCount(), 0);
  EXPECT_FALSE(proxy.DestoryApi());
  proxy.UnSubscribe(nullptr);
  MarketDataApiConnParam p;
  // A refused type must leave the proxy as empty as before: the client id is still -1 afterwards.
  for (int type : {4, 0, 3, 77}) EXPECT_FALSE(proxy.CreateApi(type, p)) << type;
  EXPECT_EQ(proxy.GetClientId(), -1);
}

TEST(MarketDataProxy, EarlySubscriptionsAreSentOnceTheAdapterExists) {
  MdFactory f;
  CMarketDataApiProxy proxy;
  CSubscribeInstrument early;
  early.AddSubscribe(CInstrumentLongCode("rb2510", "shfe"));
  early.AddSubscribe(CInstrumentLongCode("m2509", "dce"));
  // There is no adapter yet, so the proxy has to keep this set and hand it over when CreateApi
  // succeeds.
  proxy.Subscribe(&early);
  CMsgQueue queue;
  CConnectionInfo info(2);
  info.SetBrokerInfo("9999", "sim");
  info.SetPlatformType(2);
  MarketDataApiConnParam p;
  p.m_nProviderId = 5;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &queue;
  ASSERT_TRUE(proxy.CreateApi(2, p));
  FakeMdApi* api = g_lastMd;
  EXPECT_EQ(api->queueAtInit, &queue);  // the queue is there before Init
  EXPECT_EQ(api->subscribed.size(), 2u);
  EXPECT_EQ(proxy.GetSubscribeCount(), 2);
  // The key joins a 2, the broker id and the provider id with underscores; client type and
  // platform are both 2 here, so the test does not tell them apart.
  EXPECT_EQ(proxy.GetKey(), "2_9999_5");
  CSubscribeInstrument drop;
  drop.AddSubscribe(CInstrumentLongCode("m2509", "dce"));
  proxy.UnSubscribe(&drop);
  EXPECT_EQ(proxy.GetSubscribeCount(), 1);
  // The adapter receives the bare code; the exchange given with the subscription is not passed on.
  EXPECT_EQ(api->unsubscribed, std::vector<std::string>{"m2509"});
  // Every login subscribes the whole set again, the first one too (what was
  // handed over before it may not have reached the broker).
  api->subscribed.clear();
  api->ReSubscribe();
  EXPECT_EQ(api->subscribed, std::vector<std::string>{"rb2510"});
  api->subscribed.clear();
  api->ReSubscribe();
  EXPECT_EQ(api->subscribed, std::vector<std::string>{"rb2510"});
  // A message still waiting when the adapter goes must stay in the caller's queue, and the caller
  // then deletes it.
  api->AddMarketDataMsg(new CMsg(100, 0, false, 0));
  EXPECT_TRUE(proxy.DestoryApi());
  EXPECT_EQ(queue.GetSize(), 1u);  // the caller's queue is untouched
  delete queue.Pop();
}

}  // namespace

namespace {

// An ask for the lots within the second of the one before waits until it is
// due: the request thread sends it then (once), not sooner.
TEST_F(TradeApiTest, AnAskForTheLotsThatWaitedItsSecondIsSentWhenDue) {
  CLoginAnswers& answers = api_.Answers();
  // The orders and then the trades are reported in before the first ask for the lots, so the ask
  // is judged on its own and not as part of the login.
  answers.Begin();
  answers.OrdersIn();
  ASSERT_FALSE(answers.TradesIn(wincompat::NowTicks()));
  api_.doneAfter = 2;
  // The same moment is taken in two units: ticks to set the clock later and milliseconds to
  // compare with the recorded sends.
  const std::int64_t askedTicks = wincompat::NowTicks();
  const std::int64_t askedMs = wincompat::NowMilliseconds();
  api_.AskLotsAgain(true);  // the first: at once
  // Its answer begins at once (an answer under way is not asked again at
  // the bound, however fast the request thread moves the clock on).
  answers.AgainBegins();
  // The limit uses real time, because the request thread moves the test's clock on by itself and
  // would use up a limit measured there.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (api_.Sends().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(1u, api_.Sends().size());
  {
    // The request thread waits (it moves the clock on as it sleeps): the
    // answer comes and a fill asks again 200 ms after the first ask.
    auto hold = api_.Hold();
    // The thread may have moved the clock any distance, so it is set to exactly 200 ms after the
    // first ask. That leaves 800 ms to wait. The request lock keeps the thread from sending in
    // between.
    clock_.Set(askedTicks + 200 * wincompat::kTicksPerMillisecond);
    EXPECT_FALSE(answers.AgainDone(wincompat::NowTicks()).askNow);
    api_.AskLotsAgain(true);
    EXPECT_FALSE(answers.Asking()) << "within the second of the first ask";
    EXPECT_TRUE(answers.AskingOrDue());
  }
  ASSERT_TRUE(api_.done.Wait()) << "the ask that waited was never sent";
  const std::vector<Sent> s = api_.Sends();
  // More than two sends are possible, since the second ask gets no answer and may be repeated at
  // its bound before the test looks.
  ASSERT_GE(s.size(), 2u);
  for (const Sent& x : s) EXPECT_EQ(rtQryInvestorPositionDetail, x.type);
  EXPECT_GE(s[1].ms - askedMs, 1000) << "a second after the first ask";
  // Nothing answers it: what follows is the ask at its bound, not the
  // waiting one sent again.
  for (std::size_t i = 2; i < s.size(); ++i)
    EXPECT_GE(s[i].ms - s[i - 1].ms, CLoginAnswers::kAnswerBoundTicks / wincompat::kTicksPerMillisecond)
        << "the ask that waited was sent more than once";
  EXPECT_TRUE(answers.Asking());
  EXPECT_FALSE(answers.TakeDue(wincompat::NowTicks())) << "sent once";
}

}  // namespace

// ---- the asks for the lots against the simulated broker ----------------------------

#include "CtpKit.h"

namespace {

// The CTP adapter asks for its lots again (a fill the book could not
// place) and the broker takes the query and never answers it: the ask goes
// again once its bound is up, not sooner, the answer of that one settles
// the lots, and the broker's funds are asked after them, with no step of
// the start-up chain.
TEST(TradeApiAsksAgain, AnAnswerThatNeverComesIsAskedAgainAtItsBoundAndTheFundsFollow) {
  // The simulated broker, the database and the reader are declared before the proxy and so outlive
  // the adapter that works with them.
  simtest::SimWorld world;
  ctptest::FreshDatabase fresh;
  CConnectionInfo info = ctptest::MakeConnection(world.front);
  ctptest::QueueReader reader;
  ASSERT_TRUE(world.engine->EditAccount(simtest::kBroker, simtest::kUser,
                                        [](simbroker::Account& a) { a.confirmDate = "20250610"; }));
  world.AddDetail("rb2510", '0', 3, 3500, false);
  CTradeApiProxy proxy(&fresh.Db());
  TradeApiConnParam p;
  p.m_nProviderId = 4;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &reader.queue;
  ASSERT_TRUE(proxy.CreateApi(Zelv::Dealcore::ctCtp, p));
  // The start-up has to be over before the test begins: one connected message and an idle status.
  // Otherwise its own queries would mix with those the test counts.
  ASSERT_TRUE(reader.WaitFor(
      [&](const std::vector<ctptest::Seen>& s) {
        return ctptest::QueueReader::Count(s, kMsgTradeConnected) == 1 && proxy.GetApiStatus() == Zelv::Dealcore::tasIdle;
      },
      std::chrono::seconds(30)));
  CTradeApi* api = proxy.GetApi();
  ASSERT_TRUE(api->LotsSettled());

  simbroker::Rule silent;
  silent.kind = simbroker::Req::QryPositionDetail;
  silent.silent = true;
  // The rule is not taken away again, yet the second query is expected to be answered: the test
  // relies on one query using it up.
  world.engine->AddRule(silent);
  // The length of the log at this point separates the queries of the start-up from those caused by
  // the ask.
  const std::size_t from = world.engine->RequestLog().size();
  const std::int64_t asked = world.clock.NowTicks();
  api->AskLotsAgain(true);
  EXPECT_FALSE(api->LotsSettled()) << "lots known wrong count none free";
  // Looks at a copy of the log and only at entries after the ask, since the start-up may have
  // asked for the funds as well.
  const auto fundsAsked = [&] {
    const std::vector<simbroker::LogEntry> sent = world.engine->RequestLog();
    return std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(),
                       [](const simbroker::LogEntry& e) { return e.kind == simbroker::Req::QryTradingAccount; });
  };
  // (The funds query goes through the request thread after the lots are
  // in: it is waited for too.)
  ASSERT_TRUE(ctptest::Eventually(
      [&] {
        world.engine->WaitIdle();
        // All three must hold at once: the lots are settled, no further ask is under way or due,
        // and the funds query has gone out.
        return api->LotsSettled() && !api->Answers().AskingOrDue() && fundsAsked();
      },
      std::chrono::seconds(10)))
      << "the lots stay unsettled, or no funds were asked after them";
  ASSERT_TRUE(world.engine->WaitIdle());
  std::vector<simbroker::LogEntry> log = world.engine->RequestLog();
  log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(from));
  std::vector<std::int64_t> details;
  // The log's size stands for not found. For positions the first query is kept and for funds the
  // last, so the comparison below asks whether funds were fetched at some time after the positions
  // were first queried.
  std::size_t positions = log.size(), funds = log.size(), exchanges = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == simbroker::Req::QryPositionDetail) details.push_back(log[i].ticks);
    if (log[i].kind == simbroker::Req::QryPosition && positions == log.size()) positions = i;
    if (log[i].kind == simbroker::Req::QryTradingAccount) funds = i;
    exchanges += log[i].kind == simbroker::Req::QryExchange;
  }
  // (The test's clock runs as fast as the threads that wait on it: an
  // answer on its way may take longer than the bound by it, and be asked
  // again once more.)
  ASSERT_GE(details.size(), 2u) << "the query the broker took, and the one after its bound";
  EXPECT_GE(details[1] - asked, CLoginAnswers::kAnswerBoundTicks) << "asked again before its bound";
  ASSERT_LT(positions, log.size()) << "the answer's second part";
  ASSERT_LT(funds, log.size()) << "no funds asked after the lots";
  EXPECT_GT(funds, positions) << "the funds were asked before the lots came";
  EXPECT_EQ(exchanges, 0u) << "the funds answer took a step of the start-up chain";
  reader.Drain();
  // The count includes the message from the start-up, so 1 means that the repeated lots and funds
  // did not announce a second connection.
  EXPECT_EQ(reader.Count(kMsgTradeConnected), 1u);
  EXPECT_EQ(proxy.GetApiStatus(), Zelv::Dealcore::tasIdle);
  proxy.DestoryApi();
}

}  // namespace
