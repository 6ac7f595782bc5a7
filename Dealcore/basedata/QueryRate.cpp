#include "Dealcore/basedata/QueryRate.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"

namespace Zelv::Dealcore {

namespace {

// The code of an item, read within its 40 bytes.
std::string CodeOf(const char (&code)[40]) { return std::string(code, ::strnlen(code, sizeof code)); }

// A key put next goes to the front (once).
void PutInFront(std::deque<std::string>& next, const std::string& key) {
  auto it = std::find(next.begin(), next.end(), key);
  if (it != next.end()) next.erase(it);
  next.push_front(key);
}

// Sends the pending item of the first key put next that has one (`find`:
// the key's pending item, or the set's end); the keys before it, asked
// already, wait for no more. False when none has one.
template <class Items, class Find, class Send>
bool SendPutNext(std::deque<std::string>& next, Items& pending, Find find, Send send) {
  while (!next.empty()) {
    auto it = find(next.front());
    next.pop_front();
    if (it == pending.end()) continue;
    auto item = *it;
    pending.erase(it);
    send(item);
    return true;
  }
  return false;
}

}  // namespace

// ---- margin ---------------------------------------------------------------------

CQueryMarginRate::CQueryMarginRate(CDataApi* pOwner) : m_pDataApi(pOwner) {}

CQueryMarginRate::~CQueryMarginRate() = default;

bool CQueryMarginRate::AddItem(CQueryMarginRateItem& item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setItem.insert(item);  // an item of the same code stays as it is
  return true;
}

void CQueryMarginRate::DelItem(CQueryMarginRateItem& item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_setItem.find(item);
  if (it != m_setItem.end() && it->m_nHedgeFlag == item.m_nHedgeFlag) m_setItem.erase(it);
}

void CQueryMarginRate::PutFirst(const std::string& instrumentId) {
  if (instrumentId.empty()) return;
  const CQueryMarginRateItem key(instrumentId, 0);  // the code as an item holds it
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setFirst.insert(CodeOf(key.m_szInstrumentId));
}

void CQueryMarginRate::PutNext(const std::string& instrumentId) {
  if (instrumentId.empty()) return;
  const CQueryMarginRateItem key(instrumentId, 0);
  const std::string code = CodeOf(key.m_szInstrumentId);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setFirst.insert(code);
  PutInFront(m_next, code);
}

bool CQueryMarginRate::QueryPutNext() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return SendPutNext(
      m_next, m_setItem, [&](const std::string& code) { return m_setItem.find(CQueryMarginRateItem(code, 0)); },
      [&](CQueryMarginRateItem& item) {
        if (m_pDataApi != nullptr) m_pDataApi->QueryMarginRate(&item);
      });
}

bool CQueryMarginRate::QueryNext(bool firstOnly) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_setItem.end();
  for (const std::string& code : m_setFirst) {
    it = m_setItem.find(CQueryMarginRateItem(code, 0));
    if (it != m_setItem.end()) break;
  }
  if (it == m_setItem.end()) {
    if (firstOnly || m_setItem.empty()) return false;
    it = m_setItem.begin();
  }
  CQueryMarginRateItem item = *it;
  m_setItem.erase(it);
  if (m_pDataApi != nullptr) m_pDataApi->QueryMarginRate(&item);
  return true;
}

void CQueryMarginRate::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setItem.clear();
  m_setFirst.clear();
  m_next.clear();
}

// ---- commission -----------------------------------------------------------------

CQueryCommissionRate::CQueryCommissionRate(CDataApi* pOwner) : m_pDataApi(pOwner) {}

CQueryCommissionRate::~CQueryCommissionRate() = default;

std::string CQueryCommissionRate::ProductKey(const std::string& instrumentId) {
  if (instrumentId.empty()) return std::string();
  std::string code = instrumentId;
  std::string product = Zelv::Util::GetProductIdByInstrumentIdYM(code);
  // A code without a product part (a stock's digits) is its own product:
  // otherwise every stock would share one empty key, only one could be
  // pending, and the others would never be queried.
  return product.empty() ? instrumentId : product;
}

bool CQueryCommissionRate::AddItem(CQueryCommissionRateItem& item) {
  const std::string product = ProductKey(CodeOf(item.m_szInstrumentId));
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const CQueryCommissionRateItem& pending : m_setItem)
    if (ProductKey(CodeOf(pending.m_szInstrumentId)) == product) return false;
  return m_setItem.insert(item).second;
}

void CQueryCommissionRate::DelItem(CQueryCommissionRateItem& item) {
  const std::string code = CodeOf(item.m_szInstrumentId);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_setItem.find(item);
  if (it != m_setItem.end()) {
    m_setItem.erase(it);
    return;
  }
  // An answer quoted for a product clears the queries of its instruments;
  // an instrument of another product whose code begins with the same
  // letters ("ag1706" for "a") stays.
  if (code.empty()) return;
  for (auto p = m_setItem.begin(); p != m_setItem.end();) {
    if (ProductKey(CodeOf(p->m_szInstrumentId)) == code)
      p = m_setItem.erase(p);
    else
      ++p;
  }
}

void CQueryCommissionRate::PutFirst(const std::string& instrumentId) {
  const std::string product = ProductKey(instrumentId);
  if (product.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setFirst.insert(product);
}

void CQueryCommissionRate::PutNext(const std::string& instrumentId) {
  const std::string product = ProductKey(instrumentId);
  if (product.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setFirst.insert(product);
  PutInFront(m_next, product);
}

bool CQueryCommissionRate::QueryPutNext() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return SendPutNext(
      m_next, m_setItem,
      [&](const std::string& key) {
        return std::find_if(m_setItem.begin(), m_setItem.end(), [&](const CQueryCommissionRateItem& pending) {
          return ProductKey(CodeOf(pending.m_szInstrumentId)) == key;
        });
      },
      [&](CQueryCommissionRateItem& item) {
        if (m_pDataApi != nullptr) m_pDataApi->QueryCommissionRate(&item);
      });
}

bool CQueryCommissionRate::QueryNext(bool firstOnly) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_setItem.end();
  if (!m_setFirst.empty()) {
    it = std::find_if(m_setItem.begin(), m_setItem.end(), [&](const CQueryCommissionRateItem& pending) {
      return m_setFirst.count(ProductKey(CodeOf(pending.m_szInstrumentId))) != 0;
    });
  }
  if (it == m_setItem.end()) {
    if (firstOnly || m_setItem.empty()) return false;
    it = m_setItem.begin();
  }
  CQueryCommissionRateItem item = *it;
  m_setItem.erase(it);
  if (m_pDataApi != nullptr) m_pDataApi->QueryCommissionRate(&item);
  return true;
}

void CQueryCommissionRate::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setItem.clear();
  m_setFirst.clear();
  m_next.clear();
}

}  // namespace Zelv::Dealcore
