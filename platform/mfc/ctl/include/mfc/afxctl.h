// All standard controls of the desktop core in one include: the Win32 side
// (afxctl_win.h), what control writers share (afxctl_base.h), Edit, ComboBox,
// Button and Static, ScrollBar, up-down and tooltip, and the list view, header,
// tree view and control bars when they are built.
#pragma once
#include "mfc/afxctl_win.h"
#include "mfc/afxctl_base.h"
#include "mfc/afxctl_edit.h"
#include "mfc/afxctl_combo.h"
#include "mfc/afxctl_button.h"
#include "mfc/afxctl_scroll.h"
#if __has_include("mfc/afxctl_listview.h")
#include "mfc/afxctl_listview.h"
#endif
#if __has_include("mfc/afxctl_treeview.h")
#include "mfc/afxctl_treeview.h"
#endif
#if __has_include("mfc/afxctl_bars.h")
#include "mfc/afxctl_bars.h"
#endif
