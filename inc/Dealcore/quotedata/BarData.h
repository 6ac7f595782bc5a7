// One bar of one instrument.
#pragma once
#include <string>

#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Dealcore {

class CDepthMarketData;

// m_nState of a bar.
enum EBarState { bsUpdated = 0, bsOpened = 2, bsFinished = 5 };

// m_nBarType: a time bar's size is in seconds.
enum EBarType { btTime = 0, btTickCount = 1, btVolume = 2, btRange = 3 };

class CBarData : public CDataObject {
 public:
  CBarData();
  CBarData(int nInstrumentId, int nBarType, int nBarSize);
  // Every field of the source except the object's time stamp (now).
  explicit CBarData(CBarData* pSource);
  CBarData(const CBarData&) = default;
  CBarData& operator=(const CBarData&) = default;
  ~CBarData() override;

  // Opens the bar from the tick.
  void SetData(CDepthMarketData* pData);
  // Adds the tick to the bar. The bar's volume and turnover are what was
  // traded after its first tick; when a cumulative counter restarts (it falls
  // below the figure seen last) the tick's own figure is added.
  void UpdateData(CDepthMarketData* pData);
  // Start of the period the tick falls in; time bars align to multiples of
  // their size counted from local midnight.
  Zelv::Util::CTimePoint GetBarOpenTime(CDepthMarketData* pData);
  Zelv::Util::CTimePoint GetBarCloseTime(CDepthMarketData* pData);
  Zelv::Util::CTimePoint GetDataTime() const { return m_dataTime; }
  void SetDateTime(Zelv::Util::CTimePoint t) { m_dataTime = t; }
  double Average() const;
  std::string ToString() const;

  int m_nInstrumentID;
  double m_dOpenPrice;
  double m_dHighPrice;
  double m_dLowPrice;
  double m_dClosePrice;
  double m_dInterest;
  double m_dBarVolume;
  double m_dBarAmount;
  double m_dBeginVolume;
  double m_dBeginAmount;
  double m_dLastVolume;
  double m_dLastAmount;
  Zelv::Util::CTimePoint m_openTime;
  Zelv::Util::CTimePoint m_updateTime;
  int m_nState;
  int m_nBarType;
  int m_nBarSize;
  int m_nTickCount;
  Zelv::Util::CTimePoint m_dataTime;
};

}  // namespace Zelv::Dealcore
