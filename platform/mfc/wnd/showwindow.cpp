// Showing windows: ShowWindow's commands, the minimized and maximized
// states and their rectangles, visibility queries, and the placement
// (normal rectangle, minimized position, restore-to-maximized).
#include "wnd_internal.h"

namespace mfc::wnd {
namespace {

// Converts GetMinMax's position and size into edges: position (-4, -4) with size 808 by 608 gives
// left -4, top -4, right 804 and bottom 604.
RECT MaximizedRect(Window* w) {
  MINMAXINFO mmi{};
  GetMinMax(w, &mmi);
  return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
              mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

RECT MinimizedRect(Window* w) {
  POINT p = w->minPos;
  // (-1, -1) stands for no chosen position and is replaced by a spot far off the screen. Both
  // coordinates must be -1: a stored (-1, 5) is used as it is.
  if (p.x == -1 && p.y == -1) p = POINT{-32000, -32000};
  return RECT{p.x, p.y, p.x + GetSystemMetrics(SM_CXMINIMIZED), p.y + GetSystemMetrics(SM_CYMINIMIZED)};
}

bool IsNormal(const Window* w) { return !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)); }

// Common path into the minimized, maximized and normal states; newBits 0 means normal. The old
// style bits must be read before they are replaced: only a normal window has a current rectangle
// worth saving, so going from maximized to minimized keeps the earlier normalRect and sets
// restoreToMax. A normal window being minimized leaves restoreToMax alone, so a value set by
// SetWindowPlacement survives.
void ChangeState(Window* w, DWORD newBits, const RECT& r, bool show, bool activate) {
  if (IsNormal(w)) w->normalRect = w->rcWindow;
  if ((w->style & WS_MAXIMIZE) && (newBits & WS_MINIMIZE)) w->restoreToMax = true;
  if (newBits & WS_MAXIMIZE) w->restoreToMax = false;
  w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newBits;
  UINT f = SWP_NOZORDER | SWP_FRAMECHANGED | (show ? SWP_SHOWWINDOW : 0) | (activate ? 0 : SWP_NOACTIVATE);
  SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, f);
}

}  // namespace
}  // namespace mfc::wnd

using namespace mfc::wnd;

// Returns whether the window was visible before the call, not whether the command succeeded.
BOOL ShowWindow(HWND h, int cmd) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  const BOOL was = w->Visible() ? TRUE : FALSE;
  const bool child = w->IsChild();
  // Sends WM_SHOWWINDOW only if the visibility is about to change. The handler may destroy the
  // window, so w is looked up again and a false result means the caller must not touch it.
  auto showMsg = [&](bool show) {
    if ((w->Visible() != 0) != show) {
      SendLocal(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
      w = Get(h);
    }
    return w != nullptr;
  };
  switch (cmd) {
    case SW_HIDE:
      if (!was) return FALSE;
      if (!showMsg(false)) return was;
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return was;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!showMsg(true)) return was;
      // Of the four minimizing commands only SW_SHOWMINIMIZED activates the window; SW_MINIMIZE
      // hands the activation to another window further down.
      const bool activate = cmd == SW_SHOWMINIMIZED;
      if (!(w->style & WS_MINIMIZE)) ChangeState(w, WS_MINIMIZE, MinimizedRect(w), true, activate && !child);
      else SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      w = Get(h);
      if (w && cmd == SW_MINIMIZE && Current().active == h) ActivateOther(w);
      return was;
    }
    case SW_SHOWMAXIMIZED: {
      if (!showMsg(true)) return was;
      // This also runs for a window that is already maximized; normalRect stays intact then,
      // because ChangeState saves it only from the normal state.
      ChangeState(w, WS_MAXIMIZE, MaximizedRect(w), true, !child);
      return was;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      if (!showMsg(true)) return was;
      const bool activate = cmd != SW_SHOWNOACTIVATE && !child;
      // The minimized state is tested first, so a window minimized from maximized returns to
      // maximized, and a second restore brings it to normalRect.
      if (w->style & WS_MINIMIZE) {
        if (w->restoreToMax) ChangeState(w, WS_MAXIMIZE, MaximizedRect(w), true, activate);
        else ChangeState(w, 0, w->normalRect, true, activate);
      } else if (w->style & WS_MAXIMIZE) {
        ChangeState(w, 0, w->normalRect, true, activate);
      } else {
        // Only an activating show of a non-child window leaves SWP_NOZORDER out, so the z order is
        // kept in the other cases.
        SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER) |
                                 (child ? SWP_NOZORDER : 0));
      }
      return was;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    // An unknown command ends here too and shows the window without activating it.
    default: {
      if (!showMsg(true)) return was;
      const bool activate = cmd == SW_SHOW && !child;
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                           SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER) |
                               (child ? SWP_NOZORDER : 0));
      return was;
    }
  }
}

BOOL IsWindowVisible(HWND h) {
  Window* w = Get(h);
  return w && IsVisibleOnScreen(w) ? TRUE : FALSE;
}
BOOL IsIconic(HWND h) {
  Window* w = Get(h);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND h) {
  Window* w = Get(h);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* wp) {
  Window* w = Get(h);
  if (!w || !wp || w == Desktop()) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  // The flag is reported only while the window is minimized.
  wp->flags = ((w->style & WS_MINIMIZE) && w->restoreToMax) ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = w->minPos;
  wp->ptMaxPosition = w->maxPos;
  // While the window is normal, normalRect may be stale, so the live rectangle is used.
  wp->rcNormalPosition = IsNormal(w) ? w->rcWindow : w->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* wp) {
  Window* w = Get(h);
  if (!w || !wp || w == Desktop() || wp->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
  w->maxPos = wp->ptMaxPosition;
  const RECT& r = wp->rcNormalPosition;
  // A normal window moves at once; a minimized or maximized one only gets the rectangle stored for
  // its next restore.
  if (IsNormal(w)) {
    SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    w = Get(h);
    if (!w) return FALSE;
  }
  w->normalRect = r;
  w->restoreToMax = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
  switch (wp->showCmd) {
    case SW_HIDE: ShowWindow(h, SW_HIDE); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: ShowWindow(h, static_cast<int>(wp->showCmd)); break;
    case SW_SHOWMAXIMIZED: ShowWindow(h, SW_SHOWMAXIMIZED); break;
    default:
      // The window is put into the normal state at r first, so the ShowWindow below does not
      // follow restoreToMax back to maximized. Passing the old WS_VISIBLE bit keeps a hidden
      // window hidden during this step.
      if (!IsNormal(w)) {
        const DWORD keep = w->style & WS_VISIBLE;
        ChangeState(w, 0, r, keep != 0, false);
      }
      if (Get(h) && wp->showCmd != SW_SHOWNA) ShowWindow(h, static_cast<int>(wp->showCmd));
      else if (Get(h)) ShowWindow(h, SW_SHOWNA);
      break;
  }
  // ShowWindow may have saved the current rectangle over normalRect, so the requested one is
  // written again if the window still exists.
  if ((w = Get(h))) w->normalRect = r;
  return TRUE;
}
