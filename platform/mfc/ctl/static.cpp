// Statics: text, icon, bitmap, rectangles and frames, etched lines, owner draw.
#include <algorithm>

#include "ctl_internal.h"
#include "mfc/afxctl.h"
#include "mfc/resource.h"

namespace mfc::ctl {
namespace {

// Runs a static control: messages reach Static::Proc through StaticProc and RunControl, and Paint
// draws a rectangle, frame, etched line, picture or text according to the type bits of the window
// style. Pictures enter through SetImage, either from the STM_ messages or from LoadNamedImage
// while the window is created. image_ and imageType_ say what to draw, while ownedBitmap_ marks a
// bitmap the control must delete itself. Where code goes on after a call that can run other window
// code, it tests Dead() first, since the control may have been destroyed inside that call.
SIZE ImageSize(UINT type, HANDLE h) {
  SIZE s{0, 0};
  if (!h) return s;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (::GetObject(h, sizeof bm, &bm)) s = SIZE{bm.bmWidth, bm.bmHeight};
    return s;
  }
  // GetIconInfo creates new bitmaps for the caller, so both are deleted below, whichever one was
  // measured.
  ICONINFO ii{};
  if (::GetIconInfo(static_cast<HICON>(h), &ii)) {
    BITMAP bm{};
    // An icon without a colour bitmap stacks its AND and XOR masks in one bitmap, so a 32 by 64
    // mask stands for a 32 by 32 icon.
    if (ii.hbmColor && ::GetObject(ii.hbmColor, sizeof bm, &bm)) s = SIZE{bm.bmWidth, bm.bmHeight};
    else if (ii.hbmMask && ::GetObject(ii.hbmMask, sizeof bm, &bm)) s = SIZE{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
  }
  return s;
}

class Static : public Control {
 public:
  explicit Static(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // The type is a number held in the low style bits, not a set of flags, so it must be masked out
  // and compared whole.
  DWORD Type() const { return Style() & SS_TYPEMASK; }
  bool Notifies() const { return (Style() & SS_NOTIFY) != 0; }

  // Returns the previous image, as STM_SETICON and STM_SETIMAGE must. Setting the same handle
  // again keeps ownedBitmap_, so the control still deletes it at the end.
  HANDLE SetImage(UINT type, HANDLE h) {
    HANDLE old = image_;
    if (old && old == ownedBitmap_ && h != old) {
      // The caller takes over the bitmap it is handed back, as with any other.
      ownedBitmap_ = nullptr;
    }
    image_ = h;
    imageType_ = type;
    const DWORD st = Style();
    // The window takes the size of its image unless the style asks for centring or a fixed control
    // size. A null or unmeasurable image leaves the size alone.
    if (h && !(st & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) {
      const SIZE s = ImageSize(type, h);
      if (s.cx > 0 && s.cy > 0) {
        RECT w{}, c{};
        ::GetWindowRect(hwnd, &w);
        ::GetClientRect(hwnd, &c);
        // The borders are what the window has beyond its client area: a 22 by 22 window with a 20
        // by 20 client gives 2 and 2, so a 100 by 50 bitmap makes the window 102 by 52.
        const int ncx = (w.right - w.left) - c.right, ncy = (w.bottom - w.top) - c.bottom;
        ::SetWindowPos(hwnd, nullptr, 0, 0, s.cx + ncx, s.cy + ncy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (Dead()) return old;
      }
    }
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }

  void PaintText(HDC dc, const RECT& c) {
    const DWORD st = Style();
    const std::string text = WindowText(hwnd);
    UINT f = DT_EXPANDTABS;
    switch (Type()) {
      case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
      case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
      case SS_LEFTNOWORDWRAP: f |= DT_LEFT; break;
      // Assigned rather than added, which drops DT_EXPANDTABS for this type.
      case SS_SIMPLE: f = DT_LEFT | DT_SINGLELINE; break;
      default: f |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so word wrapping has to go.
    if (st & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (st & SS_NOPREFIX) f |= DT_NOPREFIX;
    // As a multi-line edit shows text: a word longer than the line breaks.
    if ((st & SS_EDITCONTROL) && (f & DT_WORDBREAK)) f |= DT_EDITCONTROL;
    // The ellipsis styles are values of a two-bit field, and SS_WORDELLIPSIS has both bits set.
    // Testing single bits would take it for the other two.
    switch (st & SS_ELLIPSISMASK) {
      case SS_ENDELLIPSIS: f |= DT_END_ELLIPSIS; break;
      case SS_PATHELLIPSIS: f |= DT_PATH_ELLIPSIS; break;
      case SS_WORDELLIPSIS: f |= DT_WORD_ELLIPSIS; break;
      default: break;
    }
    if (text.empty()) return;
    RECT r = c;
    if (::IsWindowEnabled(hwnd)) ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, f);
    else DrawDisabledText(dc, text.c_str(), static_cast<int>(text.size()), &r, f);
  }

  void PaintImage(HDC dc, const RECT& c) {
    if (!image_) return;
    const SIZE s = ImageSize(imageType_, image_);
    int x = c.left, y = c.top;
    // An image larger than the client gets a negative offset: 140 pixels in a width of 100 start
    // at -20, so both sides are cropped alike.
    if (Style() & SS_CENTERIMAGE) {
      x = c.left + (c.right - c.left - s.cx) / 2;
      y = c.top + (c.bottom - c.top - s.cy) / 2;
    }
    if (imageType_ == IMAGE_BITMAP) {
      HDC mem = ::CreateCompatibleDC(dc);
      // The old object goes back before DeleteDC, since a bitmap still selected into a DC can't be
      // selected elsewhere or deleted.
      HGDIOBJ old = ::SelectObject(mem, image_);
      ::BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
      ::SelectObject(mem, old);
      ::DeleteDC(mem);
    } else {
      ::DrawIconEx(dc, x, y, static_cast<HICON>(image_), s.cx, s.cy, 0, nullptr, DI_NORMAL);
    }
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return;
    HGDIOBJ oldFont = ::SelectObject(dc, DrawFont(font_));
    RECT c{};
    ::GetClientRect(hwnd, &c);
    const DWORD type = Type();
    switch (type) {
      // The colours named by these styles come from the system settings: window frame for black,
      // desktop for gray and window background for white.
      case SS_BLACKRECT: ::FillRect(dc, &c, ::GetSysColorBrush(COLOR_WINDOWFRAME)); break;
      case SS_GRAYRECT: ::FillRect(dc, &c, ::GetSysColorBrush(COLOR_BACKGROUND)); break;
      case SS_WHITERECT: ::FillRect(dc, &c, ::GetSysColorBrush(COLOR_WINDOW)); break;
      case SS_BLACKFRAME: ::FrameRect(dc, &c, ::GetSysColorBrush(COLOR_WINDOWFRAME)); break;
      case SS_GRAYFRAME: ::FrameRect(dc, &c, ::GetSysColorBrush(COLOR_BACKGROUND)); break;
      case SS_WHITEFRAME: ::FrameRect(dc, &c, ::GetSysColorBrush(COLOR_WINDOW)); break;
      case SS_ETCHEDHORZ: ::DrawEdge(dc, &c, EDGE_ETCHED, BF_TOP); break;
      case SS_ETCHEDVERT: ::DrawEdge(dc, &c, EDGE_ETCHED, BF_LEFT); break;
      case SS_ETCHEDFRAME: ::DrawEdge(dc, &c, EDGE_ETCHED, BF_RECT); break;
      // The window returned by NotifyTarget paints the whole client area; nothing is filled
      // beforehand. Without such a window nothing is drawn.
      case SS_OWNERDRAW: {
        HWND p = NotifyTarget(hwnd);
        if (!p) break;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ::IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = c;
        ::SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        break;
      }
      default: {
        HBRUSH brush = AskColors(hwnd, dc, WM_CTLCOLORSTATIC);
        if (Dead()) return;
        ::FillRect(dc, &c, brush);
        if (type == SS_ICON || type == SS_BITMAP) PaintImage(dc, c);
        else PaintText(dc, c);
        break;
      }
    }
    if (Dead()) return;
    ::SelectObject(dc, oldFont);
    ::EndPaint(hwnd, &ps);
  }

  // An icon or bitmap static made with a text ("#104" or a name, as a
  // template's ICON statement gives it) shows that resource of the module it
  // was made with (the resource search when that is null). A bitmap it loaded
  // itself is its own and goes with the window; icons are the shared ones.
  void LoadNamedImage(const CREATESTRUCT* cs) {
    const DWORD type = Type();
    // The name is tested for null and for an integer resource before its first character is read,
    // because an integer name is not a readable pointer.
    if ((type != SS_ICON && type != SS_BITMAP) || !cs || !cs->lpszName || IS_INTRESOURCE(cs->lpszName) ||
        !cs->lpszName[0])
      return;
    std::string text = cs->lpszName;
    // name points into text, which therefore has to outlive the load calls below.
    LPCSTR name = text.c_str();
    if (text[0] == '#') {
      const std::string digits = text.substr(1);
      // Five digits at most keep stoul within range; the test after it rejects what exceeds 16
      // bits. "#104" gives 104, while "#99999" passes here and is refused there.
      if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char ch) {
            return ch >= '0' && ch <= '9';
          }))
        return;
      const unsigned long id = std::stoul(digits);
      if (id == 0 || id > 0xFFFF) return;
      name = MAKEINTRESOURCE(static_cast<WORD>(id));
    }
    HINSTANCE module = cs->hInstance;
    if (type == SS_ICON) {
      if (!module) module = AfxFindResourceHandle(name, RT_GROUP_ICON);
      if (HICON icon = ::LoadIcon(module, name)) SetImage(IMAGE_ICON, icon);
    } else {
      if (!module) module = AfxFindResourceHandle(name, RT_BITMAP);
      if (HBITMAP bmp = ::LoadBitmap(module, name)) {
        SetImage(IMAGE_BITMAP, bmp);
        ownedBitmap_ = bmp;
      }
    }
  }

  // Touches only a bitmap the control loaded itself; one set by message stays with its sender.
  void DropOwnedBitmap() {
    if (ownedBitmap_) ::DeleteObject(ownedBitmap_);
    ownedBitmap_ = nullptr;
  }

  HFONT font_ = nullptr;
  HANDLE image_ = nullptr;
  // Starting as a bitmap makes STM_GETICON answer 0 until an icon or cursor is set.
  UINT imageType_ = IMAGE_BITMAP;
  HBITMAP ownedBitmap_ = nullptr;
};

LRESULT Static::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (FontAndTextMessage(this, &font_, msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // The edge style is added during WM_NCCREATE, before the frame is first measured, so the
      // client area already allows for it.
      if (cs && (cs->style & SS_SUNKEN))
        ::SetWindowLong(hwnd, GWL_EXSTYLE, ::GetWindowLong(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_STATICEDGE));
      return Default(msg, wp, lp);
    }
    case WM_CREATE:
      LoadNamedImage(reinterpret_cast<const CREATESTRUCT*>(lp));
      // Fitting the window to its image may have destroyed it; -1 makes the creation fail.
      if (Dead()) return -1;
      return Default(msg, wp, lp);
    case WM_NCDESTROY:
      DropOwnedBitmap();
      return Default(msg, wp, lp);
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to the window beneath, so a label doesn't
      // swallow clicks meant for its parent.
      if (!Notifies()) return HTTRANSPARENT;
      return Default(msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Paint fills the background for text and images itself. The frame and etched types leave
    // their inside as it was.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_ENABLE:
      ::InvalidateRect(hwnd, nullptr, TRUE);
      if (Notifies()) NotifyCommand(hwnd, wp ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_LBUTTONDOWN:
      if (Notifies()) NotifyCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies()) NotifyCommand(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wp)));
    case STM_GETICON: return imageType_ != IMAGE_BITMAP ? reinterpret_cast<LRESULT>(image_) : 0;
    case STM_SETIMAGE:
      // Other image types are refused before SetImage, so the present image stays.
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON && wp != IMAGE_CURSOR) return 0;
      return reinterpret_cast<LRESULT>(SetImage(static_cast<UINT>(wp), reinterpret_cast<HANDLE>(lp)));
    // The type asked for must match exactly: a cursor is not returned to a request for an icon,
    // though STM_GETICON returns either.
    case STM_GETIMAGE: return imageType_ == wp ? reinterpret_cast<LRESULT>(image_) : 0;
    default: return Default(msg, wp, lp);
  }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RunControl(h, m, w, l, MakeControl<Static>); }

}  // namespace mfc::ctl
