// Shared pieces of the CTP adapter tests: a simulated broker on a fake clock
// (the simulated broker's own test world), a fresh trading database per test,
// a connection description for the broker's account and a reader of an
// adapter's result queue with bounded waits.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"
#include "Venuelink/database/CommissionMarginFile.h"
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
struct FreshDatabase {
  FreshDatabase() {
    CDataBase::ReleaseInstance();
    RemoveRateFiles();
    db = CDataBase::GetInstance();
  }
  ~FreshDatabase() { CDataBase::ReleaseInstance(); }
  void Reset() {
    CDataBase::ReleaseInstance();
    RemoveRateFiles();
    db = CDataBase::GetInstance();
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

}  // namespace ctptest
