// The record writer's order and trade returns against the size of the book
// they land in (the CTP writer on the database singleton, the whole road:
// the rows, the frozen totals, the lots, the funds, the report message).
//  - BM_OrderReturn/n: an accepted return of one of the account's n working
//    opens (each sent from here: its input order row is there), one after
//    the other, then part-fill returns of them; each keeps working, so the
//    account holds n working orders throughout;
//  - BM_OrderReturnOfFew/n: the same returns of 100 of the n working
//    opens, the others resting: what the account's other working orders
//    add to a return, with the rows a return touches as many as at 100;
//  - BM_CloseReturn/n: the same returns of n working closes of 2 earlier
//    lots each (a long position of 2n such lots), which the book's close
//    holdings follow;
//  - BM_ReturnHandOff/n: the bare hand-off of a return, the floor: the
//    vendor's record copied into the writer's, the database attached and
//    the order row found by its key (at n working orders: what reaching a
//    row of a large book costs by itself);
//  - BM_Fill/n: a buy open of one lot and a close-today of one lot (it takes
//    the lot just opened) on a long position of n one-lot details of today,
//    each fill through the trade return of an order of its own; the reported
//    time is per pair of fills (the items counted are the fills).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/Venuelink/QuietTradeApi.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/provider/DefaultProvider.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/database/CommissionMarginFile.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/SettleHelper.h"

namespace {

using namespace Zelv::Venuelink;
namespace dc = Zelv::Dealcore;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

constexpr int kProvider = 3;
constexpr const char* kDay = "20250110";
constexpr const char* kSymbol = "cu2501";
constexpr int kSession = 17, kFront = 2;

// The writer's view of a connection, with the commission calculator.
class QuietApi : public vt::QuietTradeApi {
 public:
  QuietApi() : QuietTradeApi(dc::ctCtp) {
    m_nProviderId = kProvider;
    m_nSessionId = kSession;
    m_nFrontId = kFront;
    m_pCommissionProvider = &fees;
  }
  dc::CDefaultCommissionProvider fees{dc::ctCtp};
};

// A logged-in account with its funds and trading parameters (margin at the
// previous settlement), one instrument with its rates and quote.
struct World {
  World() {
    CDataBase::ReleaseInstance();
    db = CDataBase::GetInstance();
    writer = CCtpDataBaseHelper::Of(db);
    memdb::AttachScope attach(Db());
    CAccountDataTable a;
    a.m_nProviderId = kProvider;
    a.m_nClientType = dc::ctCtp;
    a.m_tradingDay = kDay;
    a.m_strBrokerID = "9999";
    a.m_strUserID = "bench-returns";
    a.m_nApiData = reinterpret_cast<std::intptr_t>(&api);
    writer->SaveAccountData(&a);
    CTradingParamTable p;
    p.m_nProviderId = kProvider;
    p.m_nMarginPriceType = '1';
    p.m_refAccountData = Account();
    Db().insert(p);
    CInstrumentTable i;
    i.m_nProviderId = kProvider;
    i.m_strSymbol = kSymbol;
    i.m_strExchangeID = "SHFE";
    i.m_strProduct = "cu";
    i.m_nType = '1';
    i.m_dFactor = 5;
    writer->SaveInstrument(&api, &i, true, true);
    CMarginRateTable m;
    m.m_strInstrumentId = kSymbol;
    m.m_nHedgeFlag = '1';
    m.m_dLongMarginRatioByMoney = m.m_dShortMarginRatioByMoney = 0.08;
    writer->SaveMarginRate(&api, &m);
    CCommissionRateTable c;
    c.m_strInstrumentId = kSymbol;
    c.m_dBuyOpenRatioByMoney = c.m_dSellOpenRatioByMoney = 0.00005;
    c.m_dBuyCloseTodayRatioByMoney = c.m_dSellCloseTodayRatioByMoney = 0.0001;
    writer->SaveCommissionRate(&api, &c);
    dc::CDepthMarketData q;
    q.m_strInstrumentID = kSymbol;
    q.m_strExchangeID = "SHFE";
    q.m_dPrice = 70010;
    q.m_dPreSettlementPrice = 69900;
    writer->SaveDepthMarketData(&api, &q);
    CTradingAccountTable f;
    f.m_dPreBalance = f.m_dStaticEquity = f.m_dBalance = f.m_dAvailable = 1e9;
    writer->SaveTradingAccount(&api, &f);
  }
  // The rate cache the account's rates were written to goes with it.
  ~World() {
    CDataBase::ReleaseInstance();
    std::remove((CommissionMarginFolder() + CommissionMarginFileName(dc::ctCtp, "9999", "bench-returns")).c_str());
  }
  memdb::Database& Db() { return db->GetDatabase(); }
  Ref<CAccountDataTable> Account() {
    memdb::RowCursor<CAccountDataTable> a(Db());
    memdb::Query<CAccountDataTable> q;
    q.eq(&CAccountDataTable::m_nProviderId, kProvider);
    return a.select(q) > 0 ? a.currentId() : Ref<CAccountDataTable>();
  }
  // An order of this account as its return or its sent row carries it.
  static COrderTable OrderOf(int k, int side, int offset, int qty, int status) {
    COrderTable o;
    o.m_nProviderId = kProvider;
    o.m_strInstrumentID = kSymbol;
    o.m_strExchangeID = "SHFE";
    o.m_nSpecialKey = 1000000 + k;
    o.m_strOrigOrdId = std::to_string(k);
    o.m_strConfirmId = "S" + std::to_string(k);
    o.m_nSessionId = kSession;
    o.m_nFrontId = kFront;
    o.m_nSide = side;
    o.m_nOpenClose = offset;
    o.m_nHedgeFlag = '1';
    o.m_dPrice = 69000 + k % 50;
    o.m_nQty = qty;
    o.m_LeavesQty = qty;
    o.m_nStatus = status;
    o.m_nSubmitStatus = dc::ossAccepted;
    return o;
  }

  // The account's long position of the instrument, holding `earlier` lots
  // of earlier days by its figures (its lots are added with Lot).
  Ref<CPositionTable> LongPosition(Ref<CAccountDataTable> account, int earlier) {
    CPositionTable p;
    p.m_nProviderId = kProvider;
    p.m_strInstrumentId = kSymbol;
    p.m_strExchangeId = "SHFE";
    p.m_nLongShort = dc::posLong;
    p.m_nHedgeFlag = '1';
    p.m_nYdPosition = p.m_nTotalPosition = earlier;
    p.m_refAccountData = account;
    return Db().insert(p);
  }
  // A lot of the position opened on `day` (today's on the trading day), at
  // `price` (its last settlement too).
  void Lot(Ref<CPositionTable> pos, Ref<CAccountDataTable> account, const std::string& tradeId, const char* day,
           int volume, double price) {
    CPositionDetailTable d;
    d.m_nProviderId = kProvider;
    d.m_strInstrumentId = kSymbol;
    d.m_nLongShort = dc::posLong;
    d.m_nHedgeFlag = '1';
    d.m_strTradingDay = kDay;
    d.m_strTransactDate = day;
    d.m_strTradeID = tradeId;
    d.m_dVolume = d.m_nOpenVolume = volume;
    d.m_dOpenPrice = d.m_dLastSettlementPrice = price;
    d.m_refPosition = pos;
    d.m_refAccountData = account;
    Db().insert(d);
  }

  QuietApi api;
  CDataBase* db = nullptr;
  CCtpDataBaseHelper* writer = nullptr;
};

// ---- order returns ----------------------------------------------------------------

// The account's n working opens of 2 lots, sent from here and accepted.
struct Working : World {
  // Returns come for the first `touched` of the n orders (all by default).
  // Closes (sell, close) of a long position of earlier lots in place of opens.
  explicit Working(int n, int touched = 0, bool closes = false)
      : count(touched > 0 && touched < n ? touched : n), side(closes ? dc::sideSell : dc::sideBuy),
        offset(closes ? dc::ocClose : dc::ocOpen) {
    {
      memdb::AttachScope attach(Db());
      const Ref<CAccountDataTable> account = Account();
      if (closes) Lot(LongPosition(account, 2 * n), account, "E0", "20250109", 2 * n, 69900);
      for (int k = 0; k < n; ++k) {
        COrderTable o = OrderOf(k, side, offset, 2, dc::osNoTradeQueueing);
        CInputOrderTable sent;
        static_cast<dc::COrder&>(sent) = o;
        sent.m_strConfirmId.clear();
        Db().insert(sent);
        o.m_refAccountData = account;
        o.CalcFrozen(Db());
        Db().insert(o);
      }
      Cursor<CAccountDataTable> a(Db());
      a.setCurrent(account);
      db->GetSettleHelper()->RecalcAccountFrozen(a, false);
    }
  }
  // The next working order's return: accepted, or one lot of two traded.
  COrderTable Next() {
    const int k = at++ % count;
    const bool part = (at / count) % 2 == 1;
    COrderTable o = OrderOf(k, side, offset, 2, part ? dc::osPartTradedQueueing : dc::osNoTradeQueueing);
    if (part) {
      o.m_CumQty = 1;
      o.m_LeavesQty = 1;
    }
    return o;
  }
  int count;
  int side, offset;
  long at = 0;
};

// The returns of the working orders, one after the other.
void Returns(benchmark::State& state, Working& w) {
  for (auto _ : state) {
    COrderTable o = w.Next();
    delete w.writer->OnRtnOrder(&w.api, &o);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OrderReturn(benchmark::State& state) {
  Working w(static_cast<int>(state.range(0)));
  Returns(state, w);
}
BENCHMARK(BM_OrderReturn)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OrderReturnOfFew(benchmark::State& state) {
  Working w(static_cast<int>(state.range(0)), 100);
  Returns(state, w);
}
BENCHMARK(BM_OrderReturnOfFew)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CloseReturn(benchmark::State& state) {
  Working w(static_cast<int>(state.range(0)), 0, true);
  Returns(state, w);
}
BENCHMARK(BM_CloseReturn)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReturnHandOff(benchmark::State& state) {
  Working w(static_cast<int>(state.range(0)));
  memdb::Database& db = w.Db();
  for (auto _ : state) {
    const COrderTable o = w.Next();
    memdb::AttachScope attach(db);
    COrderTable row(o);
    Cursor<COrderTable> c(db);
    benchmark::DoNotOptimize(w.db->GetDBCommon()->SelectOrderBySpecialKey(kProvider, row.m_nSpecialKey, c));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReturnHandOff)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- fills ------------------------------------------------------------------------

// A long position of n one-lot details of today, marked, and the orders of
// the fills to come (traded: none works).
struct Lots : World {
  Lots(int n, int fills) {
    memdb::AttachScope attach(Db());
    const Ref<CAccountDataTable> account = Account();
    for (int k = 0; k < fills; ++k) {
      COrderTable o = OrderOf(k, k % 2 == 0 ? dc::sideBuy : dc::sideSell,
                              k % 2 == 0 ? dc::ocOpen : dc::ocCloseToday, 1, dc::osAllTraded);
      o.m_refAccountData = account;
      o.m_CumQty = 1;
      o.m_LeavesQty = 0;
      Db().insert(o);
    }
    const Ref<CPositionTable> pos = LongPosition(account, 0);
    for (int k = 0; k < n; ++k) Lot(pos, account, "L" + std::to_string(k), kDay, 1, 69950 + k % 40);
    Cursor<CPositionTable> c(Db(), Access::ForUpdate);
    c.setCurrent(pos);
    db->GetSettleHelper()->MarkPosition(c);
  }
  // The k-th fill: an open, or a close-today of the lot it opened.
  CTradeTable Fill(int k) {
    CTradeTable t;
    t.m_strInstrumentID = kSymbol;
    t.m_strConfirmId = "S" + std::to_string(k);
    t.m_strOrigOrdId = std::to_string(k);
    t.m_strTradeID = "T" + std::to_string(k);
    t.m_nVolume = 1;
    t.m_dPrice = 70000 + k % 7;
    t.m_nSide = k % 2 == 0 ? dc::sideBuy : dc::sideSell;
    t.m_nOpenClose = k % 2 == 0 ? dc::ocOpen : dc::ocCloseToday;
    t.m_nHedgeFlag = '1';
    t.m_strTradingDay = kDay;
    return t;
  }
};

constexpr int kFillPairs = 3000;

void BM_Fill(benchmark::State& state) {
  Lots book(static_cast<int>(state.range(0)), 2 * kFillPairs);
  int k = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      CTradeTable t = book.Fill(k++);
      delete book.writer->OnRtnTrade(&book.api, &t);
    }
  }
  state.SetItemsProcessed(2 * state.iterations());
}
// Every run the same number of fills (of orders made beforehand), so that
// both sizes meet the same number of the day's trades.
BENCHMARK(BM_Fill)->Arg(20)->Arg(2000)->Iterations(kFillPairs)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
