// The action grid: a grid with one fixed header row (row 0), columns known
// by the string ids of their titles, a list of actions that action cells
// (CGridActionCell) show as buttons in every row, and the colour scheme of
// the skinned controls.
//
// Lifecycle: when the window is created the grid runs OnCreateCtrl (a
// subclass adds its actions) and then InitColumn (it adds its columns).
// RefreshData fills the rows in view: a subclass sets the row count (data
// rows + 1), asks GetDisplayPosition which data rows are in view and fills
// only those. The grid runs RefreshData again whenever the rows in view
// change (scrolling, also EnsureVisible, resizing, keyboard moves). A click on an action button
// reaches ProcessSingleOpMsg with the action's id and the cell; the keys
// reach DoKeyDown first, and the host's messages ProcessMsg.
//
// Without a scheme the grid keeps the grid kit's system colours; with one,
// the window background, cells, header, grid lines, selection and font
// follow it, also through scheme switches.
#pragma once
#include <memory>
#include <vector>

#include "common/CommControl.h"
#include "controls/GridActionCell.h"
#include "controls/GridColumnDefine.h"
#include "gridkit/GridCtrl.h"

namespace Zelv::Util {
class CMsg;
}
namespace Zelv::Plotwork {
class CFramework;
}
class CDurozEvovarDocument;

class CCommGridCtrl : public CGridCtrl, public CCommControl {
  DECLARE_DYNAMIC(CCommGridCtrl)
 public:
  // An action of the grid: its id and the string id of its label.
  struct GridAction {
    UINT nID;
    UINT nLabelID;
    CString strLabel;  // the label, read when the action was added
  };

  CCommGridCtrl();
  // The framework and the document are lent (never freed by the grid).
  CCommGridCtrl(Zelv::Plotwork::CFramework* pFramework, CDurozEvovarDocument* pDocument);
  ~CCommGridCtrl() override;

  Zelv::Plotwork::CFramework* GetFramework() const { return m_pFramework; }
  CDurozEvovarDocument* GetDocument() const { return m_pDocument; }

  // ---- columns ----
  // Appends a column titled by string nTitleID (see CGridColumnDefine);
  // the column's definition, or null when the grid refused the column.
  CGridColumnDefine* AddGridColumn(UINT nTitleID, bool bVisible, int nWidth, int nFormat);
  int GetGridColumnCount() const { return static_cast<int>(m_arrColumns.size()); }
  // The definition of grid column nCol (null outside).
  CGridColumnDefine* GetGridColumn(int nCol) const;
  // The grid column of the title id, or -1.
  int FindGridColumn(UINT nTitleID) const;

  // ---- actions ----
  // Appends an action labelled by string nLabelID.
  void AddAction(UINT nID, UINT nLabelID);
  int GetActionCount() const { return static_cast<int>(m_arrActions.size()); }
  const GridAction& GetAction(int nIndex) const { return m_arrActions[static_cast<std::size_t>(nIndex)]; }

  // The data rows in view as [nFirst, nLast) of nCount data rows (data row
  // i is grid row i + 1); all of them while the grid has no window.
  void GetDisplayPosition(int& nFirst, int& nLast, int nCount);

  // ---- the operations a view fills in (the base's do nothing) ----
  virtual void OnCreateCtrl() {}
  virtual void InitColumn() {}
  virtual void RefreshData() {}
  virtual void ProcessMsg(Zelv::Util::CMsg* pMsg) {}
  // A key pressed in the grid; true when handled (the grid's own
  // navigation is then skipped).
  virtual bool DoKeyDown(UINT nChar) { return false; }
  // Action nAction of the row of cell was clicked.
  virtual void ProcessSingleOpMsg(int nAction, CCellID& cell) {}

  // An action cell's report of a click on action nIndex (an index into the
  // actions): ProcessSingleOpMsg with the action's id and the cell.
  void OnActionClicked(int nIndex, int nRow, int nCol);

  // Takes the colours and font of the scheme and repaints.
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
  // The scheme switched: its colours are taken, then the rows in view are
  // filled again, so cells given the grid's colours take the new ones too.
  void OnColorSchemeChanged(CColorFontSetting* pSetting) override;

 protected:
  void ApplyScheme();
  // Runs RefreshData when the data rows in view differ from the last ones.
  void CheckViewChanged();
  // The view moved (also from code: EnsureVisible): the rows now in view
  // are filled.
  void OnScrolled(int nBar) override;
  // The action cell under a client point (null for none); its cell id.
  CGridActionCell* ActionCellAt(CPoint point, CCellID* pCell);
  void SetHotAction(const CCellID& cell, int nIndex);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  Zelv::Plotwork::CFramework* m_pFramework = nullptr;
  CDurozEvovarDocument* m_pDocument = nullptr;
  std::vector<std::unique_ptr<CGridColumnDefine>> m_arrColumns;
  std::vector<GridAction> m_arrActions;

 private:
  void Init();
  void CancelActionPress();
  CCellID m_idHotAction;       // the action cell whose button is hot
  CCellID m_idPressedAction;   // the action cell a press began on
  int m_nViewFirst = -1;       // the data rows in view at the last refresh
  int m_nViewLast = -1;
  BOOL m_bTrackingLeave = FALSE;
  BOOL m_bRefreshing = FALSE;  // inside RefreshData (no nested refresh)
  BOOL m_bCreated = FALSE;     // OnCreateCtrl and InitColumn have run
};
