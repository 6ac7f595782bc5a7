// The colour and font scheme of the skinned controls: twenty colour schemes
// of 43 colours each and six fonts, read by index. Every skinned window
// takes its colours from the setting when it paints, so switching the
// scheme and repainting recolours it; users that keep colours of their own
// (CCommControl, CCommTheme) are told of the switch as well.
//
// Scheme 0 is a light skin, 19 the classic system colours; the rest are
// light and dark skins of various hues. In every scheme the text colours
// are readable on the backgrounds they are drawn on (see the index list).
#pragma once
#include <vector>

#include "mfc/afxwin.h"

class CCommSchemeUser;

namespace common {

// What each colour index is for. Text colours name their backgrounds.
enum ColorIndex : int {
  kClrWindowBk = 0,        // client area of lists, trees and panes
  kClrWindowText = 1,      // text on kClrWindowBk
  kClrEditBk = 2,          // field of an edit or combo box
  kClrEditText = 3,        // text on kClrEditBk
  kClrEditBorder = 4,      // border of a field
  kClrEditBorderHot = 5,   // border of a hovered or focused field
  kClrSelectBk = 6,        // selected row or text
  kClrSelectText = 7,      // text on kClrSelectBk
  kClrGridLine = 8,        // lines between cells
  kClrHeaderBk = 9,        // column headers
  kClrHeaderText = 10,     // text on kClrHeaderBk
  kClrScrollTrack = 11,    // scroll-bar track
  kClrScrollThumb = 12,    // scroll-bar thumb
  kClrScrollArrow = 13,    // scroll-bar arrow buttons
  kClrText = 14,           // text on the face, caption, buttons and hot items
  kClrTextDim = 15,        // secondary text on the face and hot items
  kClrFace = 16,           // dialog face, frame strips
  kClrCaption = 17,        // caption band and its buttons
  kClrCaptionInactive = 18,
  kClrCaptionLine = 19,    // separators drawn on the caption
  kClrMenuBarBk = 20,
  kClrMenuBarText = 21,
  kClrMenuBk = 22,         // popup menus
  kClrHotBk = 23,          // hovered buttons and menu items
  kClrHotText = 24,        // text on kClrHotBk (menus)
  kClrButtonBk = 25,       // buttons and cells at rest
  kClrPressedBk = 26,      // pressed buttons
  kClrLight = 27,          // light lines and quiet text on the face
  kClrDisabledText = 28,
  kClrFrame = 29,          // outer frames, popup frames, button grid lines
  kClrPanel = 30,          // panel background beside the face
  kClrMenuText = 31,       // text on kClrMenuBk
  kClrMenuSeparator = 32,
  kClrTipBk = 33,
  kClrTipText = 34,
  kClrTabBk = 35,
  kClrTabActiveBk = 36,
  kClrTabText = 37,
  kClrPriceUp = 38,        // on kClrWindowBk
  kClrPriceDown = 39,
  kClrPriceEqual = 40,
  kClrLink = 41,           // on kClrWindowBk
  kClrLabel = 42,          // labels on the face and the caption
  kColorCount = 43
};

enum FontIndex : int {
  kFontNormal = 0,   // 9-point Song
  kFontBold = 1,     // 9-point Song, bold
  kFontSmall = 2,    // 8-point Song
  kFontLarge = 3,    // 10.5-point YaHei
  kFontCaption = 4,  // 9-point YaHei: captions and buttons
  kFontTitle = 5,    // 12-point YaHei, bold
  kFontCount = 6
};

inline constexpr int kSchemeCount = 20;

struct ColorScheme {
  const char* name;  // ASCII
  bool dark;         // light text on dark backgrounds
  COLORREF colors[kColorCount];
};

// The built-in scheme of that index (0 for one out of range).
const ColorScheme& BuiltInScheme(int index);

// WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(COLORREF a, COLORREF b);

}  // namespace common

class CColorFontSetting {
 public:
  explicit CColorFontSetting(int scheme = 0);
  virtual ~CColorFontSetting();
  CColorFontSetting(const CColorFontSetting&) = delete;
  CColorFontSetting& operator=(const CColorFontSetting&) = delete;

  // Colour nIndex of the current scheme; black for an index outside 0-42.
  COLORREF GetColor(int nIndex) const;
  // Font nIndex (font 0 for an index outside 0-5). The objects live as long
  // as the setting and stay the same when the scheme changes.
  CFont* GetFont(int nIndex);
  const common::ColorScheme* GetCurrentScheme() const { return current_; }
  int GetSchemeIndex() const { return index_; }
  static int GetSchemeCount() { return common::kSchemeCount; }
  // Selects a scheme; FALSE (nothing changes) for an index out of range.
  // Every registered user is told, also when the index is the current one.
  virtual BOOL SetColorScheme(int nIndex);

  // Users that hold this setting (CCommControl, CCommTheme register
  // themselves; nobody else needs these).
  void AddUser(CCommSchemeUser* user);
  void RemoveUser(CCommSchemeUser* user);
  bool HasUser(const CCommSchemeUser* user) const;

 private:
  int index_ = 0;
  const common::ColorScheme* current_ = nullptr;
  CFont fonts_[common::kFontCount];
  bool fontMade_[common::kFontCount] = {};
  std::vector<CCommSchemeUser*> users_;
};
