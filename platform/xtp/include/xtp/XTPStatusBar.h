// The toolkit's status bar on the core's: panes added and removed by id,
// each a pane object with its own text and background colours, alignment,
// tip text, visibility and button behaviour, laid out and painted by the
// bar.
//
// - The core bar's pane calls (CommandToIndex, Get/SetPaneText,
//   Get/SetPaneInfo, Get/SetPaneStyle) see the same panes in the same order.
// - A hidden pane takes no room; the SBPS_STRETCH panes share what the
//   others leave.
// - A click on a pane made a button sends its owner WM_COMMAND with the
//   pane's id (after OnPaneClick, which a subclass may take over).
// - A pane's tip text shows in a tooltip when the pointer rests over the
//   pane (the core's tooltip control, fed the bar's mouse messages); it
//   hides when the pointer leaves the pane or the bar, and on a press.
#pragma once
#include <memory>
#include <vector>

#include "mfc/afxctl_bars.h"

class CXTPStatusBar;
class CToolTipCtrl;

class CXTPStatusBarPane {
 public:
  UINT GetID() const;
  int GetIndex() const;
  CString GetText() const;
  void SetText(LPCTSTR lpszText);
  // The content width (without the insets); the stretch style ignores it.
  int GetWidth() const;
  void SetWidth(int cx);
  UINT GetStyle() const;
  void SetStyle(UINT nStyle);
  // CLR_DEFAULT: the bar's.
  COLORREF GetTextColor() const { return m_clrText; }
  void SetTextColor(COLORREF clr);
  COLORREF GetBackgroundColor() const { return m_clrBack; }
  void SetBackgroundColor(COLORREF clr);
  // DT_LEFT, DT_CENTER or DT_RIGHT.
  void SetTextAlignment(UINT nAlign);
  UINT GetTextAlignment() const { return m_nAlign; }
  CString GetTooltip() const { return m_strTooltip; }
  void SetTooltip(LPCTSTR lpszTooltip) { m_strTooltip = lpszTooltip ? lpszTooltip : ""; }
  BOOL IsVisible() const { return m_bVisible; }
  void SetVisible(BOOL bVisible);
  BOOL IsButton() const { return m_bButton; }
  void SetButton(BOOL bButton) { m_bButton = bButton; }
  CXTPStatusBar* GetStatusBar() const { return m_pBar; }

 private:
  friend class CXTPStatusBar;
class CToolTipCtrl;
  explicit CXTPStatusBarPane(CXTPStatusBar* pBar) : m_pBar(pBar) {}
  void Redraw() const;
  CXTPStatusBar* m_pBar;
  COLORREF m_clrText = CLR_DEFAULT;
  COLORREF m_clrBack = CLR_DEFAULT;
  UINT m_nAlign = DT_LEFT;
  CString m_strTooltip;
  BOOL m_bVisible = TRUE;
  BOOL m_bButton = FALSE;
};

class CXTPStatusBar : public CStatusBar {
 public:
  CXTPStatusBar();
  ~CXTPStatusBar() override;

  // As the core bar's, with a pane object for each.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  // A pane for nID at nIndex (-1: at the end); its text is the string nID
  // when there is one, its width that text's. Null when the id is taken.
  CXTPStatusBarPane* AddIndicator(UINT nID, int nIndex = -1);
  BOOL RemoveIndicator(UINT nID);
  void RemoveAll();
  int GetPaneCount() const { return static_cast<int>(m_panes.GetSize()); }
  CXTPStatusBarPane* GetPane(int nIndex) const;
  CXTPStatusBarPane* FindPane(UINT nID) const;
  // The pane under a client point, or -1.
  int HitTest(CPoint point) const;

  // The content width a text needs in the bar's font.
  int TextWidth(LPCTSTR lpszText) const;

  // The bar's colours (CLR_DEFAULT: the system's).
  void SetBarColors(COLORREF clrBack, COLORREF clrText, COLORREF clrBorder);
  COLORREF m_clrBack = CLR_DEFAULT, m_clrText = CLR_DEFAULT, m_clrBorder = CLR_DEFAULT;

  void DoPaint(CDC* pDC) override;
  // One pane's background, border and text.
  void DrawPaneEntry(CDC* pDC, int nIndex, CRect rcItem) override;
  // A click on a pane; by default a button pane's id goes to the owner.
  virtual void OnPaneClick(int nIndex);

  static constexpr int kInset = 3;

  // The tooltip of the panes' tips: null until a pane with a tip meets
  // the pointer.
  CToolTipCtrl* GetToolTips() const { return m_pTips.get(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPStatusBarPane;
  // Only the visible panes get rectangles (GetItemRect); hidden ones an
  // empty one.
  BOOL IsPaneShown(int nIndex) const override;
  // Pane objects for the panes the core bar holds (its own calls may have
  // changed them).
  void Sync() const;
  mutable std::vector<std::unique_ptr<CXTPStatusBarPane>> m_items;
  // The tooltip's tools, one for each visible pane with a tip (its id the
  // pane's index + 1), as last given to it.
  struct TipTool {
    CRect rect;
    CString text;
  };
  BOOL SyncTips();
  void RelayTip(UINT message, WPARAM wParam, LPARAM lParam);
  std::unique_ptr<CToolTipCtrl> m_pTips;
  std::vector<TipTool> m_tipTools;
  BOOL m_bTrackingLeave = FALSE;
};
