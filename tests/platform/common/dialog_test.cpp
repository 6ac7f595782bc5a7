// zelv-sanitize: asan
// The resizable skinned dialog (its frame, client size, layout on resize,
// grip, hooks and modal run, command bars with the skinned menu bar) and
// the skinned message box (buttons by type, answers by click, Enter and
// Escape, the prompt from a string id).
#include <cstring>
#include <type_traits>

#include "common/CommCommandBars.h"
#include "common/CommMessageBox.h"
#include "common/CommResizeDialog.h"
#include "common_test_util.h"

using namespace commontest;
using namespace common;

namespace {

// Builds a resource module in memory from text templates, opens real dialogs from it, drives them
// with simulated mouse and keyboard input, and reads back rectangles, hit codes and pixels. The
// fixture points the framework's resource handle at that module, so ids such as 161, 104 and 60397
// resolve to the data added here. Modeless tests create a dialog, measure it and destroy it. Modal
// tests queue their script steps first, because DoModal does not return until a step has ended the
// dialog. The dialogs take their scheme from the fixture's setting, which outlives them.
const char kDialog[] =
    "DIALOG 20, 20, 300, 200\n"
    "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE\n"
    "CAPTION \"主窗口\"\n"
    "UNITS PIXELS\n"
    "BEGIN\n"
    "  EDITTEXT 1001, 10, 10, 100, 20\n"
    "  PUSHBUTTON \"确定\", IDOK, 200, 160, 80, 26\n"
    "END\n";
const char kMenu[] =
    "MENU\nBEGIN\n"
    "  POPUP \"文件(&F)\"\n  BEGIN\n    MENUITEM \"退出\", 32772\n  END\n"
    "  POPUP \"视图(&V)\"\n  BEGIN\n    MENUITEM \"行情\", 4225\n  END\n"
    "END\n";

class CTestDlg : public CCommResizeDialog {
 public:
  explicit CTestDlg(CColorFontSetting* s) : CCommResizeDialog(161, s) {}
  // Counters rather than flags, so a hook that runs twice fails a test just as one that never
  // runs.
  int initUI = 0, shown = 0;
  Zelv::Util::CMsg* received = nullptr;
  void InitUI() override { ++initUI; }
  // The framework's messages, as the data views take them.
  void ProcessMsg(Zelv::Util::CMsg* pMsg) override { received = pMsg; }
  void OnInitShowWindow() override { ++shown; }
  BOOL OnInitDialog() override {
    CCommResizeDialog::OnInitDialog();
    // The two anchors say where the control's top-left and bottom-right corners stick. With both
    // at the bottom right the button moves and keeps its size; the edit box below keeps its left
    // edge and only widens.
    SetResize(IDOK, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
    SetResize(1001, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
    return TRUE;
  }
};

class CommDialogTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    mod_ = mfc::CreateResourceModule("common_dialog_test");
    mfc::AddResource(mod_, RT_DIALOG, MAKEINTRESOURCE(161), kDialog, static_cast<DWORD>(std::strlen(kDialog)));
    mfc::AddResource(mod_, RT_MENU, MAKEINTRESOURCE(104), kMenu, static_cast<DWORD>(std::strlen(kMenu)));
    mfc::AddStringResource(mod_, 60397, "确实要退出吗?");
    prevRes_ = AfxGetResourceHandle();
    AfxSetResourceHandle(mod_);
  }
  void TearDown() override {
    // The old handle goes back before the module is destroyed, so the framework is not left
    // pointing at a module that is gone.
    AfxSetResourceHandle(prevRes_);
    CommonTest::TearDown();
    mfc::DestroyResourceModule(mod_);
  }
  // GetWindowRect answers in screen coordinates, so the result is converted to compare with
  // template positions wherever the dialog stands. The id must name an existing control, since the
  // pointer is used unchecked.
  CRect ChildRect(CWnd& dlg, int id) {
    CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    return r;
  }
  HINSTANCE mod_ = nullptr, prevRes_ = nullptr;
  CColorFontSetting cfs_{0};
};

TEST_F(CommDialogTest, SkinnedFrameTemplateClientAndLayout) {
  CTestDlg dlg(&cfs_);
  ASSERT_TRUE(dlg.Create(161));
  mt::Pump();
  CRect cr, wr;
  dlg.GetClientRect(&cr);
  dlg.GetWindowRect(&wr);
  EXPECT_EQ(cr.Size(), CSize(300, 200));
  // The frame adds 4 pixels left, right and below, and 32 above: a 300 x 200 client gives a 308 x
  // 236 window.
  EXPECT_EQ(wr.Size(), CSize(300 + 8, 200 + 32 + 4));
  EXPECT_EQ(dlg.initUI, 1);
  EXPECT_EQ(dlg.shown, 1);
  HWND h = dlg.GetSafeHwnd();
  EXPECT_EQ(Pixel(h, 100, 3), cfs_.GetColor(kClrCaption));
  EXPECT_EQ(Pixel(h, 4 + 150, 32 + 100), cfs_.GetColor(kClrFace));  // the client's face
  Snapshot(h, "dialog_light");
  // Growing the window moves the anchored controls.
  dlg.SetWindowPos(nullptr, 0, 0, wr.Width() + 100, wr.Height() + 50, SWP_NOMOVE | SWP_NOZORDER);
  // The window grew by 100 x 50, so the button goes from (200, 160) to (300, 210) and stays 80 x
  // 26.
  EXPECT_EQ(ChildRect(dlg, IDOK), CRect(300, 210, 380, 236));
  EXPECT_EQ(ChildRect(dlg, 1001), CRect(10, 10, 210, 30));
  // The grip answers as the bottom-right corner until hidden.
  const CPoint corner(wr.left + wr.Width() + 100 - 4 - 3, wr.top + wr.Height() + 50 - 4 - 3);
  // The point lies 3 pixels inside the client's bottom-right corner, past the 4-pixel border. Only
  // the grip can make it a resize corner, which is why it turns into HTCLIENT once the grip is
  // hidden.
  EXPECT_EQ(::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  dlg.HideSizeGrip();
  EXPECT_EQ(::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCLIENT);
  // The minimum is the first size.
  MINMAXINFO mmi{};
  ::SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // Asked after the window has grown to 408 wide, yet the answer must still be the 308 it was
  // created with.
  EXPECT_EQ(mmi.ptMinTrackSize.x, wr.Width());
  dlg.DestroyWindow();
}

TEST_F(CommDialogTest, ADialogTakesTheFrameworksMessagesThroughItsHook) {
  static_assert(std::is_same_v<decltype(&CCommResizeDialog::ProcessMsg), void (CCommResizeDialog::*)(Zelv::Util::CMsg*)>,
                "the hook takes the framework's message");
  CTestDlg dlg(&cfs_);
  CCommResizeDialog& view = dlg;
  // Stands in for a message without building one. CTestDlg only stores the pointer, so these bytes
  // are never read as a CMsg.
  alignas(16) unsigned char entry[64] = {};  // the hook only passes the message on
  auto* msg = reinterpret_cast<Zelv::Util::CMsg*>(entry);
  // Called through the base reference, so it reaches CTestDlg only if the hook is virtual with
  // exactly this signature.
  view.ProcessMsg(msg);
  EXPECT_EQ(dlg.received, msg);
}

TEST_F(CommDialogTest, DraggingTheGripResizesAndLaysOut) {
  CTestDlg dlg(&cfs_);
  ASSERT_TRUE(dlg.Create(161));
  mt::Pump();
  CRect wr;
  dlg.GetWindowRect(&wr);
  const CRect grip = dlg.GetSizeGripRect();
  CPoint p = grip.CenterPoint();
  dlg.ClientToScreen(&p);
  mt::MouseMove(p.x, p.y);
  mt::MouseDown(mt::Button::kLeft, p.x, p.y);
  // Two moves on purpose: offsets count from the press point, so the total is 50 x 30. Adding each
  // offset to the last size would give 75 x 45.
  mt::MouseMove(p.x + 25, p.y + 15);
  mt::MouseMove(p.x + 50, p.y + 30);
  mt::MouseUp(mt::Button::kLeft, p.x + 50, p.y + 30);
  mt::Pump();
  CRect after;
  dlg.GetWindowRect(&after);
  EXPECT_EQ(after.Size(), CSize(wr.Width() + 50, wr.Height() + 30));
  EXPECT_EQ(ChildRect(dlg, IDOK), CRect(250, 190, 330, 216));
  // A drag on the caption moves it.
  mt::MouseMove(after.left + 100, after.top + 10);
  mt::MouseDown(mt::Button::kLeft, after.left + 100, after.top + 10);
  mt::MouseMove(after.left + 140, after.top + 30);
  mt::MouseUp(mt::Button::kLeft, after.left + 140, after.top + 30);
  mt::Pump();
  CRect moved;
  dlg.GetWindowRect(&moved);
  // The pointer travelled from (100, 10) to (140, 30) relative to the window, so the window shifts
  // by 40 and 20 and its size stays.
  EXPECT_EQ(moved.TopLeft(), CPoint(after.left + 40, after.top + 20));
  EXPECT_EQ(moved.Size(), after.Size());
  dlg.DestroyWindow();
}

TEST_F(CommDialogTest, ModalRunEndsByEscapeOrByItsButton) {
  {
    CTestDlg dlg(&cfs_);
    mt::ModalScript script;
    script.Then([] { mt::Key(VK_ESCAPE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  {
    CTestDlg dlg(&cfs_);
    mt::ModalScript script;
    script.Then([&] {
      CRect r;
      dlg.GetDlgItem(IDOK)->GetWindowRect(&r);
      mt::Click(r.CenterPoint().x, r.CenterPoint().y);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
}

TEST_F(CommDialogTest, CommandBarsWithTheSkinnedMenuBar) {
  CTestDlg dlg(&cfs_);
  ASSERT_TRUE(dlg.Create(161));
  ASSERT_TRUE(dlg.InitCommandBars(RUNTIME_CLASS(CCommCommandBars)));
  auto* bars = DYNAMIC_DOWNCAST(CCommCommandBars, dlg.GetCommandBars());
  ASSERT_NE(bars, nullptr);
  bars->SetPaintManager(new CCommCommandBarsPaintManager(&cfs_));
  CCommMenuBar* bar = nullptr;
  {
    // The CMenu dies at the end of this block, so the item count read afterwards holds only if the
    // bar does not depend on this object.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(104));
    bar = bars->SetMenuBar("菜单", 104, &menu);
  }  // the bar keeps its own copy
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetColorFontSeting(), &cfs_);
  EXPECT_EQ(::GetMenuItemCount(bar->GetMenu()), 2);
  bar->SetFlags(0, 0x1F);
  mt::Pump();
  // Samples the bar 20 pixels right of item 1, clear of its text. The point goes from bar to
  // screen to dialog client, then gains 4 and 32 because Pixel counts from the window's corner,
  // frame included.
  auto face = [&] {
    CPoint p(bar->ItemRect(1).right + 20, 3);
    bar->ClientToScreen(&p);
    dlg.ScreenToClient(&p);
    return Pixel(dlg.GetSafeHwnd(), p.x + 4, p.y + 32);
  };
  EXPECT_EQ(face(), cfs_.GetColor(kClrMenuBarBk));
  cfs_.SetColorScheme(10);
  mt::Pump();
  // Compared with the built-in table instead of cfs_, so a setting that ignored the switch could
  // not agree with itself.
  EXPECT_EQ(face(), BuiltInScheme(10).colors[kClrMenuBarBk]);
  Snapshot(dlg.GetSafeHwnd(), "dialog_menubar");
  dlg.DestroyWindow();
}

// One row of the table: the box type, its buttons in order, and what each key must answer. Zero
// can mark "stays open" because the button ids used here are all nonzero.
struct BoxCase {
  UINT type;
  std::vector<int> ids;
  int escape;  // the answer of Escape (0: the box stays)
  int enter;   // the answer of Enter (the default button)
};

TEST_F(CommDialogTest, MessageBoxButtonsAndKeys) {
  const BoxCase cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL, IDOK},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, 0, IDNO},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDYES},
      {MB_RETRYCANCEL | MB_ICONHAND, {IDRETRY, IDCANCEL}, IDCANCEL, IDRETRY},
  };
  for (const BoxCase& c : cases) {
    {
      CCommMessageBox box(&cfs_, c.type, 0, "行情已断开", nullptr);
      EXPECT_EQ(box.GetButtonIds(), c.ids);
      mt::ModalScript script;
      script.Then([] { mt::Key(VK_ESCAPE); });
      // A box without Cancel ignores Escape, so Enter must follow or DoModal would never return.
      // For MB_YESNO with MB_DEFBUTTON2, Escape does nothing and Enter then answers IDNO.
      if (!c.escape) script.Then([] { mt::Key(VK_RETURN); });
      EXPECT_EQ(box.DoModal(), c.escape ? c.escape : c.enter) << c.type;
    }
    {
      // A fresh box, so Enter is tried on its own with no Escape before it.
      CCommMessageBox box(&cfs_, c.type, 0, "行情已断开", nullptr);
      mt::ModalScript script;
      script.Then([] { mt::Key(VK_RETURN); });
      EXPECT_EQ(box.DoModal(), c.enter) << c.type;
    }
  }
}

TEST_F(CommDialogTest, MessageBoxClickPromptFromStringAndLook) {
  // With no text given, the prompt is loaded from string 60397, which SetUp added to the module;
  // the table test does the reverse, with id 0 and a text.
  CCommMessageBox box(&cfs_, MB_YESNO | MB_ICONQUESTION, 60397, nullptr, nullptr);
  EXPECT_EQ(box.GetPrompt().str(), "确实要退出吗?");
  mt::ModalScript script;
  script.Then([&] {
    EXPECT_FALSE(box.GetStyle() & WS_SYSMENU);  // no close button without a Cancel
    CWnd* no = box.GetDlgItem(IDNO);
    ASSERT_NE(no, nullptr);
    CRect r;
    no->GetWindowRect(&r);
    CRect wr;
    box.GetWindowRect(&wr);
    // Both rectangles are in screen coordinates, so their difference is the button's place in the
    // window; 3 pixels further in skips its edge.
    EXPECT_EQ(Pixel(box.GetSafeHwnd(), r.left - wr.left + 3, r.top - wr.top + 3), cfs_.GetColor(kClrButtonBk));
    Snapshot(box.GetSafeHwnd(), "messagebox");
    mt::Click(r.CenterPoint().x, r.CenterPoint().y);
  });
  EXPECT_EQ(box.DoModal(), IDNO);
  // The checks above live inside the script step, so this proves that the step really ran.
  EXPECT_EQ(script.StepsLeft(), 0u);
}

}  // namespace
