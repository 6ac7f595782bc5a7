// Market-data records: the trade part of a quote (CTickData), five levels of
// the book (CMarketData) and the day statistics with limits and change
// (CDepthMarketData).
#pragma once
#include <string>

#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Dealcore {

class CInstrument;

class CTickData : public CDataObject {
 public:
  CTickData();
  CTickData(const CTickData&) = default;
  CTickData& operator=(const CTickData&) = default;
  ~CTickData() override;

  // The tick's calendar time (local). A live tick (trading day within a week
  // of the clock's date) is placed on the latest day among yesterday, today
  // and tomorrow that does not put its update time more than ten minutes
  // after now, so that night-session ticks keep their calendar date and a
  // closing snapshot seen the next morning keeps its day; any other tick is
  // placed on its trading day. A trading day that is not eight digits is placed by the text
  // conversion (today's date when it is shorter); an empty update time gives
  // the time point of the milliseconds alone. m_strTradingDay is unchanged.
  Zelv::Util::CTimePoint GetTimePoint() const;

  int m_nProviderId;
  int m_nInstrumentID;
  std::string m_strInstrumentID;
  std::string m_strInstrumentName;
  std::string m_strExchangeID;
  std::string m_strTradingDay;
  std::string m_strUpdateTime;
  int m_nUpdateMillisec;
  double m_dPrice;
  int m_nVolume;
  double m_dAmount;
};

class CMarketData : public CTickData {
 public:
  CMarketData();
  CMarketData(const CMarketData&) = default;
  CMarketData& operator=(const CMarketData&) = default;
  ~CMarketData() override;

  double m_dBidPrice1;
  int m_nBidVolume1;
  double m_dAskPrice1;
  int m_nAskVolume1;
  double m_dBidPrice2;
  int m_nBidVolume2;
  double m_dAskPrice2;
  int m_nAskVolume2;
  double m_dBidPrice3;
  int m_nBidVolume3;
  double m_dAskPrice3;
  int m_nAskVolume3;
  double m_dBidPrice4;
  int m_nBidVolume4;
  double m_dAskPrice4;
  int m_nAskVolume4;
  double m_dBidPrice5;
  int m_nBidVolume5;
  double m_dAskPrice5;
  int m_nAskVolume5;
  double m_dAveragePrice;
};

class CDepthMarketData : public CMarketData {
 public:
  CDepthMarketData();
  // The instrument's provider, id, code, name and exchange; defaults else.
  explicit CDepthMarketData(CInstrument& instrument);
  CDepthMarketData(const CDepthMarketData&) = default;
  CDepthMarketData& operator=(const CDepthMarketData&) = default;
  ~CDepthMarketData() override;

  // Replaces the vendors' non-values by 0 in the prices and statistics.
  void FormatData();
  // Change and change percent against the previous settlement.
  void CalcExtData();
  // The first present of last price, previous close, previous settlement,
  // open; 0 when none is present.
  double GetLastPrice() const;
  // Best ask (bAsk) or best bid; 0 when not present.
  double GetAskBidPrice(bool bAsk) const;
  bool IsUpperLimit() const;
  bool IsLowerLimit() const;
  // Puts the price inside the limits; false (price untouched) without limits.
  bool CheckPrice(double& price) const;
  // The price of a market-like or aggressive order.
  double GetOrderPrice(bool bBuy, bool bOver, bool bLimit, double dPriceTick, int nTicks) const;
  // One quote field by number; 0 for a number without a field.
  double GetDataByIndex(int index) const;
  std::string ToSampleString() const;

  double m_dPreClosePrice;
  double m_dPreSettlementPrice;
  double m_dPreOpenInterest;
  double m_dOpen;
  double m_dHigh;
  double m_dLow;
  double m_dOpenInterest;
  double m_dUpperLimitPrice;
  double m_dLowerLimitPrice;
  double m_dChange;
  double m_dChangePercent;
  double m_dAvePrice;
};

}  // namespace Zelv::Dealcore
