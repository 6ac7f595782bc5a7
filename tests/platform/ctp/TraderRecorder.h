// A trader callback object that records every callback (for the CTP trader
// and for the trading proxy, which has the same callbacks).
#pragma once
#include "../simbroker/SimTestKit.h"
#include "ctp/CtpApi.h"

namespace simtest {

// Records what SpiBase delivers: an override passes its arguments to the Recorder base under the
// callback's own name, so tests look events up by that name. SpiBase must declare these callbacks
// as virtual with the same signatures, because they are marked override, and a mismatch stops the
// build.
template <class SpiBase>
class TraderRecorder : public SpiBase, public Recorder {
 public:
  using Info = CThostFtdcRspInfoField;
  // Carries no data at all, so just the name is noted.
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  // The reason is handed over as if it were a record, through a pointer to the parameter. That
  // pointer is good only during this call. The template types are spelled out because a bare
  // nullptr does not tell the compiler the type of the error info.
  void OnFrontDisconnected(int reason) override { Add<int, Info>("OnFrontDisconnected", &reason, nullptr, 0, true); }
  // Answers to requests pass on the record, the error info, the request id and the last flag
  // unchanged, so a test can match an answer to its request and see where a series of answers
  // ends.
  void OnRspUserLogin(CThostFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspUserLogout(CThostFtdcUserLogoutField* r, Info* i, int id, bool last) override { Add("OnRspUserLogout", r, i, id, last); }
  void OnRspOrderInsert(CThostFtdcInputOrderField* r, Info* i, int id, bool last) override { Add("OnRspOrderInsert", r, i, id, last); }
  void OnRspOrderAction(CThostFtdcInputOrderActionField* r, Info* i, int id, bool last) override { Add("OnRspOrderAction", r, i, id, last); }
  void OnRspQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField* r, Info* i, int id, bool last) override { Add("OnRspQueryMaxOrderVolume", r, i, id, last); }
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* r, Info* i, int id, bool last) override { Add("OnRspSettlementInfoConfirm", r, i, id, last); }
  void OnRspQryOrder(CThostFtdcOrderField* r, Info* i, int id, bool last) override { Add("OnRspQryOrder", r, i, id, last); }
  void OnRspQryTrade(CThostFtdcTradeField* r, Info* i, int id, bool last) override { Add("OnRspQryTrade", r, i, id, last); }
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorPosition", r, i, id, last); }
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField* r, Info* i, int id, bool last) override { Add("OnRspQryTradingAccount", r, i, id, last); }
  void OnRspQryInvestor(CThostFtdcInvestorField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestor", r, i, id, last); }
  void OnRspQryTradingCode(CThostFtdcTradingCodeField* r, Info* i, int id, bool last) override { Add("OnRspQryTradingCode", r, i, id, last); }
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* r, Info* i, int id, bool last) override { Add("OnRspQryInstrumentMarginRate", r, i, id, last); }
  void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* r, Info* i, int id, bool last) override { Add("OnRspQryInstrumentCommissionRate", r, i, id, last); }
  void OnRspQryExchange(CThostFtdcExchangeField* r, Info* i, int id, bool last) override { Add("OnRspQryExchange", r, i, id, last); }
  void OnRspQryInstrument(CThostFtdcInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspQryInstrument", r, i, id, last); }
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* r, Info* i, int id, bool last) override { Add("OnRspQrySettlementInfo", r, i, id, last); }
  void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorPositionDetail", r, i, id, last); }
  void OnRspQryNotice(CThostFtdcNoticeField* r, Info* i, int id, bool last) override { Add("OnRspQryNotice", r, i, id, last); }
  void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* r, Info* i, int id, bool last) override { Add("OnRspQrySettlementInfoConfirm", r, i, id, last); }
  void OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorPositionCombineDetail", r, i, id, last); }
  void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField* r, Info* i, int id, bool last) override { Add("OnRspQryBrokerTradingParams", r, i, id, last); }
  void OnRspQryBrokerTradingAlgos(CThostFtdcBrokerTradingAlgosField* r, Info* i, int id, bool last) override { Add("OnRspQryBrokerTradingAlgos", r, i, id, last); }
  // Has error info but no record type, so it goes through AddInfo instead of Add.
  void OnRspError(Info* i, int id, bool last) override { AddInfo("OnRspError", i, id, last); }
  // Pushed events belong to no request: they are stored with id 0 and marked last, each one
  // complete by itself. A test must therefore not match them by request id.
  void OnRtnOrder(CThostFtdcOrderField* r) override { Add<CThostFtdcOrderField, Info>("OnRtnOrder", r, nullptr, 0, true); }
  void OnRtnTrade(CThostFtdcTradeField* r) override { Add<CThostFtdcTradeField, Info>("OnRtnTrade", r, nullptr, 0, true); }
  // The error info is a typed pointer here, so the template types are deduced; the id is still 0,
  // as the callback brings none.
  void OnErrRtnOrderInsert(CThostFtdcInputOrderField* r, Info* i) override { Add("OnErrRtnOrderInsert", r, i, 0, true); }
  // The record is CThostFtdcOrderActionField, not the CThostFtdcInputOrderActionField of
  // OnRspOrderAction, so the two events must be read back as different types.
  void OnErrRtnOrderAction(CThostFtdcOrderActionField* r, Info* i) override { Add("OnErrRtnOrderAction", r, i, 0, true); }
  void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* r) override { Add<CThostFtdcInstrumentStatusField, Info>("OnRtnInstrumentStatus", r, nullptr, 0, true); }
};

// A filled order-insert record for the test account.
inline CThostFtdcInputOrderField MakeInsert(const char* instrument, char direction, char offset, double price, int volume,
                                            const char* ref) {
  // Zeroes the whole record, so fields not set below are empty strings or 0.
  CThostFtdcInputOrderField f{};
  simbroker::Put(f.BrokerID, kBroker);
  simbroker::Put(f.InvestorID, kUser);
  simbroker::Put(f.InstrumentID, instrument);
  simbroker::Put(f.OrderRef, ref);
  // The conditions from here on are fixed, apart from direction, offset, price and volume, which
  // come from the caller. A test that needs another kind of order changes the returned copy.
  f.OrderPriceType = '2';
  // Direction and offset are CTP's one-character codes and go in as given, with no check.
  f.Direction = direction;
  // The combined flags are character arrays with one place per leg. Only the first is filled, and
  // the zeroed rest ends the string.
  f.CombOffsetFlag[0] = offset;
  f.CombHedgeFlag[0] = '1';
  f.LimitPrice = price;
  f.VolumeTotalOriginal = volume;
  f.TimeCondition = '3';
  f.VolumeCondition = '1';
  f.MinVolume = 1;
  f.ContingentCondition = '1';
  f.ForceCloseReason = '0';
  return f;
}

// The default password is the test account's own; a test of a refused login passes another one and
// keeps the same broker and user.
inline CThostFtdcReqUserLoginField MakeLogin(const char* password = kPassword) {
  CThostFtdcReqUserLoginField f{};
  simbroker::Put(f.BrokerID, kBroker);
  simbroker::Put(f.UserID, kUser);
  simbroker::Put(f.Password, password);
  return f;
}

}  // namespace simtest
