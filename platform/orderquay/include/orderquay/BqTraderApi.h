// orderquay, the trading proxy client: the CTP trader surface with the CTP
// records, in classes of its own, served by the simulated broker. Requests
// answer 0 when sent, -1 while not connected, -2 / -3 under flow control.
// Callbacks come on the client's own thread with the CTP conventions: an
// error carries ErrorID != 0; the is-last flag ends an answer; an empty
// answer is one call with a null record. Records live only during the call.
#pragma once

#include "ctp/CtpApi.h"  // the CTP records and the CTP trader surface

// Callbacks of the trading proxy client: the CTP trader callbacks; all do
// nothing unless overridden.
class CBqTraderSpi : public CtpTraderCallbacks<CBqTraderSpi> {};

// The trading proxy client. Objects are made by CreateBqTraderApi and end
// with Release (which stops the callback thread; no callback comes after it).
// Its requests are the CTP trader requests.
class CBqTraderApi : public CtpTraderRequests<CBqTraderSpi> {
 public:
  // `pszFlowPath`: the folder of the client's flow files.
  static CBqTraderApi* CreateBqTraderApi(const char* pszFlowPath = "");

 protected:
  ~CBqTraderApi() override = default;
};
