/*
 * Turns figures and codes into the short texts of the panes' cells, and keeps one box of waiting
 * answers per window. AnswersOf finds or creates the box by window handle, and DropAnswers ends it
 * when the window goes. The map of boxes belongs to the user-interface thread; the boxes
 * themselves are shared and locked, so another thread can go on filling one it holds.
 */
#include "paneviews_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/util/DisplayName.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"

namespace paneviews_detail {

namespace {
// The answers of every view of the library, by window.
std::map<HWND, std::shared_ptr<Answers>>& AnswerBoxes() {
  static std::map<HWND, std::shared_ptr<Answers>> boxes;  // user-interface thread only
  return boxes;
}
}  // namespace

CString Num(double v, int decimals) {
  if (!std::isfinite(v)) return "--";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  // A figure that rounds to zero has no sign: "-0.00" is 0.00.
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1)) return buf + 1;
  return buf;
}
CString Int(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  return buf;
}
const char* LongShortText(int code) {
  switch (code) {
    case Zelv::Dealcore::posLong: return "多";
    case Zelv::Dealcore::posShort: return "空";
    default: return Zelv::Dealcore::g_PositionDirectionNames.Name(code);
  }
}
const char* SideText(int side) { return side == Zelv::Dealcore::sideSell ? "卖" : "买"; }
const char* OffsetText(int oc) {
  switch (oc) {
    case Zelv::Dealcore::ocOpen: return "开仓";
    case Zelv::Dealcore::ocClose: return "平仓";
    case Zelv::Dealcore::ocCloseToday: return "平今";
    case Zelv::Dealcore::ocCloseYesterday: return "平昨";
    case Zelv::Dealcore::ocForceClose: return "强平";
    default: return "自动";
  }
}
bool InsertRefused(const COrder& o) {
  return o.m_nSubmitStatus == Zelv::Dealcore::ossRefused || o.m_nSubmitStatus == Zelv::Dealcore::ossInsertRejected;
}

const CDepthMarketData* TickOf(CMsg* pMsg) { return RecordOf<CDepthMarketData>(pMsg); }

Zelv::Plotwork::CFramework* FrameworkOf(CDurozEvovarDocument* doc) { return doc ? doc->GetFramework() : nullptr; }

std::shared_ptr<Answers> AnswersOf(CWnd* wnd) {
  // The lookup inserts an empty entry under the handle, filled just below, so the window must
  // exist before the first call.
  auto& box = AnswerBoxes()[wnd->GetSafeHwnd()];
  if (!box) {
    box = std::make_shared<Answers>();
    box->hwnd = wnd->GetSafeHwnd();
  }
  return box;
}
void DropAnswers(HWND h) {
  auto it = AnswerBoxes().find(h);
  if (it == AnswerBoxes().end()) return;
  // Forget comes before erase: a holder of the box may still add an answer, and the cleared handle
  // keeps it from posting to a window that is gone.
  it->second->Forget();
  AnswerBoxes().erase(it);
}

CManualOrderProcess* ManualOrderProcessOf(CDurozEvovarDocument* doc) {
  return doc && doc->m_pScenario ? doc->m_pScenario->m_pManualOrderProcess : nullptr;
}

}  // namespace paneviews_detail
