// The root object of the strategy framework: it owns the settings, the bus,
// the two clocks, the message buffer and the message manager, the quote
// manager, and runs the idle thread; the other classes of the framework read
// its members through their framework pointer.
#pragma once
#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/TimePoint.h"
#include "Plotwork/RealTime/FrameworkBase.h"

namespace Zelv::Config {
class CGlobalSetting;
}
namespace Zelv::Dealcore {
class CAccountData;
class CBarData;
class CDepthMarketData;
}
namespace Zelv::Tickhall {
class CQuoteManager;
class CRuntimeDateTime;
}

namespace Zelv::Plotwork {

class CMsgBuffer;
class CMsgBus;
class CMsgDispatch;
class CMsgManager;

class CFramework : public Dealcore::CFrameworkBase {
 public:
  // Mode 0 real time, 1 replay, 2 real time (the main program's mode).
  // Creates, in this order: the settings, the bus, the local clock (its
  // timer queue becomes the bus's local timer queue), the exchange clock
  // (likewise), the message buffer, the message manager (its thread starts),
  // the quote manager, and last the idle thread.
  CFramework(std::string name, int mode);
  CFramework(const CFramework&) = delete;
  CFramework& operator=(const CFramework&) = delete;
  // Ends the idle thread; stops the message manager (message 82); Clear
  // (message 86); then deletes the buffer, the manager (joining its thread),
  // the bus, the local and the exchange clock, the quote manager and the
  // settings.
  ~CFramework() override;

  // "FixPriceDirection" false, "UseLimitPrice" false, "MarketOrderTick" 10.0.
  void LoadDefaultSetting();

  void SetLogger(Util::CMsgLogger* pLogger);
  Util::CMsgLogger* GetLogger() const;
  void SetMsgDispatch(CMsgDispatch* pDispatch);

  // With a logger: message 90 carrying the formatted text (at most 254
  // bytes, cut on a whole character, NUL-terminated) to the logger only,
  // then freed. Without one: nothing. Any thread.
  void AddLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddLogV(const char* format, va_list args);

  // Frees what the bus holds (and the bar factory forgets those timers'
  // closes), then message 86. Called with the message manager stopped.
  void Clear();
  void ClearAccountData(Dealcore::CAccountData*) {}

  int GetMode() const { return m_nMode.load(); }
  const std::string& GetName() const { return m_strName; }
  Util::CTimePoint GetLocalTime();
  Util::CTimePoint GetExchangeTime();
  Dealcore::CDepthMarketData* GetMarketData(int instrumentId);
  // The second argument is not used.
  Dealcore::CBarData* GetBarData(int instrumentId, int);

  std::string m_strName;
  std::atomic<int> m_nMode;
  std::thread* m_pIdleThread = nullptr;  // owned
  std::atomic<int> m_nIdleState{0};      // 1 running, 0 asked to end, -1 ended
  CMsgBus* m_pMsgBus = nullptr;           // owned
  CMsgManager* m_pMsgManager = nullptr;   // owned
  CMsgBuffer* m_pMsgBuffer = nullptr;     // owned
  Tickhall::CQuoteManager* m_pQuoteManager = nullptr;  // owned
  Tickhall::CRuntimeDateTime* m_pLocalTime = nullptr;     // owned
  Tickhall::CRuntimeDateTime* m_pExchangeTime = nullptr;  // owned
  Config::CGlobalSetting* m_pSetting = nullptr;           // owned

 private:
  void IdleProcessThread();
};

}  // namespace Zelv::Plotwork
