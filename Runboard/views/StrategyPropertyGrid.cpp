/*
 * Paints a property grid in the colours of the application's colour and font settings. The grid
 * creates its own theme and installs it as the paint manager; when settings arrive, it passes them
 * to the theme, has the colours copied into the toolkit's metrics and redraws. Until then the
 * theme's overrides return early.
 */
#include "Runboard/views/StrategyPropertyGrid.h"

#include "common/ColorFontSetting.h"

namespace {
constexpr UINT kIdsCategory = 60435;
}

// ---- the theme ----

CStrategyPropertyGridTheme::CStrategyPropertyGridTheme(CXTPPropertyGrid* pGrid) : CXTPPropertyGridPaintManager(pGrid) {}
CStrategyPropertyGridTheme::~CStrategyPropertyGridTheme() = default;

void CStrategyPropertyGridTheme::RefreshMetrics() {
  CColorFontSetting* s = m_pColorFontSetting;
  if (!s) return;
  // The base class goes first because it fills the metrics with its own colours and would
  // otherwise overwrite those set below.
  CXTPPropertyGridPaintManager::RefreshMetrics();
  // Some indexes serve several places: 16 is the face, the help background and the grid
  // background, so changing that one setting moves all three together.
  m_clrFace = s->GetColor(16);
  m_clrShadow = s->GetColor(30);
  m_clrHighlight = s->GetColor(23);
  m_clrHighlightText = s->GetColor(15);
  m_metrics.m_clrHelpBack = s->GetColor(16);
  m_metrics.m_clrHelpFore = s->GetColor(15);
  m_metrics.m_clrLine = s->GetColor(29);
  m_metrics.m_clrFore = s->GetColor(14);
  m_metrics.m_clrCategoryFore = s->GetColor(27);
  m_metrics.m_clrBack = s->GetColor(16);
  m_metrics.m_clrReadOnlyFore = s->GetColor(27);
}

void CStrategyPropertyGridTheme::FillPropertyGrid(CDC* pDC) {
  if (!m_pColorFontSetting) return;
  // The toolkit's painting over the colours above: the face, the rows, the
  // help panel with the selected item's caption and description, the verbs.
  CXTPPropertyGridPaintManager::FillPropertyGrid(pDC);
}

// ---- the grid ----

IMPLEMENT_DYNAMIC(CStrategyPropertyGrid, CXTPPropertyGrid)

BEGIN_MESSAGE_MAP(CStrategyPropertyGrid, CXTPPropertyGrid)
ON_WM_CREATE()
END_MESSAGE_MAP()

CStrategyPropertyGrid::CStrategyPropertyGrid() : m_pTheme(new CStrategyPropertyGridTheme(this)) {
  SetCustomTheme(m_pTheme);
}

CStrategyPropertyGrid::~CStrategyPropertyGrid() {
  SetCustomTheme(nullptr);
  delete m_pTheme;
}

int CStrategyPropertyGrid::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  CXTPPropertyGrid::OnCreate(lpCreateStruct);
  return 0;
}

void CStrategyPropertyGrid::SetStrategy(Zelv::Plotwork::CStrategy*) {
  // Clearing first keeps repeated calls from piling up categories.
  ResetContent();
  AddCategory(kIdsCategory);
}

void CStrategyPropertyGrid::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  if (!pSetting) return;
  CCommControl::OnSetColorFontSeting(pSetting);
  // The theme needs the settings before RefreshMetrics, which returns without doing anything while
  // it has none.
  m_pTheme->SetColorFontSeting(pSetting);
  m_pTheme->RefreshMetrics();
  // Settings may arrive before the window exists; the metrics are then ready and only the redraw
  // is skipped.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- the caption-only item ----

CStrategyProviderGridItem::CStrategyProviderGridItem(CString strCaption, CSize, CXTPPropertyGridItem*)
    : CXTPPropertyGridItem(strCaption, nullptr, nullptr) {}
CStrategyProviderGridItem::CStrategyProviderGridItem(UINT nID, CSize, CXTPPropertyGridItem*)
    : CXTPPropertyGridItem(nID, nullptr, nullptr) {}
