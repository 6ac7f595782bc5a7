// Shared pieces of the Femas and LTS adapter tests: a fresh trading database
// per test and a reader of an adapter's result or market-data queue with
// bounded waits.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"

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
struct FreshDatabase {
  FreshDatabase() {
    CDataBase::ReleaseInstance();
    db = CDataBase::GetInstance();
  }
  ~FreshDatabase() { CDataBase::ReleaseInstance(); }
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

}  // namespace fltest
