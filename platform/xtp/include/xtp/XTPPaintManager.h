// The command bars' paint manager: how the menu bar and the popup menus of
// command bars look. It is the menu layer's painter (mfc::MenuPainter), in a
// flat style: the bar a plain band with the hot item filled, popups with a
// frame, a gutter for check marks, text, shortcut text right-aligned and an
// arrow for sub-menus. Its colours and font are members that
// RefreshMetrics sets (system colours here); a skin overrides
// RefreshMetrics, which runs before every layout and drawing.
#pragma once
#include "mfc/afxmenu.h"
#include "mfc/afxwin.h"

class CXTPPaintManager : public mfc::MenuPainter {
 public:
  CXTPPaintManager();
  ~CXTPPaintManager() override;

  // Sets the colours and the font below.
  virtual void RefreshMetrics();

  COLORREF m_clrMenuBarFace = 0;
  COLORREF m_clrMenuBarText = 0;
  COLORREF m_clrPopupFace = 0;
  COLORREF m_clrPopupText = 0;
  COLORREF m_clrPopupGutter = 0;
  COLORREF m_clrHighlight = 0;      // hot item
  COLORREF m_clrHighlightText = 0;
  COLORREF m_clrPressed = 0;        // the bar item whose popup is open
  COLORREF m_clrPressedText = 0;
  COLORREF m_clrDisabledText = 0;
  COLORREF m_clrSeparator = 0;
  COLORREF m_clrFrame = 0;          // popup frame
  // The font of bar and popups (null: the menu layer's menu font).
  HFONT m_hFont = nullptr;

  // Geometry.
  static constexpr int kGutterWidth = 24;
  static constexpr int kBarItemPadding = 8;
  static constexpr int kSeparatorHeight = 7;

  // ---- the menu layer's painter ----
  HFONT Font() override;
  void LayoutPopup(HDC dc, const std::vector<mfc::MenuItemView>& items, mfc::MenuPopupLayout* out) override;
  void DrawPopup(HDC dc, const std::vector<mfc::MenuItemView>& items, const mfc::MenuPopupLayout& layout, int hot,
                 int open) override;
  void LayoutBar(HDC dc, const std::vector<mfc::MenuItemView>& items, int width, mfc::MenuBarLayout* out) override;
  void DrawBar(HDC dc, const RECT& client, const std::vector<mfc::MenuItemView>& items,
               const mfc::MenuBarLayout& layout, int hot, int open, UINT state) override;

 protected:
  // One popup item (not a separator) into rc.
  virtual void DrawPopupItem(HDC dc, const mfc::MenuItemView& item, const RECT& rc, bool hot);
  int ItemHeight(HDC dc);
};
