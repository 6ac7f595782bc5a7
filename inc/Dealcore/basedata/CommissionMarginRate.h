// Commission and margin rates of an account, and the items of the pending
// rate queries.
#pragma once
#include <cstring>
#include <string>

#include "Dealcore/basedata/DataObject.h"

namespace Zelv::Util {
class CArchiveEx;
}

namespace Zelv::Dealcore {

// A commission rate, quoted per instrument or per product. For futures only
// the Buy block is used (by money and by volume for open, close and close
// today). For stocks the Buy and Sell blocks are the two sides, each read as
// stamp tax, transfer fee, trade fee (each by money and by volume), margin by
// money and minimum trade fee.
class CCommissionRate : public CDataObject {
 public:
  CCommissionRate();
  CCommissionRate(const CCommissionRate&) = default;
  CCommissionRate& operator=(const CCommissionRate&) = default;
  ~CCommissionRate() override;

  bool HaveBuyData() const;
  bool HaveSellData() const;
  bool BuyCalcByMoney() const;
  bool SellCalcByMoney() const;

  // Futures rates of the Buy block by offset flag: '0' open, '3' close today,
  // '1' and '4' close; any other flag gives 0.
  double GetCommissionRateByVol(int offsetFlag) const;
  double GetCommissionRateByMoney(int offsetFlag) const;

  // Stock rates by side: '0' the Buy block, any other side the Sell block.
  double GetStampTaxRateByMoney(int side) const;
  double GetStampTaxRateByVolume(int side) const;
  double GetTransferFeeRateByMoney(int side) const;
  double GetTransferFeeRateByVolume(int side) const;
  double GetTradeFeeByMoney(int side) const;
  double GetTradeFeeByVolume(int side) const;
  double GetMarginByMoney(int side) const;
  double GetMinTradeFee(int side) const;

  // Stores or loads the two codes and the sixteen values (not the provider).
  void Serialize(Zelv::Util::CArchiveEx& ar);

  int m_nProviderId;
  std::string m_strInstrumentId;
  std::string m_strExchangeId;
  double m_dBuyOpenRatioByMoney;
  double m_dBuyOpenRatioByVolume;
  double m_dBuyCloseRatioByMoney;
  double m_dBuyCloseRatioByVolume;
  double m_dBuyCloseTodayRatioByMoney;
  double m_dBuyCloseTodayRatioByVolume;
  double m_dBuyReserve1;
  double m_dBuyReserve2;
  double m_dSellOpenRatioByMoney;
  double m_dSellOpenRatioByVolume;
  double m_dSellCloseRatioByMoney;
  double m_dSellCloseRatioByVolume;
  double m_dSellCloseTodayRatioByMoney;
  double m_dSellCloseTodayRatioByVolume;
  double m_dSellReserve1;
  double m_dSellReserve2;
};

class CMarginRate : public CDataObject {
 public:
  CMarginRate();
  CMarginRate(const CMarginRate&) = default;
  CMarginRate& operator=(const CMarginRate&) = default;
  ~CMarginRate() override;

  // Stores or loads the two codes, the hedge flag and the four ratios (not
  // the provider and the instrument id).
  void Serialize(Zelv::Util::CArchiveEx& ar);

  int m_nProviderId;
  int m_nInstrumentId;
  std::string m_strInstrumentId;
  std::string m_strExchangeId;
  int m_nHedgeFlag;
  double m_dLongMarginRatioByMoney;
  double m_dLongMarginRatioByVolume;
  double m_dShortMarginRatioByMoney;
  double m_dShortMarginRatioByVolume;
};

// One pending margin-rate query. Items are ordered by the bytes of the
// instrument code; two items of the same code are the same item whatever
// their hedge flags.
class CQueryMarginRateItem {
 public:
  CQueryMarginRateItem() = default;
  // Keeps at most 39 bytes of the code (always terminated).
  CQueryMarginRateItem(std::string instrumentId, int hedgeFlag);
  CQueryMarginRateItem(const CQueryMarginRateItem&) = default;
  CQueryMarginRateItem& operator=(const CQueryMarginRateItem&) = default;
  virtual ~CQueryMarginRateItem();

  bool operator<(const CQueryMarginRateItem& other) const {
    return std::strncmp(m_szInstrumentId, other.m_szInstrumentId, sizeof m_szInstrumentId) < 0;
  }

  char m_szInstrumentId[40] = {};
  int m_nHedgeFlag = 0;
};

// One pending commission-rate query, ordered like the margin items.
class CQueryCommissionRateItem {
 public:
  CQueryCommissionRateItem() = default;
  // Keeps at most 39 bytes of the code (always terminated).
  explicit CQueryCommissionRateItem(std::string instrumentId);
  CQueryCommissionRateItem(const CQueryCommissionRateItem&) = default;
  CQueryCommissionRateItem& operator=(const CQueryCommissionRateItem&) = default;
  virtual ~CQueryCommissionRateItem();

  bool operator<(const CQueryCommissionRateItem& other) const {
    return std::strncmp(m_szInstrumentId, other.m_szInstrumentId, sizeof m_szInstrumentId) < 0;
  }

  char m_szInstrumentId[40] = {};
};

}  // namespace Zelv::Dealcore
