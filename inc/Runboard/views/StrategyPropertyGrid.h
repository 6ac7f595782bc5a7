// The strategy property grid and its theme: the grid shows one empty
// category whatever strategy it is given; the theme paints it in the colour
// scheme.
#pragma once
#include "common/CommControl.h"
#include "xtp/XTPPropertyGrid.h"

namespace Zelv::Plotwork {
class CStrategy;
}

class CStrategyPropertyGridTheme : public CXTPPropertyGridPaintManager, public CCommTheme {
 public:
  explicit CStrategyPropertyGridTheme(CXTPPropertyGrid* pGrid);
  ~CStrategyPropertyGridTheme() override;
  // Nothing without a colour setting; otherwise the grid in the scheme.
  void FillPropertyGrid(CDC* pDC) override;
  // Nothing without a colour setting; otherwise the standard colours, then
  // the scheme's over the paint manager's and the item metrics' colours.
  void RefreshMetrics() override;
};

class CStrategyPropertyGrid : public CXTPPropertyGrid, public CCommControl {
  DECLARE_DYNAMIC(CStrategyPropertyGrid)
 public:
  CStrategyPropertyGrid();
  ~CStrategyPropertyGrid() override;

  // Empties the grid and adds the one empty category; the strategy is not
  // read.
  void SetStrategy(Zelv::Plotwork::CStrategy* pStrategy);
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
  void OnAddChildItem(CXTPPropertyGridItem* pParent, CXTPPropertyGridItem* pItem) override {}
  CStrategyPropertyGridTheme* GetTheme() const { return m_pTheme; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  CStrategyPropertyGridTheme* m_pTheme;  // owned
};

// A caption-only item (no value, no bound variable); the size and the
// parent are not used.
class CStrategyProviderGridItem : public CXTPPropertyGridItem {
 public:
  CStrategyProviderGridItem(CString strCaption, CSize size, CXTPPropertyGridItem* pParent);
  CStrategyProviderGridItem(UINT nID, CSize size, CXTPPropertyGridItem* pParent);
};
