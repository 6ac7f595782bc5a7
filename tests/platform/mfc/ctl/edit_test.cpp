// zelv-sanitize: asan
// The edit: the behaviour table on the headless back-end and on stand-ins
// for a native one (other measures, draws nothing, mirrors the state; one
// of them also answers hit tests), its colours and painting, reflection
// through the framework, and an edit destroyed inside its own notification.
#include <algorithm>

#include "edit_table.h"

namespace ctltest {
namespace {

// A back-end that measures 7 pixels a byte, draws nothing and keeps what it
// was told last, as a native field that mirrors the edit would.
struct Mirror : mfc::EditBackEnd {
  static inline std::string text;
  static inline int selStart = -1, selEnd = -1, caret = -1, changes = 0;
  static inline bool focused = false;
  void Layout(const mfc::EditView& v, std::vector<int>* x) override {
    x->resize(v.shown->size() + 1);
    for (std::size_t i = 0; i < x->size(); ++i) (*x)[i] = static_cast<int>(7 * i);
  }
  void Paint(HDC, const mfc::EditView&) override {}
  void Changed(const mfc::EditView& v, unsigned) override {
    text = *v.shown;
    selStart = v.selStart;
    selEnd = v.selEnd;
    caret = v.caret;
    focused = v.focused;
    ++changes;
  }
};
std::unique_ptr<mfc::EditBackEnd> MakeMirror(HWND) { return std::make_unique<Mirror>(); }

// A mirror that also says where a client x falls in the shown text, as a
// native field that lays the text out itself does: the character under x
// (by the lead-byte rule, 7 pixels a byte from the text area's left edge
// less the scroll) and whether x is in its right half.
struct HitTesting : Mirror {
  bool HitTest(const mfc::EditView& v, int clientX, int* offset, bool* trailing) override {
    const std::string& s = *v.shown;
    const int n = static_cast<int>(s.size());
    const int tx = clientX - v.format.left + v.scroll;
    *offset = n;
    *trailing = false;
    for (int i = 0; i < n;) {
      const int e = i + mfc::GbkCharSize(s.data() + i, s.data() + n);
      if (tx < 7 * e) {
        *offset = i;
        *trailing = tx >= (7 * i + 7 * e + 1) / 2;
        break;
      }
      i = e;
    }
    return true;
  }
};
std::unique_ptr<mfc::EditBackEnd> MakeHitTesting(HWND) { return std::make_unique<HitTesting>(); }

INSTANTIATE_TEST_SUITE_P(Edit, EditTable,
                         ::testing::Values(EditBackEndCase{"Headless", nullptr}, EditBackEndCase{"Mirror", MakeMirror},
                                           EditBackEndCase{"HitTesting", MakeHitTesting}),
                         RowName);

class EditTest : public CtlTest {};

TEST_F(EditTest, NativeBackEndMirrorsTheState) {
  auto prev = mfc::SetEditBackEndFactory(MakeMirror);
  Parent p;
  HWND e = Make(WC_EDIT, "", ES_AUTOHSCROLL | ES_PASSWORD, 10, 10, 200, 24, p.hwnd, 7);
  ASSERT_NE(mfc::EditBackEndOf(e), nullptr);
  EXPECT_EQ(mfc::EditBackEndOf(p.hwnd), nullptr);
  ::SetFocus(e);
  for (unsigned char c : std::string("ab" ZH)) mfc::testing::Char(c);
  mfc::testing::Pump();
  ::SendMessage(e, EM_SETSEL, 1, 4);
  // The view sees the shown text: one password character a character.
  EXPECT_EQ(Mirror::text, "***");
  EXPECT_EQ(Mirror::selStart, 1);
  EXPECT_EQ(Mirror::selEnd, 3);
  EXPECT_TRUE(Mirror::focused);
  // The edit draws only its background: the view draws the text.
  EXPECT_EQ(ScreenPixel(16, 19), ::GetSysColor(COLOR_WINDOW));
  mfc::SetEditBackEndFactory(prev);
}

// Colours come from the parent's answer on every repaint; read-only and
// disabled edits ask WM_CTLCOLORSTATIC; the selection shows only with the
// focus or ES_NOHIDESEL.
TEST_F(EditTest, PaintsWithTheAnsweredColoursAndTheSelection) {
  Parent p;
  HBRUSH red = ::CreateSolidBrush(RGB(200, 0, 0));
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_CTLCOLOREDIT) return false;
    ::SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
    ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
    *r = reinterpret_cast<LRESULT>(red);
    return true;
  };
  Make(WC_EDIT, ZH "a", ES_AUTOHSCROLL, 10, 10, 100, 24, p.hwnd, 1, WS_EX_CLIENTEDGE);
  // Client at (12, 12); text from x = 13: the double-byte glyph fills its cell.
  EXPECT_EQ(ScreenPixel(17, 20), RGB(0, 0, 255));
  EXPECT_EQ(ScreenPixel(60, 20), RGB(200, 0, 0));
  EXPECT_GE(p.Count(WM_CTLCOLOREDIT, 0), 1);
  Snapshot("edit_colours");

  struct Row {
    DWORD style;
    bool focused;
    bool highlighted;
  };
  for (const Row& r : {Row{ES_AUTOHSCROLL, true, true}, Row{ES_AUTOHSCROLL, false, false},
                       Row{ES_AUTOHSCROLL | ES_NOHIDESEL, false, true}}) {
    mfc::testing::ResetThread();
    Parent q;
    HWND other = Make(WC_BUTTON, "x", 0, 300, 10, 40, 20, q.hwnd, 9);
    HWND s = Make(WC_EDIT, ZH WEN, r.style | WS_BORDER, 10, 10, 100, 24, q.hwnd, 1);
    ::SetFocus(r.focused ? s : other);
    ::SendMessage(s, EM_SETSEL, 0, 2);
    // Client at (11, 11), text from x = 12: the gap after the first glyph is
    // inside the selection.
    EXPECT_EQ(ScreenPixel(27, 15) == ::GetSysColor(COLOR_HIGHLIGHT), r.highlighted) << r.style << r.focused;
    EXPECT_EQ(ScreenPixel(16, 19), r.highlighted ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_WINDOWTEXT));
    if (r.focused) Snapshot("edit_selection");
  }

  mfc::testing::ResetThread();
  Parent q;
  HWND ro = Make(WC_EDIT, "x", ES_READONLY, 10, 10, 100, 24, q.hwnd, 1);
  mfc::testing::Pump();
  EXPECT_GE(q.Count(WM_CTLCOLORSTATIC, 0), 1);
  EXPECT_EQ(q.Count(WM_CTLCOLOREDIT, 0), 0);
  EXPECT_EQ(ScreenPixel(80, 20), ::GetSysColor(COLOR_3DFACE));
  ::SendMessage(ro, EM_SETREADONLY, FALSE, 0);
  q.Clear();
  EXPECT_EQ(ScreenPixel(80, 20), ::GetSysColor(COLOR_WINDOW));
  EXPECT_GE(q.Count(WM_CTLCOLOREDIT, 0), 1);
  ::DeleteObject(red);
}

// The caret is the thread's caret, as high as the font, drawn by the edit.
TEST_F(EditTest, CaretFollowsFontAndFocus) {
  Parent p;
  HWND e = Make(WC_EDIT, "", ES_AUTOHSCROLL, 10, 10, 100, 30, p.hwnd, 1);
  HFONT big = ::CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  ::SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(e, WM_GETFONT, 0, 0)), big);
  ::SetFocus(e);
  RECT cr{};
  ASSERT_TRUE(mfc::CaretRect(e, &cr));
  EXPECT_EQ(cr.bottom - cr.top, 20);
  EXPECT_EQ(cr.right - cr.left, 1);
  // The caret inverts what is under it.
  // Client at (10, 10).
  EXPECT_EQ(ScreenPixel(10 + cr.left, 10 + cr.top + 5), RGB(0, 0, 0));
  ::SetFocus(p.hwnd);
  EXPECT_FALSE(mfc::CaretRect(e, nullptr));
  EXPECT_EQ(ScreenPixel(10 + cr.left, 10 + cr.top + 5), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(::SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  ::DestroyWindow(e);
  ::DeleteObject(big);
}

// A parent that destroys the edit inside EN_UPDATE: the edit stops at once
// (no EN_CHANGE) and frees its state after the handler returned.
TEST_F(EditTest, DestroyedInsideItsOwnNotification) {
  Parent p;
  HWND e = Make(WC_EDIT, "", ES_AUTOHSCROLL, 10, 10, 100, 24, p.hwnd, 1);
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && HIWORD(w) == EN_UPDATE) ::DestroyWindow(e);
    return false;
  };
  ::SetFocus(e);
  mfc::testing::Char('a');
  mfc::testing::Char('b');
  mfc::testing::Pump();
  EXPECT_FALSE(::IsWindow(e));
  const std::vector<UINT> codes = p.Codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], EN_SETFOCUS);
  EXPECT_EQ(codes[1], EN_UPDATE);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 0);
}

// The framework: a CEdit of its own handles EN_CHANGE by reflection, so the
// parent's map never sees it; a self-deleting one may go in its handler.
class Counting : public CEdit {
 public:
  int changes = 0;
  bool vanish = false;
  void PostNcDestroy() override {
    if (vanish) delete this;
  }

 protected:
  void OnChange() {
    ++changes;
    if (vanish) DestroyWindow();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Counting, CEdit)
  ON_CONTROL_REFLECT(EN_CHANGE, &Counting::OnChange)
END_MESSAGE_MAP()

class Host : public CWnd {
 public:
  int parentSaw = 0;

 protected:
  void OnEditChange() { ++parentSaw; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Host, CWnd)
  ON_EN_CHANGE(5, &Host::OnEditChange)
  ON_EN_CHANGE(6, &Host::OnEditChange)
END_MESSAGE_MAP()

TEST_F(EditTest, FrameworkReflectionAndSelfDeletion) {
  Host host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  Counting mine;
  ASSERT_TRUE(mine.Create(ES_AUTOHSCROLL | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 5));
  mine.SetWindowText("abc");
  mine.SetSel(1, 2);
  mine.ReplaceSel("XY");
  int s = 0, e = 0;
  mine.GetSel(s, e);
  CString t;
  mine.GetWindowText(t);
  EXPECT_EQ(std::string(t), "aXYc");
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(3, 3));
  EXPECT_TRUE(mine.GetModify());
  EXPECT_EQ(mine.changes, 2);
  EXPECT_EQ(host.parentSaw, 0);
  mine.SetLimitText(10);
  EXPECT_EQ(mine.GetLimitText(), 10u);
  EXPECT_EQ(mine.CharFromPos(mine.PosFromChar(2)), 2);

  auto* gone = new Counting;
  gone->vanish = true;
  ASSERT_TRUE(gone->Create(ES_AUTOHSCROLL | WS_VISIBLE, CRect(10, 40, 110, 60), &host, 6));
  HWND h = gone->GetSafeHwnd();
  ::SetWindowText(h, "x");  // the handler destroys the window and deletes the object
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(host.parentSaw, 0);
  host.DestroyWindow();
}

}  // namespace
}  // namespace ctltest
