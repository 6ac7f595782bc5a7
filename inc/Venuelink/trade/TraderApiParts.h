// What the broker adapters do alike with a broker's trader API object: its
// start (callbacks, fronts, topics) and its release, the order references,
// the order fields of the CTP record layout, and the hand-over of queued
// requests. The object's and the callbacks' classes are the broker's own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/TradeApi.h"

namespace Zelv::Venuelink {

// Registers the callbacks and every front, and subscribes both topics with
// `resume`; Init is the caller's (after its result queue is in place).
template <class Api, class Spi, class Resume>
void StartTraderApi(Api* api, Spi* spi, const std::vector<std::string>& fronts, Resume resume) {
  api->RegisterSpi(spi);
  for (const std::string& front : fronts) {
    std::string address = front;
    api->RegisterFront(address.data());
  }
  api->SubscribePublicTopic(resume);
  api->SubscribePrivateTopic(resume);
}

// Releases the API object (no callback runs after it), then the callbacks.
template <class Api, class Spi>
void ReleaseTraderApi(Api*& api, Spi*& spi) {
  if (api) {
    api->RegisterSpi(nullptr);
    api->Release();
    api = nullptr;
  }
  delete spi;
  spi = nullptr;
}

// The rest of Init for an adapter whose callback object is made with the
// adapter and the database (after TakeConnection made its flow folder):
// -1 without the database's writer `Helper` or without a vendor API object.
// The callbacks are registered, the fronts and topics subscribed with
// `resume`, the result queue taken and the vendor API started.
template <class Helper, class Adapter, class Vendor, class Spi, class Resume>
int StartBrokerTrader(Adapter* adapter, TradeApiConnParam& param, Vendor*& api, Spi*& spi, Resume resume) {
  CDataBase* db = CDataBase::GetInstance();
  if (!Helper::Of(db)) return -1;
  if (!adapter->GetDatabase()) adapter->SetDatabase(&db->GetDatabase());
  api = Vendor::CreateFtdcTraderApi(adapter->GetFlowPath().c_str());
  if (!api) return -1;
  spi = new Spi(adapter, db);
  StartTraderApi(api, spi, adapter->GetConnectionInfo()->m_pBroker->m_vecTradeFront, resume);
  adapter->SetResultQueue(param.m_pMsgQueue);
  api->Init();
  return 0;
}

// The destruction of an adapter that the proxy normally tears down first:
// when anything is left, the request thread ends and then the vendor API
// and the callbacks go under the order mutex.
template <class Adapter>
void EndBrokerTrader(Adapter* adapter) {
  if (!adapter->m_pTraderApi && !adapter->m_pSpi) return;
  adapter->StopThread();
  std::lock_guard<std::mutex> lk(adapter->GetOrderMutex());
  adapter->Destory();
}

// ---- order references ------------------------------------------------------

constexpr std::int64_t kMaxOrderRef = 999999999999LL;  // twelve digits

// How a broker names the largest reference of its login answer, for the
// log lines of refused references.
struct OrderRefWords {
  const char* broker;  // "Femas"
  const char* maxRef;  // "本地报单编号"
};

// The counter's start from the login answer's largest reference: blanks
// around the digits are padding, no digits at all is 0. False when it is not
// a number of at most twelve digits.
inline bool ParseMaxOrderRef(const std::string& text, std::int64_t& n) {
  n = 0;
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return true;  // nothing used today yet
  const std::size_t e = text.find_last_not_of(' ');
  for (std::size_t k = b; k <= e; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9' || n > kMaxOrderRef) return false;
    n = n * 10 + (c - '0');
  }
  return n <= kMaxOrderRef;
}

// Starts the adapter's reference counter from the login answer's largest
// reference; a text that is not a number refuses every order (-1) with a log
// line.
inline void StartOrderRefs(CTradeApi* api, const std::string& maxRef, const OrderRefWords& words) {
  std::int64_t n = 0;
  if (ParseMaxOrderRef(maxRef, n)) {
    api->m_nOrderRef.store(n);
    return;
  }
  api->m_nOrderRef.store(-1);
  api->AddErrorLog("%s", (std::string(words.broker) + " 登录应答的最大" + words.maxRef + " \"" + maxRef +
                          "\" 不是 12 位以内的数字，不能下单")
                             .c_str());
}

// Takes the next reference as "%012lld" (under the order mutex); false with
// a log line when none can be given.
inline bool TakeOrderRefText(CTradeApi* api, std::string& ref, const OrderRefWords& words) {
  const std::int64_t n = api->m_nOrderRef.load();
  if (n < 0 || n > kMaxOrderRef) {
    api->AddErrorLog("%s", (std::string(words.broker) + " 报单被拒绝：没有可用的报单引用（下一个超过 12 位，或登录应答的最大" +
                            words.maxRef + "不是数字）")
                               .c_str());
    return false;
  }
  api->m_nOrderRef.store(n + 1);
  char text[24];
  std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(n));
  ref = text;
  return true;
}

// The fields an order-insert record of the CTP layout takes from the order
// alike (CTP and LTS): price type, side, the first offset and hedge flags,
// volume and its conditions, a minimum volume of 1, contingent condition
// '1' (at once) and force-close reason '0' (none).
template <class Field>
void FillCtpStyleOrder(Field& f, const Dealcore::COrder& order) {
  f.OrderPriceType = static_cast<char>(order.m_nOrderPriceType);
  f.Direction = static_cast<char>(order.m_nSide);
  f.CombOffsetFlag[0] = static_cast<char>(order.m_nOpenClose);
  f.CombHedgeFlag[0] = static_cast<char>(order.m_nHedgeFlag);
  f.VolumeTotalOriginal = order.m_nQty;
  f.TimeCondition = static_cast<char>(order.m_nTimeInForce);
  f.VolumeCondition = static_cast<char>(order.m_nVolumeCondition);
  f.MinVolume = 1;
  f.ContingentCondition = '1';
  f.ForceCloseReason = '0';
}

// ---- queued requests -------------------------------------------------------

// The broker record in a request message's data area.
template <class R>
R* RecordOf(Util::CMsg* msg) {
  return reinterpret_cast<R*>(msg->GetData());
}

// Passes a queued request's record to the broker's call with the request id
// id() gives; a data area too short for the record is dropped unsent (0).
template <class Vendor, class Owner, class Rec, class Id>
int SendQueued(Vendor* api, int (Owner::*call)(Rec*, int), Util::CMsg* msg, Id&& id) {
  char* data = msg->GetData();
  if (!data || msg->GetDataLen() < static_cast<int>(sizeof(Rec))) return 0;
  return (api->*call)(reinterpret_cast<Rec*>(data), id());
}

}  // namespace Zelv::Venuelink
