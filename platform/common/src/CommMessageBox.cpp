/*
 * Shows a message box drawn in the program's own colours, built on an empty dialog template. The
 * constructor turns the MB_ flags into a list of button ids, and that list then drives the layout,
 * the default button and the answers the box accepts. OnInitDialog measures the prompt, sizes the
 * window, creates the buttons and stores the rectangles that OnPaint later draws into. Button
 * clicks, Enter and Escape meet in OnCommand, which ends the dialog with the chosen id as its
 * result.
 */
#include "common/CommMessageBox.h"

#include <algorithm>
#include <cstring>

using namespace common;

namespace {

constexpr const char kTemplateName[] = "ZELV_COMMON_MESSAGEBOX";
constexpr const char kTemplate[] =
    "DIALOG 0, 0, 200, 80\n"
    "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "UNITS PIXELS\n"
    "BEGIN\n"
    "END\n";

// The empty box the layout fills, kept in a resource module of its own.
LPCTSTR BoxTemplate() {
  // The static is initialised once, so later boxes reuse the same resource. A failed attempt is
  // remembered too, and the function then keeps returning null.
  static const bool made = [] {
    HINSTANCE mod = mfc::CreateResourceModule("zelv_common_messagebox");
    return mfc::AddResource(mod, RT_DIALOG, kTemplateName, kTemplate, static_cast<DWORD>(std::strlen(kTemplate))) != 0;
  }();
  return made ? kTemplateName : nullptr;
}

struct ButtonSet {
  int ids[3];
  int count;
};
ButtonSet ButtonsOf(UINT type) {
  // The mask drops the icon and default-button bits: MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24
  // & 0x0F leaves 4, which is MB_YESNO.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    // MB_OK and unknown types end here, so the count is at least 1. OnInitDialog relies on that
    // when it indexes m_ids.
    default: return {{IDOK}, 1};
  }
}
const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "确定";
    case IDCANCEL: return "取消";
    case IDABORT: return "中止(&A)";
    case IDRETRY: return "重试(&R)";
    case IDIGNORE: return "忽略(&I)";
    case IDYES: return "是(&Y)";
    case IDNO: return "否(&N)";
    case IDTRYAGAIN: return "重试(&T)";
    case IDCONTINUE: return "继续(&C)";
    default: return "";
  }
}
// Null means no icon; OnInitDialog then reserves no width for one and OnPaint skips it.
LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// Hands owner drawing back to the box, which has the colours and fonts. The pointer is not owned;
// the box keeps its buttons in m_buttons.
class CBoxButton : public CButton {
 public:
  explicit CBoxButton(CCommMessageBox* box) : box_(box) {}
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override { box_->DrawButton(lpDrawItemStruct); }

 private:
  CCommMessageBox* box_;
};

constexpr int kMargin = 16, kButtonW = 80, kButtonH = 26, kButtonGap = 8, kIcon = 32, kMaxTextW = 420;

}  // namespace

IMPLEMENT_DYNAMIC(CCommMessageBox, CCommResizeDialog)

BEGIN_MESSAGE_MAP(CCommMessageBox, CCommResizeDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CCommMessageBox::CCommMessageBox(CColorFontSetting* pSetting, UINT nType, UINT nIDPrompt, LPCSTR lpszPrompt,
                                 CWnd* pParent)
    : CCommResizeDialog(BoxTemplate(), pSetting, pParent), m_nType(nType) {
  // A non-empty text wins over the string id. With neither, the prompt stays empty and takes no
  // room in the layout.
  if (lpszPrompt && *lpszPrompt)
    m_strPrompt = lpszPrompt;
  else if (nIDPrompt)
    m_strPrompt.LoadString(nIDPrompt);
  const ButtonSet set = ButtonsOf(nType);
  m_ids.assign(set.ids, set.ids + set.count);
}

CCommMessageBox::~CCommMessageBox() = default;

// Gives the answer for closing the box without a button: Cancel if there is such a button, OK for
// a plain MB_OK box. 0 means the user has to pick a button, as with MB_YESNO.
int CCommMessageBox::EscapeAnswer() const {
  if (std::find(m_ids.begin(), m_ids.end(), IDCANCEL) != m_ids.end()) return IDCANCEL;
  if ((m_nType & MB_TYPEMASK) == MB_OK) return IDOK;
  return 0;
}

BOOL CCommMessageBox::OnInitDialog() {
  CWinApp* app = AfxGetApp();
  SetWindowText(app && app->m_pszAppName ? app->m_pszAppName : "");
  // Without an escape answer the system menu goes, and the caption's close button with it.
  // SWP_FRAMECHANGED makes Windows work out the frame again after the style change.
  if (!EscapeAnswer()) ModifyStyle(WS_SYSMENU, 0, SWP_FRAMECHANGED);
  CCommResizeDialog::OnInitDialog();
  HideSizeGrip();

  // LoadIcon with a null instance returns a shared system icon, so it must not be destroyed.
  if (LPCSTR icon = IconOf(m_nType)) m_hIcon = ::LoadIcon(nullptr, icon);
  // OnPaint picks its font in the same way; a different choice there would no longer fit the size
  // measured here.
  CFont* font = SchemeFont(kFontNormal);
  if (!font) font = GetFont();
  // Measure the prompt.
  CRect text(0, 0, kMaxTextW, 0);
  {
    CClientDC dc(this);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    // DT_CALCRECT only measures and draws nothing. The other flags match those in OnPaint, so the
    // lines break at the same places.
    if (!m_strPrompt.IsEmpty())
      dc.DrawText(m_strPrompt, text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    else
      text.SetRect(0, 0, 0, 0);
    if (old) dc.SelectObject(old);
  }
  const int iconW = m_hIcon ? kIcon + 12 : 0;
  const int contentW = iconW + text.Width();
  const int contentH = std::max(m_hIcon ? kIcon : 0, static_cast<int>(text.Height()));
  const int n = static_cast<int>(m_ids.size());
  const int buttonsW = n * kButtonW + (n - 1) * kButtonGap;
  // With an icon, a prompt 100 wide and two buttons, contentW is 44 + 100 = 144 and buttonsW is 2
  // * 80 + 8 = 168, so W is 168 + 32 = 200.
  const int W = std::max({contentW, buttonsW, 160}) + 2 * kMargin;
  const int H = kMargin + contentH + kMargin + kButtonH + 12;
  // The lower of icon and text is centred against the taller one: beside text 48 high, the icon
  // starts at 16 + (48 - 32) / 2 = 24.
  m_rcIcon = CRect(kMargin, kMargin + (contentH - kIcon) / 2, kMargin + kIcon, kMargin + (contentH - kIcon) / 2 + kIcon);
  m_rcText = CRect(kMargin + iconW, kMargin + (contentH - text.Height()) / 2, kMargin + iconW + text.Width(),
                   kMargin + (contentH - text.Height()) / 2 + text.Height());
  CRect wr, cr;
  GetWindowRect(&wr);
  GetClientRect(&cr);
  // The window grows by what the client area lacks, so W and H hold for the client area whatever
  // the frame's thickness.
  SetWindowPos(nullptr, 0, 0, wr.Width() + W - cr.Width(), wr.Height() + H - cr.Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CWnd* owner = GetOwner();
  CenterWindow(owner);

  int x = (W - buttonsW) / 2;
  const int y = H - 12 - kButtonH;
  for (int id : m_ids) {
    // The button's control id is the answer itself, which is how OnCommand gets it. Moving the
    // object into m_buttons keeps it past this loop; destroying it would destroy its window.
    auto b = std::make_unique<CBoxButton>(this);
    b->Create(ButtonText(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(x, y, x + kButtonW, y + kButtonH),
              this, static_cast<UINT>(id));
    if (font) b->SetFont(font, FALSE);
    m_buttons.push_back(std::move(b));
    x += kButtonW + kButtonGap;
  }
  // MB_DEFBUTTON2 is 0x100, which gives index 1. The limit n - 1 keeps a flag such as
  // MB_DEFBUTTON4 (index 3) on the last button of a shorter row.
  const int def = std::min(static_cast<int>((m_nType & MB_DEFMASK) >> 8), n - 1);
  SetDefID(static_cast<UINT>(m_ids[static_cast<size_t>(def)]));
  GotoDlgCtrl(m_buttons[static_cast<size_t>(def)].get());
  ::MessageBeep(m_nType & MB_ICONMASK);
  return FALSE;  // the focus is on the default button
}

BOOL CCommMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED && std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) {
    EndDialog(id);
    return TRUE;
  }
  // Escape and the close button send IDCANCEL even if the box has no Cancel button. OnCancel then
  // asks EscapeAnswer, so an MB_OK box returns IDOK.
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  return CCommResizeDialog::OnCommand(wParam, lParam);
}

// Ends the box only if it has an OK button, so a caller asking yes or no does not get IDOK back.
void CCommMessageBox::OnOK() {
  if (std::find(m_ids.begin(), m_ids.end(), IDOK) != m_ids.end()) EndDialog(IDOK);
}

void CCommMessageBox::OnCancel() {
  // With a zero answer the box simply stays open.
  if (const int a = EscapeAnswer()) EndDialog(a);
}

void CCommMessageBox::OnPaint() {
  CPaintDC dc(this);
  if (m_hIcon) ::DrawIconEx(dc.GetSafeHdc(), m_rcIcon.left, m_rcIcon.top, m_hIcon, kIcon, kIcon, 0, nullptr, DI_NORMAL);
  if (m_strPrompt.IsEmpty()) return;
  CFont* font = SchemeFont(kFontNormal);
  if (!font) font = GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_pColorFontSetting ? m_pColorFontSetting->GetColor(kClrText) : ::GetSysColor(COLOR_WINDOWTEXT));
  CRect r = m_rcText;
  dc.DrawText(m_strPrompt, r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  if (old) dc.SelectObject(old);
}

// Paints one button from the state Windows passes in: with the colour setting if there is one,
// else as a standard push button in system colours.
void CCommMessageBox::DrawButton(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  CRect r = dis->rcItem;
  const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
  const bool marked = (dis->itemState & (ODS_FOCUS | ODS_DEFAULT)) != 0;
  // The caption is read back from the button's window, up to 63 characters and the terminator.
  // ReleaseBuffer then sets the string's length from that terminator.
  CString text;
  ::GetWindowText(dis->hwndItem, text.GetBuffer(64), 64);
  text.ReleaseBuffer();
  COLORREF textColor;
  if (m_pColorFontSetting) {
    dc->FillSolidRect(r, m_pColorFontSetting->GetColor(pressed ? kClrPressedBk : kClrButtonBk));
    CBrush frame(m_pColorFontSetting->GetColor(marked ? kClrEditBorderHot : kClrEditBorder));
    dc->FrameRect(r, &frame);
    textColor = m_pColorFontSetting->GetColor(kClrText);
  } else {
    dc->DrawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    textColor = ::GetSysColor(COLOR_BTNTEXT);
  }
  CFont* font = SchemeFont(kFontNormal);
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(textColor);
  // Shifted after the background is filled, so only the caption moves when the button is pressed.
  if (pressed) r.OffsetRect(1, 1);
  dc->DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old) dc->SelectObject(old);
}
