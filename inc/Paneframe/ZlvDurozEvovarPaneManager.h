// The terminal's pane manager: the docking panes of the main window, one
// view per pane id, the default arrangement, the saved layout and the
// column layouts of the table views.
//
// - A pane id names its view and its title (the resource string of the id).
//   AddPaneView of an id without a view does nothing; of a pane that is
//   open it selects it; otherwise it makes the view and shows the pane
//   where it was (or at its default side).
// - DeletePaneView ends a pane's view (the pane closes, its place is kept).
// - Each pane has a table of refused actions (floating, docking, attaching,
//   closing), read by the main window when the action is announced.
// - The layout is a text file (GetDefaultLayoutPath) written by OnSavelayOut
//   and read by CreatePanes (a pane the trader may not close stays open
//   whatever the file says); the column layouts of the views go to an XML
//   file beside it (SaveColXml) and come back when a view is made. Both
//   live in the user's configuration folder (wincompat::UserConfigFolder);
//   a save that fails tells why (GetSaveError).
// - The quotes take the middle: however large the strips around them ask
//   to be, they give up their room before the quotes show fewer than five
//   rows (the manager's least size of the container that takes the rest).
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xtp/XTPDockingPane.h"

class CDurozEvovarDocument;
class CCaptialBar;
class CCommStatusBar;
class CLadderManagerDlg;
class CStrategyViewsHost;

// What a pane shows. A view is a window of its own (GetViewWnd) made as a
// child of the pane manager.
class CZlvPaneView {
 public:
  virtual ~CZlvPaneView();
  virtual CWnd* GetViewWnd() = 0;
  // Makes the view's window; FALSE on a failure.
  virtual BOOL CreateView(CWnd* pParent, UINT nID) = 0;
  // The pane became visible.
  virtual void OnInitShowWindow() { ++m_nShown; }
  // The column widths by column id, for the column layout file.
  virtual std::vector<std::pair<UINT, int>> GetColumnWidths() const { return {}; }
  virtual void SetColumnWidths(const std::vector<std::pair<UINT, int>>& widths) {}
  // What the pane's caption names after its title ("" for nothing).
  virtual std::string GetTitleDetail() const { return {}; }
  int m_nShown = 0;
};

class CZlvDockingPane : public CXTPDockingPane {
 public:
  CZlvPaneView* GetView() const { return m_pView; }
  // The refused actions, one bit per XTPDockingPaneAction (1 << action).
  DWORD m_dwRefused = 0;
  BOOL IsActionRefused(int nAction) const {
    return nAction >= 0 && nAction < 32 && (m_dwRefused & (1u << nAction)) != 0;
  }

 private:
  friend class CZlvDurozEvovarPaneManager;
  CZlvDockingPane(CXTPDockingPaneManager* pManager, UINT nID) : CXTPDockingPane(pManager, nID) {}
  CZlvPaneView* m_pView = nullptr;  // owned by the manager
};

class CZlvDurozEvovarPaneManager : public CXTPDockingPaneManager {
 public:
  // The pane ids.
  enum : UINT {
    kQuotes = 60012,
    kOrders = 60013,
    kTrades = 60015,
    kLadder = 60016,
    kPositions = 60017,
    kFunds = 60018,
    kOrderTicket = 60019,
    kLog = 60020,
    kStrategyTree = 60023,
    kStrategyRuntime = 60024,
    kStrategyProperty = 60026,
    kParkedOrders = 60032,
  };

  explicit CZlvDurozEvovarPaneManager(CDurozEvovarDocument* pDocument);
  ~CZlvDurozEvovarPaneManager() override;

  void Init();
  CCaptialBar* m_pCaptialBar = nullptr;    // lent
  CCommStatusBar* m_pStatusBar = nullptr;  // lent
  BOOL m_bAutoFloat = TRUE;                // cleared by the main window
  // The layout lock of the panes' window (kept; panes move either way).
  void SetWindowLock(BOOL bLock) { m_bWindowLock = bLock; }
  BOOL m_bWindowLock = TRUE;

  // The manager's window in the site (id 0xE900), the panes of the saved
  // layout at lpszLayoutPath when it loads, else of the default one.
  BOOL CreatePanes(HINSTANCE hResource, CWnd* pSite, LPCTSTR lpszLayoutPath, int nReserved, int nFlags);
  CXTPDockingPane* AddPaneView(UINT nID);
  void DeletePaneView(CXTPDockingPane* pPane);
  // The pane's caption: its title, then what its view names (the ladder its
  // instrument).
  void RefreshPaneTitle(UINT nID);
  // Writes the layout to lpszPath (the default path for an empty text).
  BOOL OnSavelayOut(LPCTSTR lpszPath);
  BOOL SaveColXml();
  // Why the last OnSavelayOut or SaveColXml failed (GBK; empty after one
  // that succeeded): the folder or file and what stood in the way.
  CString GetSaveError() const { return m_strSaveError; }
  BOOL LoadColXml();
  CString GetDefaultLayoutPath() const;
  CString GetColXmlPath() const;
  // The folder of both files (the user's configuration folder unless set;
  // ends in '/').
  void SetConfigFolder(LPCTSTR lpszFolder) { m_strConfigFolder = lpszFolder ? lpszFolder : ""; }

  LRESULT ProcessMouseHook(int nCode, WPARAM wParam, LPARAM lParam);
  // The ladder manager dialog, when open, lists the instruments again.
  void RefreshOpenLadderDlg(BOOL bRefresh);
  INT_PTR OpenLadderManagerDlg();
  int m_nLadderRefreshes = 0;

  // Whether an id has a view, and the view of an open pane.
  static BOOL HasPaneView(UINT nID);
  CZlvPaneView* GetPaneView(UINT nID) const;
  CDurozEvovarDocument* GetDocument() const { return m_pDocument; }
  CStrategyViewsHost* GetStrategyHost() const { return m_pStrategyHost; }
  CLadderManagerDlg* GetOpenLadderDlg() const { return m_pLadderDlg; }

  CXTPDockingPane* CreatePaneObject(UINT nID) override;
  // Ends every pane's view (the panes stay).
  void ReleaseViews();

 protected:
  // The view of a pane id (null for an id without one).
  virtual CZlvPaneView* MakeView(UINT nID);

 private:
  void CreateDefaultPanes();
  void KeepUnclosable(CXTPDockingPaneLayout& layout) const;
  bool MakeConfigFolder();  // false with m_strSaveError set
  void SetWriteError(const std::string& path, int error);
  CDurozEvovarDocument* m_pDocument;  // lent
  HINSTANCE m_hResource = nullptr;
  CString m_strConfigFolder;
  CString m_strSaveError;
  std::map<UINT, std::vector<std::pair<UINT, int>>> m_mapColumns;  // read from the XML file
  CLadderManagerDlg* m_pLadderDlg = nullptr;                       // while open
  CStrategyViewsHost* m_pStrategyHost;                             // owned
};
