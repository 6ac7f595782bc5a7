// The market-data proxy client: CBqMdApi on the client engine, speaking the
// proxy's market-data protocol.
//
// Client to proxy, one frame each: 1-4 instrument lists (uint32 length, the
// ids joined by ",", a NUL), 5 login and 6 logout (the codec's encoding of
// the record), 200 hello, 201 goodbye, 202 heartbeat (no payload).
// Proxy to client: frame 1 = type, last flag, payload; frame 2 the response
// information for types 4, 5 and 7-10.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "feedquay/BqApiBase.h"
#include "feedquay/BqMdApi.h"

class FEEDQUAY_API CQuayFeeder final : public CBqApiBase, public CBqMdApi {
 public:
  // Request types (client to proxy).
  enum : std::uint8_t {
    kReqSubscribeMarketData = 1,
    kReqUnSubscribeMarketData = 2,
    kReqSubscribeForQuoteRsp = 3,
    kReqUnSubscribeForQuoteRsp = 4,
    kReqUserLogin = 5,
    kReqUserLogout = 6,
    kHello = 200,
    kGoodbye = 201,
    kHeartbeat = 202,
  };
  // Response types (proxy to client).
  enum : std::uint8_t {
    kRspFrontConnected = 1,
    kRspFrontDisconnected = 2,
    kRspUserLogin = 4,
    kRspUserLogout = 5,
    kRspError = 6,
    kRspSubMarketData = 7,
    kRspUnSubMarketData = 8,
    kRspSubForQuoteRsp = 9,
    kRspUnSubForQuoteRsp = 10,
    kRtnDepthMarketData = 11,
    kRtnForQuoteRsp = 12,
  };
  // The most list text one frame holds.
  static constexpr unsigned kMaxListText = 4090;

  explicit CQuayFeeder(const char* flow_path);

  void Release() override;
  void Init() override;
  int Join() override;
  const char* GetTradingDay() override;
  void RegisterFront(char* address) override;
  void RegisterNameServer(char* address) override;
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField* info) override;
  void RegisterSpi(CBqMdSpi* spi) override;
  int SubscribeMarketData(char* ids[], int count) override;
  int UnSubscribeMarketData(char* ids[], int count) override;
  int SubscribeForQuoteRsp(char* ids[], int count) override;
  int UnSubscribeForQuoteRsp(char* ids[], int count) override;
  int ReqUserLogin(CThostFtdcReqUserLoginField* field, int request_id) override;
  int ReqUserLogout(CThostFtdcUserLogoutField* field, int request_id) override;

  // Writes the list payload: uint32 n (little-endian), the n bytes of the ids
  // (up to count, a null entry ending the list) joined by ",", a NUL. -1 and
  // nothing written when 4 + n + 1 exceeds length; else length = 4 + n + 1.
  static int EncodeInstrumentList(char* ids[], int count, char* payload, unsigned& length);

 protected:
  void OnOpened(void* socket) override;
  void OnConnected(void* socket) override;
  void OnDisconnected(void* socket) override;
  void OnClosing(void* socket) override;
  void OnIdle(void* socket) override;
  void InitHandler() override;

 private:
  ~CQuayFeeder();
  void InitLogger();
  // Queues the list in as many frames as it needs, split at id boundaries.
  int SendInstrumentList(std::uint8_t type, char* ids[], int count);
  void Drop(const response_t& entry, const char* reason);
  void FrontDisconnected(std::uint32_t epoch, int reason);

  void OnRspFrontConnected(response_t& entry);
  void OnRspFrontDisconnected(response_t& entry);
  void OnRspUserLogin(response_t& entry);
  void OnRspUserLogout(response_t& entry);
  void OnRspError(response_t& entry);
  void OnRspSpecificInstrument(response_t& entry);
  void OnRtnDepthMarketData(response_t& entry);
  void OnRtnForQuoteRsp(response_t& entry);

  std::atomic<CBqMdSpi*> spi_{nullptr};
  std::string front_;
  std::string flow_path_;
  std::mutex front_mutex_;
};
