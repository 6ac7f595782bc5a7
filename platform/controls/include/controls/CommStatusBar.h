// The status bar of the terminal's main window: the connection states of
// the trade and the market-data providers, the local and the exchange time
// and the last log line, in the colour scheme. The owner feeds the panes.
#pragma once
#include "common/CommControl.h"
#include "xtp/XTPStatusBar.h"

class CDurozEvovarDocument;

class CCommStatusBar : public CXTPStatusBar, public CCommControl {
  DECLARE_DYNAMIC(CCommStatusBar)
 public:
  // The panes' ids, in order.
  enum : UINT { kPaneLog = 0xE811, kPaneTrade, kPaneMarket, kPaneLocalTime, kPaneExchangeTime };

  CCommStatusBar();
  ~CCommStatusBar() override;

  // Keeps the document (lent) and makes the panes; FALSE without a window.
  BOOL Initialize(CDurozEvovarDocument* pDocument);
  CDurozEvovarDocument* GetDocument() const { return m_pDocument; }

  void SetTradeConnected(bool bConnected);
  void SetMarketConnected(bool bConnected);
  // Times as the owner formats them ("HH:MM:SS").
  void SetTimes(LPCTSTR lpszLocal, LPCTSTR lpszExchange);
  // One line (cut at its first line break).
  void SetLastLog(LPCTSTR lpszLine);
  CString GetPaneTextById(UINT nID) const;

  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;

 private:
  void SetPane(UINT nID, const CString& text);
  CDurozEvovarDocument* m_pDocument = nullptr;
};
