#include "ZelvaneDlg.h"

#include <cstring>

#include "mfc/resource.h"

IMPLEMENT_DYNAMIC(CZelvaneDlg, CDialog)

BEGIN_MESSAGE_MAP(CZelvaneDlg, CDialog)
END_MESSAGE_MAP()

namespace {
const char kTemplate[] =
    "DIALOG 0, 0, 960, 600\n"
    "STYLE DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX\n"
    "CAPTION \"Zelvane 交易终端\"\n"
    "FONT 9, \"宋体\"\n"
    "UNITS PIXELS\n"
    "BEGIN\n"
    "  LTEXT \"已登录\", -1, 20, 20, 400, 20\n"
    "END\n";
}  // namespace

CZelvaneDlg::CZelvaneDlg(CDurozEvovarScenario* pScenario, CWnd* pParent)
    : CDialog(IDD_ZELVANE_MAIN, pParent), m_pScenario(pScenario) {
  if (::FindResource(nullptr, MAKEINTRESOURCE(IDD_ZELVANE_MAIN), RT_DIALOG) == nullptr)
    mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(IDD_ZELVANE_MAIN), kTemplate,
                     static_cast<DWORD>(std::strlen(kTemplate)));
}

CZelvaneDlg::~CZelvaneDlg() = default;

BOOL CZelvaneDlg::OnInitDialog() { return CDialog::OnInitDialog(); }
