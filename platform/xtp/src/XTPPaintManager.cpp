/*
 * Measures and paints popup menus and menu bars with the system colours. A layout method first
 * turns the items into one rectangle each, in item order, and the matching draw method later uses
 * those rectangles by index, so both must be given the same items. Layout and drawing share
 * spacing values that have to change together. Colours are read again at the start of each layout
 * and each draw. No font is selected here: text is measured and drawn with the one already in the
 * device context.
 */
#include "xtp/XTPPaintManager.h"

#include <algorithm>

namespace {
// Moves each channel pct hundredths of the way from a to b. From 240 to 160 at 15 the step is -80
// * 15 / 100 = -12, giving 228.
COLORREF Mix(COLORREF a, COLORREF b, int pct) {
  auto m = [pct](int x, int y) { return static_cast<BYTE>(x + (y - x) * pct / 100); };
  return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}
void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = ::CreateSolidBrush(c);
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}
// Text of a menu item measured as DrawText shows it ('&' marks excluded).
SIZE Measure(HDC dc, const std::string& s) {
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only sizes the rectangle and draws nothing. An empty string measures 0 by 0.
  if (!s.empty()) ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}
}  // namespace

// During construction a derived class's version cannot be reached, so the colours start with this
// class's own.
CXTPPaintManager::CXTPPaintManager() { CXTPPaintManager::RefreshMetrics(); }
CXTPPaintManager::~CXTPPaintManager() = default;

void CXTPPaintManager::RefreshMetrics() {
  m_clrMenuBarFace = ::GetSysColor(COLOR_BTNFACE);
  m_clrMenuBarText = ::GetSysColor(COLOR_MENUTEXT);
  m_clrPopupFace = ::GetSysColor(COLOR_MENU);
  m_clrPopupText = ::GetSysColor(COLOR_MENUTEXT);
  // The gutter is the popup face moved 15 hundredths towards the shadow colour, so it follows the
  // user's scheme.
  m_clrPopupGutter = Mix(m_clrPopupFace, ::GetSysColor(COLOR_3DSHADOW), 15);
  m_clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
  m_clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_clrPressed = ::GetSysColor(COLOR_HIGHLIGHT);
  m_clrPressedText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_clrDisabledText = ::GetSysColor(COLOR_GRAYTEXT);
  m_clrSeparator = ::GetSysColor(COLOR_3DSHADOW);
  m_clrFrame = ::GetSysColor(COLOR_3DSHADOW);
}

HFONT CXTPPaintManager::Font() { return m_hFont ? m_hFont : mfc::MenuPainter::Font(); }

int CXTPPaintManager::ItemHeight(HDC dc) {
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  // The 8 extra pixels become space above and below the text, which is centred vertically when
  // drawn.
  return tm.tmHeight + 8;
}

void CXTPPaintManager::LayoutPopup(HDC dc, const std::vector<mfc::MenuItemView>& items, mfc::MenuPopupLayout* out) {
  RefreshMetrics();
  out->items.clear();
  const int h = ItemHeight(dc);
  int textW = 0, accelW = 0;
  for (const auto& it : items) {
    // Separators have no text to fit and do not widen the popup.
    if (!it.Selectable()) continue;
    textW = std::max(textW, static_cast<int>(Measure(dc, it.text).cx));
    accelW = std::max(accelW, static_cast<int>(Measure(dc, it.accel).cx));
  }
  // The first 2 are the frame's side lines and the last 24 the strip at the right where the
  // submenu arrow goes. A shortcut column is added only if some item has one: text 100 and
  // shortcut 50 give 206 plus the gutter.
  const int width = 2 + kGutterWidth + 6 + textW + (accelW ? 24 + accelW : 0) + 24;
  // Rows start below the 1 pixel frame, and the total height adds another for the bottom line. Two
  // rows of 21 span 1 to 22 and 22 to 43, in a popup 44 high.
  int y = 1;
  for (const auto& it : items) {
    const int ih = it.Selectable() ? h : kSeparatorHeight;
    // Separators get a rectangle too, which keeps the indices equal to those of the items.
    out->items.push_back(RECT{1, y, width - 1, y + ih});
    y += ih;
  }
  out->size = SIZE{width, y + 1};
}

void CXTPPaintManager::DrawPopup(HDC dc, const std::vector<mfc::MenuItemView>& items, const mfc::MenuPopupLayout& layout,
                                 int hot, int open) {
  RefreshMetrics();
  const RECT all{0, 0, layout.size.cx, layout.size.cy};
  Fill(dc, all, m_clrPopupFace);
  Fill(dc, RECT{1, 1, 1 + kGutterWidth, layout.size.cy - 1}, m_clrPopupGutter);
  HBRUSH frame = ::CreateSolidBrush(m_clrFrame);
  ::FrameRect(dc, &all, frame);
  ::DeleteObject(frame);
  ::SetBkMode(dc, TRANSPARENT);
  // Bounded by both lists, so a layout made for fewer items is not read past its end.
  for (std::size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
    const RECT& rc = layout.items[i];
    if (!items[i].Selectable()) {
      const int y = (rc.top + rc.bottom) / 2;
      Fill(dc, RECT{rc.left + kGutterWidth + 4, y, rc.right - 4, y + 1}, m_clrSeparator);
      continue;
    }
    DrawPopupItem(dc, items[i], rc, static_cast<int>(i) == hot || static_cast<int>(i) == open);
  }
}

void CXTPPaintManager::DrawPopupItem(HDC dc, const mfc::MenuItemView& item, const RECT& rc, bool hot) {
  if (hot) Fill(dc, RECT{rc.left + 1, rc.top, rc.right - 1, rc.bottom}, m_clrHighlight);
  // Disabled wins over hot for the text, though the row behind it is still highlighted.
  const COLORREF text = !item.Enabled() ? m_clrDisabledText : hot ? m_clrHighlightText : m_clrPopupText;
  ::SetTextColor(dc, text);
  const int cy = (rc.top + rc.bottom) / 2;
  if (item.flags & MF_CHECKED) {
    // A tick in the gutter.
    HPEN pen = ::CreatePen(PS_SOLID, 1, text);
    HGDIOBJ old = ::SelectObject(dc, pen);
    const int x = rc.left + kGutterWidth / 2 - 4;
    // The tick is drawn twice, the second time one pixel lower, to make the stroke thicker.
    for (int d = 0; d < 2; ++d) {
      ::MoveToEx(dc, x, cy - 1 + d, nullptr);
      ::LineTo(dc, x + 3, cy + 2 + d);
      ::LineTo(dc, x + 9, cy - 4 + d);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  // Starts after the gutter and stops before the arrow strip, using the same 6 and 24 that
  // LayoutPopup counted into the width.
  RECT tr{rc.left + kGutterWidth + 6, rc.top, rc.right - 24, rc.bottom};
  ::DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The shortcut shares the rectangle, aligned right. DT_NOPREFIX shows an '&' in it as a
  // character, whereas in the item text it marks the access key.
  if (!item.accel.empty())
    ::DrawText(dc, item.accel.c_str(), static_cast<int>(item.accel.size()), &tr,
               DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item.flags & MF_POPUP) {
    HBRUSH br = ::CreateSolidBrush(text);
    HPEN pen = ::CreatePen(PS_SOLID, 1, text);
    // The old brush and pen are kept so they can go back before the new ones are deleted; GDI
    // objects must not be deleted while selected.
    HGDIOBJ ob = ::SelectObject(dc, br), op = ::SelectObject(dc, pen);
    const int x = rc.right - 14;
    const POINT tri[3] = {{x, cy - 4}, {x, cy + 4}, {x + 4, cy}};
    ::Polygon(dc, tri, 3);
    ::SelectObject(dc, ob);
    ::SelectObject(dc, op);
    ::DeleteObject(br);
    ::DeleteObject(pen);
  }
}

// Items go in a single row from left to right and do not wrap; the unnamed width has no effect.
void CXTPPaintManager::LayoutBar(HDC dc, const std::vector<mfc::MenuItemView>& items, int, mfc::MenuBarLayout* out) {
  RefreshMetrics();
  out->items.clear();
  out->height = ItemHeight(dc);
  int x = 2;
  for (const auto& it : items) {
    const int w = static_cast<int>(Measure(dc, it.text).cx) + 2 * kBarItemPadding;
    out->items.push_back(RECT{x, 0, x + w, out->height});
    x += w;
  }
}

void CXTPPaintManager::DrawBar(HDC dc, const RECT& client, const std::vector<mfc::MenuItemView>& items,
                               const mfc::MenuBarLayout& layout, int hot, int open, UINT state) {
  RefreshMetrics();
  Fill(dc, client, m_clrMenuBarFace);
  ::SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
    RECT rc = layout.items[i];
    COLORREF text = m_clrMenuBarText;
    // The open item is tested first, so it keeps the pressed look with the pointer over it.
    if (static_cast<int>(i) == open) {
      Fill(dc, rc, m_clrPressed);
      text = m_clrPressedText;
    } else if (static_cast<int>(i) == hot) {
      Fill(dc, rc, m_clrHighlight);
      text = m_clrHighlightText;
    }
    if (!items[i].Enabled()) text = m_clrDisabledText;
    ::SetTextColor(dc, text);
    // The underlines of access keys stay hidden until the state has the active bit.
    const UINT prefix = (state & mfc::kMenuBarActive) ? 0 : DT_HIDEPREFIX;
    ::DrawText(dc, items[i].text.c_str(), static_cast<int>(items[i].text.size()), &rc,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
  }
}
