// The part of every broker's record writer that does not depend on the
// vendor: how each kind of row is inserted, merged or linked, how a locally
// sent order is recorded before it leaves, how broker order and trade returns
// update orders, trades, positions, position details and funds, and how the
// rate cache file is loaded once an account's instrument list is complete.
//
// A per-broker writer derives from CDatabaseHelperBase, converts the vendor
// record into a table record built inside a new message (object flag set,
// 28-byte account stamp, see StampMsg), sets the record's provider id, calls
// the base writer and deletes the message when the writer answers false.
//
// Attachment: every writer runs inside an attachment of the calling thread.
// The answer writers with bFirst/bLast attach at the first record of one
// query answer and detach after the last, so one answer is written in one
// attachment; every path out of a writer (early returns included) keeps the
// attachment count right. A front disconnection in the middle of an answer
// ends it: EndAnswers (also called by OnFrontDisconnected) releases the
// attachment on the thread that took it. A writer called with bFirst false
// while no answer of its kind is open attaches for its own call only.
//
// Per-broker writers are created by the database singleton: register a
// factory for the client type with CDataBase::RegisterHelperFactory (a
// static registrar in the writer's source file does it) and reach the
// instance with CDataBase::GetHelper(clientType).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"

namespace Zelv::Dealcore {
class CDataApi;
}
namespace Zelv::Util {
class CMsg;
}

namespace Zelv::Venuelink {

class CDataBase;
class CDBCommon;
class CFrozenHelper;
class CSettleHelper;
class CTradeApi;
class CMarketDataApi;
class CExecutionReportProcess;

// Message types the writers build.
constexpr int kMsgUserLogin = 25;
constexpr int kMsgInstrument = 30;
constexpr int kMsgExchange = 32;
constexpr int kMsgPositionDetail = 36;
constexpr int kMsgPosition = 37;
constexpr int kMsgOrder = 39;
constexpr int kMsgTrade = 40;
constexpr int kMsgTradingAccount = 41;
constexpr int kMsgMarginRate = 44;
constexpr int kMsgCommissionRate = 45;
constexpr int kMsgMarketDataLogin = 50;
constexpr int kMsgMarketDataDisconnected = 51;
constexpr int kMsgTradeDisconnected = 52;
constexpr int kMsgExecutionReport = 69;
constexpr int kMsgExchangeStatus = 74;
constexpr int kMsgDepthMarketData = 78;

// The order id of a trade recorded before its order row existed; the order
// return that brings the row joins the trade and reports its fill, once.
// (An order this process did not send keeps the id -1, so -1 cannot mark it.)
constexpr int kTradeAwaitsOrder = -2;

// The multi-part answers written in one attachment.
enum EAnswerKind {
  akInstrument = 0,
  akPosition = 1,
  akPositionDetail = 2,
  akOrder = 3,
  akTrade = 4,
  akAnswerKinds = 5,
};

// The rows SaveOrder inserted (null references: none).
struct CSavedOrderRows {
  memdb::Ref<CInputOrderTable> m_refInputOrder;
  memdb::Ref<CPrepareForzen> m_refPrepareFrozen;
  bool IsEmpty() const { return m_refInputOrder.isNull() && m_refPrepareFrozen.isNull(); }
};

// Fills a message's 28-byte extension with the adapter's account stamp
// (platform type at bytes 4-7, user id from byte 8, at most 19 characters);
// does nothing for a message without a 28-byte extension.
void StampMsg(Util::CMsg* pMsg, const Dealcore::CDataApi* pApi);

// A new message of the given type holding a default-constructed T (object
// flag set), with the 28-byte account stamp of the adapter.
template <class T>
Util::CMsg* NewRecordMsg(int nType, const Dealcore::CDataApi* pApi);

class CDatabaseHelperBase {
 public:
  // None of the four is owned; the database singleton hands over its own.
  CDatabaseHelperBase(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                      CDBCommon* pDBCommon);
  CDatabaseHelperBase(const CDatabaseHelperBase&) = delete;
  CDatabaseHelperBase& operator=(const CDatabaseHelperBase&) = delete;
  virtual ~CDatabaseHelperBase();

  // ---- order road and returns -------------------------------------------
  // A broker order return: updates or inserts the order row, joins it with
  // the order sent from here, re-freezes, and answers the execution report
  // (message 69) or null. Trades recorded before their order row existed
  // join it here and their fill reports are delivered through the adapter.
  virtual Util::CMsg* OnRtnOrder(CTradeApi* pApi, COrderTable* pOrder);
  // A broker trade return: records the trade, updates its order, positions,
  // details and funds; answers the fill report or null. A trade whose order
  // row does not exist yet is recorded (order id kTradeAwaitsOrder, a log
  // line) and applied to the positions; it joins its order when the order
  // return comes, once.
  virtual Util::CMsg* OnRtnTrade(CTradeApi* pApi, CTradeTable* pTrade);
  // Message 51 (market data) or 52 (trade) with the provider's account row,
  // after the provider's rows were cleared; null without an account row.
  // Ends every answer of the adapter in progress first.
  virtual Util::CMsg* OnFrontDisconnected(Dealcore::CDataApi* pApi);
  // Selects the provider's input-order row whose m_strOrigOrdId equals the
  // reference (the last one written).
  virtual bool FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                              memdb::Cursor<CInputOrderTable>& cursor) = 0;
  // Selects the order row of a rejected insert; false where a broker has
  // none.
  virtual bool FindRejectedOrder(CTradeApi* pApi, Dealcore::COrder* pOrder, memdb::Cursor<COrderTable>& cursor) = 0;

  // ---- writers of broker answers ----------------------------------------
  // Message 32 with the exchange row (stamped), or null.
  Util::CMsg* SaveExchange(Dealcore::CDataApi* pApi, const std::string& exchangeId, const std::string& name);
  // Inserts the provider's account row, or refreshes the existing one (API
  // data word, trading day, login time, connection pointer; references
  // kept). False only without an open database or a record.
  bool SaveAccountData(CAccountDataTable* pAccount);
  // The error row of an answer's response information (message nType), or
  // null without an open database.
  Util::CMsg* WriteErrorRow(int nType, Dealcore::CDataApi* pApi, int nErrorId, const std::string& text);
  // The account row of a trade login (message 25): `fill` writes the
  // login's own texts; a row that is not stored frees the message and
  // answers null, unless bKeepUnstored.
  Util::CMsg* WriteLoginRow(CTradeApi* pApi, int nClientType, bool bKeepUnstored,
                            const std::function<void(CAccountDataTable&)>& fill);
  // The account row of a market-data login (message 50), named by the
  // connection. With bStamped (CTP's manner) the message carries the
  // adapter's stamp and the row its API word.
  Util::CMsg* WriteMdLoginRow(CMarketDataApi* pApi, int nClientType, const std::string& tradingDay, bool bStamped);
  bool SaveTradingMaxVolume(CTradingMaxVolumeTable* pVolume);
  // Inserts (or, for the same symbol and exchange, updates keeping m_nID)
  // the instrument row while the adapter's instrument list is not ready yet;
  // queues its margin query; after the last record sets the ready flag and
  // loads the rate cache file.
  bool SaveInstrument(CTradeApi* pApi, CInstrumentTable* pInstrument, bool bFirst, bool bLast);
  bool SaveInstrumentClass(CTradeApi* pApi, CInstrumentTable* pInstrument);
  // Merges the broker's records per instrument and direction; with details,
  // builds them from the position (CPositionTable::CreateDetails). False for
  // a record that is not stored (no lots).
  bool SavePosition(CTradeApi* pApi, CPositionTable* pPosition, bool bFirst, bool bLast, bool bWithDetails);
  // Links each new detail to the account row and to the provider's position
  // of the same instrument, direction and hedge flag; stores only details
  // with volume.
  bool SavePositionDetail(CTradeApi* pApi, CPositionDetailTable* pDetail, bool bFirst, bool bLast);
  bool SaveOrderRecord(CTradeApi* pApi, COrderTable* pOrder, bool bFirst, bool bLast);
  bool SaveTradeRecord(CTradeApi* pApi, CTradeTable* pTrade, bool bFirst, bool bLast);
  // True when the status row was inserted or its status changed.
  bool SaveExchangeStatus(Dealcore::CDataApi* pApi, CExchangeStatusTable* pStatus);
  // A stored rate replaces the provider's row with the same key (margin:
  // instrument id and hedge flag; commission: rate id and exchange) keeping
  // its links. False when no instrument matches.
  bool SaveMarginRate(Dealcore::CDataApi* pApi, CMarginRateTable* pRate);
  bool SaveCommissionRate(Dealcore::CDataApi* pApi, CCommissionRateTable* pRate);
  bool SaveTradingAccount(Dealcore::CDataApi* pApi, CTradingAccountTable* pAccount);
  // Stores the latest quote of the provider. A new quote row is linked once:
  // to an instrument of its symbol that has no quote yet, else it names the
  // first such instrument unlinked (another connection's quote keeps the
  // link). False for a quote without instrument (stored, not linked; the
  // search runs again at its next tick).
  bool SaveDepthMarketData(Dealcore::CDataApi* pApi, Dealcore::CDepthMarketData* pQuote);
  // A refused insert (message 48's record): the order ends rejected (status
  // '5', submit status '4') with the broker's error; the frozen funds of its
  // order row are released, and the lots a closing order reserved when it
  // was sent from here are released even when the broker never sent an
  // order return for it.
  bool SaveOrderError(CTradeApi* pApi, Dealcore::COrder* pOrder, int errorId, const std::string& errorText);
  // A locally sent order named by its reference takes the ids of the order
  // as it was sent (framework order id, instrument id, entrust id, strategy,
  // portfolio; session, front and exchange where the broker's record has
  // none) from its input-order row. False when the reference names none.
  bool TakeSentOrderIds(CTradeApi* pApi, Dealcore::COrder* pOrder);

  // Records a locally sent order (cancel false) or cancel (true) before the
  // vendor call: an input-order row and, for a closing order, the reserved
  // lots. Answers the rows inserted.
  CSavedOrderRows SaveOrder(Dealcore::COrder* pOrder, bool bCancel);
  // Removes exactly the rows a SaveOrder inserted (the vendor refused the
  // call).
  void RemoveOrderRows(const CSavedOrderRows& rows);

  // Overwrites the cursor's order row with the broker order, keeping the
  // last trade time, average price and frozen amounts; answers the row's
  // previous status through prevStatus.
  void UpdateOrderRow(Dealcore::COrder* pOrder, memdb::Cursor<COrderTable>& cursor, int& prevStatus);
  // Last trade time and volume-weighted average price of the order row from
  // its own trades (provider, confirm id and instrument).
  void UpdateOrderFromTrades(memdb::Cursor<COrderTable>& cursor, Dealcore::CTrade* pTrade);
  // Reads the provider's rate cache file and stores its rates.
  void LoadCommissionMargin(CTradeApi* pApi);

  // Ends every answer of the adapter in progress (front disconnected): an
  // attachment taken on this thread is released now, one taken on another
  // thread at that thread's next writer call.
  void EndAnswers(const Dealcore::CDataApi* pApi);
  // Whether the provider's trade rows hold the trade (a fill the trade query
  // already delivered is not applied twice).
  bool HasTrade(int providerId, const std::string& tradeId, const std::string& instrumentId);
  // Whether an answer of the kind is open for the adapter (tests).
  bool IsAnswerOpen(const Dealcore::CDataApi* pApi, EAnswerKind kind);

  CDataBase* GetDataBase() const { return m_pDataBase; }

 protected:
  // Attachment of one writer call: joins the open answer or attaches for the
  // call; bFirst opens the answer, bLast closes it when the call ends.
  class CAnswerScope {
   public:
    CAnswerScope(CDatabaseHelperBase* pHelper, const Dealcore::CDataApi* pApi, EAnswerKind kind, bool bFirst,
                 bool bLast);
    ~CAnswerScope();
    CAnswerScope(const CAnswerScope&) = delete;
    CAnswerScope& operator=(const CAnswerScope&) = delete;
    bool Ok() const { return m_bOk; }

   private:
    CDatabaseHelperBase* m_pHelper;
    const Dealcore::CDataApi* m_pApi;
    EAnswerKind m_kind;
    bool m_bLast;
    bool m_bOk;
    bool m_bCallAttach;
  };

  // The shape of every writer of one broker record: a stamped message of the
  // type holding a Table row with the adapter's provider id, filled by
  // convert(row) (the broker's conversion) and stored by save(&row); a row
  // that is not stored frees the message and answers null.
  template <class Table, class Convert, class Save>
  Util::CMsg* WriteRow(int nType, const Dealcore::CDataApi* pApi, Convert&& convert, Save&& save);
  // A part of a multi-part answer that carries no record (or one the writer
  // skips): it still opens or closes the answer. Answers null.
  Util::CMsg* EmptyAnswerPart(const Dealcore::CDataApi* pApi, EAnswerKind kind, bool bFirst, bool bLast);

  memdb::Database& Db();
  bool IsOpen() const;
  // The execution-report processing of the database.
  CExecutionReportProcess* ReportProcess() const;
  // Delivers a message through the adapter's result queue (frees it when it
  // cannot be delivered).
  static void Deliver(CTradeApi* pApi, Util::CMsg* pMsg, bool bLast);
  // Writes a log line through the adapter (message 92), text never a format.
  static void Log(CTradeApi* pApi, const std::string& text);

  CDataBase* m_pDataBase;
  CSettleHelper* m_pSettleHelper;
  CFrozenHelper* m_pFrozenHelper;
  CDBCommon* m_pDBCommon;

 private:
  struct OpenAnswer {
    const Dealcore::CDataApi* pApi;
    int kind;
    std::thread::id thread;
    bool abandoned;  // ended by a disconnection on another thread
  };
  bool BeginAnswer(const Dealcore::CDataApi* pApi, EAnswerKind kind);
  void FinishAnswer(const Dealcore::CDataApi* pApi, EAnswerKind kind);
  // Releases attachments of this thread's answers ended elsewhere.
  void ReleaseAbandoned();
  std::mutex m_answerLock;
  std::vector<OpenAnswer> m_answers;  // guarded by m_answerLock
};

}  // namespace Zelv::Venuelink

#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Msg.h"
namespace Zelv::Venuelink {
template <class T>
Util::CMsg* NewRecordMsg(int nType, const Dealcore::CDataApi* pApi) {
  Util::CMsg* msg = Util::CMsg::Emplace<T>(nType, 28);
  StampMsg(msg, pApi);
  return msg;
}

template <class Table, class Convert, class Save>
Util::CMsg* CDatabaseHelperBase::WriteRow(int nType, const Dealcore::CDataApi* pApi, Convert&& convert, Save&& save) {
  Util::CMsg* msg = NewRecordMsg<Table>(nType, pApi);
  auto* row = reinterpret_cast<Table*>(msg->GetData());
  row->m_nProviderId = pApi->m_nProviderId;
  convert(*row);
  if (save(row)) return msg;
  delete msg;
  return nullptr;
}
}  // namespace Zelv::Venuelink
