// The common root of the broker adapters' callback objects: the adapters own
// their callback object through this base and delete it through it. It also
// holds what every adapter's callbacks do alike around their own records.
#pragma once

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
};

}  // namespace Zelv::Venuelink
