/*
 * Builds a status bar of five panes, for the last log line, the trade and market connection states
 * and the local and exchange times. Initialize needs an existing window and creates the panes;
 * after that each setter turns its value into text and passes it to SetPane, which also fits the
 * width.
 */
#include "controls/CommStatusBar.h"

#include <string>

#include "common/ColorFontSetting.h"

IMPLEMENT_DYNAMIC(CCommStatusBar, CXTPStatusBar)

namespace {
constexpr UINT kPanes[] = {CCommStatusBar::kPaneLog, CCommStatusBar::kPaneTrade, CCommStatusBar::kPaneMarket,
                           CCommStatusBar::kPaneLocalTime, CCommStatusBar::kPaneExchangeTime};
}

CCommStatusBar::CCommStatusBar() = default;
CCommStatusBar::~CCommStatusBar() = default;

BOOL CCommStatusBar::Initialize(CDurozEvovarDocument* pDocument) {
  m_pDocument = pDocument;
  if (!GetSafeHwnd()) return FALSE;
  // Clearing first lets a repeated call rebuild the panes instead of doubling them.
  RemoveAll();
  for (UINT id : kPanes) AddIndicator(id);
  FindPane(kPaneLog)->SetStyle(SBPS_STRETCH | SBPS_NOBORDERS);
  SetTradeConnected(false);
  SetMarketConnected(false);
  SetTimes("--:--:--", "--:--:--");
  OnSetColorFontSeting(m_pColorFontSetting);
  return TRUE;
}

void CCommStatusBar::SetPane(UINT nID, const CString& text) {
  CXTPStatusBarPane* pane = FindPane(nID);
  if (!pane) return;
  pane->SetText(text);
  // The log pane stretches over the space left, so its text does not set its width.
  if (nID != kPaneLog) pane->SetWidth(TextWidth(text));
}

void CCommStatusBar::SetTradeConnected(bool bConnected) {
  SetPane(kPaneTrade, bConnected ? "交易已连接" : "交易未连接");
}

void CCommStatusBar::SetMarketConnected(bool bConnected) {
  SetPane(kPaneMarket, bConnected ? "行情已连接" : "行情未连接");
}

void CCommStatusBar::SetTimes(LPCTSTR lpszLocal, LPCTSTR lpszExchange) {
  SetPane(kPaneLocalTime, CString("本地 ") + (lpszLocal ? lpszLocal : ""));
  SetPane(kPaneExchangeTime, CString("交易所 ") + (lpszExchange ? lpszExchange : ""));
}

void CCommStatusBar::SetLastLog(LPCTSTR lpszLine) {
  std::string line = lpszLine ? lpszLine : "";
  // Only the first line is shown: "a\r\nb" gives "a".
  const std::size_t cut = line.find_first_of("\r\n");
  if (cut != std::string::npos) line.resize(cut);
  SetPane(kPaneLog, line.c_str());
}

CString CCommStatusBar::GetPaneTextById(UINT nID) const {
  CXTPStatusBarPane* pane = FindPane(nID);
  return pane ? pane->GetText() : CString();
}

void CCommStatusBar::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  // Without a setting the bar keeps its present colours.
  if (pSetting) SetBarColors(pSetting->GetColor(16), pSetting->GetColor(14), pSetting->GetColor(29));
}
