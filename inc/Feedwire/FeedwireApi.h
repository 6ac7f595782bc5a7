// The quote-server client: realtime futures quotes (CFuturesFeedwire) and
// 20-level depth records (CShfeLevel20Feedwire).
//
// Order of use: CreateApi, RegisterSpi, SetServerAddress("tcp://host:port"),
// Init; then ReqUserLogin from OnConnected; for 20-level depth,
// SubscribeQuoteData after a successful login; Release at the end.
//
// The library has no thread of its own. Init binds the connection to the
// event loop of the calling thread (asyncsock/EventLoop.h), and that thread
// must keep running its loop (Run, RunFor or RunOnce): every callback comes
// on it, and so do the reconnection (30 seconds after a failure or a loss)
// and the idle watch (a connection silent for 60 seconds is dropped).
// Calls made on other threads are carried out on that loop and wait for it.
#pragma once
#include <string>
#include <vector>

#include "Feedwire/QuoteData.h"
#include "Feedwire/QuoteSpi.h"

class CServerSocket;

// What both API classes share; objects are made only by CreateApi and end
// only by Release.
class FEEDWIRE_API CQuoteApiBase {
 public:
  // Takes "tcp://host:port" (case-insensitive; the host is kept in lower case).
  void SetServerAddress(const char* address);
  // Connects once a callback object, a host and a port are set; only once.
  void Init();
  // Sends the login while connected; the answer comes as OnRspUserLogin.
  void ReqUserLogin(SReqUserLoginField* field);
  // Ends the connection without callbacks and deletes the object. Inside a
  // callback the deletion happens once the callback has returned.
  void Release();

  CQuoteApiBase(const CQuoteApiBase&) = delete;
  // Copies nothing.
  CQuoteApiBase& operator=(const CQuoteApiBase&) { return *this; }

  // What the object was set up with.
  CQuoteSpi* Spi() const { return spi_; }
  int ServiceCode() const { return service_code_; }
  const std::vector<unsigned short>& WantedServices() const { return wanted_; }
  const std::string& Host() const { return host_; }
  unsigned short Port() const { return port_; }

 protected:
  CQuoteApiBase(int service_code, unsigned short wanted_service);
  ~CQuoteApiBase();
  void RegisterSpiAny(CQuoteSpi* spi);
  bool Subscribe(char* codes[], unsigned short count);
  bool UnSubscribe(char* codes[], unsigned short count);

  CQuoteSpi* spi_ = nullptr;
  int service_code_;
  std::vector<unsigned short> wanted_;
  unsigned short port_ = 0;
  std::string host_;
  std::vector<std::string> codes_;  // subscribed codes, ascending, unique
  CServerSocket* conn_ = nullptr;

 private:
  void ReleaseOnLoop();
};

class FEEDWIRE_API CFuturesFeedwire : public CQuoteApiBase {
 public:
  static CFuturesFeedwire* CreateApi();
  void RegisterSpi(CFuturesQuoteSpi* spi) { RegisterSpiAny(spi); }
  CFuturesFeedwire& operator=(const CFuturesFeedwire&) { return *this; }

 private:
  CFuturesFeedwire();
  ~CFuturesFeedwire() = default;
  friend class CQuoteApiBase;
};

class FEEDWIRE_API CShfeLevel20Feedwire : public CQuoteApiBase {
 public:
  static CShfeLevel20Feedwire* CreateApi();
  void RegisterSpi(CShfeLevel20QuoteSpi* spi) { RegisterSpiAny(spi); }
  // Adds up to 12 codes (a null or empty code ends the list) and sends the
  // whole list; true when it was sent.
  bool SubscribeQuoteData(char* codes[], unsigned short count) { return Subscribe(codes, count); }
  // Removes codes (a null array, a zero count or an empty first code clears
  // the list) and sends what remains; true when it was sent.
  bool UnSubscribeQuoteData(char* codes[], unsigned short count) { return UnSubscribe(codes, count); }
  CShfeLevel20Feedwire& operator=(const CShfeLevel20Feedwire&) { return *this; }

 private:
  CShfeLevel20Feedwire();
  ~CShfeLevel20Feedwire() = default;
  friend class CQuoteApiBase;
};
