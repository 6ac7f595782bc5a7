// The terminal's main window: a modal, resizable, skinned dialog (template
// 161) that paints its own frame and caption with two image buttons of its
// own, carries the menu bar and the top bar along the top, the status bar
// along the bottom and the docking panes in the rest, offers the pane-view,
// colour-scheme and tool commands and a context menu for panes, keeps its
// placement in the profile and asks before it closes.
//
// Escape and Enter do not end it: it ends only through WM_CLOSE and its
// question (Yes saves the column layout first). A placement read back from
// the profile is shown normal (a maximised one stays maximised) and inside
// the screen. The status bar's message is the latest log line.
#pragma once
#include "Hubdesk/UIMsgDispatch.h"
#include "common/CommResizeDialog.h"
#include "common/PngStateImage.h"
#include "controls/CaptialBar.h"
#include "controls/CommStatusBar.h"

class CDurozEvovarScenario;
class CDurozEvovarDocument;
class CXTPDockingPane;
class CXTPDockingPaneTabbedContainer;
class CZlvDurozEvovarPaneManager;

class CZelvaneDlg : public CCommResizeDialog {
  DECLARE_DYNAMIC(CZelvaneDlg)
 public:
  enum : UINT { IDD = 161 };
  explicit CZelvaneDlg(CDurozEvovarScenario* pScenario, CWnd* pParent = nullptr);
  ~CZelvaneDlg() override;

  BOOL OnInitDialog() override;
  CDurozEvovarScenario* GetScenario() const { return m_pScenario; }
  CDurozEvovarDocument* GetDocument() const;

  // ---- the caption ----
  void LayoutCaptionButtons(const CRect& rcWindow) override;
  void DoNcLButtonDown(UINT nHitTest, CPoint point) override;
  void DoNcLbuttonUp(UINT nHitTest, CPoint point) override;
  LRESULT DoNcHitTest(CPoint point) override;
  void DoNcMouseMove(UINT nHitTest, CPoint point) override;
  void DoNcPaint(CWnd* pWnd) override;
  void LoadCaptionButtons();

  BOOL CreateMenuBar();
  // Popup 8 of menu 184 with the pane's texts and checks (null without it).
  CMenu* BuildPaneContextMenu(CMenu& menu, CXTPDockingPane* pPane);
  void ShowPaneContextMenu(CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pContainer, int x, int y);
  void TogglePaneOption(DWORD dwOption);

  // Escape and Enter are not the way out (see above).
  void OnOK() override {}
  void OnCancel() override {}

  // The status bar's and the top bar's texts from the framework now (the
  // window does it once a second).
  void RefreshBars();
  static constexpr UINT_PTR kTimerBars = 1;

  static LRESULT CALLBACK MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam);
  static constexpr UINT kCaptionButton1Msg = 0x789;
  static constexpr UINT kCaptionButton2Msg = 0x78A;

  // For the owner and tests.
  CCaptialBar& GetCaptialBar() { return m_wndCaptialBar; }
  CCommStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CZlvDurozEvovarPaneManager* GetPaneManager() const { return m_pPaneManager; }
  CXTPDockingPane* GetContextPane() const { return m_pContextPane; }
  CXTPDockingPaneTabbedContainer* GetContextContainer() const { return m_pContextContainer; }
  HHOOK GetMouseHook() const { return m_hMouseHook; }
  const CRect& GetButton1Rect() const { return m_rcButton1; }
  const CRect& GetButton2Rect() const { return m_rcButton2; }
  const CRect& GetSeparatorRect() const { return m_rcSeparator; }
  CPngStateImage& GetButton1() { return m_btnCaption1; }
  CPngStateImage& GetButton2() { return m_btnCaption2; }
  // A stored placement made safe to show: the show state normal unless
  // maximised, the normal rectangle moved and cut into the work area.
  static void MakePlacementVisible(WINDOWPLACEMENT& wp, const RECT& rcWork);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSaveLayout();
  afx_msg void OnOpenLadderManager();
  afx_msg void OnTradeAssistant();
  afx_msg LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaneCommand(UINT nID);
  afx_msg void OnShowPaneView(UINT nID);
  afx_msg void OnColorScheme(UINT nID);
  afx_msg LRESULT OnCaptionButtonMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The log lines as they come: the status bar shows the latest, whether
  // the log pane is open or not.
  class CLastLogSink : public CUIMsgSink {
   public:
    CCommStatusBar* m_pBar = nullptr;
    void OnUILog(const std::string& line) override;
  };
  void StopLogFeed();
  CCaptialBar m_wndCaptialBar;
  CCommStatusBar m_wndStatusBar;
  CLastLogSink m_logSink;
  CUIMsgDispatch* m_pLogFeed = nullptr;  // the dispatcher feeding m_logSink
  CRect m_rcButton1, m_rcButton2;
  CRect m_rcSeparator;
  CPngStateImage m_btnCaption1, m_btnCaption2;
  CXTPDockingPane* m_pContextPane = nullptr;
  CXTPDockingPaneTabbedContainer* m_pContextContainer = nullptr;
  CZlvDurozEvovarPaneManager* m_pPaneManager;  // owned
  CString m_strSection;
  HICON m_hIcon = nullptr;
  CDurozEvovarScenario* m_pScenario;  // lent
  HHOOK m_hMouseHook = nullptr;
};
