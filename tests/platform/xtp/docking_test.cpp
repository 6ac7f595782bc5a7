// zelv-sanitize: asan
// Docking panes: option bits refusing actions unannounced, every action
// announced before it happens and vetoed through its record, the
// notifications of shown, closed and right-clicked panes, the docked
// layout and the content windows (strips too large for the room sharing it
// in proportion before the container that takes the rest gets less than
// its least size, and growing back with the room; panes made below the
// least size getting it), floating frames, and layouts saved,
// reloaded whole however far the manager reaches, and refused when damaged
// or no regular file; floating frames dragged onto docking
// places (sides, tabs), cancelled by Escape, refused or dropped elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "mfc/afxctl_bars.h"
#include "mfc/afxctl_win.h"
#include "mfc/afxwin.h"
#include "mfc/png.h"
#include "mfc/testing.h"
#include "xtp/XTPDockingPane.h"
#include "../mfc/base/fifo_test_util.h"

namespace mt = mfc::testing;

namespace {

struct Note {
  WPARAM code;
  UINT pane;  // 0 without
  int action = -1;
  CXTPDockingPaneTabbedContainer* container = nullptr;
  CPoint pt{0, 0};
};

class CSite : public CWnd {
 public:
  std::vector<Note> notes;
  std::function<BOOL(const XTP_DOCKINGPANE_ACTION&)> veto;
  std::function<void(const Note&)> onNote;  // after a notification is recorded
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != XTPWM_DOCKINGPANE_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    Note n{wParam, 0};
    if (wParam == XTP_DPN_SHOWWINDOW || wParam == XTP_DPN_CLOSEPANE) {
      n.pane = reinterpret_cast<CXTPDockingPane*>(lParam)->GetID();
    } else if (wParam == XTP_DPN_ACTION) {
      auto* a = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      n.pane = a->pPane->GetID();
      n.action = a->action;
      n.container = a->pDockContainer;
      if (veto && veto(*a)) a->bCancel = TRUE;
    } else if (wParam == XTP_DPN_CONTEXTMENU) {
      auto* c = reinterpret_cast<XTP_DOCKINGPANE_CLICK*>(lParam);
      n.pane = c->pPane ? c->pPane->GetID() : 0;
      n.container = c->pContainer;
      n.pt = c->pt;
    }
    notes.push_back(n);
    if (onNote) onNote(n);
    return 1;
  }
};

enum Id : UINT { kA = 60012, kB = 60013, kC = 60014 };

class XtpDockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    ASSERT_TRUE(site_.CreateEx(0, nullptr, "site", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr, nullptr));
    ASSERT_TRUE(mgr_.InstallDockingPanes(&site_));
  }
  void TearDown() override {
    mgr_.DestroyWindow();
    site_.DestroyWindow();
    mt::ResetThread();
  }
  // A layout file of this test's own.
  std::string TempFile(const std::string& tag) { return temp_ / (tag + ".layout"); }
  // A pane's rectangle in the site's client coordinates.
  CRect InSite(CXTPDockingPane* p) {
    CRect r = p->GetPaneWindowRect();
    site_.ScreenToClient(&r);
    return r;
  }
  std::string Layout() {
    CXTPDockingPaneLayout l;
    mgr_.GetLayout(l);
    return l.ToText();
  }
  static CPoint Centre(CWnd* w, CRect r) {
    CPoint c = r.CenterPoint();
    w->ClientToScreen(&c);
    return c;
  }
  // The site at that size, its manager filling it.
  void Resize(CSize s) {
    site_.MoveWindow(0, 0, s.cx, s.cy);
    site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  }
  // Panes arranged as the terminal's: strips at the left, the right and the
  // bottom asking those sizes, and one docked last that takes the rest,
  // never less than restLeast wide or high.
  struct Arranged {
    CXTPDockingPane *left, *right, *bottom, *rest;
  };
  Arranged Arrange(int left, int right, int bottom, int restLeast) {
    Arranged a{mgr_.CreatePane(kA, CRect(0, 0, left, 0), xtpPaneDockLeft),
               mgr_.CreatePane(kB, CRect(0, 0, right, 0), xtpPaneDockRight),
               mgr_.CreatePane(kC, CRect(0, 0, 0, bottom), xtpPaneDockBottom),
               mgr_.CreatePane(60015, CRect(0, 0, 0, 300), xtpPaneDockTop)};
    mgr_.HideClient(TRUE);
    mgr_.SetRestMinSize(restLeast);
    return a;
  }
  // Drags the inner edge of a docked container by d with the mouse.
  static void DragEdge(CXTPDockingPaneTabbedContainer* c, CSize d) {
    const CPoint from = Centre(c, c->SplitterRect());
    mt::MouseMove(from.x, from.y);
    mt::MouseDown(mt::Button::kLeft, from.x, from.y);
    mt::MouseMove(from.x + d.cx, from.y + d.cy);
    mt::MouseUp(mt::Button::kLeft, from.x + d.cx, from.y + d.cy);
    mt::Pump();
  }
  mt::VirtualClock clock_;
  CSite site_;
  CXTPDockingPaneManager mgr_;
  testtemp::Folder temp_{"zelv-xtp-docking"};
};

TEST_F(XtpDockingTest, OptionBitsRefuseTheirActionsWithoutAnnouncingThem) {
  using Act = std::function<BOOL(CXTPDockingPaneManager&, CXTPDockingPane*, CXTPDockingPane*)>;
  const Act flt = [](auto& m, auto* p, auto*) { return m.FloatPane(p, CRect(300, 300, 500, 450)); };
  const Act dock = [](auto& m, auto* p, auto*) { return m.DockPane(p, xtpPaneDockTop); };
  const Act close = [](auto& m, auto* p, auto*) { return m.ClosePane(p); };
  const Act attach = [](auto& m, auto* p, auto* other) { return m.AttachPane(p, other); };
  struct Row {
    const char* name;
    DWORD options;
    const Act* act;
    BOOL done;
    int announced;  // the action announced, -1 for none
  } rows[] = {
      {"float", 0, &flt, TRUE, xtpPaneActionFloating},
      {"float, not floatable", xtpPaneNoFloatable, &flt, FALSE, -1},
      {"float, not dockable only", xtpPaneNoDockable, &flt, TRUE, xtpPaneActionFloating},
      {"dock elsewhere", 0, &dock, TRUE, xtpPaneActionDocking},
      {"dock, not dockable", xtpPaneNoDockable, &dock, FALSE, -1},
      {"dock, not floatable only", xtpPaneNoFloatable, &dock, TRUE, xtpPaneActionDocking},
      {"close", 0, &close, TRUE, xtpPaneActionClosing},
      {"close, not closable", xtpPaneNoCloseable, &close, FALSE, -1},
      {"close, all but closable", xtpPaneNoFloatable | xtpPaneNoDockable, &close, TRUE, xtpPaneActionClosing},
      {"attach to a docked tab", 0, &attach, TRUE, xtpPaneActionAttaching},
      {"attach, not dockable", xtpPaneNoDockable, &attach, FALSE, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    mt::ResetThread();
    CSite site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CXTPDockingPaneManager m;
    ASSERT_TRUE(m.InstallDockingPanes(&site));
    CXTPDockingPane* other = m.CreatePane(kB, CRect(0, 0, 150, 150), xtpPaneDockRight);
    CXTPDockingPane* p = m.CreatePane(kA, CRect(0, 0, 200, 200), xtpPaneDockLeft);
    ASSERT_TRUE(p && other);
    p->SetOptions(r.options);
    const std::string before = [&] {
      CXTPDockingPaneLayout l;
      m.GetLayout(l);
      return l.ToText();
    }();
    site.notes.clear();
    EXPECT_EQ((*r.act)(m, p, other), r.done);
    std::vector<int> actions;
    for (const Note& n : site.notes)
      if (n.code == XTP_DPN_ACTION) actions.push_back(n.action);
    EXPECT_EQ(actions, r.announced < 0 ? std::vector<int>{} : std::vector<int>{r.announced});
    CXTPDockingPaneLayout after;
    m.GetLayout(after);
    EXPECT_EQ(after.ToText() != before, static_cast<bool>(r.done));
    m.DestroyWindow();
    site.DestroyWindow();
  }
}

TEST_F(XtpDockingTest, AVetoedActionLeavesEverythingAsItWas) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 0, 150), xtpPaneDockBottom);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(mgr_.FloatPane(b, CRect(400, 300, 600, 500)));
  const std::vector<CXTPDockingPaneTabbedContainer*> containers = mgr_.GetContainers();
  const std::string before = Layout();
  site_.veto = [](const XTP_DOCKINGPANE_ACTION&) { return TRUE; };
  site_.notes.clear();
  EXPECT_FALSE(mgr_.FloatPane(a, CRect(10, 10, 200, 200)));
  EXPECT_FALSE(mgr_.DockPane(a, xtpPaneDockTop));
  EXPECT_FALSE(mgr_.AttachPane(a, b));
  EXPECT_FALSE(mgr_.ClosePane(a));
  EXPECT_FALSE(mgr_.ToggleDocking(b));  // a floating pane docking back
  EXPECT_FALSE(mgr_.ToggleDocking(a));  // a docked one floating
  mt::Pump();
  EXPECT_EQ(Layout(), before);
  EXPECT_EQ(mgr_.GetContainers(), containers);
  EXPECT_FALSE(a->IsFloating());
  EXPECT_TRUE(b->IsFloating());
  ASSERT_EQ(site_.notes.size(), 6u);  // the six announcements, nothing else
  const int expected[] = {xtpPaneActionFloating, xtpPaneActionDocking, xtpPaneActionAttaching,
                          xtpPaneActionClosing,  xtpPaneActionDocking, xtpPaneActionFloating};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(site_.notes[i].code, XTP_DPN_ACTION);
    EXPECT_EQ(site_.notes[i].action, expected[i]) << i;
  }
  EXPECT_EQ(site_.notes[2].container, b->GetContainer());  // where it would have gone
  // A site that removes or moves the pane while the action is announced
  // gets the action dropped, not done on what is gone.
  site_.veto = [&](const XTP_DOCKINGPANE_ACTION& x) {
    if (x.action == xtpPaneActionFloating) mgr_.DestroyPane(x.pPane);
    if (x.action == xtpPaneActionDocking) mgr_.ClosePane(x.pPane);
    return FALSE;
  };
  EXPECT_FALSE(mgr_.DockPane(b, xtpPaneDockTop));
  EXPECT_TRUE(b->IsClosed());
  EXPECT_FALSE(mgr_.FloatPane(a, CRect(10, 10, 200, 200)));
  EXPECT_EQ(mgr_.FindPane(kA), nullptr);
  mt::Pump();
  EXPECT_TRUE(mgr_.GetContainers().empty());
  a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  mgr_.ShowPane(b);
  mgr_.FloatPane(b, CRect(400, 300, 600, 500));
  // A veto of one action only lets the others through.
  site_.veto = [](const XTP_DOCKINGPANE_ACTION& x) { return x.action == xtpPaneActionClosing; };
  EXPECT_FALSE(mgr_.ClosePane(a));
  EXPECT_TRUE(mgr_.AttachPane(a, b));
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->GetContainer(), b->GetContainer());
}

TEST_F(XtpDockingTest, ShownClosedAndContextNotificationsCarryTheirPanes) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 250, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 250, 0), xtpPaneDockRight);
  ASSERT_TRUE(a && b);
  a->SetTitle("行情");
  b->SetTitle("成交");
  ASSERT_EQ(site_.notes.size(), 2u);
  EXPECT_EQ(site_.notes[0].code, XTP_DPN_SHOWWINDOW);
  EXPECT_EQ(site_.notes[0].pane, kA);
  EXPECT_EQ(site_.notes[1].pane, kB);
  site_.notes.clear();
  // b joins a's container: announced, then it is the visible tab; a is hidden.
  ASSERT_TRUE(mgr_.AttachPane(b, a));
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].action, xtpPaneActionAttaching);
  EXPECT_TRUE(a->IsTabbed());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(mgr_.GetContainers().size(), 1u);
  CXTPDockingPaneTabbedContainer* c = a->GetContainer();
  // A click on a's tab shows it.
  site_.notes.clear();
  mt::Click(Centre(c, c->TabRect(0)).x, Centre(c, c->TabRect(0)).y);
  mt::Pump();
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].code, XTP_DPN_SHOWWINDOW);
  EXPECT_EQ(site_.notes[0].pane, kA);
  // A right click on b's tab names b and the container, at the cursor.
  site_.notes.clear();
  const CPoint tabB = Centre(c, c->TabRect(1));
  mt::Click(tabB.x, tabB.y, mt::Button::kRight);
  mt::Pump();
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].code, XTP_DPN_CONTEXTMENU);
  EXPECT_EQ(site_.notes[0].pane, kB);
  EXPECT_EQ(site_.notes[0].container, c);
  EXPECT_EQ(site_.notes[0].pt, tabB);
  // The caption's close button closes the visible pane a: announced, closed,
  // then b shows. The container survives with one pane.
  site_.notes.clear();
  const CPoint x = Centre(c, c->CloseButtonRect());
  mt::Click(x.x, x.y);
  mt::Pump();
  ASSERT_EQ(site_.notes.size(), 3u);
  EXPECT_EQ(site_.notes[0].action, xtpPaneActionClosing);
  EXPECT_EQ(site_.notes[1].code, XTP_DPN_CLOSEPANE);
  EXPECT_EQ(site_.notes[1].pane, kA);
  EXPECT_EQ(site_.notes[2].code, XTP_DPN_SHOWWINDOW);
  EXPECT_EQ(site_.notes[2].pane, kB);
  EXPECT_TRUE(a->IsClosed());
  EXPECT_FALSE(b->IsTabbed());
  // Closing the last pane of a container by its button removes the
  // container from inside its own handler.
  site_.notes.clear();
  mt::Click(x.x, x.y);
  mt::Pump();
  EXPECT_TRUE(b->IsClosed());
  EXPECT_TRUE(mgr_.GetContainers().empty());
  ASSERT_EQ(site_.notes.size(), 2u);
  EXPECT_EQ(site_.notes[1].code, XTP_DPN_CLOSEPANE);
  // Reopened where it was, and announced as shown.
  site_.notes.clear();
  EXPECT_EQ(mgr_.ShowPane(kA), a);
  EXPECT_FALSE(a->IsClosed());
  EXPECT_EQ(a->GetDockDirection(), xtpPaneDockLeft);
  EXPECT_EQ(InSite(a).Width(), 250);
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].code, XTP_DPN_SHOWWINDOW);
  EXPECT_EQ(mgr_.ShowPane(99u), nullptr);
}

TEST_F(XtpDockingTest, DockedPanesShareTheRoomInDockingOrderAndShowTheirContent) {
  CRect room;
  mgr_.GetClientRect(&room);
  EXPECT_EQ(room, CRect(0, 0, 800, 600));
  CWnd contentA, contentB;
  ASSERT_TRUE(contentA.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &site_, 1));
  ASSERT_TRUE(contentB.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &site_, 2));
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 0, 150), xtpPaneDockBottom);
  CXTPDockingPane* c = mgr_.CreatePane(kC, CRect(0, 0, 100, 0), xtpPaneDockRight);
  a->Attach(&contentA);
  b->Attach(&contentB);
  EXPECT_EQ(InSite(a), CRect(0, 0, 200, 600));
  EXPECT_EQ(InSite(b), CRect(200, 450, 800, 600));
  EXPECT_EQ(InSite(c), CRect(700, 0, 800, 450));
  EXPECT_EQ(mgr_.GetClientPaneRect(), CRect(200, 0, 700, 450));
  mgr_.HideClient(TRUE);
  EXPECT_EQ(InSite(c), CRect(200, 0, 800, 450));  // the last takes the rest
  EXPECT_TRUE(mgr_.GetClientPaneRect().IsRectEmpty());
  // The content sits in the container's content rectangle, below the caption.
  CXTPDockingPaneTabbedContainer* ca = a->GetContainer();
  CRect r;
  contentA.GetWindowRect(&r);
  ca->ScreenToClient(&r);
  EXPECT_EQ(r, ca->ContentRect());
  EXPECT_EQ(r.top, CXTPDockingPaneTabbedContainer::kCaptionHeight + 1);
  EXPECT_TRUE(contentA.IsWindowVisible());
  // As tabs only the selected content shows, above the tab strip.
  ASSERT_TRUE(mgr_.AttachPane(b, a));
  EXPECT_TRUE(contentB.IsWindowVisible());
  EXPECT_FALSE(contentA.IsWindowVisible());
  contentB.GetWindowRect(&r);
  ca->ScreenToClient(&r);
  CRect client;
  ca->GetClientRect(&client);
  EXPECT_EQ(r.bottom, client.bottom - CXTPDockingPaneTabbedContainer::kTabHeight - 1);
  // A closed pane's content is hidden and leaves the containers.
  ASSERT_TRUE(mgr_.ClosePane(b));
  EXPECT_FALSE(contentB.IsWindowVisible());
  EXPECT_EQ(contentB.GetParent(), &mgr_);
  EXPECT_TRUE(contentA.IsWindowVisible());
  // The site's bars shrink the room: the manager holds the remaining space.
  site_.MoveWindow(100, 100, 900, 700);
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  EXPECT_EQ(InSite(a), CRect(0, 0, 200, 700));
  // A content window destroyed while attached is simply gone.
  contentA.DestroyWindow();
  EXPECT_EQ(a->GetChild(), nullptr);
  // b comes back as a tab of a's container, where it was closed.
  EXPECT_TRUE(mgr_.ShowPane(b) == b && b->GetContainer() == a->GetContainer() && mgr_.ClosePane(a));
}

TEST_F(XtpDockingTest, DraggingTheInnerEdgeSizesADockedContainerWithinBounds) {
  struct Row {
    XTPDockingPaneDirection dir;
    CSize drag;
    int size;  // after the drag
  } rows[] = {
      {xtpPaneDockLeft, CSize(30, 7), 130},
      {xtpPaneDockRight, CSize(30, 7), 70},
      {xtpPaneDockTop, CSize(7, 30), 130},
      {xtpPaneDockBottom, CSize(7, 30), 70},
      {xtpPaneDockLeft, CSize(-500, 0), CXTPDockingPaneTabbedContainer::kMinSize},
      {xtpPaneDockTop, CSize(0, 5000), 600 - CXTPDockingPaneTabbedContainer::kMinSize},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dir);
    CXTPDockingPane* p = mgr_.CreatePane(kA, CRect(0, 0, 100, 100), r.dir);
    ASSERT_NE(p, nullptr);
    CXTPDockingPaneTabbedContainer* c = p->GetContainer();
    DragEdge(c, r.drag);
    EXPECT_EQ(c->GetDockSize(), r.size);
    const CRect w = InSite(p);
    EXPECT_EQ(r.dir <= xtpPaneDockRight ? w.Width() : w.Height(), r.size);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // The size stays with the pane when it leaves and comes back.
    ASSERT_TRUE(mgr_.ClosePane(p));
    mgr_.ShowPane(p);
    EXPECT_EQ(p->GetContainer()->GetDockSize(), r.size);
    mgr_.DestroyPane(p);
    mt::Pump();
  }
  // The container that takes the rest has no edge to drag.
  mgr_.HideClient(TRUE);
  CXTPDockingPane* p = mgr_.CreatePane(kB, CRect(0, 0, 100, 0), xtpPaneDockLeft);
  EXPECT_TRUE(p->GetContainer()->SplitterRect().IsRectEmpty());
}

// A pane that comes back to its docked place (reopened, or docked back from
// a frame) takes the room it had: as a tab of the container still docked at
// its side, else in one of its own at its size. The container that takes the
// rest of the client area keeps it, as the terminal's quotes do.
TEST_F(XtpDockingTest, APaneThatComesBackTakesTheRoomItHadAndTheRestStaysWhereItWas) {
  struct Panes {
    CXTPDockingPane *a, *b, *c, *d;
  };
  using Act = std::function<CXTPDockingPane*(CXTPDockingPaneManager&, const Panes&)>;  // the pane back, or null
  const struct Row {
    const char* name;
    CXTPDockingPane* Panes::*back;
    Act act;
  } rows[] = {
      {"a tab closed, shown again", &Panes::c,
       [](auto& m, const Panes& p) { return m.ClosePane(p.c) ? m.ShowPane(p.c) : nullptr; }},
      {"alone at its side, closed, shown again", &Panes::a,
       [](auto& m, const Panes& p) { return m.ClosePane(p.a) ? m.ShowPane(p.a) : nullptr; }},
      {"its whole tab group closed, shown again", &Panes::c,
       [](auto& m, const Panes& p) { return m.ClosePane(p.b) && m.ClosePane(p.c) ? m.ShowPane(p.c) : nullptr; }},
      {"its tab group closed, then the container docked before it; both shown again", &Panes::c,
       [](auto& m, const Panes& p) {
         const bool closed = m.ClosePane(p.b) && m.ClosePane(p.c) && m.ClosePane(p.a);
         return closed && m.ShowPane(p.c) == p.c && m.ShowPane(p.a) == p.a ? p.c : nullptr;
       }},
      {"alone at its side, floated, docked back", &Panes::a,
       [](auto& m, const Panes& p) { return m.ToggleDocking(p.a) && m.ToggleDocking(p.a) ? p.a : nullptr; }},
      {"closed by a layout that gives it no size, shown again (its size when made)", &Panes::a,
       [](auto& m, const Panes& p) {
         CXTPDockingPaneLayout l;
         m.GetLayout(l);
         for (auto& r : l.panes)
           if (r.id == kA) r.state = 2, r.size = 0;
         m.SetLayout(l);
         return m.ShowPane(p.a);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    mt::ResetThread();
    CSite site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CXTPDockingPaneManager m;
    ASSERT_TRUE(m.InstallDockingPanes(&site));
    Panes p{m.CreatePane(kA, CRect(0, 0, 200, 200), xtpPaneDockLeft),
            m.CreatePane(kB, CRect(0, 0, 150, 150), xtpPaneDockBottom),
            m.CreatePane(kC, CRect(0, 0, 150, 150), xtpPaneDockBottom),
            m.CreatePane(60015, CRect(0, 0, 200, 200), xtpPaneDockTop)};
    ASSERT_TRUE(p.a && p.b && p.c && p.d && m.AttachPane(p.c, p.b));
    m.HideClient(TRUE);  // d, docked last, takes the rest
    auto in = [&](CXTPDockingPane* x) {
      CRect rc = x->GetPaneWindowRect();
      site.ScreenToClient(&rc);
      return rc;
    };
    const CRect had = in(p.*r.back), rest = in(p.d);
    ASSERT_EQ(rest, CRect(200, 0, 800, 450));
    ASSERT_EQ(r.act(m, p), p.*r.back);
    EXPECT_FALSE((p.*r.back)->IsFloating());
    EXPECT_EQ(in(p.*r.back), had);
    EXPECT_EQ(in(p.d), rest);
    m.DestroyWindow();
    site.DestroyWindow();
  }
}

TEST_F(XtpDockingTest, AFloatingPaneLivesInAnOwnedCaptionedFrameAndDocksBack) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 0, 150), xtpPaneDockBottom);
  a->SetTitle("持仓");
  const CRect docked = a->GetPaneWindowRect();
  ASSERT_TRUE(mgr_.ToggleDocking(a));  // floats at its window rectangle
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->GetPaneWindowRect(), docked);
  CWnd* frame = a->GetContainer()->GetFloatingFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetOwner(), &site_);
  EXPECT_EQ(frame->GetStyle() & (WS_POPUP | WS_CAPTION), static_cast<DWORD>(WS_POPUP | WS_CAPTION));
  EXPECT_TRUE(frame->IsWindowVisible());
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title.str(), "持仓");
  bool listed = false;
  for (const auto& t : mt::TopLevels()) listed |= t.hwnd == frame->m_hWnd && t.visible;
  EXPECT_TRUE(listed);
  EXPECT_EQ(InSite(b), CRect(0, 450, 800, 600));  // b takes a's room
  // A move of a lone floating pane moves its frame, unannounced.
  site_.notes.clear();
  ASSERT_TRUE(mgr_.FloatPane(a, CRect(500, 200, 800, 450)));
  EXPECT_TRUE(site_.notes.empty());
  EXPECT_EQ(a->GetPaneWindowRect(), CRect(500, 200, 800, 450));
  // The frame's close: vetoed it stays, allowed it closes and the frame goes.
  site_.veto = [](const XTP_DOCKINGPANE_ACTION&) { return TRUE; };
  frame->SendMessage(WM_CLOSE);
  mt::Pump();
  EXPECT_TRUE(a->IsFloating());
  site_.veto = nullptr;
  ASSERT_TRUE(mgr_.ToggleDocking(a));  // docks back at the left
  EXPECT_FALSE(a->IsFloating());
  EXPECT_EQ(InSite(a).Width(), 200);
  EXPECT_EQ(a->GetDockDirection(), xtpPaneDockLeft);
  mt::Pump();
  ASSERT_TRUE(mgr_.FloatPane(a, CRect(500, 200, 800, 450)));
  frame = a->GetContainer()->GetFloatingFrame();
  const HWND hFrame = frame->m_hWnd;
  frame->SendMessage(WM_CLOSE);
  mt::Pump();
  EXPECT_TRUE(a->IsClosed());
  EXPECT_FALSE(::IsWindow(hFrame));
  // Reopened, it floats where it was.
  mgr_.ShowPane(a);
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->GetPaneWindowRect(), CRect(500, 200, 800, 450));
  // A double click on the frame's caption docks it back; one on a docked
  // caption floats it again, at the place it floated last.
  frame = a->GetContainer()->GetFloatingFrame();
  CRect fr;
  frame->GetWindowRect(&fr);
  const CPoint onCaption(fr.left + 40, fr.top + 8);
  ASSERT_EQ(frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onCaption.x, onCaption.y)), HTCAPTION);
  frame->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(onCaption.x, onCaption.y));
  mt::Pump();
  EXPECT_FALSE(a->IsFloating());
  CXTPDockingPaneTabbedContainer* c = a->GetContainer();
  const CPoint cap = Centre(c, CRect(5, 2, 25, 12));
  mt::Click(cap.x, cap.y);
  mt::Click(cap.x, cap.y);
  mt::Pump();
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->GetPaneWindowRect(), CRect(500, 200, 800, 450));
}

// Panes of a class of the program's own, made by the manager's factory.
class CViewPane : public CXTPDockingPane {
 public:
  CViewPane(CXTPDockingPaneManager* m, UINT id, int* alive) : CXTPDockingPane(m, id), alive_(alive) { ++*alive_; }
  ~CViewPane() override { --*alive_; }

 private:
  int* alive_;
};

TEST_F(XtpDockingTest, AManagerSubclassMakesPanesOfItsOwnClass) {
  int alive = 0;
  struct CViewManager : CXTPDockingPaneManager {
    int* alive = nullptr;
    CXTPDockingPane* CreatePaneObject(UINT nID) override {
      return nID == 1 ? nullptr : new CViewPane(this, nID, alive);
    }
  };
  {
    CViewManager m;
    m.alive = &alive;
    CSite site;
    ASSERT_TRUE(site.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(m.InstallDockingPanes(&site));
    CXTPDockingPane* p = m.CreatePane(kA, CRect(0, 0, 100, 0), xtpPaneDockLeft);
    EXPECT_NE(dynamic_cast<CViewPane*>(p), nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(m.CreatePane(1, CRect(0, 0, 100, 0), xtpPaneDockLeft), nullptr);  // refused by the factory
    EXPECT_EQ(m.GetContainers().size(), 1u);
    ASSERT_TRUE(site.notes.size() == 1 && site.notes[0].pane == kA);
    m.DestroyPane(p);
    EXPECT_EQ(alive, 0);
    m.CreatePane(kB, CRect(0, 0, 100, 0), xtpPaneDockLeft);
    EXPECT_EQ(alive, 1);
    m.DestroyWindow();
  }
  EXPECT_EQ(alive, 0);  // the manager deletes its panes
}

TEST_F(XtpDockingTest, DraggingADockedCaptionFloatsThePaneAndMovesItsFrame) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPaneTabbedContainer* c = a->GetContainer();
  const CSize size = a->GetPaneWindowRect().Size();
  const CPoint from = Centre(c, CRect(20, 4, 30, 12));
  // Vetoed: the drag floats nothing and the pane stays docked.
  site_.veto = [](const XTP_DOCKINGPANE_ACTION& x) { return x.action == xtpPaneActionFloating; };
  mt::MouseMove(from.x, from.y);
  mt::MouseDown(mt::Button::kLeft, from.x, from.y);
  mt::MouseMove(from.x + 100, from.y + 60);
  mt::MouseUp(mt::Button::kLeft, from.x + 100, from.y + 60);
  mt::Pump();
  EXPECT_FALSE(a->IsFloating());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // Allowed: it floats under the cursor and the frame follows the drag.
  site_.veto = nullptr;
  mt::Advance(1000);  // no double click
  mt::MouseDown(mt::Button::kLeft, from.x, from.y);
  mt::MouseMove(from.x + 100, from.y + 60);
  mt::MouseMove(from.x + 150, from.y + 90);
  mt::MouseUp(mt::Button::kLeft, from.x + 150, from.y + 90);
  mt::Pump();
  ASSERT_TRUE(a->IsFloating());
  const CRect r = a->GetPaneWindowRect();
  EXPECT_EQ(r.Size(), size);
  // Taken at (25, 8) of the caption, floated at the first move, then moved
  // along with the rest of the drag.
  EXPECT_EQ(r.TopLeft(), CPoint(from.x + 150 - 25, from.y + 90 - 8));
}

TEST_F(XtpDockingTest, ARightClickOnACaptionNamesTheShownPaneAndElsewhereOnlyTheContainer) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 250, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 250, 0), xtpPaneDockRight);
  ASSERT_TRUE(mgr_.AttachPane(a, b));  // a shown
  CXTPDockingPaneTabbedContainer* c = b->GetContainer();
  struct Row {
    const char* where;
    CRect rc;  // in the container
    UINT pane;
  } rows[] = {
      {"caption", CRect(5, 2, 30, 12), kA},
      {"tab of b", c->TabRect(0), kB},
      {"content area", CRect(c->ContentRect().CenterPoint(), CSize(1, 1)), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    site_.notes.clear();
    const CPoint pt = Centre(c, r.rc);
    mt::Click(pt.x, pt.y, mt::Button::kRight);
    mt::Pump();
    ASSERT_EQ(site_.notes.size(), 1u);
    EXPECT_EQ(site_.notes[0].code, XTP_DPN_CONTEXTMENU);
    EXPECT_EQ(site_.notes[0].pane, r.pane);
    EXPECT_EQ(site_.notes[0].container, c);
    EXPECT_EQ(site_.notes[0].pt, pt);
  }
}

TEST_F(XtpDockingTest, ALayoutSavedAndLoadedPutsEveryPaneBack) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 220, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 0, 130), xtpPaneDockBottom);
  CXTPDockingPane* c = mgr_.CreatePane(kC, CRect(0, 0, 0, 130), xtpPaneDockTop);
  CXTPDockingPane* d = mgr_.CreatePane(60015, CRect(0, 0, 0, 130), xtpPaneDockTop);
  a->SetTitle("报价");
  b->SetTitle("委托");
  c->SetTitle("成交");
  ASSERT_TRUE(mgr_.AttachPane(c, b));  // b and c tabbed, c shown
  ASSERT_TRUE(mgr_.FloatPane(a, CRect(300, 250, 600, 500)));
  ASSERT_TRUE(mgr_.ClosePane(d));
  b->Select();
  a->SetOptions(xtpPaneNoCloseable);
  c->SetDisplayFlag(TRUE);
  mgr_.HideClient(TRUE);
  const std::string saved = Layout();
  const std::string path = TempFile("round");
  ASSERT_TRUE(mgr_.SaveLayoutToFile(path.c_str()));

  // Everything moved about, then the file loaded.
  mgr_.ShowPane(d);
  ASSERT_TRUE(mgr_.ToggleDocking(a));
  ASSERT_TRUE(mgr_.DockPane(c, xtpPaneDockRight));
  a->SetOptions(0);
  c->SetDisplayFlag(FALSE);
  mgr_.HideClient(FALSE);
  ASSERT_NE(Layout(), saved);
  site_.notes.clear();
  std::string error;
  ASSERT_TRUE(mgr_.LoadLayoutFromFile(path.c_str(), &error)) << error;
  mt::Pump();
  EXPECT_EQ(Layout(), saved);
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->GetPaneWindowRect(), CRect(300, 250, 600, 500));
  EXPECT_EQ(b->GetContainer(), c->GetContainer());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_TRUE(d->IsClosed());
  EXPECT_EQ(a->GetOptions(), static_cast<DWORD>(xtpPaneNoCloseable));
  EXPECT_TRUE(c->GetDisplayFlag());
  EXPECT_TRUE(mgr_.IsClientHidden());
  for (const Note& n : site_.notes) EXPECT_NE(n.code, XTP_DPN_ACTION);  // a load is no action
  site_.UpdateWindow();
  EXPECT_TRUE(mfc::WritePng(*mt::Screen(), "docking_layout.png"));
}

TEST_F(XtpDockingTest, APaneRemovedByAShownHandlerIsNotAnnouncedAfterwards) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 200, 0), xtpPaneDockRight);
  ASSERT_TRUE(mgr_.ClosePane(a) && mgr_.ClosePane(b));
  CXTPDockingPaneLayout l;
  ASSERT_TRUE(
      l.FromText("ZelvaneDockingLayout 1\nclient 0\npane 60012 0 0 0 1 200 0 0 0 0 0 0 0\n"
                 "pane 60013 0 1 1 1 200 0 0 0 0 0 0 0\nend\n"));
  site_.notes.clear();
  site_.onNote = [&](const Note& n) {
    if (n.code == XTP_DPN_SHOWWINDOW && n.pane == kA) mgr_.DestroyPane(mgr_.FindPane(kB));
  };
  mgr_.SetLayout(l);
  mt::Pump();
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].pane, kA);
  EXPECT_EQ(mgr_.FindPane(kB), nullptr);
  EXPECT_FALSE(a->IsClosed());
}

TEST_F(XtpDockingTest, ADamagedLayoutFileIsRefusedAndChangesNothing) {
  mgr_.CreatePane(kA, CRect(0, 0, 220, 0), xtpPaneDockLeft);
  mgr_.CreatePane(kB, CRect(0, 0, 0, 130), xtpPaneDockBottom);
  const std::string good = Layout();
  const std::string head = "ZelvaneDockingLayout 1\nclient 0\n";
  const std::string paneA = "pane 60012 0 0 0 1 220 0 0 0 0 0 0 0\n";
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"another header", "ZelvaneDockingLayout 2\nend\n"},
      {"no end (cut short)", head + paneA},
      {"text after the end", head + paneA + "end\npane 60013 2 0 0 0 0 0 0 0 0 0 0 0\n"},
      {"a field missing", head + "pane 60012 0 0 0 1 220 0 0 0 0 0 0\nend\n"},
      {"a field not a number", head + "pane 60012 0 0 0 1 2x0 0 0 0 0 0 0 0\nend\n"},
      {"state out of range", head + "pane 60012 7 0 0 1 220 0 0 0 0 0 0 0\nend\n"},
      {"direction out of range", head + "pane 60012 0 4 0 1 220 0 0 0 0 0 0 0\nend\n"},
      {"size out of range", head + "pane 60012 0 0 0 1 99999999 0 0 0 0 0 0 0\nend\n"},
      {"negative id", head + "pane -5 0 0 0 1 220 0 0 0 0 0 0 0\nend\n"},
      {"id given twice", head + paneA + paneA + "end\n"},
      {"inverted rectangle", head + "pane 60012 2 0 0 0 220 50 50 10 10 0 0 0\nend\n"},
      {"floating without room", head + "pane 60012 1 0 0 1 220 0 0 0 0 0 0 0\nend\n"},
      {"container on two sides", head + paneA + "pane 60013 0 3 0 0 130 0 0 0 0 0 0 0\nend\n"},
      {"unknown line", head + "window 1 2 3\nend\n"},
      {"a NUL byte", head + std::string("pane 60012\0", 11) + "\nend\n"},
      {"too large", head + std::string(CXTPDockingPaneLayout::kMaxLayoutBytes, ' ') + "\nend\n"},
  };
  const std::string path = TempFile("bad");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << r.text;
    }
    std::string error;
    EXPECT_FALSE(mgr_.LoadLayoutFromFile(path.c_str(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Layout(), good);
  }
  EXPECT_FALSE(mgr_.LoadLayoutFromFile((path + ".missing").c_str()));
  // Too many panes, each line valid.
  std::string many = head;
  for (std::size_t i = 0; i <= CXTPDockingPaneLayout::kMaxLayoutPanes; ++i)
    many += "pane " + std::to_string(i + 1) + " 2 0 0 0 0 0 0 0 0 0 0 0\n";
  CXTPDockingPaneLayout l;
  std::string error;
  EXPECT_FALSE(l.FromText(many + "end\n", &error));
  EXPECT_NE(error.find("too many"), std::string::npos) << error;
  // Unknown ids are skipped, known ones applied.
  ASSERT_TRUE(l.FromText(head + "pane 7 0 0 0 1 220 0 0 0 0 0 0 0\npane 60012 0 2 1 1 90 0 0 0 0 0 0 0\nend\n"));
  mgr_.SetLayout(l);
  EXPECT_EQ(mgr_.FindPane(kA)->GetDockDirection(), xtpPaneDockTop);
  EXPECT_EQ(mgr_.FindPane(7), nullptr);
  // A frame saved off every screen comes back onto this one, at its size.
  ASSERT_TRUE(l.FromText(head + "pane 60013 1 0 5 1 90 30000 30000 30300 30200 0 0 1\nend\n"));
  mgr_.SetLayout(l);
  CXTPDockingPane* b = mgr_.FindPane(kB);
  ASSERT_TRUE(b->IsFloating());
  const CRect desk(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  CRect seen;
  ASSERT_FALSE(desk.IsRectEmpty());
  const CRect now = b->GetPaneWindowRect();
  EXPECT_TRUE(seen.IntersectRect(&desk, &now));
  EXPECT_EQ(b->GetPaneWindowRect().Size(), CSize(300, 200));
  // A save into a folder that does not exist fails and says so.
  EXPECT_FALSE(mgr_.SaveLayoutToFile("/nonexistent-folder/x.layout"));
}

// A layout path that holds no regular file (a FIFO nobody writes to, an
// endless device linked there, a folder) is refused at once with a reason,
// never waited for or read.
TEST_F(XtpDockingTest, ALayoutThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifoPath = TempFile("fifo"), zeroPath = TempFile("zero"), folderPath = TempFile("folder");
  fifo_test::Fifo fifo(fifoPath);
  ASSERT_TRUE(fifo.made());
  ASSERT_EQ(::symlink("/dev/zero", zeroPath.c_str()), 0);
  ASSERT_EQ(::mkdir(folderPath.c_str(), 0700), 0);
  for (const std::string& path : {fifoPath, zeroPath, folderPath}) {
    SCOPED_TRACE(path);
    CXTPDockingPaneLayout l;
    l.hideClient = TRUE;  // a failed load leaves it so
    BOOL loaded = TRUE;
    std::string error;
    EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { loaded = l.LoadFromFile(path.c_str(), &error); }));
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(l.hideClient);
  }
  EXPECT_TRUE(fifo.StillAFifo());
}

// Whatever the manager holds, its saved layout loads back whole: a docked
// size or a frame beyond what a layout line takes is saved as the nearest
// one it takes, every id and option bit as it is. A layout the loading
// would refuse still is not written at all.
TEST_F(XtpDockingTest, WhatTheManagerSavesItLoadsBack) {
  constexpr UINT kHighId = 0x80000001u;
  const struct Row {
    const char* name;
    std::function<void()> make;
    std::function<void()> check;  // after the load
  } rows[] = {
      {"a docked size above 32767", [&] { mgr_.CreatePane(kA, CRect(0, 0, 40000, 0), xtpPaneDockLeft); },
       [&] { EXPECT_EQ(mgr_.FindPane(kA)->GetContainer()->GetDockSize(), 32767); }},
      {"a frame beyond the coordinates",
       [&] {
         CXTPDockingPane* p = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
         ASSERT_TRUE(mgr_.FloatPane(p, CRect(40000, 100, 40300, 300)));
       },
       [&] {
         CXTPDockingPane* p = mgr_.FindPane(kA);
         EXPECT_TRUE(p->IsFloating());
         EXPECT_EQ(p->GetPaneWindowRect().Size(), CSize(300, 200));
       }},
      {"option bits above the lowest sixteen",
       [&] { mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft)->SetOptions(0x10000 | xtpPaneNoCloseable); },
       [&] { EXPECT_EQ(mgr_.FindPane(kA)->GetOptions(), static_cast<DWORD>(0x10000 | xtpPaneNoCloseable)); }},
      {"an id above 2^31", [&] { mgr_.CreatePane(kHighId, CRect(0, 0, 0, 120), xtpPaneDockBottom); },
       [&] { EXPECT_EQ(mgr_.FindPane(kHighId)->GetDockDirection(), xtpPaneDockBottom); }},
  };
  const std::string path = TempFile("reach");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.make();
    ASSERT_TRUE(mgr_.SaveLayoutToFile(path.c_str()));
    std::string error;
    EXPECT_TRUE(mgr_.LoadLayoutFromFile(path.c_str(), &error)) << error;
    r.check();
    for (CXTPDockingPane* p : mgr_.GetPaneList()) mgr_.DestroyPane(p);
    mt::Pump();
  }
  CXTPDockingPaneLayout many;
  many.panes.resize(CXTPDockingPaneLayout::kMaxLayoutPanes + 1);
  for (std::size_t i = 0; i < many.panes.size(); ++i) {
    many.panes[i].id = static_cast<UINT>(i + 1);
    many.panes[i].state = 2;
  }
  errno = 0;
  EXPECT_FALSE(many.SaveToFile(path.c_str()));
  EXPECT_EQ(errno, EINVAL);
  CXTPDockingPaneLayout l;
  EXPECT_TRUE(l.LoadFromFile(path.c_str()));  // the last good one stays
}

// A docked container larger than the room leaves the one after it the
// least size, and a drag of its edge moves it from where it shows.
TEST_F(XtpDockingTest, AContainerTooLargeForTheRoomLeavesTheNextItsLeastSizeAndFollowsADrag) {
  CXTPDockingPane* a = mgr_.CreatePane(kA, CRect(0, 0, 32767, 0), xtpPaneDockLeft);
  CXTPDockingPane* b = mgr_.CreatePane(kB, CRect(0, 0, 200, 0), xtpPaneDockRight);
  constexpr int kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  EXPECT_EQ(InSite(a), CRect(0, 0, 800 - kLeast, 600));
  EXPECT_EQ(InSite(b), CRect(800 - kLeast, 0, 800, 600));
  DragEdge(a->GetContainer(), CSize(-300, 0));
  EXPECT_EQ(InSite(a), CRect(0, 0, 800 - kLeast - 300, 600));
  EXPECT_EQ(InSite(b), CRect(800 - 200, 0, 800, 600));
  // Two that both ask more than the room share it; the edge of one follows
  // the cursor, the other showing the rest, and both grow back with the
  // room to what they ask then.
  mgr_.DestroyPane(a);
  mgr_.DestroyPane(b);
  mt::Pump();
  a = mgr_.CreatePane(kA, CRect(0, 0, 1000, 0), xtpPaneDockLeft);
  b = mgr_.CreatePane(kB, CRect(0, 0, 1000, 0), xtpPaneDockRight);
  EXPECT_EQ(InSite(a), CRect(0, 0, 400, 600));
  EXPECT_EQ(InSite(b), CRect(400, 0, 800, 600));
  DragEdge(a->GetContainer(), CSize(-50, 0));
  EXPECT_EQ(InSite(a), CRect(0, 0, 350, 600));
  EXPECT_EQ(InSite(b), CRect(350, 0, 800, 600));
  const int askedA = a->GetContainer()->GetDockSize();
  EXPECT_GT(askedA, 350);
  site_.MoveWindow(100, 100, 4000, 600);
  site_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  EXPECT_EQ(InSite(a).Width(), askedA);
  EXPECT_EQ(InSite(b).Width(), 1000);
}

// A pane made with a size below the least one gets the least one, as a
// pane that comes back does.
TEST_F(XtpDockingTest, APaneMadeBelowTheLeastSizeGetsTheLeastSize) {
  constexpr int kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  for (const int size : {0, 1, -5}) {
    SCOPED_TRACE(size);
    CXTPDockingPane* left = mgr_.CreatePane(kA, CRect(0, 0, size, 300), xtpPaneDockLeft);
    CXTPDockingPane* bottom = mgr_.CreatePane(kB, CRect(0, 0, 300, size), xtpPaneDockBottom);
    ASSERT_TRUE(left && bottom);
    EXPECT_EQ(left->GetContainer()->GetDockSize(), kLeast);
    EXPECT_EQ(InSite(left).Width(), kLeast);
    EXPECT_EQ(bottom->GetContainer()->GetDockSize(), kLeast);
    EXPECT_EQ(InSite(bottom).Height(), kLeast);
    ASSERT_TRUE(mgr_.ClosePane(left));
    ASSERT_EQ(mgr_.ShowPane(left), left);
    EXPECT_EQ(InSite(left).Width(), kLeast);
    mgr_.DestroyPane(left);
    mgr_.DestroyPane(bottom);
    mt::Pump();
  }
}

// Panes arranged as the terminal's: strips at the left, the right and the
// bottom, and one docked last that takes the rest. When the room is smaller
// than the strips ask, they give it up in proportion to what they ask
// before the one that takes the rest gets less than its least size; each
// keeps what it asks, and shows it again when the room comes back.
TEST_F(XtpDockingTest, StripsGiveUpTheRoomInProportionBeforeTheRestAndGrowBack) {
  constexpr int kRest = 150;
  constexpr int kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  const CSize normal(900, 640), maximised(1600, 1000);
  Resize(normal);
  const auto [left, right, bottom, rest] = Arrange(220, 230, 200, kRest);
  ASSERT_TRUE(left && right && bottom && rest);
  CXTPDockingPaneLayout defaults;
  mgr_.GetLayout(defaults);
  auto drag = [](CXTPDockingPane* p, CSize d) { DragEdge(p->GetContainer(), d); };
  const std::string path = TempFile("room");
  const struct Row {
    const char* name;
    std::function<void()> make;  // ends at the normal size
    std::vector<std::pair<CXTPDockingPane*, int>> asked;  // what some panes ask then
  } rows[] = {
      {"maximised, the bottom strip dragged to 670 high, restored",
       [&] {
         Resize(maximised);
         drag(bottom, CSize(0, -470));
         ASSERT_EQ(InSite(bottom).Height(), 670);
         Resize(normal);
       },
       {{bottom, 670}}},
      {"a layout saved maximised (the bottom 670 high, the left 900 wide), read at the normal size",
       [&] {
         Resize(maximised);
         drag(bottom, CSize(0, -470));
         drag(left, CSize(680, 0));
         ASSERT_EQ(InSite(left).Width(), 900);
         ASSERT_TRUE(mgr_.SaveLayoutToFile(path.c_str()));
         Resize(normal);
         mgr_.SetLayout(defaults);
         std::string error;
         ASSERT_TRUE(mgr_.LoadLayoutFromFile(path.c_str(), &error)) << error;
       },
       {{bottom, 670}, {left, 900}, {right, 230}}},
      {"a saved size of 32767",
       [&] {
         CXTPDockingPaneLayout l = defaults;
         for (auto& r : l.panes) r.size = 32767;
         ASSERT_TRUE(l.SaveToFile(path.c_str()));
         ASSERT_TRUE(mgr_.LoadLayoutFromFile(path.c_str()));
       },
       {{left, 32767}, {right, 32767}, {bottom, 32767}}},
  };
  // Along each axis: the strips show what they ask while the room holds it
  // and leaves the rest its least size, else share that room in proportion
  // to what they ask.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    CRect room;
    mgr_.GetClientRect(&room);
    const auto containers = mgr_.GetContainers();
    ASSERT_EQ(containers.back(), rest->GetContainer());
    const CRect r = InSite(rest);
    EXPECT_GE(r.Width(), kRest);
    EXPECT_GE(r.Height(), kRest);
    for (const bool horz : {true, false}) {
      long asked = 0, shown = 0;
      std::vector<std::pair<int, int>> sizes;  // asked, shown
      for (CXTPDockingPaneTabbedContainer* c : containers) {
        if (c == containers.back() || c->IsFloating()) continue;
        const XTPDockingPaneDirection d = c->GetDirection();
        if ((d == xtpPaneDockLeft || d == xtpPaneDockRight) != horz) continue;
        CRect w;
        c->GetWindowRect(&w);
        sizes.emplace_back(c->GetDockSize(), horz ? w.Width() : w.Height());
        asked += sizes.back().first;
        shown += sizes.back().second;
      }
      const long avail = (horz ? room.Width() : room.Height()) - kRest;
      if (asked <= avail) {
        for (const auto& [a, s] : sizes) EXPECT_EQ(s, a);
        continue;
      }
      EXPECT_EQ(shown, avail);
      for (const auto& [a, s] : sizes) EXPECT_NEAR(s, std::max<double>(kLeast, 1.0 * a * avail / asked), 1.0) << a;
    }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Resize(normal);
    mgr_.SetLayout(defaults);
    row.make();
    check("at the normal size");
    for (const auto& [p, size] : row.asked) EXPECT_EQ(p->GetContainer()->GetDockSize(), size) << p->GetID();
    Resize(maximised);
    check("maximised again");
    Resize(normal);
    check("restored again");
  }
}

// With a container that takes the rest, a strip's dragged edge moves room
// between that strip and the rest, whatever the strips ask (32767 each
// here, so every one of them is squeezed): the dragged strip shows what
// the drag gives it and keeps it through later sizes, the other strips
// keep what they show, the rest takes what the drag took; and the rest
// never goes below its least width or height.
TEST_F(XtpDockingTest, ADragNextToTheRestMovesRoomBetweenTheStripAndTheRest) {
  constexpr int kRest = 150;
  Resize(CSize(900, 640));
  const auto [left, right, bottom, rest] = Arrange(32767, 32767, 32767, kRest);
  ASSERT_TRUE(left && right && bottom && rest);
  for (const CSize size : {CSize(900, 640), CSize(1600, 1000), CSize(500, 400)}) {
    SCOPED_TRACE(size.cx);
    Resize(size);
    EXPECT_GE(InSite(rest).Width(), kRest);
    EXPECT_GE(InSite(rest).Height(), kRest);
  }
  CXTPDockingPaneLayout asked;
  mgr_.GetLayout(asked);
  const struct {
    const char* what;
    CXTPDockingPane* dragged;
    CXTPDockingPane* other;  // along the same axis (null: none)
    CSize d;                 // the drag that narrows the strip
  } cases[] = {
      {"the left strip's edge", left, right, CSize(-200, 0)},
      {"the right strip's edge", right, left, CSize(120, 0)},
      {"the bottom strip's edge", bottom, nullptr, CSize(0, 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Resize(CSize(900, 640));
    mgr_.SetLayout(asked);
    const bool horz = c.d.cx != 0;
    auto along = [horz](const CRect& r) { return horz ? r.Width() : r.Height(); };
    const int by = std::abs(horz ? c.d.cx : c.d.cy);
    const int strip = along(InSite(c.dragged)), room = along(InSite(rest));
    const int other = c.other ? along(InSite(c.other)) : 0;
    DragEdge(c.dragged->GetContainer(), c.d);
    EXPECT_EQ(along(InSite(c.dragged)), strip - by);
    EXPECT_EQ(along(InSite(rest)), room + by);
    if (c.other) {
      EXPECT_EQ(along(InSite(c.other)), other);
    }
    // It stays so through a larger and a smaller window and back.
    Resize(CSize(1600, 1000));
    EXPECT_EQ(along(InSite(c.dragged)), strip - by);
    Resize(CSize(700, 500));
    EXPECT_GE(InSite(rest).Width(), kRest);
    EXPECT_GE(InSite(rest).Height(), kRest);
    Resize(CSize(900, 640));
    EXPECT_EQ(along(InSite(c.dragged)), strip - by);
    EXPECT_EQ(along(InSite(rest)), room + by);
    // Dragged back, the rest gives the room back; dragged on, the rest
    // keeps its least size.
    DragEdge(c.dragged->GetContainer(), CSize(-c.d.cx, -c.d.cy));
    EXPECT_EQ(along(InSite(c.dragged)), strip);
    EXPECT_EQ(along(InSite(rest)), room);
    DragEdge(c.dragged->GetContainer(), CSize(-c.d.cx * 10, -c.d.cy * 10));
    EXPECT_EQ(along(InSite(rest)), kRest);
    if (c.other) {
      EXPECT_EQ(along(InSite(c.other)), other);
    }
  }
}

}  // namespace

// ---- docking a floating frame by dragging it ----

// A left pane (200 wide) and a bottom one (150 high) docked, a third
// floating; the client area is (200, 0, 800, 450) of the site.
class XtpDockingDropTest : public XtpDockingTest {
 protected:
  void SetUp() override {
    XtpDockingTest::SetUp();
    a_ = mgr_.CreatePane(kA, CRect(0, 0, 200, 0), xtpPaneDockLeft);
    c_ = mgr_.CreatePane(kC, CRect(0, 0, 0, 150), xtpPaneDockBottom);
    b_ = mgr_.CreatePane(kB, CRect(0, 0, 120, 0), xtpPaneDockRight);
    ASSERT_TRUE(mgr_.FloatPane(b_, CRect(450, 150, 650, 350)));
    mt::Pump();
    site_.notes.clear();
  }
  CPoint Screen(CPoint inSite) {
    site_.ClientToScreen(&inSite);
    return inSite;
  }
  HWND Frame(CXTPDockingPane* p) {
    CWnd* f = p->IsFloating() ? p->GetContainer()->GetFloatingFrame() : nullptr;
    return f ? f->m_hWnd : nullptr;
  }
  // The outline's rectangle while it shows, else empty.
  CRect Outline() {
    CWnd* o = mgr_.GetDropOutline();
    CRect r(0, 0, 0, 0);
    if (o && o->GetSafeHwnd() && o->IsWindowVisible()) o->GetWindowRect(&r);
    return r;
  }
  // Takes p's frame by its caption and drags it to a point of the site;
  // atEnd runs while the button is still held there and returns whether to
  // release it inside the move (false: the test ends the move itself).
  void Drag(CXTPDockingPane* p, CPoint to, const std::function<bool()>& atEnd) {
    CRect fr;
    ::GetWindowRect(Frame(p), &fr);
    const CPoint from(fr.left + 40, fr.top + 8);
    ASSERT_EQ(::SendMessage(Frame(p), WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), HTCAPTION);
    const CPoint dest = Screen(to);
    mt::Advance(1000);  // no double click
    mt::MouseMove(from.x, from.y);
    mt::MouseDown(mt::Button::kLeft, from.x, from.y);
    mt::MouseMove((from.x + dest.x) / 2, (from.y + dest.y) / 2);
    mt::MouseMove(dest.x, dest.y);
    mt::ModalScript script;
    script.Then([&] {
      if (atEnd()) mt::MouseUp(mt::Button::kLeft, dest.x, dest.y);
    });
    mt::Pump();
    EXPECT_EQ(script.StepsLeft(), 0u);
  }
  CXTPDockingPane* a_ = nullptr;
  CXTPDockingPane* b_ = nullptr;
  CXTPDockingPane* c_ = nullptr;
};

TEST_F(XtpDockingDropTest, ReleasedOverADockingPlaceTheFrameDocksWhereTheOutlineShowed) {
  struct Case {
    const char* what;
    CPoint at;  // in the site
    XTPDockingPaneDirection direction;
    CRect b;                    // where b ends, in the site
    CRect a;                    // and a
    bool tab;                   // b joins a's container
  };
  const Case cases[] = {
      {"client left", {220, 200}, xtpPaneDockLeft, {200, 0, 320, 450}, {0, 0, 200, 600}, false},
      {"client right", {780, 200}, xtpPaneDockRight, {680, 0, 800, 450}, {0, 0, 200, 600}, false},
      {"client top", {500, 10}, xtpPaneDockTop, {200, 0, 800, 120}, {0, 0, 200, 600}, false},
      {"client bottom", {500, 440}, xtpPaneDockBottom, {200, 330, 800, 450}, {0, 0, 200, 600}, false},
      {"inner side of a", {190, 300}, xtpPaneDockLeft, {200, 0, 320, 600}, {0, 0, 200, 600}, false},
      {"outer side of a", {10, 300}, xtpPaneDockLeft, {0, 0, 120, 600}, {120, 0, 320, 600}, false},
      {"top of a", {100, 25}, xtpPaneDockTop, {0, 0, 800, 120}, {0, 120, 200, 600}, false},
      {"middle of a", {100, 300}, xtpPaneDockLeft, {0, 0, 200, 600}, {0, 0, 200, 600}, true},
      {"caption of a", {150, 8}, xtpPaneDockLeft, {0, 0, 200, 600}, {0, 0, 200, 600}, true},
  };
  const std::string start = Layout();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const HWND frame = Frame(b_);
    ASSERT_NE(frame, nullptr);
    CRect shown(0, 0, 0, 0);
    Drag(b_, k.at, [&] {
      shown = Outline();
      return true;
    });
    mt::Pump();
    ASSERT_FALSE(b_->IsFloating());
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_TRUE(Outline().IsRectEmpty());  // gone with the release
    CRect expect = k.tab ? k.a : k.b;
    site_.ClientToScreen(&expect);
    EXPECT_EQ(shown, expect);  // the outline showed the room it took
    EXPECT_EQ(InSite(b_), k.b);
    EXPECT_EQ(InSite(a_), k.a);
    EXPECT_EQ(b_->GetContainer() == a_->GetContainer(), k.tab);
    if (!k.tab) {
      EXPECT_EQ(b_->GetDockDirection(), k.direction);
    }
    EXPECT_TRUE(b_->IsSelected());
    // Announced before it happened as the action it is.
    ASSERT_FALSE(site_.notes.empty());
    EXPECT_EQ(site_.notes[0].code, XTP_DPN_ACTION);
    EXPECT_EQ(site_.notes[0].pane, static_cast<UINT>(kB));
    EXPECT_EQ(site_.notes[0].action, k.tab ? xtpPaneActionAttaching : xtpPaneActionDocking);
    EXPECT_EQ(site_.notes[0].container, k.tab ? a_->GetContainer() : nullptr);
    // Back to the start for the next case.
    CXTPDockingPaneLayout l;
    ASSERT_TRUE(l.FromText(start));
    mgr_.SetLayout(l);
    mt::Pump();
    ASSERT_EQ(Layout(), start);
    site_.notes.clear();
  }
}

TEST_F(XtpDockingDropTest, EscapeARefusalOrAReleaseElsewhereLeaveTheFrameFloating) {
  const CRect was = b_->GetPaneWindowRect();
  // Escape while held over a docking place: the frame goes back, nothing
  // is announced, the outline goes.
  Drag(b_, {220, 200}, [&] {
    EXPECT_FALSE(Outline().IsRectEmpty());
    mt::KeyDown(VK_ESCAPE);
    return false;
  });
  mt::KeyUp(VK_ESCAPE);
  mt::MouseUp(mt::Button::kLeft, 320, 300);
  mt::Pump();
  EXPECT_TRUE(b_->IsFloating());
  EXPECT_EQ(b_->GetPaneWindowRect(), was);
  EXPECT_TRUE(Outline().IsRectEmpty());
  EXPECT_TRUE(site_.notes.empty());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // Released over the middle of the client area: no place, it floats there.
  Drag(b_, {500, 220}, [&] {
    EXPECT_TRUE(Outline().IsRectEmpty());
    return true;
  });
  EXPECT_TRUE(b_->IsFloating());
  EXPECT_NE(b_->GetPaneWindowRect(), was);
  EXPECT_TRUE(site_.notes.empty());
  // The site refuses the docking: it stays floating where it was dropped.
  site_.veto = [](const XTP_DOCKINGPANE_ACTION& x) { return x.action == xtpPaneActionDocking; };
  Drag(b_, {780, 200}, [] { return true; });
  mt::Pump();
  ASSERT_TRUE(b_->IsFloating());
  const CPoint dropped = b_->GetPaneWindowRect().TopLeft();
  EXPECT_TRUE(Outline().IsRectEmpty());
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].action, xtpPaneActionDocking);
  EXPECT_EQ(InSite(a_), CRect(0, 0, 200, 600));
  EXPECT_EQ(mgr_.GetContainers().size(), 3u);  // a's, c's and b's frame
  // A pane that may not dock shows no place and is not announced.
  site_.veto = nullptr;
  site_.notes.clear();
  b_->SetOptions(xtpPaneNoDockable);
  Drag(b_, {220, 200}, [&] {
    EXPECT_TRUE(Outline().IsRectEmpty());
    return true;
  });
  EXPECT_TRUE(b_->IsFloating());
  EXPECT_NE(b_->GetPaneWindowRect().TopLeft(), dropped);
  EXPECT_TRUE(site_.notes.empty());
}

TEST_F(XtpDockingDropTest, ATabbedFrameDocksAsOneContainerAndTheLayoutComesBackTheSame) {
  CXTPDockingPane* d = mgr_.CreatePane(60015, CRect(0, 0, 0, 100), xtpPaneDockTop);
  d->SetTitle("资金");
  ASSERT_TRUE(mgr_.AttachPane(d, b_));  // d joins b's frame, shown
  b_->Select();
  mt::Pump();
  site_.notes.clear();
  Drag(b_, {500, 10}, [] { return true; });
  mt::Pump();
  ASSERT_FALSE(b_->IsFloating());
  EXPECT_EQ(d->GetContainer(), b_->GetContainer());
  EXPECT_TRUE(b_->IsSelected());  // the pane shown in the frame stays shown
  EXPECT_EQ(b_->GetContainer()->GetDirection(), xtpPaneDockTop);
  // The shown pane docked first, the other joined it.
  std::vector<std::pair<UINT, int>> actions;
  for (const Note& n : site_.notes)
    if (n.code == XTP_DPN_ACTION) actions.emplace_back(n.pane, n.action);
  const std::vector<std::pair<UINT, int>> expect = {{kB, xtpPaneActionDocking}, {60015, xtpPaneActionAttaching}};
  EXPECT_EQ(actions, expect);
  // Saved, moved about and loaded: every pane where the drop put it.
  const std::string saved = Layout();
  const std::string path = TempFile("drop");
  ASSERT_TRUE(mgr_.SaveLayoutToFile(path.c_str()));
  ASSERT_TRUE(mgr_.ToggleDocking(b_));
  ASSERT_TRUE(mgr_.DockPane(a_, xtpPaneDockRight));
  ASSERT_NE(Layout(), saved);
  ASSERT_TRUE(mgr_.LoadLayoutFromFile(path.c_str()));
  mt::Pump();
  EXPECT_EQ(Layout(), saved);
  EXPECT_EQ(InSite(b_), CRect(200, 0, 800, 120));
  EXPECT_EQ(d->GetContainer(), b_->GetContainer());
}

TEST_F(XtpDockingDropTest, ADragBegunOnADockedCaptionDocksWhereReleasedAndAClickDocksNothing) {
  // c's caption dragged in one move to the right edge of the client area:
  // it floats, then docks there on the release.
  CXTPDockingPaneTabbedContainer* cc = c_->GetContainer();
  CRect cr;
  cc->GetWindowRect(&cr);
  const CPoint from(cr.left + 60, cr.top + cc->CaptionRect().CenterPoint().y);
  const CPoint to = Screen({780, 200});
  mt::Advance(1000);
  mt::MouseMove(from.x, from.y);
  mt::MouseDown(mt::Button::kLeft, from.x, from.y);
  mt::MouseMove(to.x, to.y);
  mt::MouseUp(mt::Button::kLeft, to.x, to.y);
  mt::Pump();
  ASSERT_FALSE(c_->IsFloating());
  EXPECT_EQ(c_->GetDockDirection(), xtpPaneDockRight);
  EXPECT_EQ(InSite(c_).right, 800);
  std::vector<int> actions;
  for (const Note& n : site_.notes)
    if (n.code == XTP_DPN_ACTION && n.pane == kC) actions.push_back(n.action);
  EXPECT_EQ(actions, (std::vector<int>{xtpPaneActionFloating, xtpPaneActionDocking}));
  EXPECT_TRUE(Outline().IsRectEmpty());
  // A frame whose caption lies over a docking place: a click on it moves
  // nothing and docks nothing.
  const CRect at(Screen({180, 192}), CSize(200, 200));
  ASSERT_TRUE(mgr_.FloatPane(b_, at));
  mt::Pump();
  site_.notes.clear();
  mt::Advance(1000);
  mt::Click(at.left + 40, at.top + 8);
  mt::Pump();
  EXPECT_TRUE(b_->IsFloating());
  EXPECT_EQ(b_->GetPaneWindowRect(), at);
  EXPECT_TRUE(site_.notes.empty());
}

// A right click on a floating frame's caption is the panes' own, as on a
// docked caption: the site hears of the shown pane, its container and the
// point, and the frame's system menu does not open (its modal loop would
// find nothing scripted and fail the test).
TEST_F(XtpDockingDropTest, ARightClickOnAFloatingFramesCaptionNamesItsShownPaneNotTheSystemMenu) {
  ASSERT_TRUE(mgr_.AttachPane(c_, b_));  // two panes in the frame, c shown
  mt::Pump();
  site_.notes.clear();
  CRect fr;
  ::GetWindowRect(Frame(b_), &fr);
  const CPoint at(fr.left + 40, fr.top + 8);
  ASSERT_EQ(::SendMessage(Frame(b_), WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCAPTION);
  mt::Advance(1000);
  mt::Click(at.x, at.y, mt::Button::kRight);
  mt::Pump();
  ASSERT_EQ(site_.notes.size(), 1u);
  EXPECT_EQ(site_.notes[0].code, XTP_DPN_CONTEXTMENU);
  EXPECT_EQ(site_.notes[0].pane, static_cast<UINT>(kC));
  EXPECT_EQ(site_.notes[0].container, b_->GetContainer());
  EXPECT_EQ(site_.notes[0].pt, at);
  EXPECT_TRUE(b_->IsFloating());
  EXPECT_TRUE(c_->IsFloating());
}

// A floating frame is no dialog, yet Tab and Shift+Tab move along the
// fields of its pane as they do while the pane is docked in one; the field
// reached is selected whole.
TEST_F(XtpDockingDropTest, TabMovesAmongTheFieldsOfAFloatingPane) {
  CWnd content;
  ASSERT_TRUE(content.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 100), &site_, 0));
  HWND price = ::CreateWindowEx(0, WC_EDIT, "3350", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 100, 20,
                                content.m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND volume = ::CreateWindowEx(0, WC_EDIT, "12", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 30, 100, 20,
                                 content.m_hWnd, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  ASSERT_TRUE(price && volume);
  b_->Attach(&content);
  mt::Pump();
  ASSERT_TRUE(::IsChild(Frame(b_), price));
  ::SetFocus(price);
  mt::Key(VK_TAB);
  mt::Pump();
  EXPECT_EQ(::GetFocus(), volume);
  DWORD from = 1, to = 0;
  ::SendMessage(volume, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 2u);
  char text[16] = {};
  ::GetWindowText(price, text, sizeof text);
  EXPECT_STREQ(text, "3350");
  mt::KeyDown(VK_SHIFT);
  mt::Key(VK_TAB);
  mt::KeyUp(VK_SHIFT);
  mt::Pump();
  EXPECT_EQ(::GetFocus(), price);
}
