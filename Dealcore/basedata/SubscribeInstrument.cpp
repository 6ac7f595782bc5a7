/*
 * Keeps a set of instrument codes grouped by exchange id, each group in the order of adding. The
 * AddSubscribe overloads go through AddCodes, which skips empty and repeated codes, while the
 * constructors fill the map directly and do not filter repeats. Removal takes out one entry at a
 * time and leaves an emptied group in the map. The object's own m_strInstrumentID and
 * m_strExchangeID sit outside the map: the two list getters put them first, but GetCount and
 * Contains do not look at them.
 */
#include "Dealcore/basedata/SubscribeInstrument.h"

#include <algorithm>

#include "Dealcore/basedata/Instrument.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

namespace {

// Adds the non-empty codes the exchange does not list yet; nothing for an
// empty exchange id or nothing to add.
void AddCodes(CSubscribeInstrument::SubscribeMap& map, const std::string& exchangeId,
              const std::vector<std::string>& codes) {
  // Must come before the lookup below, since operator[] would create a group for the empty
  // exchange id.
  if (exchangeId.empty() || codes.empty()) return;
  std::vector<std::string>& list = map[exchangeId];
  for (const std::string& code : codes) {
    if (code.empty()) continue;
    // Searches the growing list, so repeats within the input are dropped too: adding A, B, A to an
    // empty group leaves A, B.
    if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
  }
}

// Removes the first entry equal to the code; true when one was removed.
bool RemoveFirst(std::vector<std::string>& list, const std::string& code) {
  // Later copies of the code stay: a group A, A filled by a constructor still contains A after one
  // removal.
  auto it = std::find(list.begin(), list.end(), code);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

CSubscribeInstrument::CSubscribeInstrument(const SubscribeMap& map) : m_mapSubscribe(map) {}

// A code without an exchange cannot be grouped, so it asserts and is skipped; the rest are still
// taken.
CSubscribeInstrument::CSubscribeInstrument(const std::vector<CInstrumentLongCode>& codes) {
  for (const CInstrumentLongCode& code : codes) {
    if (code.m_strExchangeID.empty()) {
      ZELV_ASSERT(false);
      continue;
    }
    m_mapSubscribe[code.m_strExchangeID].push_back(code.m_strInstrumentID);
  }
}

CSubscribeInstrument::CSubscribeInstrument(const std::vector<CInstrument*>& instruments) {
  for (const CInstrument* p : instruments) {
    if (p == nullptr) continue;
    // Uses m_strSymbol as the code, as AddSubscribe for an instrument does, so both ways of adding
    // give the same entry.
    m_mapSubscribe[p->m_strExchangeID].push_back(p->m_strSymbol);
  }
}

CSubscribeInstrument::~CSubscribeInstrument() = default;

void CSubscribeInstrument::AddSubscribe(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return;
  AddCodes(m_mapSubscribe, pInstrument->m_strExchangeID, {pInstrument->m_strSymbol});
}

void CSubscribeInstrument::AddSubscribe(const CInstrumentLongCode& code) {
  // A list holding one empty string is not itself empty, so AddCodes would still create a group
  // for the exchange; returning here avoids that.
  if (code.m_strInstrumentID.empty()) return;
  AddCodes(m_mapSubscribe, code.m_strExchangeID, {code.m_strInstrumentID});
}

void CSubscribeInstrument::AddSubscribe(const CSubscribeInstrument* pOther) {
  if (pOther == nullptr || pOther == this) return;
  // The other set pushes its codes into this map; it is not changed itself.
  pOther->AddToSubscribe(m_mapSubscribe);
}

void CSubscribeInstrument::AddToSubscribe(SubscribeMap& target) const {
  if (&target == &m_mapSubscribe) return;  // merging a set into itself adds nothing
  for (const auto& [exchange, codes] : m_mapSubscribe) AddCodes(target, exchange, codes);
}

void CSubscribeInstrument::UnSubscribe(const CSubscribeInstrument* pOther) {
  if (pOther == nullptr) return;
  // A copy: the other set may be this one.
  const SubscribeMap other = pOther->m_mapSubscribe;
  for (const auto& [exchange, codes] : other) {
    auto it = m_mapSubscribe.find(exchange);
    if (it == m_mapSubscribe.end()) continue;
    // Takes out one entry for each time the other set lists the code; codes not held here are
    // ignored.
    for (const std::string& code : codes) RemoveFirst(it->second, code);
  }
}

// True only when an entry was really removed; an unknown exchange or code gives false and changes
// nothing.
bool CSubscribeInstrument::Remove(const CInstrumentLongCode& code) {
  if (code.m_strInstrumentID.empty()) return false;
  auto it = m_mapSubscribe.find(code.m_strExchangeID);
  if (it == m_mapSubscribe.end()) return false;
  return RemoveFirst(it->second, code.m_strInstrumentID);
}

bool CSubscribeInstrument::Contains(const std::string& instrumentId, const std::string& exchangeId) const {
  if (instrumentId.empty() || exchangeId.empty()) return false;
  auto it = m_mapSubscribe.find(exchangeId);
  if (it == m_mapSubscribe.end()) return false;
  return std::find(it->second.begin(), it->second.end(), instrumentId) != it->second.end();
}

// Counts stored entries, repeated and empty codes included, so it can differ from the size of the
// lists below.
int CSubscribeInstrument::GetCount() const {
  std::size_t n = 0;
  for (const auto& entry : m_mapSubscribe) n += entry.second.size();
  return static_cast<int>(n);
}

// Replaces the contents of out. The exchange is lost here, so a code listed on two exchanges
// appears twice; GetSubscribeLongCode keeps them apart.
void CSubscribeInstrument::GetSubscribe(std::vector<std::string>& out) const {
  out.clear();
  if (!m_strInstrumentID.empty()) out.push_back(m_strInstrumentID);
  for (const auto& entry : m_mapSubscribe)
    for (const std::string& code : entry.second)
      if (!code.empty()) out.push_back(code);
}

void CSubscribeInstrument::GetSubscribeLongCode(std::vector<CInstrumentLongCode>& out) const {
  out.clear();
  if (!m_strInstrumentID.empty()) out.emplace_back(m_strInstrumentID, m_strExchangeID);
  for (const auto& [exchange, codes] : m_mapSubscribe)
    for (const std::string& code : codes)
      if (!code.empty()) out.emplace_back(code, exchange);
}

}  // namespace Zelv::Dealcore
