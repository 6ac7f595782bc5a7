// Providers: everything the framework talks to as a source of trading or
// market data (trade and market-data providers, broker data APIs) and the
// calculators of commission, margin and slippage.
//
// Connection providers are numbered by one process-wide counter (first id 0,
// never reused, atomic so providers may be created on any thread); a copied
// provider keeps its source's id. Data APIs are numbered by a counter of
// their own and use up no provider id.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Util {
class CMsgLogger;
}

namespace Zelv::Dealcore {

class CAccountData;
class CCommissionRate;
class CConnectionInfo;
class CExchange;
class CExecutionCommond;
class CInstrument;
class COrder;
class CPosition;
class CPositionDetail;
class CQueryCommissionRate;
class CQueryCommissionRateItem;
class CQueryMarginRate;
class CQueryMarginRateItem;
class CSubscribeInstrument;
class CTrade;
class CTradingAccount;
class ReplaceOrderMethod;

class CProvider {
 public:
  explicit CProvider(int clientType);
  // Every field, the id and the request counter's value included.
  CProvider(const CProvider& other);
  CProvider& operator=(const CProvider& other);
  virtual ~CProvider();

  virtual int GetConnStatus() const;
  virtual int GetProviderId() const;

  bool IsConnected() const;            // status 4
  bool IsConnect() const;              // status 3 or 4
  bool IsConnectionProvider() const;   // kind 0 or 1
  CConnectionInfo* GetConnectionInfo() const { return m_pConnectionInfo; }
  // The provider has connection information equal to the given one.
  bool operator==(const CConnectionInfo& info) const;

  int m_nProviderId;
  std::atomic<int> m_nConnStatus;  // EConnStatus; written by adapter threads
  int m_nClientType;               // EClientType
  int m_nKind;                     // EProviderKind
  std::atomic<int> m_nRequestId;   // vendor request ids: fetch_add(1)
  CConnectionInfo* m_pConnectionInfo;  // not owned
};

class CConnectionProvider : public CProvider {
 public:
  // Draws the next id of the process-wide provider counter.
  explicit CConnectionProvider(int clientType);
  CConnectionProvider(const CConnectionProvider&) = default;
  CConnectionProvider& operator=(const CConnectionProvider&) = default;
  ~CConnectionProvider() override;

  virtual int Connect(CConnectionInfo* pInfo) = 0;
  virtual void DisConnect() = 0;
  virtual void OnDisconnect(CAccountData* pAccount);

  // The id the next connection provider will get (for tests and logs).
  static int PeekNextProviderId();
};

class CCommissionProvider;
class CMarginProvider;
class CSlippageProvider;

// Owns its three calculators: not copyable.
class CTradeProvider : public virtual CConnectionProvider {
 public:
  // Kind 0 and the default commission, slippage and margin calculators.
  explicit CTradeProvider(int clientType);
  CTradeProvider(const CTradeProvider&) = delete;
  CTradeProvider& operator=(const CTradeProvider&) = delete;
  ~CTradeProvider() override;

  virtual bool Send(CExecutionCommond* pCommond) = 0;
  virtual bool Replace(COrder* pOld, COrder* pNew, ReplaceOrderMethod* pMethod) = 0;
  virtual int GetMaxHand(int instrumentId, bool bOpen) = 0;
  virtual bool Request(int nType, char* pData) = 0;
  virtual void AddQueryMargin(std::string instrumentId, int hedgeFlag);
  virtual void AddQueryCommission(std::string instrumentId);
  // Deletes the calculator held in that role and takes ownership of the new
  // one (null accepted); the one already held changes nothing.
  virtual void SetCommissionProvider(CCommissionProvider* pProvider);
  virtual void SetSlippageProvider(CSlippageProvider* pProvider);
  // False only for a one-way provider (kind 5).
  virtual bool Is2WayProvider();
  virtual bool GetTradingAccount(CTradingAccount& account);
  virtual bool GetPosition(int instrumentId, int direction, std::vector<CPosition>& out);
  virtual bool GetPosition(std::vector<CPosition>& out);
  virtual bool GetPositionDetail(int instrumentId, std::vector<CPositionDetail>& out);
  virtual bool GetPositionDetail(std::vector<CPositionDetail>& out);
  virtual bool GetOrder(int instrumentId, int status, std::vector<COrder>& out);
  virtual bool GetTrade(int instrumentId, std::vector<CTrade>& out);
  virtual bool GetNoTradeOrder(int instrumentId, std::vector<COrder>& out);
  virtual bool GetExchange(std::vector<CExchange>& out);
  virtual bool GetInstrument(std::string instrumentId, std::vector<CInstrument*>& out, bool bAll);
  virtual bool GetAllInstrument(std::vector<CInstrumentLongCode>& out);

  CCommissionProvider* GetCommissionProvider() const { return m_pCommissionProvider; }
  CSlippageProvider* GetSlippageProvider() const { return m_pSlippageProvider; }
  CMarginProvider* GetMarginProvider() const { return m_pMarginProvider; }

 protected:
  CCommissionProvider* m_pCommissionProvider;  // owned
  CSlippageProvider* m_pSlippageProvider;      // owned
  CMarginProvider* m_pMarginProvider;          // owned
};

class CMarketDataProvider : public virtual CConnectionProvider {
 public:
  // Kind 1.
  explicit CMarketDataProvider(int clientType);
  CMarketDataProvider(const CMarketDataProvider&) = default;
  CMarketDataProvider& operator=(const CMarketDataProvider&) = default;
  ~CMarketDataProvider() override;

  // Pure, with an empty body that derived classes may call.
  virtual void Subscribe(CSubscribeInstrument* pSet) = 0;
  virtual void Subscribe(CInstrumentLongCode& code) = 0;
  virtual void Subscribe(CInstrument* pInstrument) = 0;
  // Pure, with an empty body that derived classes may call.
  virtual void UnSubscribe(std::vector<std::string>& ids) = 0;
  virtual void UnSubscribe(std::string id) = 0;
};

// A broker adapter. Owns its two rate-query queues, which point back at it:
// not copyable.
class CDataApi : public CProvider {
 public:
  // Kind 2, the next data-API instance number, API type -1, no logger, new
  // empty query queues.
  explicit CDataApi(int clientType);
  CDataApi(const CDataApi&) = delete;
  CDataApi& operator=(const CDataApi&) = delete;
  ~CDataApi() override;

  virtual std::string GetKey();
  // Sends one rate query; called by the queues' QueryNext with their mutex
  // held. The defaults send nothing and answer 0.
  virtual int QueryMarginRate(CQueryMarginRateItem* pItem);
  virtual int QueryCommissionRate(CQueryCommissionRateItem* pItem);

  void SetLogger(Zelv::Util::CMsgLogger* pLogger) { m_pLogger = pLogger; }
  Zelv::Util::CMsgLogger* GetLogger() const { return m_pLogger; }
  CQueryMarginRate* GetQueryMarginRate() const { return m_pQueryMarginRate; }
  CQueryCommissionRate* GetQueryCommissionRate() const { return m_pQueryCommissionRate; }

  int m_nInstance;  // from the data-API counter
  int m_nApiType;   // EApiType

 protected:
  Zelv::Util::CMsgLogger* m_pLogger;             // not owned
  CQueryMarginRate* m_pQueryMarginRate;          // owned
  CQueryCommissionRate* m_pQueryCommissionRate;  // owned
};

class CCommissionProvider : public CProvider {
 public:
  explicit CCommissionProvider(int clientType);  // kind 6
  CCommissionProvider(const CCommissionProvider&) = default;
  CCommissionProvider& operator=(const CCommissionProvider&) = default;
  ~CCommissionProvider() override;

  // flag: the offset flag for futures, the side for stocks.
  virtual double CalcCommission(CInstrument& inst, CCommissionRate* pCommissionRate, double price, double volume,
                                int flag) = 0;
};

class CMarginProvider : public CProvider {
 public:
  explicit CMarginProvider(int clientType);  // kind 7
  CMarginProvider(const CMarginProvider&) = default;
  CMarginProvider& operator=(const CMarginProvider&) = default;
  ~CMarginProvider() override;

  virtual double CalcMargin(CInstrument& inst) = 0;
};

class CSlippageProvider : public CProvider {
 public:
  explicit CSlippageProvider(int clientType);  // kind 8, slippage 0
  CSlippageProvider(const CSlippageProvider&) = default;
  CSlippageProvider& operator=(const CSlippageProvider&) = default;
  ~CSlippageProvider() override;

  virtual double GetPrice(CTrade& trade) = 0;
  void SetSlippage(double slippage) { m_dSlippage = slippage; }
  double GetSlippage() const { return m_dSlippage; }

 protected:
  double m_dSlippage;
};

}  // namespace Zelv::Dealcore
