// Docking panes: panes that dock along the sides of a site window, gather as
// tabs in containers, float in frames of their own and close, all as windows
// of the desktop core.
//
// - The manager is a child window of the site with the remaining-space id
//   (AFX_IDW_PANE_FIRST), so the site's RepositionBars gives it the room its
//   bars leave. Docked containers are its children, laid out in docking
//   order: each takes the size it asks from its side of what is left, and
//   the client area in the middle keeps the rest (with HideClient(TRUE) the
//   last docked container takes it). When the room is smaller than the
//   strips along an axis ask, they give it up in proportion to what they
//   ask, none below kMinSize, before the container that takes the rest
//   goes below its least size (SetRestMinSize); each keeps the size it
//   asks, so they grow back with the room. Dragging a strip's edge next to
//   the container that takes the rest moves room between the two: the
//   other strips along that axis ask what they show from then on.
// - A floating container lives in a frame of its own: an owned popup of the
//   desktop with a caption, owned by the site's top-level window. Dragging
//   a docked caption floats its pane (an announced action) and goes on
//   moving the new frame; a double click on a caption floats or docks back,
//   and a right click on a frame's caption is announced as one on a docked
//   caption (the frame's system menu stays for the keyboard). Tab and
//   Shift+Tab move among a floating pane's fields as a dialog's navigation
//   moves among them while the pane is docked in one.
// - A pane's content is a core window (Attach): it is moved into its
//   container and shown while its pane is the container's selected one.
// - Every action (floating, docking, attaching as a tab, closing) is
//   announced to the site before it happens with XTPWM_DOCKINGPANE_NOTIFY,
//   code XTP_DPN_ACTION and an XTP_DOCKINGPANE_ACTION whose bCancel vetoes
//   it. A pane that becomes visible is announced with XTP_DPN_SHOWWINDOW, a
//   closed one with XTP_DPN_CLOSEPANE, a right click with XTP_DPN_CONTEXTMENU
//   and an XTP_DOCKINGPANE_CLICK. Option bits refuse an action before it is
//   announced. Loading a layout is not an action and is not announced.
// - While a floating frame is moved by its caption, the manager shows where
//   a release would dock its panes (a side of the client area, a side of a
//   docked container, or a tab of one) as an outline; a release there docks
//   them, each pane as its own announced action (the first docks, the rest
//   join it as tabs). Escape, a release elsewhere or a refused action leaves
//   the frame floating.
// - A layout file is text: a header line, one line per pane and an end line.
//   Loading reads a regular file only (a FIFO or a device is refused at
//   once) of at most kMaxLayoutBytes and kMaxLayoutPanes, checks every
//   field and changes nothing when any check fails. Saving writes what
//   loading takes back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mfc/afxwin.h"

class CXTPDockingPane;
class CXTPDockingPaneManager;
class CXTPDockingPaneTabbedContainer;

// The notification message the site receives (WM_USER + 9901).
constexpr UINT XTPWM_DOCKINGPANE_NOTIFY = 0x2AAD;

// wParam codes of XTPWM_DOCKINGPANE_NOTIFY.
enum : WPARAM {
  XTP_DPN_SHOWWINDOW = 1,   // lParam: the pane that became visible
  XTP_DPN_CLOSEPANE = 3,    // lParam: the pane that was closed
  XTP_DPN_ACTION = 4,       // lParam: XTP_DOCKINGPANE_ACTION*
  XTP_DPN_CONTEXTMENU = 5,  // lParam: XTP_DOCKINGPANE_CLICK*
};

// Pane option bits.
enum XTPDockingPaneOptions : DWORD {
  xtpPaneNoCloseable = 0x0001,
  xtpPaneNoHideable = 0x0002,
  xtpPaneNoFloatable = 0x0004,
  xtpPaneNoCaption = 0x0008,
  xtpPaneNoHoverShow = 0x0010,
  xtpPaneNoDockable = 0x0020,
};

enum XTPDockingPaneDirection { xtpPaneDockLeft = 0, xtpPaneDockRight = 1, xtpPaneDockTop = 2, xtpPaneDockBottom = 3 };

// What an XTP_DPN_ACTION announces.
enum XTPDockingPaneAction {
  xtpPaneActionFloating = 0,
  xtpPaneActionDocking = 2,
  xtpPaneActionAttaching = 4,
  xtpPaneActionClosing = 6,
};

// The record of XTP_DPN_ACTION: the action, the veto and the pane, then
// where the pane goes (the container it joins, null for a new one).
struct XTP_DOCKINGPANE_ACTION {
  XTPDockingPaneAction action;
  BOOL bCancel;
  CXTPDockingPane* pPane;
  CXTPDockingPaneTabbedContainer* pDockContainer;
};

// Where a floating frame released at a point would dock.
enum XTPDockingPaneDropKind {
  xtpPaneDropNone = 0,
  xtpPaneDropClient = 1,     // along a side of the client area (innermost)
  xtpPaneDropContainer = 2,  // next to a docked container, at one of its sides
  xtpPaneDropTab = 3,        // as tabs of a docked container
};

struct XTP_DOCKINGPANE_DROP {
  XTPDockingPaneDropKind kind = xtpPaneDropNone;
  // The side of the client area or of the container the drop is at.
  XTPDockingPaneDirection side = xtpPaneDockLeft;
  CXTPDockingPaneTabbedContainer* pContainer = nullptr;  // the one dropped on
  CRect rcScreen{0, 0, 0, 0};  // the outline: the room the panes would take
};

// The record of XTP_DPN_CONTEXTMENU: the pane under the cursor (null over
// an empty place), its container, and the cursor in screen coordinates.
struct XTP_DOCKINGPANE_CLICK {
  CXTPDockingPane* pPane;
  CXTPDockingPaneTabbedContainer* pContainer;
  CPoint pt;
};

class CXTPDockingPane {
 public:
  virtual ~CXTPDockingPane();
  CXTPDockingPane(const CXTPDockingPane&) = delete;
  CXTPDockingPane& operator=(const CXTPDockingPane&) = delete;

  UINT GetID() const { return m_nID; }
  CString GetTitle() const { return m_strTitle; }
  void SetTitle(LPCTSTR lpszTitle);
  DWORD GetOptions() const { return m_dwOptions; }
  void SetOptions(DWORD dwOptions) { m_dwOptions = dwOptions; }
  // The pane's own display flag, kept for the program (shown as a mark on
  // the pane's tab).
  BOOL GetDisplayFlag() const { return m_bDisplayFlag; }
  void SetDisplayFlag(BOOL bDisplay);

  BOOL IsFloating() const;
  BOOL IsClosed() const { return m_pContainer == nullptr; }
  // In a container and that container's selected pane.
  BOOL IsSelected() const;
  // In a container of two or more panes.
  BOOL IsTabbed() const;
  CXTPDockingPaneTabbedContainer* GetContainer() const { return m_pContainer; }
  CXTPDockingPaneManager* GetDockingPaneManager() const { return m_pManager; }
  // The rectangle of the pane's container in screen coordinates (the frame
  // of a floating pane); empty while closed.
  CRect GetPaneWindowRect() const;
  void GetWindowRect(LPRECT lpRect) const { *lpRect = GetPaneWindowRect(); }
  // The direction it is docked at, or was docked at last.
  XTPDockingPaneDirection GetDockDirection() const { return m_direction; }

  // The content window (lent; kept by its handle, so a content window
  // destroyed meanwhile is simply gone); null detaches.
  void Attach(CWnd* pWnd);
  CWnd* GetChild() const;

  void Select();
  // As the manager's ClosePane.
  BOOL Close();

 protected:
  // Made by the manager's CreatePaneObject.
  CXTPDockingPane(CXTPDockingPaneManager* pManager, UINT nID) : m_pManager(pManager), m_nID(nID) {}

 private:
  friend class CXTPDockingPaneManager;
  friend class CXTPDockingPaneTabbedContainer;
  CXTPDockingPaneManager* m_pManager;
  UINT m_nID;
  CString m_strTitle;
  DWORD m_dwOptions = 0;
  BOOL m_bDisplayFlag = FALSE;
  HWND m_hChild = nullptr;
  CXTPDockingPaneTabbedContainer* m_pContainer = nullptr;
  // Where it was last docked (its side, its size, the place of its
  // container in the docking order, -1 when not known), and floated.
  XTPDockingPaneDirection m_direction = xtpPaneDockLeft;
  int m_nDockSize = 200;
  int m_nDockIndex = -1;
  int m_nCreatedSize = 200;  // the size it was created with
  CRect m_rcFloat{0, 0, 0, 0};
  BOOL m_bWasFloating = FALSE;
};

// Panes shown as tabs in one place: docked or in a floating frame.
class CXTPDockingPaneTabbedContainer : public CWnd {
 public:
  ~CXTPDockingPaneTabbedContainer() override;
  // The panes in tab order.
  const std::vector<CXTPDockingPane*>& GetPanes() const { return m_panes; }
  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  CXTPDockingPane* GetSelected() const { return m_pSelected; }
  // Holds two or more panes (their tabs are shown).
  BOOL IsTabbed() const { return m_panes.size() > 1; }
  BOOL IsFloating() const { return m_pFrame != nullptr; }
  XTPDockingPaneDirection GetDirection() const { return m_direction; }
  // The docked width (left, right) or height (top, bottom).
  int GetDockSize() const { return m_nSize; }
  CWnd* GetFloatingFrame() const { return m_pFrame.get(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT BaseWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::WindowProc(message, wParam, lParam);
  }

  // Geometry in client coordinates (for painting and for tests).
  CRect CaptionRect() const;
  CRect CloseButtonRect() const;
  CRect TabRect(int index) const;
  CRect ContentRect() const;
  // The strip along the side facing the middle that sizes a docked
  // container when dragged (empty for a floating one and for the one that
  // takes the rest).
  CRect SplitterRect() const;

  static constexpr int kCaptionHeight = 18;
  static constexpr int kTabHeight = 20;
  static constexpr int kSplitter = 4;
  static constexpr int kMinSize = 24;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPDockingPaneManager;
  friend class CXTPDockingPane;
  BOOL m_bDragPending = FALSE;  // pressed on the caption, not yet moved
  CPoint m_ptDrag{0, 0};        // where (client coordinates)
  BOOL m_bSizing = FALSE;
  CPoint m_ptSizing{0, 0};  // screen point where the drag began
  int m_nSizing = 0;        // the size then
  explicit CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* pManager) : m_pManager(pManager) {}
  BOOL HasCaption() const;
  CRect Inner() const;  // the client area without the splitter strip
  int PaneAt(CPoint point) const;
  void Place();  // shows the selected pane's content, hides the others'
  void Ask(int size);  // the size it and its panes ask for when docked
  CXTPDockingPaneManager* m_pManager;
  std::vector<CXTPDockingPane*> m_panes;
  CXTPDockingPane* m_pSelected = nullptr;
  XTPDockingPaneDirection m_direction = xtpPaneDockLeft;
  int m_nSize = 200;
  std::unique_ptr<CWnd> m_pFrame;  // the floating frame, or null
};

// A saved arrangement of panes.
struct CXTPDockingPaneLayout {
  struct Pane {
    UINT id = 0;
    int state = 0;  // 0 docked, 1 floating, 2 closed
    int direction = 0;
    int container = 0;  // panes with the same number share a container
    BOOL selected = FALSE;
    int size = 200;
    CRect rcFloat{0, 0, 0, 0};
    DWORD options = 0;
    BOOL display = FALSE;
    BOOL wasFloating = FALSE;
  };
  BOOL hideClient = FALSE;
  std::vector<Pane> panes;

  static constexpr std::size_t kMaxLayoutBytes = 256 * 1024;
  static constexpr std::size_t kMaxLayoutPanes = 4096;
  // Writes through a temporary file renamed into place; FALSE on a failure,
  // with errno set (the old file stays). A size or a frame beyond what
  // FromText takes is written as the nearest it takes; a layout it would
  // refuse still (too many panes) is not written (EINVAL).
  BOOL SaveToFile(LPCTSTR lpszPath) const;
  // FALSE, with the layout unchanged, for a missing, oversized or malformed
  // file (error, when given, says why).
  BOOL LoadFromFile(LPCTSTR lpszPath, std::string* error = nullptr);
  std::string ToText() const;
  BOOL FromText(const std::string& text, std::string* error = nullptr);
};

class CXTPDockingPaneManager : public CWnd {
 public:
  CXTPDockingPaneManager();
  ~CXTPDockingPaneManager() override;

  // Creates the manager's window in the site (id AFX_IDW_PANE_FIRST) and
  // lays the site's bars out. FALSE when the site has no window.
  BOOL InstallDockingPanes(CWnd* pSite);
  CWnd* GetSite() const { return m_pSite; }

  // A new pane docked at a side in a container of its own, rc giving its
  // width (left, right) or height (top, bottom), at least kMinSize (as a
  // pane that comes back); next to pNeighbour's
  // container in the docking order when given. Null when the id is taken
  // or the manager has no window. Announced as shown.
  CXTPDockingPane* CreatePane(UINT nID, CRect rc, XTPDockingPaneDirection direction,
                              CXTPDockingPane* pNeighbour = nullptr);
  CXTPDockingPane* FindPane(UINT nID) const;
  // Every pane in creation order.
  std::vector<CXTPDockingPane*> GetPaneList() const;
  // The containers, docked ones in docking order, then floating ones.
  std::vector<CXTPDockingPaneTabbedContainer*> GetContainers() const;
  // Removes a pane without announcing anything (its content stays, hidden).
  void DestroyPane(CXTPDockingPane* pPane);

  // The actions. Each is refused (FALSE, nothing announced) by the option
  // bit that forbids it or when it would change nothing, and vetoed
  // (FALSE) through the action record.
  BOOL FloatPane(CXTPDockingPane* pPane, CRect rcScreen);
  BOOL DockPane(CXTPDockingPane* pPane, XTPDockingPaneDirection direction);
  // Into pTarget's container as a tab (pTarget may be a floating one).
  BOOL AttachPane(CXTPDockingPane* pPane, CXTPDockingPane* pTarget);
  BOOL ClosePane(CXTPDockingPane* pPane);
  // A floating pane goes back to its last docked place (as a tab of a
  // container still docked there, else in one of its own, see ShowPane); a
  // docked pane floats at its current window rectangle.
  BOOL ToggleDocking(CXTPDockingPane* pPane);
  // Reopens a closed pane where it was (announced as shown) or selects an
  // open one; null for an unknown id. A pane that floated floats at its
  // frame's place; one that was docked goes back as a tab of a container
  // still docked at its side, else into a container of its own at its old
  // place in the docking order, at the size it had (the size it was created
  // with when that one is below kMinSize). A container that comes back so
  // never becomes the one that takes the rest of the client area: that one
  // keeps it.
  CXTPDockingPane* ShowPane(UINT nID);
  CXTPDockingPane* ShowPane(CXTPDockingPane* pPane);

  void HideClient(BOOL bHide);
  BOOL IsClientHidden() const { return m_bHideClient; }
  // The least width and height the container that takes the rest of the
  // client area keeps (HideClient): the strips docked before it give up
  // their room, in proportion to the sizes they ask, before it gets less.
  // Never below kMinSize (the default).
  void SetRestMinSize(int nSize);
  int GetRestMinSize() const { return m_nRestMin; }
  // The size a docked container whose edge is dragged asks for to show
  // size along its side (as near as the room allows). With a container that
  // takes the rest (HideClient) the drag moves room between the dragged
  // strip and that container: the other strips along the axis ask from then
  // on what they show, and the dragged one shows size, but never so much
  // that the rest gets less than its least size. Without one the strips
  // squeezed along the axis take the room a drag frees first: the size
  // asked is size itself while the room holds it, more while the strips
  // along that axis are squeezed into a smaller room.
  int SizeToShow(CXTPDockingPaneTabbedContainer* pContainer, int size);
  // The room docked containers leave, in the manager's client coordinates.
  CRect GetClientPaneRect() const { return m_rcClient; }
  void RecalcLayout();
  void RedrawPanes();

  // What a floating container's frame released at ptScreen would do
  // (xtpPaneDropNone over no docking place, or when no pane of it may dock).
  XTP_DOCKINGPANE_DROP DropPlaceAt(CPoint ptScreen, const CXTPDockingPaneTabbedContainer* pFloating) const;
  // Docks the panes of a floating container at a drop place, each as its
  // own action: FALSE when none of them docked.
  BOOL DropPanes(CXTPDockingPaneTabbedContainer* pFloating, const XTP_DOCKINGPANE_DROP& place);
  // The outline shown while a frame is dragged over a docking place (null,
  // or hidden, otherwise).
  CWnd* GetDropOutline() const { return m_pOutline.get(); }

  void GetLayout(CXTPDockingPaneLayout& layout) const;
  // Applies a layout to the panes it names (unknown ids are skipped; panes
  // it does not name keep their place). A docked size below kMinSize is
  // taken as the size the pane was created with (as ShowPane does); a frame
  // larger than the screen shrinks to it, and one whose caption is off the
  // screen comes back onto it.
  void SetLayout(const CXTPDockingPaneLayout& layout);
  BOOL SaveLayoutToFile(LPCTSTR lpszPath) const;
  BOOL LoadLayoutFromFile(LPCTSTR lpszPath, std::string* error = nullptr);

  // The object of a new pane: a subclass may make panes of its own class.
  virtual CXTPDockingPane* CreatePaneObject(UINT nID);

  // Colours of the panes (their defaults are the system's).
  COLORREF m_clrFace, m_clrCaption, m_clrCaptionText, m_clrTab, m_clrSelectedTab, m_clrText, m_clrBorder;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnCollect(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPDockingPane;
  friend class CXTPDockingPaneTabbedContainer;
  friend class CXTPDockingPaneMiniWnd;
  LRESULT Notify(WPARAM code, LPARAM lParam) const;
  // FALSE when the site vetoes.
  BOOL Announce(XTPDockingPaneAction action, CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pTarget);
  void AnnounceShown(const std::vector<CXTPDockingPane*>& before);
  std::vector<CXTPDockingPane*> VisiblePanes() const;
  CXTPDockingPaneTabbedContainer* NewDocked(XTPDockingPaneDirection direction, int size,
                                            CXTPDockingPaneTabbedContainer* after);
  CXTPDockingPaneTabbedContainer* NewDockedAt(XTPDockingPaneDirection direction, int size, std::size_t index);
  CXTPDockingPaneTabbedContainer* NewFloating(CRect rcScreen);
  // The innermost container docked at a side (null for none).
  CXTPDockingPaneTabbedContainer* LastDockedAt(XTPDockingPaneDirection direction) const;
  // A container of its own for a pane going back to its docked place (see
  // ShowPane); null on a failure.
  CXTPDockingPaneTabbedContainer* NewDockedBack(const CXTPDockingPane* pPane);
  // The docked size a pane goes back to: size, or the size it was created
  // with when size is below kMinSize (never below kMinSize).
  static int UsableDockSize(const CXTPDockingPane* pPane, int size);
  // A floating frame's rectangle from a layout, on this screen (see
  // SetLayout).
  static CRect OnTheScreen(CRect rc);
  // The rest of DockPane once it is allowed: a new container at index of
  // the docking order (the end when beyond it) or, given, next to
  // pNeighbour (before it or after it) if that is still docked.
  BOOL DockAt(CXTPDockingPane* pPane, XTPDockingPaneDirection direction, CXTPDockingPaneTabbedContainer* pNeighbour,
              BOOL bBefore);
  void ShowDropOutline(const CRect& rcScreen);
  BOOL Owns(const CXTPDockingPaneTabbedContainer* pContainer) const;
  void Insert(CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pContainer);
  void Detach(CXTPDockingPane* pPane);
  void RemoveIfEmpty(CXTPDockingPaneTabbedContainer* pContainer);
  void Remember(CXTPDockingPane* pPane);

  CWnd* m_pSite = nullptr;
  BOOL m_bHideClient = FALSE;
  int m_nRestMin = CXTPDockingPaneTabbedContainer::kMinSize;
  CRect m_rcClient{0, 0, 0, 0};
  std::vector<std::unique_ptr<CXTPDockingPane>> m_panes;
  std::vector<std::unique_ptr<CXTPDockingPaneTabbedContainer>> m_docked;  // docking order
  std::vector<std::unique_ptr<CXTPDockingPaneTabbedContainer>> m_floating;
  // Emptied containers whose windows are gone; freed from a posted message
  // (one may still be running its own handler) and with the manager.
  std::vector<std::unique_ptr<CXTPDockingPaneTabbedContainer>> m_dead;
  // Messages of containers and frames being handled now (a nested loop may
  // run inside one); the dead are freed only when none is.
  int m_nInside = 0;
  std::unique_ptr<CWnd> m_pOutline;
  BOOL m_bCollectDue = FALSE;
  LRESULT Guarded(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
