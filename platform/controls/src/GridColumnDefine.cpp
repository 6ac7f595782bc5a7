/*
 * Gets a column's title by passing its m_nID to LoadStr.
 */
#include "controls/GridColumnDefine.h"

#include "common/CommUtil.h"

CString CGridColumnDefine::GetTitle() const { return LoadStr(m_nID); }
