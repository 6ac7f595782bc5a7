// Message numbers the framework routes, and safe readers of a message's data
// area: a record constructed in place, or a pointer carried in 8 bytes.
#pragma once
#include <cstring>

#include "Dealcore/util/Msg.h"

namespace Zelv::Plotwork {

enum EMsgType : int {
  mtError = 24,
  mtLoginSuccess = 25,
  mtLoginFailed = 26,
  mtInstrumentBegin = 29,
  mtInstrument = 30,
  mtInstrumentEnd = 31,
  mtExchange = 32,
  mtSettlementContent = 34,  // the data area holds a char* made with new[]
  mtPositionDetail = 36,
  mtPosition = 37,
  mtOrder = 39,
  mtTrade = 40,
  mtTradingAccount = 41,
  mtOrderInsertRejected = 48,
  mtTradeConnected = 49,
  mtMarketDataConnected = 50,
  mtMarketDataDisconnected = 51,
  mtTradeDisconnected = 52,
  mtSendOrder = 53,
  mtPendingNewOrder = 54,
  mtNewOrder = 55,
  mtActionOrder = 56,
  mtOrderCanceled = 57,
  mtOrderDone = 58,
  mtOrderTraded = 59,
  mtOrderPartTraded = 60,
  mtOrderStatusChanged = 61,
  mtOrderFailed = 62,
  mtActionOrderFailed = 63,
  mtReplaceNewOrder = 64,
  mtReplaceCanceled = 65,
  mtReplaceSendNewOrder = 66,
  mtStrategyTrade = 67,
  mtExecutionCommond = 68,
  mtExecutionReport = 69,
  mtPositionOpened = 71,
  mtPositionChanged = 72,
  mtPositionClosed = 73,
  mtExchangeStatus = 74,
  mtSpreadInstrumentAdded = 75,
  mtTimer = 77,
  mtDepthMarketData = 78,
  mtBar = 79,
  mtStart = 81,
  mtStop = 82,
  mtClear = 86,
  mtParkedOrderChanged = 87,  // the parked orders changed (added, sent, deleted); 8 zero bytes
  mtLog = 90,
  mtAdapterLog = 92,  // a broker adapter's text line (NUL-ended, at most 254 characters), no record
};

// The framework's own event messages carry 8 bytes.
constexpr int kEventDataLen = 8;

// The record of type T that the producer constructed in the data area, or
// null when the message is null, carries no constructed record or its data
// area is too small for a T.
template <class T>
T* RecordOf(Util::CMsg* pMsg) {
  if (pMsg == nullptr || !pMsg->m_bObject || pMsg->GetData() == nullptr ||
      pMsg->GetDataLen() < static_cast<int>(sizeof(T)))
    return nullptr;
  return reinterpret_cast<T*>(pMsg->GetData());
}

// The pointer an event message carries, or null when the data area cannot
// hold one.
template <class T>
T* PointerOf(Util::CMsg* pMsg) {
  if (pMsg == nullptr || pMsg->m_bObject || pMsg->GetData() == nullptr ||
      pMsg->GetDataLen() < static_cast<int>(sizeof(T*)))
    return nullptr;
  T* p = nullptr;
  std::memcpy(&p, pMsg->GetData(), sizeof(p));
  return p;
}

// A new event message of that type carrying the pointer in 8 bytes.
Util::CMsg* NewPointerMsg(int nType, const void* p);

// Frees a message at the end of its road: the record's destructor and the
// buffers, and for message 34 the settlement text its data area points to.
void DeleteMsg(Util::CMsg* pMsg);

}  // namespace Zelv::Plotwork
