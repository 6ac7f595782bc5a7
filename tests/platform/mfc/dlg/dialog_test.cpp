// zelv-sanitize: asan
// Dialogs from templates: the creation sequence, units and fonts, the
// dialog procedure's results, the default processing, and the dialog
// manager's keyboard navigation as the controls' WM_GETDLGCODE answers ask.
#include "dlg_test_util.h"
#include <cstdint>
#include <vector>

namespace dlgtest {
namespace {

using Msgs = std::vector<UINT>;

class Dialog : public DlgTest {};

// A dialog procedure whose answers a test sets.
struct ProcScript {
  std::vector<UINT> seen;
  BOOL initResult = TRUE;
  HBRUSH dlgBrush = nullptr;
  LONG_PTR setResultFor = 0;
  UINT resultMsg = 0;
  std::vector<WPARAM> commands;
};
ProcScript* g_proc = nullptr;

INT_PTR CALLBACK ScriptProc(HWND h, UINT m, WPARAM w, LPARAM) {
  if (!g_proc) return FALSE;
  g_proc->seen.push_back(m);
  switch (m) {
    case WM_INITDIALOG: return g_proc->initResult;
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(g_proc->dlgBrush);
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) g_proc->commands.push_back(w);  // not the edit's EN_ notifications
      return TRUE;
    default:
      if (m == g_proc->resultMsg) {
        ::SetWindowLongPtr(h, DWLP_MSGRESULT, g_proc->setResultFor);
        return TRUE;
      }
      return FALSE;
  }
}

constexpr const char kForm[] =
    "DIALOG 10, 20, 200, 100\n"
    "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"表单\"\n"
    "FONT 9, \"宋体\"\n"
    "BEGIN\n"
    "  LTEXT \"名称(&N)\", -1, 4, 4, 40, 8\n"
    "  EDITTEXT 10, 48, 4, 80, 12\n"
    "  CONTROL \"\", 11, \"Probe\", WS_TABSTOP, 4, 20, 40, 16\n"
    "  DEFPUSHBUTTON \"确定\", IDOK, 140, 80, 40, 14\n"
    "  PUSHBUTTON \"应用(&A)\", 12, 96, 80, 40, 14\n"
    "  PUSHBUTTON \"取消\", IDCANCEL, 52, 80, 40, 14\n"
    "END\n";

TEST_F(Dialog, CreationSendsFontsAndInitialFocusInOrderInDialogUnits) {
  AddDialog(100, kForm);
  HWND owner = MakeOwner();
  mt::MessageLog log;
  log.Only({WM_CREATE, WM_SETFONT, WM_INITDIALOG, EM_SETSEL, WM_SETFOCUS});
  ProcScript ps;
  g_proc = &ps;
  HWND dlg = CreateDialogParam(module_, MAKEINTRESOURCE(100), owner, ScriptProc, 42);
  g_proc = nullptr;
  ASSERT_TRUE(dlg);
  HWND label = ::GetWindow(dlg, GW_CHILD);
  HWND edit = ::GetDlgItem(dlg, 10);
  HWND probe = ::GetDlgItem(dlg, 11);
  ASSERT_TRUE(label && edit && probe);

  // The dialog takes its font first, each control right after its creation,
  // then WM_INITDIALOG names the first tab stop; its TRUE answer selects the
  // edit's text and focuses it. The dialog was not WS_VISIBLE: never shown.
  std::vector<std::pair<HWND, UINT>> got;
  for (const auto& e : log.Entries()) got.emplace_back(e.hwnd, e.msg);
  const std::vector<std::pair<HWND, UINT>> want = {
      {dlg, WM_CREATE},       {dlg, WM_SETFONT},     {label, WM_CREATE},
      {label, WM_SETFONT},    {edit, WM_CREATE},     {edit, WM_SETFONT},
      {probe, WM_CREATE},     {probe, WM_SETFONT},   {::GetDlgItem(dlg, IDOK), WM_CREATE},
      {::GetDlgItem(dlg, IDOK), WM_SETFONT},         {::GetDlgItem(dlg, 12), WM_CREATE},
      {::GetDlgItem(dlg, 12), WM_SETFONT},           {::GetDlgItem(dlg, IDCANCEL), WM_CREATE},
      {::GetDlgItem(dlg, IDCANCEL), WM_SETFONT},     {dlg, WM_INITDIALOG},
      {edit, EM_SETSEL},      {edit, WM_SETFOCUS},
  };
  EXPECT_EQ(want, got);
  const auto init = std::find_if(log.Entries().begin(), log.Entries().end(),
                                 [](const auto& e) { return e.msg == WM_INITDIALOG; });
  ASSERT_NE(init, log.Entries().end());
  EXPECT_EQ(reinterpret_cast<WPARAM>(edit), init->wParam);
  EXPECT_EQ(42, init->lParam);
  EXPECT_EQ(edit, ::GetFocus());
  EXPECT_FALSE(::IsWindowVisible(dlg));
  // Every control was asked what it is at the start (the probe included).
  EXPECT_FALSE(CallsOf(WM_GETDLGCODE, 11).empty());
  // The dialog procedure never saw WM_CREATE (it is set once the window exists).
  EXPECT_EQ(std::count(ps.seen.begin(), ps.seen.end(), WM_CREATE), 0);
  EXPECT_EQ(std::count(ps.seen.begin(), ps.seen.end(), WM_INITDIALOG), 1);

  // 9-point 宋体 of the box font: base units 6 x 12, so x * 6 / 4 and y * 12 / 8.
  mfc::DialogTemplate songTi;
  songTi.style = DS_SETFONT;
  songTi.pointSize = 9;
  songTi.faceName = "宋体";
  const SIZE base = mfc::DialogBaseUnits(songTi);
  EXPECT_EQ(6, base.cx);
  EXPECT_EQ(12, base.cy);
  RECT c;
  ::GetClientRect(dlg, &c);
  EXPECT_EQ(300, c.right);
  EXPECT_EQ(150, c.bottom);
  POINT origin{0, 0};
  ::ClientToScreen(dlg, &origin);
  POINT ownerOrigin{0, 0};
  ::ClientToScreen(owner, &ownerOrigin);
  EXPECT_EQ(ownerOrigin.x + 15, origin.x);
  EXPECT_EQ(ownerOrigin.y + 30, origin.y);
  RECT er;
  ::GetWindowRect(edit, &er);
  ::ScreenToClient(dlg, reinterpret_cast<POINT*>(&er.left));
  ::ScreenToClient(dlg, reinterpret_cast<POINT*>(&er.right));
  EXPECT_EQ("72,6,192,24", Str(er));
  RECT mapped{4, 8, 40, 16};
  ASSERT_TRUE(MapDialogRect(dlg, &mapped));
  EXPECT_EQ("6,12,60,24", Str(mapped));

  // Tab order is template order.
  EXPECT_EQ(probe, ::GetNextDlgTabItem(dlg, edit, FALSE));
  EXPECT_EQ(::GetDlgItem(dlg, IDOK), ::GetNextDlgTabItem(dlg, probe, FALSE));
  EXPECT_EQ(edit, ::GetNextDlgTabItem(dlg, ::GetDlgItem(dlg, IDCANCEL), FALSE));
  EXPECT_EQ(::GetDlgItem(dlg, IDCANCEL), ::GetNextDlgTabItem(dlg, edit, TRUE));

  // The dialog made the font and frees it with itself.
  HFONT font = reinterpret_cast<HFONT>(::SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  LOGFONT lf{};
  ASSERT_NE(0, ::GetObject(font, sizeof lf, &lf));
  EXPECT_EQ(-12, lf.lfHeight);
  EXPECT_STREQ("宋体", lf.lfFaceName);
  ::DestroyWindow(dlg);
  EXPECT_EQ(0, ::GetObject(font, sizeof lf, &lf));
}

TEST_F(Dialog, ProcedureResultsAndTheDefaultProcessing) {
  AddDialog(101,
            "DIALOG 0, 0, 40, 30 STYLE WS_POPUP | DS_ABSALIGN UNITS PIXELS\n"
            "BEGIN PUSHBUTTON \"x\", IDCANCEL, 0, 0, 10, 10 END");
  ProcScript ps;
  ps.initResult = FALSE;
  ps.dlgBrush = ::CreateSolidBrush(RGB(10, 200, 30));
  ps.resultMsg = WM_APP + 5;
  ps.setResultFor = 1234;
  g_proc = &ps;
  HWND dlg = CreateDialogParam(module_, MAKEINTRESOURCE(101), nullptr, ScriptProc, 0);
  ASSERT_TRUE(dlg);
  // FALSE from WM_INITDIALOG: the procedure placed the focus, the dialog does not.
  EXPECT_EQ(nullptr, ::GetFocus());
  // Pixel units place it as written.
  ::ShowWindow(dlg, SW_SHOW);
  RECT wr;
  ::GetWindowRect(dlg, &wr);
  EXPECT_EQ("0,0,40,30", Str(wr));
  // TRUE answers take their result from DWLP_MSGRESULT; colour messages answer directly.
  EXPECT_EQ(1234, ::SendMessage(dlg, WM_APP + 5, 0, 0));
  mt::Pump();
  auto surface = mt::SurfaceOf(dlg);
  ASSERT_TRUE(surface);
  EXPECT_EQ(RGB(10, 200, 30), surface->GetPixel(30, 25) & 0xFFFFFF);
  // WM_CLOSE posts IDCANCEL's click; a disabled Cancel button beeps instead.
  ps.commands.clear();
  ::SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ps.commands.empty());
  mt::Pump();
  EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(IDCANCEL, BN_CLICKED)}), ps.commands);
  ::EnableWindow(::GetDlgItem(dlg, IDCANCEL), FALSE);
  ::SendMessage(dlg, WM_CLOSE, 0, 0);
  mt::Pump();
  EXPECT_EQ(1u, ps.commands.size());
  EXPECT_EQ(1, mfc::BeepCount());
  // DM_GETDEFID: nothing without a default push button; DM_SETDEFID sets it.
  EXPECT_EQ(0, ::SendMessage(dlg, DM_GETDEFID, 0, 0));
  ::SendMessage(dlg, DM_SETDEFID, 7, 0);
  EXPECT_EQ(MAKELONG(7, DC_HASDEFID), ::SendMessage(dlg, DM_GETDEFID, 0, 0));
  g_proc = nullptr;
  ::DestroyWindow(dlg);
  ::DeleteObject(ps.dlgBrush);
}

TEST_F(Dialog, RefusesMissingTemplatesAndUnknownControlClassesLeavingNothing) {
  AddDialog(102, "DIALOG 0, 0, 40, 30 BEGIN CONTROL \"\", 1, \"NoSuchClass\", 0, 0, 0, 5, 5 END");
  AddDialog(103, "DIALOG 0, 0, 40, 30 STYLE WS_POPUP | DS_NOFAILCREATE\n"
                 "BEGIN CONTROL \"\", 1, \"NoSuchClass\", 0, 0, 0, 5, 5 CONTROL \"\", 2, \"Probe\", 0, 0, 0, 5, 5 END");
  AddDialog(104, "DIALOG 0, 0, 40, 30 BEGIN LTEXT \"a\", 1, 0, 0, 5 END");
  std::vector<std::string> debug;
  static std::vector<std::string>* sink;
  sink = &debug;
  mfc::DebugOutputHook prev = mfc::SetDebugOutputHook([](const char* t) { sink->push_back(t); });
  EXPECT_EQ(nullptr, CreateDialog(module_, MAKEINTRESOURCE(102), nullptr, nullptr));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, ::GetLastError());
  EXPECT_TRUE(mt::TopLevels().empty());
  EXPECT_EQ(nullptr, CreateDialog(module_, MAKEINTRESOURCE(999), nullptr, nullptr));
  EXPECT_EQ(-1, DialogBox(module_, MAKEINTRESOURCE(104), nullptr, nullptr));
  HWND kept = CreateDialog(module_, MAKEINTRESOURCE(103), nullptr, nullptr);
  ASSERT_TRUE(kept);
  EXPECT_EQ(nullptr, ::GetDlgItem(kept, 1));
  EXPECT_TRUE(::GetDlgItem(kept, 2));
  mfc::SetDebugOutputHook(prev);
  const std::vector<std::string> want = {
      "dialog: control 1 of class 'NoSuchClass' could not be made\n",
      "dialog: no resource 999\n",
      "dialog: line 1: ',' expected\n",
  };
  EXPECT_EQ(want, debug);
}

// ---- the dialog manager ----

constexpr const char kNav[] =
    "DIALOG 0, 0, 200, 100 STYLE WS_POPUP | WS_VISIBLE UNITS PIXELS\n"
    "BEGIN\n"
    "  CONTROL \"\", 1, \"Probe\", WS_TABSTOP | WS_GROUP, 0, 0, 10, 10\n"
    "  CONTROL \"\", 2, \"Probe\", 0, 10, 0, 10, 10\n"
    "  CONTROL \"\", 3, \"Probe\", WS_TABSTOP | WS_DISABLED, 20, 0, 10, 10\n"
    "  CONTROL \"\", 4, \"Probe\", WS_TABSTOP | NOT WS_VISIBLE, 30, 0, 10, 10\n"
    "  CONTROL \"\", 5, \"Probe\", WS_TABSTOP | WS_GROUP, 40, 0, 10, 10\n"
    "  CONTROL \"\", 6, \"Probe\", 0, 50, 0, 10, 10\n"
    "  CONTROL \"\", 7, \"Probe\", WS_GROUP | WS_TABSTOP, 60, 0, 10, 10\n"
    "END\n";

TEST_F(Dialog, TabAndArrowsMoveAlongTabStopsAndGroups) {
  AddDialog(110, kNav);
  HWND dlg = CreateDialog(module_, MAKEINTRESOURCE(110), nullptr, nullptr);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(::IsWindowVisible(dlg));  // a WS_VISIBLE template is shown after WM_INITDIALOG
  ProbeCodes()[5] = DLGC_HASSETSEL;
  struct Case {
    int from;
    int modifier;  // 0, VK_SHIFT
    int key;
    int to;
  };
  const Case cases[] = {
      {1, 0, VK_TAB, 5},         // 2 has no tab stop, 3 is disabled, 4 hidden
      {5, 0, VK_TAB, 7},         //
      {7, 0, VK_TAB, 1},         // wraps
      {1, VK_SHIFT, VK_TAB, 7},  // and back
      {1, 0, VK_RIGHT, 2},       // the group of 1 is 1..4
      {2, 0, VK_DOWN, 1},        // 3 disabled, 4 hidden: wraps to the group's start
      {1, 0, VK_LEFT, 2},        // backwards wraps too
      {5, 0, VK_UP, 6},          // the group of 5 is 5..6
      {7, 0, VK_DOWN, 7},        // alone in its group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key) + " -> " + std::to_string(c.to));
    ::SetFocus(::GetDlgItem(dlg, c.from));
    ProbeCalls().clear();
    if (c.modifier) KeyWith(c.modifier, c.key);
    else mt::Key(c.key);
    PumpDialog(dlg);
    EXPECT_EQ(::GetDlgItem(dlg, c.to), ::GetFocus());
    // The focused control was asked about the key, with the key and its MSG;
    // the key itself never reached it.
    int asked = 0;
    for (const ProbeCall& call : CallsOf(WM_GETDLGCODE, c.from))
      asked += call.askedFor == WM_KEYDOWN && call.wParam == static_cast<WPARAM>(c.key);
    EXPECT_EQ(1, asked);
    for (const ProbeCall& call : CallsOf(WM_KEYDOWN, c.from)) EXPECT_NE(static_cast<WPARAM>(c.key), call.wParam);
  }
  // A Tab onto a control answering DLGC_HASSETSEL selects all of it first.
  ::SetFocus(::GetDlgItem(dlg, 1));
  ProbeCalls().clear();
  mt::Key(VK_TAB);
  PumpDialog(dlg);
  const auto sel = CallsOf(EM_SETSEL, 5);
  ASSERT_EQ(1u, sel.size());
  EXPECT_EQ(0u, sel[0].wParam);
  EXPECT_EQ(-1, sel[0].lParam);
  const auto askedNew = CallsOf(WM_GETDLGCODE, 5);
  ASSERT_FALSE(askedNew.empty());
  EXPECT_EQ(0u, askedNew.front().askedFor);  // a query, without a message
}

TEST_F(Dialog, ControlsThatWantKeysGetThem) {
  AddDialog(111, kNav);
  HWND dlg = CreateDialog(module_, MAKEINTRESOURCE(111), nullptr, nullptr);
  ASSERT_TRUE(dlg);
  struct Case {
    UINT code;
    int key;
    bool reachesControl;
  };
  const Case cases[] = {
      {DLGC_WANTTAB, VK_TAB, true},          {DLGC_WANTARROWS, VK_TAB, false},
      {DLGC_WANTARROWS, VK_RIGHT, true},     {DLGC_WANTTAB, VK_RIGHT, false},
      {DLGC_WANTALLKEYS, VK_RETURN, true},   {DLGC_WANTALLKEYS, VK_ESCAPE, true},
      {DLGC_WANTALLKEYS, VK_TAB, true},      {DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB, VK_RETURN, false},
      {0, 'Q', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " key " + std::to_string(c.key));
    ProbeCodes()[1] = c.code;
    ::SetFocus(::GetDlgItem(dlg, 1));
    ProbeCalls().clear();
    mt::Key(c.key);
    PumpDialog(dlg);
    EXPECT_EQ(c.reachesControl, !CallsOf(WM_KEYDOWN, 1).empty());
    if (c.reachesControl) {
      EXPECT_EQ(::GetDlgItem(dlg, 1), ::GetFocus());
    }
  }
  // A character goes to a control that wants characters; without, it is a
  // mnemonic, and one that matches nothing beeps.
  ProbeCodes()[1] = DLGC_WANTCHARS;
  ProbeCalls().clear();
  mt::Key('Q');
  PumpDialog(dlg);
  EXPECT_EQ(1u, CallsOf(WM_CHAR, 1).size());
  ProbeCodes()[1] = 0;
  ProbeCalls().clear();
  mfc::ResetBeeps();
  mt::Key('Q');
  PumpDialog(dlg);
  EXPECT_TRUE(CallsOf(WM_CHAR, 1).empty());
  EXPECT_EQ(1, mfc::BeepCount());
}

TEST_F(Dialog, EnterAndEscapeClickTheDefaultAndCancelButtons) {
  AddDialog(112, kForm);
  ProcScript ps;
  g_proc = &ps;
  HWND dlg = CreateDialogParam(module_, MAKEINTRESOURCE(112), nullptr, ScriptProc, 0);
  ASSERT_TRUE(dlg);
  HWND edit = ::GetDlgItem(dlg, 10), ok = ::GetDlgItem(dlg, IDOK), apply = ::GetDlgItem(dlg, 12);
  auto press = [&](HWND focus, int key) {
    ::SetFocus(focus);
    PumpDialog(dlg);
    ps.commands.clear();
    mt::Key(key);
    PumpDialog(dlg);
    return ps.commands;
  };
  using Cmds = std::vector<WPARAM>;
  EXPECT_EQ((Cmds{MAKEWPARAM(IDOK, BN_CLICKED)}), press(edit, VK_RETURN));
  EXPECT_EQ((Cmds{MAKEWPARAM(12, BN_CLICKED)}), press(apply, VK_RETURN));  // the focused push button
  EXPECT_EQ((Cmds{MAKEWPARAM(IDCANCEL, BN_CLICKED)}), press(edit, VK_ESCAPE));
  EXPECT_EQ((Cmds{MAKEWPARAM(IDCANCEL, BN_CLICKED)}), press(apply, VK_ESCAPE));
  // Another default id, then a disabled default: a beep and nothing.
  ::SendMessage(dlg, DM_SETDEFID, 12, 0);
  EXPECT_EQ((Cmds{MAKEWPARAM(12, BN_CLICKED)}), press(edit, VK_RETURN));
  ::EnableWindow(apply, FALSE);
  mfc::ResetBeeps();
  EXPECT_EQ(Cmds{}, press(edit, VK_RETURN));
  EXPECT_EQ(1, mfc::BeepCount());
  // The command of Enter comes with the button's handle.
  ::SendMessage(dlg, DM_SETDEFID, IDOK, 0);
  ps.commands.clear();
  mt::MessageLog log;
  log.Watch(dlg);
  log.Only({WM_COMMAND});
  press(edit, VK_RETURN);
  ASSERT_EQ(1u, log.Entries().size());
  EXPECT_EQ(reinterpret_cast<LPARAM>(ok), log.Entries()[0].lParam);
  g_proc = nullptr;
}

// The clicks a pane's window (a plain child of the dialog holding fields
// of its own) is told of.
std::vector<WPARAM>& PaneClicks() {
  static std::vector<WPARAM> clicks;
  return clicks;
}
LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) PaneClicks().push_back(w);
  return ::DefWindowProc(h, m, w, l);
}

// Enter on a push button that has the focus inside a pane's window clicks
// it, as Space does: the pane hears of it, the dialog does not. Enter in the
// pane's field still goes to the dialog's default (IDOK here).
TEST_F(Dialog, EnterClicksTheFocusedPushButtonOfAPanesWindow) {
  AddDialog(114, kForm);
  ProcScript ps;
  g_proc = &ps;
  HWND dlg = CreateDialogParam(module_, MAKEINTRESOURCE(114), nullptr, ScriptProc, 0);
  ASSERT_TRUE(dlg);
  WNDCLASS wc{};
  wc.lpfnWndProc = PaneProc;
  wc.lpszClassName = "PaneWindow";
  ::RegisterClass(&wc);
  HWND pane = ::CreateWindowEx(0, "PaneWindow", "", WS_CHILD | WS_VISIBLE, 0, 40, 200, 60, dlg,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(30)), nullptr, nullptr);
  ASSERT_TRUE(pane);
  auto make = [&](const char* cls, const char* text, int id, int y) {
    return ::CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, y, 60, 16, pane,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  HWND field = make("Edit", "", 31, 0), send = make("Button", "下单", 32, 20);
  ASSERT_TRUE(field && send);
  const struct {
    const char* what;
    HWND focus;
    int key;
    std::vector<WPARAM> pane, dialog;
  } cases[] = {
      {"Enter on the button", send, VK_RETURN, {MAKEWPARAM(32, BN_CLICKED)}, {}},
      {"Space on the button", send, VK_SPACE, {MAKEWPARAM(32, BN_CLICKED)}, {}},
      {"Enter in the field", field, VK_RETURN, {}, {MAKEWPARAM(IDOK, BN_CLICKED)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetFocus(c.focus);
    PumpDialog(dlg);
    PaneClicks().clear();
    ps.commands.clear();
    mt::Key(c.key);
    PumpDialog(dlg);
    EXPECT_EQ(c.pane, PaneClicks());
    EXPECT_EQ(c.dialog, ps.commands);
  }
  g_proc = nullptr;
}

TEST_F(Dialog, TheDefaultPushButtonFollowsTheFocus) {
  AddDialog(113, kForm);
  HWND dlg = CreateDialog(module_, MAKEINTRESOURCE(113), nullptr, nullptr);
  ASSERT_TRUE(dlg);
  ::ShowWindow(dlg, SW_SHOW);
  HWND edit = ::GetDlgItem(dlg, 10), ok = ::GetDlgItem(dlg, IDOK), apply = ::GetDlgItem(dlg, 12),
       cancel = ::GetDlgItem(dlg, IDCANCEL);
  auto type = [](HWND b) { return static_cast<DWORD>(::GetWindowLong(b, GWL_STYLE)) & BS_TYPEMASK; };
  auto looks = [&] { return std::vector<DWORD>{type(ok), type(apply), type(cancel)}; };
  using Looks = std::vector<DWORD>;
  EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), ::SendMessage(dlg, DM_GETDEFID, 0, 0));
  EXPECT_EQ((Looks{BS_DEFPUSHBUTTON, BS_PUSHBUTTON, BS_PUSHBUTTON}), looks());
  // Tab onto Apply (past the probe and OK): each button takes the look in turn.
  ::SetFocus(edit);
  mt::Key(VK_TAB);  // the probe
  mt::Key(VK_TAB);  // OK
  mt::Key(VK_TAB);  // Apply
  PumpDialog(dlg);
  ASSERT_EQ(apply, ::GetFocus());
  EXPECT_EQ((Looks{BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_PUSHBUTTON}), looks());
  mt::Key(VK_TAB);  // Cancel
  PumpDialog(dlg);
  EXPECT_EQ((Looks{BS_PUSHBUTTON, BS_PUSHBUTTON, BS_DEFPUSHBUTTON}), looks());
  // A click on the edit (a non-button) gives the look back to the default id.
  RECT er;
  ::GetWindowRect(edit, &er);
  mt::Click(er.left + 3, er.top + 3);
  PumpDialog(dlg);
  ASSERT_EQ(edit, ::GetFocus());
  EXPECT_EQ((Looks{BS_DEFPUSHBUTTON, BS_PUSHBUTTON, BS_PUSHBUTTON}), looks());
  // A click on Apply moves it there.
  RECT ar;
  ::GetWindowRect(apply, &ar);
  mt::Click(ar.left + 3, ar.top + 3);
  PumpDialog(dlg);
  ASSERT_EQ(apply, ::GetFocus());
  EXPECT_EQ((Looks{BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_PUSHBUTTON}), looks());
}

TEST_F(Dialog, MnemonicsAndAutomaticRadioButtons) {
  AddDialog(114,
            "DIALOG 0, 0, 200, 100 STYLE WS_POPUP | WS_VISIBLE UNITS PIXELS\n"
            "BEGIN\n"
            "  LTEXT \"名称(&N)\", -1, 0, 0, 40, 12\n"
            "  EDITTEXT 10, 40, 0, 80, 12\n"
            "  AUTORADIOBUTTON \"甲(&X)\", 20, 0, 20, 40, 12, WS_GROUP\n"
            "  AUTORADIOBUTTON \"乙\", 21, 0, 32, 40, 12, NOT WS_TABSTOP\n"
            "  AUTORADIOBUTTON \"丙\", 22, 0, 44, 40, 12, NOT WS_TABSTOP | WS_DISABLED\n"
            "  AUTORADIOBUTTON \"丁\", 23, 0, 56, 40, 12, NOT WS_TABSTOP\n"
            "  PUSHBUTTON \"应用(&A)\", 12, 100, 80, 40, 14, WS_GROUP\n"
            "END\n");
  ProcScript ps;
  g_proc = &ps;
  HWND dlg = CreateDialogParam(module_, MAKEINTRESOURCE(114), nullptr, ScriptProc, 0);
  ASSERT_TRUE(dlg);
  HWND edit = ::GetDlgItem(dlg, 10);
  // Alt+N: the label passes the focus to the edit after it.
  ::SetFocus(::GetDlgItem(dlg, 12));
  KeyWith(VK_MENU, 'N');
  PumpDialog(dlg);
  EXPECT_EQ(edit, ::GetFocus());
  // Alt+X: the radio button takes the focus and is clicked.
  KeyWith(VK_MENU, 'X');
  PumpDialog(dlg);
  EXPECT_EQ(::GetDlgItem(dlg, 20), ::GetFocus());
  EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(dlg, 20));
  // Down moves along the group and checks as it goes, past the disabled one.
  mt::Key(VK_DOWN);
  PumpDialog(dlg);
  EXPECT_EQ(::GetDlgItem(dlg, 21), ::GetFocus());
  EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(dlg, 21));
  EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(dlg, 20));
  mt::Key(VK_DOWN);
  PumpDialog(dlg);
  EXPECT_EQ(::GetDlgItem(dlg, 23), ::GetFocus());
  EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(dlg, 23));
  // 'a' on a button (no DLGC_WANTCHARS) clicks the push button with that mnemonic.
  ps.commands.clear();
  mt::Key('A');
  PumpDialog(dlg);
  EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(12, BN_CLICKED)}), ps.commands);
  // In the edit the same letter is text.
  ::SetFocus(edit);
  ps.commands.clear();
  mt::Key('A');
  PumpDialog(dlg);
  EXPECT_TRUE(ps.commands.empty());
  char text[8] = {};
  ::GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ("a", text);
  g_proc = nullptr;
}

TEST_F(Dialog, ChildDialogsJoinTheirParentsNavigation) {
  // A WS_CHILD dialog with DS_CONTROL (WS_EX_CONTROLPARENT) inside another:
  // its controls take its place in the outer tab order.
  AddDialog(120,
            "DIALOG 0, 0, 200, 100 STYLE WS_POPUP | WS_VISIBLE UNITS PIXELS\n"
            "BEGIN\n"
            "  CONTROL \"\", 1, \"Probe\", WS_TABSTOP, 0, 0, 10, 10\n"
            "  CONTROL \"\", 2, \"Probe\", WS_TABSTOP, 10, 0, 10, 10\n"
            "END\n");
  AddDialog(121,
            "DIALOG 0, 20, 100, 40 STYLE WS_CHILD | WS_VISIBLE | DS_CONTROL UNITS PIXELS\n"
            "BEGIN CONTROL \"\", 5, \"Probe\", WS_TABSTOP, 0, 0, 10, 10 END\n");
  HWND outer = CreateDialog(module_, MAKEINTRESOURCE(120), nullptr, nullptr);
  ASSERT_TRUE(outer);
  HWND inner = CreateDialog(module_, MAKEINTRESOURCE(121), outer, nullptr);
  ASSERT_TRUE(inner);
  EXPECT_EQ(outer, ::GetParent(inner));
  EXPECT_TRUE(::GetWindowLong(inner, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  RECT r;
  ::GetWindowRect(inner, &r);
  POINT o{0, 0};
  ::ClientToScreen(outer, &o);
  EXPECT_EQ(o.y + 20, r.top);
  HWND deep = ::GetDlgItem(inner, 5);
  // The inner dialog went on top of the z-order, so its control comes first.
  EXPECT_EQ(::GetDlgItem(outer, 1), ::GetNextDlgTabItem(outer, deep, FALSE));
  EXPECT_EQ(deep, ::GetNextDlgTabItem(outer, ::GetDlgItem(outer, 2), FALSE));
  ::SetFocus(::GetDlgItem(outer, 2));
  mt::Key(VK_TAB);
  PumpDialog(outer);
  EXPECT_EQ(deep, ::GetFocus());
}


TEST_F(Dialog, TabInsideAPlainChildWindowMovesAmongItsOwnControls) {
  // A pane's content: a plain child window (no WS_EX_CONTROLPARENT) holding
  // fields of its own, inside a dialog that has tab stops of its own too.
  // Tab, Shift+Tab and the arrows move among the window's own controls and
  // wrap there; the field left behind is not selected again.
  AddDialog(122,
            "DIALOG 0, 0, 300, 200 STYLE WS_POPUP | WS_VISIBLE UNITS PIXELS\n"
            "BEGIN\n"
            "  CONTROL \"\", 1, \"Probe\", WS_TABSTOP, 0, 0, 10, 10\n"
            "  CONTROL \"\", 2, \"Probe\", WS_TABSTOP, 10, 0, 10, 10\n"
            "END\n");
  HWND dlg = CreateDialog(module_, MAKEINTRESOURCE(122), nullptr, nullptr);
  ASSERT_TRUE(dlg);
  HWND pane = ::CreateWindowEx(0, "Probe", "", WS_CHILD | WS_VISIBLE, 0, 40, 200, 100, dlg,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(30)), nullptr, nullptr);
  ASSERT_TRUE(pane);
  auto field = [&](int id, DWORD style) {
    return ::CreateWindowEx(0, "Probe", "", WS_CHILD | WS_VISIBLE | style, 0, 20 * (id - 10), 50, 16, pane,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  HWND price = field(11, WS_TABSTOP), volume = field(12, WS_TABSTOP), label = field(13, 0);
  ASSERT_TRUE(price && volume && label);
  ProbeCodes()[11] = ProbeCodes()[12] = DLGC_HASSETSEL;
  struct Case {
    HWND from;
    int modifier;  // 0, VK_SHIFT
    int key;
    HWND to;
  };
  const Case cases[] = {
      {price, 0, VK_TAB, volume},         // the next field of the pane
      {volume, 0, VK_TAB, price},         // wraps inside the pane
      {price, VK_SHIFT, VK_TAB, volume},  // and back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(::GetDlgCtrlID(c.from)) + " key " + std::to_string(c.key));
    ::SetFocus(c.from);
    ProbeCalls().clear();
    if (c.modifier) KeyWith(c.modifier, c.key);
    else mt::Key(c.key);
    PumpDialog(dlg);
    EXPECT_EQ(c.to, ::GetFocus());
    const auto sel = CallsOf(EM_SETSEL);
    ASSERT_EQ(1u, sel.size());
    EXPECT_EQ(::GetDlgCtrlID(c.to), sel[0].id);  // only the field moved to is selected
  }
  // An arrow moves along the pane's group, never out of the pane.
  for (int key : {VK_DOWN, VK_UP}) {
    ::SetFocus(price);
    mt::Key(key);
    PumpDialog(dlg);
    EXPECT_NE(price, ::GetFocus());
    EXPECT_TRUE(::IsChild(pane, ::GetFocus())) << key;
  }
  EXPECT_EQ(volume, ::GetNextDlgTabItem(dlg, price, FALSE));
  // The dialog's own controls keep their order, without the pane's fields.
  EXPECT_EQ(::GetDlgItem(dlg, 2), ::GetNextDlgTabItem(dlg, ::GetDlgItem(dlg, 1), FALSE));
  EXPECT_EQ(::GetDlgItem(dlg, 1), ::GetNextDlgTabItem(dlg, ::GetDlgItem(dlg, 2), FALSE));
}

// A template's ICON statement and a bitmap static name their image by id:
// the static shows that resource of the dialog's module, sized to it; a name
// that the module lacks, or a malformed "#" id, leaves the static empty.
TEST_F(Dialog, IconAndBitmapStaticsShowTheResourceTheirTextNames) {
  const int n = 16;
  auto put16 = [](std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
  };
  auto put32 = [&](std::vector<std::uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  auto header = [&](std::vector<std::uint8_t>& v, int h) {
    put32(v, 40);
    put32(v, n);
    put32(v, static_cast<unsigned>(h));
    put16(v, 1);
    put16(v, 32);
    for (int i = 0; i < 6; ++i) put32(v, 0);
  };
  std::vector<std::uint8_t> icon;  // a 16x16 DIB icon: red pixels, then an AND mask of zeros
  header(icon, 2 * n);
  for (int i = 0; i < n * n; ++i) put32(icon, 0xFFFF0000u);
  icon.insert(icon.end(), static_cast<std::size_t>(n * 4), 0);
  std::vector<std::uint8_t> group = {0, 0, 1, 0, 1, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), 0, 0};
  put16(group, 1);
  put16(group, 32);
  put32(group, static_cast<unsigned>(icon.size()));
  put16(group, 7);
  std::vector<std::uint8_t> bitmap;  // a 16x8 bitmap
  header(bitmap, 8);
  for (int i = 0; i < n * 8; ++i) put32(bitmap, 0xFF00FF00u);
  ASSERT_TRUE(mfc::AddResource(module_, RT_ICON, MAKEINTRESOURCE(7), icon.data(), static_cast<DWORD>(icon.size())));
  ASSERT_TRUE(
      mfc::AddResource(module_, RT_GROUP_ICON, MAKEINTRESOURCE(104), group.data(), static_cast<DWORD>(group.size())));
  ASSERT_TRUE(mfc::AddResource(module_, RT_BITMAP, "LOGO", bitmap.data(), static_cast<DWORD>(bitmap.size())));
  AddDialog(110, "DIALOG 0, 0, 100, 60 STYLE WS_POPUP | WS_VISIBLE\n"
                 "BEGIN ICON 104, 1, 2, 2\n"
                 "CONTROL \"LOGO\", 2, \"Static\", SS_BITMAP, 30, 2, 5, 5\n"
                 "ICON 105, 3, 2, 30\n"
                 "CONTROL \"#12x\", 4, \"Static\", SS_ICON, 30, 30, 5, 5 END");
  HWND dlg = CreateDialog(module_, MAKEINTRESOURCE(110), nullptr, nullptr);
  ASSERT_TRUE(dlg);
  struct Want {
    int id;
    UINT type;
    bool shown;
    int cx, cy;
  };
  const Want wants[] = {{1, IMAGE_ICON, true, n, n}, {2, IMAGE_BITMAP, true, n, 8}, {3, IMAGE_ICON, false, 0, 0},
                        {4, IMAGE_ICON, false, 0, 0}};
  for (const Want& w : wants) {
    HWND c = ::GetDlgItem(dlg, w.id);
    ASSERT_TRUE(c) << w.id;
    const LRESULT image = ::SendMessage(c, STM_GETIMAGE, w.type, 0);
    EXPECT_EQ(w.shown, image != 0) << w.id;
    if (!w.shown) continue;
    RECT r{};
    ::GetClientRect(c, &r);
    EXPECT_EQ(w.cx, r.right) << w.id;
    EXPECT_EQ(w.cy, r.bottom) << w.id;
  }
  ::UpdateWindow(dlg);
  HDC dc = ::GetDC(::GetDlgItem(dlg, 1));
  EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(dc, 8, 8));
  ::ReleaseDC(::GetDlgItem(dlg, 1), dc);
  ::DestroyWindow(dlg);
}

}  // namespace
}  // namespace dlgtest
