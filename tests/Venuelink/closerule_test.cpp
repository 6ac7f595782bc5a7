// zelv-sanitize: asan tsan
// The close rule by exchange on both sides of a fill: the simulated broker
// and the terminal's book (fed by the CTP adapter connected to it), driven by
// the same random opens and closes of every offset that rest, part-fill,
// fill and are cancelled, with the front dropping and coming back among
// them (a close or an open filling at the broker after any of the
// re-login's answers, an answer cut short on the way) and closes resting at
// the broker from before the login, hold the same lots of each kind after
// every step, book the same fees, close profit, balance and margin (before
// the margin rate came, and after it came or after an answer of it that
// was no number); every close the broker accepts fills in full, and the
// order manager's closable volume is the broker's free lots at every step
// and never more at any moment of a reconnection. The system's rule says
// the same as the exchanges' table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <string_view>
#include <tuple>
#include <vector>

#include "CtpKit.h"
#include "Dealcore/basedata/CloseRule.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/DefaultProvider.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"

namespace {

using namespace Zelv::Venuelink;
using namespace Zelv::Dealcore;
using ctptest::Seen;

constexpr int kProvider = 3;
constexpr const char* kId = "zz2509";
constexpr int kMultiple = 10;
constexpr double kPreSettlement = 3000;
// The broker margins a lot by the lot alone (so both sides weigh a lot
// alike, whatever price each takes).
constexpr double kMarginPerLot = 1000;

// The long lots of the instrument, the money of the account, as one side
// holds them.
struct Side {
  int today = 0, earlier = 0;
  double commission = 0, closeProfit = 0, balance = 0, margin = 0;
};
void PrintTo(const Side& s, std::ostream* os) {
  *os << "today's " << s.today << ", earlier days' " << s.earlier << ", fees " << s.commission
      << ", close profit " << s.closeProfit << ", balance " << s.balance << ", margin " << s.margin;
}

// The answers of a re-login after which a fill may come.
const simbroker::Req kAnswers[] = {simbroker::Req::QryPositionDetail, simbroker::Req::QryPosition,
                                   simbroker::Req::QryPositionCombineDetail, simbroker::Req::QryOrder,
                                   simbroker::Req::QryTrade, simbroker::Req::QryTradingAccount,
                                   simbroker::Req::QryExchange};

// An exchange, and whether the account's fees go by the traded value and
// the lot together (else by the lot alone).
using Venue = std::tuple<const char*, bool>;

class CloseRuleBothSides : public ::testing::TestWithParam<Venue> {
 protected:
  void TearDown() override {
    if (proxy) proxy->DestoryApi();
  }

  // The adapter's logins so far that ended ready.
  std::size_t Logins() { return ctptest::QueueReader::Count(reader.seen, kMsgTradeConnected); }
  // The closable volume of a close and a close-today, in the book and at
  // the broker.
  std::pair<int, int> BookClosable() {
    return {precheck.GetClosePosition(kProvider, -1, kId, posLong, hfSpeculation, ocClose),
            precheck.GetClosePosition(kProvider, -1, kId, posLong, hfSpeculation, ocCloseToday)};
  }
  std::pair<int, int> BrokerClosable() const {
    return {world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', ocClose),
            world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', ocCloseToday)};
  }
  // The front drops; the adapter hears it, the book lets the day go, and
  // the next login reads it again: ready, its answers in. `during` scripts
  // the re-login (a fill after one of its answers, an answer cut short:
  // the front drops again and the login after it completes). All along,
  // the book's closable volume is never more than the broker's free lots,
  // read right after it (the step's fills leave them as they were or raise
  // them: a look at the book that saw a fill sees the broker after it).
  void Reconnect(std::vector<simbroker::Rule> during = {}) {
    const std::size_t before = Logins();
    for (simbroker::Rule& r : during) world.engine->AddRule(std::move(r));
    world.engine->Disconnect();
    ASSERT_TRUE(reader.WaitType(kMsgTradeDisconnected, reader.Count(kMsgTradeDisconnected) + 1,
                                std::chrono::seconds(10)));
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> samples;  // the book's, the broker's
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const std::pair<int, int> book = BookClosable();
      samples.emplace_back(book, BrokerClosable());
      world.clock.AdvanceMs(200);
      world.engine->Poll();
      reader.Drain();
      if (Logins() > before && proxy->GetApiStatus() == tasIdle) break;
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the re-login never ended";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(world.engine->WaitIdle());
    world.engine->ClearRules();
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto& [book, broker] = samples[i];
      ASSERT_LE(book.first, broker.first)
          << "a close's closable volume while reconnecting, look " << i << " of " << samples.size();
      ASSERT_LE(book.second, broker.second)
          << "a close-today's closable volume while reconnecting, look " << i << " of " << samples.size();
    }
  }
  // Connects the adapter and waits until it is ready and holds the broker's
  // commission rates.
  void Connect() {
    ASSERT_TRUE(world.engine->EditAccount(simtest::kBroker, simtest::kUser,
                                          [](simbroker::Account& a) { a.confirmDate = "20250610"; }));
    info.m_strExtra2.clear();
    proxy = std::make_unique<CTradeApiProxy>(&fresh.Db());
    TradeApiConnParam p;
    p.m_nProviderId = kProvider;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    p.m_pCommissionProvider = &fees;
    ASSERT_TRUE(proxy->CreateApi(ctCtp, p));
    ASSERT_TRUE(reader.WaitFor(
        [&](const std::vector<Seen>& s) {
          return ctptest::QueueReader::Count(s, kMsgTradeConnected) >= 1 && proxy->GetApiStatus() == tasIdle;
        },
        std::chrono::seconds(30)));
    proxy->AddQueryCommission(kId);
    ASSERT_TRUE(ctptest::Eventually([&] {
      proxy->QueryNextCommission();
      world.engine->WaitIdle();
      return !fresh.Rows<CCommissionRateTable>(-1).empty();
    }));
  }

  // What the broker holds and books.
  Side Broker() const {
    Side s;
    for (const auto& d : world.engine->PositionDetails(simtest::kUser))
      if (d.instrument == kId && d.direction == '0') (d.today ? s.today : s.earlier) += d.volume;
    const simbroker::Funds f = *world.engine->GetFunds(simtest::kUser);
    s.commission = f.commission;
    s.closeProfit = f.closeProfit;
    s.balance = f.balance - f.positionProfit;
    s.margin = f.currMargin;
    return s;
  }
  // What the book holds and books: its details by date agree with its
  // position's figures.
  Side Book() {
    Side s;
    memdb::AttachScope attach(fresh.Db());
    memdb::Cursor<CPositionTable> pos(fresh.Db());
    memdb::Query<CPositionTable> q;
    q.eq(&CPositionTable::m_nProviderId, kProvider)
        .eq(&CPositionTable::m_strInstrumentId, std::string(kId))
        .eq(&CPositionTable::m_nLongShort, static_cast<int>(posLong));
    if (pos.select(q) > 0) {
      const closerule::Lots lots = pos->OpenLots(fresh.Db());
      s.today = lots.today;
      s.earlier = lots.earlier;
      EXPECT_EQ(pos->m_nTodayPosition, lots.today) << "the position's figures";
      EXPECT_EQ(pos->m_nYdPosition, lots.earlier) << "the position's figures";
      EXPECT_EQ(pos->m_nTotalPosition, lots.Total()) << "the position's figures";
    }
    memdb::Cursor<CTradingAccountTable> funds(fresh.Db());
    memdb::Query<CTradingAccountTable> f;
    f.eq(&CTradingAccountTable::m_nProviderId, kProvider);
    if (funds.select(f) > 0) {
      CTradingAccountTable calc = *funds;
      calc.Calc();
      s.commission = calc.m_dUseCommission;
      s.closeProfit = calc.m_dFuturesCloseProfit;
      s.balance = calc.m_dBalance;
      s.margin = calc.m_dUseMargin;
      EXPECT_NEAR(calc.m_dDynamicEquity - calc.m_dPositionProfit, calc.m_dBalance, 0.005);
    }
    return s;
  }
  // The book's row of an order, by its exchange order id.
  COrderTable BookOrder(const std::string& sysId) {
    for (auto& r : fresh.Rows<COrderTable>(kProvider))
      if (r.m_strConfirmId == sysId) return r;
    return {};
  }
  // The broker's order of an exchange order id.
  std::optional<simbroker::Order> BrokerOrder(const std::string& sysId) const {
    for (const auto& o : world.engine->Orders(simtest::kUser))
      if (o.orderSysId == sysId) return o;
    return std::nullopt;
  }
  // Lots closed by the fills so far, at the broker and in the book.
  int ClosedAtTheBroker() const {
    int n = 0;
    for (const auto& t : world.engine->Trades(simtest::kUser)) n += t.offset != '0' ? t.volume : 0;
    return n;
  }
  int ClosedInTheBook() {
    int n = 0;
    for (const auto& t : fresh.Rows<CTradeTable>(kProvider)) n += t.IsClose() ? t.m_nVolume : 0;
    return n;
  }
  // The orders and lots of both sides and the adapter's log, for a step
  // that failed.
  std::string BothSidesOrdersAndLots() {
    std::ostringstream out;
    for (const simbroker::Order& o : world.engine->Orders(simtest::kUser))
      out << "\n broker order " << o.orderSysId << " offset " << o.offset << " status " << o.status << " volume "
          << o.volumeTotalOriginal << " left " << o.volumeTotal;
    for (const simbroker::PositionDetail& d : world.engine->PositionDetails(simtest::kUser))
      out << "\n broker lot " << d.volume << (d.today ? " today" : " earlier");
    for (const COrderTable& r : fresh.Rows<COrderTable>(kProvider))
      out << "\n book order " << r.m_strConfirmId << " offset " << char(r.m_nOpenClose) << " status "
          << char(r.m_nStatus) << " volume " << r.m_nQty << " traded " << r.m_CumQty;
    for (const CPositionDetailTable& d : fresh.Rows<CPositionDetailTable>(kProvider))
      out << "\n book lot " << d.m_dVolume << " of " << d.m_strTransactDate;
    for (const Seen& s : reader.seen)
      if (s.type == 92) out << "\n log " << s.text;
    return out.str();
  }
  // The margin-rate answers the broker gave so far.
  std::size_t MarginAnswers() const {
    std::size_t n = 0;
    for (const simbroker::LogEntry& e : world.engine->RequestLog()) n += e.kind == simbroker::Req::QryMarginRate;
    return n;
  }
  // Whether the book holds a margin rate of the instrument.
  bool BookHasMarginRate() {
    for (const CInstrumentTable& i : fresh.Rows<CInstrumentTable>(kProvider))
      if (i.m_strSymbol == kId) return static_cast<bool>(i.m_refMarginRate);
    return false;
  }
  // Sends an order of this terminal; its exchange order id, none when the
  // broker refused it (references start again with each session: the
  // broker's newest order is this one when it took it).
  std::string Send(int side, int offset, int volume, double price) {
    COrder order(kProvider, 1, kId, std::get<0>(GetParam()), -1, side, offset, '1', price, volume, '2', "", 0, 0);
    order.m_nTimeInForce = '3';
    order.m_nVolumeCondition = '1';
    order.m_nID = nextId_++;
    const std::size_t before = world.engine->Orders(simtest::kUser).size();
    EXPECT_EQ(0, proxy->SendOrder(&order));
    EXPECT_TRUE(world.engine->WaitIdle());
    const std::vector<simbroker::Order> orders = world.engine->Orders(simtest::kUser);
    if (orders.size() == before || orders.back().orderRef != order.m_strOrigOrdId || orders.back().submitStatus == '4')
      return {};
    return orders.back().orderSysId;
  }

  simtest::SimWorld world;
  ctptest::FreshDatabase fresh;
  CConnectionInfo info = ctptest::MakeConnection(world.front);
  ctptest::QueueReader reader;
  CDefaultCommissionProvider fees{ctCtp};
  CDataBaseProxy precheck;
  std::unique_ptr<CTradeApiProxy> proxy;
  int nextId_ = 1;
};

TEST_P(CloseRuleBothSides, BrokerAndBookHoldTheSameLotsAfterEveryFill) {
  const auto [exchange, byMoney] = GetParam();
  if (std::string_view(exchange) != "SHFE" && std::string_view(exchange) != "DCE" &&
      std::string_view(exchange) != "CFFEX")
    world.engine->AddExchange({exchange, std::string(exchange) + "-name", '0', 0});
  world.AddInstrument(kId, exchange, "zz", 1, kMultiple, kPreSettlement);
  world.engine->AddMarginRate({kId, '1', '1', 0, kMarginPerLot, 0, kMarginPerLot});
  // Distinct rates for opens, closes and closes of today's lots.
  if (byMoney) {
    world.engine->AddCommissionRate({kId, '1', 0.00005, 0.5, 0.0001, 1, 0.0003, 2});
  } else {
    world.engine->AddCommissionRate({kId, '1', 0, 1.5, 0, 2, 0, 5});
  }
  // Earlier days' long lots and today's, in the order they were opened.
  world.AddDetail(kId, '0', 5, 2990, false);
  world.AddDetail(kId, '0', 4, 3010, false);
  world.AddDetail(kId, '0', 3, 2995, false);
  world.AddDetail(kId, '0', 2, 3005, true);
  world.AddDetail(kId, '0', 2, 3002, true);
  ASSERT_TRUE(world.engine->SetMarket(kId, 3000, 2999, 3001));
  // Closes resting at the broker from before the login (placed by another
  // session, or before the terminal started): a close-yesterday, a plain
  // close and a close-today, away from the market.
  std::vector<std::string> working;  // the closes the broker accepted that still work, by exchange order id
  for (const auto& [offset, volume] : {std::pair{'3', 1}, std::pair{'4', 3}, std::pair{'1', 4}}) {
    simbroker::OrderInput in;
    in.orderRef = "9000000000" + std::to_string(working.size());  // the other session's own references
    in.instrument = kId;
    in.exchange = exchange;
    in.direction = '1';
    in.offset = offset;
    in.hedge = '1';
    in.priceType = '2';
    in.limitPrice = 3010;
    in.volume = volume;
    ASSERT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) << "offset " << offset;
    working.push_back(world.engine->Orders(simtest::kUser).back().orderSysId);
  }
  ASSERT_NO_FATAL_FAILURE(Connect());

  const Side start = Broker();
  ASSERT_EQ(start.today + start.earlier, 16);
  std::size_t told = 0;  // the adapter's messages looked at so far
  auto compare = [&](const std::string& what) {
    // A lot the broker's answers did not margin has them asked again.
    ASSERT_TRUE(ctptest::Eventually([&] { return !proxy->GetApi()->Answers().AskingOrDue(); },
                                    std::chrono::seconds(10)))
        << what << ": the lots asked again never came";
    ASSERT_TRUE(world.engine->WaitIdle());
    // The book placed every fill on its lots.
    reader.Drain();
    for (; told < reader.seen.size(); ++told)
      if (reader.seen[told].text.find("未能记入持仓") != std::string::npos)
        FAIL() << what << ": " << reader.seen[told].text << BothSidesOrdersAndLots();
    const Side b = Broker(), k = Book();
    const std::string both = "broker " + testing::PrintToString(b) + "; book " + testing::PrintToString(k);
    ASSERT_EQ(b.today, k.today) << what << ": " << both;
    ASSERT_EQ(b.earlier, k.earlier) << what << ": " << both;
    ASSERT_NEAR(b.commission, k.commission, 0.005) << what << ": " << both;
    ASSERT_NEAR(b.closeProfit, k.closeProfit, 0.005) << what << ": " << both;
    ASSERT_NEAR(b.balance, k.balance, 0.005) << what << ": " << both;
    ASSERT_NEAR(b.margin, k.margin, 0.005) << what << ": " << both;
    ASSERT_EQ(ClosedAtTheBroker(), ClosedInTheBook()) << what;
    // The closable volume of a close and a close-today is the broker's
    // free lots of their kinds.
    for (const int offset : {ocClose, ocCloseToday}) {
      ASSERT_EQ(precheck.GetClosePosition(kProvider, -1, kId, posLong, hfSpeculation, offset),
                world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', static_cast<char>(offset)))
          << what << ": closable volume of offset " << char(offset) << "; " << both;
    }
  };
  ASSERT_NO_FATAL_FAILURE(compare("at the start"));

  auto stillWorking = [&] {
    std::erase_if(working, [&](const std::string& ref) {
      auto o = BrokerOrder(ref);
      return !o || (o->status != '1' && o->status != '3');
    });
  };
  std::mt19937 rng(20251217);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char offsets[] = {'1', '3', '4'};
  int fills = 0, refused = 0, cancels = 0, partFills = 0, mostAtOnce = 0, reconnections = 0, exact = 0, oneMore = 0;
  int fillsWhileLoggingIn = 0, cuts = 0;
  // Half of the runs have the margin rate answered halfway, the others an
  // answer of it that is no number (which the book takes as none).
  const bool rateIsANumber = !byMoney;
  double last = 3000;  // the market: bid 1 below, ask 1 above
  for (int step = 0; step < 260; ++step) {
    const std::size_t tradesBefore = world.engine->Trades(simtest::kUser).size();
    const int action = pick(21);
    // The broker sends a fill's trade return before its order return, or
    // after it.
    simbroker::Engine::Options options = world.engine->GetOptions();
    options.tradeBeforeOrder = pick(3) == 0;
    world.engine->SetOptions(options);
    std::string what;
    if (step == 100) {
      what = rateIsANumber ? "the margin rate comes" : "the margin rate's answer is no number";
      const std::size_t asked = MarginAnswers();
      if (!rateIsANumber) {
        simbroker::Rule bad;
        bad.kind = simbroker::Req::QryMarginRate;
        bad.editRecord = [](void* record, std::size_t) {
          auto* r = static_cast<CThostFtdcInstrumentMarginRateField*>(record);
          r->LongMarginRatioByMoney = std::numeric_limits<double>::quiet_NaN();
          r->LongMarginRatioByVolume = -kMarginPerLot;
          r->ShortMarginRatioByMoney = std::numeric_limits<double>::infinity();
          r->ShortMarginRatioByVolume = DBL_MAX;
        };
        world.engine->AddRule(bad);
      }
      proxy->AddQueryMargin(kId, hfSpeculation);
      ASSERT_TRUE(ctptest::Eventually([&] {
        proxy->QueryNextMargin();
        return MarginAnswers() > asked;
      }));
      // The broker took the query (its answer is posted with it): the book
      // has it once the broker's callbacks ran.
      ASSERT_TRUE(world.engine->WaitIdle());
      world.engine->ClearRules();
      ASSERT_EQ(BookHasMarginRate(), rateIsANumber) << what;
    } else if (action == 20) {
      // Now and then a close or an open fills at the broker after one of
      // the re-login's answers (its returns behind that answer), and an
      // answer is cut short (the front drops again).
      std::vector<simbroker::Rule> during;
      what = "the front drops and comes back";
      if (pick(4) != 0) {
        simbroker::Rule fill;
        fill.kind = kAnswers[pick(static_cast<int>(std::size(kAnswers)))];
        std::string ref;
        int volume = 0;
        if (!working.empty() && pick(2) == 0) {
          ref = working[pick(static_cast<int>(working.size()))];
          const int left = BrokerOrder(ref)->volumeTotal;
          volume = left == 1 || pick(2) == 0 ? left : 1 + pick(left - 1);
        } else {
          // An open resting below the market.
          volume = 1 + pick(3);
          ref = Send(sideBuy, ocOpen, volume, last - 5 - pick(3));
        }
        if (!ref.empty()) {
          fill.fillsAfter = {{ref, volume}};
          what += ", " + std::to_string(volume) + " of " + ref + " filling after the answer of " +
                  simbroker::ReqName(fill.kind);
          during.push_back(fill);
          ++fillsWhileLoggingIn;
        }
      }
      if (pick(4) == 0) {
        simbroker::Rule cut;
        cut.kind = kAnswers[pick(static_cast<int>(std::size(kAnswers)))];
        cut.cutAfter = pick(2);
        what += std::string(", the answer of ") + simbroker::ReqName(cut.kind) + " cut after " +
                std::to_string(cut.cutAfter);
        during.push_back(cut);
        ++cuts;
      }
      SCOPED_TRACE(testing::Message() << "step " << step << ": " << what);
      ASSERT_NO_FATAL_FAILURE(Reconnect(during));
      ++reconnections;
    } else if (action < 2) {
      last = kPreSettlement + pick(41) - 20;
      what = "the market moves to " + std::to_string(last);
      ASSERT_TRUE(world.engine->SetMarket(kId, last, last - 1, last + 1));
      ASSERT_TRUE(world.engine->WaitIdle());
    } else if (action < 5) {
      const int volume = 1 + pick(3);
      what = "buy open " + std::to_string(volume);
      Send(sideBuy, ocOpen, volume, last + 1 + pick(3));
    } else if (action < 12) {
      // A close of a random offset, at the market (filled at once) or away
      // from it (it rests). The closable volume of a close or a close-today
      // is the broker's: one lot more is refused. A close-yesterday the
      // order manager does not count (0); it goes to the broker as it is.
      const int offset = offsets[pick(3)];
      const int closable = precheck.GetClosePosition(kProvider, -1, kId, posLong, hfSpeculation, offset);
      const bool counted = offset != ocCloseYesterday;
      if (!counted) {
        ASSERT_EQ(closable, 0);
      }
      // As often exactly the closable volume as one lot more.
      const bool probe = counted && (closable == 0 || pick(3) == 0);
      const bool onTheDot = probe && closable > 0 && pick(2) == 0;
      const int volume = onTheDot ? closable : probe ? closable + 1 : 1 + pick(counted ? std::min(closable, 5) : 4);
      exact += onTheDot;
      oneMore += probe && !onTheDot;
      const bool rests = pick(4) != 0;
      const double price = rests ? last + pick(15) : last - 1 - pick(3);
      what = std::string("sell offset ") + char(offset) + " " + std::to_string(volume) +
             (rests ? " away" : " at the market") + " (closable " + std::to_string(closable) + ")";
      const std::string ref = Send(sideSell, offset, volume, price);
      const auto o = ref.empty() ? std::nullopt : BrokerOrder(ref);
      if (counted) {
        ASSERT_EQ(o.has_value(), volume <= closable) << what << ": the closable volume is the broker's";
      }
      if (!o) {
        ++refused;
      } else if (o->status == '3' || o->status == '1') {
        working.push_back(ref);
      }
    } else if (action < 15 && !working.empty()) {
      // A part of a working close fills, or all of it.
      const std::string ref = working[pick(static_cast<int>(working.size()))];
      const simbroker::Order o = *BrokerOrder(ref);
      const int volume = o.volumeTotal == 1 || pick(3) == 0 ? o.volumeTotal : 1 + pick(o.volumeTotal - 1);
      what = "fill " + std::to_string(volume) + " of " + std::to_string(o.volumeTotal) + " of " + ref;
      ASSERT_TRUE(world.engine->FillOrder(o.orderSysId, volume));
      ASSERT_TRUE(world.engine->WaitIdle());
      partFills += volume < o.volumeTotal;
    } else if (action < 17 && !working.empty()) {
      const std::string ref = working[pick(static_cast<int>(working.size()))];
      what = "cancel " + ref;
      COrderTable row = BookOrder(ref);
      ASSERT_FALSE(row.m_strConfirmId.empty()) << what;
      ASSERT_EQ(0, proxy->SendOrderAction(row));
      ASSERT_TRUE(world.engine->WaitIdle());
      const auto o = BrokerOrder(ref);
      ASSERT_TRUE(o && o->status == '5') << what;
      ++cancels;
    } else {
      // The market reaches every working close: they all fill.
      what = "the market rises to every working close";
      ASSERT_TRUE(world.engine->SetMarket(kId, last + 15, last + 15, last + 16));
      ASSERT_TRUE(world.engine->WaitIdle());
      ASSERT_TRUE(world.engine->SetMarket(kId, last, last - 1, last + 1));
      ASSERT_TRUE(world.engine->WaitIdle());
    }
    SCOPED_TRACE(testing::Message() << "step " << step << ": " << what);
    const std::size_t tradesAfter = world.engine->Trades(simtest::kUser).size();
    fills += static_cast<int>(tradesAfter - tradesBefore);
    mostAtOnce = std::max(mostAtOnce, static_cast<int>(tradesAfter - tradesBefore));
    stillWorking();
    ASSERT_NO_FATAL_FAILURE(compare(what));
  }
  // Every close still working fills in full, and the book places it.
  for (const std::string& ref : working) {
    const simbroker::Order o = *BrokerOrder(ref);
    ASSERT_TRUE(world.engine->FillOrder(o.orderSysId, o.volumeTotal));
    ASSERT_TRUE(world.engine->WaitIdle());
    EXPECT_EQ(BrokerOrder(ref)->status, '0') << ref << " fills in full";
    ASSERT_NO_FATAL_FAILURE(compare("the last fills"));
  }
  // The lots sold are the lots closed, and the book placed every fill.
  const Side end = Broker();
  int opened = 0;
  for (const auto& t : world.engine->Trades(simtest::kUser)) opened += t.offset == '0' ? t.volume : 0;
  EXPECT_EQ(ClosedAtTheBroker(), start.today + start.earlier + opened - end.today - end.earlier);
  // The sequence met every case.
  EXPECT_GT(refused, 0);
  EXPECT_GT(cancels, 0);
  EXPECT_GT(partFills, 0);
  EXPECT_GT(mostAtOnce, 1);
  EXPECT_GT(fills, 40);
  EXPECT_GT(reconnections, 3);
  EXPECT_GT(exact, 3);
  EXPECT_GT(oneMore, 3);
  EXPECT_GT(fillsWhileLoggingIn, 2);
  EXPECT_GT(cuts, 0);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, CloseRuleBothSides,
                         ::testing::Combine(::testing::Values("SHFE", "INE", "CFFEX", "DCE", "CZCE"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "ByMoneyAndVolume" : "ByVolume");
                         });

// The lots of the account and its money after answers the book asked for
// again: the login's answers hold none of the instrument's long lots, and
// another terminal of the account sells them, a lot at a time.
class CloseRuleAskedAgain : public CloseRuleBothSides {
 protected:
  // The money of the account (its figures that do not stand on the price
  // the position profit is marked at, and those that do).
  struct Money {
    double closeProfit = 0, commission = 0, margin = 0, dynamicEquity = 0, available = 0, positionProfit = 0;
  };
  static void PrintMoney(const Money& m, std::ostream* os) {
    *os << "close profit " << m.closeProfit << ", fees " << m.commission << ", margin " << m.margin
        << ", dynamic equity " << m.dynamicEquity << ", available " << m.available << ", position profit "
        << m.positionProfit;
  }
  Money BrokerMoney() const {
    const simbroker::Funds f = *world.engine->GetFunds(simtest::kUser);
    return {f.closeProfit, f.commission, f.currMargin, f.balance, f.available, f.positionProfit};
  }
  Money BookMoney() {
    Money m;
    memdb::AttachScope attach(fresh.Db());
    memdb::Cursor<CTradingAccountTable> funds(fresh.Db());
    memdb::Query<CTradingAccountTable> f;
    f.eq(&CTradingAccountTable::m_nProviderId, kProvider);
    if (funds.select(f) > 0) {
      m = {funds->m_dFuturesCloseProfit, funds->m_dUseCommission, funds->m_dUseMargin,
           funds->m_dDynamicEquity,     funds->m_dAvailable,     funds->m_dPositionProfit};
    }
    return m;
  }
  // The money is the broker's; `marked`: the figures that stand on the
  // position profit too (else those with the position profit taken out,
  // which each side marks at its own price).
  ::testing::AssertionResult SameMoney(bool marked) {
    const Money b = BrokerMoney(), k = BookMoney();
    const double bp = marked ? 0 : b.positionProfit, kp = marked ? 0 : k.positionProfit;
    const bool same = std::abs(b.closeProfit - k.closeProfit) < 0.005 && std::abs(b.commission - k.commission) < 0.005 &&
                      std::abs(b.margin - k.margin) < 0.005 &&
                      std::abs((b.dynamicEquity - bp) - (k.dynamicEquity - kp)) < 0.005 &&
                      std::abs((b.available - bp) - (k.available - kp)) < 0.005;
    if (same) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "broker ";
    PrintMoney(b, &out);
    out << "; book ";
    PrintMoney(k, &out);
    return ::testing::AssertionFailure() << out.str();
  }
  // The closable volume of a close and a close-today is the broker's, and
  // so is that of the other instrument's lots (which the login's answers
  // hold).
  int BookClosableOther() {
    return precheck.GetClosePosition(kProvider, -1, kOther, posLong, hfSpeculation, ocClose);
  }
  int BrokerClosableOther() const { return world.engine->ClosableVolume(simtest::kUser, kOther, '1', '1', ocClose); }
  bool PreCheckIsTheBrokers() {
    return BookClosable() == BrokerClosable() && BookClosableOther() == BrokerClosableOther();
  }
  static constexpr const char* kOther = "rb2510";
  // The account as the other runs hold it, and the rules that take the
  // instrument's long lots out of the login's answers of lots.
  void Account() {
    world.AddInstrument(kId, "SHFE", "zz", 1, kMultiple, kPreSettlement);
    world.engine->AddMarginRate({kId, '1', '1', 0, kMarginPerLot, 0, kMarginPerLot});
    world.engine->AddCommissionRate({kId, '1', 0.00005, 0.5, 0.0001, 1, 0.0003, 2});
    world.AddDetail(kId, '0', 5, 2990, false);
    world.AddDetail(kId, '0', 4, 3010, false);
    world.AddDetail(kId, '0', 3, 2995, false);
    world.AddDetail(kId, '0', 2, 3005, true);
    world.AddDetail(kOther, '0', 5, 3500, false);
    ASSERT_TRUE(world.engine->SetMarket(kId, 3000, 2999, 3001));
    ASSERT_TRUE(world.engine->SetMarket(kOther, 3500, 3499, 3501));
    simbroker::Rule details;
    details.kind = simbroker::Req::QryPositionDetail;
    details.editRecord = [](void* record, std::size_t) {
      auto* d = static_cast<CThostFtdcInvestorPositionDetailField*>(record);
      if (std::string_view(d->InstrumentID) == kId && d->Direction == '0') d->Volume = 0;
    };
    simbroker::Rule positions;
    positions.kind = simbroker::Req::QryPosition;
    positions.editRecord = [](void* record, std::size_t) {
      auto* p = static_cast<CThostFtdcInvestorPositionField*>(record);
      if (std::string_view(p->InstrumentID) == kId && p->PosiDirection == '2')
        p->Position = p->YdPosition = p->TodayPosition = 0;
    };
    world.engine->AddRule(details);
    world.engine->AddRule(positions);
    ASSERT_NO_FATAL_FAILURE(Connect());
    world.engine->ClearRules();
    const Side b = Broker(), k = Book();
    ASSERT_EQ(b.today + b.earlier, 14);
    ASSERT_EQ(k.today + k.earlier, 0) << "the login's answers hold none of the lots";
    ASSERT_EQ(BookClosableOther(), 5) << "they hold the other instrument's";
  }
  // Another terminal of the account sells a lot to close at the market (it
  // fills at once).
  void OtherTerminalSells(int offset) {
    simbroker::OrderInput in;
    in.orderRef = "8000000" + std::to_string(++otherRefs_);
    in.instrument = kId;
    in.exchange = "SHFE";
    in.direction = '1';
    in.offset = static_cast<char>(offset);
    in.hedge = '1';
    in.priceType = '2';
    in.limitPrice = 2999;
    in.volume = 1;
    ASSERT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in));
  }
  // The book's log lines of fills it could not place on its lots.
  std::size_t Unplaced() {
    reader.Drain();
    std::size_t n = 0;
    for (const Seen& s : reader.seen) n += s.type == 92 && s.text.find("成交回报没有找到相关的持仓") != std::string::npos;
    return n;
  }
  std::size_t Queries(simbroker::Req kind, std::size_t from = 0) const {
    const std::vector<simbroker::LogEntry> log = world.engine->RequestLog();
    std::size_t n = 0;
    for (std::size_t i = from; i < log.size(); ++i) n += log[i].kind == kind;
    return n;
  }
  int otherRefs_ = 0;
};

// The fills the book could not place: once the lots asked again are in,
// the close profit, fees, margin, dynamic equity and available funds are
// the broker's within 3 s, and stay so through a recalculation pass and
// the fills after.
TEST_P(CloseRuleAskedAgain, TheMoneyOfFillsTheBookCouldNotPlaceIsTheBrokers) {
  ASSERT_NO_FATAL_FAILURE(Account());
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(OtherTerminalSells(ocClose));
    world.clock.AdvanceMs(50);
  }
  ASSERT_TRUE(world.engine->WaitIdle());
  ASSERT_TRUE(ctptest::Eventually([&] { return ClosedInTheBook() == 8; })) << BothSidesOrdersAndLots();
  ASSERT_GT(Unplaced(), 0u) << "the book placed every fill: the case is not met";
  ASSERT_TRUE(ctptest::Eventually(
      [&] { return !proxy->GetApi()->Answers().AskingOrDue() && proxy->GetApi()->LotsSettled(); },
      std::chrono::seconds(10)))
      << "the lots asked again never came";
  ASSERT_TRUE(ctptest::Eventually(
      [&] {
        world.engine->WaitIdle();
        return SameMoney(true) && Book().today == Broker().today && Book().earlier == Broker().earlier;
      },
      std::chrono::seconds(3)))
      << SameMoney(true) << BothSidesOrdersAndLots();
  ASSERT_TRUE(PreCheckIsTheBrokers());
  // A recalculation pass marks the lots at the book's price; a fill of each
  // terminal moves the funds from the broker's.
  fresh.db->RecalcAccounts();
  EXPECT_TRUE(SameMoney(false)) << "after a recalculation pass";
  ASSERT_NO_FATAL_FAILURE(OtherTerminalSells(ocClose));
  ASSERT_TRUE(world.engine->WaitIdle());
  EXPECT_FALSE(Send(sideSell, ocClose, 1, 2999).empty());
  ASSERT_TRUE(world.engine->WaitIdle());
  ASSERT_TRUE(ctptest::Eventually([&] { return ClosedInTheBook() == 10; }));
  reader.Drain();
  EXPECT_TRUE(SameMoney(false)) << "after the fills that followed";
  EXPECT_EQ(Book().earlier, Broker().earlier);
  EXPECT_TRUE(PreCheckIsTheBrokers());
}

// The broker takes the book's ask for its lots and never answers: the
// pre-check counts nothing free while the lots are known wrong, and is the
// broker's free lots again within the bound and one answer; the money with
// it.
TEST_P(CloseRuleAskedAgain, AnAskedAgainAnswerThatNeverComesIsAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(Account());
  simbroker::Rule silent;
  silent.kind = simbroker::Req::QryPositionDetail;
  silent.silent = true;
  world.engine->AddRule(silent);
  const std::size_t from = world.engine->RequestLog().size();
  ASSERT_NO_FATAL_FAILURE(OtherTerminalSells(ocClose));
  ASSERT_TRUE(world.engine->WaitIdle());
  ASSERT_TRUE(ctptest::Eventually([&] { return Unplaced() > 0; }));
  ASSERT_TRUE(ctptest::Eventually([&] { return Queries(simbroker::Req::QryPositionDetail, from) > 0; }));
  // Until an answer comes, nothing is free: looks while the broker has
  // taken only the query it does not answer (the bound may pass at any
  // time by the test's clock).
  for (int look = 0; look < 20; ++look) {
    const std::size_t before = Queries(simbroker::Req::QryPositionDetail, from);
    const int other = BookClosableOther();
    if (before != 1 || Queries(simbroker::Req::QryPositionDetail, from) != 1) break;
    ASSERT_EQ(other, 0) << "the other instrument's lots counted free while the book knows its lots wrong";
  }
  // The bound passes by the test's clock (the adapter's request thread
  // moves it as it waits); the ask goes again and is answered.
  ASSERT_TRUE(ctptest::Eventually(
      [&] {
        world.clock.AdvanceMs(200);
        world.engine->WaitIdle();
        return PreCheckIsTheBrokers() && proxy->GetApi()->LotsSettled();
      },
      std::chrono::seconds(10)))
      << "the pre-check stays shut: " << BookClosableOther() << " of " << kOther << " where the broker frees "
      << BrokerClosableOther() << BothSidesOrdersAndLots();
  EXPECT_GE(Queries(simbroker::Req::QryPositionDetail, from), 2u) << "asked again";
  EXPECT_EQ(BookClosable(), BrokerClosable());
  ASSERT_TRUE(ctptest::Eventually([&] {
    world.engine->WaitIdle();
    return static_cast<bool>(SameMoney(true));
  })) << SameMoney(true);
  // A later fill the book cannot place asks again (none here: the lots are
  // the broker's), and the book places it.
  ASSERT_NO_FATAL_FAILURE(OtherTerminalSells(ocClose));
  ASSERT_TRUE(world.engine->WaitIdle());
  ASSERT_TRUE(ctptest::Eventually([&] { return ClosedInTheBook() == 2 && PreCheckIsTheBrokers(); }));
}

INSTANTIATE_TEST_SUITE_P(Shfe, CloseRuleAskedAgain, ::testing::Values(Venue{"SHFE", true}),
                         [](const auto&) { return std::string("SHFE"); });

// The system's rule and the simulated broker's agree with the exchanges'
// table: a close of each offset on each exchange takes the kinds of lots
// the table names (T today's, E earlier days', in order), the system's rule
// names them, and the broker refuses one lot more than it holds of them.
TEST(CloseRule, TheSystemsRuleAndTheBrokersClosableVolumeAgree) {
  struct Row {
    const char* exchange;
    const char* kinds[4];  // close, force close, close today, close yesterday
  } table[] = {
      {"SHFE", {"E", "E", "T", "E"}},   {"INE", {"E", "E", "T", "E"}},   {"CFFEX", {"TE", "TE", "T", "E"}},
      {"DCE", {"ET", "ET", "T", "E"}}, {"CZCE", {"ET", "ET", "T", "E"}},
  };
  for (const Row& row : table) {
    const char* exchange = row.exchange;
    for (int i = 0; i < 4; ++i) {
      const char offset = "1234"[i];
      const std::string kinds = row.kinds[i];
      SCOPED_TRACE(testing::Message() << exchange << " offset " << offset);
      const Zelv::Dealcore::CCloseOrder rule = Zelv::Dealcore::CloseOrderOf(exchange, offset);
      std::string named;
      for (int k = 0; k < rule.m_nCount; ++k) named += rule.m_bToday[k] ? 'T' : 'E';
      EXPECT_EQ(named, kinds) << "the system's rule";
      simtest::SimWorld world;
      world.engine->AddExchange({exchange, std::string(exchange) + "-name", '0', 0});
      world.AddInstrument("zz2509", exchange, "zz", 1, 10, 3000);
      world.AddDetail("zz2509", '0', 3, 3000, false);  // 3 earlier days' lots
      world.AddDetail("zz2509", '0', 5, 3000, true);   // 5 of today's
      ASSERT_TRUE(world.engine->SetMarket("zz2509", 3000, 2999, 3001));
      int holds = 0;
      for (char k : kinds) holds += k == 'T' ? 5 : 3;
      simbroker::OrderInput in;
      in.instrument = "zz2509";
      in.exchange = exchange;
      in.direction = '1';
      in.offset = offset;
      in.limitPrice = 2999;
      in.volume = holds + 1;
      EXPECT_FALSE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) << "more than the table's lots";
      in.volume = holds;
      EXPECT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) << "the table's lots";
      // The kinds of the table are emptied, the others kept.
      const int today = kinds.find('T') != std::string::npos ? 0 : 5;
      const int earlier = kinds.find('E') != std::string::npos ? 0 : 3;
      int t = 0, e = 0;
      for (const auto& d : world.engine->PositionDetails(simtest::kUser)) (d.today ? t : e) += d.volume;
      EXPECT_EQ(e, earlier);
      EXPECT_EQ(t, today);
    }
  }
}

}  // namespace
