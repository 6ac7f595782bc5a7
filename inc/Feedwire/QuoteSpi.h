// Callback interfaces of the quote API. Every default does nothing.
#pragma once
#include "Feedwire/QuoteData.h"

class FEEDWIRE_API CQuoteSpi {
 public:
  CQuoteSpi() = default;
  CQuoteSpi(const CQuoteSpi&) = default;
  CQuoteSpi& operator=(const CQuoteSpi&) = default;

  // A connection to the quote server is up (first connection and every reconnection).
  virtual void OnConnected() {}
  // A connection attempt failed; another follows after 30 seconds.
  virtual void OnConnectError() {}
  // An established connection was lost; a reconnection follows after 30 seconds.
  virtual void OnDisconnected() {}
  // ErrorID 0 once the start message went out; 1 with the server's refusal text.
  virtual void OnRspUserLogin(SRspInfoField* info) {}
  // Never raised.
  virtual void OnRspError(SRspInfoField* info, int request_id, bool last) {}

 protected:
  ~CQuoteSpi() = default;
};

class FEEDWIRE_API CFuturesQuoteSpi : public CQuoteSpi {
 public:
  virtual void OnRtnRealtimeQuoteData(SFuturesQuoteData* quote) {}
  // Never raised.
  virtual void OnRtnHistoryData(SHistoryData* data) {}

 protected:
  ~CFuturesQuoteSpi() = default;
};

class FEEDWIRE_API CShfeLevel20QuoteSpi : public CQuoteSpi {
 public:
  virtual void OnRtnRealtimeQuoteData(SLevel20QuoteData* quote) {}

 protected:
  ~CShfeLevel20QuoteSpi() = default;
};
