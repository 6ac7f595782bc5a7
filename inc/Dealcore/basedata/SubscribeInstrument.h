// The set of instruments a market-data subscription covers, grouped by
// exchange: exchange id (ordered byte-wise) to instrument codes in the order
// they were added.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Dealcore {

class CInstrument;

class CSubscribeInstrument {
 public:
  using SubscribeMap = std::map<std::string, std::vector<std::string>>;

  CSubscribeInstrument() = default;
  explicit CSubscribeInstrument(const SubscribeMap& map);
  // Each code under its exchange, without a duplicate check; a code without
  // an exchange reports the assertion "false" and is skipped.
  explicit CSubscribeInstrument(const std::vector<CInstrumentLongCode>& codes);
  // Each instrument's symbol under its exchange, without a duplicate check;
  // null entries are skipped.
  explicit CSubscribeInstrument(const std::vector<CInstrument*>& instruments);
  CSubscribeInstrument(const CSubscribeInstrument&) = default;
  CSubscribeInstrument& operator=(const CSubscribeInstrument&) = default;
  virtual ~CSubscribeInstrument();

  // The adding forms ignore an empty exchange id, empty codes and codes the
  // exchange already lists; null does nothing.
  void AddSubscribe(CInstrument* pInstrument);
  void AddSubscribe(const CInstrumentLongCode& code);
  void AddSubscribe(const CSubscribeInstrument* pOther);
  // Merges this set into the target map.
  void AddToSubscribe(SubscribeMap& target) const;
  // Removes every code the other set lists under the same exchange (an
  // exchange whose list becomes empty stays, empty). Null does nothing.
  void UnSubscribe(const CSubscribeInstrument* pOther);
  // True when the code was listed under its exchange and is removed.
  bool Remove(const CInstrumentLongCode& code);
  // Both non-empty and the code listed under that exchange.
  bool Contains(const std::string& instrumentId, const std::string& exchangeId) const;
  // Entries over all exchanges (the single pair is not counted).
  int GetCount() const;
  // The single code first when set, then every non-empty code of the map,
  // exchanges in map order.
  void GetSubscribe(std::vector<std::string>& out) const;
  void GetSubscribeLongCode(std::vector<CInstrumentLongCode>& out) const;

  std::string m_strExchangeID;    // the single pair: copied, never set here
  std::string m_strInstrumentID;
  SubscribeMap m_mapSubscribe;
};

}  // namespace Zelv::Dealcore
