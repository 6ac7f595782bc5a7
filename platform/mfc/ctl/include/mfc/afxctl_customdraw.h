// Custom draw: the NM_CUSTOMDRAW records and codes that the list view, its
// header and the tree view send their parent while they paint, so that the
// parent (or, by reflection, the control's own framework object) can change
// colours and fonts or draw items itself.
//
// Stages: CDDS_PREPAINT once per paint; when the answer holds
// CDRF_NOTIFYITEMDRAW, CDDS_ITEMPREPAINT per item (and, for the list view
// when the item's answer holds CDRF_NOTIFYSUBITEMDRAW, CDDS_ITEMPREPAINT |
// CDDS_SUBITEM per column); CDRF_NOTIFYPOSTPAINT asks for the matching
// post-paint stage; CDRF_SKIPDEFAULT leaves that stage's drawing to the
// parent; CDRF_NEWFONT keeps the font the parent selected into the DC.
#pragma once
#include "mfc/winuser.h"

constexpr DWORD CDDS_PREPAINT = 0x00000001, CDDS_POSTPAINT = 0x00000002, CDDS_PREERASE = 0x00000003,
                CDDS_POSTERASE = 0x00000004, CDDS_ITEM = 0x00010000,
                CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT, CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT,
                CDDS_ITEMPREERASE = CDDS_ITEM | CDDS_PREERASE, CDDS_ITEMPOSTERASE = CDDS_ITEM | CDDS_POSTERASE,
                CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000, CDRF_NEWFONT = 0x00000002, CDRF_SKIPDEFAULT = 0x00000004,
                  CDRF_DOERASE = 0x00000008, CDRF_SKIPPOSTPAINT = 0x00000100, CDRF_NOTIFYPOSTPAINT = 0x00000010,
                  CDRF_NOTIFYITEMDRAW = 0x00000020, CDRF_NOTIFYSUBITEMDRAW = 0x00000020,
                  CDRF_NOTIFYPOSTERASE = 0x00000040;
constexpr UINT CDIS_SELECTED = 0x0001, CDIS_GRAYED = 0x0002, CDIS_DISABLED = 0x0004, CDIS_CHECKED = 0x0008,
               CDIS_FOCUS = 0x0010, CDIS_DEFAULT = 0x0020, CDIS_HOT = 0x0040, CDIS_MARKED = 0x0080,
               CDIS_INDETERMINATE = 0x0100, CDIS_SHOWKEYBOARDCUES = 0x0200;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // the item's index (list view, header) or handle (tree view)
  UINT uItemState;       // CDIS_*
  LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;
