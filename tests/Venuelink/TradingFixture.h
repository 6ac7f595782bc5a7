// A trading database of the test's own with helpers that insert linked rows:
// accounts with their funds and parameters, instruments with rates and
// quotes, positions with their details, orders.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dealcore/provider/Provider.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/SettleHelper.h"
#include "wincompat/AssertRecorder.h"

namespace vt {

using namespace Zelv::Venuelink;
using Zelv::Dealcore::CCommissionRate;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CTrade;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

// The accounts' trading day.
constexpr const char* kDay = "20250110";

// Stands in for a trade adapter: the settlement reaches the adapter's
// commission calculator through the account row.
struct FakeAdapter {
  // Null unless the test sets it; the reader then hands that null on.
  Zelv::Dealcore::CCommissionProvider* calc = nullptr;
};
// Undoes the cast made in Account: the pointer is really a FakeAdapter, never a CTradeApi. It is
// followed without a null check, so it must come from an account row given an adapter, and a real
// adapter must not be passed while this reader is installed.
inline Zelv::Dealcore::CCommissionProvider* ReadFakeAdapter(const CTradeApi* pApi) {
  return reinterpret_cast<const FakeAdapter*>(pApi)->calc;
}

// A commission of a fixed amount per lot; remembers the arguments of the
// last call.
class PerLotCommission : public Zelv::Dealcore::CCommissionProvider {
 public:
  explicit PerLotCommission(double perLot) : CCommissionProvider(2), perLot_(perLot) {}
  // Price, rate and flag are recorded but do not affect the result: with 2.5 per lot, a volume of
  // 4 gives 10 at any price.
  double CalcCommission(CInstrument& inst, CCommissionRate* rate, double price, double volume, int flag) override {
    ++calls;
    symbol = inst.m_strSymbol;
    // A null rate is recorded as an empty id, so the test can tell that no rate row was found for
    // the call.
    rateId = rate ? rate->m_strInstrumentId : "";
    lastPrice = price;
    lastVolume = volume;
    lastFlag = flag;
    return perLot_ * volume;
  }
  int calls = 0;
  std::string symbol, rateId;
  double lastPrice = 0, lastVolume = 0;
  int lastFlag = 0;

 private:
  double perLot_;
};

// Base for tests on linked rows. The helpers return a Ref that the next helper takes, so rows are
// made from the account or instrument downwards: account, then position, then its details.
class TradingDb : public ::testing::Test {
 protected:
  TradingDb() {
    attach_.emplace(db_);
    // The reader is installed outside the fixture object, so the destructor takes it out again;
    // otherwise it would still be in place for the next test.
    SetTradeApiCommissionReader(&ReadFakeAdapter);
  }
  ~TradingDb() override { SetTradeApiCommissionReader(nullptr); }
  // No test reports a broken invariant unless it takes the report (clear).
  void TearDown() override {
    for (const auto& e : asserts_.entries()) ADD_FAILURE() << "assertion: " << e.condition << " (" << e.file << ")";
  }

  // The adapter's address is stored as an integer in the row. The row does not own it, so the
  // FakeAdapter must outlive every use of the account.
  Ref<CAccountDataTable> Account(int provider, const std::string& day = kDay, FakeAdapter* api = nullptr) {
    CAccountDataTable a;
    a.m_nProviderId = provider;
    a.m_nClientType = 2;
    a.m_nApiType = 0;
    a.m_tradingDay = day;
    a.m_nApiData = reinterpret_cast<std::intptr_t>(api);
    return db_.insert(a);
  }
  Ref<CTradingAccountTable> Funds(Ref<CAccountDataTable> account, int provider) {
    CTradingAccountTable f;
    f.m_nProviderId = provider;
    f.m_refAccountData = account;
    return db_.insert(f);
  }
  Ref<CTradingParamTable> Params(Ref<CAccountDataTable> account, int provider, int marginPriceType) {
    CTradingParamTable p;
    p.m_nProviderId = provider;
    p.m_nMarginPriceType = marginPriceType;
    p.m_refAccountData = account;
    return db_.insert(p);
  }
  Ref<CInstrumentTable> Instrument(int provider, const std::string& symbol, double factor, int type = '1',
                                   const std::string& exchange = "shfe") {
    CInstrumentTable i;
    i.m_nProviderId = provider;
    i.m_strSymbol = symbol;
    i.m_strExchangeID = exchange;
    i.m_dFactor = factor;
    i.m_nType = type;
    return db_.insert(i);
  }
  Ref<CMarginRateTable> Margin(Ref<CInstrumentTable> instrument, double longMoney, double longVolume,
                               double shortMoney, double shortVolume) {
    CMarginRateTable m;
    m.m_dLongMarginRatioByMoney = longMoney;
    m.m_dLongMarginRatioByVolume = longVolume;
    m.m_dShortMarginRatioByMoney = shortMoney;
    m.m_dShortMarginRatioByVolume = shortVolume;
    m.m_refInstrument = instrument;
    return db_.insert(m);
  }
  // One rate row can serve several instruments, hence the list of refs. Only the buy-open ratio by
  // volume is set; the others keep their defaults.
  Ref<CCommissionRateTable> Commission(const std::string& rateId, std::vector<Ref<CInstrumentTable>> instruments) {
    CCommissionRateTable c;
    c.m_strInstrumentId = rateId;
    c.m_dBuyOpenRatioByVolume = 3;
    c.m_refInstrument = std::move(instruments);
    return db_.insert(c);
  }
  // The provider id keeps its default, so the quote is tied to its instrument by the ref alone.
  Ref<CDepthMarketDataTable> Quote(Ref<CInstrumentTable> instrument, double last, double preSettlement) {
    CDepthMarketDataTable q;
    q.m_dPrice = last;
    q.m_dPreSettlementPrice = preSettlement;
    q.m_refInstrument = instrument;
    return db_.insert(q);
  }
  // The volume figures keep their defaults, and Detail does not add to them. A test that needs
  // totals on the position has to set them itself.
  Ref<CPositionTable> Position(Ref<CAccountDataTable> account, int provider, const std::string& symbol,
                               int longShort) {
    CPositionTable p;
    p.m_nProviderId = provider;
    p.m_strInstrumentId = symbol;
    p.m_nLongShort = longShort;
    p.m_nHedgeFlag = '1';
    p.m_refAccountData = account;
    return db_.insert(p);
  }
  struct Lot {
    std::string date;
    int volume;
    double openPrice;
    double lastSettlement;
  };
  // Provider, symbol and side are not compared with the position's, so the caller must pass the
  // same values to both.
  Ref<CPositionDetailTable> Detail(Ref<CPositionTable> position, Ref<CAccountDataTable> account, int provider,
                                   const std::string& symbol, int longShort, const Lot& lot) {
    CPositionDetailTable d;
    d.m_nProviderId = provider;
    d.m_strInstrumentId = symbol;
    d.m_nLongShort = longShort;
    d.m_nHedgeFlag = '1';
    d.m_strTransactDate = lot.date;
    // Both volumes get the lot's size: a lot of 2 is stored as 2 and 2.
    d.m_dVolume = lot.volume;
    d.m_nOpenVolume = lot.volume;
    d.m_dOpenPrice = lot.openPrice;
    d.m_dLastSettlementPrice = lot.lastSettlement;
    d.m_refPosition = position;
    d.m_refAccountData = account;
    return db_.insert(d);
  }
  Ref<COrderTable> Order(Ref<CAccountDataTable> account, int provider, const std::string& symbol, int status,
                         int side, int openClose, double price, int leaves, double avgPrice = 0) {
    COrderTable o;
    // Ids count up from 1 within each test, so two orders of one test never share an id.
    o.m_nID = static_cast<int>(nextOrder_++);
    o.m_nProviderId = provider;
    o.m_strInstrumentID = symbol;
    o.m_nStatus = status;
    o.m_nSide = side;
    o.m_nOpenClose = openClose;
    o.m_dPrice = price;
    // Quantity and remaining quantity are equal, so leaves of 3 gives an order of 3 with 3 left.
    // For a partly filled order the test must change the row afterwards.
    o.m_nQty = leaves;
    o.m_LeavesQty = leaves;
    o.m_dAvgPrice = avgPrice;
    o.m_refAccountData = account;
    return db_.insert(o);
  }

  // Returns a copy of the row as it is now; later changes in the database do not show in it, so
  // read again after the code under test has run. The ref must still name a row.
  template <class T>
  T Read(Ref<T> ref) {
    Cursor<T> c(db_);
    EXPECT_TRUE(c.setCurrent(ref));
    return *c;
  }
  // Unlike Read, a missing row is an ordinary answer here, so this is the call for checking that a
  // row was deleted.
  template <class T>
  bool Exists(Ref<T> ref) {
    Cursor<T> c(db_);
    return c.setCurrent(ref);
  }

  wincompat::AssertRecorder asserts_;
  // Declared before attach_, so it is destroyed after it: the scope must end while its database
  // still exists.
  memdb::Database db_;
  std::optional<memdb::AttachScope> attach_;  // the test's thread is attached ...
  // Call Reattach before this thread uses the database again, including through the helpers.
  void Detach() { attach_.reset(); }           // ... except while others work
  void Reattach() { attach_.emplace(db_); }
  long nextOrder_ = 1;
};

}  // namespace vt
