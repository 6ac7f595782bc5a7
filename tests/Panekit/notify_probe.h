// A parent window that keeps the control notifications which reach its own
// command routing, that is those its children did not take for themselves
// by reflection (WM_COMMAND codes and WM_NOTIFY codes, with the sender id).
#pragma once
#include <utility>
#include <vector>

#include "controls_test_util.h"

namespace paneltest {

class ProbeHost : public Host {
 public:
  using Host::Host;
  // (id, code) in arrival order; WM_NOTIFY codes as the notification's code.
  std::vector<std::pair<UINT, int>> routed;
  int Routed(UINT id, int code) const {
    int n = 0;
    for (const auto& r : routed) n += r.first == id && r.second == code;
    return n;
  }

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nCode != CN_COMMAND) routed.push_back({nID, HIWORD(static_cast<unsigned>(nCode)) == WM_NOTIFY
                                                         ? static_cast<int>(static_cast<short>(LOWORD(nCode)))
                                                         : nCode});
    return Host::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

}  // namespace paneltest
