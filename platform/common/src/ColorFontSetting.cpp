// The built-in colour schemes and the setting that selects one.
//
// Each scheme is made from a seed (face, caption, window and accent colours
// and whether it is dark); the other colours are mixed from those, and every
// text colour is pushed away from its backgrounds until it reads well on
// each of them.
#include "common/ColorFontSetting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "common/CommControl.h"

namespace common {
namespace {

double Channel(int v) {
  double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(COLORREF c) {
  return 0.2126 * Channel(GetRValue(c)) + 0.7152 * Channel(GetGValue(c)) + 0.0722 * Channel(GetBValue(c));
}

COLORREF Mix(COLORREF a, COLORREF b, double t) {
  auto m = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
  return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

double MinContrast(COLORREF fg, std::initializer_list<COLORREF> bgs) {
  double m = 21.0;
  for (COLORREF bg : bgs) m = std::min(m, ContrastRatio(fg, bg));
  return m;
}

// fg moved towards black or white (whichever its backgrounds call for)
// until its contrast with each of them reaches `ratio`.
COLORREF Readable(COLORREF fg, std::initializer_list<COLORREF> bgs, double ratio) {
  double lum = 0;
  for (COLORREF bg : bgs) lum += Luminance(bg);
  lum /= static_cast<double>(bgs.size());
  const COLORREF end = lum > 0.2 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  for (int step = 0; step <= 20; ++step) {
    COLORREF c = Mix(fg, end, step / 20.0);
    if (MinContrast(c, bgs) >= ratio) return c;
  }
  return end;
}

struct Seed {
  const char* name;
  bool dark;
  COLORREF face, caption, window, accent;
};

// Scheme 0 is the light skin; 19 keeps the classic system look.
constexpr Seed kSeeds[kSchemeCount] = {
    {"Light", false, RGB(236, 240, 245), RGB(214, 224, 238), RGB(255, 255, 255), RGB(51, 122, 204)},
    {"Dark", true, RGB(45, 45, 48), RGB(30, 30, 32), RGB(24, 24, 26), RGB(0, 122, 204)},
    {"Navy", true, RGB(28, 40, 66), RGB(18, 28, 50), RGB(12, 20, 38), RGB(70, 130, 220)},
    {"Ocean", false, RGB(222, 236, 248), RGB(190, 216, 240), RGB(250, 252, 255), RGB(0, 110, 190)},
    {"Jade", true, RGB(24, 52, 44), RGB(16, 38, 32), RGB(10, 28, 24), RGB(40, 170, 120)},
    {"Mint", false, RGB(226, 244, 234), RGB(196, 230, 210), RGB(250, 255, 252), RGB(20, 140, 90)},
    {"Crimson", true, RGB(58, 24, 28), RGB(42, 14, 18), RGB(28, 10, 12), RGB(210, 60, 70)},
    {"Rose", false, RGB(248, 230, 234), RGB(238, 204, 212), RGB(255, 250, 251), RGB(190, 50, 80)},
    {"Amber", true, RGB(56, 40, 20), RGB(40, 28, 12), RGB(28, 20, 8), RGB(230, 150, 30)},
    {"Sand", false, RGB(242, 234, 216), RGB(226, 212, 182), RGB(255, 252, 244), RGB(170, 110, 30)},
    {"Violet", true, RGB(44, 30, 62), RGB(30, 20, 46), RGB(20, 12, 32), RGB(150, 100, 230)},
    {"Lavender", false, RGB(236, 230, 248), RGB(214, 202, 240), RGB(252, 250, 255), RGB(110, 70, 190)},
    {"Slate", true, RGB(50, 58, 68), RGB(36, 42, 50), RGB(26, 30, 36), RGB(100, 160, 200)},
    {"Silver", false, RGB(230, 230, 230), RGB(208, 208, 208), RGB(252, 252, 252), RGB(80, 80, 80)},
    {"Teal", true, RGB(20, 54, 58), RGB(12, 40, 44), RGB(8, 28, 30), RGB(30, 180, 180)},
    {"Sky", false, RGB(224, 242, 250), RGB(190, 228, 246), RGB(250, 254, 255), RGB(0, 140, 200)},
    {"Graphite", true, RGB(32, 32, 32), RGB(20, 20, 20), RGB(12, 12, 12), RGB(200, 160, 60)},
    {"Ivory", false, RGB(250, 247, 238), RGB(238, 232, 214), RGB(255, 255, 250), RGB(140, 100, 40)},
    {"Midnight", true, RGB(18, 22, 40), RGB(10, 12, 26), RGB(6, 8, 18), RGB(90, 110, 240)},
    {"Classic", false, RGB(212, 208, 200), RGB(166, 202, 240), RGB(255, 255, 255), RGB(10, 36, 106)},
};

ColorScheme Make(const Seed& s) {
  ColorScheme c{};
  c.name = s.name;
  c.dark = s.dark;
  COLORREF* k = c.colors;
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF t = s.dark ? RGB(236, 236, 236) : RGB(28, 28, 28);
  const COLORREF face = s.face, cap = s.caption, win = s.window, acc = s.accent;

  k[kClrFace] = face;
  k[kClrCaption] = cap;
  k[kClrCaptionInactive] = Mix(cap, face, 0.5);
  k[kClrWindowBk] = win;
  k[kClrPanel] = Mix(face, win, 0.5);
  k[kClrButtonBk] = Mix(face, t, 0.08);
  k[kClrHotBk] = Mix(acc, face, s.dark ? 0.55 : 0.75);
  k[kClrPressedBk] = Mix(acc, face, s.dark ? 0.4 : 0.55);
  k[kClrEditBk] = s.dark ? Mix(win, white, 0.05) : Mix(win, white, 0.5);
  k[kClrSelectBk] = s.dark ? Mix(acc, win, 0.35) : Mix(acc, RGB(0, 0, 0), 0.2);
  k[kClrHeaderBk] = Mix(face, t, 0.08);
  k[kClrMenuBarBk] = Mix(face, cap, 0.5);
  k[kClrMenuBk] = s.dark ? Mix(face, win, 0.4) : Mix(face, white, 0.6);
  k[kClrTipBk] = s.dark ? Mix(win, acc, 0.2) : RGB(255, 255, 225);
  k[kClrTabBk] = Mix(face, t, 0.05);
  k[kClrTabActiveBk] = win;

  k[kClrWindowText] = Readable(t, {win}, 7.0);
  k[kClrEditText] = Readable(t, {k[kClrEditBk]}, 7.0);
  k[kClrText] = Readable(t, {face, cap, k[kClrHotBk], k[kClrButtonBk], k[kClrPanel], k[kClrPressedBk]}, 4.5);
  k[kClrTextDim] = Readable(Mix(t, face, 0.25), {face, k[kClrHotBk], k[kClrPanel]}, 3.0);
  k[kClrSelectText] = Readable(Luminance(k[kClrSelectBk]) > 0.2 ? RGB(0, 0, 0) : white, {k[kClrSelectBk]}, 4.5);
  k[kClrHeaderText] = Readable(t, {k[kClrHeaderBk]}, 4.5);
  k[kClrMenuBarText] = Readable(t, {k[kClrMenuBarBk]}, 4.5);
  k[kClrHotText] = Readable(t, {k[kClrHotBk]}, 4.5);
  k[kClrMenuText] = Readable(t, {k[kClrMenuBk]}, 4.5);
  k[kClrTipText] = Readable(t, {k[kClrTipBk]}, 7.0);
  k[kClrTabText] = Readable(t, {k[kClrTabBk], k[kClrTabActiveBk]}, 4.5);
  k[kClrLight] = Readable(Mix(t, face, 0.45), {face}, 3.0);
  k[kClrLabel] = Readable(Mix(t, face, 0.3), {face, cap}, 3.0);
  k[kClrLink] = Readable(acc, {win}, 4.5);
  k[kClrPriceUp] = Readable(s.dark ? RGB(255, 72, 72) : RGB(220, 0, 0), {win}, 3.0);
  k[kClrPriceDown] = Readable(s.dark ? RGB(0, 210, 90) : RGB(0, 140, 50), {win}, 3.0);
  k[kClrPriceEqual] = k[kClrWindowText];

  k[kClrDisabledText] = Mix(t, face, 0.55);
  k[kClrEditBorder] = Mix(face, t, 0.35);
  k[kClrEditBorderHot] = acc;
  k[kClrGridLine] = Mix(win, t, 0.18);
  k[kClrScrollTrack] = Mix(face, win, 0.5);
  k[kClrScrollThumb] = Mix(face, t, 0.28);
  k[kClrScrollArrow] = Mix(face, t, 0.6);
  k[kClrCaptionLine] = Mix(cap, t, 0.3);
  k[kClrFrame] = Mix(cap, t, 0.35);
  k[kClrMenuSeparator] = Mix(k[kClrMenuBk], t, 0.25);
  return c;
}

struct Table {
  ColorScheme schemes[kSchemeCount];
  Table() {
    for (int i = 0; i < kSchemeCount; ++i) schemes[i] = Make(kSeeds[i]);
  }
};
const Table& Schemes() {
  static const Table table;
  return table;
}

struct FontSpec {
  int tenths;
  const char* face;
  LONG weight;
};
const FontSpec kFonts[kFontCount] = {
    {90, "宋体", FW_NORMAL},      {90, "宋体", FW_BOLD},       {80, "宋体", FW_NORMAL},
    {105, "微软雅黑", FW_NORMAL}, {90, "微软雅黑", FW_NORMAL}, {120, "微软雅黑", FW_BOLD},
};

}  // namespace

double ContrastRatio(COLORREF a, COLORREF b) {
  double la = Luminance(a) + 0.05, lb = Luminance(b) + 0.05;
  return la > lb ? la / lb : lb / la;
}

const ColorScheme& BuiltInScheme(int index) {
  if (index < 0 || index >= kSchemeCount) index = 0;
  return Schemes().schemes[index];
}

}  // namespace common

CColorFontSetting::CColorFontSetting(int scheme) {
  if (scheme < 0 || scheme >= common::kSchemeCount) scheme = 0;
  index_ = scheme;
  current_ = &common::BuiltInScheme(scheme);
}

CColorFontSetting::~CColorFontSetting() {
  // Users left holding this setting lose it quietly.
  std::vector<CCommSchemeUser*> users;
  users.swap(users_);
  for (CCommSchemeUser* u : users) u->m_pColorFontSetting = nullptr;
}

COLORREF CColorFontSetting::GetColor(int nIndex) const {
  if (nIndex < 0 || nIndex >= common::kColorCount) return RGB(0, 0, 0);
  return current_->colors[nIndex];
}

CFont* CColorFontSetting::GetFont(int nIndex) {
  if (nIndex < 0 || nIndex >= common::kFontCount) nIndex = 0;
  if (!fontMade_[nIndex]) {
    fontMade_[nIndex] = true;
    const common::FontSpec& f = common::kFonts[nIndex];
    LOGFONT lf{};
    lf.lfHeight = f.tenths;  // CreatePointFontIndirect reads tenths of a point here
    lf.lfWeight = f.weight;
    lf.lfCharSet = GB2312_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.face);
    fonts_[nIndex].CreatePointFontIndirect(&lf);
  }
  return &fonts_[nIndex];
}

BOOL CColorFontSetting::SetColorScheme(int nIndex) {
  if (nIndex < 0 || nIndex >= common::kSchemeCount) return FALSE;
  index_ = nIndex;
  current_ = &common::BuiltInScheme(nIndex);
  // A user's hook may add or remove users: walk a copy, skipping those gone.
  std::vector<CCommSchemeUser*> users = users_;
  for (CCommSchemeUser* u : users)
    if (HasUser(u)) u->OnColorSchemeChanged(this);
  return TRUE;
}

void CColorFontSetting::AddUser(CCommSchemeUser* user) {
  if (user && !HasUser(user)) users_.push_back(user);
}
void CColorFontSetting::RemoveUser(CCommSchemeUser* user) {
  users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}
bool CColorFontSetting::HasUser(const CCommSchemeUser* user) const {
  return std::find(users_.begin(), users_.end(), user) != users_.end();
}
