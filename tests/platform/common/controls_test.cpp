// zelv-sanitize: asan
// The skinned controls: fields and borders in the scheme (pixel probes),
// a scheme switch repainting them, a subclass's colour answer, the masked
// edit's input rules, and the tree's item under the cursor.
#include "common/CommControls.h"
#include "common_test_util.h"

using namespace commontest;
using namespace common;

namespace {

class CommControlsTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    parent_.DestroyWindow();
    CommonTest::TearDown();
  }
  // A pixel of the parent's surface (the controls draw into it).
  COLORREF At(int x, int y) { return Pixel(parent_.GetSafeHwnd(), x, y); }
  CColorFontSetting cfs_{0};
  CWnd parent_;
};

TEST_F(CommControlsTest, EditFieldAndBorderFollowTheScheme) {
  CCommEdit edit(&cfs_);
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 110, 32), &parent_, 100));
  mt::Pump();
  EXPECT_EQ(At(60, 25), cfs_.GetColor(kClrEditBk));
  EXPECT_EQ(At(10, 20), cfs_.GetColor(kClrEditBorder));
  Snapshot(parent_.GetSafeHwnd(), "edit_light");
  // Hovered: the hot border.
  mt::MouseMove(60, 20);
  mt::Pump();
  EXPECT_EQ(At(10, 20), cfs_.GetColor(kClrEditBorderHot));
  mt::MouseMove(200, 150);
  mt::Pump();
  EXPECT_EQ(At(10, 20), cfs_.GetColor(kClrEditBorder));
  // Another scheme repaints it.
  cfs_.SetColorScheme(1);
  mt::Pump();
  EXPECT_EQ(At(60, 25), BuiltInScheme(1).colors[kClrEditBk]);
  EXPECT_EQ(At(10, 20), BuiltInScheme(1).colors[kClrEditBorder]);
  Snapshot(parent_.GetSafeHwnd(), "edit_dark");
  // Read-only fields take the face.
  edit.SetReadOnly(TRUE);
  edit.Invalidate();
  mt::Pump();
  EXPECT_EQ(At(60, 25), cfs_.GetColor(kClrFace));
}

// A subclass with a colour answer of its own, as coloured edits have.
class CRedEdit : public CCommEdit {
 public:
  CBrush red{RGB(255, 0, 0)};
  HBRUSH CtlColor(CDC* pDC, UINT) override {
    pDC->SetBkColor(RGB(255, 0, 0));
    return red;
  }
};

TEST_F(CommControlsTest, ASubclassAnswersItsOwnColours) {
  CRedEdit edit;
  edit.SetColorFontSeting(&cfs_);
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent_, 100));
  mt::Pump();
  EXPECT_EQ(At(60, 20), RGB(255, 0, 0));
  // Without a scheme the base lets the parent answer: the system colours.
  CCommEdit plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 70), &parent_, 101));
  mt::Pump();
  EXPECT_EQ(At(60, 60), ::GetSysColor(COLOR_WINDOW));
}

TEST_F(CommControlsTest, ComboFieldAndButtonInTheScheme) {
  CCommComboBox combo(&cfs_);
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 150, 120), &parent_, 200));
  combo.AddString("上海");
  combo.AddString("大连");
  mt::Pump();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(combo.GetComboBoxInfo(&info));
  const CRect button = info.rcButton;
  ASSERT_FALSE(button.IsRectEmpty());
  CRect field = info.rcItem;
  EXPECT_EQ(At(10 + field.left + 2, 10 + field.top + 2), cfs_.GetColor(kClrEditBk));
  EXPECT_EQ(At(10 + button.left + 1, 10 + button.top + 1), cfs_.GetColor(kClrButtonBk));
  EXPECT_EQ(At(10, 12), cfs_.GetColor(kClrEditBorder));
  Snapshot(parent_.GetSafeHwnd(), "combo_light");
  cfs_.SetColorScheme(4);
  mt::Pump();
  EXPECT_EQ(At(10 + button.left + 1, 10 + button.top + 1), BuiltInScheme(4).colors[kClrButtonBk]);
}

struct MaskCase {
  const char* typed;  // characters sent one by one; '\b' is Backspace
  const char* text;
  int beeps;
};

TEST_F(CommControlsTest, MaskedEditInput) {
  const MaskCase cases[] = {
      {"1234", "12:34", 0},
      {"12a3", "12:3_", 1},   // a letter where a digit goes
      {"123\b", "12:__", 0},  // Backspace skips back over the literal
      {"9", "9_:__", 0},
      {"12345", "12:34", 1},  // no room for a fifth digit
  };
  for (const MaskCase& c : cases) {
    CXTPMaskEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent_, 300));
    ASSERT_TRUE(edit.SetEditMask("00:00", "__:__"));
    edit.SetFocus();
    edit.SetSel(0, 0);
    mfc::ResetBeeps();
    for (const char* p = c.typed; *p; ++p) mt::Char(static_cast<unsigned char>(*p));
    mt::Pump();
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text.str(), c.text) << c.typed;
    EXPECT_EQ(mfc::BeepCount(), c.beeps) << c.typed;
    edit.DestroyWindow();
  }
  // Delete puts the prompt back without moving the rest.
  CXTPMaskEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent_, 300));
  edit.SetEditMask("00:00", "__:__", "12:34");
  edit.SetFocus();
  edit.SetSel(1, 1);
  mt::Key(VK_DELETE);
  mt::Pump();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text.str(), "1_:34");
  EXPECT_EQ(edit.GetMaskedText().str(), "1 34");
  EXPECT_FALSE(edit.SetEditMask("00", "___"));
  // A default with a double-byte character gives way to the literal.
  EXPECT_TRUE(edit.SetEditMask("&&:00", "__:__", "期:12"));
  edit.GetWindowText(text);
  EXPECT_EQ(text.str(), "__:__");
}

TEST_F(CommControlsTest, WithoutAMaskTheEditTakesEverything) {
  CXTPMaskEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 110, 30), &parent_, 300));
  edit.SetFocus();
  for (char ch : std::string("ab1")) mt::Char(static_cast<unsigned char>(ch));
  mt::Compose("期货");
  mt::Pump();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text.str(), "ab1期货");
}

TEST_F(CommControlsTest, TreeItemUnderTheCursorAndItsColours) {
  CCommTreeCtrl tree(&cfs_);
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(10, 10, 210, 190), &parent_, 400));
  HTREEITEM root = tree.InsertItem("策略");
  HTREEITEM leaf = tree.InsertItem("均线", root);
  tree.Expand(root, TVE_EXPAND);
  EXPECT_EQ(tree.GetBkColor(), cfs_.GetColor(kClrWindowBk));
  CRect r;
  ASSERT_TRUE(tree.GetItemRect(leaf, &r, TRUE));
  CPoint screen = r.CenterPoint();
  tree.ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  CPoint pt;
  EXPECT_EQ(tree.OnRClick(&pt), leaf);
  EXPECT_EQ(pt, r.CenterPoint());
  ::SetCursorPos(screen.x, 10 + 185);
  EXPECT_EQ(tree.OnRClick(nullptr), nullptr);
  cfs_.SetColorScheme(2);
  EXPECT_EQ(tree.GetBkColor(), BuiltInScheme(2).colors[kClrWindowBk]);
}

TEST_F(CommControlsTest, ListTakesTheSchemeColours) {
  CCommListCtrl list;
  list.SetColorFontSeting(&cfs_);
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 210, 190), &parent_, 500));
  EXPECT_EQ(list.GetBkColor(), cfs_.GetColor(kClrWindowBk));
  EXPECT_EQ(list.GetTextColor(), cfs_.GetColor(kClrWindowText));
  cfs_.SetColorScheme(3);
  EXPECT_EQ(list.GetTextColor(), BuiltInScheme(3).colors[kClrWindowText]);
}

TEST_F(CommControlsTest, SpinButtonsInTheScheme) {
  CCommSpinButtonCtrl spin(&cfs_);
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 27, 50), &parent_, 600));
  mt::Pump();
  EXPECT_EQ(At(12, 12), cfs_.GetColor(kClrButtonBk));
  mt::MouseMove(13, 45);
  mt::MouseDown(mt::Button::kLeft, 13, 45);
  mt::Pump();
  EXPECT_EQ(At(12, 47), cfs_.GetColor(kClrPressedBk));
  EXPECT_EQ(At(12, 12), cfs_.GetColor(kClrButtonBk));
  mt::MouseUp(mt::Button::kLeft, 13, 45);
  mt::Pump();
  EXPECT_EQ(At(12, 47), cfs_.GetColor(kClrButtonBk));
}

}  // namespace
