/*
 * Shows the strategy modules as a tree of root, name groups and leaves, and lets the user create
 * an instance from a leaf's context menu. BuildTree stores a module pointer in each leaf, OnRclick
 * remembers the clicked item, and the menu command reads the module back from it for the runtime
 * manager. The pointers are used without a further check, so the modules have to live as long as
 * their leaves.
 */
#include "Runboard/views/StrategyTreeCtrl.h"

#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "common/CommCommandBars.h"
#include "mfc/resource.h"

using Zelv::Plotwork::CStrategyModuleBase;

namespace {
constexpr UINT kIdsRoot = 60313;       // the root's text
constexpr UINT kIdsNoName = 60406;     // the group of modules without a name
constexpr UINT kIdsDuplicate = 60407;  // the module already has an instance
constexpr UINT kIdmStrategy = 186;     // popup 0 for a group, 1 for a leaf
constexpr UINT kIdAddInstance = 32828;
constexpr int kNativeModule = 1;

CString ResourceString(UINT nID) {
  CString s;
  s.LoadString(nID);
  return s;
}
}  // namespace

IMPLEMENT_DYNAMIC(CStrategyTreeCtrl, CCommTreeCtrl)

BEGIN_MESSAGE_MAP(CStrategyTreeCtrl, CCommTreeCtrl)
ON_NOTIFY_REFLECT(NM_RCLICK, &CStrategyTreeCtrl::OnRclick)
ON_COMMAND_RANGE(32822, 32835, &CStrategyTreeCtrl::OnStrategyCommond)
END_MESSAGE_MAP()

CStrategyTreeCtrl::CStrategyTreeCtrl() = default;
CStrategyTreeCtrl::~CStrategyTreeCtrl() = default;

void CStrategyTreeCtrl::BuildTree() {
  if (!m_pModuleManager) return;
  m_hRootItem = InsertItem(TVIF_TEXT | TVIF_PARAM, ResourceString(kIdsRoot), 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
  SetItemState(m_hRootItem, 0, TVIS_STATEIMAGEMASK);
  for (CStrategyModuleBase* module : m_pModuleManager->m_lstModule) {
    if (!module) continue;
    CString group = module->m_strName.c_str();
    if (group.IsEmpty()) group = ResourceString(kIdsNoName);
    // Modules of the same name share a group: two modules with one name give one group with two
    // leaves.
    HTREEITEM hGroup = GetGroupItem(group);
    if (!hGroup) hGroup = InsertItem(group, m_hRootItem, TVI_LAST);
    CString leaf;
    if (module->m_nType == kNativeModule) {
      const Zelv::Plotwork::CStrategyInfo* info = module->GetStrategyInfo();
      if (!info) continue;  // the group stays, without a leaf
      leaf = info->m_strName.c_str();
    } else {
      // Modules of other types are not asked for their info; the leaf repeats the group's text.
      leaf = group;
    }
    HTREEITEM hLeaf = InsertItem(leaf, hGroup, TVI_LAST);
    SetItemData(hLeaf, reinterpret_cast<DWORD_PTR>(module));
  }
  Expand(m_hRootItem, TVE_EXPAND);
}

HTREEITEM CStrategyTreeCtrl::GetGroupItem(CString strText) {
  if (strText.IsEmpty()) return nullptr;
  HTREEITEM root = GetRootItem();
  if (!root) return nullptr;
  // Only the root's direct children are compared, so a leaf with the same text is not mistaken for
  // a group. The comparison is case-sensitive.
  for (HTREEITEM h = GetChildItem(root); h; h = GetNextSiblingItem(h))
    if (GetItemText(h) == strText) return h;
  return nullptr;
}

void CStrategyTreeCtrl::OnRclick(NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  CPoint pt;
  m_hRClickItem = OnRClick(&pt);
  // The root has no parent and therefore gets no menu.
  if (!m_hRClickItem || !GetParentItem(m_hRClickItem)) return;
  CMenu menu;
  if (!menu.LoadMenu(kIdmStrategy)) return;
  // A group that BuildTree left without a leaf has no children and gets the leaf popup too; the
  // command then reads 0 as its module and returns.
  CMenu* popup = menu.GetSubMenu(ItemHasChildren(m_hRClickItem) ? 0 : 1);
  if (!popup) return;
  // The popup is placed in screen coordinates, while the click point is relative to this window.
  ClientToScreen(&pt);
  TracePopMenuEx(nullptr, popup, TPM_RIGHTBUTTON, pt, this, 0);
}

void CStrategyTreeCtrl::OnStrategyCommond(UINT nCommand) {
  // The message map sends the whole range 32822 to 32835 here, but only 32828 is acted on.
  if (nCommand != kIdAddInstance || !m_hRClickItem || !m_pHostContext || !m_pRuntimeManager) return;
  // Only leaves carry a module; the root and the groups carry 0.
  auto* module = reinterpret_cast<CStrategyModuleBase*>(GetItemData(m_hRClickItem));
  if (!module) return;
  // The manager answers -1 when the module already has an instance; the parent is then not
  // notified.
  if (m_pRuntimeManager->AddInstance(module) == -1) {
    AfxMessageBox(kIdsDuplicate, MB_OK);
    return;
  }
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_STRATEGY_ADDED, 0, 0);
}
