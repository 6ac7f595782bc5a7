// The CTP-style market-data API whose other end is the maker's market-data
// proxy. CBqMdApi::CreateBqMdApi makes a client object; the user registers a
// CBqMdSpi and a front address, calls Init, logs in from OnFrontConnected,
// subscribes instruments and ends the object with Release.
//
// Callbacks come on the client's dispatch thread, except OnFrontDisconnected
// for a lost transport (reason 0), which comes on its network thread. The
// records they carry are valid only during the call.
#pragma once
#include "ctp/CtpRecords.h"

#define FEEDQUAY_API __attribute__((visibility("default")))

class FEEDQUAY_API CBqMdSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) {}
  virtual void OnHeartBeatWarning(int nTimeLapse) {}
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogout(CThostFtdcUserLogoutField* pUserLogout, CThostFtdcRspInfoField* pRspInfo,
                               int nRequestID, bool bIsLast) {}
  virtual void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* pSpecificInstrument,
                                  CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* pSpecificInstrument,
                                    CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspSubForQuoteRsp(CThostFtdcSpecificInstrumentField* pSpecificInstrument,
                                   CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUnSubForQuoteRsp(CThostFtdcSpecificInstrumentField* pSpecificInstrument,
                                     CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) {}
  virtual void OnRtnForQuoteRsp(CThostFtdcForQuoteRspField* pForQuoteRsp) {}
};

class FEEDQUAY_API CBqMdApi {
 public:
  // A new, stopped client object; the flow path is kept and never used, both
  // flags are ignored. Null only when the object cannot be allocated.
  static CBqMdApi* CreateBqMdApi(const char* pszFlowPath = "", bool bIsUsingUdp = false,
                                 bool bIsMulticast = false);

  CBqMdApi() = default;
  CBqMdApi(const CBqMdApi&) = default;
  CBqMdApi& operator=(const CBqMdApi&) = default;

  // Stops the client (goodbye first when the front is connected), waits for
  // its threads and destroys the object. Never call it from a callback.
  virtual void Release() = 0;
  // Starts the client; returns at once. A second call while running does nothing.
  virtual void Init() = 0;
  // Waits until the client's network thread has ended; 0.
  virtual int Join() = 0;
  // Eight digits and a NUL: today's local date until the proxy supplies the
  // trading day.
  virtual const char* GetTradingDay() = 0;
  // A ZeroMQ endpoint; the last one registered before Init is used.
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  virtual void RegisterFensUserInfo(CThostFtdcFensUserInfoField* pFensUserInfo) = 0;
  // Null removes the callback object.
  virtual void RegisterSpi(CBqMdSpi* pSpi) = 0;
  // 0 when queued; -1 when the front is not connected or the list cannot be
  // sent. Lists longer than one frame holds go out in several frames.
  virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int SubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  // The request id is not sent: every answer reports request id 0.
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CThostFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;

 protected:
  ~CBqMdApi() = default;
};
