// zelv-sanitize: asan tsan
// The LTS securities trade and market-data adapters against the simulated
// broker: the start-up chain, an order whose price goes out and comes back
// as a decimal text ("10.25" stays 10.25), a cancel the broker API cannot
// send (-1 and a log line), subscriptions exchange by exchange, quotes
// reaching the queue and the database under their exchange; a resting
// order that fills while a re-login's answers arrive (or after them) is on
// the lots once, and the order pre-check never counts a share the broker
// does not free meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Venuelink/Primitive/lts/LtsMarketDataApi.h"
#include "Venuelink/Primitive/lts/LtsTradeApi.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "femaslts_kit.h"
#include "reloginfill_kit.h"
#include "lts/LtsApi.h"
#include "wincompat/AssertRecorder.h"

using namespace fltest;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::COrder;

namespace {

constexpr int kProvider = 12;

class Lts : public ::testing::Test {
 protected:
  void SetUp() override {
    world.engine->AddExchange({"SSE", "SSE-name", '0', 0});
    world.engine->AddExchange({"SZSE", "SZSE-name", '0', 0});
    AddStock("600000", "SSE", 10.00);
    AddStock("510050", "SSE", 2.5);
    AddStock("000001", "SZSE", 11.00);
    info.SetUser(simtest::kUser, simtest::kPassword, "");
    info.SetBrokerInfo(simtest::kBroker, "SimBroker");
    info.AddTradeFront(world.front);
    info.AddQuoteFront(world.front);
  }
  void TearDown() override {
    proxy.DestoryApi();
    mdProxy.DestoryApi();
  }
  void AddStock(const char* id, const char* exchange, double price) {
    simbroker::Instrument i;
    i.id = id;
    i.exchange = exchange;
    i.productClass = '6';
    i.tick = 0.01;
    i.multiple = 1;
    i.preSettlement = price;
    i.minLimitVolume = 1;
    i.maxLimitVolume = 1000000;
    i.longMarginRatio = 1;
    world.engine->AddInstrument(i);
  }
  void Connect() {
    TradeApiConnParam p;
    p.m_nProviderId = kProvider;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    ASSERT_TRUE(proxy.CreateApi(Zelv::Dealcore::ctLts, p));
    ASSERT_TRUE(reader.WaitType(49));
    ASSERT_TRUE(Eventually([&] { return proxy.GetApiStatus() == Zelv::Dealcore::tasIdle; }));
  }
  COrder Buy(const char* id, const char* exchange, double price, int qty) {
    COrder o;
    o.m_nID = 700;
    o.m_nProviderId = kProvider;
    o.m_strInstrumentID = id;
    o.m_strExchangeID = exchange;
    o.m_nSide = '0';
    o.m_nOpenClose = '0';
    o.m_nHedgeFlag = '1';
    o.m_nOrderPriceType = '2';
    o.m_dPrice = price;
    o.m_nQty = qty;
    o.m_nTimeInForce = '3';
    o.m_nVolumeCondition = '1';
    return o;
  }
  std::vector<simbroker::LogEntry> Requests(simbroker::Api api, simbroker::Req kind) {
    std::vector<simbroker::LogEntry> out;
    for (auto& e : world.engine->RequestLog())
      if (e.kind == kind && e.api == api) out.push_back(e);
    return out;
  }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  CConnectionInfo info{Zelv::Dealcore::ctLts};
  QueueReader reader;
  QueueReader mdReader;
  CTradeApiProxy proxy{&CDataBase::GetInstance()->GetDatabase()};
  CMarketDataApiProxy mdProxy;
};

TEST_F(Lts, StartUpChainReachesReady) {
  Connect();
  std::vector<int> chain = reader.ChainTypes();
  auto at = [&](int t) { return std::find(chain.begin(), chain.end(), t) - chain.begin(); };
  ASSERT_LT(at(25), static_cast<long>(chain.size()));
  EXPECT_LT(at(25), at(41));
  EXPECT_LT(at(41), at(32));
  EXPECT_LT(at(32), at(30));
  EXPECT_LT(at(30), at(49));
  EXPECT_EQ(Zelv::Dealcore::csReady, proxy.GetConnStatus());
  auto accounts = fresh.Rows<CAccountDataTable>(kProvider);
  ASSERT_EQ(1u, accounts.size());
  EXPECT_EQ(Zelv::Dealcore::ctLts, accounts[0].m_nClientType);
  auto instruments = fresh.Rows<CInstrumentTable>(kProvider);
  EXPECT_TRUE(std::any_of(instruments.begin(), instruments.end(),
                          [](const CInstrumentTable& i) { return i.m_strSymbol == "600000"; }));
}

TEST_F(Lts, OrderPriceTextKeepsItsDecimalsAndTheFillReachesTheDatabase) {
  Connect();
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  r.fills = {40, 60};
  world.engine->AddRule(r);
  world.engine->ClearRequestLog();
  reader.Clear();
  COrder order = Buy("600000", "SSE", 10.25, 100);
  ASSERT_EQ(0, proxy.SendOrder(&order));
  auto sent = Requests(simbroker::Api::LtsTrader, simbroker::Req::OrderInsert);
  ASSERT_EQ(1u, sent.size());
  auto input = sent[0].As<CSecurityFtdcInputOrderField>();
  EXPECT_STREQ("10.25", input.LimitPrice);
  // The partial and the full fill, at the decimal price.
  ASSERT_TRUE(reader.WaitFor([&](const std::vector<Seen>& s) {
    return std::count_if(s.begin(), s.end(), [](const Seen& e) { return e.type == 69 && e.number == 5; }) >= 1;
  }));
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Drain();
  std::vector<int> types;
  for (auto* s : reader.All(69)) {
    types.push_back(s->number);
    if (s->number == 4 || s->number == 5) {
      EXPECT_DOUBLE_EQ(10.25, s->price);
    }
  }
  EXPECT_EQ((std::vector<int>{2, 4, 5}), types);
  auto trades = fresh.Rows<CTradeTable>(kProvider);
  ASSERT_EQ(2u, trades.size());
  for (auto& t : trades) EXPECT_DOUBLE_EQ(10.25, t.m_dPrice);
  auto orders = fresh.Rows<COrderTable>(kProvider);
  ASSERT_EQ(1u, orders.size());
  EXPECT_EQ(100, orders[0].m_CumQty);
  EXPECT_DOUBLE_EQ(10.25, orders[0].m_dPrice);
  EXPECT_EQ(Zelv::Dealcore::tasIdle, proxy.GetApiStatus());
}

TEST_F(Lts, RefusedInsertEndsWithTheIdsOfTheSentOrder) {
  Connect();
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  r.reject = simbroker::Reject::Answer;
  r.error = simbroker::Error{31, "no money"};
  world.engine->AddRule(r);
  reader.Clear();
  COrder order = Buy("600000", "SSE", 10.25, 100);
  order.m_nStrategyID = 4;
  ASSERT_EQ(0, proxy.SendOrder(&order));
  ASSERT_TRUE(reader.WaitType(48));
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Drain();
  ASSERT_EQ(1u, reader.Count(48));
  const Seen* rejected = reader.All(48)[0];
  EXPECT_EQ(order.m_strOrigOrdId, rejected->text);
  EXPECT_EQ(700, rejected->number);
  EXPECT_EQ(4, rejected->strategy);
  EXPECT_GE(reader.Count(24), 1u);
}

TEST_F(Lts, CancelAnswersMinusOneWithALogLine) {
  Connect();
  COrder order = Buy("600000", "SSE", 9.99, 100);
  ASSERT_EQ(0, proxy.SendOrder(&order));
  ASSERT_TRUE(reader.WaitType(69));
  COrderTable row;
  for (auto& o : fresh.Rows<COrderTable>(kProvider)) row = o;
  world.engine->ClearRequestLog();
  reader.Clear();
  EXPECT_EQ(-1, proxy.SendOrderAction(row));
  ASSERT_TRUE(reader.WaitType(92));
  ASSERT_FALSE(order.m_strOrigOrdId.empty());
  EXPECT_EQ("LTS 接口不支持撤单：报单 " + order.m_strOrigOrdId + " 未撤销", reader.All(92).front()->text);
  EXPECT_TRUE(Requests(simbroker::Api::LtsTrader, simbroker::Req::OrderAction).empty());
  // The refused cancel leaves the road as it was.
  EXPECT_EQ(Zelv::Dealcore::tasIdle, proxy.GetApiStatus());
}

TEST_F(Lts, SubscriptionsGoOutExchangeByExchange) {
  MarketDataApiConnParam p;
  p.m_nProviderId = kProvider + 1;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &mdReader.queue;
  ASSERT_TRUE(mdProxy.CreateApi(Zelv::Dealcore::ctLts, p));
  ASSERT_TRUE(mdReader.WaitType(50));
  world.engine->ClearRequestLog();
  Zelv::Dealcore::CSubscribeInstrument set;
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("600000", "SSE"));
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("000001", "SZSE"));
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("510050", "SSE"));
  mdProxy.Subscribe(&set);
  ASSERT_TRUE(Eventually([&] { return Requests(simbroker::Api::LtsMd, simbroker::Req::Subscribe).size() >= 2; }));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto subs = Requests(simbroker::Api::LtsMd, simbroker::Req::Subscribe);
  ASSERT_EQ(2u, subs.size());
  // Each call: the exchange, then its own ids.
  std::vector<std::string> calls;
  for (auto& s : subs) {
    std::string rec(s.record.begin(), s.record.end());
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < rec.size();) {
      parts.emplace_back(rec.c_str() + i);
      i += parts.back().size() + 1;
    }
    ASSERT_FALSE(parts.empty());
    std::sort(parts.begin() + 1, parts.end());
    std::string joined;
    for (auto& part : parts) joined += part + "|";
    calls.push_back(joined);
  }
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ((std::vector<std::string>{"SSE|510050|600000|", "SZSE|000001|"}), calls) << calls.size();
}

TEST_F(Lts, QuotesReachTheQueueAndTheDatabaseUnderTheirExchange) {
  Connect();  // the instrument rows the quotes link to
  MarketDataApiConnParam p;
  p.m_nProviderId = kProvider + 1;
  p.m_pConnInfo = &info;
  p.m_pMsgQueue = &mdReader.queue;
  ASSERT_TRUE(mdProxy.CreateApi(Zelv::Dealcore::ctLts, p));
  ASSERT_TRUE(mdReader.WaitType(50));
  Zelv::Dealcore::CSubscribeInstrument set;
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("600000", "SSE"));
  set.AddSubscribe(Zelv::Dealcore::CInstrumentLongCode("000001", "SZSE"));
  mdProxy.Subscribe(&set);
  ASSERT_TRUE(mdReader.WaitType(78, 2)) << "a quote of each instrument";
  ASSERT_TRUE(world.engine->PushQuote("600000", [](simbroker::Quote& q) { q.last = 10.25; }));
  // The pushed quote itself, in the queue and in the database (more quotes
  // of the instruments may come before it).
  auto pushed = [](const std::vector<CDepthMarketDataTable>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const auto& r) { return r.m_strInstrumentID == "600000" && r.m_dPrice == 10.25; });
  };
  ASSERT_TRUE(mdReader.WaitFor([&](const std::vector<Seen>& seen) {
    return std::any_of(seen.begin(), seen.end(),
                       [](const Seen& s) { return s.type == 78 && s.text == "600000" && s.price == 10.25; }) &&
           pushed(fresh.Rows<CDepthMarketDataTable>(kProvider + 1));
  })) << "the pushed quote";
  auto quotes = fresh.Rows<CDepthMarketDataTable>(kProvider + 1);
  ASSERT_EQ(2u, quotes.size());
  std::sort(quotes.begin(), quotes.end(),
            [](const auto& a, const auto& b) { return a.m_strInstrumentID < b.m_strInstrumentID; });
  EXPECT_EQ("000001", quotes[0].m_strInstrumentID);
  EXPECT_EQ("SZSE", quotes[0].m_strExchangeID);
  EXPECT_EQ("600000", quotes[1].m_strInstrumentID);
  EXPECT_EQ("SSE", quotes[1].m_strExchangeID);
  EXPECT_DOUBLE_EQ(10.25, quotes[1].m_dPrice);
  EXPECT_GE(quotes[1].m_nInstrumentID, 0);
}

// ---- a fill while the re-login's answers arrive ----------------------------------

// An order of this terminal (a sell of shares the account holds, or a buy)
// rests at the broker; the front drops and, during the re-login, the broker
// fills it right behind one of the login's answers (its returns behind that
// answer's last record).
using reloginfill::FillCase;
// (Here an open is a buy, a close a sell.)

class LtsRelogin : public Lts, public ::testing::WithParamInterface<FillCase> {
 protected:
  static constexpr const char* kId = "600000";
  void SetUp() override {
    Lts::SetUp();
    // The account's shares: 300 of an earlier day, 200 bought today.
    world.AddDetail(kId, '0', 300, 9.90, false);
    world.AddDetail(kId, '0', 200, 10.02, true);
    ASSERT_TRUE(world.engine->SetMarket(kId, 10.00, 9.99, 10.01));
  }
  // A plain sell's closable volume (SSE: earlier days' shares and today's).
  int BookClosable() { return precheck.GetClosePosition(kProvider, -1, kId, Zelv::Dealcore::posLong, '1', '1'); }
  int BrokerClosable() const { return world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', '1'); }
  std::optional<simbroker::Order> BrokerOrder(const std::string& ref) const {
    for (const simbroker::Order& o : world.engine->Orders(simtest::kUser))
      if (o.orderRef == ref) return o;
    return std::nullopt;
  }
  std::optional<COrderTable> BookOrder(const std::string& sysId) {
    for (const COrderTable& r : fresh.Rows<COrderTable>(kProvider))
      if (r.m_strConfirmId == sysId) return r;
    return std::nullopt;
  }
  // The book's shares are the broker's, by kind (the position's figures,
  // which the pre-check counts).
  void ExpectTheBrokersLots(const std::string& when) {
    const KindLots broker = BrokerLots(*world.engine, simtest::kUser, kId);
    const BookLots book = BookLotsOf(fresh.Db(), kProvider, kId);
    EXPECT_EQ(broker, book.figures) << when;
    EXPECT_EQ(broker.today + broker.earlier, book.total) << when;
  }

  CDataBaseProxy precheck;
};

TEST_P(LtsRelogin, TheFillIsOnTheLotsOnceAndThePreCheckNeverCountsSharesTheBrokerHolds) {
  const FillCase c = GetParam();
  Connect();
  ExpectTheBrokersLots("at the start");
  const bool buy = c.offset == '0';
  COrder order = Buy(kId, "SSE", buy ? 9.80 : 10.30, c.volume);
  if (!buy) {
    order.m_nSide = '1';
    order.m_nOpenClose = c.offset;
  }
  ASSERT_EQ(0, proxy.SendOrder(&order));
  // It rests, and the book knows it.
  const std::string sysId = reloginfill::RestingOnBothSides(
      [&] { return BrokerOrder(order.m_strOrigOrdId); }, [&](const std::string& id) { return BookOrder(id).has_value(); });
  ASSERT_FALSE(sysId.empty()) << "the order never rested on both sides";
  ASSERT_TRUE(world.engine->WaitIdle());
  // The broker's free shares while the order answer is made: those before
  // the drop (a sell's fill takes the shares it held), and a buy's that
  // filled before.
  const int freeWhileOrdersCome = BrokerClosable() + (buy && c.beforeOrders ? c.volume : 0);

  // The pre-check is looked at while the order answer is made: the
  // positions are in, the working sells are not.
  ReloginLooks looks;
  ASSERT_NO_FATAL_FAILURE(ReloginWithTheFill(world, simbroker::Api::LtsTrader, simtest::kUser, fresh, kProvider,
                                             reader, proxy, asserts, c, sysId, [&] { return BookClosable(); },
                                             [&] { return BrokerClosable(); }, looks));
  ExpectTheBrokersLots("once ready");
  const auto row = BookOrder(sysId);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(c.volume, row->m_CumQty);
  EXPECT_EQ(Zelv::Dealcore::osAllTraded, row->m_nStatus);
  ExpectNeverAboveTheBrokersFree(looks.whileOrdersCome, freeWhileOrdersCome, looks.all);
  EXPECT_EQ(BrokerClosable(), BookClosable()) << "once ready";
}

// The login's answers, in their order: funds, exchanges, instruments,
// positions, orders, trades (a fill after the trades comes on the ready
// connection).
constexpr simbroker::Req kLtsAnswers[] = {simbroker::Req::QryTradingAccount, simbroker::Req::QryExchange,
                                          simbroker::Req::QryInstrument,     simbroker::Req::QryPosition,
                                          simbroker::Req::QryOrder,          simbroker::Req::QryTrade};
// Sells of today's shares (a close-today) and buys, after each answer; with
// `earlierShares`, plain sells (SSE takes an earlier day's shares first).
std::vector<FillCase> LtsFillCases(bool earlierShares) {
  return reloginfill::CasesAfterEach({std::begin(kLtsAnswers), std::end(kLtsAnswers)},
                                     earlierShares ? std::vector<std::pair<int, int>>{{'1', 100}}
                                                   : std::vector<std::pair<int, int>>{{'3', 200}, {'0', 100}});
}
std::string FillCaseName(const ::testing::TestParamInfo<FillCase>& info) {
  const FillCase& c = info.param;
  return std::string(simbroker::ReqName(c.answer)) +
         (c.offset == '0' ? "Buy" : c.offset == '3' ? "SellToday" : "Sell") + std::to_string(c.volume);
}
INSTANTIATE_TEST_SUITE_P(Answers, LtsRelogin, ::testing::ValuesIn(LtsFillCases(false)), FillCaseName);
// A sell of earlier days' shares before the front drops: the positions
// answer's yesterday's figure stays the day's opening one, and the book
// counts the earlier shares left.
INSTANTIATE_TEST_SUITE_P(EarlierShares, LtsRelogin, ::testing::ValuesIn(LtsFillCases(true)), FillCaseName);

}  // namespace
