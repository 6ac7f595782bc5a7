/*
 * Lists the runtime manager's strategy instances in a grid, one row each. RefreshData reads the
 * manager's list directly and fills the cells in the display range, taking each text from
 * SetItemData. No copy of the list is kept, so a change to it shows up only after another refresh.
 */
#include "Runboard/views/StrategyRunTimeGridCtrl.h"

#include "Hubdesk/DurozEvovarDocument.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"

namespace {
constexpr UINT kColName = 60380, kColEmpty = 60381, kColActions = 60336;
}

IMPLEMENT_DYNAMIC(CStrategyRunTimeGridCtrl, CCommGridCtrl)

CStrategyRunTimeGridCtrl::CStrategyRunTimeGridCtrl() = default;

CStrategyRunTimeGridCtrl::CStrategyRunTimeGridCtrl(Zelv::Plotwork::CFramework* pFramework,
                                                   CDurozEvovarDocument* pDocument)
    : CCommGridCtrl(pFramework, pDocument), m_pRuntimeManager(pDocument ? pDocument->m_pStrategyRuntimeManager : nullptr) {}

CStrategyRunTimeGridCtrl::~CStrategyRunTimeGridCtrl() = default;

void CStrategyRunTimeGridCtrl::InitColumn() {
  AddGridColumn(kColName, true, 80, 0);
  AddGridColumn(kColEmpty, true, 80, 0);
  AddGridColumn(kColActions, true, 80, 0);
}

void CStrategyRunTimeGridCtrl::OnCreateCtrl() {
  AddAction(2146, 60382);
  AddAction(2147, 60383);
  AddAction(2148, 60384);
}

void CStrategyRunTimeGridCtrl::SetItemData(CGridColumnDefine* pColumn, CStrategyInstanceBase* pInstance,
                                           GV_ITEM& item) {
  // Only the name column gets text; other columns, a null column or a null instance give an empty
  // string, which also clears what the cell showed before.
  item.strText = pColumn && pInstance && pColumn->GetID() == kColName ? CString(pInstance->m_strName) : CString();
}

void CStrategyRunTimeGridCtrl::RefreshData() {
  if (!m_pRuntimeManager) return;
  const auto& instances = m_pRuntimeManager->m_arrInstance;
  const int n = static_cast<int>(instances.size());
  // Row 0 holds no instance, hence the extra row: three instances give four rows, and instance 0
  // is written to row 1.
  SetRowCount(n + 1);
  int first = 0, last = 0;
  GetDisplayPosition(first, last, n);
  // The end of the display range is exclusive, and the test against n keeps the index inside the
  // list should the range reach further.
  for (int i = first; i < last && i < n; ++i) {
    CStrategyInstanceBase* instance = instances[static_cast<std::size_t>(i)];
    for (int c = 0; c < GetGridColumnCount(); ++c) {
      CGridColumnDefine* column = GetGridColumn(c);
      // The cell type is set only if the cell is not an action cell yet, so a refresh does not
      // replace an existing one.
      if (column->GetID() == kColActions && !dynamic_cast<CGridActionCell*>(GetCell(i + 1, c)))
        SetCellType(i + 1, c, RUNTIME_CLASS(CGridActionCell));
      GV_ITEM item{};
      item.row = i + 1;
      item.col = c;
      item.mask = GVIF_TEXT | GVIF_BKCLR | GVIF_FGCLR | GVIF_FORMAT;
      item.nFormat = DT_RIGHT | DT_VCENTER;
      item.crBkClr = GetGridBkColor();
      item.crFgClr = GetTextColor();
      SetItemData(column, instance, item);
      SetItem(&item);
    }
  }
  if (GetSafeHwnd()) Invalidate(TRUE);
}
