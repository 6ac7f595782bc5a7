// Instruments: the record of one tradable contract of one account connection
// (CInstrument), the product record built from it (CInstrumentClass) and one
// leg of a spread instrument (CLeg).
#pragma once
#include <atomic>
#include <string>

#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Util {
class CArchiveEx;
}

namespace Zelv::Dealcore {

// Defined by the strategy framework; lower layers only hold a pointer to it.
class CFrameworkBase;

// Product classes (m_nType).
enum EProductClass {
  pcFutures = '1',
  pcOptions = '2',
  pcCombination = '3',
  pcSpot = '4',
  pcEFP = '5',
  pcSpotOption = '6',
  pcStockB = '7',
  pcETF = '8',
  pcETFPurRed = '9',
  pcStockA = ':',
  pcBond = ';',
  pcSynthetic = '<',
  pcUserSpread = '=',
};

class CInstrument : public CDataObject {
 public:
  CInstrument();
  // Every field; the margin and commission rates are cloned (the copy owns
  // its own records).
  CInstrument(const CInstrument& other);
  // Copy and swap: safe on self-assignment; the rates this instrument held
  // before are freed.
  CInstrument& operator=(const CInstrument& other);
  ~CInstrument() override;

  // The commission rate belongs to this instrument: same provider and, for
  // futures, the rate's code equal to the product code.
  bool operator==(const CCommissionRate& rate) const;
  // Same provider and the rate's code equal to the instrument code.
  bool operator==(const CMarginRate& rate) const;

  // By exchange code, then instrument code (byte-wise).
  static bool less_second_p(const CInstrument* a, const CInstrument* b);

  CCommissionRate* GetCommissionRate() const { return m_pCommissionRate; }
  CMarginRate* GetMarginRate() const { return m_pMarginRate; }

  int GetDecimalLen() const;
  bool Anyprice() const;
  bool IsCloseToday() const;
  bool IsStock() const;
  bool IsFuture() const;
  bool IsOption() const;
  bool IsLongShort() const;
  bool IsMargin() const;
  bool IsCommission() const;
  bool IsCommissionRate() const;
  CInstrumentLongCode GetLongCode() const;
  std::string ToString() const;
  // "%+.Nf" (bSign) or "%.Nf" with N = GetDecimalLen().
  std::string GetFmtString(bool bSign) const;
  // The price in fixed notation with GetDecimalLen() decimals.
  std::string FormatPrice(double price) const;
  int GetDefaultHand() const;
  // The class code in decimal followed by the product code ("49rb"); for a
  // futures instrument without a product the product is first taken from
  // the code (and kept). Empty without a product.
  std::string GetProductId();
  // Futures only: the code as letters then digits ("rb1705" -> "rb", "1705").
  bool GetTypeBySymbol(std::string& product, std::string& yearMonth) const;
  // Futures only: the name as non-digits then digits.
  bool GetTypeByName(std::string& prefix, std::string& digits) const;
  // Stores the two codes, then for the margin and the commission rate a
  // presence byte and the rate. A loading archive reads the two codes only:
  // the archive has no byte read, so the presence bytes cannot be read back.
  void SerializeRate(Zelv::Util::CArchiveEx& ar);

  void Swap(CInstrument& other) noexcept;

  int m_nID;
  int m_nProviderId;
  std::string m_strSymbol;
  std::string m_strExchangeID;
  std::string m_strName;
  std::string m_strProduct;
  int m_nPutCall;
  double m_dStrike;
  double m_dFactor;
  std::string m_strOffering;
  std::string m_strMaturity;
  int m_nType;
  double m_dTickSize;
  bool m_bIocSupported;
  std::string m_strUnderlying;
  int m_nParentId;
  int m_nMarketOrderMax;
  int m_nMarketOrderMin;
  int m_nLimitOrderMax;
  int m_nLimitOrderMin;
  CMarginRate* m_pMarginRate;          // owned
  CCommissionRate* m_pCommissionRate;  // owned
};

// The product record that the database builds from an instrument.
class CInstrumentClass {
 public:
  CInstrumentClass() = default;
  explicit CInstrumentClass(CInstrument* pInstrument);
  CInstrumentClass(const CInstrumentClass&) = default;
  CInstrumentClass& operator=(const CInstrumentClass&) = default;
  virtual ~CInstrumentClass();

  int m_nProviderId = -1;
  int m_nProductClass = 0;
  std::string m_strProductId;
  std::string m_strExchangeId;
  std::string m_strInstrumentId;
  std::string m_strInstrumentName;
};

// One leg of a spread instrument. The framework and the instrument are lent.
class CLeg {
 public:
  explicit CLeg(CFrameworkBase* pFramework);
  CLeg(CInstrument* pInstrument, double weight);
  CLeg(const CLeg& other);
  CLeg& operator=(const CLeg& other);
  virtual ~CLeg();

  std::atomic<int> m_nLegId;
  double m_dWeight;
  int m_nInstrumentId;
  int m_nParentId;
  int m_nSide;
  bool m_bMain;
  std::string m_strExchangeID;
  std::string m_strSymbol;
  CFrameworkBase* m_pFramework;
  CInstrument* m_pInstrument;
};

}  // namespace Zelv::Dealcore
