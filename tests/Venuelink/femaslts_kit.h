// Shared pieces of the Femas and LTS adapter tests: a fresh trading database
// per test, a reader of an adapter's result or market-data queue with
// bounded waits, the lots of a position on both sides and a re-login that
// looks at the order pre-check all along.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "memdb/Memdb.h"
#include "reloginfill_kit.h"
#include "wincompat/AssertRecorder.h"

namespace fltest {

using namespace Zelv::Venuelink;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

struct Seen {
  int type = 0;
  bool last = false;
  std::string text;  // 24: error text; 48: local order id; 69: local order id; 78: instrument; 92: log text
  int number = 0;    // 24: error id; 48: framework order id; 69: report type
  int strategy = -1; // 48: strategy id
  double price = 0;  // 69: the fill price; 78: the last price
};

class QueueReader {
 public:
  CMsgQueue queue;
  std::vector<Seen> seen;

  ~QueueReader() { Drain(); }
  void Drain() {
    while (CMsg* m = queue.Pop()) Take(m);
  }
  bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& pred,
               std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
    auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      Drain();
      if (pred(seen)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool WaitType(int type, std::size_t count = 1) {
    return WaitFor([&](const std::vector<Seen>&) { return Count(type) >= count; });
  }
  std::size_t Count(int type) const {
    std::size_t n = 0;
    for (auto& e : seen) n += e.type == type;
    return n;
  }
  std::vector<int> ChainTypes() const {
    std::vector<int> out;
    for (auto& e : seen)
      if (e.type != 92 && e.type != 78) out.push_back(e.type);
    return out;
  }
  std::vector<const Seen*> All(int type) const {
    std::vector<const Seen*> out;
    for (auto& e : seen)
      if (e.type == type) out.push_back(&e);
    return out;
  }
  void Clear() {
    Drain();
    seen.clear();
  }

 private:
  void Take(CMsg* m) {
    Seen s;
    s.type = m->GetType();
    s.last = m->m_bLast;
    if (s.type == 24 && m->m_bObject) {
      auto* r = reinterpret_cast<CErrorMsgTable*>(m->GetData());
      s.text = r->m_strErrorMsg;
      s.number = r->m_nErrorID;
    } else if (s.type == 48 && m->m_bObject) {
      auto* r = reinterpret_cast<COrderTable*>(m->GetData());
      s.text = r->m_strOrigOrdId;
      s.number = r->m_nID;
      s.strategy = r->m_nStrategyID;
    } else if (s.type == 78 && m->m_bObject) {
      auto* r = reinterpret_cast<CDepthMarketDataTable*>(m->GetData());
      s.text = r->m_strInstrumentID;
      s.price = r->m_dPrice;
    } else if (s.type == 92) {
      s.text = std::string(m->GetData(), strnlen(m->GetData(), m->GetDataLen()));
    } else if (s.type == 69 && m->m_bObject) {
      auto* r = reinterpret_cast<Zelv::Dealcore::CExecutionReport*>(m->GetData());
      s.number = r->m_nType;
      s.text = r->m_order.m_strOrigOrdId;
      s.price = r->m_dTradePrice;
    }
    seen.push_back(s);
    delete m;
  }
};

// A fresh trading database for each test (the writers are the database's).
// It holds a facade of its own while it lives, as the framework does: a
// facade a test makes and lets go (a pre-check's) is then never the last
// one, which would take the database from under an adapter still running.
struct FreshDatabase {
  FreshDatabase() {
    CDataBase::ReleaseInstance();
    db = CDataBase::GetInstance();
    facade.emplace();
  }
  ~FreshDatabase() {
    facade.reset();
    CDataBase::ReleaseInstance();
  }
  memdb::Database& Db() { return db->GetDatabase(); }
  template <class T>
  std::vector<T> Rows(int provider) {
    std::vector<T> out;
    memdb::AttachScope attach(Db());
    memdb::Cursor<T> c(Db());
    if (c.select() > 0) {
      do {
        if (provider < 0 || c->m_nProviderId == provider) out.push_back(*c);
      } while (c.next());
    }
    return out;
  }
  CDataBase* db = nullptr;
  std::optional<CDataBaseProxy> facade;
};

inline bool Eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  auto end = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Lots of a long position by kind.
struct KindLots {
  int today = 0, earlier = 0;
  bool operator==(const KindLots&) const = default;
};
inline void PrintTo(const KindLots& l, std::ostream* os) {
  *os << "today's " << l.today << ", earlier days' " << l.earlier;
}

// The broker's long lots of an instrument.
inline KindLots BrokerLots(const simbroker::Engine& engine, const std::string& investor,
                           const std::string& instrument) {
  KindLots l;
  for (const simbroker::PositionDetail& d : engine.PositionDetails(investor))
    if (d.instrument == instrument && d.direction == '0') (d.today ? l.today : l.earlier) += d.volume;
  return l;
}

// The book's long position of an instrument: its figures (what the order
// pre-check counts) and the lots of its details by kind.
struct BookLots {
  KindLots figures, details;
  int total = 0;
};
inline BookLots BookLotsOf(memdb::Database& db, int provider, const std::string& instrument) {
  BookLots b;
  memdb::AttachScope attach(db);
  memdb::Cursor<CPositionTable> pos(db);
  memdb::Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider)
      .eq(&CPositionTable::m_strInstrumentId, instrument)
      .eq(&CPositionTable::m_nLongShort, static_cast<int>(Zelv::Dealcore::posLong));
  if (pos.select(q) == 0) return b;
  b.figures = {pos->m_nTodayPosition, pos->m_nYdPosition};
  b.total = pos->m_nTotalPosition;
  const closerule::Lots lots = pos->OpenLots(db);
  b.details = {lots.today, lots.earlier};
  return b;
}

// The closable volume of a close, in the book (the order pre-check) and at
// the broker, looked at one right after the other.
struct Look {
  int book = 0, broker = 0;
};

// The pre-check never counted a lot the broker did not free: while the
// order answer came (`freeThen` the broker's free lots then), nor at any
// look of the re-login.
inline void ExpectNeverAboveTheBrokersFree(const std::vector<int>& whileOrdersCome, int freeThen,
                                           const std::vector<Look>& looks) {
  ASSERT_FALSE(whileOrdersCome.empty());
  for (int v : whileOrdersCome) EXPECT_LE(v, freeThen) << "while the order answer came";
  for (std::size_t i = 0; i < looks.size(); ++i)
    ASSERT_LE(looks[i].book, looks[i].broker) << "look " << i << " of " << looks.size();
}

// What the pre-check was while a re-login with a fill ran.
struct ReloginLooks {
  std::vector<int> whileOrdersCome;  // the book's, while the order answer came
  std::vector<Look> all;             // the book's and the broker's, all along
};
// Re-logs the adapter in while the broker fills the resting order `sysId`
// behind the case's answer (its looks at `book` and `broker` into `looks`,
// in the window of the lots asked again too) with the checks every adapter
// owes (reloginfill::ReloginWithTheFill); these brokers answer no details,
// so the positions are the lots asked again.
inline void ReloginWithTheFill(simtest::SimWorld& world, simbroker::Api api, const std::string& investor,
                               FreshDatabase& fresh, int provider, QueueReader& reader, CTradeApiProxy& proxy,
                               const wincompat::AssertRecorder& asserts, const reloginfill::FillCase& c,
                               const std::string& sysId, const std::function<int()>& book,
                               const std::function<int()>& broker, ReloginLooks& looks) {
  const reloginfill::ReloginRun run{world,   api,  simbroker::Req::QryPosition, investor,
                                    proxy,   asserts, [&] { return fresh.Rows<CTradeTable>(provider); }};
  reloginfill::ReloginWithTheFill(
      run, reader, c, sysId, [&] { looks.whileOrdersCome.push_back(book()); },
      [&] { looks.all.push_back(Look{book(), broker()}); });
}

}  // namespace fltest
