#include "Venuelink/Primitive/ctp/SpiImplBase.h"

#include <cstring>

#include "Dealcore/util/Msg.h"
#include "Venuelink/trade/ApiText.h"

namespace Zelv::Venuelink {

CSpiImplBase::~CSpiImplBase() = default;

void CSpiImplBase::PushProviderMsg(CTradeApi* pApi, int nType) {
  Util::CMsg* msg = NewStampedMsg(nType, static_cast<int>(sizeof(int)), pApi->GetConnectionInfo());
  const int provider = pApi->m_nProviderId;
  std::memcpy(msg->GetData(), &provider, sizeof provider);
  pApi->AddTradeMsg(msg, true);
}

}  // namespace Zelv::Venuelink
