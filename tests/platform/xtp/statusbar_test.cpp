// zelv-sanitize: asan
// Toolkit status bar: panes added at places and removed by id in step with
// the core bar's own pane calls, hidden panes taking no room, stretching
// panes sharing the rest, colours and alignment on screen, button panes
// reaching the owner, and pane tips shown while the pointer rests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxctl_scroll.h"
#include "mfc/afxwin.h"
#include "mfc/resource.h"
#include "mfc/testing.h"
#include "xtp/XTPStatusBar.h"

namespace mt = mfc::testing;

namespace {

class CSite : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    commands.emplace_back(LOWORD(w), HIWORD(w));
    return TRUE;
  }
};

class XtpStatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    mod_ = mfc::CreateResourceModule("xtp_statusbar_test");
    mfc::AddStringResource(mod_, 59001, "就绪");
    mfc::AddStringResource(mod_, 59002, "已连接");
    mfc::AddStringResource(mod_, 59003, "12:00:00");
    ASSERT_TRUE(site_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 50, 50, 600, 200, nullptr, nullptr));
    ASSERT_TRUE(bar_.Create(&site_, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
  }
  void TearDown() override {
    bar_.DestroyWindow();
    site_.DestroyWindow();
    mfc::DestroyResourceModule(mod_);
    mt::ResetThread();
  }
  CRect Item(int i) {
    CRect r;
    bar_.GetItemRect(i, &r);
    return r;
  }
  std::vector<UINT> Ids() {
    std::vector<UINT> v;
    for (int i = 0; i < bar_.GetPaneCount(); ++i) v.push_back(bar_.GetPane(i)->GetID());
    return v;
  }
  mt::VirtualClock clock_;
  HINSTANCE mod_ = nullptr;
  CSite site_;
  CXTPStatusBar bar_;
};

TEST_F(XtpStatusBarTest, PanesAddedAndRemovedByIdStayInStepWithTheCoreBar) {
  const UINT ids[] = {ID_SEPARATOR, 59003};
  ASSERT_TRUE(bar_.SetIndicators(ids, 2));
  ASSERT_EQ(bar_.GetPaneCount(), 2);
  struct Step {
    const char* name;
    UINT id;
    int index;  // AddIndicator's index; -2 removes
    bool ok;
    std::vector<UINT> after;
  } steps[] = {
      {"at the end", 59001, -1, true, {0, 59003, 59001}},
      {"in the middle", 59002, 1, true, {0, 59002, 59003, 59001}},
      {"an id taken", 59002, 0, false, {0, 59002, 59003, 59001}},
      {"past the end goes last", 59100, 99, true, {0, 59002, 59003, 59001, 59100}},
      {"removed", 59003, -2, true, {0, 59002, 59001, 59100}},
      {"removed twice", 59003, -2, false, {0, 59002, 59001, 59100}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const bool ok = s.index == -2 ? bar_.RemoveIndicator(s.id) : bar_.AddIndicator(s.id, s.index) != nullptr;
    EXPECT_EQ(ok, s.ok);
    EXPECT_EQ(Ids(), s.after);
    for (std::size_t i = 0; i < s.after.size(); ++i) {
      EXPECT_EQ(bar_.CommandToIndex(s.after[i]), static_cast<int>(i));
      EXPECT_EQ(bar_.FindPane(s.after[i])->GetIndex(), static_cast<int>(i));
    }
  }
  // A pane's text is its string; the core bar's calls and the pane agree.
  CXTPStatusBarPane* p = bar_.FindPane(59002);
  EXPECT_EQ(p->GetText().str(), "已连接");
  EXPECT_EQ(p->GetWidth(), bar_.TextWidth("已连接"));
  bar_.SetPaneText(bar_.CommandToIndex(59002), "断开");
  EXPECT_EQ(p->GetText().str(), "断开");
  p->SetText("重连中");
  EXPECT_EQ(bar_.GetPaneText(1).str(), "重连中");
  EXPECT_EQ(bar_.FindPane(59100)->GetText().str(), "");  // no string: empty
  // The core bar's own SetIndicators is followed too.
  bar_.CStatusBar::SetIndicators(ids, 1);
  EXPECT_EQ(bar_.GetPaneCount(), 1);
  EXPECT_NE(bar_.GetPane(0), nullptr);
  EXPECT_EQ(bar_.GetPane(1), nullptr);
  bar_.RemoveAll();
  EXPECT_EQ(bar_.GetPaneCount(), 0);
}

TEST_F(XtpStatusBarTest, HiddenPanesTakeNoRoomAndStretchingPanesShareTheRest) {
  const UINT ids[] = {ID_SEPARATOR, 59001, 59002, 59003};
  ASSERT_TRUE(bar_.SetIndicators(ids, 4));
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  for (int i = 1; i < 4; ++i) bar_.GetPane(i)->SetWidth(60);
  CRect client;
  bar_.GetClientRect(&client);
  const int gap = bar_.m_cxDefaultGap, w = 60 + 2 * CXTPStatusBar::kInset;
  const CRect last = Item(3);
  EXPECT_EQ(Item(2).right + gap, last.left);
  EXPECT_EQ(Item(1).right + gap, Item(2).left);
  EXPECT_EQ(last.Width(), w);
  const int stretch = Item(0).Width();
  // Hiding pane 2 gives its room and gap to the stretching pane.
  bar_.GetPane(2)->SetVisible(FALSE);
  EXPECT_TRUE(Item(2).IsRectEmpty());
  EXPECT_EQ(Item(0).Width(), stretch + w + gap);
  EXPECT_EQ(Item(1).right + gap, Item(3).left);
  EXPECT_EQ(bar_.HitTest(Item(3).CenterPoint()), 3);
  // Two stretching panes share.
  bar_.GetPane(1)->SetStyle(SBPS_STRETCH);
  EXPECT_LE(std::abs(Item(0).Width() - Item(1).Width()), 1);
  bar_.GetPane(2)->SetVisible(TRUE);
  EXPECT_EQ(Item(2).Width(), w);
  EXPECT_EQ(bar_.HitTest(CPoint(-5, -5)), -1);
}

TEST_F(XtpStatusBarTest, PaneColoursAndButtonsShowAndReachTheOwner) {
  const UINT ids[] = {ID_SEPARATOR, 59001, 59002};
  ASSERT_TRUE(bar_.SetIndicators(ids, 3));
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  bar_.SetBarColors(RGB(20, 20, 60), RGB(250, 250, 250), RGB(0, 200, 0));
  CXTPStatusBarPane* p = bar_.GetPane(1);
  p->SetBackgroundColor(RGB(200, 0, 0));
  p->SetTextColor(RGB(255, 255, 0));
  p->SetWidth(120);
  p->SetTextAlignment(DT_RIGHT);
  bar_.UpdateWindow();
  auto s = mt::SurfaceOf(site_.m_hWnd);
  CRect bar;
  bar_.GetWindowRect(&bar);
  site_.ScreenToClient(&bar);
  auto at = [&](CPoint pt) {
    CPoint q = pt;
    bar_.ClientToScreen(&q);
    site_.ScreenToClient(&q);
    return s->GetPixel(q.x, q.y);
  };
  const CRect r = Item(1);
  EXPECT_EQ(at(CPoint(r.left + 2, r.top + 2)), RGB(200, 0, 0));      // the pane's background
  EXPECT_EQ(at(CPoint(r.left, r.CenterPoint().y)), RGB(0, 200, 0));  // the bar's border colour
  EXPECT_EQ(at(CPoint(Item(0).CenterPoint().x, Item(0).top + 2)), RGB(20, 20, 60));
  // The text in its colour, in the right half only (right-aligned).
  int left = 0, right = 0;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x)
      if (at(CPoint(x, y)) == RGB(255, 255, 0)) (x < r.CenterPoint().x ? left : right)++;
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 0);
  // A click on a button pane sends its id to the owner; other panes send nothing.
  auto click = [&](int i) {
    CPoint c = Item(i).CenterPoint();
    bar_.ClientToScreen(&c);
    mt::Click(c.x, c.y);
    mt::Pump();
  };
  click(1);
  EXPECT_TRUE(site_.commands.empty());
  p->SetButton(TRUE);
  click(1);
  click(2);
  ASSERT_EQ(site_.commands.size(), 1u);
  EXPECT_EQ(site_.commands[0], std::make_pair(59001u, static_cast<UINT>(BN_CLICKED)));
  p->SetStyle(SBPS_DISABLED);
  click(1);
  EXPECT_EQ(site_.commands.size(), 1u);
}

}  // namespace

TEST_F(XtpStatusBarTest, APaneTipShowsWhileThePointerRestsAndHidesOnLeavingOrAPress) {
  const UINT ids[] = {ID_SEPARATOR, 59001, 59002};
  ASSERT_TRUE(bar_.SetIndicators(ids, 3));
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  bar_.GetPane(1)->SetTooltip("行情服务器已连接");
  bar_.GetPane(2)->SetTooltip("交易服务器已连接");
  const int wait = static_cast<int>(::GetDoubleClickTime());
  auto over = [&](int i, int dx = 0) {
    CPoint c = Item(i).CenterPoint();
    c.x += dx;
    bar_.ClientToScreen(&c);
    mt::MouseMove(c.x, c.y);
    mt::Pump();
    return c;
  };
  // The text of the tip showing now ("" while none shows).
  auto tip = [&]() -> std::string {
    CToolTipCtrl* t = bar_.GetToolTips();
    if (!t || !t->IsWindowVisible()) return "";
    char text[256] = {};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.lpszText = text;
    if (!t->SendMessage(TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return "";
    return text;
  };
  // Resting over a pane shows its tip after the wait, below the pointer.
  const CPoint at = over(1);
  mt::Advance(wait / 2);
  EXPECT_EQ(tip(), "");
  mt::Advance(wait);
  EXPECT_EQ(tip(), "行情服务器已连接");
  CRect tr;
  bar_.GetToolTips()->GetWindowRect(&tr);
  EXPECT_GT(tr.top, at.y);
  // Onto a pane without a tip it hides; onto another pane it shows that one's.
  over(0);
  EXPECT_EQ(tip(), "");
  mt::Advance(wait * 2);
  EXPECT_EQ(tip(), "");
  over(2);
  mt::Advance(wait * 2);
  EXPECT_EQ(tip(), "交易服务器已连接");
  // A press hides it, and it stays hidden while the pointer stays.
  const CPoint press = over(2, 2);
  mt::Click(press.x, press.y);
  mt::Pump();
  EXPECT_EQ(tip(), "");
  mt::Advance(wait * 2);
  EXPECT_EQ(tip(), "");
  // Leaving the bar hides a tip; back over a pane it shows again, with the
  // pane's text as it is now.
  over(1);
  mt::Advance(wait * 2);
  ASSERT_EQ(tip(), "行情服务器已连接");
  CPoint away(300, 40);
  site_.ClientToScreen(&away);
  mt::MouseMove(away.x, away.y);
  mt::Pump();
  EXPECT_EQ(tip(), "");
  mt::Advance(wait * 2);
  EXPECT_EQ(tip(), "");
  bar_.GetPane(1)->SetTooltip("行情服务器已断开");
  over(1);
  mt::Advance(wait * 2);
  EXPECT_EQ(tip(), "行情服务器已断开");
  // A hidden pane's tip never shows where the pane was.
  const CPoint was = over(1);
  bar_.GetPane(1)->SetVisible(FALSE);
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  mt::MouseMove(was.x + 1, was.y);
  mt::Pump();
  mt::Advance(wait * 2);
  EXPECT_NE(tip(), "行情服务器已断开");
}
