/*
 * Wraps the strategy tree, the runtime grid and the property grid in pane views and ties them
 * together through CStrategyViewsHost. Each view stores a raw pointer to its control in the host
 * once the control exists and clears it on destruction, so the host tests these pointers before
 * use. Button clicks in the runtime view go to the host, which finds the selected instance, starts
 * or stops it and refreshes the grid. The host must outlive the views, because their destructors
 * write to it.
 */
#include "Paneframe/StrategyViewsHost.h"

#include <memory>
#include <utility>

#include "Hubdesk/DurozEvovarDocument.h"
#include "Plotwork/RealTime/Framework.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "Runboard/views/StrategyPropertyGrid.h"
#include "Runboard/views/StrategyRunTimeGridCtrl.h"
#include "Runboard/views/StrategyTreeCtrl.h"

namespace {

// Null without a manager or a document; the background then takes the system's button colour.
CColorFontSetting* SettingOf(CZlvDurozEvovarPaneManager* m) {
  return m && m->GetDocument() ? m->GetDocument()->GetCfSetting() : nullptr;
}

// A pane view holding one child that fills it.
class CHolderView : public CWnd, public CZlvPaneView {
 public:
  explicit CHolderView(CStrategyViewsHost* pHost) : m_pHost(pHost) {}
  CWnd* GetViewWnd() override { return this; }
  // The window is made without WS_VISIBLE, and its 100 by 100 size only holds until the first
  // resize.
  BOOL CreateHolder(CWnd* pParent, UINT nID) {
    return CreateEx(0, nullptr, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 100, 100, pParent->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
  }

 protected:
  // WM_SIZE can arrive during CreateHolder, before any child exists, so an implementation must
  // cope with missing child windows.
  virtual void LayoutChildren(int cx, int cy) = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE) LayoutChildren(LOWORD(lParam), HIWORD(lParam));
    if (message == WM_ERASEBKGND) {
      CRect rc;
      GetClientRect(&rc);
      CColorFontSetting* s = SettingOf(m_pHost->GetManager());
      ::FillRect(reinterpret_cast<HDC>(wParam), &rc,
                 CBrush(s ? s->GetColor(16) : ::GetSysColor(COLOR_BTNFACE)).operator HBRUSH());
      // A non-zero result tells Windows that the background is done, so it is not erased again.
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Not owned. Painting and the derived destructors go through it, so it must stay valid for the
  // view's whole life.
  CStrategyViewsHost* m_pHost;
};

}  // namespace

// 60023: the module tree; its parent hears of the adds.
class CStrategyTreeView : public CHolderView {
 public:
  explicit CStrategyTreeView(CStrategyViewsHost* pHost) : CHolderView(pHost) {}
  ~CStrategyTreeView() override {
    // Cleared only while it still names this tree, so the entry of another tree view is left
    // alone.
    if (m_pHost->m_pTree == &m_tree) m_pHost->m_pTree = nullptr;
    // The child window goes before its parent, while both C++ objects are still whole.
    if (m_tree.GetSafeHwnd()) m_tree.DestroyWindow();
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL CreateView(CWnd* pParent, UINT nID) override {
    if (!CreateHolder(pParent, nID)) return FALSE;
    m_tree.SetColorFontSeting(SettingOf(m_pHost->GetManager()));
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                       CRect(0, 0, 100, 100), this, 1))
      return FALSE;
    CDurozEvovarDocument* doc = m_pHost->GetManager()->GetDocument();
    // The managers and the host context are set before RebuildTree below calls BuildTree; without
    // a document both managers are null.
    m_tree.m_pModuleManager = doc ? doc->GetModuleManager() : nullptr;
    m_tree.m_pRuntimeManager = doc ? doc->m_pStrategyRuntimeManager : nullptr;
    m_tree.m_pHostContext = m_pHost;
    // Must come before RebuildTree, which returns at once while the host has no tree.
    m_pHost->m_pTree = &m_tree;
    m_pHost->RebuildTree();
    return TRUE;
  }

 protected:
  void LayoutChildren(int cx, int cy) override {
    if (m_tree.GetSafeHwnd()) m_tree.MoveWindow(0, 0, cx, cy, TRUE);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_STRATEGY_ADDED) {
      // Passed to the host because the runtime grid that has to be refreshed sits in another view.
      m_pHost->OnStrategyAdded();
      return 0;
    }
    return CHolderView::WindowProc(message, wParam, lParam);
  }

 private:
  CStrategyTreeCtrl m_tree;
};

// 60024: start and stop above the runtime grid.
class CStrategyRuntimeView : public CHolderView {
 public:
  explicit CStrategyRuntimeView(CStrategyViewsHost* pHost) : CHolderView(pHost) {}
  ~CStrategyRuntimeView() override {
    // Cleared before the reset, or the host would keep a pointer to a deleted grid.
    if (m_pHost->m_pGrid == m_pGrid.get()) m_pHost->m_pGrid = nullptr;
    m_pGrid.reset();
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL CreateView(CWnd* pParent, UINT nID) override {
    if (!CreateHolder(pParent, nID)) return FALSE;
    CDurozEvovarDocument* doc = m_pHost->GetManager()->GetDocument();
    m_pGrid = doc ? std::make_unique<CStrategyRunTimeGridCtrl>(doc->GetFramework(), doc)
                  : std::make_unique<CStrategyRunTimeGridCtrl>();
    m_pGrid->SetColorFontSeting(SettingOf(m_pHost->GetManager()));
    if (!m_pGrid->Create(CRect(0, 0, 100, 100), this, 1, WS_CHILD | WS_VISIBLE)) return FALSE;
    // The buttons are children of this holder, so their WM_COMMAND arrives in WindowProc below.
    // Their size here is provisional; LayoutChildren places them.
    for (auto [id, text] : {std::pair<UINT, const char*>{CStrategyViewsHost::IDC_START, "启动"},
                            {CStrategyViewsHost::IDC_STOP, "停止"}})
      ::CreateWindowEx(0, "Button", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, GetSafeHwnd(),
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    // Reached only when the grid's window was created, so after a failure the host never sees a
    // grid without one.
    m_pHost->m_pGrid = m_pGrid.get();
    m_pGrid->RefreshData();
    return TRUE;
  }

 protected:
  // Start spans x 4 to 60 and stop 64 to 120, in a strip 28 pixels high. The grid takes the rest:
  // a height of 200 leaves it 172, and 28 or less leaves 0 instead of a negative height.
  void LayoutChildren(int cx, int cy) override {
    ::MoveWindow(::GetDlgItem(GetSafeHwnd(), CStrategyViewsHost::IDC_START), 4, 3, 56, 22, TRUE);
    ::MoveWindow(::GetDlgItem(GetSafeHwnd(), CStrategyViewsHost::IDC_STOP), 64, 3, 56, 22, TRUE);
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, 28, cx, cy > 28 ? cy - 28 : 0, TRUE);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      if (LOWORD(wParam) == CStrategyViewsHost::IDC_START) m_pHost->StartSelected();
      if (LOWORD(wParam) == CStrategyViewsHost::IDC_STOP) m_pHost->StopSelected();
      // A click notification ends here whatever its id; other commands go on to the base class.
      return 0;
    }
    return CHolderView::WindowProc(message, wParam, lParam);
  }

 private:
  std::unique_ptr<CStrategyRunTimeGridCtrl> m_pGrid;
};

// 60026: the property grid.
class CStrategyPropertyView : public CHolderView {
 public:
  explicit CStrategyPropertyView(CStrategyViewsHost* pHost) : CHolderView(pHost) {}
  ~CStrategyPropertyView() override {
    if (m_pHost->m_pProperty == &m_grid) m_pHost->m_pProperty = nullptr;
    // The grid is a member and is destroyed after this body, so its window is taken down here
    // first.
    if (m_grid.GetSafeHwnd()) m_grid.DestroyWindow();
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL CreateView(CWnd* pParent, UINT nID) override {
    if (!CreateHolder(pParent, nID)) return FALSE;
    if (!m_grid.Create(CRect(0, 0, 100, 100), this, 1)) return FALSE;
    m_grid.OnSetColorFontSeting(SettingOf(m_pHost->GetManager()));
    m_grid.SetStrategy(nullptr);
    m_pHost->m_pProperty = &m_grid;
    return TRUE;
  }

 protected:
  void LayoutChildren(int cx, int cy) override {
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
  }

 private:
  CStrategyPropertyGrid m_grid;
};

CStrategyViewsHost::CStrategyViewsHost(CZlvDurozEvovarPaneManager* pManager) : m_pManager(pManager) {}
CStrategyViewsHost::~CStrategyViewsHost() = default;

// The view comes back without a window: the caller owns it and has to call CreateView. Other ids
// give null.
CZlvPaneView* CStrategyViewsHost::MakeView(UINT nID) {
  switch (nID) {
    case CZlvDurozEvovarPaneManager::kStrategyTree: return new CStrategyTreeView(this);
    case CZlvDurozEvovarPaneManager::kStrategyRuntime: return new CStrategyRuntimeView(this);
    case CZlvDurozEvovarPaneManager::kStrategyProperty: return new CStrategyPropertyView(this);
    default: return nullptr;
  }
}

void CStrategyViewsHost::RebuildTree() {
  if (!m_pTree) return;
  m_pTree->DeleteAllItems();
  // Both handles referred to items just deleted, so they are cleared before BuildTree fills the
  // tree again.
  m_pTree->m_hRClickItem = nullptr;
  m_pTree->m_hRootItem = nullptr;
  m_pTree->BuildTree();
}

void CStrategyViewsHost::OnStrategyAdded() {
  // Counts the add even when no runtime grid is there to refresh.
  ++m_nAdded;
  if (m_pGrid) m_pGrid->RefreshData();
}

// Relies on the grid listing instances in the order of m_arrInstance from row 1 on: focus row 3
// means instances[2]. A row past the end gives null, which StartInstance and StopInstance answer
// with FALSE.
CStrategyInstanceBase* CStrategyViewsHost::GetSelectedInstance() const {
  if (!m_pGrid || !m_pGrid->m_pRuntimeManager) return nullptr;
  const auto& instances = m_pGrid->m_pRuntimeManager->m_arrInstance;
  CCellID focus = m_pGrid->GetFocusCell();
  int row = focus.row;
  if (row < 1) {
    // Without a focus cell, the only instance is the selected one.
    return instances.size() == 1 ? instances[0] : nullptr;
  }
  return row <= static_cast<int>(instances.size()) ? instances[static_cast<std::size_t>(row - 1)] : nullptr;
}

BOOL CStrategyViewsHost::StartSelected() { return StartInstance(GetSelectedInstance()); }
BOOL CStrategyViewsHost::StopSelected() { return StopInstance(GetSelectedInstance()); }

BOOL CStrategyViewsHost::StartInstance(CStrategyInstanceBase* pInstance) {
  // A null pointer and an instance of another type both end up null here and are refused below.
  auto* instance = dynamic_cast<CCPPStrategyInstance*>(pInstance);
  CDurozEvovarDocument* doc = m_pManager ? m_pManager->GetDocument() : nullptr;
  Zelv::Plotwork::CFramework* fw = doc ? doc->GetFramework() : nullptr;
  if (!instance || !fw) return FALSE;
  // The providers are added only after the scenario has started, so a failed start leaves none
  // attached by this call.
  if (!instance->StartScenario(fw)) return FALSE;
  Zelv::Plotwork::CFramework::CProviderPin pin(fw);
  // A missing trade or market data provider is skipped and does not make the start fail.
  if (Zelv::Dealcore::CTradeProvider* trade = fw->GetFirstTradeProvider()) instance->AddTradeProvider(trade);
  if (Zelv::Dealcore::CMarketDataProvider* md = fw->GetFirstMarketDataProvider()) instance->AddMarketDataProvider(md);
  if (m_pGrid) m_pGrid->RefreshData();
  return TRUE;
}

// Needs no document or framework, unlike starting. TRUE means that StopScenario was called.
BOOL CStrategyViewsHost::StopInstance(CStrategyInstanceBase* pInstance) {
  auto* instance = dynamic_cast<CCPPStrategyInstance*>(pInstance);
  if (!instance) return FALSE;
  instance->StopScenario();
  if (m_pGrid) m_pGrid->RefreshData();
  return TRUE;
}
