// The property grid: a window of the desktop core listing categories and
// their items (caption and value in two columns), with a help panel at the
// bottom that shows the selected item's caption and description and a
// verbs panel above it. Values are shown, not edited.
//
// Painting goes through a paint manager: the grid's own, or a custom one
// lent with SetCustomTheme. FillPropertyGrid paints the whole client area;
// RefreshMetrics sets the colours and fonts. Rows beyond the view scroll
// with the wheel and with the selection. A click selects an item or
// opens or folds a category; a click on a verb sends WM_COMMAND with the
// verb's id to the grid's parent.
#pragma once
#include <memory>
#include <vector>

#include "mfc/afxwin.h"

class CXTPPropertyGrid;

class CXTPPropertyGridItem {
 public:
  // A caption, an optional value and an optional bound variable (the value
  // starts from it when no value is given; SetValue writes it).
  explicit CXTPPropertyGridItem(LPCTSTR lpszCaption, LPCTSTR lpszValue = nullptr, CString* pBindString = nullptr);
  // The caption is the string nID of the resources; the item's id is nID.
  explicit CXTPPropertyGridItem(UINT nID, LPCTSTR lpszValue = nullptr, CString* pBindString = nullptr);
  virtual ~CXTPPropertyGridItem();
  CXTPPropertyGridItem(const CXTPPropertyGridItem&) = delete;
  CXTPPropertyGridItem& operator=(const CXTPPropertyGridItem&) = delete;

  CString GetCaption() const { return m_strCaption; }
  void SetCaption(LPCTSTR lpszCaption);
  CString GetValue() const { return m_strValue; }
  virtual void SetValue(CString strValue);
  CString GetDescription() const { return m_strDescription; }
  void SetDescription(LPCTSTR lpszDescription);
  UINT GetID() const { return m_nID; }
  void SetID(UINT nID) { m_nID = nID; }
  BOOL GetReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(BOOL bReadOnly = TRUE) { m_bReadOnly = bReadOnly; }

  // Takes ownership; the grid's OnAddChildItem is told. Returns pItem.
  CXTPPropertyGridItem* AddChildItem(CXTPPropertyGridItem* pItem);
  const std::vector<std::unique_ptr<CXTPPropertyGridItem>>& GetChilds() const { return m_children; }
  BOOL HasChilds() const { return !m_children.empty(); }
  CXTPPropertyGridItem* GetParentItem() const { return m_pParent; }
  BOOL IsCategory() const { return m_bCategory; }
  CXTPPropertyGridItem* FindItem(UINT nID);
  // 0 for a category, one more for each level below.
  int GetIndent() const;

  void Expand();
  void Collapse();
  BOOL IsExpanded() const { return m_bExpanded; }
  void Select();
  BOOL IsSelected() const;
  CXTPPropertyGrid* GetGrid() const { return m_pGrid; }

 private:
  friend class CXTPPropertyGrid;
  void SetGrid(CXTPPropertyGrid* pGrid);
  void Changed() const;
  CString m_strCaption, m_strValue, m_strDescription;
  CString* m_pBindString = nullptr;
  UINT m_nID = 0;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bCategory = FALSE;
  BOOL m_bExpanded = FALSE;
  CXTPPropertyGridItem* m_pParent = nullptr;
  CXTPPropertyGrid* m_pGrid = nullptr;
  std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_children;
};

// Colours and fonts of the items and the help panel.
class CXTPPropertyGridItemMetrics {
 public:
  COLORREF m_clrHelpBack = 0;  // help and verbs panels
  COLORREF m_clrHelpFore = 0;  // help panel text
  COLORREF m_clrLine = 0;      // grid lines and category rows
  COLORREF m_clrFore = 0;      // item text
  COLORREF m_clrCategoryFore = 0;
  COLORREF m_clrBack = 0;  // item rows
  COLORREF m_clrReadOnlyFore = 0;
  CFont m_fontNormal;
  CFont m_fontBold;
};

class CXTPPropertyGridPaintManager {
 public:
  explicit CXTPPropertyGridPaintManager(CXTPPropertyGrid* pGrid);
  virtual ~CXTPPropertyGridPaintManager();
  CXTPPropertyGridPaintManager(const CXTPPropertyGridPaintManager&) = delete;
  CXTPPropertyGridPaintManager& operator=(const CXTPPropertyGridPaintManager&) = delete;

  // The standard colours from the system's, the fonts from the grid's.
  virtual void RefreshMetrics();
  // Paints the whole client area: rows, help panel and verbs.
  virtual void FillPropertyGrid(CDC* pDC);
  // One row (a category or an item) in rc.
  virtual void DrawItem(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rc);
  // The border of the help and verbs panels.
  virtual void DrawPanelBorder(CDC* pDC, const CRect& rc);
  // The verbs into rc, each recording where it was drawn.
  virtual void DrawVerbs(CDC* pDC, CRect rc);

  CXTPPropertyGridItemMetrics* GetItemMetrics() { return &m_metrics; }
  CXTPPropertyGrid* GetGrid() const { return m_pGrid; }

  // The four colours, face first.
  COLORREF m_clrFace = 0;
  COLORREF m_clrShadow = 0;
  COLORREF m_clrHighlight = 0;  // the selected row, the verbs
  COLORREF m_clrHighlightText = 0;

 protected:
  CXTPPropertyGrid* m_pGrid;
  CXTPPropertyGridItemMetrics m_metrics;
};

class CXTPPropertyGrid : public CWnd {
 public:
  CXTPPropertyGrid();
  ~CXTPPropertyGrid() override;

  virtual BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP);

  // Removes every category and item (and the selection).
  void ResetContent();
  // A new category at the end, expanded; owned by the grid.
  CXTPPropertyGridItem* AddCategory(LPCTSTR lpszCaption);
  CXTPPropertyGridItem* AddCategory(UINT nID);
  const std::vector<std::unique_ptr<CXTPPropertyGridItem>>& GetCategories() const { return m_categories; }
  CXTPPropertyGridItem* FindItem(UINT nID) const;
  // The rows shown (categories and the items of open categories), in order.
  std::vector<CXTPPropertyGridItem*> GetRows() const;
  CXTPPropertyGridItem* GetSelectedItem() const { return m_pSelected; }
  void SetSelectedItem(CXTPPropertyGridItem* pItem);

  void ShowHelp(BOOL bShow = TRUE);
  BOOL IsHelpVisible() const { return m_bHelpVisible; }
  void SetHelpHeight(int nHeight);
  int GetHelpHeight() const { return m_nHelpHeight; }

  struct Verb {
    CString caption;
    UINT id;
    CRect rc;  // where it was last drawn (client coordinates)
  };
  void AddVerb(LPCTSTR lpszCaption, UINT nID);
  void ClearVerbs();
  const std::vector<Verb>& GetVerbs() const { return m_verbs; }
  std::vector<Verb>& GetVerbs() { return m_verbs; }
  // Shown while there are verbs.
  BOOL IsVerbsVisible() const { return !m_verbs.empty(); }
  int GetVerbsHeight() const { return m_nVerbsHeight; }
  void SetVerbsHeight(int nHeight);

  int GetItemHeight() const { return m_nItemHeight; }
  void SetItemHeight(int nHeight);
  // The x of the line between captions and values.
  int GetSplitterPos() const;

  // The client rectangle's parts: the rows, the help panel (empty while it
  // is hidden) and the verbs panel 3 pixels above the help panel (empty
  // without verbs).
  CRect GetHelpRect() const;
  CRect GetVerbsRect() const;
  CRect GetViewRect() const;
  // The row rectangle of an item shown (scrolled rows may lie outside the
  // view), else empty.
  CRect GetItemRect(const CXTPPropertyGridItem* pItem) const;
  // The first row at the top of the view; the wheel and the keys move it,
  // within the rows.
  int GetTopIndex() const { return m_nTopRow; }
  void SetTopIndex(int nRow);
  void EnsureVisible(const CXTPPropertyGridItem* pItem);

  // The paint manager painting now; a custom theme is lent (null returns to
  // the grid's own) and its metrics are refreshed.
  CXTPPropertyGridPaintManager* GetPaintManager() const { return m_pCustom ? m_pCustom : m_pOwn.get(); }
  void SetCustomTheme(CXTPPropertyGridPaintManager* pPaintManager);
  void RefreshMetrics();

  // Told after AddChildItem gave an item a new child; repaints by default.
  virtual void OnAddChildItem(CXTPPropertyGridItem* pParent, CXTPPropertyGridItem* pItem);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPPropertyGridItem;
  void Forget(CXTPPropertyGridItem* pItem);  // an item about to go
  std::unique_ptr<CXTPPropertyGridPaintManager> m_pOwn;
  CXTPPropertyGridPaintManager* m_pCustom = nullptr;
  std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_categories;
  std::vector<Verb> m_verbs;
  CXTPPropertyGridItem* m_pSelected = nullptr;
  BOOL m_bHelpVisible = TRUE;
  int m_nHelpHeight = 58;
  int m_nVerbsHeight = 25;
  int m_nItemHeight = 18;
  int m_nTopRow = 0;
  HFONT m_hFont = nullptr;
};
