// zelv-sanitize: asan tsan
// The account's money on both sides of the whole road: the framework's trade
// and market-data clients logged in to the simulated broker (the real CTP
// adapters, a set-up of this test's own, a fresh state folder: no rate cache),
// orders sent and cancelled through the order manager, resting orders filled
// in part by the broker, and after every step the book's trading account
// against the broker's funds: fees, close profit, position profit, frozen
// commission and margin, margin, equity and available funds, to the cent.
// The broker answers no rate query until the test lets it, so the first
// fills and orders come before the book has any rate.
//
// Margins differ by the price each side takes for them, and the test
// checks that difference exactly: the book margins today's lots at the last
// price and freezes an open at the previous settlement price (the account's
// margin price type '1'), the broker takes the open and the limit price.
// Prices stay where the test set them before the first order (a pass of the
// database's timer would hide what the book's own roads leave undone), so
// the book's funds are only what the order, trade and rate returns made them.
//
// From the login on, the book's margin is the broker's: through the timer's
// passes while quotes flow and as the rates come one at a time (a lot keeps
// the broker's margin until its instrument's margin rate came), and the
// rates of the instruments with lots are asked before the others'.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "PlotworkTestSupport.h"
#include "TestTemp.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/database/DataTable.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"

using namespace plotwork_test;
namespace dc = Zelv::Dealcore;

namespace {

constexpr const char* kUser = "880001";
constexpr const char* kBroker = "8000";
constexpr const char* kPassword = "zelv-sim-880001";

// The instruments of the set-up, with the market the test holds them at.
struct Contract {
  const char* id;
  const char* exchange;
  const char* product;
  double tick;
  int multiple;
  double preSettlement;
  double margin;  // by money, long and short
  double last, bid, ask;
};
const Contract kContracts[] = {
    {"rb2510", "SHFE", "rb", 1, 10, 3350, 0.10, 3350, 3349, 3351},
    {"m2509", "DCE", "m", 1, 10, 2980, 0.08, 2990, 2989, 2991},
    {"i2509", "DCE", "i", 0.5, 100, 720.5, 0.13, 720.5, 720, 721},
    {"IF2507", "CFFEX", "IF", 0.2, 300, 3950.2, 0.12, 3960, 3959.8, 3960.2},
};
const Contract& C(const std::string& id) {
  for (const Contract& c : kContracts)
    if (id == c.id) return c;
  ADD_FAILURE() << "no contract " << id;
  return kContracts[0];
}

// The set-up: the margin of IF is given for the product (the instrument's
// own ratio is another, which neither side may use), the others per
// instrument; i2509 pays by money and by volume at once.
std::string SetupText(const std::string& front) {
  std::ostringstream s;
  s << "[broker]\nfronts = " << front << "\n\n";
  for (const char* e : {"SHFE", "DCE", "CFFEX"}) s << "[exchange " << e << "]\nname = " << e << "\n\n";
  s << "[account " << kUser << "]\nbroker = " << kBroker << "\ninvestor = " << kUser << "\npassword = " << kPassword
    << "\npre_balance = 2000000\nconfirmed = today\nclient.SHFE = 01880001\nclient.DCE = 02880001\n"
       "client.CFFEX = 03880001\n\n";
  for (const Contract& c : kContracts) {
    const bool byProduct = std::string(c.product) == "IF";
    const double own = byProduct ? 0.2 : c.margin;
    s << "[instrument " << c.id << "]\nexchange = " << c.exchange << "\nproduct = " << c.product
      << "\ntick = " << c.tick << "\nmultiple = " << c.multiple << "\npre_settlement = " << c.preSettlement
      << "\nlong_margin = " << own << "\nshort_margin = " << own << "\nmoving = 0\n\n";
    if (byProduct)
      s << "[margin " << c.product << "]\nhedge = 1\nlong_by_money = " << c.margin << "\nshort_by_money = " << c.margin
        << "\n\n";
  }
  s << "[position 1]\naccount = 880001\ninstrument = rb2510\ndirection = buy\nvolume = 5\nprice = 3320\n\n"
       "[position 2]\naccount = 880001\ninstrument = m2509\ndirection = sell\nvolume = 3\nprice = 3010\n\n"
       "[position 3]\naccount = 880001\ninstrument = IF2507\ndirection = buy\nvolume = 2\nprice = 3900\n\n"
       "[commission rb]\nopen_by_money = 0.0001\nclose_by_money = 0.0001\nclose_today_by_money = 0.0001\n\n"
       "[commission m]\nopen_by_volume = 1.5\nclose_by_volume = 1.5\nclose_today_by_volume = 1.5\n\n"
       "[commission i]\nopen_by_money = 0.0001\nopen_by_volume = 2\nclose_by_money = 0.0001\nclose_by_volume = 2\n"
       "close_today_by_money = 0.0001\nclose_today_by_volume = 2\n\n"
       "[commission IF]\nopen_by_money = 0.000023\nclose_by_money = 0.000023\nclose_today_by_money = 0.000345\n";
  return s.str();
}

// The money of the account as one side holds it.
struct Money {
  double commission = 0, closeProfit = 0, positionProfit = 0, margin = 0, frozenMargin = 0, frozenCommission = 0,
         equity = 0, available = 0;
};

// An order on both sides: the order manager's and the broker's exchange id.
struct Sent {
  dc::COrder* order = nullptr;
  std::string sysId;
};

class FundsBothSides : public ::testing::Test {
 protected:
  void SetUp() override {
    // A state folder of this test's own: no rate cache of an earlier test.
    if (const char* was = std::getenv("XDG_STATE_HOME")) stateWas_ = was;
    ::setenv("XDG_STATE_HOME", (temp_.Path() + "/state").c_str(), 1);
    static int serial = 0;
    front_ = "sim://e2e-funds-" + std::to_string(++serial);
    const std::string path = temp_.Path() + "/setup.ini";
    std::ofstream(path) << SetupText(front_) << ExtraSetup();
    std::string error;
    simbroker::Setup setup = simbroker::LoadSetup(path, &error);
    ASSERT_TRUE(setup.engine) << error;
    engine_ = setup.engine;
    // The broker answers no rate query until the test lets it (the ones
    // the framework sends meanwhile go unanswered).
    for (simbroker::Req kind : {simbroker::Req::QryCommissionRate, simbroker::Req::QryMarginRate}) {
      simbroker::Rule unanswered;
      unanswered.kind = kind;
      unanswered.times = 0;
      unanswered.silent = true;
      engine_->AddRule(unanswered);
    }
    simbroker::RegisterFront(front_, engine_);
    ASSERT_NO_FATAL_FAILURE(BeforeLogin());
    fw_ = std::make_unique<Zelv::Plotwork::CFramework>("DurozEvovar", 2);
    fw_->LoadDefaultSetting();
    session_ = std::make_unique<Zelv::Plotwork::CStrategySession>(fw_.get());
    dc::CConnectionInfo info(dc::ctCtp);
    info.SetUser(kUser, kPassword, "");
    info.SetBrokerInfo(kBroker, "SimBroker");
    info.AddTradeFront(front_);
    info.AddQuoteFront(front_);
    info.m_nSyncConnect = 1;
    trade_ = session_->ConnectDurozEvovar(&info);
    ASSERT_NE(trade_, nullptr);
    provider_ = trade_->GetProviderId();
    dc::CSubscribeInstrument subscribe;
    for (const Contract& c : kContracts) subscribe.AddSubscribe(dc::CInstrumentLongCode(c.id, c.exchange));
    ASSERT_NE(session_->ConnectMarketDataClient(&info, &subscribe), nullptr);
    // The market, once, in the book before anything is traded; the timer
    // marks the lots to it (two passes end after the last quote is stored,
    // so the second began after it), then its passes stop: its quotes are
    // older than it looks at.
    for (const Contract& c : kContracts) {
      ASSERT_TRUE(WaitUntil([&] { return engine_->SetMarket(c.id, c.last, c.bid, c.ask) && BookQuote(c) == c.last; }))
          << c.id;
    }
    ASSERT_TRUE(Idle());
    Zelv::Venuelink::CDataBase* db = Zelv::Venuelink::CDataBase::PeekInstance();
    const long passes = db->RecalcCount();
    ASSERT_TRUE(WaitUntil([&] { return db->RecalcCount() >= passes + 2; }));
    db->SetLastMarketData(1);
  }
  void TearDown() override {
    session_.reset();
    fw_.reset();
    if (engine_) simbroker::UnregisterFront(front_);
    if (stateWas_) {
      ::setenv("XDG_STATE_HOME", stateWas_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }

  // Sections added to the set-up.
  virtual std::string ExtraSetup() const { return {}; }
  // What the account does at the broker before the terminal logs in.
  virtual void BeforeLogin() {}

  bool Idle() { return engine_->WaitIdle(std::chrono::seconds(60)); }

  // The book's last price of the instrument (0: none yet).
  double BookQuote(const Contract& c) {
    namespace vl = Zelv::Venuelink;
    vl::CDataBase* db = vl::CDataBase::PeekInstance();
    if (db == nullptr) return 0;
    vl::CDatabaseAttach attach(db);
    memdb::Cursor<vl::CDepthMarketDataTable> q(db->GetDatabase());
    if (!db->GetDBCommon()->SelectDepthMarketData(-1, c.id, c.exchange, q)) return 0;
    return q->m_dPrice;
  }
  // The instruments whose margin rate the book holds.
  std::set<std::string> BookMarginRated() {
    std::set<std::string> rated;
    for (const Contract& c : kContracts) {
      dc::CInstrument inst;
      if (fw_->m_pDataBaseProxy->GetInstrumentBySymbol(provider_, c.id, inst) && inst.GetMarginRate() != nullptr)
        rated.insert(c.id);
    }
    return rated;
  }
  // Whether the book holds both rates of every instrument.
  bool BookHasRates() {
    for (const Contract& c : kContracts) {
      dc::CInstrument inst;
      if (!fw_->m_pDataBaseProxy->GetInstrumentBySymbol(provider_, c.id, inst)) return false;
      if (inst.GetCommissionRate() == nullptr || inst.GetMarginRate() == nullptr) return false;
    }
    return true;
  }
  // The broker answers the rate queries from now on: the account asks for
  // every rate again.
  void ReleaseRates() {
    engine_->ClearRules();
    for (const Contract& c : kContracts) {
      trade_->AddQueryCommission(c.id);
      trade_->AddQueryMargin(c.id, dc::hfSpeculation);
    }
    ASSERT_TRUE(WaitUntil([&] { return BookHasRates(); }));
    ASSERT_TRUE(Idle());
  }

  Money Book() {
    dc::CTradingAccount a;
    EXPECT_TRUE(fw_->GetTradingAccount(provider_, a));
    return {a.m_dUseCommission, a.m_dFuturesCloseProfit, a.m_dPositionProfit, a.m_dUseMargin,
            a.m_dFrozenMargin,  a.m_dFrozenCommission,   a.m_dDynamicEquity,  a.m_dAvailable};
  }
  // What the book should hold: the broker's funds, with today's lots
  // margined at the last price and open orders frozen at the previous
  // settlement price.
  Money Expected() {
    const simbroker::Funds f = *engine_->GetFunds(kUser);
    Money m{f.commission, f.closeProfit, f.positionProfit, f.currMargin, f.frozenMargin, f.frozenCommission,
            f.balance,    f.available};
    for (const simbroker::PositionDetail& d : engine_->PositionDetails(kUser)) {
      if (d.volume <= 0 || !d.today) continue;
      m.margin += d.margin / d.openPrice * (C(d.instrument).last - d.openPrice);
    }
    for (const simbroker::Order& o : engine_->Orders(kUser)) {
      if (o.offset != '0' || !(o.status == '1' || o.status == '3' || o.status == 'a')) continue;
      const Contract& c = C(o.instrument);
      m.frozenMargin += c.margin * (c.preSettlement - o.limitPrice) * o.volumeTotal * c.multiple;
    }
    m.available -= (m.margin - f.currMargin) + (m.frozenMargin - f.frozenMargin);
    return m;
  }
  // The margin the book should hold when the instruments `rated` have
  // their margin rate: the broker's, but today's lots of those at the last
  // price.
  double ExpectedMargin(const std::set<std::string>& rated) {
    double margin = engine_->GetFunds(kUser)->currMargin;
    for (const simbroker::PositionDetail& d : engine_->PositionDetails(kUser)) {
      if (d.volume <= 0 || !d.today || rated.count(d.instrument) == 0) continue;
      margin += d.margin / d.openPrice * (C(d.instrument).last - d.openPrice);
    }
    return margin;
  }
  // What the book's position margins miss, before the margin rates came:
  // each position's margin is the broker's but for the price it is
  // reckoned at (within its lots' count times the broker's least and most
  // margin of a lot), and the funds' margin is their sum. Empty when so.
  std::string MarginsOffTheBrokers() {
    struct Side {
      int lots = 0;
      double least = 1e300, most = 0, book = 0;
      int bookLots = 0;
    };
    std::map<std::pair<std::string, int>, Side> sides;
    for (const simbroker::PositionDetail& d : engine_->PositionDetails(kUser)) {
      if (d.volume <= 0) continue;
      Side& s = sides[{d.instrument, d.direction == '0' ? dc::posLong : dc::posShort}];
      s.lots += d.volume;
      s.least = std::min(s.least, d.margin / d.volume);
      s.most = std::max(s.most, d.margin / d.volume);
    }
    std::vector<dc::CPosition> positions;
    fw_->m_pDataBaseProxy->GetPosition(provider_, positions);
    double sum = 0;
    for (const dc::CPosition& p : positions) {
      Side& s = sides[{p.m_strInstrumentId, p.m_nLongShort}];
      s.book += p.m_dMargin;
      s.bookLots += p.m_nTotalPosition;
      sum += p.m_dMargin;
    }
    std::ostringstream off;
    constexpr double kCent = 0.005;
    for (const auto& [key, s] : sides) {
      if (s.lots == 0 && s.bookLots == 0 && std::fabs(s.book) < kCent) continue;
      if (s.bookLots != s.lots || s.book < s.lots * s.least - kCent || s.book > s.lots * s.most + kCent)
        off << key.first << (key.second == dc::posLong ? " long " : " short ") << s.bookLots << " lots "
            << s.book << " for the broker's " << s.lots << " lots of " << s.least << " to " << s.most << "; ";
    }
    if (std::fabs(Book().margin - sum) > kCent) off << "the funds' margin " << Book().margin << " for " << sum;
    return off.str();
  }
  // The two sides agree to the cent (before the rates came, only in what
  // no rate prices, and each position's margin is the broker's but for its
  // price, once the answers a fill asked for are in).
  void Compare(const std::string& step, bool rated = true) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(Idle());
    const Money book = Book(), want = Expected();
    constexpr double kCent = 0.005;
    EXPECT_NEAR(book.closeProfit, want.closeProfit, kCent) << "close profit";
    EXPECT_NEAR(book.positionProfit, want.positionProfit, kCent) << "position profit";
    if (!rated) {
      std::string off;
      EXPECT_TRUE(WaitUntil([&] { return (off = MarginsOffTheBrokers()).empty(); })) << off;
      return;
    }
    EXPECT_NEAR(book.commission, want.commission, kCent) << "fees";
    EXPECT_NEAR(book.margin, want.margin, kCent) << "margin";
    EXPECT_NEAR(book.frozenMargin, want.frozenMargin, kCent) << "frozen margin";
    EXPECT_NEAR(book.frozenCommission, want.frozenCommission, kCent) << "frozen commission";
    EXPECT_NEAR(book.equity, want.equity, kCent) << "equity";
    EXPECT_NEAR(book.available, want.available, kCent) << "available";
  }

  // An order through the order manager; the broker has it once the call
  // returns (no exchange id: the manager or the broker refused it).
  Sent Send(const std::string& id, int side, int offset, double price, int volume) {
    const std::size_t before = engine_->Orders(kUser).size();
    auto* order = new dc::COrder(provider_, -1, id, C(id).exchange, -1, side, offset, dc::hfSpeculation, price, volume,
                                 dc::optLimitPrice, "", 0, 0);
    fw_->m_pOrderManager->Send(order, false, true);
    EXPECT_TRUE(Idle());
    const std::vector<simbroker::Order> orders = engine_->Orders(kUser);
    return {order, orders.size() > before ? orders.back().orderSysId : std::string()};
  }
  // An order both sides must take.
  Sent Place(const std::string& id, int side, int offset, double price, int volume) {
    Sent s = Send(id, side, offset, price, volume);
    EXPECT_FALSE(s.sysId.empty()) << id << " was refused";
    return s;
  }
  void Cancel(const Sent& s) {
    EXPECT_TRUE(fw_->m_pOrderManager->Cancel(s.order));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(BrokerStatus(s), '5');
  }
  char BrokerStatus(const Sent& s) {
    for (const simbroker::Order& o : engine_->Orders(kUser))
      if (o.orderSysId == s.sysId) return o.status;
    return 0;
  }

  testtemp::Folder temp_{"zelv-e2e-funds"};
  std::optional<std::string> stateWas_;
  std::string front_;
  std::shared_ptr<simbroker::Engine> engine_;
  std::unique_ptr<Zelv::Plotwork::CFramework> fw_;
  std::unique_ptr<Zelv::Plotwork::CStrategySession> session_;
  dc::CTradeProvider* trade_ = nullptr;
  int provider_ = -1;
};

constexpr int kBuy = dc::sideBuy, kSell = dc::sideSell;

TEST_F(FundsBothSides, FillsAndOrdersBeforeTheRatesArePricedWhenTheyComeAndEveryStepAgrees) {
  Compare("logged in", false);
  // In the first seconds after login: fills, a resting open, a resting
  // close filled in part, a close of today's lot.
  Place("rb2510", kBuy, dc::ocOpen, 3351, 1);
  Compare("rb buy open 1 at 3351, last 3350", false);
  Place("m2509", kBuy, dc::ocOpen, 2991, 1);
  Place("i2509", kBuy, dc::ocOpen, 721, 2);
  Compare("m and i opened", false);
  const Sent restingOpen = Place("m2509", kBuy, dc::ocOpen, 2900, 3);
  const Sent restingClose = Place("rb2510", kSell, dc::ocClose, 3400, 2);
  ASSERT_EQ(BrokerStatus(restingClose), '3');
  ASSERT_TRUE(engine_->FillOrder(restingClose.sysId, 1, 3400));
  Compare("rb close filled 1 of 2", false);
  Place("m2509", kSell, dc::ocCloseToday, 2989, 1);
  Compare("m close today 1", false);
  EXPECT_EQ(Book().commission, 0) << "the fills came before the book had a rate";

  ASSERT_NO_FATAL_FAILURE(ReleaseRates());
  Compare("the rates came");

  Cancel(restingClose);
  Compare("the rb close's rest cancelled");
  Cancel(restingOpen);
  Compare("the m open cancelled");
  Place("IF2507", kBuy, dc::ocOpen, 3960.2, 1);
  Compare("IF buy open 1");
  Place("IF2507", kSell, dc::ocClose, 3959.8, 1);
  Compare("IF close 1: CFFEX takes today's lot");
  const Sent forced = Place("rb2510", kSell, dc::ocForceClose, 3400, 1);
  Compare("rb force close resting");
  Cancel(forced);
  Place("rb2510", kSell, dc::ocCloseYesterday, 3349, 1);
  Compare("rb close yesterday 1");
  const Sent restingI = Place("i2509", kBuy, dc::ocOpen, 700, 2);
  ASSERT_TRUE(engine_->FillOrder(restingI.sysId, 1, 700));
  Compare("i open resting, 1 of 2 filled");
  Cancel(restingI);
  const Sent closeToday = Place("rb2510", kSell, dc::ocCloseToday, 3400, 1);
  Compare("rb close today resting");
  Cancel(closeToday);
  Compare("no order works");
  const Money end = Book();
  EXPECT_EQ(end.frozenMargin, 0);
  EXPECT_EQ(end.frozenCommission, 0);
}

// The set-up with a lot of today's as well, which the broker margins at its
// open price and the book, once the margin rate came, at the last price.
class FundsFromLogin : public FundsBothSides {
 protected:
  std::string ExtraSetup() const override {
    return "\n[position 4]\naccount = 880001\ninstrument = rb2510\ndirection = buy\nvolume = 2\nprice = 3340\n"
           "today = 1\n";
  }
};

TEST_F(FundsFromLogin, TheMarginIsTheBrokersFromTheFirstSecondAndTheRatesOfLotsAreAskedFirst) {
  Zelv::Venuelink::CDataBase* db = Zelv::Venuelink::CDataBase::PeekInstance();
  ASSERT_NE(db, nullptr);
  // The set-up marked the lots in passes of the timer before any rate came.
  ASSERT_TRUE(BookMarginRated().empty());
  EXPECT_NEAR(Book().margin, ExpectedMargin({}), 0.005) << "logged in, marked without a rate";

  // The broker answers from now on; the rates come one a second while
  // quotes flow (the timer marks the lots), and the margin is sampled all
  // along: each sample between two equal looks at the rates the book holds.
  engine_->ClearRules();
  for (const Contract& c : kContracts) {
    trade_->AddQueryCommission(c.id);
    trade_->AddQueryMargin(c.id, dc::hfSpeculation);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  long settled = -1;  // the pass count once every margin rate came
  std::size_t seen = 0;
  for (;;) {
    for (const Contract& c : kContracts) ASSERT_TRUE(engine_->SetMarket(c.id, c.last, c.bid, c.ask));
    const std::set<std::string> before = BookMarginRated();
    const double margin = Book().margin;
    const std::set<std::string> rated = BookMarginRated();
    if (rated == before) {
      std::string which;
      for (const std::string& id : rated) which += " " + id;
      ASSERT_NEAR(margin, ExpectedMargin(rated), 0.005) << "margin rates of" << which;
      seen = std::max(seen, rated.size());
    }
    if (rated.size() == std::size(kContracts)) {
      if (settled < 0) settled = db->RecalcCount();
      if (db->RecalcCount() >= settled + 2 && seen == rated.size()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end) << rated.size() << " margin rates came";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // The broker's log: each instrument's first query of each kind, in the
  // order asked from the login on.
  std::vector<std::string> asked;
  for (const simbroker::LogEntry& e : engine_->RequestLog()) {
    if (e.kind != simbroker::Req::QryCommissionRate && e.kind != simbroker::Req::QryMarginRate) continue;
    const std::string record(e.record.begin(), e.record.end());
    for (const Contract& c : kContracts) {
      if (record.find(c.id) == std::string::npos) continue;
      const std::string query = (e.kind == simbroker::Req::QryMarginRate ? "margin " : "commission ") + std::string(c.id);
      if (std::find(asked.begin(), asked.end(), query) == asked.end()) asked.push_back(query);
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"commission IF2507", "commission m2509", "commission rb2510",
                                             "margin IF2507", "margin m2509", "margin rb2510", "commission i2509",
                                             "margin i2509"}));
}

// Orders rest at the broker before a first login (placed elsewhere): three
// closes and an open, none of whose instruments has a rate in the book.
class FundsWithWorkingOrders : public FundsBothSides {
 protected:
  void BeforeLogin() override {
    struct Resting {
      const char* id;
      char direction, offset;
      double price;
      int volume;
    } resting[] = {{"rb2510", '1', '1', 3400, 2},
                   {"m2509", '0', '1', 2900, 1},
                   {"IF2507", '1', '1', 4100, 1},
                   {"i2509", '0', '0', 700, 2}};
    int ref = 0;
    for (const Resting& r : resting) {
      simbroker::OrderInput in;
      in.instrument = r.id;
      in.exchange = C(r.id).exchange;
      in.direction = r.direction;
      in.offset = r.offset;
      in.limitPrice = r.price;
      in.volume = r.volume;
      in.orderRef = std::to_string(++ref);
      ASSERT_TRUE(engine_->PlaceOrder(kBroker, kUser, in)) << r.id;
    }
  }
};

TEST_F(FundsWithWorkingOrders, TheOrdersWorkingAtAFirstLoginFreezeTheBrokersFundsBeforeTheirRates) {
  // At the login's end (no rate answered): what the broker freezes.
  simbroker::Funds f = *engine_->GetFunds(kUser);
  ASSERT_GT(f.frozenMargin, 0);
  ASSERT_GT(f.frozenCommission, 0);
  constexpr double kCent = 0.005;
  Money book = Book();
  EXPECT_NEAR(book.frozenMargin, f.frozenMargin, kCent);
  EXPECT_NEAR(book.frozenCommission, f.frozenCommission, kCent);
  EXPECT_NEAR(book.available, f.available, kCent);
  Compare("logged in", false);

  // An open sent in the first seconds, resting, on the side of a position:
  // it freezes the broker's margin of a lot of it (at its own price the
  // broker freezes less: the lots were margined at the settlement price).
  double lotsMargin = 0;
  int lots = 0;
  for (const simbroker::PositionDetail& d : engine_->PositionDetails(kUser)) {
    if (d.instrument != "rb2510" || d.direction != '0' || d.volume <= 0) continue;
    lotsMargin += d.margin;
    lots += d.volume;
  }
  ASSERT_GT(lots, 0);
  const double frozenBefore = f.frozenMargin;
  Place("rb2510", kBuy, dc::ocOpen, 3300, 2);
  f = *engine_->GetFunds(kUser);
  book = Book();
  EXPECT_NEAR(book.frozenMargin, frozenBefore + 2 * lotsMargin / lots, kCent);
  EXPECT_LE(book.available, f.available + kCent) << "the book's available funds above the broker's";

  ASSERT_NO_FATAL_FAILURE(ReleaseRates());
  Compare("the rates came");
}

TEST_F(FundsBothSides, RandomRunAgreesAfterEveryStepAndHoldsNothingOnceNoOrderWorks) {
  ASSERT_NO_FATAL_FAILURE(ReleaseRates());
  Compare("the rates came");
  std::mt19937 rng(20250611);
  std::vector<Sent> resting;
  const int offsets[] = {dc::ocOpen, dc::ocOpen, dc::ocClose, dc::ocForceClose, dc::ocCloseToday,
                         dc::ocCloseYesterday};
  for (int step = 0; step < 40; ++step) {
    const Contract& c = kContracts[rng() % std::size(kContracts)];
    const int side = rng() % 2 == 0 ? kBuy : kSell;
    const int offset = offsets[rng() % std::size(offsets)];
    const int volume = 1 + static_cast<int>(rng() % 3);
    const int action = static_cast<int>(rng() % 4);
    std::ostringstream what;
    what << "step " << step << ": " << c.id << (side == kBuy ? " buy " : " sell ") << static_cast<char>(offset) << " "
         << volume;
    if (action == 0 && !resting.empty()) {
      const std::size_t k = rng() % resting.size();
      if (BrokerStatus(resting[k]) != '5' && BrokerStatus(resting[k]) != '0') Cancel(resting[k]);
      resting.erase(resting.begin() + static_cast<std::ptrdiff_t>(k));
      Compare(what.str() + ", a resting order cancelled");
    } else if (action == 1 && !resting.empty()) {
      const Sent& s = resting[rng() % resting.size()];
      engine_->FillOrder(s.sysId, 1);
      Compare(what.str() + ", a resting order filled 1");
    } else if (action == 2) {
      // Away from the market by a few ticks: it rests.
      const double price = side == kBuy ? c.bid - 3 * c.tick : c.ask + 3 * c.tick;
      const Sent s = Send(c.id, side, offset, price, volume);
      if (!s.sysId.empty()) resting.push_back(s);
      Compare(what.str() + " resting");
    } else {
      Send(c.id, side, offset, side == kBuy ? c.ask : c.bid, volume);
      Compare(what.str() + " at the market");
    }
  }
  for (const Sent& s : resting)
    if (BrokerStatus(s) == '3' || BrokerStatus(s) == '1') Cancel(s);
  Compare("every resting order cancelled");
  const Money end = Book();
  EXPECT_EQ(end.frozenMargin, 0);
  EXPECT_EQ(end.frozenCommission, 0);
  EXPECT_NEAR(end.available, Expected().available, 0.005);
}

}  // namespace
