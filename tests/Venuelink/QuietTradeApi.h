// A trade adapter that sends nothing: the record writers' view of a
// connection (its provider, session and commission calculator), every
// request taken and answered 0.
#pragma once
#include <string>

#include "Dealcore/basedata/Order.h"
#include "Venuelink/trade/TradeApi.h"

namespace vt {

// The overrides touch no member and queue nothing, so a 0 means only that the call returned. A
// test that waits for the reply to a request would wait in vain; rows and messages have to come
// from the test itself.
class QuietTradeApi : public Zelv::Venuelink::CTradeApi {
 public:
  // The client type goes straight to the base, which holds whatever state the record writers read.
  explicit QuietTradeApi(int clientType) : CTradeApi(clientType) {}
  // The connection parameters are not read, so a test must set provider or session details on the
  // object by other means.
  int Init(Zelv::Venuelink::TradeApiConnParam&) override { return 0; }
  void Destory() override {}
  int ReqUserLogin() override { return 0; }
  int ReqUserLogOut() override { return 0; }
  int ReqQryOrder() override { return 0; }
  int ReqQryTrade() override { return 0; }
  int ReqQryExchange(std::string) override { return 0; }
  int ReqQryDepthMarketData(std::string) override { return 0; }
  int ReqQrySettlementInfo(std::string) override { return 0; }
  int ReqSettlementInfoConfirm() override { return 0; }
  int ReqQrySettlementInfoConfirm() override { return 0; }
  int ReqQryInvestorPosition(std::string) override { return 0; }
  int ReqQryInvestorPositionDetail(std::string) override { return 0; }
  int ReqQryTradingAccount() override { return 0; }
  int ReqQryInstrument(std::string) override { return 0; }
  int ReqQryNotice() override { return 0; }
  int ReqQryInvestorPositionCombineDetail(std::string) override { return 0; }
  int ReqQryInstrumentMarginRate(std::string, char) override { return 0; }
  int ReqQryInstrumentCommissionRate(std::string) override { return 0; }
  int ReqQueryMaxOrderVolume() override { return 0; }
  int ReqQryBrokerTradingParams() override { return 0; }
  int ReqQryBrokerTradingAlgos(std::string, std::string) override { return 0; }
  int ReqQryInvestor() override { return 0; }
  int ReqParkedOrderInsert(Zelv::Dealcore::COrder*) override { return 0; }
  int ReqParkedOrderAction() override { return 0; }
  int ReqQryTradingCode() override { return 0; }
  int ReqQryComplianceParam(std::string) override { return 0; }
  // The order is neither read nor changed: the caller finds no order reference or status filled in
  // after the call.
  int ReqOrderInsert(Zelv::Dealcore::COrder*) override { return 0; }
  int ReqOrderAction(Zelv::Dealcore::COrder&) override { return 0; }
};

}  // namespace vt
