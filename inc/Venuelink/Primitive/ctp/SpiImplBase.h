// The common root of the broker adapters' callback objects: the adapters own
// their callback object through this base and delete it through it. It also
// holds what every adapter's callbacks do alike around their own records:
// the error answer, the login answer's last part, the parts of the start-up
// chain's answers and the front's loss, with each broker's records, writer
// and next step given by the caller.
#pragma once

#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/TradeApi.h"

namespace Zelv::Venuelink {

class CSpiImplBase {
 public:
  CSpiImplBase() = default;
  CSpiImplBase(const CSpiImplBase&) = delete;
  CSpiImplBase& operator=(const CSpiImplBase&) = delete;
  virtual ~CSpiImplBase();

 protected:
  // Delivers a message of the type whose data area is the adapter's provider
  // id (the instrument list's begin and end marks).
  static void PushProviderMsg(CTradeApi* pApi, int nType);
  static void PushInstrumentsBegin(CTradeApi* pApi);
  static void PushInstrumentsEnd(CTradeApi* pApi);

  // One part of a multi-part answer (instruments, positions, orders,
  // trades...). bFirst is the adapter's first-part flag of that answer. With
  // bError the part carries no record: an answer already begun is ended (its
  // database attachment released) and the flag is reset. Otherwise
  // write(record, first, last) stores the part and answers its message, which
  // is delivered with the answer's last flag. Answers true once the last part
  // was written, when the adapter goes on with its next query.
  template <class Record, class Write>
  static bool AnswerPart(CTradeApi* pApi, bool& bFirst, Record* pRecord, bool bIsLast, bool bError, Write&& write) {
    if (bError) {
      if (!bFirst) write(static_cast<Record*>(nullptr), false, true);
      bFirst = true;
      return false;
    }
    const bool first = bFirst;
    bFirst = false;
    pApi->AddTradeMsg(write(pRecord, first, bIsLast), bIsLast);
    if (!bIsLast) return false;
    bFirst = true;
    return true;
  }

  // An answer's error (a non-zero error id): the writer's message 24,
  // delivered with `bLast`. True when the answer carried an error.
  template <class Api, class Helper, class Info>
  static bool ReportTradeError(Api* pApi, Helper* pHelper, Info* pRspInfo, bool bLast = true) {
    if (!pRspInfo || pRspInfo->ErrorID == 0) return false;
    if (pHelper) pApi->AddTradeMsg(pHelper->WriteError(pApi, pRspInfo), bLast);
    return true;
  }

  // A front lost by an adapter whose refused login is final (nothing happens
  // then): connection status 6, API status 2, the queued requests dropped,
  // and the writer's message 52. False when the login had failed.
  template <class Api, class Helper>
  static bool LoseTradeFront(Api* pApi, Helper* pHelper) {
    if (pApi->IsLoginFailed()) return false;
    pApi->m_nConnStatus = Dealcore::csDisconnected;
    pApi->SetApiStatus(Dealcore::tasFrontDisconnected);
    pApi->Answers().Lost();
    pApi->DropQueuedRequests();
    if (pHelper) pApi->AddTradeMsg(pHelper->OnFrontDisconnected(pApi), true);
    return true;
  }

  // The last part of a login answer of an adapter whose refused login is
  // final: an error is reported, and unless the session is live it ends the
  // connection (status 6) and the adapter (API status -2). A success sets
  // connection status 3, lets take(answer) keep what the adapter keeps of it
  // and delivers the writer's login message 25. True when logged in, when
  // the start-up chain goes on.
  template <class Api, class Helper, class Login, class Info, class Take>
  static bool TakeTradeLogin(Api* pApi, Helper* pHelper, Login* pRspUserLogin, Info* pRspInfo, bool bIsLast,
                             Take&& take) {
    if (!bIsLast) return false;
    const int conn = pApi->m_nConnStatus.load();
    const bool live = conn == Dealcore::csLoggedIn || conn == Dealcore::csReady;
    if (ReportTradeError(pApi, pHelper, pRspInfo)) {
      // An error to a second login on a live session is only reported.
      if (live) return false;
      pApi->m_nConnStatus = Dealcore::csDisconnected;
      pApi->SetApiStatus(Dealcore::tasLoginFailed);
      return false;
    }
    if (!pRspUserLogin) return false;
    pApi->m_nConnStatus = Dealcore::csLoggedIn;
    pApi->Answers().Begin();
    take(*pRspUserLogin);
    if (pHelper) pApi->AddTradeMsg(pHelper->WriteLogin(pApi, pRspUserLogin), true);
    return true;
  }

  // One part of a start-up answer that the writer's member `write` stores:
  // the answer's error reported (message 24), then the part as AnswerPart
  // writes it. True after the last part, when the chain goes on.
  template <class Api, class Helper, class Record, class Info>
  static bool ChainPart(Api* pApi, Helper* pHelper, bool& bFirst, Record* pRecord, Info* pRspInfo, bool bIsLast,
                        Util::CMsg* (Helper::*write)(CTradeApi*, const Record*, bool, bool)) {
    const bool error = ReportTradeError(pApi, pHelper, pRspInfo);
    return AnswerPart(pApi, bFirst, pRecord, bIsLast, error, [&](const Record* r, bool first, bool last) {
      return pHelper ? (pHelper->*write)(pApi, r, first, last) : nullptr;
    });
  }

  // The instrument answer's part: as ChainPart, with message 29 before its
  // first part and, after its last, `done` and message 31.
  template <class Api, class Helper, class Record, class Info, class Done>
  static bool InstrumentPart(Api* pApi, Helper* pHelper, bool& bFirst, Record* pRecord, Info* pRspInfo, bool bIsLast,
                             Util::CMsg* (Helper::*write)(CTradeApi*, const Record*, bool, bool), Done&& done) {
    const bool error = ReportTradeError(pApi, pHelper, pRspInfo);
    if (!error && bFirst) PushInstrumentsBegin(pApi);
    if (!AnswerPart(pApi, bFirst, pRecord, bIsLast, error, [&](const Record* r, bool first, bool last) {
          return pHelper ? (pHelper->*write)(pApi, r, first, last) : nullptr;
        }))
      return false;
    done();
    PushInstrumentsEnd(pApi);
    return true;
  }

  // The exchange answer's part: the exchange saved and its message delivered
  // with the answer's last flag. True at the last part of an answer without
  // error while logged in.
  template <class Api, class Helper, class Exchange, class Info>
  static bool ExchangePart(Api* pApi, Helper* pHelper, const Exchange* pExchange, Info* pRspInfo,
                           bool bIsLast) {
    if (ReportTradeError(pApi, pHelper, pRspInfo)) return false;
    if (pExchange && pHelper) {
      pApi->AddTradeMsg(
          pHelper->SaveExchange(pApi, FieldText(pExchange->ExchangeID), FieldText(pExchange->ExchangeName)),
          bIsLast);
    }
    return bIsLast && pApi->m_nConnStatus.load() == Dealcore::csLoggedIn;
  }

  // A return (order or trade) the login's answers let the adapter take
  // (CLoginAnswers): the writer's message, and API status 14 on the ready
  // connection.
  template <class Api, class Make>
  static void TakeReturn(Api* pApi, bool bTaken, Make&& make) {
    if (!bTaken) return;
    if (pApi->m_nConnStatus.load() == Dealcore::csReady) pApi->SetApiStatus(Dealcore::tasIdle);
    pApi->AddTradeMsg(make(), true);
  }

  // The last answer of the start-up chain while logged in: connection status
  // 4 with message 49, then API status 14.
  template <class Api>
  static void EndTradeChain(Api* pApi) {
    if (pApi->m_nConnStatus.load() != Dealcore::csLoggedIn) return;
    pApi->OnTradeConnected();
    pApi->SetApiStatus(Dealcore::tasIdle);
  }

  // ---- market data ----

  // A market-data front lost: connection status 6 and the writer's message
  // 51.
  template <class Api, class Helper>
  static void LoseMdFront(Api* pApi, Helper* pHelper) {
    pApi->m_nConnStatus = Dealcore::csDisconnected;
    if (pHelper) pApi->AddMarketDataMsg(pHelper->OnFrontDisconnected(pApi));
  }

  // The last part of a market-data login answer: an error is pushed and
  // ends the connection (status 6) and the automatic logins; a success sets
  // connection status 4, pushes the writer's message 50 and subscribes the
  // set again.
  template <class Api, class Helper, class Login, class Info>
  static void TakeMdLogin(Api* pApi, Helper* pHelper, Login* pRspUserLogin, Info* pRspInfo, bool bIsLast) {
    if (!bIsLast || !pHelper) return;
    if (pRspInfo && pRspInfo->ErrorID != 0) {
      pApi->AddMarketDataMsg(pHelper->WriteError(pApi, pRspInfo));
      pApi->m_nConnStatus = Dealcore::csDisconnected;
      pApi->SetLoginFailed();
      return;
    }
    pApi->m_nConnStatus = Dealcore::csReady;
    pApi->AddMarketDataMsg(pHelper->WriteMdLogin(pApi, pRspUserLogin));
    pApi->ReSubscribe();
  }
};

}  // namespace Zelv::Venuelink
