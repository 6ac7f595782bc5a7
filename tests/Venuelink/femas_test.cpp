// zelv-sanitize: asan tsan
// The Femas trade and market-data adapters against the simulated broker
// (exchange CFFEX): the start-up chain with the broker's own investor id,
// an order with fills, a cancel, a rejected order, a disconnection with
// reconnection, a refused login, quotes; a resting order that fills while a
// re-login's answers arrive is on the lots once, and the order pre-check
// never counts a lot the broker does not free meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Venuelink/Primitive/femas/FemasDataBaseHelper.h"
#include "Venuelink/Primitive/femas/FemasMarketDataApi.h"
#include "Venuelink/Primitive/femas/FemasTradeApi.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "femaslts_kit.h"
#include "reloginfill_kit.h"
#include "wincompat/AssertRecorder.h"

using namespace fltest;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::COrder;

namespace {

constexpr const char* kFemasUser = "fu01";
constexpr const char* kFemasInvestor = "80001";
constexpr const char* kFemasPassword = "femas-pw-1";
constexpr int kProvider = 11;

CTradeApi* MakeFemas(int type) { return type == Zelv::Dealcore::ctFemas ? new CFemasTradeApi() : nullptr; }
CMarketDataApi* MakeFemasMd(int type) { return type == Zelv::Dealcore::ctFemas ? new CFemasMarketDataApi() : nullptr; }

class Femas : public ::testing::Test {
 protected:
  void SetUp() override {
    prevTrade = CTradeApiProxy::SetAdapterFactory(&MakeFemas);
    prevMd = CMarketDataApiProxy::SetAdapterFactory(&MakeFemasMd);
    simbroker::Account a;
    a.brokerId = simtest::kBroker;
    a.userId = kFemasUser;
    a.investorId = kFemasInvestor;
    a.password = kFemasPassword;
    a.funds.preBalance = 2000000;
    a.maxOrderRef = 41;
    world.engine->AddAccount(a);
    info.SetUser(kFemasUser, kFemasPassword, "");
    info.m_strExtra2 = kFemasUser;  // the Femas user id of the query records
    info.m_strExtra3 = "zelv";
    info.SetBrokerInfo(simtest::kBroker, "SimBroker");
    info.AddTradeFront(world.front);
    info.AddQuoteFront(world.front);
  }
  void TearDown() override {
    proxy.DestoryApi();
    mdProxy.DestoryApi();
    CTradeApiProxy::SetAdapterFactory(prevTrade);
    CMarketDataApiProxy::SetAdapterFactory(prevMd);
  }

  CFemasTradeApi* Api() { return static_cast<CFemasTradeApi*>(proxy.GetApi()); }

  // Connects and waits until the connection is ready.
  void Connect() {
    TradeApiConnParam p;
    p.m_nProviderId = kProvider;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    ASSERT_TRUE(proxy.CreateApi(Zelv::Dealcore::ctFemas, p));
    ASSERT_TRUE(reader.WaitType(49)) << Types();
    ASSERT_TRUE(Eventually([&] { return Api()->GetApiStatus() == Zelv::Dealcore::tasIdle; }));
  }
  COrder Order(double price, int qty, int side = '0', int offset = '0') {
    COrder o;
    o.m_nID = 500;
    o.m_nProviderId = kProvider;
    o.m_strInstrumentID = "IF2507";
    o.m_strExchangeID = "CFFEX";
    o.m_nSide = side;
    o.m_nOpenClose = offset;
    o.m_nHedgeFlag = '1';
    o.m_nOrderPriceType = '2';
    o.m_dPrice = price;
    o.m_nQty = qty;
    o.m_nTimeInForce = '3';
    o.m_nVolumeCondition = '1';
    return o;
  }
  std::string Types() const {
    std::string s;
    for (int t : reader.ChainTypes()) s += std::to_string(t) + " ";
    return s;
  }
  std::vector<simbroker::LogEntry> Requests(simbroker::Req kind) {
    std::vector<simbroker::LogEntry> out;
    for (auto& e : world.engine->RequestLog())
      if (e.kind == kind && e.api == simbroker::Api::FemasTrader) out.push_back(e);
    return out;
  }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  CConnectionInfo info{Zelv::Dealcore::ctFemas};
  QueueReader reader;
  CTradeApiProxy proxy{&CDataBase::GetInstance()->GetDatabase()};
  CMarketDataApiProxy mdProxy;
  CTradeApiProxy::AdapterFactory prevTrade = nullptr;
  CMarketDataApiProxy::AdapterFactory prevMd = nullptr;
};

TEST(FemasOrderKey, KeepsTheWholeExchangeOrderId) {
  using Zelv::Venuelink::CFemasConvert;
  // Exact values: an id beyond 32 bits is not folded onto a small one.
  struct Exact {
    const char* exchangeId;
    const char* localId;
    std::int64_t key;
  } exact[] = {
      {"5", "", 5},
      {"2147483652", "", 2147483652LL},
      {"4294967301", "", 4294967301LL},
      {"  999999999999999999", "", 999999999999999999LL},
      {"", "000000000041", -42},
      {" ", "000000000041", -42},
      {"", "4294967301", -4294967302LL},
  };
  for (const Exact& e : exact) EXPECT_EQ(CFemasConvert::OrderKey(e.exchangeId, e.localId), e.key) << e.exchangeId;
  // Longer ids are folded above every exact one, and stay apart.
  const std::int64_t a = CFemasConvert::OrderKey("10000000000000000001", "");
  const std::int64_t b = CFemasConvert::OrderKey("10000000000000000002", "");
  EXPECT_NE(a, b);
  EXPECT_GE(a, 1000000000000000000LL);
  EXPECT_GE(b, 1000000000000000000LL);
}

TEST_F(Femas, StartUpChainKeepsTheLoginIdAndQueriesWithTheBrokersInvestorId) {
  Connect();
  // Login, exchanges, instruments, then positions, orders, trades, account.
  std::vector<int> chain = reader.ChainTypes();
  auto at = [&](int t) { return std::find(chain.begin(), chain.end(), t) - chain.begin(); };
  EXPECT_LT(at(25), at(32));
  EXPECT_LT(at(32), at(29));
  EXPECT_LT(at(29), at(30));
  EXPECT_LT(at(30), at(31));
  EXPECT_LT(at(31), at(41));
  EXPECT_LT(at(41), at(49));
  EXPECT_EQ(Zelv::Dealcore::csReady, proxy.GetConnStatus());
  EXPECT_EQ(Zelv::Dealcore::tasIdle, proxy.GetApiStatus());

  // The connection's user id is still the login id; the queries after the
  // user-investor answer carry the broker's investor id.
  EXPECT_EQ(kFemasUser, info.m_strUserID);
  EXPECT_EQ(kFemasInvestor, Api()->GetFemasInvestorID());
  for (auto kind : {simbroker::Req::QryPosition, simbroker::Req::QryOrder, simbroker::Req::QryTrade,
                    simbroker::Req::QryTradingAccount}) {
    auto log = Requests(kind);
    ASSERT_FALSE(log.empty()) << simbroker::ReqName(kind);
    EXPECT_TRUE(simtest::Contains(log.back().record, kFemasInvestor)) << simbroker::ReqName(kind);
  }
  auto position = Requests(simbroker::Req::QryPosition).back().As<CUstpFtdcQryInvestorPositionField>();
  EXPECT_STREQ("CFFEX", position.ExchangeID);
  auto accounts = fresh.Rows<CAccountDataTable>(kProvider);
  ASSERT_EQ(1u, accounts.size());
  EXPECT_EQ(kFemasUser, accounts[0].m_strUserID);
  // Only CFFEX instruments, and the instrument's margin query is pending.
  auto instruments = fresh.Rows<CInstrumentTable>(kProvider);
  ASSERT_FALSE(instruments.empty());
  for (auto& i : instruments) EXPECT_EQ("CFFEX", i.m_strExchangeID);
  EXPECT_TRUE(Api()->m_bInstrumentReady);
  EXPECT_TRUE(Api()->GetFlowPath().find("log/fu01/") != std::string::npos);
}

TEST_F(Femas, OrderWithTwoFillsReportsPartThenAllTradedAndBooksThePosition) {
  Connect();
  simbroker::Rule fill;
  fill.kind = simbroker::Req::OrderInsert;
  fill.fills = {1, 1};
  world.engine->AddRule(fill);
  COrder order = Order(3950.2, 2);
  ASSERT_EQ(0, proxy.SendOrder(&order));
  // The login answer's largest local id (41) is the first order reference.
  EXPECT_EQ("000000000041", order.m_strOrigOrdId);
  ASSERT_TRUE(reader.WaitFor([](const std::vector<Seen>& s) {
    return std::any_of(s.begin(), s.end(), [](const Seen& e) { return e.type == 69 && e.number == 5; });
  })) << Types();
  std::vector<int> fills;
  for (auto* s : reader.All(69)) {
    EXPECT_EQ("000000000041", s->text);
    if (s->number == 4 || s->number == 5) fills.push_back(s->number);
  }
  EXPECT_EQ((std::vector<int>{4, 5}), fills);
  EXPECT_EQ(2u, fresh.Rows<CTradeTable>(kProvider).size());
  auto positions = fresh.Rows<CPositionTable>(kProvider);
  ASSERT_EQ(1u, positions.size());
  EXPECT_EQ(2, positions[0].m_nTotalPosition);
  EXPECT_EQ(1u, fresh.Rows<COrderTable>(kProvider).size()) << "one row per order";
  EXPECT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasIdle; }));
}

TEST_F(Femas, CancelOfARestingOrderConsumesAReferenceAndReportsCanceled) {
  Connect();
  COrder order = Order(3800, 1);  // below the market: it rests
  ASSERT_EQ(0, proxy.SendOrder(&order));
  ASSERT_TRUE(Eventually([&] {
    auto rows = fresh.Rows<COrderTable>(kProvider);
    return !rows.empty() && !rows[0].m_strConfirmId.empty();
  }));
  order.m_strConfirmId = fresh.Rows<COrderTable>(kProvider)[0].m_strConfirmId;
  ASSERT_EQ(0, proxy.SendOrderAction(order));
  ASSERT_TRUE(reader.WaitFor([](const std::vector<Seen>& s) {
    return std::any_of(s.begin(), s.end(), [](const Seen& e) { return e.type == 69 && e.number == 8; });
  })) << Types();
  auto action = Requests(simbroker::Req::OrderAction).back().As<CUstpFtdcOrderActionField>();
  EXPECT_STREQ("000000000042", action.UserOrderActionLocalID);
  EXPECT_STREQ("000000000041", action.UserOrderLocalID);
  COrder next = Order(3800, 1);
  ASSERT_EQ(0, proxy.SendOrder(&next));
  EXPECT_EQ("000000000043", next.m_strOrigOrdId);
  EXPECT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasIdle; }));
}

TEST_F(Femas, RejectedInsertIsReportedOnceWithItsLocalIdAndTheStatusReturnsTo14) {
  Connect();
  simbroker::Rule reject;
  reject.kind = simbroker::Req::OrderInsert;
  reject.reject = simbroker::Reject::Answer;
  reject.error = simbroker::Error{31, "no money"};
  world.engine->AddRule(reject);
  COrder order = Order(3950.2, 1);
  order.m_nStrategyID = 6;
  ASSERT_EQ(0, proxy.SendOrder(&order));
  ASSERT_TRUE(reader.WaitType(48)) << Types();
  world.engine->WaitIdle();
  reader.Drain();
  EXPECT_EQ(1u, reader.Count(48));
  EXPECT_GE(reader.Count(24), 1u);
  EXPECT_EQ("000000000041", reader.All(48)[0]->text);
  // The ids of the order as it was sent: the framework finds it by them.
  EXPECT_EQ(500, reader.All(48)[0]->number);
  EXPECT_EQ(6, reader.All(48)[0]->strategy);
  EXPECT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasIdle; }));
}

TEST_F(Femas, DisconnectionStores2AndTheReconnectionRunsTheChainWithoutNewInstrumentRows) {
  Connect();
  std::size_t instruments = fresh.Rows<CInstrumentTable>(kProvider).size();
  reader.Clear();
  world.engine->Disconnect();
  ASSERT_TRUE(reader.WaitType(52)) << Types();
  EXPECT_EQ(Zelv::Dealcore::tasFrontDisconnected, proxy.GetApiStatus());
  EXPECT_EQ(Zelv::Dealcore::csDisconnected, proxy.GetConnStatus());
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(reader.WaitType(49)) << Types();
  EXPECT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasIdle; }));
  EXPECT_EQ(2u, Requests(simbroker::Req::Login).size());
  EXPECT_EQ(instruments, fresh.Rows<CInstrumentTable>(kProvider).size());
  EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(kProvider).size());
}

TEST_F(Femas, RefusedLoginIsFinalNoLoginAfterReconnection) {
  simbroker::Rule refuse;
  refuse.kind = simbroker::Req::Login;
  refuse.api = simbroker::Api::FemasTrader;
  refuse.times = 0;
  refuse.error = simbroker::Error{3, "bad password"};
  world.engine->AddRule(refuse);
  TradeApiConnParam p;
  p.m_nProviderId = kProvider;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &reader.queue;
  ASSERT_TRUE(proxy.CreateApi(Zelv::Dealcore::ctFemas, p));
  ASSERT_TRUE(reader.WaitType(24));
  ASSERT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasLoginFailed; }));
  world.engine->Disconnect();
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  world.engine->WaitIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1u, Requests(simbroker::Req::Login).size());
  EXPECT_EQ(Zelv::Dealcore::tasLoginFailed, proxy.GetApiStatus());
}

TEST_F(Femas, QuotesAreStoredUnderCffexAndResubscribedAfterReconnection) {
  Connect();  // the instrument rows the quotes link to
  QueueReader md;
  MarketDataApiConnParam p;
  p.m_nProviderId = kProvider + 1;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &md.queue;
  ASSERT_TRUE(mdProxy.CreateApi(Zelv::Dealcore::ctFemas, p));
  ASSERT_TRUE(md.WaitType(50));
  Zelv::Dealcore::CSubscribeInstrument set;
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("IF2507", "CFFEX"));
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("IF2507-but-far-too-long", "CFFEX"));
  mdProxy.Subscribe(&set);
  ASSERT_TRUE(md.WaitType(78)) << "quote";
  auto quotes = fresh.Rows<CDepthMarketDataTable>(kProvider + 1);
  ASSERT_EQ(1u, quotes.size());
  EXPECT_EQ("CFFEX", quotes[0].m_strExchangeID);
  md.Clear();
  world.engine->Disconnect(0x1001, simbroker::Api::FemasMd);
  ASSERT_TRUE(md.WaitType(51));
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(md.WaitType(50));
  ASSERT_TRUE(md.WaitType(78)) << "quote after the re-subscription";
  mdProxy.DestoryApi();
}

// ---- a fill while the re-login's answers arrive ----------------------------------

// A close (or an open) of this terminal rests at the broker; the front drops
// and, during the re-login, the broker fills it right behind one of the
// login's answers (its returns behind that answer's last record).
using reloginfill::FillCase;

class FemasRelogin : public Femas, public ::testing::WithParamInterface<FillCase> {
 protected:
  static constexpr const char* kId = "IF2507";
  void SetUp() override {
    Femas::SetUp();
    // The account's long lots: 3 of an earlier day, 2 of today.
    AddLot(3, 3940, false);
    AddLot(2, 3952, true);
    ASSERT_TRUE(world.engine->SetMarket(kId, 3950, 3949.8, 3950.2));
  }
  void AddLot(int volume, double price, bool today) {
    simbroker::PositionDetail d;
    d.instrument = kId;
    d.direction = '0';
    d.volume = volume;
    d.openPrice = price;
    d.today = today;
    d.openDate = today ? "20250610" : "20250606";
    world.engine->AddPositionDetail(simtest::kBroker, kFemasInvestor, d);
  }
  // A close's closable volume (CFFEX: today's lots and earlier days').
  int BookClosable() { return precheck.GetClosePosition(kProvider, -1, kId, Zelv::Dealcore::posLong, '1', '1'); }
  int BrokerClosable() const { return world.engine->ClosableVolume(kFemasInvestor, kId, '1', '1', '1'); }
  std::optional<simbroker::Order> BrokerOrder(const std::string& ref) const {
    for (const simbroker::Order& o : world.engine->Orders(kFemasInvestor))
      if (o.orderRef == ref) return o;
    return std::nullopt;
  }
  std::optional<COrderTable> BookOrder(const std::string& sysId) {
    for (const COrderTable& r : fresh.Rows<COrderTable>(kProvider))
      if (r.m_strConfirmId == sysId) return r;
    return std::nullopt;
  }
  // The book's lots are the broker's, by kind, in the position's figures
  // and in its details.
  void ExpectTheBrokersLots(const std::string& when) {
    const KindLots broker = BrokerLots(*world.engine, kFemasInvestor, kId);
    const BookLots book = BookLotsOf(fresh.Db(), kProvider, kId);
    EXPECT_EQ(broker, book.figures) << when << ": the position's figures";
    EXPECT_EQ(broker, book.details) << when << ": the position's details";
    EXPECT_EQ(broker.today + broker.earlier, book.total) << when;
  }

  CDataBaseProxy precheck;
};

TEST_P(FemasRelogin, TheFillIsOnTheLotsOnceAndThePreCheckNeverCountsLotsTheBrokerHolds) {
  const FillCase c = GetParam();
  Connect();
  ExpectTheBrokersLots("at the start");
  const bool open = c.offset == '0';
  COrder order = Order(open ? 3900 : 4000, c.volume, open ? '0' : '1', c.offset);
  ASSERT_EQ(0, proxy.SendOrder(&order));
  // It rests, and the book knows it.
  const std::string sysId = reloginfill::RestingOnBothSides(
      [&] { return BrokerOrder(order.m_strOrigOrdId); }, [&](const std::string& id) { return BookOrder(id).has_value(); });
  ASSERT_FALSE(sysId.empty()) << "the order never rested on both sides";
  ASSERT_TRUE(world.engine->WaitIdle());
  // The broker's free lots while the order answer is made: those before
  // the drop (a close's fill takes the lots it held), and an open's that
  // filled before.
  const int freeWhileOrdersCome = BrokerClosable() + (open && c.beforeOrders ? c.volume : 0);

  // The pre-check is looked at while the order answer is made: the
  // positions are in, the working closes are not.
  ReloginLooks looks;
  ASSERT_NO_FATAL_FAILURE(ReloginWithTheFill(world, simbroker::Api::FemasTrader, kFemasInvestor, fresh, kProvider,
                                             reader, proxy, asserts, c, sysId, [&] { return BookClosable(); },
                                             [&] { return BrokerClosable(); }, looks));
  ExpectTheBrokersLots("once ready");
  const auto row = BookOrder(sysId);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(c.volume, row->m_CumQty);
  EXPECT_EQ(Zelv::Dealcore::osAllTraded, row->m_nStatus);
  if (c.answer == simbroker::Req::QryTrade) {
    // Its returns came after the trade answer, before the funds answer
    // made the connection ready: the book took them then.
    const auto& seen = reader.seen;
    std::size_t drop = seen.size();
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].type == kMsgTradeDisconnected) drop = i;
    std::size_t ready = seen.size();
    for (std::size_t i = drop; i < seen.size() && ready == seen.size(); ++i)
      if (seen[i].type == kMsgTradeConnected) ready = i;
    ASSERT_LT(ready, seen.size());
    const auto fillReport = [&](const Seen& s) {
      return s.type == kMsgExecutionReport && s.number == 5 && s.text == order.m_strOrigOrdId;
    };
    EXPECT_TRUE(std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(drop),
                            seen.begin() + static_cast<std::ptrdiff_t>(ready), fillReport))
        << "the fill's report before the connection was ready";
  }
  ExpectNeverAboveTheBrokersFree(looks.whileOrdersCome, freeWhileOrdersCome, looks.all);
  EXPECT_EQ(BrokerClosable(), BookClosable()) << "once ready";
}

// The login's answers, in their order: investor, exchanges, instruments,
// positions, orders, trades, funds.
constexpr simbroker::Req kFemasAnswers[] = {simbroker::Req::QryUserInvestor, simbroker::Req::QryExchange,
                                            simbroker::Req::QryInstrument,   simbroker::Req::QryPosition,
                                            simbroker::Req::QryOrder,        simbroker::Req::QryTrade,
                                            simbroker::Req::QryTradingAccount};
// Closes of today's lots (CFFEX takes them first) and opens, after each
// answer; with `earlierLots`, closes that take an earlier day's lot too.
std::vector<FillCase> FemasFillCases(bool earlierLots) {
  return reloginfill::CasesAfterEach({std::begin(kFemasAnswers), std::end(kFemasAnswers)},
                                     earlierLots ? std::vector<std::pair<int, int>>{{'1', 3}}
                                                 : std::vector<std::pair<int, int>>{{'1', 2}, {'0', 1}});
}
std::string FillCaseName(const ::testing::TestParamInfo<FillCase>& info) {
  const FillCase& c = info.param;
  return std::string(simbroker::ReqName(c.answer)) + (c.offset == '0' ? "Open" : "Close") + std::to_string(c.volume);
}
INSTANTIATE_TEST_SUITE_P(Answers, FemasRelogin, ::testing::ValuesIn(FemasFillCases(false)), FillCaseName);
// A close of an earlier day's lot before the front drops: the positions
// answer holds the earlier lots left, not those of the day's start.
INSTANTIATE_TEST_SUITE_P(EarlierLots, FemasRelogin, ::testing::ValuesIn(FemasFillCases(true)), FillCaseName);

}  // namespace

// An error answer in the middle of a multi-part answer ends that answer: the
// database attachment its first part took is released (other threads would
// otherwise wait for it) and the next answer starts afresh.
TEST_F(Femas, AnErrorInsideAMultiPartAnswerEndsTheAnswer) {
  Connect();
  CDataBase* db = CDataBase::GetInstance();
  CFemasDataBaseHelper* helper = CFemasDataBaseHelper::Of(db);
  ASSERT_NE(nullptr, helper);
  CFemasTradeSpiImpl spi(Api(), db);
  CUstpFtdcRspInfoField error{};
  error.ErrorID = 90;
  std::snprintf(error.ErrorMsg, sizeof error.ErrorMsg, "query cut");

  CUstpFtdcRspInstrumentField instrument{};
  std::snprintf(instrument.ExchangeID, sizeof instrument.ExchangeID, "CFFEX");
  std::snprintf(instrument.InstrumentID, sizeof instrument.InstrumentID, "IF2509");
  CUstpFtdcOrderField order{};
  std::snprintf(order.ExchangeID, sizeof order.ExchangeID, "CFFEX");
  std::snprintf(order.InstrumentID, sizeof order.InstrumentID, "IF2507");
  std::snprintf(order.OrderSysID, sizeof order.OrderSysID, "77");
  struct Case {
    Zelv::Venuelink::EAnswerKind kind;
    std::function<void(CUstpFtdcRspInfoField*, bool)> answer;
  } cases[] = {
      {Zelv::Venuelink::akInstrument,
       [&](CUstpFtdcRspInfoField* e, bool last) { spi.OnRspQryInstrument(e ? nullptr : &instrument, e, 0, last); }},
      {Zelv::Venuelink::akOrder,
       [&](CUstpFtdcRspInfoField* e, bool last) { spi.OnRspQryOrder(e ? nullptr : &order, e, 0, last); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    reader.Clear();
    c.answer(nullptr, false);
    EXPECT_TRUE(helper->IsAnswerOpen(Api(), c.kind));
    c.answer(&error, true);
    EXPECT_FALSE(helper->IsAnswerOpen(Api(), c.kind));
    EXPECT_TRUE(reader.WaitType(24)) << Types();
    // The next answer of the kind opens and closes normally.
    c.answer(nullptr, true);
    EXPECT_FALSE(helper->IsAnswerOpen(Api(), c.kind));
  }
}
