// Buttons: push, default push, check box, radio, group box, owner draw.
#include <algorithm>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
namespace {

// One class serves every kind of button. The kind is read from the style bits at each use, so a
// style change takes effect on a live window. Anything that sends a message, such as notifying the
// parent, setting the focus or asking for colours, may destroy the window; RunControl keeps the
// object alive until the handler returns, but Dead() must be tested before hwnd is used again.
class Button : public Control {
 public:
  explicit Button(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  DWORD Type() const { return Style() & BS_TYPEMASK; }
  bool IsCheck() const {
    const DWORD t = Type();
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
  }
  bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
  bool IsPush() const {
    const DWORD t = Type();
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX;
  }
  bool IsOwnerDraw() const { return Type() == BS_OWNERDRAW; }
  // BS_OWNERDRAW fills the type bits that would otherwise say default push button, so an
  // owner-draw button keeps that fact in default_.
  bool IsDefault() const { return IsOwnerDraw() ? default_ : Type() == BS_DEFPUSHBUTTON; }

  UINT DlgCode() const {
    switch (Type()) {
      case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      case BS_OWNERDRAW: return DLGC_BUTTON | (default_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BS_GROUPBOX: return DLGC_STATIC;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return DLGC_BUTTON;
      default: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    }
  }

  // Returns false if the parent destroyed the button while handling the notification; the caller
  // must then stop.
  bool Notify(UINT code) {
    NotifyCommand(hwnd, code);
    return !Dead();
  }

  // Owner draw outside WM_PAINT, through the button's own DC.
  void DrawItemNow(UINT action) {
    HDC dc = ::GetDC(hwnd);
    SendDrawItem(dc, action);
    if (!Dead()) ::ReleaseDC(hwnd, dc);
  }
  void SendDrawItem(HDC dc, UINT action) {
    HWND p = NotifyTarget(hwnd);
    if (!p) return;
    // Lives on the stack, which is enough because the send returns only after the parent has
    // drawn.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = (pushed_ ? ODS_SELECTED : 0) | (focused_ ? ODS_FOCUS : 0) |
                    (::IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) | (default_ ? ODS_DEFAULT : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    ::GetClientRect(hwnd, &dis.rcItem);
    ::SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }

  void SetPushed(bool on) {
    // Mouse moves call this repeatedly, so only a real change redraws. An owner-draw button is
    // then drawn at once; the others wait for WM_PAINT.
    if (pushed_ == on) return;
    pushed_ = on;
    if (IsOwnerDraw()) DrawItemNow(ODA_SELECT);
    else ::InvalidateRect(hwnd, nullptr, FALSE);
  }

  void SetCheck(UINT c) {
    // Radio buttons know two states, so any nonzero value means checked. On other kinds without a
    // third state, indeterminate becomes checked.
    if (IsRadio()) c = c ? BST_CHECKED : BST_UNCHECKED;
    else if (Type() != BS_3STATE && Type() != BS_AUTO3STATE && c == BST_INDETERMINATE) c = BST_CHECKED;
    // Keeps the value clear of the pushed and focus bits that BM_GETSTATE adds to it.
    c &= 3;
    if (IsRadio()) {
      // A checked radio button is the one Tab reaches in its group.
      const DWORD st = Style();
      const DWORD ns = c ? (st | WS_TABSTOP) : (st & ~WS_TABSTOP);
      if (ns != st) ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
    }
    // Comes after the tab stop update, so WS_TABSTOP is corrected even when the check itself does
    // not change.
    if (c == check_) return;
    check_ = c;
    ::InvalidateRect(hwnd, nullptr, FALSE);
  }

  // The auto radio buttons of this one's group (between WS_GROUP marks in
  // z-order, the dialog order) lose their check.
  void UncheckGroup() {
    // Goes back to the nearest sibling with WS_GROUP, or the first sibling, then forward to the
    // next mark. With A (group), B, C, D (group) and a click on C, it starts at A, clears A and B,
    // skips C and stops at D.
    HWND first = hwnd;
    while (!(::GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
      HWND prev = ::GetWindow(first, GW_HWNDPREV);
      if (!prev) break;
      first = prev;
    }
    for (HWND c = first; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      // The first window usually carries WS_GROUP itself, so it must not end the loop.
      if (c != first && (::GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
      if (c == hwnd) continue;
      auto* b = StateAs<Button>(c);
      // Sent as a message, so a subclassed button sees it too; its SetCheck also takes the tab
      // stop away. Plain radio buttons are left to their parent.
      if (b && b->Type() == BS_AUTORADIOBUTTON && b->check_) ::SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }

  // The auto kinds change their check before BN_CLICKED goes out, so a parent that asks for the
  // state in its handler gets the new one. The plain kinds are not changed here; their parent does
  // that.
  void Click() {
    switch (Type()) {
      case BS_AUTOCHECKBOX: SetCheck(check_ ? BST_UNCHECKED : BST_CHECKED); break;
      // Cycles unchecked, checked, indeterminate and back to unchecked.
      case BS_AUTO3STATE: SetCheck(check_ == BST_UNCHECKED ? BST_CHECKED : check_ == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED); break;
      case BS_AUTORADIOBUTTON:
        // The flag holds back the check only; BN_CLICKED is still sent.
        if (!dontClick_) {
          SetCheck(BST_CHECKED);
          UncheckGroup();
          if (Dead()) return;
        }
        break;
      default: break;
    }
    Notify(BN_CLICKED);
  }

  void Paint();
  void PaintPush(HDC dc, const RECT& c);
  void PaintCheck(HDC dc, const RECT& c);
  void PaintGroup(HDC dc, const RECT& c);
  void DrawLabel(HDC dc, RECT r, UINT format, bool enabled);

  UINT check_ = BST_UNCHECKED;
  bool pushed_ = false;
  bool focused_ = false;
  // True from button-down until release, loss of capture or loss of focus. It is cleared before
  // ReleaseCapture, so the WM_CAPTURECHANGED which that causes is ignored.
  bool captured_ = false;
  bool spaceDown_ = false;
  bool default_ = false;  // an owner-draw button made the default one
  bool dontClick_ = false;
  // The font and image handles are borrowed: messages set them and this class never deletes them.
  HFONT font_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  HCURSOR cursor_ = nullptr;
};

void Button::DrawLabel(HDC dc, RECT r, UINT format, bool enabled) {
  const DWORD st = Style();
  // The style bit and the handle are both needed; with the bit alone the button falls back to its
  // text.
  if ((st & BS_BITMAP) && bitmap_) {
    BITMAP bm{};
    ::GetObject(bitmap_, sizeof bm, &bm);
    // Centres the image: a 40-pixel bitmap in a 100-pixel rectangle starts 30 pixels in. A larger
    // one sticks out evenly on both sides.
    const int x = r.left + (r.right - r.left - bm.bmWidth) / 2, y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
    ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap_), 0, x, y, bm.bmWidth, bm.bmHeight,
                DST_BITMAP | (enabled ? 0 : DSS_DISABLED));
    return;
  }
  if ((st & BS_ICON) && icon_) {
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon_), 0, r.left + (r.right - r.left - cx) / 2,
                r.top + (r.bottom - r.top - cy) / 2, cx, cy, DST_ICON | (enabled ? 0 : DSS_DISABLED));
    return;
  }
  const std::string text = WindowText(hwnd);
  if (text.empty()) return;
  // DT_VCENTER works only together with DT_SINGLELINE, so wrapped text starts at the top of the
  // rectangle.
  if (st & BS_MULTILINE) format = (format & ~DT_SINGLELINE) | DT_WORDBREAK;
  // BS_CENTER is BS_LEFT and BS_RIGHT together and so serves as the mask. With neither bit set the
  // caller's alignment stays: centred on push buttons, left beside a check box.
  switch (st & BS_CENTER) {
    case BS_LEFT: format = (format & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT; break;
    case BS_RIGHT: format = (format & ~(DT_CENTER | DT_LEFT)) | DT_RIGHT; break;
    case BS_CENTER: format = (format & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER; break;
    default: break;
  }
  ::SetBkMode(dc, TRANSPARENT);
  if (enabled) ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  else DrawDisabledText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void Button::PaintPush(HDC dc, const RECT& c) {
  const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
  // A push-like check box or radio button looks pressed for as long as it is checked.
  const bool down = pushed_ || ((Style() & BS_PUSHLIKE) && check_);
  RECT r = c;
  // The black frame takes the outer pixel and the face shrinks by one to fit inside it.
  if (IsDefault()) {
    ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::InflateRect(&r, -1, -1);
  }
  ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  // Measured from the full client area, not from the shrunken face, so the label does not move
  // when the button becomes the default. A pressed button shifts it one pixel right and down.
  RECT t = c;
  ::InflateRect(&t, -3, -3);
  if (down) ::OffsetRect(&t, 1, 1);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  DrawLabel(dc, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
  if (focused_) {
    RECT f = c;
    ::InflateRect(&f, -4, -4);
    ::DrawFocusRect(dc, &f);
  }
}

void Button::PaintCheck(HDC dc, const RECT& c) {
  const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
  const int box = ::GetSystemMetrics(SM_CXMENUCHECK);
  const bool right = (Style() & BS_LEFTTEXT) != 0;
  // The box is centred vertically: 13 pixels in a height of 20 start at (20 - 13) / 2 = 3. Right
  // and bottom are filled in afterwards.
  RECT b{right ? c.right - box : c.left, c.top + (c.bottom - c.top - box) / 2, 0, 0};
  b.right = b.left + box;
  b.bottom = b.top + box;
  UINT state = IsRadio() ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (check_ == BST_INDETERMINATE) state = DFCS_BUTTON3STATE | DFCS_CHECKED;
  else if (check_) state |= DFCS_CHECKED;
  if (pushed_) state |= DFCS_PUSHED;
  if (!enabled) state |= DFCS_INACTIVE;
  ::DrawFrameControl(dc, &b, DFC_BUTTON, state);
  RECT t = c;
  if (right) t.right = b.left - 4;
  else t.left = b.right + 4;
  DrawLabel(dc, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
  if (focused_) {
    const std::string text = WindowText(hwnd);
    RECT f = t;
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &f, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    // DT_CALCRECT gives the extent of the text from the top of the rectangle, so the focus frame
    // is centred by hand to match the label: 16 pixels in a height of 20 run from 2 to 18.
    const int h = f.bottom - f.top;
    f.top = c.top + (c.bottom - c.top - h) / 2;
    f.bottom = f.top + h;
    ::InflateRect(&f, 1, 1);
    ::IntersectRect(&f, &f, &c);
    ::DrawFocusRect(dc, &f);
  }
}

void Button::PaintGroup(HDC dc, const RECT& c) {
  const std::string text = WindowText(hwnd);
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  RECT frame = c;
  // Lowers the frame by half a text line so that its top edge runs through the middle of the
  // title.
  frame.top += tm.tmHeight / 2;
  ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT t{c.left + 8, c.top, c.right - 8, c.top + tm.tmHeight};
  RECT m = t;
  ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &m, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // The measured title box, widened by 2 pixels on each side, is filled with the DC's background
  // colour to break the etched line. This must come after the edge and before the label.
  m.left -= 2;
  m.right = std::min<LONG>(m.right + 2, c.right - 6);
  ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &m, nullptr, 0, nullptr);
  DrawLabel(dc, t, DT_LEFT | DT_TOP | DT_SINGLELINE, ::IsWindowEnabled(hwnd) != FALSE);
}

void Button::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  if (!dc) return;
  HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
  RECT c{};
  ::GetClientRect(hwnd, &c);
  // The message tells the parent which default applies: push and owner-draw buttons ask as
  // buttons, the rest as static text.
  const UINT ask = (IsPush() || IsOwnerDraw()) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
  HBRUSH brush = AskColors(hwnd, dc, ask);
  if (Dead()) return;
  if (IsOwnerDraw()) {
    ::FillRect(dc, &c, brush);
    SendDrawItem(dc, ODA_DRAWENTIRE);
    if (Dead()) return;
  } else if (IsPush() || (Style() & BS_PUSHLIKE)) {
    PaintPush(dc, c);  // a push button paints its face whatever the answer
  } else if (Type() == BS_GROUPBOX) {
    // The inside is not filled, so controls placed within the box are not painted over.
    PaintGroup(dc, c);
  } else {
    ::FillRect(dc, &c, brush);
    PaintCheck(dc, c);
  }
  ::SelectObject(dc, oldFont);
  ::EndPaint(hwnd, &ps);
}

LRESULT Button::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  // Font and text messages are the same for the controls and are answered before anything specific
  // to buttons.
  if (FontAndTextMessage(this, &font_, msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_GETDLGCODE: return DlgCode();
    case WM_NCHITTEST:
      // Lets the mouse through to the windows beneath, such as the controls inside the box.
      if (Type() == BS_GROUPBOX) return HTTRANSPARENT;
      return Default(msg, wp, lp);
    // Claims the background is done, since Paint covers what it needs to; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_ENABLE:
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Type() == BS_GROUPBOX) return 0;
      // After the notification the message falls through as a normal press, so the second of two
      // quick clicks also pushes the button.
      if (IsRadio() || IsOwnerDraw() || (Style() & BS_NOTIFY)) {
        if (!Notify(BN_DOUBLECLICKED)) return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (Type() == BS_GROUPBOX) return 0;
      if (!focused_) {
        ::SetFocus(hwnd);
        if (Dead()) return 0;
      }
      ::SetCapture(hwnd);
      captured_ = true;
      SetPushed(true);
      return 0;
    case WM_MOUSEMOVE:
      if (captured_) {
        RECT c{};
        ::GetClientRect(hwnd, &c);
        // While captured, the button follows the pointer: it pops up outside and goes down again
        // inside. The coordinates are signed because they turn negative left of or above the
        // window.
        SetPushed(::PtInRect(&c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!captured_) return 0;
      captured_ = false;
      RECT c{};
      ::GetClientRect(hwnd, &c);
      const bool inside = ::PtInRect(&c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != FALSE;
      // Read before the calls below reset it. A click needs the button still down and the release
      // inside it.
      const bool was = pushed_;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      if (Dead()) return 0;
      SetPushed(false);
      if (Dead()) return 0;
      if (was && inside) Click();
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press is cancelled without a click.
      if (captured_) {
        captured_ = false;
        SetPushed(false);
      }
      return 0;
    case WM_KEYDOWN:
      // spaceDown_ filters out the repeated WM_KEYDOWN messages of a held key.
      if (wp == VK_SPACE && !spaceDown_ && Type() != BS_GROUPBOX) {
        spaceDown_ = true;
        SetPushed(true);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && spaceDown_) {
        spaceDown_ = false;
        const bool was = pushed_;
        SetPushed(false);
        // The click comes on release, and only if nothing has popped the button up since the key
        // went down.
        if (!Dead() && was) Click();
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
      focused_ = true;
      if (IsOwnerDraw()) DrawItemNow(ODA_FOCUS);
      else ::InvalidateRect(hwnd, nullptr, FALSE);
      if (!Dead() && (Style() & BS_NOTIFY)) Notify(BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus cancels a mouse or space bar press without a click.
      focused_ = false;
      spaceDown_ = false;
      if (captured_) {
        captured_ = false;
        if (::GetCapture() == hwnd) ::ReleaseCapture();
        if (Dead()) return 0;
      }
      if (pushed_) SetPushed(false);
      if (Dead()) return 0;
      if (IsOwnerDraw()) DrawItemNow(ODA_FOCUS);
      else ::InvalidateRect(hwnd, nullptr, FALSE);
      if (!Dead() && (Style() & BS_NOTIFY)) Notify(BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK: return (IsCheck() || IsRadio()) ? check_ : 0;
    case BM_SETCHECK:
      if (IsCheck() || IsRadio() || (Style() & BS_PUSHLIKE)) SetCheck(static_cast<UINT>(wp));
      return 0;
    case BM_GETSTATE: return check_ | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(wp != 0); return 0;
    case BM_SETSTYLE: {
      const DWORD st = Style();
      DWORD low = static_cast<DWORD>(wp) & 0xFFFF;
      if (IsOwnerDraw()) {
        const DWORD t = low & BS_TYPEMASK;
        // Moving the default between buttons is done with BM_SETSTYLE, which would overwrite the
        // owner-draw type. The request is kept in default_ instead, and the type is put back to
        // BS_OWNERDRAW.
        if (t == BS_DEFPUSHBUTTON || t == BS_PUSHBUTTON) {
          default_ = t == BS_DEFPUSHBUTTON;
          low = (low & ~BS_TYPEMASK) | BS_OWNERDRAW;
        }
      }
      // Only the low 16 bits, the button styles, are replaced; the window styles above them stay.
      const DWORD ns = (st & 0xFFFF0000u) | low;
      if (ns != st) ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
      if (!Dead() && lp) ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // Plays a full press and release at point 0,0, which lies inside any client area that is not
      // empty, so focus, redraw and BN_CLICKED follow the normal path. A disabled button ignores
      // it.
      if (!::IsWindowEnabled(hwnd)) return 0;
      ::SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      if (Dead()) return 0;
      ::SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETDONTCLICK: dontClick_ = wp != 0; return 0;
    case BM_SETIMAGE: {
      // The previous handle goes back to the caller, since the button does not delete it. An
      // unknown image type changes nothing and answers 0.
      HANDLE old = nullptr;
      if (wp == IMAGE_BITMAP) {
        old = bitmap_;
        bitmap_ = reinterpret_cast<HBITMAP>(lp);
      } else if (wp == IMAGE_ICON) {
        old = icon_;
        icon_ = reinterpret_cast<HICON>(lp);
      } else if (wp == IMAGE_CURSOR) {
        old = cursor_;
        cursor_ = reinterpret_cast<HCURSOR>(lp);
      } else {
        return 0;
      }
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      if (wp == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(bitmap_);
      if (wp == IMAGE_ICON) return reinterpret_cast<LRESULT>(icon_);
      if (wp == IMAGE_CURSOR) return reinterpret_cast<LRESULT>(cursor_);
      return 0;
    default: return Default(msg, wp, lp);
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeControl<Button>); }

}  // namespace mfc::ctl
