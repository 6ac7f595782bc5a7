// The global key of an instrument: instrument code plus exchange code.
#pragma once
#include <string>

namespace Zelv::Dealcore {

class CInstrumentLongCode {
 public:
  CInstrumentLongCode() = default;
  CInstrumentLongCode(std::string instrumentId, std::string exchangeId)
      : m_strInstrumentID(std::move(instrumentId)), m_strExchangeID(std::move(exchangeId)) {}
  CInstrumentLongCode(std::string instrumentId) : m_strInstrumentID(std::move(instrumentId)) {}
  CInstrumentLongCode(const CInstrumentLongCode&) = default;
  CInstrumentLongCode& operator=(const CInstrumentLongCode&) = default;
  // The instrument code; the exchange code is emptied.
  CInstrumentLongCode& operator=(std::string instrumentId) {
    m_strInstrumentID = std::move(instrumentId);
    m_strExchangeID.clear();
    return *this;
  }
  virtual ~CInstrumentLongCode();

  bool IsValid() const { return !m_strInstrumentID.empty(); }
  // The exchange code immediately followed by the instrument code
  // ("SHFE" and "rb1705" give "SHFErb1705").
  std::string GetLongCode() const { return m_strExchangeID + m_strInstrumentID; }

  bool operator==(const std::string& text) const;
  // False when the other's instrument code is empty; else both codes equal.
  bool operator==(const CInstrumentLongCode& other) const;

  std::string m_strInstrumentID;
  std::string m_strExchangeID;
};

}  // namespace Zelv::Dealcore
