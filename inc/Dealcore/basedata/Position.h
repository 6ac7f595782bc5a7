// Holdings: the key of a holding (CPositionBase), the broker's position of an
// account in an instrument, direction and hedge flag (CPosition) and one open
// lot from one opening fill (CPositionDetail).
#pragma once
#include <cstdint>
#include <string>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Dealcore {

class CTrade;
class CPositionDetail;

class CPositionBase : public CDataObject {
 public:
  CPositionBase();
  CPositionBase(const CPositionBase&) = default;
  CPositionBase& operator=(const CPositionBase&) = default;
  ~CPositionBase() override;

  bool IsLongPosition() const;   // '2' long or '1' net
  bool IsShortPosition() const;  // '3'
  bool IsNetPosition() const;    // '1'
  // '3' for a long, '2' for a short, 0 for any other direction.
  int GetReverseDirection() const;

  int m_nProviderId;
  int m_nInstrumentId;
  std::string m_strInstrumentId;
  std::string m_strExchangeId;
  int m_nLongShort;  // EPositionDirection
};

class CPosition : public CPositionBase {
 public:
  CPosition();
  // A default position with the trade's provider, code and hedge flag and the
  // direction of its side (buy long, sell short, anything else long). Null
  // gives a default position.
  explicit CPosition(CTrade* pTrade);
  CPosition(const CPosition&) = default;
  CPosition& operator=(const CPosition&) = default;
  ~CPosition() override;

  // Every quantity and money field back to 0; ids, direction, hedge flag and
  // the dates stay.
  void InitData();
  CInstrumentLongCode GetLongCode() const;
  int GetCloseVol() const { return m_nTotalPosition; }
  // Local midnight of the position date; 0 without a date.
  std::int32_t GetPositionTime() const;
  // The detail belongs to this position (the hedge flag compared only when
  // flag is '1').
  bool Contain(CPositionDetail* pDetail, int flag) const;
  // "持仓:<code>,总量:<n>,今仓:<n>,昨仓:<n>,<direction>,<profit>,占用保证金:<margin>";
  // a direction outside '1' to '4' shows as nothing.
  std::string ToString() const;

  int m_nHedgeFlag;
  int m_nTodayPosition;
  int m_nYdPosition;
  int m_nTotalPosition;
  int m_nOpenVolume;
  double m_dOpenAmount;
  double m_dOpenCost;
  double m_dPositionCost;
  double m_dCloseProfit;
  double m_dCloseAmount;
  int m_dCloseVolume;
  double m_dPositionAmount;
  double m_dPositionProfit;
  double m_dCommission;
  double m_dMargin;
  double m_dPremium;
  double m_dAvePrice;
  double m_dLastSettlementPrice;
  std::string m_strPositionDate;
  std::string m_strTradingDay;
};

class CPositionDetail : public CDataObject {
 public:
  CPositionDetail();
  // The open lot of an opening fill; both dates are the trade's trading day.
  explicit CPositionDetail(CTrade& trade);
  CPositionDetail(const CPositionDetail&) = default;
  CPositionDetail& operator=(const CPositionDetail&) = default;
  ~CPositionDetail() override;

  // The lot was opened on the trading day (false when either is empty).
  bool IsTodayPosition(const std::string& tradingDay) const;
  // Local midnight of the opening date; 0 without a date.
  std::int32_t GetTime() const;
  // "持仓明细：<code>,持仓量:<volume>".
  std::string ToString() const;

  int m_nProviderId;
  int m_nInstrumentId;
  std::string m_strInstrumentId;
  std::string m_strTransactDate;
  int m_nLongShort;
  int m_nHedgeFlag;
  std::string m_strTradingDay;
  std::string m_strTradeID;
  double m_dOpenPrice;
  int m_nOpenVolume;
  double m_dOpenAmount;
  int m_nCloseVolume;
  double m_dCloseAmount;
  double m_dMargin;
  double m_dPremium;
  int m_dVolume;
  double m_dLastSettlementPrice;
  double m_dCloseProfitByDate;
  double m_dCloseProfitByTrade;
  double m_dPositionProfitByDate;
  double m_dPositionProfitByTrade;
};

}  // namespace Zelv::Dealcore
