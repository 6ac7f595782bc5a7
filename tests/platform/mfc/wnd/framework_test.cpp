// zelv-sanitize: asan
// The framework classes: message maps and their handler arguments,
// reflection, command routing, creation hooks and subclassing, self-deleting
// windows, PreTranslateMessage, modal loops, the application object.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestTemp.h"
#include "wincompat/AssertRecorder.h"
#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

// Points at the running test's log, because the handlers and window procedures below have no other
// way to reach the fixture. While it is null, Log drops its text.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

class WndFramework : public WndTest {
 protected:
  void SetUp() override {
    WndTest::SetUp();
    g_log = &log_;
  }
  void TearDown() override {
    // Cleared before the base class tears down, so a message sent during that cleanup can't add to
    // the log. SetUp mirrors this by connecting the log after the base is ready.
    g_log = nullptr;
    WndTest::TearDown();
  }
  std::vector<std::string> log_;
};

// ---- a window with many map entries ----
class CProbe : public CWnd {
 public:
  int created = 0;
  CSize size;
  CPoint moved, mouse;
  UINT key = 0, repeat = 0;
  UINT_PTR timer = 0;
  // Packs both parameters into one result so that a swap or a loss shows: 3 and 4 give 34, and 1
  // and 2 give 12.
  LRESULT OnMine(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w * 10 + l); }
  void OnCmd() { Log("cmd 100"); }
  void OnRange(UINT id) { Log("range " + std::to_string(id)); }
  void OnUpdate(CCmdUI* ui) {
    Log("update " + std::to_string(ui->m_nID));
    ui->Enable(FALSE);
  }

 protected:
  // A window may have no name, hence the null check. The base result is passed on because -1 from
  // WM_CREATE would make the creation fail.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    ++created;
    Log(std::string("create ") + (cs->lpszName ? cs->lpszName : ""));
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT, int cx, int cy) { size = CSize(cx, cy); }
  afx_msg void OnMove(int x, int y) { moved = CPoint(x, y); }
  afx_msg void OnMouseMove(UINT, CPoint p) { mouse = p; }
  afx_msg void OnKeyDown(UINT nChar, UINT nRep, UINT) {
    key = nChar;
    repeat = nRep;
  }
  afx_msg void OnTimer(UINT_PTR id) { timer = id; }
  DECLARE_MESSAGE_MAP()
};
// The number is assigned at run time, so it can't be a constant in the map; the
// ON_REGISTERED_MESSAGE entry takes this variable instead.
static UINT g_registered = ::RegisterWindowMessage("ZelvaneProbe");
BEGIN_MESSAGE_MAP(CProbe, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_MESSAGE(WM_APP + 5, &CProbe::OnMine)
  ON_REGISTERED_MESSAGE(g_registered, &CProbe::OnMine)
  ON_COMMAND(100, &CProbe::OnCmd)
  ON_COMMAND_RANGE(200, 210, &CProbe::OnRange)
  ON_UPDATE_COMMAND_UI(300, &CProbe::OnUpdate)
END_MESSAGE_MAP()

TEST_F(WndFramework, MapEntriesDecodeTheirArguments) {
  CProbe p;
  ASSERT_TRUE(p.CreateEx(0, nullptr, "probe", WS_POPUP | WS_VISIBLE, 10, 20, 120, 80, nullptr, nullptr));
  EXPECT_EQ(p.created, 1);
  EXPECT_EQ(log_, std::vector<std::string>{"create probe"});
  // A popup without border or caption has a client area as large as the window, so WM_SIZE reports
  // the full 120 by 80 given to CreateEx.
  EXPECT_EQ(p.size, CSize(120, 80));
  EXPECT_EQ(p.moved, CPoint(10, 20));
  EXPECT_EQ(CWnd::FromHandlePermanent(p.m_hWnd), &p);
  EXPECT_EQ(p.SendMessage(WM_APP + 5, 3, 4), 34);
  EXPECT_EQ(p.SendMessage(g_registered, 1, 2), 12);
  // Key messages go to the focus window; without this the two presses below wouldn't reach the
  // probe.
  p.SetFocus();
  mt::MouseMove(15, 25);
  mt::KeyDown('Q');
  mt::KeyDown('Q');
  mt::Pump();
  // The mouse is moved in screen coordinates and the handler gets client ones: (15, 25) less the
  // window's origin (10, 20) is (5, 5).
  EXPECT_EQ(p.mouse, CPoint(5, 5));
  EXPECT_EQ(p.key, static_cast<UINT>('Q'));
  // Two presses are two messages of count 1, not one message with a count of 2.
  EXPECT_EQ(p.repeat, 1u);
  p.SetTimer(42, 100, nullptr);
  // Moves the test's clock by exactly one timer period, which is enough for timer 42 to fire.
  mt::Advance(100);
  EXPECT_EQ(p.timer, 42u);
  // Commands, ranges and the update route.
  log_.clear();
  p.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
  p.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);
  p.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0);  // outside the range: nobody
  CCmdUI ui;
  ui.m_nID = 300;
  // DoUpdate sends the query through the same map as a command and returns TRUE because an entry
  // for 300 handled it.
  EXPECT_TRUE(ui.DoUpdate(&p, TRUE));
  EXPECT_EQ(log_, (std::vector<std::string>{"cmd 100", "range 205", "update 300"}));
  EXPECT_TRUE(p.DestroyWindow());
  EXPECT_EQ(p.m_hWnd, nullptr);
}

// ---- reflection ----
class CChild : public CWnd {
 public:
  // The answer of both _EX handlers: TRUE ends the message at the child, FALSE lets the parent's
  // own entry see it as well. The plain reflect entries have no such choice and end the message.
  BOOL exResult = FALSE;
  // What the child answers to a reflected colour message. Null means that it has no answer, and
  // the parent's handling supplies the brush.
  HBRUSH brush = nullptr;
  void OnChangeReflect() { Log("child change"); }
  BOOL OnUpdateReflectEx() {
    Log("child update");
    return exResult;
  }
  // The child answers 7 where the parent's OnClick would answer 9, so the result of the send tells
  // which of them handled it.
  void OnClickReflect(NMHDR*, LRESULT* r) {
    Log("child click");
    *r = 7;
  }
  BOOL OnDblReflectEx(NMHDR*, LRESULT*) {
    Log("child dbl");
    return exResult;
  }
  HBRUSH CtlColor(CDC*, UINT type) {
    Log("child ctlcolor " + std::to_string(type));
    return brush;
  }
  void DrawItem(LPDRAWITEMSTRUCT) { Log("child drawitem"); }
  void VScroll(UINT code, UINT pos) { Log("child vscroll " + std::to_string(code) + " " + std::to_string(pos)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CChild, CWnd)
  ON_WM_VSCROLL_REFLECT()
  ON_CONTROL_REFLECT(EN_CHANGE, &CChild::OnChangeReflect)
  ON_CONTROL_REFLECT_EX(EN_UPDATE, &CChild::OnUpdateReflectEx)
  ON_NOTIFY_REFLECT(NM_CLICK, &CChild::OnClickReflect)
  ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CChild::OnDblReflectEx)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

// Its colours are the base handling: the child first, then the default.
class CParent : public CWnd {
 public:
  void OnChange() { Log("parent change"); }
  void OnUpdate() { Log("parent update"); }
  void OnClick(NMHDR*, LRESULT* r) {
    Log("parent click");
    *r = 9;
  }
  void OnDbl(NMHDR*, LRESULT*) { Log("parent dbl"); }
  void OnAnyClick(UINT id, NMHDR*, LRESULT*) { Log("parent range click " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};
// The entries for id 5 use the same codes that the child reflects, so each message has two
// possible takers and the log order shows who got it.
BEGIN_MESSAGE_MAP(CParent, CWnd)
  ON_EN_CHANGE(5, &CParent::OnChange)
  ON_EN_UPDATE(5, &CParent::OnUpdate)
  ON_NOTIFY(NM_CLICK, 5, &CParent::OnClick)
  ON_NOTIFY(NM_DBLCLK, 5, &CParent::OnDbl)
  ON_NOTIFY_RANGE(NM_CLICK, 20, 29, &CParent::OnAnyClick)
END_MESSAGE_MAP()

TEST_F(WndFramework, ReflectionEatsOrPassesOn) {
  // The parent is declared before the child, so the child object is destroyed first, while its
  // parent window still exists.
  CParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  CChild child;
  ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 5));
  // Builds the message a control would send: id in the low word, notification code in the high
  // word, and the control's window in lParam, which is how the parent finds the child to reflect
  // to.
  auto command = [&](UINT code) {
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, code), reinterpret_cast<LPARAM>(child.m_hWnd));
  };
  auto notify = [&](UINT code) {
    // The header can live on the stack because SendMessage returns after the handlers have run.
    NMHDR n{child.m_hWnd, 5, code};
    return parent.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&n));
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> want;
  };
  HBRUSH some = ::GetSysColorBrush(COLOR_BTNFACE);
  const std::vector<Case> cases{
      {"reflected command is eaten", [&] { command(EN_CHANGE); }, {"child change"}},
      {"_EX false passes on", [&] { child.exResult = FALSE; command(EN_UPDATE); }, {"child update", "parent update"}},
      {"_EX true eats", [&] { child.exResult = TRUE; command(EN_UPDATE); }, {"child update"}},
      {"reflected notify is eaten", [&] { EXPECT_EQ(notify(NM_CLICK), 7); }, {"child click"}},
      {"notify _EX false passes on", [&] { child.exResult = FALSE; notify(NM_DBLCLK); }, {"child dbl", "parent dbl"}},
      {"ctlcolor brush answers",
       [&] {
         // The two colour messages differ in type: the child logs CTLCOLOR_EDIT as 1 here and
         // CTLCOLOR_STATIC as 6 in the next case. Just the handle's identity is compared, nothing
         // is painted.
         child.brush = some;
         EXPECT_EQ(parent.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(child.m_hWnd)),
                   reinterpret_cast<LRESULT>(some));
       },
       {"child ctlcolor 1"}},
      {"null brush lets the parent answer",
       [&] {
         child.brush = nullptr;
         EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(child.m_hWnd)),
                   reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_3DFACE)));
       },
       {"child ctlcolor 6"}},
      {"drawitem is reflected",
       [&] {
         DRAWITEMSTRUCT d{};
         d.CtlType = ODT_BUTTON;
         d.CtlID = 5;
         d.hwndItem = child.m_hWnd;
         parent.SendMessage(WM_DRAWITEM, 5, reinterpret_cast<LPARAM>(&d));
       },
       {"child drawitem"}},
      {"a scroll bar's scrolling is reflected",
       [&] { parent.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 17), reinterpret_cast<LPARAM>(child.m_hWnd)); },
       {"child vscroll 5 17"}},
      {"a notification range",
       [&] {
         // Id 23 lies within the range 20 to 29. The sender is the parent itself, so there is no
         // child to reflect to and the parent's range entry gets the message.
         NMHDR n{nullptr, 23, NM_CLICK};
         n.hwndFrom = parent.m_hWnd;  // a window without reflection entries
         parent.SendMessage(WM_NOTIFY, 23, reinterpret_cast<LPARAM>(&n));
       },
       {"parent range click 23"}},
  };
  // The cases run in order on one child, so a case that depends on exResult or brush sets it
  // itself. The log is cleared for each.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    c.act();
    EXPECT_EQ(log_, c.want);
  }
  // A parent that is not a framework window reflects nothing.
  HWND plain = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Same class and same EN_CHANGE code as the first case. What differs is the parent: FromHandle
  // wraps a plain window whose procedure doesn't know reflection, so the child's handler stays
  // silent.
  CChild orphan;
  ASSERT_TRUE(orphan.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 5, 5), CWnd::FromHandle(plain), 6));
  log_.clear();
  ::SendMessage(plain, WM_COMMAND, MAKEWPARAM(6, EN_CHANGE), reinterpret_cast<LPARAM>(orphan.m_hWnd));
  EXPECT_TRUE(log_.empty());
}

// ---- creation hooks, subclassing, self-deletion ----
class CHooked : public CWnd {
 public:
  void PreSubclassWindow() override { Log(std::string("presubclass, nccreate seen: ") + (nccreate ? "yes" : "no")); }
  // The style is changed in the structure before the window exists, so the border is there from
  // the start; the test reads it back with GetStyle.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style |= WS_BORDER;
    return CWnd::PreCreateWindow(cs);
  }
  // The last call the object gets for its window. It may delete itself, so nothing may use a
  // member after that line, and selfDelete may be set just for objects made with new.
  void PostNcDestroy() override {
    Log("postncdestroy");
    if (selfDelete) delete this;
  }
  bool nccreate = false;
  bool selfDelete = false;

 protected:
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs) {
    nccreate = true;
    Log("nccreate");
    return CWnd::OnNcCreate(cs);
  }
  afx_msg void OnDestroy() {
    Log("destroy");
    CWnd::OnDestroy();
  }
  afx_msg void OnClose() {
    Log("close");
    DestroyWindow();  // gone inside its own handler
    // Reads the member closing after the window has gone, which is valid only while the object
    // outlives its running handler. If PostNcDestroy came inside DestroyWindow, this line would
    // use freed memory.
    Log(std::string("after destroy, window ") + (::IsWindow(closing) ? "alive" : "gone"));
  }
  // A copy of the handle, taken by OnPrepare before the close, because m_hWnd no longer holds it
  // once the window is destroyed.
  HWND closing = nullptr;
  afx_msg LRESULT OnPrepare(WPARAM, LPARAM) {
    closing = m_hWnd;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHooked, CWnd)
  ON_WM_NCCREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_APP, &CHooked::OnPrepare)
END_MESSAGE_MAP()

TEST_F(WndFramework, PreSubclassBeforeNcCreateAndSelfDeletionAfterItsOwnHandler) {
  // Not deleted by the test: PostNcDestroy does it during the Pump below. That is why the handle
  // is copied to h and w isn't used after the close.
  auto* w = new CHooked;
  w->selfDelete = true;
  ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
  EXPECT_EQ(log_, (std::vector<std::string>{"presubclass, nccreate seen: no", "nccreate"}));
  EXPECT_TRUE(w->GetStyle() & WS_BORDER);
  const HWND h = w->m_hWnd;
  ::SendMessage(h, WM_APP, 0, 0);
  log_.clear();
  ::PostMessage(h, WM_CLOSE, 0, 0);
  mt::Pump();
  // The object deletes itself once its own handler has returned (the
  // handler still used its members after DestroyWindow).
  EXPECT_EQ(log_, (std::vector<std::string>{"close", "destroy", "after destroy, window gone", "postncdestroy"}));
  EXPECT_FALSE(::IsWindow(h));
}

// Two fixed answers, 111 and 222, let the caller recognise that a message got as far as this
// procedure.
LRESULT CALLBACK OriginalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP + 1) return 111;
  if (m == WM_APP + 2) return 222;
  return ::DefWindowProc(h, m, w, l);
}

class CSub : public CWnd {
 public:
  // Default passes the message being handled on to the procedure the window had before, so the
  // result is 1 + 111 = 112 and proves that both ran, the map first.
  LRESULT OnOne(WPARAM, LPARAM) { return 1 + Default(); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSub, CWnd)
  ON_MESSAGE(WM_APP + 1, &CSub::OnOne)
END_MESSAGE_MAP()

TEST_F(WndFramework, SubclassingRoutesThroughTheMapThenTheOriginalProcedure) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OriginalProc;
  wc.lpszClassName = "Original";
  ::RegisterClass(&wc);
  HWND h = ::CreateWindowEx(0, "Original", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CSub sub;
  ASSERT_TRUE(sub.SubclassWindow(h));
  EXPECT_FALSE(CWnd().SubclassWindow(h));  // one object per window
  EXPECT_EQ(::SendMessage(h, WM_APP + 1, 0, 0), 112);
  // The map has no entry for this message, so the original procedure's 222 comes back unchanged.
  EXPECT_EQ(::SendMessage(h, WM_APP + 2, 0, 0), 222);
  // Gives the window back its own procedure without destroying it, so the same message now answers
  // 111 instead of 112 and the test must destroy the window itself.
  EXPECT_EQ(sub.UnsubclassWindow(), h);
  EXPECT_EQ(::SendMessage(h, WM_APP + 1, 0, 0), 111);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  CWnd* temp = CWnd::FromHandle(h);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, h);
  // A window without a permanent object gets a temporary one, and asking again yields the same
  // one. DeleteTempMap ends it, so temp must not be used after the next line.
  EXPECT_EQ(CWnd::FromHandle(h), temp);
  CWnd::DeleteTempMap();
  ::DestroyWindow(h);
}

// A parent whose WM_DESTROY deletes the object of a child made on a class of
// its own: the child window ends after its object, and its end must still
// reach the class's procedure (a control frees its state there).
std::vector<UINT>* g_childEnds = nullptr;
LRESULT CALLBACK ChildClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Records the final message alone, and just while a test has lent its vector.
  if (m == WM_NCDESTROY && g_childEnds) g_childEnds->push_back(m);
  return ::DefWindowProc(h, m, w, l);
}
CWnd* g_childObject = nullptr;
LRESULT CALLBACK DeletingParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // A parent gets WM_DESTROY before its children are destroyed, so the child's object goes while
  // the child's window is still alive. Clearing the pointer prevents a second delete and lets the
  // test see that this ran.
  if (m == WM_DESTROY) {
    delete g_childObject;
    g_childObject = nullptr;
  }
  return ::DefWindowProc(h, m, w, l);
}

TEST_F(WndFramework, AChildWhoseObjectGoesFirstStillEndsThroughItsClassProcedure) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ChildClassProc;
  wc.lpszClassName = "EndsInClassProc";
  ::RegisterClass(&wc);
  // The structure can be reused for the second class because RegisterClass copies what it needs.
  wc.lpfnWndProc = DeletingParentProc;
  wc.lpszClassName = "DeletesItsChild";
  ::RegisterClass(&wc);
  HWND parent = ::CreateWindowEx(0, "DeletesItsChild", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  std::vector<UINT> ends;
  g_childEnds = &ends;
  auto* child = new CWnd;
  ASSERT_TRUE(child->CreateEx(0, "EndsInClassProc", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr));
  // Kept apart from the object, which is already deleted when the test asks whether the window is
  // gone.
  const HWND h = child->m_hWnd;
  g_childObject = child;
  ::DestroyWindow(parent);
  EXPECT_EQ(g_childObject, nullptr);
  EXPECT_FALSE(::IsWindow(h));
  // One entry exactly: the class procedure must neither miss the end of the window nor see it
  // twice.
  EXPECT_EQ(ends, std::vector<UINT>{WM_NCDESTROY});
  // ends is a local vector, so the global must let go of it before the test returns.
  g_childEnds = nullptr;
}

// ---- PreTranslateMessage and the thread ----
class CFilter : public CWnd {
 public:
  // The message to eat, with 0 for none. Since the match is on one message, eating WM_KEYDOWN
  // still lets a WM_CHAR through.
  UINT swallow = 0;
  bool translate = false;
  BOOL PreTranslateMessage(MSG* m) override {
    if (m->message == WM_KEYDOWN) Log("pretranslate " + name);
    if (swallow && m->message == swallow) {
      // A swallowed message skips the loop's own translation, so the character has to be produced
      // here, before TRUE ends the processing.
      if (translate) ::TranslateMessage(m);
      return TRUE;
    }
    return FALSE;
  }
  std::string name;
};

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("ZelvTest") {}
  BOOL PreTranslateMessage(MSG* m) override {
    if (m->message == WM_APP + 9) {
      Log("app takes 0x" + std::to_string(m->message));
      return TRUE;
    }
    // The base class does the walk from the target window up through its parents, so without this
    // call no window's PreTranslateMessage would be asked.
    return CWinApp::PreTranslateMessage(m);
  }
  // Takes the place of a real box, so a test doesn't block waiting for an answer, and logs the
  // text, type and help id it was given.
  int DoMessageBox(LPCTSTR text, UINT type, UINT id) override {
    Log(std::string("box ") + text + " " + std::to_string(type) + " " + std::to_string(id));
    return IDYES;
  }
  void OnThreadMsg(WPARAM w, LPARAM) { Log("thread message " + std::to_string(w)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_THREAD_MESSAGE(WM_APP + 3, &CTestApp::OnThreadMsg)
END_MESSAGE_MAP()

TEST_F(WndFramework, PreTranslateWalksTheTargetAndItsAncestorsThroughTheThreadObject) {
  CTestApp app;
  ASSERT_EQ(AfxGetApp(), &app);
  ASSERT_EQ(AfxGetThread(), &app);
  CFilter top, mid, leaf;
  top.name = "top";
  mid.name = "mid";
  leaf.name = "leaf";
  ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  ASSERT_TRUE(mid.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
  ASSERT_TRUE(leaf.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 20, 20), &mid, 2));
  app.m_pMainWnd = &top;
  std::vector<UINT> chars;
  leaf.SetFocus();
  mt::Pump();
  // Not swallowed: every level sees it, and the key gives its character.
  mt::Key('A');
  mt::Pump();
  EXPECT_EQ(log_, (std::vector<std::string>{"pretranslate leaf", "pretranslate mid", "pretranslate top"}));
  // Swallowed by the middle: no character, unless the swallower translates.
  log_.clear();
  mid.swallow = WM_KEYDOWN;
  mt::MessageLog ml;
  ml.Only({WM_CHAR, WM_KEYDOWN});
  mt::Key('B');
  mt::Pump();
  // The walk goes from leaf to root and ends at the first TRUE: mid eats the key, so top isn't
  // asked.
  EXPECT_EQ(log_, (std::vector<std::string>{"pretranslate leaf", "pretranslate mid"}));
  // Eaten before dispatch, so WM_KEYDOWN reaches no window, and without translation no WM_CHAR is
  // made either. After mid translates, WM_CHAR alone arrives.
  EXPECT_TRUE(ml.Messages().empty());
  mid.translate = true;
  mt::Key('C');
  mt::Pump();
  EXPECT_EQ(ml.Messages(), std::vector<UINT>{WM_CHAR});
  // The thread object sees window and thread messages alike.
  log_.clear();
  ::PostMessage(leaf.m_hWnd, WM_APP + 9, 0, 0);
  ::PostThreadMessage(::GetCurrentThreadId(), WM_APP + 9, 0, 0);
  ::PostThreadMessage(::GetCurrentThreadId(), WM_APP + 3, 77, 0);
  mt::Pump();
  // The window message and the thread message leave identical entries, so this doesn't tell their
  // order. WM_APP + 3 isn't taken by the override and goes on to the thread message map with its
  // 77.
  EXPECT_EQ(log_, (std::vector<std::string>{"app takes 0x" + std::to_string(WM_APP + 9),
                                            "app takes 0x" + std::to_string(WM_APP + 9), "thread message 77"}));
  // Every box goes through the application.
  log_.clear();
  EXPECT_EQ(AfxMessageBox("问", MB_YESNO), IDYES);
  // MB_YESNO is 4, and the 0 is the help id that the call left out.
  EXPECT_EQ(log_, std::vector<std::string>{"box 问 4 0"});
  EXPECT_EQ(AfxGetMainWnd(), &top);
  // top was declared after app and is destroyed first, so the application would otherwise hold a
  // pointer to a dead window.
  app.m_pMainWnd = nullptr;
}

TEST_F(WndFramework, TheApplicationProfile) {
  const testtemp::Folder temp("zelv-wnd-profile");
  const std::string& dir = temp.Path();
  ASSERT_FALSE(dir.empty());
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned. Afterwards old serves
  // just to tell an unset variable from an empty one, so that the right state is restored.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  {
    CTestApp app;
    app.SetRegistryKey("Zelvane");
    EXPECT_STREQ(app.m_pszRegistryKey, "Zelvane");
    BYTE place[44];
    // The largest value is 43 * 5 = 215, so every byte is distinct and none wraps.
    for (int i = 0; i < 44; ++i) place[i] = static_cast<BYTE>(i * 5);
    ASSERT_TRUE(app.WriteProfileBinary("ZelvaneDlg", "WindowPlacement", place, sizeof place));
    BYTE* got = nullptr;
    UINT n = 0;
    ASSERT_TRUE(app.GetProfileBinary("ZelvaneDlg", "WindowPlacement", &got, &n));
    ASSERT_EQ(n, 44u);
    EXPECT_EQ(std::memcmp(got, place, 44), 0);
    // GetProfileBinary hands over a buffer made with new[], which the caller has to free.
    delete[] got;
    EXPECT_TRUE(app.WriteProfileInt("s", "i", -5));
    // The value is returned as a UINT, so a negative number has to be cast back before comparing.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("s", "i", 0)), -5);
    EXPECT_TRUE(app.WriteProfileString("s", "t", "值"));
    EXPECT_EQ(app.GetProfileString("s", "t"), CString("值"));
    // The path is made of the configuration folder, the registry key and the application's name,
    // here Zelvane and ZelvTest.
    EXPECT_TRUE(std::filesystem::exists(dir + "/Zelvane/ZelvTest.ini"));
  }
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

// ---- modal loops ----
class CModal : public CEndsOnApp {
 public:
  __attribute__((noinline)) int DoModal(CWnd* owner) {  // owner may be null (GetSafeHwnd)
    if (!CreateEx(0, nullptr, "modal", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner->GetSafeHwnd(), nullptr)) return -1;
    // The owner is disabled for as long as the loop runs, and is enabled again before the dialog
    // is destroyed, so that it can take the activation back.
    if (owner) owner->EnableWindow(FALSE);
    const int r = RunModalLoop();
    if (owner) owner->EnableWindow(TRUE);
    DestroyWindow();
    return r;
  }
};

TEST_F(WndFramework, AModalLoopKeepsTheThreadFlowingAndReturnsTheEndCode) {
  int ticks = 0;
  std::vector<UINT> cancel;
  HWND other = Make(WS_POPUP | WS_VISIBLE, 200, 0, 50, 50, nullptr, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER) ++ticks;
    if (m == WM_CANCELMODE) cancel.push_back(m);
    return false;
  });
  ::SetTimer(other, 1, 100, nullptr);
  ::SetCapture(other);
  CModal dlg;
  mt::ModalScript script;
  // The steps are queued here and run while DoModal is looping. The first lets time pass, the
  // second posts the WM_APP whose 7 becomes the loop's result.
  script.Then([] { mt::Advance(350); })
      .Then([&] { ::PostMessage(dlg.m_hWnd, WM_APP, 7, 0); });
  EXPECT_EQ(dlg.DoModal(CWnd::FromHandle(other)), 7);
  // 350 ms with a 100 ms timer gives ticks at 100, 200 and 300. The timer belongs to the disabled
  // owner, so the loop must dispatch messages for other windows as well.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(cancel.size(), 1u);  // the capture window is told when the loop starts
  EXPECT_EQ(script.Failures(), 0);
  EXPECT_TRUE(::IsWindowEnabled(other));
  // With nothing scripted the loop ends with -1 and the failure is reported.
  std::vector<std::string> failures;
  {
    mt::ModalScript empty([&](const char* what) { failures.push_back(what); });
    CModal stuck;
    EXPECT_EQ(stuck.DoModal(nullptr), -1);
  }
  EXPECT_EQ(failures.size(), 1u);
}

class CPainter : public CView {
 public:
  // Fills the pixels from 2 to 6 in both directions, so the point (3, 3) read by the test lies
  // inside.
  void OnDraw(CDC* dc) override { dc->FillSolidRect(2, 2, 5, 5, RGB(10, 20, 30)); }
};

TEST_F(WndFramework, AViewPaintsThroughItsPaintDc) {
  CPainter v;
  ASSERT_TRUE(v.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr));
  // Painting waits for WM_PAINT to be dispatched; before this Pump the pixel would not be drawn.
  mt::Pump();
  EXPECT_EQ(mt::SurfaceOf(v.m_hWnd)->GetPixel(3, 3), RGB(10, 20, 30));
  RECT r;
  EXPECT_FALSE(v.GetUpdateRect(&r));  // validated by the paint DC
  // Declared after the view, so the DC is released before the view's window goes.
  CClientDC dc(&v);
  EXPECT_EQ(CWnd::FromHandle(::WindowFromDC(dc.m_hDC)), &v);
}

TEST_F(WndFramework, WaitCursorAndOnlyOneApplication) {
  HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
  ::SetCursor(arrow);
  {
    CWaitCursor wait;
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_WAIT));
  }
  EXPECT_EQ(::GetCursor(), arrow);
  // Has to be in place before the second application is made, because it counts the assertion that
  // this raises. The first application stays the current one.
  wincompat::AssertRecorder asserts;
  CTestApp first;
  CTestApp second;
  EXPECT_EQ(AfxGetApp(), &first);
  EXPECT_EQ(asserts.count(), 1u);
}

}  // namespace
