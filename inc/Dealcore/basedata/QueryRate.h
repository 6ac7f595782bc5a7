// The pending rate queries of one broker data API. The adapter adds an item
// for every instrument whose rate is missing and deletes it when the answer
// (or a cached rate) arrives; the idle thread sends the smallest pending item
// through QueryNext, the smallest of the codes put first (instruments with
// lots or working orders) before any other; the codes put next (an
// instrument that got a fill or a working order before its rate) go before
// those, the latest first. Each queue serialises its
// operations with its own mutex, held while QueryNext calls the owner: the
// owner's query function must not call back into the same queue.
#pragma once
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "Dealcore/basedata/CommissionMarginRate.h"

namespace Zelv::Dealcore {

class CDataApi;

class CQueryMarginRate {
 public:
  explicit CQueryMarginRate(CDataApi* pOwner);
  CQueryMarginRate(const CQueryMarginRate&) = delete;
  CQueryMarginRate& operator=(const CQueryMarginRate&) = delete;
  virtual ~CQueryMarginRate();

  // Inserts the item unless one with the same code is pending (whatever its
  // hedge flag); true in both cases.
  bool AddItem(CQueryMarginRateItem& item);
  // Removes the pending item with the same code and the same hedge flag.
  void DelItem(CQueryMarginRateItem& item);
  // The code's pending item (and one added later) is sent before the items
  // of codes not put first. Adds no item: each code is still asked once.
  void PutFirst(const std::string& instrumentId);
  // The code is put first, and its pending item (or one added later) goes
  // before every other, the code put next last before any put earlier.
  void PutNext(const std::string& instrumentId);
  // Takes the smallest pending item of the codes put first, else (unless
  // `firstOnly`) the smallest pending item, out and passes it to the
  // owner's QueryMarginRate; false when nothing was sent.
  bool QueryNext(bool firstOnly = false);
  // Takes the pending item of the latest code put next, if any, and passes
  // it on as QueryNext does.
  bool QueryPutNext();
  // Drops the pending items and the codes put first.
  void Clear();

 protected:
  std::set<CQueryMarginRateItem> m_setItem;
  std::set<std::string> m_setFirst;  // codes put first, cut as the items' are
  std::deque<std::string> m_next;    // codes put next, the latest in front
  CDataApi* m_pDataApi;  // the owner, lent
  std::mutex m_mutex;
};

class CQueryCommissionRate {
 public:
  explicit CQueryCommissionRate(CDataApi* pOwner);
  CQueryCommissionRate(const CQueryCommissionRate&) = delete;
  CQueryCommissionRate& operator=(const CQueryCommissionRate&) = delete;
  virtual ~CQueryCommissionRate();

  // One pending query per product (the code before its year-month part):
  // false, and nothing added, when a pending item has the same product.
  bool AddItem(CQueryCommissionRateItem& item);
  // Removes the pending item with the same code; when there is none, every
  // pending item whose product is the given code (an answer quoted per
  // product). Items whose codes merely begin with the given code stay.
  void DelItem(CQueryCommissionRateItem& item);
  // The pending item of the code's product (and one added later) is sent
  // before the items of products not put first. Adds no item.
  void PutFirst(const std::string& instrumentId);
  // As for margins, by product.
  void PutNext(const std::string& instrumentId);
  // As for margins, through the owner's QueryCommissionRate.
  bool QueryNext(bool firstOnly = false);
  bool QueryPutNext();
  // Drops the pending items and the products put first.
  void Clear();

  // The product key of a code: GetProductIdByInstrumentIdYM, "" for "".
  static std::string ProductKey(const std::string& instrumentId);

 protected:
  CDataApi* m_pDataApi;  // the owner, lent
  std::set<CQueryCommissionRateItem> m_setItem;
  std::set<std::string> m_setFirst;  // product keys put first
  std::deque<std::string> m_next;    // product keys put next, the latest in front
  std::mutex m_mutex;
};

}  // namespace Zelv::Dealcore
