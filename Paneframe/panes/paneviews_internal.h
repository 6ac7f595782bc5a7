// What the pane views share, seen by their sources only: the framework's
// message types they read, the texts of their cells, the records of the
// dispatcher's messages, and the answers of the manual-order process.
#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Plotwork/RealTime/MsgData.h"
#include "mfc/afxwin.h"

class CDurozEvovarDocument;
class CManualOrderProcess;
namespace Zelv::Dealcore {
class CDepthMarketData;
class COrder;
}  // namespace Zelv::Dealcore
namespace Zelv::Plotwork {
class CFramework;
}  // namespace Zelv::Plotwork

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::COrder;
using Zelv::Util::CMsg;

namespace paneviews_detail {

// The framework's message types the views read.
constexpr int kMsgTick = 78;
constexpr int kMsgOrderFirst = 54, kMsgOrderLast = 63;
constexpr int kMsgOrderStatusChanged = 61;
constexpr int kMsgTrade = 67;
constexpr int kMsgPositionFirst = 71, kMsgPositionLast = 73;
constexpr UINT kTimerReload = 1;
// Posted to a view when answers of the manual-order process wait for it.
constexpr UINT WM_ZLV_ANSWERS = WM_APP + 0x61;

// A position's side as the panes show it: 多 (long), 空 (short).
const char* LongShortText(int code);

CString Num(double v, int decimals = 2);
CString Int(long long v);
const char* SideText(int side);
const char* OffsetText(int oc);
// An order refused by the broker (or before it reached one), not an order
// whose cancel was refused.
bool InsertRefused(const COrder& o);

// The records the dispatcher hands over: a tick, and the copies it made of
// the framework's orders and reports (never the framework's own).
template <class T>
const T* RecordOf(CMsg* pMsg) {
  return Zelv::Plotwork::RecordOf<T>(pMsg);
}
const CDepthMarketData* TickOf(CMsg* pMsg);

Zelv::Plotwork::CFramework* FrameworkOf(CDurozEvovarDocument* doc);

// Answers of the manual-order process for one window: filled on the
// process's thread, drained on the user-interface thread. Shared, so an
// answer that arrives after the window is gone frees itself.
struct Answer {
  bool ok;
  std::string why;
  int order;     // the order's id, -1 without one
  long attempt;  // the asker's own count of the request (0 when it keeps none)
};
struct Answers {
  std::mutex lock;
  HWND hwnd = nullptr;
  std::deque<Answer> waiting;
  void Add(bool ok, const std::string& why, int order, long attempt = 0) {
    HWND h;
    {
      std::lock_guard<std::mutex> g(lock);
      waiting.push_back(Answer{ok, why, order, attempt});
      h = hwnd;
    }
    if (h) ::PostMessage(h, WM_ZLV_ANSWERS, 0, 0);
  }
  std::deque<Answer> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(waiting, {});
  }
  void Forget() {
    std::lock_guard<std::mutex> g(lock);
    hwnd = nullptr;
  }
};
// The answers waiting for a window (made at its first use), and their end
// with the window: an answer that comes later frees itself.
std::shared_ptr<Answers> AnswersOf(CWnd* wnd);
void DropAnswers(HWND h);

CManualOrderProcess* ManualOrderProcessOf(CDurozEvovarDocument* doc);

}  // namespace paneviews_detail
