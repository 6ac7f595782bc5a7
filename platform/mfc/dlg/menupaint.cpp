// The classic menu look: popups with a raised frame, the highlight in the
// selection colours, grayed items embossed, check marks and sub-menu arrows;
// the bar with raised (hot) and sunken (open) items.
#include <algorithm>
#include <atomic>

#include "mfc/afxmenu.h"

namespace mfc {
namespace {

constexpr int kFrame = 3;       // raised edge (2) and a pixel of padding
constexpr int kSeparator = 8;   // height of a separator
// Kept free at the right of each selectable popup row, whether or not the row opens a sub-menu;
// accelerators end where it starts. LayoutPopup and DrawPopup must agree on it.
constexpr int kArrowColumn = 16;
constexpr int kAccelGap = 12;
constexpr int kBarPadding = 6;  // each side of a bar item's text

// Null stands for the classic painter. Being atomic, it can be swapped and read without a lock.
std::atomic<MenuPainter*> g_painter{nullptr};

// Both fonts are made on the first call and shared from then on, so callers must not delete them.
// The height of -12 asks for 12-pixel characters, which is 9 points at 96 dpi (9 * 96 / 72).
HFONT MenuFont(bool bold) {
  // The menu font of a Chinese desktop: 9-point 宋体.
  static HFONT normal = ::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  static HFONT heavy = ::CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  return bold ? heavy : normal;
}

int CheckColumn() { return ::GetSystemMetrics(SM_CXMENUCHECK) + 4; }

// With a null font the text is measured in whatever font the DC holds. DT_CALCRECT makes DrawText
// fill in the rectangle instead of drawing.
int TextWidth(HDC dc, const std::string& s, HFONT font) {
  if (s.empty()) return 0;
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  RECT r{0, 0, 0, 0};
  ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  if (old) ::SelectObject(dc, old);
  return r.right - r.left;
}

int ItemHeight(HDC dc) {
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  return tm.tmHeight + 6;
}

void Text(HDC dc, const std::string& s, RECT r, UINT format, COLORREF color, bool embossed) {
  ::SetBkMode(dc, TRANSPARENT);
  // The light copy, one pixel down and right, has to go first so that the text proper covers it
  // and leaves just the lit edge.
  if (embossed) {
    RECT o = r;
    ::OffsetRect(&o, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_3DHILIGHT));
    ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &o, format);
  }
  ::SetTextColor(dc, color);
  ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  ::MoveToEx(dc, x0, y0, nullptr);
  ::LineTo(dc, x1, y1);
}

// A check mark of 7 x 7 pixels, three pixels thick, its corner at (x, y + 4).
void CheckMark(HDC dc, int x, int y, COLORREF color) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  // The old pen is kept because it must go back into the DC before the new one is deleted.
  HGDIOBJ old = ::SelectObject(dc, pen);
  for (int t = 0; t < 3; ++t) {
    Line(dc, x, y + 2 + t, x + 2, y + 4 + t);
    // LineTo leaves out its end point: the short stroke covers columns x and x + 1, this one x + 2
    // to x + 6, so seven columns join without a gap.
    Line(dc, x + 2, y + 4 + t, x + 7, y - 1 + t);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// A right-pointing triangle 4 pixels wide, 7 high, its tip at (x + 3, cy).
void Arrow(HDC dc, int x, int cy, COLORREF color) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  // The columns shrink from 7 pixels (i = 0, cy - 3 to cy + 3) to a single one at cy (i = 3).
  for (int i = 0; i < 4; ++i) Line(dc, x + i, cy - 3 + i, x + i, cy + 4 - i);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

}  // namespace

// The layout and draw methods don't select this font themselves; items without MF_DEFAULT use the
// font already in the DC, so the caller selects it first.
HFONT MenuPainter::Font() { return MenuFont(false); }

// Measures the widest text and the widest accelerator separately, then stacks the rows. With a
// check column of 19, text 80 and accelerators 40, the width is 3 + 19 + 80 + 12 + 40 + 16 + 3 =
// 173.
void MenuPainter::LayoutPopup(HDC dc, const std::vector<MenuItemView>& items, MenuPopupLayout* out) {
  int textW = 0, accelW = 0;
  for (const MenuItemView& it : items) {
    if (!it.Selectable()) continue;
    HFONT f = (it.flags & MF_DEFAULT) ? MenuFont(true) : nullptr;
    textW = std::max(textW, TextWidth(dc, it.text, f));
    accelW = std::max(accelW, TextWidth(dc, it.accel, f));
  }
  const int h = ItemHeight(dc);
  const int width =
      kFrame + CheckColumn() + textW + (accelW ? kAccelGap + accelW : 0) + kArrowColumn + kFrame;
  out->items.clear();
  int y = kFrame;
  for (const MenuItemView& it : items) {
    // Separators get a rectangle too, so an index means the same item in both lists; DrawPopup
    // relies on that.
    const int ih = it.Selectable() ? h : kSeparator;
    out->items.push_back(RECT{kFrame, y, width - kFrame, y + ih});
    y += ih;
  }
  out->size = SIZE{width, y + kFrame};
}

void MenuPainter::DrawPopup(HDC dc, const std::vector<MenuItemView>& items, const MenuPopupLayout& layout, int hot,
                            int open) {
  RECT all{0, 0, layout.size.cx, layout.size.cy};
  ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_MENU));
  ::DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  // Found again by the rule of LayoutPopup, because all accelerators start at one common x. In the
  // 173-pixel example that is 170 - 16 - 40 = 114, 12 pixels past the text's end at 102.
  int accelW = 0;
  for (const MenuItemView& it : items)
    if (it.Selectable()) accelW = std::max(accelW, TextWidth(dc, it.accel, (it.flags & MF_DEFAULT) ? MenuFont(true) : nullptr));
  for (std::size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
    const MenuItemView& it = items[i];
    RECT r = layout.items[i];
    if (!it.Selectable()) {
      RECT s{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      ::DrawEdge(dc, &s, EDGE_ETCHED, BF_TOP);
      continue;
    }
    const bool lit = static_cast<int>(i) == hot || static_cast<int>(i) == open;
    if (lit) ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    const bool enabled = it.Enabled();
    const COLORREF color = !enabled ? ::GetSysColor(COLOR_GRAYTEXT)
                                    : ::GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    // A grayed item under the highlight is drawn flat; the light edge is for the plain menu
    // background.
    const bool embossed = !enabled && !lit;
    HGDIOBJ oldFont = (it.flags & MF_DEFAULT) ? ::SelectObject(dc, MenuFont(true)) : nullptr;
    RECT tr{r.left + CheckColumn(), r.top, r.right - kArrowColumn, r.bottom};
    Text(dc, it.text, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT, color, embossed);
    if (!it.accel.empty()) {
      RECT ar{r.right - kArrowColumn - accelW, r.top, r.right - kArrowColumn, r.bottom};
      Text(dc, it.accel, ar, DT_SINGLELINE | DT_VCENTER | DT_LEFT, color, embossed);
    }
    if (oldFont) ::SelectObject(dc, oldFont);
    const int cy = (r.top + r.bottom) / 2;
    if (it.flags & MF_CHECKED) CheckMark(dc, r.left + (CheckColumn() - 7) / 2, cy - 4, color);
    if (it.flags & MF_POPUP) Arrow(dc, r.right - kArrowColumn / 2 - 2, cy, color);
  }
}

// Places the items in a single row without wrapping. A text 30 pixels wide gets 30 + 2 * 6 = 42;
// an item that can't be selected becomes a 6-pixel gap.
void MenuPainter::LayoutBar(HDC dc, const std::vector<MenuItemView>& items, int, MenuBarLayout* out) {
  const int h = std::max(::GetSystemMetrics(SM_CYMENU), ItemHeight(dc) + 1);
  out->height = h;
  out->items.clear();
  int x = 0;
  for (const MenuItemView& it : items) {
    const int w = it.Selectable() ? TextWidth(dc, it.text, nullptr) + 2 * kBarPadding : kBarPadding;
    out->items.push_back(RECT{x, 0, x + w, h});
    x += w;
  }
}

void MenuPainter::DrawBar(HDC dc, const RECT& client, const std::vector<MenuItemView>& items,
                          const MenuBarLayout& layout, int hot, int open, UINT) {
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_MENU));
  for (std::size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
    const MenuItemView& it = items[i];
    if (!it.Selectable()) continue;
    RECT r = layout.items[i];
    RECT tr = r;
    // Open is tested before hot, so an item that is both looks sunken, with its text moved by a
    // pixel.
    if (static_cast<int>(i) == open) {
      ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      ::OffsetRect(&tr, 1, 1);
    } else if (static_cast<int>(i) == hot) {
      ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    }
    const bool enabled = it.Enabled();
    Text(dc, it.text, tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
         ::GetSysColor(enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT), !enabled);
  }
}

MenuPainter* ClassicMenuPainter() {
  static MenuPainter* classic = new MenuPainter;
  return classic;
}

// Hands back the previous painter, null if none was set, and deletes nothing. Passing null brings
// the classic painter back.
MenuPainter* SetMenuPainter(MenuPainter* painter) { return g_painter.exchange(painter); }

MenuPainter* CurrentMenuPainter() {
  MenuPainter* p = g_painter.load();
  return p ? p : ClassicMenuPainter();
}

}  // namespace mfc
