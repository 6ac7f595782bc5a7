// Shared pieces of the CTP adapter tests: a simulated broker on a fake clock
// (the simulated broker's own test world), a fresh trading database per test,
// a connection description for the broker's account, a reader of an
// adapter's result queue with bounded waits, and the re-login with a fill
// of the adapters on CTP's records (CTP and the proxy).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"
#include "Venuelink/database/CommissionMarginFile.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "reloginfill_kit.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Sys.h"

namespace ctptest {

using namespace Zelv::Venuelink;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

// One message taken from a result queue, with what the tests read of it.
struct Seen {
  int type = 0;
  bool last = false;
  std::string text;  // 24: the error text; 34: the settlement text; 48: the order reference; 78: the instrument; 92: the log text
  int number = 0;    // 24: the error id; 48: the framework order id; 69: the report type; 29/31: the provider id
  int strategy = -1; // 48: the strategy id
};

// Reads a queue on the test's thread, freeing each message.
class QueueReader {
 public:
  CMsgQueue queue;

  ~QueueReader() { Drain(); }

  // Takes everything queued now.
  void Drain() {
    while (CMsg* m = queue.Pop()) Take(m);
  }
  // Waits (real time, bounded) until `pred` holds over what was seen.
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
  bool WaitType(int type, std::size_t count = 1, std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
    return WaitFor([&](const std::vector<Seen>& s) { return Count(s, type) >= count; }, bound);
  }
  static std::size_t Count(const std::vector<Seen>& s, int type) {
    std::size_t n = 0;
    for (auto& e : s) n += e.type == type;
    return n;
  }
  std::size_t Count(int type) const { return Count(seen, type); }
  std::vector<int> Types() const {
    std::vector<int> out;
    for (auto& e : seen) out.push_back(e.type);
    return out;
  }
  // The types seen, without the log lines (92), quotes (78) and rates (44,
  // 45: a rate cache file may deliver them at any point).
  std::vector<int> ChainTypes() const {
    std::vector<int> out;
    for (auto& e : seen)
      if (e.type != 92 && e.type != 78 && e.type != 44 && e.type != 45) out.push_back(e.type);
    return out;
  }
  const Seen* Find(int type) const {
    for (auto& e : seen)
      if (e.type == type) return &e;
    return nullptr;
  }
  void Clear() {
    Drain();
    seen.clear();
  }

  std::vector<Seen> seen;

 private:
  void Take(CMsg* m) {
    Seen s;
    s.type = m->GetType();
    s.last = m->m_bLast;
    if (s.type == kMsgErrorRsp && m->m_bObject) {
      auto* r = reinterpret_cast<CErrorMsgTable*>(m->GetData());
      s.text = r->m_strErrorMsg;
      s.number = r->m_nErrorID;
    } else if (s.type == kMsgSettlementText && m->GetDataLen() >= static_cast<int>(sizeof(char*))) {
      char* p = nullptr;
      std::memcpy(&p, m->GetData(), sizeof p);
      if (p) s.text = p;
      delete[] p;  // the receiver owns the text
    } else if (s.type == kMsgDepthMarketData && m->m_bObject) {
      s.text = reinterpret_cast<CDepthMarketDataTable*>(m->GetData())->m_strInstrumentID;
    } else if (s.type == 92) {
      s.text = std::string(m->GetData(), strnlen(m->GetData(), m->GetDataLen()));
    } else if (s.type == kMsgOrderInsertError && m->m_bObject) {
      auto* r = reinterpret_cast<COrderTable*>(m->GetData());
      s.text = r->m_strOrigOrdId;
      s.number = r->m_nID;
      s.strategy = r->m_nStrategyID;
    } else if (s.type == kMsgExecutionReport && m->m_bObject) {
      auto* r = reinterpret_cast<Zelv::Dealcore::CExecutionReport*>(m->GetData());
      s.number = r->m_nType;
      s.text = r->m_order.m_strOrigOrdId;
    } else if ((s.type == kMsgInstrumentsBegin || s.type == kMsgInstrumentsEnd) &&
               m->GetDataLen() >= static_cast<int>(sizeof(int))) {
      std::memcpy(&s.number, m->GetData(), sizeof(int));
    }
    if (hook) hook(m, s);
    seen.push_back(s);
    delete m;
  }

 public:
  // Reads more of a message before it is freed.
  std::function<void(CMsg*, Seen&)> hook;
};

// A fresh trading database for each test (the writers are the database's).
// It holds a facade of its own while it lives, as the framework does: a
// facade a test makes and lets go (a pre-check's) is then never the last
// one, which would take the database from under an adapter still running.
struct FreshDatabase {
  FreshDatabase() {
    CDataBase::ReleaseInstance();
    RemoveRateFiles();
    db = CDataBase::GetInstance();
    facade.emplace();
  }
  ~FreshDatabase() {
    facade.reset();
    CDataBase::ReleaseInstance();
  }
  void Reset() {
    facade.reset();
    CDataBase::ReleaseInstance();
    RemoveRateFiles();
    db = CDataBase::GetInstance();
    facade.emplace();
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

  // Rate cache files of the simulated broker's account that an earlier test
  // left in the user's state folder (those of other tests' users stay:
  // ctest runs them side by side).
  static void RemoveRateFiles() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(Zelv::Venuelink::CommissionMarginFolder());
    const std::string own = std::string("-") + simtest::kUser + "-CommissionMargin.Dat";
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
      std::string name = e.path().filename().string();
      if (name.find(own) != std::string::npos || name == "CommissionMargin.Dat") std::filesystem::remove(e.path(), ec);
    }
  }
};

// The connection description of the simulated broker's account.
inline Zelv::Dealcore::CConnectionInfo MakeConnection(const std::string& front) {
  Zelv::Dealcore::CConnectionInfo info(Zelv::Dealcore::ctCtp);
  info.SetUser(simtest::kUser, simtest::kPassword, "");
  info.SetBrokerInfo(simtest::kBroker, "SimBroker");
  info.AddTradeFront(front);
  info.AddQuoteFront(front);
  return info;
}

// Waits (real time, bounded) for a condition.
inline bool Eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  auto end = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// ---- a fill while the re-login's answers arrive --------------------------------

// Lots of a long position by kind.
struct KindLots {
  int today = 0, earlier = 0;
  bool operator==(const KindLots&) const = default;
};
inline void PrintTo(const KindLots& l, std::ostream* os) {
  *os << "today's " << l.today << ", earlier days' " << l.earlier;
}

// The closable volume of a close and of a close-today (SHFE keeps the kinds
// apart), in the book (the order pre-check) or at the broker.
struct Closable {
  int close = 0, today = 0;
};

// An order of this terminal on rb2510 (SHFE) rests at the broker, where the
// account holds 2 long lots of an earlier day and 2 of today (the caller
// adds them and connects the adapter, `provider`); the front drops and,
// during the re-login, the broker fills it right behind the case's answer.
// The fill is on the lots once, the order row is all traded, and the order
// pre-check never counts a lot the broker does not free: while the order
// answer comes, at every look of the re-login (in the window of the lots
// asked again too), and once ready it is the broker's.
inline void ReloginWithAFillOnShfe(simtest::SimWorld& world, CTradeApiProxy& proxy, QueueReader& reader,
                                   FreshDatabase& fresh, const wincompat::AssertRecorder& asserts, int provider,
                                   const reloginfill::FillCase& c) {
  using namespace Zelv::Dealcore;
  constexpr const char* kId = "rb2510";
  CDataBaseProxy precheck;
  const auto book = [&]() -> Closable {
    return {precheck.GetClosePosition(provider, -1, kId, posLong, hfSpeculation, ocClose),
            precheck.GetClosePosition(provider, -1, kId, posLong, hfSpeculation, ocCloseToday)};
  };
  const auto broker = [&]() -> Closable {
    return {world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', ocClose),
            world.engine->ClosableVolume(simtest::kUser, kId, '1', '1', ocCloseToday)};
  };
  const auto brokerOrder = [&](const std::string& ref) -> std::optional<simbroker::Order> {
    for (const simbroker::Order& o : world.engine->Orders(simtest::kUser))
      if (o.orderRef == ref) return o;
    return std::nullopt;
  };
  const auto bookOrder = [&](const std::string& sysId) -> std::optional<COrderTable> {
    for (const COrderTable& r : fresh.Rows<COrderTable>(provider))
      if (r.m_strConfirmId == sysId) return r;
    return std::nullopt;
  };
  // The book's lots are the broker's, by kind, in the position's details
  // and in its figures.
  const auto expectTheBrokersLots = [&](const std::string& when) {
    KindLots brokerLots, details, figures;
    for (const simbroker::PositionDetail& d : world.engine->PositionDetails(simtest::kUser))
      if (d.instrument == kId && d.direction == '0') (d.today ? brokerLots.today : brokerLots.earlier) += d.volume;
    int total = 0;
    {
      memdb::AttachScope attach(fresh.Db());
      memdb::Cursor<CPositionTable> pos(fresh.Db());
      memdb::Query<CPositionTable> q;
      q.eq(&CPositionTable::m_nProviderId, provider)
          .eq(&CPositionTable::m_strInstrumentId, std::string(kId))
          .eq(&CPositionTable::m_nLongShort, static_cast<int>(posLong));
      if (pos.select(q) > 0) {
        const closerule::Lots lots = pos->OpenLots(fresh.Db());
        details = {lots.today, lots.earlier};
        figures = {pos->m_nTodayPosition, pos->m_nYdPosition};
        total = pos->m_nTotalPosition;
      }
    }
    EXPECT_EQ(brokerLots, details) << when << ": the position's details";
    EXPECT_EQ(brokerLots, figures) << when << ": the position's figures";
    EXPECT_EQ(brokerLots.today + brokerLots.earlier, total) << when;
  };

  expectTheBrokersLots("at the start");
  const bool open = c.offset == ocOpen;
  COrder order(provider, 1, kId, "SHFE", -1, open ? '0' : '1', c.offset, '1', open ? 3380 : 3420, c.volume, '2', "",
               0, 0);
  order.m_nTimeInForce = '3';
  order.m_nVolumeCondition = '1';
  order.m_nID = 77;
  ASSERT_EQ(0, proxy.SendOrder(&order));
  // It rests, and the book knows it.
  const std::string sysId = reloginfill::RestingOnBothSides(
      [&] { return brokerOrder(order.m_strOrigOrdId); }, [&](const std::string& id) { return bookOrder(id).has_value(); });
  ASSERT_FALSE(sysId.empty()) << "the order never rested on both sides";
  ASSERT_TRUE(world.engine->WaitIdle());
  // The broker's free lots while the order answer is made: those before
  // the drop (a close's fill takes the lots it held), and today's of an
  // open that filled before.
  const Closable freeBefore = broker();
  const int opened = open && c.beforeOrders ? c.volume : 0;

  // The pre-check is looked at while the order answer is made (the lots
  // are in, the working closes are not) and all along.
  std::vector<Closable> whileOrdersCome;
  std::vector<std::pair<Closable, Closable>> looks;
  const reloginfill::ReloginRun run{world, std::nullopt, simbroker::Req::QryPositionDetail, simtest::kUser, proxy,
                                    asserts, [&] { return fresh.Rows<CTradeTable>(provider); }};
  ASSERT_NO_FATAL_FAILURE(reloginfill::ReloginWithTheFill(
      run, reader, c, sysId, [&] { whileOrdersCome.push_back(book()); },
      [&] {
        const Closable b = book();
        looks.emplace_back(b, broker());
      }));
  expectTheBrokersLots("once ready");
  const auto row = bookOrder(sysId);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(c.volume, row->m_CumQty);
  EXPECT_EQ(osAllTraded, row->m_nStatus);
  // The pre-check never counted a lot the broker did not free.
  ASSERT_FALSE(whileOrdersCome.empty());
  for (const Closable& v : whileOrdersCome) {
    EXPECT_LE(v.close, freeBefore.close) << "a close, while the order answer came";
    EXPECT_LE(v.today, freeBefore.today + opened) << "a close-today, while the order answer came";
  }
  for (std::size_t i = 0; i < looks.size(); ++i) {
    ASSERT_LE(looks[i].first.close, looks[i].second.close) << "a close, look " << i << " of " << looks.size();
    ASSERT_LE(looks[i].first.today, looks[i].second.today) << "a close-today, look " << i << " of " << looks.size();
  }
  const Closable last = book(), brokers = broker();
  EXPECT_EQ(brokers.close, last.close) << "once ready";
  EXPECT_EQ(brokers.today, last.today) << "once ready";
}

// The cases of a re-login table on SHFE: after each of the login's
// `answers`, a close of the earlier days' lots, a close-today of one of
// today's and an open.
inline std::vector<reloginfill::FillCase> ShfeFillCases(const std::vector<simbroker::Req>& answers) {
  using namespace Zelv::Dealcore;
  return reloginfill::CasesAfterEach(answers, {{ocClose, 2}, {ocCloseToday, 1}, {ocOpen, 1}});
}
inline std::string ShfeFillCaseName(const ::testing::TestParamInfo<reloginfill::FillCase>& info) {
  using namespace Zelv::Dealcore;
  const reloginfill::FillCase& c = info.param;
  return std::string(simbroker::ReqName(c.answer)) +
         (c.offset == ocOpen ? "Open" : c.offset == ocCloseToday ? "CloseToday" : "Close") + std::to_string(c.volume);
}

}  // namespace ctptest
