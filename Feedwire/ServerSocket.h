// The connection of one API object to the quote server: the protocol, the
// three data services, reconnection and the user's connection callbacks.
// The API object drives it and hands it the service, the wanted data and the
// user's callback object; it feeds the quote cache, which reports back
// through IQuoteSink. Not exported.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Feedwire/QuoteSpi.h"
#include "data/RealTickhall.h"
#include "net/ByteBuffer.h"
#include "net/ConnectSocket.h"

class CServerSocket : public CConnectSocket, private IQuoteSink {
 public:
  static constexpr std::size_t kBufferSize = 1'048'576;  // reserved as 1,052,672 bytes

  // `service_code` 1000 for realtime futures quotes, 0 for 20-level depth;
  // `wanted` the data services to choose from the server's offer.
  CServerSocket(int service_code, std::vector<std::uint16_t> wanted, CQuoteSpi* spi);
  ~CServerSocket() override;

  bool ProcessPacket(const char* packet) override;

  // Sends the login (4042); either text may be null or empty (absent).
  bool SendLogin(const char* user, const char* password);
  // Sends the whole subscription list (4047).
  bool SendSubscription(const std::vector<std::string>& codes);

  // Stops everything without callbacks; no callback reaches the user after it.
  void Shutdown();
  bool Released() const { return released_; }
  bool InCallback() const { return callback_depth_ > 0; }

  // The user's callback object (on the loop thread).
  void SetSpi(CQuoteSpi* spi) { spi_ = spi; }
  CQuoteSpi* Spi() const { return released_ ? nullptr : spi_; }

  std::uint32_t LoginResult() const { return login_result_; }
  const std::vector<std::uint16_t>& ChosenServices() const { return chosen_; }
  CRealTickhall& Tickhall() { return tickhall_; }

 protected:
  void OnConnectHost(int error, int retry) override;
  void OnDisConnect(int type, int reconnect) override;

 private:
  struct CallbackScope {
    explicit CallbackScope(CServerSocket* s) : s_(s) { ++s_->callback_depth_; }
    ~CallbackScope() { --s_->callback_depth_; }
    CServerSocket* s_;
  };
  bool SendMessage(std::uint32_t type, const std::string& body);
  void HandleLoginReply(const char* msg, std::size_t len);
  void HandleServiceOffer(const char* msg, std::size_t len);
  void RaiseLogin(int error_id, const char* text);

  // IQuoteSink: what the data services report to.
  int ServiceCode() const override { return service_code_; }
  char* DecompressBuffer() override { return decompress_.Data(); }
  std::size_t DecompressCapacity() const override { return decompress_.Capacity(); }
  bool HasListener() const override { return Spi() != nullptr; }
  bool DeliverFutures(SFuturesQuoteData* q) override;
  bool DeliverLevel20(SLevel20QuoteData* q) override;

  CRealTickhall tickhall_;
  CHistoryDataService history_;
  CExtendDataService extend_;
  std::uint32_t login_result_ = 1;
  ByteBuffer work_;
  ByteBuffer decompress_;
  std::vector<std::uint16_t> chosen_;
  int service_code_;
  std::vector<std::uint16_t> wanted_;
  CQuoteSpi* spi_;
  bool released_ = false;
  int callback_depth_ = 0;
};
