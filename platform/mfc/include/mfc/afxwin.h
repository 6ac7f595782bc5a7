// The whole desktop core in one include: the Win32 value types and system
// services, drawing, windows and messages, the framework classes (the test
// driver, mfc/testing.h, is included on its own).
#pragma once
#include "mfc/wintypes.h"
#include "mfc/winbase.h"
#include "mfc/afxstr.h"
#include "mfc/afxcoll.h"
#include "mfc/afxtempl.h"
#include "mfc/afxobj.h"
#include "mfc/afxfile.h"
#include "mfc/profile.h"
#include "mfc/resource.h"
#include "mfc/surface.h"
#include "mfc/wingdi.h"
#include "mfc/afxgdi.h"
#include "mfc/font.h"
#include "mfc/icon.h"
#include "mfc/png.h"
#include "mfc/winuser.h"
#include "mfc/afxmsg.h"
#include "mfc/afxwnd.h"
#include "mfc/afxapp.h"
