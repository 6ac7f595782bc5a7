// Resize support: controls of a window keep their place as it is resized.
// Each control is anchored by its top-left and bottom-right corners; an
// anchor (x, y) in 0..1 says which share of the window's growth the corner
// follows (0, 0 stays with the top-left corner, 1, 1 moves with the
// bottom-right). The window's size at Init is its minimum tracking size
// (unless xtpResizeNoMinsize) and the base of every control's rectangle.
// A window with WS_THICKFRAME shows a size grip in the bottom-right corner
// of its client area, hit-tested as HTBOTTOMRIGHT, unless
// xtpResizeNoSizeIcon (and not while maximised or minimised).
#pragma once
#include <vector>

#include "mfc/afxwin.h"

struct XTP_RESIZEPOINT {
  float x;
  float y;
};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPLEFT{0.f, 0.f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPCENTER{.5f, 0.f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_TOPRIGHT{1.f, 0.f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLELEFT{0.f, .5f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLECENTER{.5f, .5f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_MIDDLERIGHT{1.f, .5f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMLEFT{0.f, 1.f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMCENTER{.5f, 1.f};
inline constexpr XTP_RESIZEPOINT XTP_ANCHOR_BOTTOMRIGHT{1.f, 1.f};

enum XTPResizeFlags : UINT {
  xtpResizeNoSizeIcon = 0x01,    // no size grip
  xtpResizeNoHorizontal = 0x02,  // the width stays
  xtpResizeNoVertical = 0x04,    // the height stays
  xtpResizeNoMinsize = 0x08,     // no minimum tracking size
  xtpResizeNoClipChildren = 0x10,
};

class CXTPResize {
 public:
  explicit CXTPResize(CWnd* pWnd = nullptr, UINT nFlags = 0);
  virtual ~CXTPResize() = default;

  void SetResizeWnd(CWnd* pWnd) { m_pResizeWnd = pWnd; }
  CWnd* GetResizeWnd() const { return m_pResizeWnd; }

  // Anchors a child (by id, or by window); FALSE when there is no such
  // child. A control anchored again takes the new anchors.
  BOOL SetResize(int nID, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight);
  BOOL SetResize(CWnd* pWnd, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight);
  BOOL SetResize(HWND hWnd, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight);
  BOOL RemoveResize(int nID);
  void RemoveAllControls() { m_items.clear(); }

  void SetFlag(UINT nFlags) { m_nFlags |= nFlags; }
  void ClearFlag(UINT nFlags) { m_nFlags &= ~nFlags; }
  BOOL HasFlag(UINT nFlag) const { return (m_nFlags & nFlag) != 0; }
  void SetMinSize(CSize sz) { m_szMin = sz; }
  void SetMaxSize(CSize sz) { m_szMax = sz; }
  CSize GetMinSize() const { return m_szMin; }

  // Takes the window's present client size as the base of the layout.
  void Init();
  // Moves every anchored control for the present client size.
  void Size();
  void GetMinMaxInfo(MINMAXINFO* pMMI) const;

  // The grip square (client coordinates); empty when hidden or maximised.
  CRect GetSizeGripRect() const;
  BOOL IsSizeGripShown() const;
  void ShowSizeGrip(BOOL bShow);
  // Paints the classic grip (skins paint their own).
  void DrawSizeGrip(CDC* pDC) const;

 protected:
  struct Item {
    HWND hwnd;
    XTP_RESIZEPOINT tl, br;
    CRect base;  // client coordinates of the parent at the base size
    CSize baseClient;
  };
  CWnd* m_pResizeWnd;
  UINT m_nFlags;
  CSize m_szMin{0, 0};
  CSize m_szMax{0, 0};
  CSize m_szInit{0, 0};  // client size at Init
  BOOL m_bInit = FALSE;
  std::vector<Item> m_items;
};
