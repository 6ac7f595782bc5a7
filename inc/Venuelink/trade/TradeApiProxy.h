// The framework's handle on one trade connection: creates the adapter of the
// account's client type, forwards requests and orders, answers the data
// questions about its account from the trading database, destroys the
// adapter.
#pragma once
#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Venuelink/trade/ApiConnParam.h"

namespace memdb {
class Database;
}
namespace Zelv::Dealcore {
class CTradingAccount;
}
namespace Zelv::Util {
class CMsgLogger;
}

namespace Zelv::Venuelink {

class CTradeApi;

class CTradeApiProxy {
 public:
  // Creates the trade adapter of a client type (null: none).
  using AdapterFactory = CTradeApi* (*)(int clientType);

  // The trading database of the database singleton (created on first use).
  CTradeApiProxy();
  // pDb: a trading database of the caller's (null: none).
  explicit CTradeApiProxy(memdb::Database* pDb);
  CTradeApiProxy(const CTradeApiProxy&) = delete;
  CTradeApiProxy& operator=(const CTradeApiProxy&) = delete;
  virtual ~CTradeApiProxy();

  // False for a type without adapter (4 and unknown values) and when Init
  // fails (the adapter stays for DestoryApi).
  bool CreateApi(int clientType, TradeApiConnParam& param);
  // Stops the request thread (waiting for a request in flight), then,
  // under the adapter's order mutex, releases the vendor API; then, on the
  // singleton's database, writes the provider's rate cache file when its
  // rates changed and clears the provider's trading rows (rates included);
  // deletes the adapter.
  bool DestoryApi();
  void Login();
  void SetLogger(Util::CMsgLogger* pLogger);
  int SendOrder(Dealcore::COrder* pOrder);
  int SendOrderAction(Dealcore::COrder& order);
  bool Request(int nType, char* pText);
  Dealcore::ETradeApiStatus GetApiStatus();
  long GetLastRequestTime();
  int GetConnStatus();
  int GetProviderId();
  int GetMaxHand(int instrumentId, bool bOpen);
  bool QueryNextMargin();
  bool QueryNextCommission();
  bool QueryNextRate();
  void AddQueryMargin(std::string instrumentId, int hedgeFlag);
  void AddQueryCommission(std::string instrumentId);
  bool GetExistOrder(Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& out);
  bool GetTradingAccount(Dealcore::CTradingAccount& account);
  bool GetPosition(int instrumentId, int longShort, std::vector<Dealcore::CPosition>& out);
  bool GetPositionDetail(int instrumentId, std::vector<Dealcore::CPositionDetail>& out);
  bool GetCombinePositionDetail();
  bool GetOrder(int instrumentId, int status, std::vector<Dealcore::COrder>& out);
  bool GetTrade(int instrumentId, std::vector<Dealcore::CTrade>& out);
  bool GetNoTradeOrder(int instrumentId, std::vector<Dealcore::COrder>& out);
  bool GetExchange(std::vector<Dealcore::CExchange>& out);
  // The caller owns the instruments appended.
  bool GetInstrument(std::string exchangeId, std::vector<Dealcore::CInstrument*>& out, bool bWithRates);
  bool GetAllInstrument(std::vector<Dealcore::CInstrumentLongCode>& out);

  CTradeApi* GetApi() const { return m_pApi; }

  static AdapterFactory SetAdapterFactory(AdapterFactory factory);
  static CTradeApi* CreateAdapter(int clientType);

 private:
  CTradeApi* m_pApi;      // owned
  memdb::Database* m_pDb;  // not owned
};

}  // namespace Zelv::Venuelink
