// Standard editing keys in native edits on a real X server (run by
// run_on_xvfb.sh): in a modal dialog, Tab and Shift+Tab move between the
// fields (the dialog's navigation), Ctrl+A selects the whole field and a
// double click selects a word. A driver thread types and clicks through
// xdotool while the dialog's modal loop runs on this thread, and reads the
// core only through messages.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "mfc/afxdlg.h"
#include "screen_util.h"

namespace {

using namespace screentest;

constexpr int kFirst = 401, kSecond = 402, kThird = 403;
constexpr UINT kAskFocus = WM_APP + 40;

class DialogModule {
 public:
  DialogModule() {
    module_ = mfc::CreateResourceModule("editing-dialogs");
    const std::string tmpl = Utf8ToGbk(
        "DIALOG 0, 0, 200, 110\n"
        "STYLE DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        "CAPTION \"编辑键\"\n"
        "FONT 9, \"宋体\"\n"
        "BEGIN\n"
        "  EDITTEXT 401, 10, 10, 180, 14, ES_AUTOHSCROLL\n"
        "  EDITTEXT 402, 10, 32, 180, 14, ES_AUTOHSCROLL\n"
        "  EDITTEXT 403, 10, 54, 180, 14, ES_AUTOHSCROLL\n"
        "  DEFPUSHBUTTON \"确定\", IDOK, 40, 86, 50, 14\n"
        "  PUSHBUTTON \"取消\", IDCANCEL, 110, 86, 50, 14\n"
        "END\n");
    ok_ = mfc::AddResource(module_, RT_DIALOG, MAKEINTRESOURCE(410), tmpl.data(), static_cast<DWORD>(tmpl.size()));
    AfxSetResourceHandle(module_);
  }
  ~DialogModule() {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    mfc::DestroyResourceModule(module_);
  }
  bool Ok() const { return ok_; }

 private:
  HINSTANCE module_ = nullptr;
  bool ok_ = false;
};

// Waits on the driver thread (a condition read through messages), bounded.
bool Until(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
std::string Text(HWND h) {
  char buf[256] = {};
  ::SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}
std::pair<int, int> Sel(HWND h) {
  DWORD s = 0, e = 0;
  ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {static_cast<int>(s), static_cast<int>(e)};
}
// Runs a program to its end (the driver thread blocks; the loops run on).
bool RunX(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
bool Key(const std::string& k) { return RunX({"xdotool", "key", k}); }
bool TypeKeys(const std::string& ascii) {
  for (char c : ascii)
    if (!RunX({"xdotool", "type", std::string(1, c)})) return false;
  return true;
}

class EditingDlg : public CDialog {
 public:
  EditingDlg() : CDialog(410) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(99, 60000, nullptr);  // a watchdog: a stuck driver fails instead of hanging
    SetTimer(1, 20, nullptr);
    for (int id : {kFirst, kSecond, kThird}) edit[id - kFirst] = GetDlgItem(id)->GetSafeHwnd();
    return TRUE;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id == 99) EndDialog(-2);
    if (id == 1 && IsWindowVisible()) {
      KillTimer(1);
      for (int i = 0; i < 3; ++i) ::GetWindowRect(edit[i], &rect[i]);
      up = true;
    }
  }
  // The focus of the dialog's thread, asked by the driver.
  afx_msg LRESULT OnAskFocus(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(::GetFocus()); }
  HWND edit[3] = {};
  RECT rect[3] = {};
  std::atomic<bool> up{false};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditingDlg, CDialog)
  ON_WM_TIMER()
  ON_MESSAGE(kAskFocus, &EditingDlg::OnAskFocus)
END_MESSAGE_MAP()

TEST_F(Screen, TabShiftTabCtrlAAndDoubleClickInADialogsNativeEdits) {
  DialogModule module;
  ASSERT_TRUE(module.Ok());
  EditingDlg dlg;
  std::string failed;
  std::thread driver([&] {
    auto fail = [&](const std::string& what) {
      failed = what;
      ::PostMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    };
    if (!Until([&] { return dlg.up.load(); })) return fail("the dialog never came up");
    HWND first = dlg.edit[0], second = dlg.edit[1], third = dlg.edit[2];
    const HWND self = dlg.GetSafeHwnd();
    auto focus = [self] { return reinterpret_cast<HWND>(::SendMessage(self, kAskFocus, 0, 0)); };
    RECT r = dlg.rect[0];
    if (!RunX({"xdotool", "mousemove", "--sync", std::to_string(r.left + 20), std::to_string(r.top + 8), "click", "1"}))
      return fail("click");
    if (!Until([&] { return focus() == first; })) return fail("focus on the first field");
    if (!RunX({"xdotool", "type", "--delay", "12", "abc def"})) return fail("type");
    if (!Until([&] { return Text(first) == "abc def"; })) return fail("first field holds " + Text(first));
    if (!Key("Tab")) return fail("tab");
    if (!Until([&] { return focus() == second; })) return fail("Tab did not move to the second field");
    if (!TypeKeys("12")) return fail("type");
    if (!Until([&] { return Text(second) == "12"; })) return fail("second field holds " + Text(second));
    if (Text(first) != "abc def") return fail("the first field changed: " + Text(first));
    if (!Key("shift+Tab")) return fail("shift+tab");
    if (!Until([&] { return focus() == first; })) return fail("Shift+Tab did not move back");
    // Ctrl+A: the whole field selected, so a key replaces it.
    if (!Key("End") || !Key("ctrl+a")) return fail("ctrl+a");
    if (!Until([&] { return Sel(first) == std::make_pair(0, 7); }))
      return fail("Ctrl+A selected " + std::to_string(Sel(first).first) + "-" + std::to_string(Sel(first).second) +
                  ", field holds " + Text(first));
    if (!TypeKeys("x")) return fail("type");
    if (!Until([&] { return Text(first) == "x"; })) return fail("after Ctrl+A and x the field holds " + Text(first));
    // A double click on a word selects it.
    ::SendMessage(third, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("rb2510 buy 3"));
    r = dlg.rect[2];
    if (!RunX({"xdotool", "mousemove", "--sync", std::to_string(r.left + 6), std::to_string(r.top + 8), "click",
               "--repeat", "2", "--delay", "80", "1"}))
      return fail("double click");
    if (!Until([&] { return focus() == third && Sel(third) == std::make_pair(0, 6); }))
      return fail("the double click selected " + std::to_string(Sel(third).first) + "-" +
                  std::to_string(Sel(third).second));
    ::PostMessage(dlg.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  });
  const INT_PTR result = dlg.DoModal();
  driver.join();
  EXPECT_EQ("", failed);
  EXPECT_EQ(IDOK, result);
}

// ---- clicks in native edits, on this thread ----

std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) chars.emplace_back();
    chars.back().push_back(s[i]);
  }
  return chars;
}
HFONT SongFont() {
  static HFONT font = ::CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, Utf8ToGbk("宋体").c_str());
  return font;
}
RECT ClientOnScreen(HWND h) {
  RECT r{};
  ::GetClientRect(h, &r);
  POINT o{0, 0};
  ::ClientToScreen(h, &o);
  ::OffsetRect(&r, o.x, o.y);
  return r;
}
std::string SelText(HWND e) {
  const auto s = Sel(e);
  return std::to_string(s.first) + "-" + std::to_string(s.second);
}

// A native edit of a test's top-level, in the song face, and where its field
// draws the text.
struct Field {
  HWND edit = nullptr;
  RECT client{};
  std::string gbk, shown;  // its text, and what the field shows of it
  std::vector<int> x;      // the screen x of the boundary before each character shown, and after the last
};

// The screen x of the field's boundaries as its own layout has them now.
bool ReadBoundaries(Field& f) {
  f.x.clear();
  if (!wxhost::NativeEditShown(f.edit) || wxhost::NativeEditText(f.edit) != f.shown) return false;
  for (std::size_t i = 0; i <= Utf8Chars(f.shown).size(); ++i) {
    int at = 0;
    if (!wxhost::NativeEditCharX(f.edit, static_cast<int>(i), &at)) return false;
    f.x.push_back(at);
  }
  return true;
}

// Whether the screen shows the text where the field's layout has it: ink in
// every character in view but a space, none inside a space, and the text's
// ink beginning and ending at its first and last boundary where those are in
// view. (The field must be unfocused: its cursor is ink too.)
bool DrawnAsLaidOut(const Field& f) {
  auto shot = Shot("native_edit_clicks_layout");
  if (!shot) return false;
  const RECT& c = f.client;
  auto ink = [&](int from, int to) {  // columns [from, to)
    for (int px = std::max<int>(from, c.left); px < std::min<int>(to, c.right); ++px)
      for (int py = c.top; py < c.bottom; ++py)
        if ((At(*shot, px, py) & 0xFF) < 0x80) return true;
    return false;
  };
  const std::vector<std::string> chars = Utf8Chars(f.shown);
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const int a = f.x[k], b = f.x[k + 1];
    if (a < c.left || b > c.right) continue;
    if (chars[k] == " " ? ink(a + 1, b - 1) : !ink(a, b)) return false;
  }
  if (f.x.front() > c.left && (ink(c.left, f.x.front() - 1) || !ink(f.x.front() - 1, f.x.front() + 3))) return false;
  if (f.x.back() < c.right && (ink(f.x.back() + 1, c.right) || !ink(f.x.back() - 3, f.x.back() + 1))) return false;
  return true;
}

// Makes the field and waits until it has settled (it takes its font and
// styles on a later frame, and the theme eases its padding in): the text
// starts a pixel into the client area and the screen shows it as laid out.
Field MakeField(HWND top, const std::string& utf8, DWORD style, int x, int y, int w, int id) {
  Field f;
  f.edit = MakeChild("Edit", "", WS_BORDER | style, x, y, w, 22, top, id);
  f.gbk = Utf8ToGbk(utf8);
  f.shown = (style & ES_PASSWORD) ? std::string(Utf8Chars(utf8).size(), '*') : utf8;
  ::SendMessage(f.edit, WM_SETFONT, reinterpret_cast<WPARAM>(SongFont()), TRUE);
  ::SetWindowText(f.edit, f.gbk.c_str());
  f.client = ClientOnScreen(f.edit);
  if (!WaitFor([&] { return ReadBoundaries(f) && f.x.front() == f.client.left + 1 && DrawnAsLaidOut(f); })) f.x.clear();
  return f;
}

// A click lands on the boundary nearest the pointer as the field draws the
// text: its own font, its own origin and, once the text has scrolled, its
// scroll. Every character in view is clicked a pixel inside its left edge
// (the caret before it) and on its last pixel (the caret after it).
TEST_F(Screen, ClicksInNativeEditsLandWhereTheFieldDrawsTheText) {
  HWND top = MakeTop("Clicks", 80, 60, 420, 230);
  ASSERT_NE(nullptr, top);
  struct Case {
    const char* what;
    const char* utf8;
    DWORD style;
    int width;
    bool scrolled;  // the caret at the end first: the field's text scrolls
  };
  const Case cases[] = {
      {"Latin", "ABCDEFGH", ES_AUTOHSCROLL, 300, false},
      {"Chinese among Latin", "螺纹rb2510买入", ES_AUTOHSCROLL, 300, false},
      {"a password", "ab中文x", ES_AUTOHSCROLL | ES_PASSWORD, 300, false},
      {"scrolled to its end", "SHFE DCE CZCE INE CFFEX GFEX", ES_AUTOHSCROLL, 110, true},
  };
  int row = 0;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Field f = MakeField(top, t.utf8, t.style, 20, 20 + 45 * row, t.width, 30 + row);
    ++row;
    ASSERT_FALSE(f.x.empty()) << "the field never showed its text where its layout has it";
    ::SetFocus(f.edit);
    if (t.scrolled) {
      ::SendMessage(f.edit, EM_SETSEL, f.gbk.size(), f.gbk.size());
      ASSERT_TRUE(WaitFor([&] { return ReadBoundaries(f) && f.x.front() < f.client.left; })) << "it never scrolled";
    }
    const int y = (f.client.top + f.client.bottom) / 2;
    // Left edges first, then last pixels: two clicks in a row are never
    // close enough to make a double click.
    std::vector<std::pair<int, int>> clicks;  // screen x, the character the caret goes before
    const int n = static_cast<int>(f.x.size()) - 1;
    auto inView = [&](int k) {
      return f.x[k] > f.client.left && f.x[k + 1] < f.client.right && f.x[k + 1] - f.x[k] >= 4;
    };
    for (int k = 0; k < n; ++k)
      if (inView(k)) clicks.push_back({f.x[k] + 1, k});
    for (int k = 0; k < n; ++k)
      if (inView(k)) clicks.push_back({f.x[k + 1] - 1, k + 1});
    ASSERT_FALSE(clicks.empty());
    for (const auto& [px, k] : clicks) {
      // Everything selected with the caret at the end: the text stays put.
      ::SendMessage(f.edit, EM_SETSEL, 0, -1);
      Field now = f;
      ASSERT_TRUE(ReadBoundaries(now) && now.x == f.x) << "selecting the whole text moved it";
      const auto whole = Sel(f.edit);
      ASSERT_TRUE(ClickAt(px, y));
      const int at = wxhost::GbkCharToByte(f.gbk, k);
      // The click has landed once the text is no longer all selected; where
      // it put the caret then is where it stays.
      ASSERT_TRUE(WaitFor([&] { return Sel(f.edit) != whole; })) << "a click never reached the field";
      EXPECT_EQ(Sel(f.edit), std::make_pair(at, at))
          << "a click " << px - f.x.front() << " px into the text put the caret at byte " << SelText(f.edit)
          << ", not " << at;
    }
  }
  Shot("native_edit_clicks");
}

// Double click, shift+click and drag select by the character under the
// pointer, to the pixel: a double click on a word's first or last pixel
// selects the word, one on the neighbouring pixel of a space selects nothing.
// A third press right after a double click is a click of its own.
TEST_F(Screen, DoubleClickShiftClickAndDragInANativeEditSelectWhatIsUnderThePointer) {
  HWND top = MakeTop("Words", 80, 320, 420, 100);
  ASSERT_NE(nullptr, top);
  const Field f = MakeField(top, "SHFE DCE CZCE", ES_AUTOHSCROLL, 20, 20, 300, 40);
  ASSERT_FALSE(f.x.empty()) << "the field never showed its text where its layout has it";
  const std::vector<int>& x = f.x;
  ::SetFocus(f.edit);
  const int y = (f.client.top + f.client.bottom) / 2;
  struct Presses {
    const char* what;
    int px, count;
    std::pair<int, int> sel;
  };
  const Presses presses[] = {
      {"a double click on the first pixel of DCE", x[5], 2, {5, 8}},
      {"a double click on the last pixel of the space before it", x[5] - 1, 2, {4, 4}},
      {"a double click on the last pixel of DCE", x[8] - 1, 2, {5, 8}},
      {"a double click on the first pixel of the space after it", x[8], 2, {8, 8}},
      {"a double click in the middle of CZCE", (x[9] + x[13]) / 2, 2, {9, 13}},
      {"a triple click a pixel into the C of DCE", x[6] + 1, 3, {6, 6}},
  };
  for (const Presses& p : presses) {
    SCOPED_TRACE(p.what);
    ::SendMessage(f.edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(p.px), std::to_string(y), "click", "--repeat",
                     std::to_string(p.count), "--delay", "80", "1"}));
    ASSERT_TRUE(WaitFor([&] { return Sel(f.edit) == p.sel; })) << "selected " << SelText(f.edit);
    wxhost::Flush();
    EXPECT_EQ(p.sel, Sel(f.edit)) << "no press came after";
  }
  // Shift+click extends from the caret to the boundary nearest the pointer.
  ASSERT_TRUE(ClickAt(x[1] + 1, y));
  ASSERT_TRUE(WaitFor([&] { return Sel(f.edit) == std::make_pair(1, 1); })) << SelText(f.edit);
  ASSERT_TRUE(Xdo({"keydown", "shift"}));
  ASSERT_TRUE(ClickAt(x[7] - 1, y));
  ASSERT_TRUE(Xdo({"keyup", "shift"}));
  ASSERT_TRUE(WaitFor([&] { return Sel(f.edit) == std::make_pair(1, 7); }))
      << "shift+click selected " << SelText(f.edit);
  // A drag selects from the press to the boundary nearest the pointer.
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(x[10] - 1), std::to_string(y)}));
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(x[12] + 1), std::to_string(y)}));
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  EXPECT_TRUE(WaitFor([&] { return Sel(f.edit) == std::make_pair(10, 12); }))
      << "the drag selected " << SelText(f.edit);
  Shot("native_edit_drag_selection");
}

}  // namespace

ZELV_SCREEN_TEST_MAIN
