/*
 * Queues small messages that carry only the provider id, and uses them to mark where an instrument
 * list begins and ends.
 */
#include "Venuelink/Primitive/ctp/SpiImplBase.h"

#include <cstring>

#include "Dealcore/util/Msg.h"
#include "Venuelink/trade/ApiText.h"

namespace Zelv::Venuelink {

namespace {
// The instrument list's begin and end marks.
constexpr int kInstrumentsBegin = 29;
constexpr int kInstrumentsEnd = 31;
}  // namespace

CSpiImplBase::~CSpiImplBase() = default;

void CSpiImplBase::PushProviderMsg(CTradeApi* pApi, int nType) {
  Util::CMsg* msg = NewStampedMsg(nType, static_cast<int>(sizeof(int)), pApi->GetConnectionInfo());
  const int provider = pApi->m_nProviderId;
  // The message was made for exactly one int; memcpy copies it whatever the alignment of the data
  // area.
  std::memcpy(msg->GetData(), &provider, sizeof provider);
  pApi->AddTradeMsg(msg, true);
}

void CSpiImplBase::PushInstrumentsBegin(CTradeApi* pApi) { PushProviderMsg(pApi, kInstrumentsBegin); }

void CSpiImplBase::PushInstrumentsEnd(CTradeApi* pApi) { PushProviderMsg(pApi, kInstrumentsEnd); }

}  // namespace Zelv::Venuelink
