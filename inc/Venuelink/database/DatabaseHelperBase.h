// The part of every broker's record writer that does not depend on the
// vendor: how each kind of row is inserted, merged or linked, how a locally
// sent order is recorded before it leaves, how broker order and trade returns
// update orders, trades, positions, position details and funds, and how the
// rate cache file is loaded once an account's instrument list is complete.
//
// A per-broker writer derives from CDatabaseHelperBase, converts the vendor
// record into a table record built inside a new message (object flag set,
// 28-byte account stamp, see StampMsg), sets the record's provider id, calls
// the base writer and deletes the message when the writer answers false. The
// shapes of those writers are written once here (WriteAnswerRow,
// WriteAccountRow, WriteQuoteRow, WriteInsertErrorRow and the others): a
// broker's writer passes its record, its converter and its own rules.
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
// Per-broker writers are created by the database singleton: a static
// CWriterRegistrar in the writer's source file registers the factory of its
// client type (CDataBase::RegisterHelperFactory), and the instance is reached
// with CDataBase::GetHelper(clientType).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Venuelink/database/CloseHoldings.h"
#include "Venuelink/Primitive/VendorFields.h"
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
struct CLotMoney;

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

// The record a message holds.
template <class T>
T* MsgRecord(Util::CMsg* pMsg);

class CDatabaseHelperBase;
// Makes a broker's record writer for the database singleton.
using WriterFactory = CDatabaseHelperBase* (*)(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                                CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon);
// Registers the factory of a client type's writer with the database.
void RegisterWriter(int nClientType, WriterFactory factory);
// A static object in a writer's source file: the database creates a Writer
// for the client type with every instance.
template <class Writer>
struct CWriterRegistrar {
  explicit CWriterRegistrar(int nClientType) { RegisterWriter(nClientType, &Make); }
  static CDatabaseHelperBase* Make(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                   CDBCommon* pDBCommon) {
    return new Writer(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon);
  }
};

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
  // reference (the last one written), read in place.
  virtual bool FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                              memdb::RowCursor<CInputOrderTable>& cursor) = 0;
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
  // A rate applies to the provider's instruments of its id by the one rule
  // of CDBCommon::SelectInstrumentsForRate (an instrument, or a product's
  // instruments), except to an instrument that holds a rate quoted under its
  // own symbol when the rate is a product's. A stored rate replaces the
  // provider's row with the same key (margin: rate id, hedge flag and
  // instrument, one row for each instrument; commission: rate id and
  // exchange, one row for all) keeping its links. The account follows at
  // once: fills of the instruments that came before their commission rate
  // pay their fees, their pending orders freeze anew, their lots are
  // margined and marked anew, and the funds follow. A value of the record
  // that is no rate (DBL_MAX, NaN, an infinity, a negative one) keeps what
  // the instrument had (0 when it had none). False when no instrument takes
  // the rate, and when the record has such values and none above 0 (an
  // instrument keeps its rate, or still has none).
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
  // vendor call: an input-order row and, for a closing order sent, the
  // reserved lots (a cancel reserves none). Answers the rows inserted.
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

  // ---- the shapes the brokers' writers share (conv.Convert(record, row) is
  // the broker's conversion)
  // The database's writer of a client type (null without one).
  static CDatabaseHelperBase* WriterOf(CDataBase* pDataBase, int nClientType);
  // Where a broker's order reference is unique: within the adapter's session
  // and front (CTP's order reference), or within the provider (a local order
  // id of the account).
  enum class ERefScope { Session, Provider };
  // Selects the provider's input-order row of the reference, the last one
  // written (a cancel writes a further row with the same reference).
  bool SelectLastInputOrder(CTradeApi* pApi, const std::string& orderRef, ERefScope scope,
                            memdb::RowCursor<CInputOrderTable>& cursor);
  // Selects the provider's order rows of the reference.
  bool SelectOrdersOfRef(CTradeApi* pApi, const std::string& orderRef, ERefScope scope,
                         memdb::Cursor<COrderTable>& cursor);
  // The error row (message nType) of a broker's response information; null
  // without an error.
  template <class Info>
  Util::CMsg* WriteErrorInfo(int nType, Dealcore::CDataApi* pApi, const Info* pInfo);
  // The account row of a trade login whose broker id is the adapter's own
  // (the record gives the trading day, the user and the login time).
  Util::CMsg* WriteAdapterLoginRow(CTradeApi* pApi, int nClientType, const std::string& tradingDay,
                                   const std::string& userId, const std::string& loginTime);
  // A market-data login (only the record's trading day is read).
  template <class Login>
  Util::CMsg* WriteMdLoginOf(CMarketDataApi* pApi, const Login* pLogin, int nClientType, bool bStamped);
  // One record of a multi-part answer, stored by save(&row); no adapter or
  // no record (with bSkipUnnamed also a record without instrument id) still
  // opens or closes the answer.
  template <class Table, class Rec, class Conv, class Save>
  Util::CMsg* WriteAnswerRow(int nType, EAnswerKind kind, const Dealcore::CDataApi* pApi, const Rec* pRec,
                             bool bFirst, bool bLast, bool bSkipUnnamed, const Conv& conv, Save&& save);
  // The funds of an account (41); nothing for a record without account id.
  // With bAttach the writer runs in an attachment of its own.
  template <class Rec, class Conv>
  Util::CMsg* WriteAccountRow(Dealcore::CDataApi* pApi, const Rec* pAccount, const Conv& conv, bool bAttach);
  // A quote (78, without stamp). With bAttach the quote is stored in an
  // attachment of its own (and nothing is built while the database is not
  // open).
  template <class Rec, class Conv>
  Util::CMsg* WriteQuoteRow(Dealcore::CDataApi* pApi, const Rec* pQuote, const Conv& conv, bool bAttach);
  // A refused insert (message nType): the order converted from the request,
  // with the ids of the order as it was sent from here, ended by
  // SaveOrderError. With bAttach it runs in an attachment of its own (and
  // not at all while the database is not open).
  template <class TradeApi, class Input, class Info, class Conv>
  Util::CMsg* WriteInsertErrorRow(int nType, TradeApi* pApi, const Input* pInput, const Info* pInfo,
                                  const Conv& conv, bool bAttach);
  // A converted trade return, in one attachment: a fill the trade query
  // already stored (same trade id, not empty) is not applied twice.
  Util::CMsg* TradeReturnOnce(CTradeApi* pApi, CTradeTable* pTrade);
  // The funds row takes a fill's fee (nothing for one that is no positive
  // number) and what lots changed (their position profit from `before` to
  // `after`, nothing that is no number), its margin is the sum of the
  // account's positions' margins, and the derived funds are recomputed.
  void AddToFunds(memdb::Cursor<CAccountDataTable>& account, double commission, const CLotMoney& before,
                  const CLotMoney& after);
  // A rate record with `bad` values that are no rate: said in the adapter's
  // log; false (the record is not taken) when nothing of it is `usable`.
  bool TakeRateValues(Dealcore::CDataApi* pApi, const char* kind, const std::string& instrumentId, int bad,
                      bool usable);
  // A fill of an instrument without a commission rate waits for the rate
  // (with the lots of today's its close took, -1 when not known; inFunds
  // when a funds answer counts its fee); nothing for one that has a rate.
  void AwaitRate(int provider, memdb::Cursor<CInstrumentTable>& instrument, memdb::Ref<CTradeTable> trade,
                 int closedToday, bool inFunds);
  // An instrument that got a fill or a working order while a rate of it is
  // missing: its rate queries go before any other's.
  void AskMissingRates(CTradeApi* pApi, const CInstrumentTable& instrument, const std::string& instrumentId);
  // The account of the provider after rates of the instruments came.
  void FollowRates(int provider, const std::vector<memdb::Ref<CInstrumentTable>>& instruments, bool commission);
  // A close order's return: from its first return on it stands in its
  // position's queue of working closes (CCloseHoldings), holding what its
  // fills have still to take; it leaves once it ended and they came.
  void FollowCloseOrder(memdb::Cursor<COrderTable>& order);
  // The close order as the holdings follow it.
  CCloseHoldings::CClose CloseOf(COrderTable& order);
  // The broker's answer loaded the provider's orders (`fromOrders`) or its
  // positions anew: the holdings follow the order rows as they stand.
  void RebuildCloseHoldings(int provider, bool fromOrders);
  // The provider's positions count their lots of each kind from their
  // details (those that have details).
  void CountLots(int provider);
  // The positions were answered anew (their lots asked again while the
  // account trades): the funds' margin is their sum.
  void MarginToFunds(int provider);

  memdb::Database& Db();
  bool IsOpen() const;
  // The execution-report processing of the database.
  CExecutionReportProcess* ReportProcess() const;
  // Delivers a message through the adapter's result queue (frees it when it
  // cannot be delivered).
  static void Deliver(CTradeApi* pApi, Util::CMsg* pMsg, bool bLast);
  // Writes a log line through the adapter (message 92), text never a format.
  static void Log(CTradeApi* pApi, const std::string& text);
  // The log line of a broker's record (`what`) whose figures named in
  // `absent` (the figure checks' answer) count as absent; nothing when none.
  static void LogAbsentFigures(Dealcore::CDataApi* pApi, const std::string& what, const std::string& absent);
  // A fill's price that is no price (no number, 0, beyond the
  // price bound) counts as absent, with a log line: the fill is taken at
  // its order's price, else at the instrument's last price, else at its
  // previous settlement, else at none (0: its lots and closes are marked
  // from no price). The lots move by its volume all the same.
  void TakeFillPrice(Dealcore::CDataApi* pApi, CTradeTable& trade, const CInstrumentTable* instrument);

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

template <class T>
T* MsgRecord(Util::CMsg* pMsg) {
  return reinterpret_cast<T*>(pMsg->GetData());
}

template <class Table, class Convert, class Save>
Util::CMsg* CDatabaseHelperBase::WriteRow(int nType, const Dealcore::CDataApi* pApi, Convert&& convert, Save&& save) {
  Util::CMsg* msg = NewRecordMsg<Table>(nType, pApi);
  auto* row = MsgRecord<Table>(msg);
  row->m_nProviderId = pApi->m_nProviderId;
  convert(*row);
  if (save(row)) return msg;
  delete msg;
  return nullptr;
}

template <class Info>
Util::CMsg* CDatabaseHelperBase::WriteErrorInfo(int nType, Dealcore::CDataApi* pApi, const Info* pInfo) {
  if (!IsErrorInfo(pInfo)) return nullptr;
  return WriteErrorRow(nType, pApi, pInfo->ErrorID, FieldText(pInfo->ErrorMsg));
}

template <class Login>
Util::CMsg* CDatabaseHelperBase::WriteMdLoginOf(CMarketDataApi* pApi, const Login* pLogin, int nClientType,
                                                bool bStamped) {
  if (!pApi || !pLogin) return nullptr;
  return WriteMdLoginRow(pApi, nClientType, FieldText(pLogin->TradingDay), bStamped);
}

template <class Table, class Rec, class Conv, class Save>
Util::CMsg* CDatabaseHelperBase::WriteAnswerRow(int nType, EAnswerKind kind, const Dealcore::CDataApi* pApi,
                                                const Rec* pRec, bool bFirst, bool bLast, bool bSkipUnnamed,
                                                const Conv& conv, Save&& save) {
  if (!pApi || !pRec || (bSkipUnnamed && pRec->InstrumentID[0] == '\0'))
    return EmptyAnswerPart(pApi, kind, bFirst, bLast);
  return WriteRow<Table>(
      nType, pApi, [&](Table& row) { conv.Convert(*pRec, row); }, save);
}

template <class Rec, class Conv>
Util::CMsg* CDatabaseHelperBase::WriteAccountRow(Dealcore::CDataApi* pApi, const Rec* pAccount, const Conv& conv,
                                                 bool bAttach) {
  if (!pApi || !pAccount || pAccount->AccountID[0] == '\0' || (bAttach && !IsOpen())) return nullptr;
  std::optional<memdb::AttachScope> attach;
  if (bAttach) attach.emplace(Db());
  return WriteRow<CTradingAccountTable>(
      kMsgTradingAccount, pApi, [&](CTradingAccountTable& row) { conv.Convert(*pAccount, row); },
      [&](CTradingAccountTable* row) { return SaveTradingAccount(pApi, row); });
}

template <class Rec, class Conv>
Util::CMsg* CDatabaseHelperBase::WriteQuoteRow(Dealcore::CDataApi* pApi, const Rec* pQuote, const Conv& conv,
                                               bool bAttach) {
  if (!pApi || !pQuote || (bAttach && !IsOpen())) return nullptr;
  Util::CMsg* msg = Util::CMsg::Emplace<CDepthMarketDataTable>(kMsgDepthMarketData, 0);
  auto* rec = MsgRecord<CDepthMarketDataTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  conv.Convert(*pQuote, *rec);
  std::optional<memdb::AttachScope> attach;
  if (bAttach) attach.emplace(Db());
  if (SaveDepthMarketData(pApi, rec)) return msg;
  delete msg;
  return nullptr;
}

template <class TradeApi, class Input, class Info, class Conv>
Util::CMsg* CDatabaseHelperBase::WriteInsertErrorRow(int nType, TradeApi* pApi, const Input* pInput,
                                                     const Info* pInfo, const Conv& conv, bool bAttach) {
  if (!pApi || !pInput || !IsErrorInfo(pInfo) || (bAttach && !IsOpen())) return nullptr;
  Util::CMsg* msg = NewRecordMsg<COrderTable>(nType, pApi);
  auto* rec = MsgRecord<COrderTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  conv.Convert(*pInput, *rec);
  std::optional<memdb::AttachScope> attach;
  if (bAttach) attach.emplace(Db());
  // The order as it was sent from here: its strategy and framework ids let
  // the framework end the kept order and tell its strategy, and the lots it
  // reserved are released even when the broker never sent an order return
  // for it.
  TakeSentOrderIds(pApi, rec);
  if (SaveOrderError(pApi, rec, pInfo->ErrorID, FieldText(pInfo->ErrorMsg))) return msg;
  delete msg;
  return nullptr;
}
}  // namespace Zelv::Venuelink
