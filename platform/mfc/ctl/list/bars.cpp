// Control bars: CControlBar (bar styles, the WM_SIZEPARENT layout, borders
// in the non-client frame, commands to the owner), CToolBar, CStatusBar and
// CDialogBar.
#include <algorithm>
#include <atomic>

#include "list_internal.h"
#include "mfc/afxctl_bars.h"

// A bar is a child window that gives up part of its parent's client area when it gets
// WM_SIZEPARENT. OnSizeParent takes the wanted size from CalcFixedLayout, which tool, status and
// dialog bars work out from their buttons, panes or template, and cuts that strip off the
// rectangle shared with the bars after it. The CBRS_ bits in m_dwStyle drive alignment, borders
// and gripper, so SplitStyle has to store them before the window is created. Tool and status bars
// keep their items in arrays and compute the rectangles afresh for painting and hit tests.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {

constexpr const char kBarClass[] = "AfxControlBar";
constexpr int kGripper = 6;       // the gripper's share of the frame
constexpr int kSeparator = 8;     // a tool bar separator's width
constexpr int kPaneInset = 3;     // a status pane's text inset (edge and margin)

// The static initialiser registers the class on the first call and does not run again, even with
// several threads calling. The name comes back whether or not registration worked, so a failure
// shows up later as a failed window creation.
LPCTSTR BarClass() {
  static const bool once = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;  // panes and buttons follow the width
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // A class brush may be a system colour index plus one; the added one keeps index 0 apart from
    // a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
    wc.lpszClassName = kBarClass;
    return AfxRegisterClass(&wc) != FALSE;
  }();
  (void)once;
  return kBarClass;
}

// Null until a creator is installed, and CDialogBar::Create fails while it is null. Being atomic,
// a swap on one thread and a read on another do not race.
std::atomic<mfc::DialogTemplateCreator> g_dialogCreator{nullptr};

void Line(CDC* dc, int x, int y, int cx, int cy, int colour) { dc->FillSolidRect(x, y, cx, cy, ::GetSysColor(colour)); }

}  // namespace

// Hands back the creator that was installed before, so a caller can restore it later. Passing null
// removes the hook.
mfc::DialogTemplateCreator mfc::SetDialogTemplateCreator(DialogTemplateCreator creator) {
  return g_dialogCreator.exchange(creator);
}
mfc::DialogTemplateCreator mfc::GetDialogTemplateCreator() { return g_dialogCreator.load(); }

// ---- CControlBar ----

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
  ON_WM_PAINT()
  ON_WM_NCPAINT()
  ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;
// The derived destructors call DestroyWindow too. Once this body runs the object is only a
// CControlBar, and messages sent during destruction no longer reach the derived overrides.
CControlBar::~CControlBar() { DestroyWindow(); }

// One DWORD carries both kinds of style: the CBRS_ bits stay in m_dwStyle and the rest go back to
// the caller as window style. It must run before the window exists, because WM_NCCALCSIZE arrives
// during creation and reads m_dwStyle.
void CControlBar::SplitStyle(DWORD dwStyle, DWORD* windowStyle) {
  m_dwStyle = dwStyle & CBRS_ALL;
  *windowStyle = dwStyle & ~CBRS_ALL;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  const DWORD old = m_dwStyle;
  m_dwStyle = dwStyle & CBRS_ALL;
  // The XOR leaves the bits that differ, and only those that alter the frame matter here.
  // SWP_FRAMECHANGED brings a new WM_NCCALCSIZE, so the client area fits the new borders. The bar
  // is not moved: a new alignment takes hold at the next WM_SIZEPARENT.
  if (m_hWnd && ((old ^ m_dwStyle) & (CBRS_BORDER_ANY | CBRS_BORDER_3D | CBRS_GRIPPER | CBRS_ALIGN_ANY)))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// These are margins inside the client area, applied by CalcInsideRect. They are separate from the
// frame edges that BorderWidths derives from the style.
void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

// Reads the bar's own WS_VISIBLE bit, not the state of its parents, so a bar in a frame that is
// still hidden counts as visible. OnSizeParent tests the same bit.
BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }

// Frame widths for a style, used both to shrink the client area and to paint the frame, so the two
// agree. Top border, 3D and gripper on a horizontal bar give left 6 and top 2; on a vertical bar
// the gripper goes on top as well, giving top 8 and left 0.
RECT CControlBar::BorderWidths(DWORD s) {
  const int w = (s & CBRS_BORDER_3D) ? 2 : 1;
  RECT r{0, 0, 0, 0};
  if (s & CBRS_BORDER_LEFT) r.left = w;
  if (s & CBRS_BORDER_TOP) r.top = w;
  if (s & CBRS_BORDER_RIGHT) r.right = w;
  if (s & CBRS_BORDER_BOTTOM) r.bottom = w;
  if (s & CBRS_GRIPPER) {
    if (s & CBRS_ORIENT_VERT) r.top += kGripper;
    else r.left += kGripper;
  }
  return r;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CRect r;
  if (m_hWnd) GetWindowRect(&r);
  // 32767 stands for "as long as possible"; OnSizeParent cuts it down to the room that is left.
  if (bHorz) return CSize(bStretch ? 32767 : r.Width(), r.Height());
  return CSize(r.Width(), bStretch ? 32767 : r.Height());
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
  // LM_HORZ is 4, LM_STRETCH 1: the fixed layout answers every mode.
  return CalcFixedLayout((nMode & 1) != 0, (nMode & 4) != 0);
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL) const {
  rect.left += m_cxLeftBorder;
  rect.top += m_cyTopBorder;
  rect.right -= m_cxRightBorder;
  rect.bottom -= m_cyBottomBorder;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
// Empty, but OnPaint still builds its CPaintDC, which validates the update region. A bar without
// its own DoPaint therefore does not receive WM_PAINT over and over.
void CControlBar::DoPaint(CDC*) {}

// Paints the edges named by the style and shrinks rect past them, so that DrawGripper can start
// from what remains. With no border bits, rect is left as it was.
void CControlBar::DrawBorders(CDC* pDC, CRect& rect) {
  const DWORD s = m_dwStyle;
  if (!pDC || !(s & CBRS_BORDER_ANY)) return;
  if (s & CBRS_BORDER_3D) {
    // Etched: a shadow line with a highlight line inside it (outside it on
    // the bottom and right, so the edge reads as a groove either way).
    if (s & CBRS_BORDER_TOP) {
      Line(pDC, rect.left, rect.top, rect.Width(), 1, COLOR_BTNSHADOW);
      Line(pDC, rect.left, rect.top + 1, rect.Width(), 1, COLOR_BTNHIGHLIGHT);
    }
    if (s & CBRS_BORDER_BOTTOM) {
      Line(pDC, rect.left, rect.bottom - 2, rect.Width(), 1, COLOR_BTNSHADOW);
      Line(pDC, rect.left, rect.bottom - 1, rect.Width(), 1, COLOR_BTNHIGHLIGHT);
    }
    if (s & CBRS_BORDER_LEFT) {
      Line(pDC, rect.left, rect.top, 1, rect.Height(), COLOR_BTNSHADOW);
      Line(pDC, rect.left + 1, rect.top, 1, rect.Height(), COLOR_BTNHIGHLIGHT);
    }
    if (s & CBRS_BORDER_RIGHT) {
      Line(pDC, rect.right - 2, rect.top, 1, rect.Height(), COLOR_BTNSHADOW);
      Line(pDC, rect.right - 1, rect.top, 1, rect.Height(), COLOR_BTNHIGHLIGHT);
    }
  } else {
    if (s & CBRS_BORDER_TOP) Line(pDC, rect.left, rect.top, rect.Width(), 1, COLOR_BTNSHADOW);
    if (s & CBRS_BORDER_BOTTOM) Line(pDC, rect.left, rect.bottom - 1, rect.Width(), 1, COLOR_BTNSHADOW);
    if (s & CBRS_BORDER_LEFT) Line(pDC, rect.left, rect.top, 1, rect.Height(), COLOR_BTNSHADOW);
    if (s & CBRS_BORDER_RIGHT) Line(pDC, rect.right - 1, rect.top, 1, rect.Height(), COLOR_BTNSHADOW);
  }
  // The gripper bit is masked out because DrawGripper still needs that strip. A 3D top border
  // turns 0,0,200,30 into 0,2,200,30.
  const RECT b = BorderWidths(s & ~CBRS_GRIPPER);
  rect.DeflateRect(b.left, b.top, b.right, b.bottom);
}

// Expects the rectangle as DrawBorders left it, in window coordinates.
void CControlBar::DrawGripper(CDC* pDC, const CRect& rect) {
  if (!pDC || !(m_dwStyle & CBRS_GRIPPER)) return;
  CRect g = rect;
  if (m_dwStyle & CBRS_ORIENT_VERT) {
    g.bottom = g.top + kGripper;
    g.DeflateRect(2, 2, 2, 1);
    pDC->Draw3dRect(&g, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  } else {
    g.right = g.left + kGripper;
    // The strip is 6 wide and the raised bar in it 3: from 0,2,200,30 the strip is 0,2,6,30 and
    // the bar 2,4,5,28.
    g.DeflateRect(2, 2, 1, 2);
    pDC->Draw3dRect(&g, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  }
}

// Paints the frame in window coordinates, where the window's top left corner is 0,0. Both
// rectangles start out in screen coordinates and are moved there.
void CControlBar::EraseNonClient() {
  CWindowDC dc(this);
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  ClientToScreen(&client);
  // The client rectangle has to move first: the next line sets window.left and window.top to zero,
  // and the offset would be lost.
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
  // Keeps the face colour off the client area, which WM_PAINT handles by itself.
  dc.ExcludeClipRect(&client);
  dc.FillSolidRect(&window, ::GetSysColor(COLOR_3DFACE));
  CRect r = window;
  DrawBorders(&dc, r);
  DrawGripper(&dc, r);
}

void CControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* p) {
  Default();
  if (!p) return;
  const RECT b = BorderWidths(m_dwStyle);
  // rgrc[0] holds the proposed window rectangle on the way in and the client rectangle on the way
  // out. When wParam is FALSE the message carries a single RECT, which sits at the same address,
  // so one path serves both forms.
  RECT& r = p->rgrc[0];
  r.left += b.left;
  r.top += b.top;
  r.right -= b.right;
  r.bottom -= b.bottom;
  // A bar smaller than its borders, such as one just created with size 0, gets an empty client
  // area instead of an inverted one.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

void CControlBar::OnNcPaint() { EraseNonClient(); }

void CControlBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

// Bars are served one after another from the same layout->rect, so their order decides who gets
// the outer strip. With 0,0,400,300, a stretched top bar 26 high takes 0,0,400,26 and leaves top
// at 26; a bottom bar 20 high then takes 280 to 300, and sizeTotal.cy ends at 46.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout) return 0;
  const DWORD s = m_dwStyle;
  // A hidden bar or one without an alignment takes no room, and the bars after it close up.
  if (!(GetStyle() & WS_VISIBLE) || !(s & CBRS_ALIGN_ANY)) return 0;
  CRect rect(layout->rect);
  const CSize avail(rect.Width(), rect.Height());
  const BOOL horz = (s & CBRS_ORIENT_HORZ) != 0;
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  // Turns the 32767 of a stretched bar into the real length and keeps a bar from taking more than
  // is left. The inner max covers a rectangle that is already inverted.
  size.cx = std::clamp<LONG>(size.cx, 0, std::max<LONG>(0, avail.cx));
  size.cy = std::clamp<LONG>(size.cy, 0, std::max<LONG>(0, avail.cy));
  if (horz) {
    layout->sizeTotal.cy += size.cy;
    // Strips add up across the bars but not along them, so the length is the longest one seen.
    layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, size.cx);
    if (s & CBRS_ALIGN_TOP) {
      rect.bottom = rect.top + size.cy;
      layout->rect.top += size.cy;
    } else {
      rect.top = rect.bottom - size.cy;
      layout->rect.bottom -= size.cy;
    }
    // Without stretching, the bar is placed at the left end, yet the whole strip is gone from
    // layout->rect.
    rect.right = rect.left + size.cx;
  } else {
    layout->sizeTotal.cx += size.cx;
    layout->sizeTotal.cy = std::max(layout->sizeTotal.cy, size.cy);
    if (s & CBRS_ALIGN_LEFT) {
      rect.right = rect.left + size.cx;
      layout->rect.left += size.cx;
    } else {
      rect.left = rect.right - size.cx;
      layout->rect.right -= size.cx;
    }
    rect.bottom = rect.top + size.cy;
  }
  // A query (no deferred moves) only measures.
  if (layout->hDWP) AfxRepositionWindow(layout, m_hWnd, &rect);
  return 0;
}

// Sends the messages of child controls on to the owner, so that a frame can handle them as if the
// controls were its own. Other messages take the normal CWnd route.
LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
      // The bar's own map first; what it leaves goes to the owner.
      LRESULT r = 0;
      if (OnWndMsg(message, wParam, lParam, &r)) return r;
      CWnd* owner = GetOwner();
      // The handle comparison stops a bar that is its own owner from sending the message to itself
      // without end.
      if (owner && owner->m_hWnd && owner->m_hWnd != m_hWnd) return owner->SendMessage(message, wParam, lParam);
      return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      LRESULT r = 0;
      // Only WM_DRAWITEM names the control's window. For WM_MEASUREITEM item stays null and the
      // message goes straight to the owner.
      HWND item = message == WM_DRAWITEM && lParam ? reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem : nullptr;
      // The control gets the first chance to draw itself; the owner is asked only if it declines.
      if (item && ReflectLastMsg(item, &r)) return r;
      CWnd* owner = GetOwner();
      if (owner && owner->m_hWnd && owner->m_hWnd != m_hWnd) return owner->SendMessage(message, wParam, lParam);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Last call for a destroyed window. With m_bAutoDelete set the object has to come from new, and no
// member may be touched after this.
void CControlBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// ---- CToolBar ----

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CToolBar::CToolBar() {
  m_cxLeftBorder = 4;
  m_cxRightBorder = 4;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 2;
}
CToolBar::~CToolBar() { DestroyWindow(); }

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // The rectangle is just a carrier for four margins. Passing the current ones makes SetBorders in
  // CreateEx store the same values again.
  return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  if (!pParentWnd || !pParentWnd->m_hWnd) return FALSE;
  SetBorders(&rcBorders);
  DWORD ws = 0;
  SplitStyle(dwStyle, &ws);
  // The low word of a window style belongs to the control itself, which is where TBSTYLE_ bits
  // such as TBSTYLE_FLAT live; the upper word of dwCtrlStyle is dropped.
  ws |= WS_CHILD | (dwCtrlStyle & 0xFFFF);
  // Created with size 0; the first layout pass gives the bar its real place.
  return CWnd::CreateEx(0, BarClass(), nullptr, ws, 0, 0, 0, 0, pParentWnd->m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  Invalidate();
}

void CToolBar::SetHeight(int cyHeight) {
  m_cyHeight = cyHeight;
  Invalidate();
}

// Replaces the whole button list. Images are numbered in order over the buttons alone: command,
// separator, command gives images 0, -1, 1.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0) return FALSE;
  m_buttons.RemoveAll();
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    Button b{};
    b.id = lpIDArray ? lpIDArray[i] : 0;
    // Without an array the ids are 0, which is also the value of ID_SEPARATOR in MFC. Testing
    // lpIDArray keeps those entries real buttons, to be filled in later by SetButtonInfo.
    b.style = (lpIDArray && b.id == ID_SEPARATOR) ? TBBS_SEPARATOR : TBBS_BUTTON;
    b.image = b.style == TBBS_SEPARATOR ? -1 : image++;
    m_buttons.Add(b);
  }
  m_nCount = static_cast<int>(m_buttons.GetSize());
  if (m_hWnd) Invalidate();
  return TRUE;
}

// Finds the first match only, so ID_SEPARATOR gives the first separator. -1 means not found.
int CToolBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < m_buttons.GetSize(); ++i)
    if (m_buttons[i].id == nIDFind) return i;
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_buttons.GetSize()) ? m_buttons[nIndex].id : 0;
}

// Places the buttons in one row from the left margin. With a margin of 4 and buttons 24 wide,
// button, separator, button lie at 4 to 28, 28 to 36 and 36 to 60. The gripper needs no allowance,
// being outside the client area.
void CToolBar::Layout(CArray<CRect, const CRect&>& rects) const {
  rects.RemoveAll();
  CRect inside;
  if (m_hWnd) GetClientRect(&inside);
  CalcInsideRect(inside, TRUE);
  int x = inside.left;
  for (int i = 0; i < m_buttons.GetSize(); ++i) {
    const Button& b = m_buttons[i];
    if (b.style & TBBS_HIDDEN) {
      // A hidden button still adds an empty rectangle, so that rects and m_buttons share one
      // index.
      rects.Add(CRect(x, inside.top, x, inside.top));
      continue;
    }
    const int w = (b.style & TBBS_SEPARATOR) ? kSeparator : m_sizeButton.cx;
    rects.Add(CRect(x, inside.top, x + w, inside.top + m_sizeButton.cy));
    x += w;
  }
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  *lpRect = (nIndex >= 0 && nIndex < rects.GetSize()) ? RECT(rects[nIndex]) : RECT{0, 0, 0, 0};
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_buttons.GetSize()) ? m_buttons[nIndex].style : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= m_buttons.GetSize()) return;
  m_buttons[nIndex].style = nStyle;
  if (m_hWnd) Invalidate();
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  if (nIndex < 0 || nIndex >= m_buttons.GetSize()) {
    nID = nStyle = 0;
    iImage = -1;
    return;
  }
  nID = m_buttons[nIndex].id;
  nStyle = m_buttons[nIndex].style;
  iImage = m_buttons[nIndex].image;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  if (nIndex < 0 || nIndex >= m_buttons.GetSize()) return;
  m_buttons[nIndex].id = nID;
  m_buttons[nIndex].style = nStyle;
  m_buttons[nIndex].image = iImage;
  if (m_hWnd) Invalidate();
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText) {
  if (nIndex < 0 || nIndex >= m_buttons.GetSize()) return FALSE;
  // A null pointer clears the text.
  m_buttons[nIndex].text = lpszText ? lpszText : "";
  if (m_hWnd) Invalidate();
  return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_buttons.GetSize()) ? m_buttons[nIndex].text : CString();
}

// Adds up the same widths that Layout hands out, plus margins and frame. Keep the two in step, or
// the last buttons are cut off. Two 24 pixel buttons and a separator with margins of 4 need 64.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  const RECT nc = BorderWidths(m_dwStyle);
  int along = m_cxLeftBorder + m_cxRightBorder;
  for (int i = 0; i < m_buttons.GetSize(); ++i) {
    const Button& b = m_buttons[i];
    if (!(b.style & TBBS_HIDDEN)) along += (b.style & TBBS_SEPARATOR) ? kSeparator : m_sizeButton.cx;
  }
  // A height given through SetHeight is the full window height, frame included, and replaces the
  // computed one.
  const int across = m_cyHeight > 0 ? m_cyHeight
                                     : m_sizeButton.cy + m_cyTopBorder + m_cyBottomBorder + nc.top + nc.bottom;
  if (bHorz) return CSize(bStretch ? 32767 : along + nc.left + nc.right, across);
  return CSize(m_sizeButton.cx + m_cxLeftBorder + m_cxRightBorder + nc.left + nc.right, bStretch ? 32767 : along);
}

// Index of the button that can be clicked at pt, or -1. PtInRect leaves out the right and bottom
// edges, so neighbours that touch cannot both match.
int CToolBar::ButtonAt(CPoint pt) const {
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  for (int i = 0; i < rects.GetSize(); ++i) {
    const Button& b = m_buttons[i];
    if ((b.style & (TBBS_SEPARATOR | TBBS_DISABLED | TBBS_HIDDEN)) == 0 && rects[i].PtInRect(pt)) return i;
  }
  return -1;
}

void CToolBar::DoPaint(CDC* pDC) {
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  const bool flat = (GetStyle() & TBSTYLE_FLAT) != 0;
  pDC->SetBkMode(TRANSPARENT);
  for (int i = 0; i < rects.GetSize(); ++i) {
    const Button& b = m_buttons[i];
    CRect r = rects[i];
    // Hidden buttons have empty rectangles and drop out here.
    if (r.IsRectEmpty()) continue;
    if (b.style & TBBS_SEPARATOR) {
      const int x = r.left + r.Width() / 2 - 1;
      Line(pDC, x, r.top + 1, 1, r.Height() - 2, COLOR_BTNSHADOW);
      Line(pDC, x + 1, r.top + 1, 1, r.Height() - 2, COLOR_BTNHIGHLIGHT);
      continue;
    }
    // A button looks sunken while the mouse holds it or while its own style says so.
    const bool down = i == m_nPressed || (b.style & (TBBS_CHECKED | TBBS_PRESSED));
    if (down) pDC->DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT);
    else if (!flat) pDC->DrawEdge(&r, EDGE_RAISED, BF_RECT);
    // Centres the image and moves it a pixel right and down when sunken. A 16 pixel image in a 24
    // pixel button starts at 4, or at 5 when down.
    CPoint at(r.left + (r.Width() - m_sizeImage.cx) / 2 + (down ? 1 : 0),
              r.top + (r.Height() - m_sizeImage.cy) / 2 + (down ? 1 : 0));
    if (m_pImageList && m_pImageList->GetSafeHandle() && b.image >= 0)
      m_pImageList->Draw(pDC, b.image, at, ILD_TRANSPARENT);
    if (!b.text.IsEmpty()) {
      CRect t = r;
      t.DeflateRect(2, 2);
      if (down) t.OffsetRect(1, 1);
      pDC->SetTextColor(::GetSysColor((b.style & TBBS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      pDC->DrawText(b.text, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
  }
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
  const int i = ButtonAt(point);
  if (i < 0) return;
  m_nPressed = i;
  // With the capture, the button-up message arrives even if the mouse has left the bar; otherwise
  // m_nPressed would stay set.
  SetCapture();
  CRect r;
  GetItemRect(i, &r);
  InvalidateRect(&r);
}

// Ends a press and sends the command if the mouse is still over the same button. Releasing
// elsewhere cancels it.
void CToolBar::OnLButtonUp(UINT, CPoint point) {
  const int i = m_nPressed;
  if (i < 0) return;
  // Reset before the capture goes, with the index kept in i, so the button is no longer marked as
  // pressed during the messages that follow.
  m_nPressed = -1;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  CRect r;
  GetItemRect(i, &r);
  InvalidateRect(&r);
  if (!r.PtInRect(point) || i >= m_buttons.GetSize()) return;
  // Toggled before the command is sent, so the owner's handler reads the new state.
  if (m_buttons[i].style & TBBS_CHECKBOX) m_buttons[i].style ^= TBBS_CHECKED;
  // Copied out first because the handler may replace the buttons. Nothing in the bar is touched
  // after SendMessage.
  const UINT id = m_buttons[i].id;
  CWnd* owner = GetOwner();
  if (owner && owner->m_hWnd)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CToolBar::OnCancelMode() {
  if (m_nPressed >= 0) {
    m_nPressed = -1;
    Invalidate();
  }
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// ---- CStatusBar ----

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_MESSAGE(WM_SETTEXT, &CStatusBar::OnSetText)
  ON_MESSAGE(WM_GETTEXT, &CStatusBar::OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, &CStatusBar::OnGetTextLength)
  ON_MESSAGE(WM_SETFONT, &CStatusBar::OnSetFont)
  ON_MESSAGE(WM_GETFONT, &CStatusBar::OnGetFont)
END_MESSAGE_MAP()

CStatusBar::CStatusBar() {
  m_cxLeftBorder = 2;
  m_cxRightBorder = 2;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 1;
}
CStatusBar::~CStatusBar() { DestroyWindow(); }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  if (!pParentWnd || !pParentWnd->m_hWnd) return FALSE;
  DWORD ws = 0;
  SplitStyle(dwStyle, &ws);
  ws |= WS_CHILD | (dwCtrlStyle & 0xFFFF);
  return CWnd::CreateEx(0, BarClass(), nullptr, ws, 0, 0, 0, 0, pParentWnd->m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

HFONT CStatusBar::DrawFont() const { return mfc::ctl::DrawFont(m_hFont); }

// Replaces all panes. One missing string makes the result FALSE, but the other panes are still set
// up. Each pane starts as wide as its own indicator text in the current font.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  m_panes.RemoveAll();
  BOOL ok = TRUE;
  for (int i = 0; i < nIDCount; ++i) {
    Pane p{};
    p.id = lpIDArray[i];
    p.style = SBPS_NORMAL;
    if (p.id != ID_SEPARATOR && !p.text.LoadString(p.id)) ok = FALSE;  // the pane stays, empty
    p.cx = mfc::ctl::list::TextWidth(DrawFont(), p.text.str());
    m_panes.Add(p);
  }
  // The first pane takes the leftover width, which makes it the natural place for messages;
  // WM_SETTEXT writes to it as well.
  if (m_panes.GetSize() > 0) m_panes[0].style |= SBPS_STRETCH;
  m_nCount = static_cast<int>(m_panes.GetSize());
  if (m_hWnd) Invalidate();
  return ok;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < m_panes.GetSize(); ++i)
    if (m_panes[i].id == nIDFind) return i;
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_panes.GetSize()) ? m_panes[nIndex].id : 0;
}

BOOL CStatusBar::IsPaneShown(int) const { return TRUE; }

// Two passes: the first adds up gaps and fixed panes, the second places them. With an inside width
// of 300, a gap of 2 and panes stretch, 40 and 30, fixed is 2 + 46 + 2 + 36 = 86, so the first
// pane gets 214.
void CStatusBar::Layout(CArray<CRect, const CRect&>& rects) const {
  rects.RemoveAll();
  CRect inside;
  if (m_hWnd) GetClientRect(&inside);
  CalcInsideRect(inside, TRUE);
  const int n = static_cast<int>(m_panes.GetSize());
  int fixed = 0, stretch = 0, shown = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsPaneShown(i)) continue;
    // A gap goes before each pane but the first, so n panes have n - 1 gaps.
    if (shown++) fixed += m_cxDefaultGap;
    if (m_panes[i].style & SBPS_STRETCH) ++stretch;
    else fixed += m_panes[i].cx + 2 * kPaneInset;
  }
  // The stretching panes share what the others leave (at least their text).
  int room = std::max(0, inside.Width() - fixed);
  int x = inside.left;
  for (int i = 0; i < n; ++i) {
    if (!IsPaneShown(i)) {
      rects.Add(CRect(0, 0, 0, 0));
      continue;
    }
    int w = m_panes[i].cx + 2 * kPaneInset;
    if (m_panes[i].style & SBPS_STRETCH) {
      // Dividing what remains by the panes still to come uses up the rounding rest: 101 pixels for
      // two panes become 50 and 51. A stretching pane's own cx plays no part, and with no room
      // left it gets width 0.
      const int share = stretch ? room / stretch : 0;
      w = share;
      room -= share;
      --stretch;
    }
    rects.Add(CRect(x, inside.top, x + w, inside.bottom));
    x += w + m_cxDefaultGap;
  }
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  *lpRect = (nIndex >= 0 && nIndex < rects.GetSize()) ? RECT(rects[nIndex]) : RECT{0, 0, 0, 0};
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_panes.GetSize()) ? m_panes[nIndex].text : CString();
}
void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= m_panes.GetSize()) return FALSE;
  const CString text(lpszNewText ? lpszNewText : "");
  // Unchanged text causes no repaint, so callers may set it often without flicker.
  if (m_panes[nIndex].text == text) return TRUE;
  // The width is not measured again; text too long for the pane ends in an ellipsis.
  m_panes[nIndex].text = text;
  if (bUpdate && m_hWnd) {
    CRect r;
    GetItemRect(nIndex, &r);
    InvalidateRect(&r);
  }
  return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || nIndex >= m_panes.GetSize()) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  nID = m_panes[nIndex].id;
  nStyle = m_panes[nIndex].style;
  cxWidth = m_panes[nIndex].cx;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= m_panes.GetSize()) return;
  m_panes[nIndex].id = nID;
  m_panes[nIndex].style = nStyle;
  // Even at 0 the pane keeps its insets, so a fixed pane is at least 6 pixels wide.
  m_panes[nIndex].cx = std::max(0, cxWidth);
  if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_panes.GetSize()) ? m_panes[nIndex].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= m_panes.GetSize()) return;
  m_panes[nIndex].style = nStyle;
  if (m_hWnd) Invalidate();
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  const RECT nc = BorderWidths(m_dwStyle);
  // Font height plus 2 pixels above and below the text, the margins and the frame. A 13 pixel font
  // with the default margins 2 and 1 and no borders gives 20.
  const int h = mfc::ctl::FontHeight(DrawFont()) + 2 * 2 + m_cyTopBorder + m_cyBottomBorder + nc.top + nc.bottom;
  int w = m_cxLeftBorder + m_cxRightBorder + nc.left + nc.right;
  for (int i = 0; i < m_panes.GetSize(); ++i)
    if (IsPaneShown(i)) w += m_panes[i].cx + 2 * kPaneInset + (i ? m_cxDefaultGap : 0);
  if (bHorz) return CSize(bStretch ? 32767 : w, h);
  return CSize(w, bStretch ? 32767 : h);
}

void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::DoPaint(CDC* pDC) {
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  CFont* old = pDC->SelectObject(CFont::FromHandle(DrawFont()));
  pDC->SetBkMode(TRANSPARENT);
  // Panes squeezed to nothing are skipped, edge included.
  for (int i = 0; i < rects.GetSize(); ++i)
    if (!rects[i].IsRectEmpty()) DrawPaneEntry(pDC, i, rects[i]);
  if (old) pDC->SelectObject(old);
}

void CStatusBar::DrawPaneEntry(CDC* pDC, int nIndex, CRect rcItem) {
  const UINT style = m_panes[nIndex].style;
  DrawPaneEdge(pDC, rcItem, style);
  // A disabled pane keeps its edge but loses its text, since bText is then false.
  DrawPaneContent(pDC, nIndex, rcItem, !(style & SBPS_DISABLED), ::GetSysColor(COLOR_BTNTEXT), DT_LEFT);
}

void CStatusBar::DrawPaneEdge(CDC* pDC, CRect rcItem, UINT nStyle) {
  if (nStyle & SBPS_POPOUT) pDC->DrawEdge(&rcItem, BDR_RAISEDINNER, BF_RECT);
  else if (!(nStyle & SBPS_NOBORDERS)) pDC->DrawEdge(&rcItem, BDR_SUNKENOUTER, BF_RECT);
}

void CStatusBar::DrawPaneContent(CDC* pDC, int nIndex, const CRect& rcItem, BOOL bText, COLORREF clrText,
                                 UINT nAlign) {
  const Pane& p = m_panes[nIndex];
  // Tested before bText, so an owner-drawn pane is drawn even when disabled.
  if (p.style & SBPS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(nIndex);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = m_hWnd;
    dis.hDC = pDC->GetSafeHdc();
    dis.rcItem = rcItem;
    // Points into the pane's own string, so it is good only until that text changes.
    dis.itemData = reinterpret_cast<ULONG_PTR>(static_cast<LPCTSTR>(p.text));
    DrawItem(&dis);
    return;
  }
  if (p.text.IsEmpty() || !bText) return;
  CRect t = rcItem;
  t.DeflateRect(kPaneInset, 1);
  pDC->SetTextColor(clrText);
  pDC->DrawText(p.text, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | nAlign);
}

// Window text stands for pane 0. Without panes there is nowhere to store it, and the message
// reports failure.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  if (m_panes.GetSize() == 0) return FALSE;
  return SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam), TRUE);
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  auto* buf = reinterpret_cast<char*>(lParam);
  const CString t = GetPaneText(0);
  return mfc::ctl::list::CopyText(t.str(), buf, static_cast<int>(wParam));
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }

// Stores the handle without taking ownership; WM_GETFONT returns the same one.
LRESULT CStatusBar::OnSetFont(WPARAM wParam, LPARAM lParam) {
  m_hFont = reinterpret_cast<HFONT>(wParam);
  // Panes with an id are measured again, which overrides a width set by SetPaneInfo. ID_SEPARATOR
  // panes keep theirs.
  for (int i = 0; i < m_panes.GetSize(); ++i)
    if (m_panes[i].id != ID_SEPARATOR) m_panes[i].cx = mfc::ctl::list::TextWidth(DrawFont(), m_panes[i].text.str());
  if (LOWORD(static_cast<DWORD_PTR>(lParam)) && m_hWnd) Invalidate();
  return 0;
}

LRESULT CStatusBar::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFont); }

// ---- CDialogBar ----

CDialogBar::CDialogBar() {
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = m_cyBottomBorder = 0;
}
CDialogBar::~CDialogBar() { DestroyWindow(); }

// Builds the bar from a dialog template through the installed creator, which has to attach a
// window to this object. It fails without a creator, without a parent window, or if the bar
// already has a window.
BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
  mfc::DialogTemplateCreator creator = mfc::GetDialogTemplateCreator();
  if (!creator || !pParentWnd || !pParentWnd->m_hWnd || m_hWnd) return FALSE;
  DWORD ws = 0;
  // The border bits must be in place before the creator runs; of the window style bits only the
  // two clipping ones are used afterwards.
  SplitStyle(nStyle, &ws);
  if (!creator(this, lpszTemplateName, pParentWnd) || !m_hWnd) return FALSE;
  SetDlgCtrlID(static_cast<int>(nID));
  if (ws & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) ModifyStyle(0, ws & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  // The frame takes the bar's borders; the bar keeps the template's size.
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // SWP_NOSIZE left the outer size alone, so this is the template's size, with the borders taken
  // from its client area.
  CRect r;
  GetWindowRect(&r);
  m_sizeDefault = r.Size();
  return TRUE;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
  return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

// Answers from the size saved in Create, not from the current window, which the last layout may
// have stretched or clipped. A 300 by 40 template stretched horizontally asks for 32767 by 40.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  if (bStretch) return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
  return m_sizeDefault;
}
