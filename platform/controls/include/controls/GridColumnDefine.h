// One column of an action grid, known by the string id of its title: the
// title is that string of the resource module, read when asked.
#pragma once
#include "mfc/afxwin.h"

class CGridColumnDefine {
 public:
  // nID: the title's string id (also the column's identity); bVisible: the
  // column shows (a hidden column keeps its place with width 0); nWidth:
  // its width in pixels; nFormat: the DT_* format of its title.
  CGridColumnDefine(UINT nID, bool bVisible, int nWidth, int nFormat)
      : m_nID(nID), m_bVisible(bVisible), m_nWidth(nWidth), m_nFormat(nFormat) {}
  virtual ~CGridColumnDefine() = default;

  UINT GetID() const { return m_nID; }
  // String m_nID of the resources ("" when no module has it).
  CString GetTitle() const;
  bool IsVisible() const { return m_bVisible; }
  int GetWidth() const { return m_nWidth; }
  int GetFormat() const { return m_nFormat; }
  // The width the grid gives the column: 0 while hidden.
  int GetShownWidth() const { return m_bVisible ? m_nWidth : 0; }

  UINT m_nID;
  bool m_bVisible;
  int m_nWidth;
  int m_nFormat;
};
