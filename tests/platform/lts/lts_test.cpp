// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include "../simbroker/SimTestKit.h"
#include "lts/LtsApi.h"
#include "wincompat/Codepage.h"

using namespace simtest;

namespace {

// Drives the securities trader and market data APIs against a simulated broker and checks what
// comes back through their callbacks. The two Spi classes file each callback under its name in a
// Recorder, with the record, error info, request id and last flag. The Lts fixture lists the
// instruments, connects and logs in; a test then sends requests, waits for the engine to go idle
// and reads the recorded calls by name. That wait matters, since callbacks arrive apart from the
// request call and a missing one proves nothing earlier.
class TraderSpi : public CSecurityFtdcTraderSpi, public Recorder {
 public:
  using Info = CSecurityFtdcRspInfoField;
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnRspUserLogin(CSecurityFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspQryInstrument(CSecurityFtdcInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspQryInstrument", r, i, id, last); }
  void OnRspQryTradingAccount(CSecurityFtdcTradingAccountField* r, Info* i, int id, bool last) override { Add("OnRspQryTradingAccount", r, i, id, last); }
  void OnRspQryInvestorPosition(CSecurityFtdcInvestorPositionField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorPosition", r, i, id, last); }
  void OnRspOrderInsert(CSecurityFtdcInputOrderField* r, Info* i, int id, bool last) override { Add("OnRspOrderInsert", r, i, id, last); }
  // Pushed data answers no request, so there is no error info or request id to pass on. The
  // template arguments are spelled out because a bare nullptr cannot deduce the Info type.
  void OnRtnOrder(CSecurityFtdcOrderField* r) override { Add<CSecurityFtdcOrderField, Info>("OnRtnOrder", r, nullptr, 0, true); }
  void OnRtnTrade(CSecurityFtdcTradeField* r) override { Add<CSecurityFtdcTradeField, Info>("OnRtnTrade", r, nullptr, 0, true); }
};

class MdSpi : public CSecurityFtdcMdSpi, public Recorder {
 public:
  using Info = CSecurityFtdcRspInfoField;
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnRspUserLogin(CSecurityFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspSubMarketData(CSecurityFtdcSpecificInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspSubMarketData", r, i, id, last); }
  void OnRtnDepthMarketData(CSecurityFtdcDepthMarketDataField* r) override { Add<CSecurityFtdcDepthMarketDataField, Info>("OnRtnDepthMarketData", r, nullptr, 0, true); }
};

// Serves both APIs, which take the same login record. The braces zero the fields not set here.
CSecurityFtdcReqUserLoginField LoginRecord() {
  CSecurityFtdcReqUserLoginField f{};
  simbroker::Put(f.BrokerID, kBroker);
  simbroker::Put(f.UserID, kUser);
  simbroker::Put(f.Password, kPassword);
  return f;
}

// Members are destroyed in reverse order, so the recorder goes before the world. The API must be
// let go earlier still, which TearDown does.
class Lts : public ::testing::Test {
 protected:
  void SetUp() override {
    world.engine->AddExchange({"SSE", "SSE-name", '0', 0});
    world.engine->AddExchange({"SZSE", "SZSE-name", '0', 0});
    AddStock("600000", "SSE", '6', 10.00);
    AddStock("510050", "SSE", '8', 2.500, 0.001);
    AddStock("000001", "SSE", '6', 3200.00);  // listed on both exchanges
    AddStock("000001", "SZSE", '6', 11.00);
    api = CSecurityFtdcTraderApi::CreateFtdcTraderApi("");
    // Registered before Init, so that the connect callback awaited below cannot be missed.
    api->RegisterSpi(&spi);
    // RegisterFront takes a non-const char pointer, hence the local copy of the address.
    std::string front = world.front;
    api->RegisterFront(front.data());
    api->SubscribePublicTopic(SECURITY_TERT_QUICK);
    api->SubscribePrivateTopic(SECURITY_TERT_QUICK);
    api->Init();
    ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
    auto f = LoginRecord();
    ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
    // A return of 0 from ReqUserLogin says only that the request went out; the broker's verdict is
    // the error id in the answer.
    ASSERT_EQ(0, spi.Named("OnRspUserLogin")[0].errorId);
  }
  // The callbacks are detached first, since spi dies with the fixture. Release then disposes of
  // the API object, which is not to be deleted directly.
  void TearDown() override {
    api->RegisterSpi(nullptr);
    api->Release();
  }
  // The price also serves as the value the market data test expects as last price. The default
  // tick allows two decimals; 510050 passes 0.001 so that 2.495 is a valid price.
  void AddStock(const char* id, const char* exchange, char cls, double price, double tick = 0.01) {
    simbroker::Instrument i;
    i.id = id;
    i.exchange = exchange;
    i.productClass = cls;
    i.tick = tick;
    i.multiple = 1;
    i.preSettlement = price;
    i.minLimitVolume = 1;
    i.maxLimitVolume = 1000000;
    i.longMarginRatio = 1;
    world.engine->AddInstrument(i);
  }
  // Builds an order for 100 with the price kept as text and unchecked, so that bad texts reach the
  // broker. ExchangeID stays empty; a caller that wants one fills it in afterwards.
  CSecurityFtdcInputOrderField Insert(const char* instrument, const char* price, const char* ref) {
    CSecurityFtdcInputOrderField f{};
    simbroker::Put(f.BrokerID, kBroker);
    simbroker::Put(f.InvestorID, kUser);
    simbroker::Put(f.InstrumentID, instrument);
    simbroker::Put(f.OrderRef, ref);
    simbroker::Put(f.UserID, kUser);
    f.OrderPriceType = '2';
    f.Direction = '0';
    f.CombOffsetFlag[0] = '0';
    f.CombHedgeFlag[0] = '1';
    simbroker::Put(f.LimitPrice, price);
    f.VolumeTotalOriginal = 100;
    f.TimeCondition = '3';
    f.VolumeCondition = '1';
    f.MinVolume = 1;
    f.ContingentCondition = '1';
    f.ForceCloseReason = '0';
    return f;
  }

  SimWorld world;
  TraderSpi spi;
  CSecurityFtdcTraderApi* api = nullptr;
};

TEST_F(Lts, PriceTextsAndInstrumentsFoundByCode) {
  struct Case {
    const char* instrument;
    const char* exchange;  // as the insert names it ("": none)
    const char* price;
    int error;             // 0: accepted
    const char* listedOn;  // the exchange of the order accepted
    const char* reason;    // the refusal's text, where the case names it
  } cases[] = {
      {"600000", "", "9.95", 0, "SSE", nullptr},   // below the ask: the order rests
      {"510050", "", "2.495", 0, "SSE", nullptr},  // three decimal places
      {"600000", "", "abc", simbroker::kErrBadPriceText, nullptr, nullptr},
      {"600000", "", "10.2501", simbroker::kErrBadPriceText, nullptr, nullptr},
      {"600000", "", "", simbroker::kErrBadPriceText, nullptr, nullptr},
      {"000001", "", "11.00", simbroker::kErrAmbiguousInstrument, nullptr, nullptr},
      {"999999", "", "1.00", simbroker::kErrNoInstrument, nullptr, nullptr},
      // Named with its exchange; one it is not listed on is refused.
      {"600000", "SSE", "9.95", 0, "SSE", nullptr},
      {"000001", "SZSE", "10.99", 0, "SZSE", nullptr},
      {"600000", "sse", "9.95", 0, "SSE", nullptr},  // in any case: the instrument's own id

      {"600000", "SZSE", "9.95", simbroker::kErrWrongExchange, nullptr, "合约不在所填的交易所上市"},
      {"600000", "XSHE", "9.95", simbroker::kErrWrongExchange, nullptr, "合约不在所填的交易所上市"},
  };
  // Gives each order a reference of its own within the session.
  int ref = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + c.exchange + " " + c.price);
    // Drops the calls of the case before, so that the counts below belong to this order alone.
    spi.Clear();
    auto f = Insert(c.instrument, c.price, std::to_string(ref++).c_str());
    simbroker::Put(f.ExchangeID, c.exchange);
    ASSERT_EQ(0, api->ReqOrderInsert(&f, 10));
    // Needed before the check that no refusal came: without it an empty list could mean the answer
    // is still on its way.
    ASSERT_TRUE(world.engine->WaitIdle());
    auto rsp = spi.Named("OnRspOrderInsert");
    if (c.error == 0) {
      EXPECT_TRUE(rsp.empty());
      auto orders = spi.Named("OnRtnOrder");
      ASSERT_EQ(2u, orders.size());
      // An accepted order is reported twice; the later report is the one compared. Its price must
      // be the text sent, and its exchange the listing's own spelling, so "sse" comes back as
      // "SSE".
      auto o = orders[1].As<CSecurityFtdcOrderField>();
      EXPECT_STREQ(c.price, o.LimitPrice);
      EXPECT_STREQ(c.listedOn, o.ExchangeID);
    } else {
      ASSERT_EQ(1u, rsp.size());
      EXPECT_EQ(c.error, rsp[0].errorId);
      if (c.reason) {
        // The expected text is UTF-8 in this source while the API delivers GBK.
        EXPECT_EQ(wincompat::Utf8ToGbk(c.reason), rsp[0].errorMsg);
      }
      // The refused price is echoed unchanged, even "abc" or an empty text.
      EXPECT_STREQ(c.price, rsp[0].As<CSecurityFtdcInputOrderField>().LimitPrice);
    }
  }
}

TEST_F(Lts, TradePricesAreTextsAndProductClassesKeepTheirCodes) {
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  // One fill of 100 covers the whole order, so exactly one trade is expected. The rule has to be
  // in place before the order is sent.
  r.fills = {100};
  world.engine->AddRule(r);
  auto f = Insert("600000", "10.25", "1");
  ASSERT_EQ(0, api->ReqOrderInsert(&f, 1));
  CSecurityFtdcQryInstrumentField q{};
  simbroker::Put(q.ExchangeID, "SSE");
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 2));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto trades = spi.Named("OnRtnTrade");
  ASSERT_EQ(1u, trades.size());
  EXPECT_STREQ("10.25", trades[0].As<CSecurityFtdcTradeField>().Price);
  auto inst = spi.Named("OnRspQryInstrument");
  // Three of the four listings are on SSE; the SZSE one of 000001 is filtered out. Of these only
  // 510050 has class '8'.
  ASSERT_EQ(3u, inst.size());
  EXPECT_EQ('6', inst[0].As<CSecurityFtdcInstrumentField>().ProductClass);
  EXPECT_EQ('8', inst[1].As<CSecurityFtdcInstrumentField>().ProductClass);
}

TEST_F(Lts, MarketDataIsSubscribedPerExchange) {
  MdSpi md;
  auto* mdApi = CSecurityFtdcMdApi::CreateFtdcMdApi("");
  mdApi->RegisterSpi(&md);
  std::string front = world.front;
  mdApi->RegisterFront(front.data());
  mdApi->Init();
  ASSERT_TRUE(md.WaitCount("OnFrontConnected", 1));
  auto f = LoginRecord();
  ASSERT_EQ(0, mdApi->ReqUserLogin(&f, 1));
  ASSERT_TRUE(md.WaitCount("OnRspUserLogin", 1));
  // The subscribe call takes non-const char pointers, so the ids live in local arrays rather than
  // literals.
  char a[] = "000001", b[] = "600000";
  char* ids[] = {a, b};
  char szse[] = "SZSE";
  ASSERT_EQ(0, mdApi->SubscribeMarketData(ids, 2, szse));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto ticks = md.Named("OnRtnDepthMarketData");
  ASSERT_EQ(1u, ticks.size());  // 600000 is not on SZSE
  auto t = ticks[0].As<CSecurityFtdcDepthMarketDataField>();
  EXPECT_STREQ("000001", t.InstrumentID);
  EXPECT_STREQ("SZSE", t.ExchangeID);
  // The price of the SZSE listing; 3200.00 would mean that the SSE one of the same code was
  // delivered.
  EXPECT_DOUBLE_EQ(11.00, t.LastPrice);
  // Both ids get an answer, including the one that yields no tick.
  EXPECT_EQ(2u, md.Named("OnRspSubMarketData").size());
  // md is a local, so it is detached before it goes out of scope. The fixture's TearDown handles
  // only the trader API.
  mdApi->RegisterSpi(nullptr);
  mdApi->Release();
}

}  // namespace
