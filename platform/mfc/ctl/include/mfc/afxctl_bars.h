// Control bars: CControlBar with its bar styles and borders, CToolBar,
// CStatusBar with panes and CDialogBar made from a dialog template, laid out
// by CWnd::RepositionBars.
//
// Layout: RepositionBars sends WM_SIZEPARENT with an AFX_SIZEPARENTPARAMS to
// every child whose id is in its range. A visible bar aligned to a side
// (CBRS_ALIGN_TOP, _BOTTOM, _LEFT, _RIGHT) takes its CalcFixedLayout size
// from that side of the remaining rectangle, shrinks the rectangle and adds
// its size to sizeTotal; in a query (no deferred moves) nothing moves. The
// window with the remaining-space id (AFX_IDW_PANE_FIRST, 0xE900) gets what
// is left. Hidden bars and bars without an alignment take nothing.
//
// The bar style is the low word of the style given to Create (plus
// CBRS_GRIPPER); the window style keeps the rest. The CBRS_BORDER_* sides
// are the bar's non-client frame: a shadow line each, with CBRS_BORDER_3D a
// shadow and a highlight line (DrawBorders paints them and shrinks the
// rectangle by what it painted). Commands and notifications of a bar's
// children that its own map does not take go to its owner.
#pragma once
#include "mfc/afxwin.h"

class CFrameWnd;

// ---- bar styles ----
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
                CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000, CBRS_BORDER_LEFT = 0x0100,
                CBRS_BORDER_TOP = 0x0200, CBRS_BORDER_RIGHT = 0x0400, CBRS_BORDER_BOTTOM = 0x0800,
                CBRS_BORDER_ANY = 0x0F00, CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0020,
                CBRS_FLOAT_MULTI = 0x0040, CBRS_BORDER_3D = 0x0080, CBRS_HIDE_INPLACE = 0x0008,
                CBRS_SIZE_DYNAMIC = 0x0004, CBRS_SIZE_FIXED = 0x0002, CBRS_FLOATING = 0x0001,
                CBRS_GRIPPER = 0x00400000, CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
                CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
                CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT, CBRS_ALL = 0x0040FFFF,
                CBRS_NOALIGN = 0x00000000, CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
                CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM, CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
                CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// ---- the framework's window ids ----
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800, AFX_IDW_CONTROLBAR_LAST = 0xE8FF, AFX_IDW_TOOLBAR = 0xE800,
               AFX_IDW_STATUS_BAR = 0xE801, AFX_IDW_PREVIEW_BAR = 0xE802, AFX_IDW_RESIZE_BAR = 0xE803,
               AFX_IDW_REBAR = 0xE804, AFX_IDW_DIALOGBAR = 0xE805, AFX_IDW_PANE_FIRST = 0xE900,
               AFX_IDW_PANE_LAST = 0xE9FF;
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_INDICATOR_EXT = 0xE700, ID_INDICATOR_CAPS = 0xE701, ID_INDICATOR_NUM = 0xE702,
               ID_INDICATOR_SCRL = 0xE703, ID_INDICATOR_OVR = 0xE704, ID_INDICATOR_REC = 0xE705;

// ---- status bar panes ----
constexpr UINT SBT_OWNERDRAW = 0x1000, SBT_NOBORDERS = 0x0100, SBT_POPOUT = 0x0200;
constexpr UINT SBPS_NORMAL = 0x0000, SBPS_NOBORDERS = SBT_NOBORDERS, SBPS_POPOUT = SBT_POPOUT,
               SBPS_OWNERDRAW = SBT_OWNERDRAW, SBPS_DISABLED = 0x04000000, SBPS_STRETCH = 0x08000000;

// ---- tool bar buttons ----
constexpr UINT TBBS_BUTTON = 0x0000, TBBS_SEPARATOR = 0x0001, TBBS_CHECKBOX = 0x0002, TBBS_GROUP = 0x0004,
               TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX, TBBS_CHECKED = 0x00010000,
               TBBS_PRESSED = 0x00020000, TBBS_DISABLED = 0x00040000, TBBS_INDETERMINATE = 0x00080000,
               TBBS_HIDDEN = 0x00100000;
constexpr DWORD TBSTYLE_FLAT = 0x0800, TBSTYLE_TRANSPARENT = 0x8000, TBSTYLE_LIST = 0x1000;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar();
  ~CControlBar() override;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle);
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }
  void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
  void SetBorders(LPCRECT lpRect) { SetBorders(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  CRect GetBorders() const { return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder); }
  int GetCount() const { return m_nCount; }
  BOOL IsVisible() const;
  BOOL IsFloating() const { return FALSE; }

  // The size the bar wants (its window, frame included): with bStretch the
  // full length of its side (32767), otherwise its own; bHorz for a bar
  // along the top or bottom.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
  // The client rectangle without the inner margins (m_cx/cy*Border).
  virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
  // Paints the client area (after the class background was erased).
  virtual void DoPaint(CDC* pDC);
  // Paints the CBRS_BORDER_* sides of the bar style into rect and shrinks it.
  virtual void DrawBorders(CDC* pDC, CRect& rect);
  virtual void DrawGripper(CDC* pDC, const CRect& rect);
  // The bar's non-client frame (borders and, with CBRS_GRIPPER, the gripper)
  // through a window DC.
  void EraseNonClient();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // The widths the frame of a bar style takes (left, top, right, bottom in
  // a RECT): the CBRS_BORDER_* sides and the gripper.
  static RECT BorderWidths(DWORD dwBarStyle);

  int m_cxLeftBorder = 6, m_cxRightBorder = 6, m_cyTopBorder = 2, m_cyBottomBorder = 2;
  int m_cxDefaultGap = 2;
  int m_nCount = 0;
  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  BOOL m_bAutoDelete = FALSE;

 protected:
  // Takes the bar style (CBRS_ALL) out of a Create style; the rest is the
  // window style.
  void SplitStyle(DWORD dwStyle, DWORD* windowStyle);

  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                UINT nID = AFX_IDW_TOOLBAR);

  // Button and image sizes (23 by 22 and 16 by 15 by default).
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // The bar's height, frame included (0: from the buttons).
  void SetHeight(int cyHeight);
  // Buttons with these command ids (ID_SEPARATOR makes a separator); null
  // ids leave nIDCount buttons with id 0. Images are numbered in order.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
  CString GetButtonText(int nIndex) const;
  // Images drawn on the buttons (lent; null for none).
  void SetImageList(CImageList* pImageList) {
    m_pImageList = pImageList;
    if (m_hWnd) Invalidate();
  }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void DoPaint(CDC* pDC) override;

 protected:
  struct Button {
    UINT id;
    UINT style;
    int image;
    CString text;
  };
  CArray<Button, const Button&> m_buttons;
  CSize m_sizeButton{23, 22};
  CSize m_sizeImage{16, 15};
  int m_cyHeight = 0;
  int m_nPressed = -1;
  CImageList* m_pImageList = nullptr;
  void Layout(CArray<CRect, const CRect&>& rects) const;
  int ButtonAt(CPoint pt) const;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  DECLARE_MESSAGE_MAP()
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);

  // One pane per id; a pane's text is the string of its id (none for
  // ID_SEPARATOR) and its width that text's width in the bar's font. The
  // first pane stretches over the room the others leave. FALSE when a
  // string is missing (its pane stays, empty).
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const;
  BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);

  // The own length and the pane rectangles count the shown panes only.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void DoPaint(CDC* pDC) override;
  // SBPS_OWNERDRAW panes (itemID the pane, itemData its text).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // One shown pane's edge and content, in the bar's font on a transparent
  // background.
  virtual void DrawPaneEntry(CDC* pDC, int nIndex, CRect rcItem);

 protected:
  struct Pane {
    UINT id;
    UINT style;
    int cx;
    CString text;
  };
  CArray<Pane, const Pane&> m_panes;
  HFONT m_hFont = nullptr;
  HFONT DrawFont() const;
  // A hidden pane takes no room and gets an empty rectangle (all are shown
  // here).
  virtual BOOL IsPaneShown(int nIndex) const;
  void Layout(CArray<CRect, const CRect&>& rects) const;
  // The edge for a pane's style: SBPS_POPOUT raised, else sunken unless
  // SBPS_NOBORDERS.
  static void DrawPaneEdge(CDC* pDC, CRect rcItem, UINT nStyle);
  // The owner's drawing of an SBPS_OWNERDRAW pane, else (with bText) the
  // pane's text inset, in clrText with the DT_ alignment nAlign.
  void DrawPaneContent(CDC* pDC, int nIndex, const CRect& rcItem, BOOL bText, COLORREF clrText, UINT nAlign);

  // WM_SETTEXT and WM_GETTEXT are the first pane's text.
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  CDialogBar();
  ~CDialogBar() override;

  // The bar's window is the dialog template's, a child of the parent with
  // id nID; nStyle's low word is the bar style. The bar keeps the
  // template's size and is shown.
  virtual BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
  virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  CSize m_sizeDefault;
};

namespace mfc {
// Makes wnd's window from the dialog template named templateName (along the
// resource search order) as a child of parent: the template's style with
// WS_CHILD instead of WS_POPUP and without a caption or sizing frame, its
// controls made and its font set as a dialog does, wnd attached to it from
// its first message. FALSE when there is no such template. The dialog layer
// installs the creator; without one a dialog bar cannot be made.
using DialogTemplateCreator = BOOL (*)(CWnd* wnd, LPCTSTR templateName, CWnd* parent);
DialogTemplateCreator SetDialogTemplateCreator(DialogTemplateCreator creator);
DialogTemplateCreator GetDialogTemplateCreator();
}  // namespace mfc
