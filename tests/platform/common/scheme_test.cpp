// zelv-sanitize: asan
// The colour schemes: readable text in every scheme, the index rules, the
// fonts, and the users that hear of a switch.
#include <set>

#include "common/ColorFontSetting.h"
#include "common/CommControl.h"
#include "common_test_util.h"

using namespace common;

namespace {

// Checks the built-in scheme tables directly, then the setting object that serves colours and
// fonts from them, then the link between a setting and its users. The table tests walk all schemes
// and compare contrast ratios and uniqueness. The user tests register small recording controls,
// switch the scheme and look at which of them were told. They also destroy users and settings in
// either order, since each side must let go of the other when it dies.
struct Pair {
  // Indexes into a scheme's colors array, not colour values.
  int text, back;
  // The lowest contrast accepted. Window, edit and tip text need 7.0; dimmed, light, label and
  // price colours get by with 3.0; the other pairs need 4.5.
  double ratio;
};
// Each text colour on each background the controls draw it on.
const Pair kPairs[] = {
    {kClrWindowText, kClrWindowBk, 7.0}, {kClrEditText, kClrEditBk, 7.0},     {kClrSelectText, kClrSelectBk, 4.5},
    {kClrHeaderText, kClrHeaderBk, 4.5}, {kClrText, kClrFace, 4.5},           {kClrText, kClrCaption, 4.5},
    {kClrText, kClrHotBk, 4.5},          {kClrText, kClrButtonBk, 4.5},       {kClrText, kClrPanel, 4.5},
    {kClrText, kClrPressedBk, 4.5},      {kClrTextDim, kClrFace, 3.0},        {kClrTextDim, kClrHotBk, 3.0},
    {kClrMenuBarText, kClrMenuBarBk, 4.5}, {kClrMenuText, kClrMenuBk, 4.5},   {kClrHotText, kClrHotBk, 4.5},
    {kClrTipText, kClrTipBk, 7.0},       {kClrTabText, kClrTabBk, 4.5},       {kClrTabText, kClrTabActiveBk, 4.5},
    {kClrLight, kClrFace, 3.0},          {kClrLabel, kClrFace, 3.0},          {kClrLabel, kClrCaption, 3.0},
    {kClrLink, kClrWindowBk, 4.5},       {kClrPriceUp, kClrWindowBk, 3.0},    {kClrPriceDown, kClrWindowBk, 3.0},
};

TEST(CommColorScheme, EveryTextReadsOnItsBackgroundsInEveryScheme) {
  for (int s = 0; s < kSchemeCount; ++s) {
    const ColorScheme& sc = BuiltInScheme(s);
    for (const Pair& p : kPairs)
      EXPECT_GE(ContrastRatio(sc.colors[p.text], sc.colors[p.back]), p.ratio)
          << sc.name << ": colour " << p.text << " on " << p.back;
  }
}

TEST(CommColorScheme, SchemesAreDistinctAndTheFirstIsLight) {
  std::set<COLORREF> faces;
  std::set<std::string> names;
  for (int s = 0; s < kSchemeCount; ++s) {
    faces.insert(BuiltInScheme(s).colors[kClrFace]);
    names.insert(BuiltInScheme(s).name);
  }
  // A set drops duplicates, so its size equals the scheme count only if no two schemes share a
  // face colour; the names work the same way.
  EXPECT_EQ(faces.size(), static_cast<size_t>(kSchemeCount));
  EXPECT_EQ(names.size(), static_cast<size_t>(kSchemeCount));
  EXPECT_FALSE(BuiltInScheme(0).dark);
  // Contrast against black runs from 1 to 21, so more than 15 means a face close to white.
  EXPECT_GT(ContrastRatio(BuiltInScheme(0).colors[kClrFace], RGB(0, 0, 0)), 15.0);
}

TEST(CommColorFontSetting, IndexesOutOfRange) {
  CColorFontSetting cfs;
  EXPECT_EQ(cfs.GetSchemeIndex(), 0);
  EXPECT_EQ(cfs.GetColor(16), BuiltInScheme(0).colors[16]);
  EXPECT_EQ(cfs.GetColor(-1), RGB(0, 0, 0));
  // 42 is the last index that answers from the scheme, as checked below; 43 and negative indexes
  // give black.
  EXPECT_EQ(cfs.GetColor(43), RGB(0, 0, 0));
  EXPECT_FALSE(cfs.SetColorScheme(20));
  EXPECT_FALSE(cfs.SetColorScheme(-1));
  // A refused switch leaves the current scheme in place.
  EXPECT_EQ(cfs.GetSchemeIndex(), 0);
  EXPECT_TRUE(cfs.SetColorScheme(19));
  EXPECT_EQ(cfs.GetSchemeIndex(), 19);
  EXPECT_STREQ(cfs.GetCurrentScheme()->name, "Classic");
  EXPECT_EQ(cfs.GetColor(42), BuiltInScheme(19).colors[42]);
  // The constructor has no result to refuse with, so a bad index falls back to scheme 0.
  CColorFontSetting bad(99);
  EXPECT_EQ(bad.GetSchemeIndex(), 0);
}

TEST(CommColorFontSetting, FontsStayThroughSwitches) {
  CColorFontSetting cfs;
  CFont* f0 = cfs.GetFont(0);
  CFont* f4 = cfs.GetFont(4);
  ASSERT_NE(f0->GetSafeHandle(), nullptr);
  ASSERT_NE(f4->GetSafeHandle(), nullptr);
  EXPECT_NE(f0, f4);
  // Font indexes out of range, on either side, give font 0 instead of null.
  EXPECT_EQ(cfs.GetFont(6), f0);
  EXPECT_EQ(cfs.GetFont(-3), f0);
  LOGFONT lf{};
  f0->GetLogFont(&lf);
  // Negative because lfHeight then means character height: 9 * 96 / 72 = 12.
  EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 dots per inch
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  cfs.GetFont(1)->GetLogFont(&lf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  cfs.SetColorScheme(3);
  // Callers may keep the pointer across a switch, so the font object must not be replaced.
  EXPECT_EQ(cfs.GetFont(0), f0);
  EXPECT_EQ(cfs.GetFont(0)->GetSafeHandle(), f0->GetSafeHandle());
}

// A user that keeps a colour of the scheme, as skinned controls do.
class Keeper : public CCommControl {
 public:
  COLORREF face = CLR_INVALID;
  int calls = 0;
  Keeper* also = nullptr;  // given the scheme from inside the hook
  void OnSetColorFontSeting(CColorFontSetting* p) override {
    // The base call does the registering, which is why calling this hook directly is enough for b
    // in the test below.
    CCommControl::OnSetColorFontSeting(p);
    ++calls;
    face = p ? p->GetColor(kClrFace) : CLR_INVALID;
    if (also) also->SetColorFontSeting(p);
  }
};

TEST(CommColorFontSetting, UsersFollowASwitch) {
  CColorFontSetting cfs;
  Keeper a, b, c;
  a.also = &c;  // registers a user while the setting walks its users
  a.SetColorFontSeting(&cfs);
  b.OnSetColorFontSeting(&cfs);  // the hook alone registers too
  EXPECT_EQ(a.face, BuiltInScheme(0).colors[kClrFace]);
  {
    // Gone before the switch. If its destructor did not unregister it, SetColorScheme would call
    // into a dead object.
    Keeper gone;
    gone.SetColorFontSeting(&cfs);
  }
  cfs.SetColorScheme(5);
  for (Keeper* k : {&a, &b, &c}) EXPECT_EQ(k->face, BuiltInScheme(5).colors[kClrFace]);
  // Moving to another setting leaves the first.
  CColorFontSetting other(7);
  b.SetColorFontSeting(&other);
  // Taken after the move, which itself calls the hook, so only a stray call from the old setting
  // can change it.
  const int before = b.calls;
  cfs.SetColorScheme(6);
  EXPECT_EQ(b.calls, before);
  EXPECT_EQ(b.face, BuiltInScheme(7).colors[kClrFace]);
}

TEST(CommColorFontSetting, ASettingGoneFirstLeavesItsUsersWithout) {
  Keeper k;
  {
    CColorFontSetting cfs;
    k.SetColorFontSeting(&cfs);
    EXPECT_EQ(k.GetColorFontSeting(), &cfs);
  }
  // The setting clears its users' pointers when it dies, so they fall back to the caller's colour
  // and to no font.
  EXPECT_EQ(k.GetColorFontSeting(), nullptr);
  EXPECT_EQ(k.SchemeColor(kClrFace, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(k.SchemeFont(0), nullptr);
}

}  // namespace
