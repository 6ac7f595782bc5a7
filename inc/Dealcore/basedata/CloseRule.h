// The close rule by exchange: which lots (today's, earlier days') a close
// takes, and in which order. SHFE and INE keep the two apart: a plain close
// takes earlier days' lots only and today's need a close-today. CFFEX takes
// today's lots first, then earlier days'; DCE, CZCE and every other exchange
// earlier days' first, then today's. A close-today takes today's lots only
// and a close-yesterday earlier days' only, on every exchange. The rule
// itself is the platform's (closerule/CloseRule.h), which the simulated
// broker follows too.
#pragma once
#include <string>

namespace Zelv::Dealcore {

// The lots a close may take, in the order it takes them: at most two
// classes; none for an offset that is no close.
struct CCloseOrder {
  int m_nCount = 0;
  bool m_bToday[2] = {false, false};  // per step: today's lots (true) or earlier days' (false)
};

// The classes a close of this offset flag ('1' close and '2' force close
// alike, '3' close today, '4' close yesterday) takes on this exchange (its
// id in any case: "SHFE", "shfe").
CCloseOrder CloseOrderOf(const std::string& exchangeId, int openClose);

// Whether the exchange keeps today's and earlier days' lots apart (a plain
// close never takes today's lots there): SHFE and INE.
bool KeepsTodayApart(const std::string& exchangeId);

}  // namespace Zelv::Dealcore
