#include "Plotwork/RealTime/MsgData.h"

namespace Zelv::Plotwork {

using Util::CMsg;

CMsg* NewPointerMsg(int nType, const void* p) {
  CMsg* msg = new CMsg(nType, kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, kEventDataLen);
  std::memcpy(msg->GetData(), &p, sizeof(p));
  return msg;
}

void DeleteMsg(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  if (pMsg->GetType() == mtSettlementContent) {
    // The settlement text belongs to whoever holds the message.
    if (char* text = PointerOf<char>(pMsg)) delete[] text;
  }
  delete pMsg;
}

}  // namespace Zelv::Plotwork
