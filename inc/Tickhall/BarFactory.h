// The bar factory: cuts each instrument's ticks into time, tick-count and
// volume bars and sends every bar opened or finished as message 79.
//
// Only the message-manager thread calls a factory (ticks and due timers), so
// it has no lock. Time bars are closed by timers of a runtime clock; the clock
// must outlive the factory, whose destructor takes its queued timers off it.
#pragma once
#include <ctime>
#include <functional>
#include <list>
#include <map>

#include "Dealcore/quotedata/BarData.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/TimePoint.h"
#include "Tickhall/RuntimeDateTime.h"

namespace Zelv::Tickhall {

class CBarFactory;

// The bar message's type number.
constexpr int kBarMsgType = 79;

// One builder: the bars of one type and size of one instrument.
class CBarFactoryItem {
 public:
  CBarFactoryItem();
  CBarFactoryItem(int instrumentId, short barType, short barSize);
  CBarFactoryItem(const CBarFactoryItem&) = delete;
  CBarFactoryItem& operator=(const CBarFactoryItem&) = delete;
  virtual ~CBarFactoryItem();  // deletes the open bar

  // Opens a bar with the tick (sent as state 2) or adds the tick to the open
  // bar (nothing sent).
  virtual void OnNewQuote(Dealcore::CDepthMarketData* pMarketData);
  // The close timer of the bar's period has run; nothing in the base.
  virtual void OnTimer(const Util::CTimePoint& t);

  // Registers this builder with its factory to be closed at that second.
  bool AddTimer(const Util::CTimePoint& closeTime);
  // Finishes the open bar: sent as state 5, then deleted.
  void EmitBarData();

  int GetInstrumentId() const { return m_nInstrumentId; }
  short GetBarType() const { return m_nBarType; }
  short GetBarSize() const { return m_nBarSize; }
  Dealcore::CBarData* GetBarData() const { return m_pBarData; }
  CBarFactory* GetBarFactory() const { return m_pBarFactory; }

 protected:
  friend class CBarFactory;
  // Sends a copy of the open bar when the factory has a dispatch function.
  void SendBar();

  int m_nInstrumentId;
  short m_nBarType;
  short m_nBarSize;
  Dealcore::CBarData* m_pBarData = nullptr;  // owned; null between bars
  CBarFactory* m_pBarFactory = nullptr;      // set when added to a factory
};

// Time bars (type 0): the size is in seconds; closed by a timer at the end of
// the period, which is aligned from local midnight.
class CTimeBarFactoryItem : public CBarFactoryItem {
 public:
  CTimeBarFactoryItem(int instrumentId, short barSize) : CBarFactoryItem(instrumentId, Dealcore::btTime, barSize) {}
  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData) override;
  void OnTimer(const Util::CTimePoint& t) override;
};

// Tick-count bars (type 1): finished by the tick that makes the count.
class CTickBarFactoryItem : public CBarFactoryItem {
 public:
  CTickBarFactoryItem(int instrumentId, short barSize)
      : CBarFactoryItem(instrumentId, Dealcore::btTickCount, barSize) {}
  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData) override;
};

// Volume bars (type 2): finished by the tick whose traded volume since the
// opening tick reaches the size.
class CVolumeBarFactoryItem : public CBarFactoryItem {
 public:
  CVolumeBarFactoryItem(int instrumentId, short barSize)
      : CBarFactoryItem(instrumentId, Dealcore::btVolume, barSize) {}
  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData) override;
};

// Range bars (type 3): can be added, builds no bar.
class CRangeBarFactoryItem : public CBarFactoryItem {
 public:
  CRangeBarFactoryItem(int instrumentId, short barSize)
      : CBarFactoryItem(instrumentId, Dealcore::btRange, barSize) {}
  void OnNewQuote(Dealcore::CDepthMarketData* pMarketData) override;
};

class CBarFactory {
 public:
  using MsgDespatchFunc = std::function<void(Util::CMsg*&)>;
  using ItemList = std::list<CBarFactoryItem*>;

  CBarFactory();
  CBarFactory(const CBarFactory&) = delete;
  CBarFactory& operator=(const CBarFactory&) = delete;
  // Takes its queued close timers off the clock, then deletes every builder
  // with its open bar.
  virtual ~CBarFactory();

  // Closes the builders registered for t's second; the message is not used.
  virtual void OnTimer(const Util::CTimePoint& t, Util::CMsg* pMsg);

  // Installs the function that takes over every bar message; the first one
  // installed stays.
  void SetMsgDespatchFunc(const MsgDespatchFunc& func);
  bool HasMsgDespatchFunc() const { return static_cast<bool>(m_despatch); }
  // Passes the message to the dispatch function (which takes it over), or
  // frees it when there is none.
  void Despatch(Util::CMsg* pMsg);

  // Creates and adds a builder of that type (0 to 3) and size. False for an
  // unknown type, a size of 0 or less, or when the instrument already has a
  // builder of that type and size.
  bool AddNewItem(int instrumentId, short barType, short barSize);
  // Adds a builder; on success the factory owns it, a refused one stays with
  // the caller.
  bool AddNewItem(CBarFactoryItem* pItem);
  CBarFactoryItem* GetBarFactoryItem(int instrumentId, short barType, short barSize);
  ItemList* GetBarFactoryItemList(int instrumentId);

  // Gives the tick to every builder of its instrument in the order added.
  void OnMarketData(Dealcore::CDepthMarketData* pMarketData);

  // Registers the builder to be closed at closeTime's second; false when no
  // timer can be queued for it (no clock, or the time is already past).
  bool AddTimer(CBarFactoryItem* pItem, const Util::CTimePoint& closeTime);

  // Seconds that have a close timer queued (for tests and diagnostics).
  std::size_t GetPendingCloseCount() const { return m_pendingCloses.size(); }

  // The clock's queued timers were dropped (the framework clears its bus):
  // every pending close is forgotten and the open bars those closes would
  // have finished are discarded unsent, so that each of those builders opens
  // its next bar with a timer of its own.
  void ForgetPendingCloses();

  CRuntimeDateTime* m_pRunTimeDateTime = nullptr;  // not owned

 private:
  struct PendingClose {
    int timerId = -1;
    std::map<short, ItemList> bySize;  // ascending bar size, registration order
  };

  std::map<int, ItemList> m_items;
  MsgDespatchFunc m_despatch;
  std::map<std::time_t, PendingClose> m_pendingCloses;
};

// Intrabar slices: every bar counts as open and an open bar does nothing.
class CBarSliceFactoryItem {
 public:
  virtual ~CBarSliceFactoryItem();
};

class CBarSliceFactory {
 public:
  virtual ~CBarSliceFactory();
  bool IsBarOpen(Dealcore::CBarData* pBar);
  void OnBarOpen(Dealcore::CBarData* pBar);
};

}  // namespace Zelv::Tickhall
